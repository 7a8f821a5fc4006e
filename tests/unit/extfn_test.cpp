// Arrays returned by external calls are checked before the workspace uses
// them: empty items, shapes their blocks cannot hold, empty slots and values
// that are not finite are errors; an empty nested array gets a prototype.
#include <gtest/gtest.h>
#include <cmath>
#include "error.h"
#include "extfn.h"
#include "root.h"
#include "test_support.h"

namespace extfn_test {

using namespace test_support;

namespace {

struct ExternalResult : ::testing::Test {
    void SetUp() override { fresh_workspace(); }
};

TEST_F(ExternalResult, SoundArraysPassAndFaultsAreTheirErrors) {
    pocket* good = nest({vec(ET_FLOAT64, {1.5, 2}), chars(U"ab"), nest({int_scalar(3)})});
    EXPECT_EQ(signalled([&] { external_result_check(as_word(good)); }), 0u);

    pocket* nan = vec(ET_FLOAT64, {1, NAN});
    pocket* inf = nest({vec(ET_FLOAT64, {INFINITY})});
    pocket* holed = nest({int_scalar(1), int_scalar(2)});
    word hole = static_cast<word*>(pocket_data(holed))[1];
    static_cast<word*>(pocket_data(holed))[1] = 0;
    pocket* long_shape = vec(ET_INT32, {1, 2, 3});
    pocket_shape(long_shape)[0] = 4096;
    struct { pocket* p; uint32_t error; const char* what; } cases[] = {
        {nan, ERR_DOMAIN, "a NaN"},
        {inf, ERR_DOMAIN, "an infinity inside"},
        {holed, ERR_VALUE, "an empty slot"},
        {long_shape, ERR_LENGTH, "a shape beyond the block"},
    };
    for (auto& c : cases) EXPECT_EQ(signalled([&] { external_result_check(as_word(c.p)); }), c.error) << c.what;
    EXPECT_EQ(signalled([] { external_result_check(0); }), uint32_t(ERR_DOMAIN));
    pocket_shape(long_shape)[0] = 3;
    static_cast<word*>(pocket_data(holed))[1] = hole;
}

TEST_F(ExternalResult, AnEmptyNestedArrayGetsTheSharedEmptyVectorAsPrototype) {
    pocket* e = pocket_alloc(ET_NESTED, 1, 0);
    word* items = static_cast<word*>(pocket_data(e));
    release_slot(&items[0]);
    EXPECT_EQ(signalled([&] { external_result_check(as_word(e)); }), 0u);
    EXPECT_EQ(items[0], as_word(shared_empty_numeric()));
}

}  // namespace

}  // namespace extfn_test
