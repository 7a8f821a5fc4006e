// System properties: names matched by their beginning, placeholders that read their row's
// value when used (with no owner, the current error), the prototypes
// and the refusal of rows past the table.
#include <gtest/gtest.h>
#include <string>
#include "dmx.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "sysprops.h"
#include "text.h"
#include "test_support.h"

namespace sysprops_test {

using test_support::dispatched;
using test_support::fresh_workspace;

namespace {

pocket* text(const char* s) {
    pocket* p = pocket_alloc(ET_CHAR8, 1, strlen(s));
    memcpy(pocket_data(p), s, strlen(s));
    return p;
}

int index_of(const char* s) {
    pocket* p = text(s);
    int r = system_property_index_of_name(as_word(p));
    test_support::release(p);
    return r;
}

int64_t int_value(pocket* p) {
    auto v = test_support::values(p);
    return v.size() == 1 ? int64_t(v[0]) : -999;
}

}  // namespace

TEST(SystemProperties, NamesMatchTheFirstRowTheyBegin) {
    fresh_workspace();
    struct { const char* name; int row; } cases[] = {
        {"EN", 2}, {"ENX", 3}, {"EM", 10}, {"Message", 1}, {"InternalLocation", 4}, {"Vendor", 9},
        // a shorter text: the first row in index order whose name begins with it
        {"E", 2}, {"Mess", 1}, {"M", 1}, {"In", 4}, {"O", 6}, {"D", 7}, {"", 0},
        // a longer text, another case or another name: none
        {"ENXX", -1}, {"Messages", -1}, {"EMX", -1}, {"en", -1}, {"X", -1}, {"ENZ", -1},
    };
    for (auto& c : cases) EXPECT_EQ(index_of(c.name), c.row) << c.name;
    // a numeric array or a nested one is no name
    EXPECT_EQ(system_property_index_of_name(as_word(shared_zero())), -1);
    EXPECT_EQ(system_property_index_of_name(0), -1);
    EXPECT_EQ(std::u16string(system_property_name(3)), u"ENX");
}

TEST(SystemProperties, RowsPastTheTableAreRefused) {
    fresh_workspace();
    EXPECT_EQ(test_support::signalled([] { system_property_name(11); }), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(test_support::signalled([] { system_property_prototype(11); }), uint32_t(ERR_DOMAIN));
    EXPECT_EQ(test_support::signalled([] { system_property_define(11, 0); }), uint32_t(ERR_DOMAIN));
    pocket* p = system_property_prototype(2);
    EXPECT_EQ(int_value(p), 0);
    test_support::release(p);
    p = system_property_prototype(1);
    EXPECT_EQ(pocket_element_count(p), 0u);
    EXPECT_TRUE(is_simple_char_array(p));
    test_support::release(p);
    p = system_property_prototype(7);
    EXPECT_EQ(pocket_kind_of(p), unsigned(KIND_NESTED_ARRAY));
    EXPECT_EQ(pocket_element_count(p), 0u);
    test_support::release(p);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(SystemProperties, APlaceholderReadsTheCurrentErrorWhenUsed) {
    fresh_workspace();
    test_support::empty_current_space();
    dispatched([] { signal_error(ERR_DOMAIN, 0, 0, "x", 1); });
    system_property_define(2, 0);
    pocket* node = test_support::find(u"EN");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(sn_class(node), unsigned(NC_VARIABLE));
    word held = sn_value(node);
    EXPECT_EQ(system_property_index(held), 2);
    EXPECT_EQ(system_property_owner(held), 0u);
    EXPECT_EQ(system_property_index(as_word(shared_zero())), -1);

    // the number of the error at reading time, not at definition time
    dispatched([] { signal_error(ERR_LENGTH, 0, 0, "x", 1); });
    pocket* v = variable_value(node);
    EXPECT_EQ(int_value(v), int64_t(ERR_LENGTH));
    test_support::release(v);
    // the name keeps its placeholder; the value read is plain
    EXPECT_EQ(system_property_index(sn_value(node)), 2);
    dispatched([] { signal_error(ERR_INDEX, 0, 0, "x", 1); });
    v = variable_value(node);
    EXPECT_EQ(int_value(v), int64_t(ERR_INDEX));
    test_support::release(v);
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace sysprops_test
