// The pocket-header dump (I-beam 2001): records as the heap holds them, the
// start chosen by the left argument, and the argument errors.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "arrutil.h"
#include "error.h"
#include "heap.h"
#include "heap_poison.h"
#include "ibeam.h"
#include "root.h"
#include "startup.h"
#include "test_support.h"

namespace hdrdump_test {

namespace {

using test_support::fresh_workspace;

// The heap's header words from a block on, as the dump should hold them.
std::vector<word> expected_from(word* b) {
    std::vector<word> r;
    heap_poison_hold();  // free blocks' first three words are read too
    for (; *b; b += int64_t(*b) < 0 ? -int64_t(*b) : int64_t(*b)) r.insert(r.end(), b, b + 3);
    heap_poison_release();
    return r;
}

std::vector<word> read_dump(const std::string& path) {
    std::vector<word> r;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return r;
    word w;
    while (fread(&w, sizeof w, 1, f) == 1) r.push_back(w);
    fclose(f);
    return r;
}

// Sizes and flags only: the arguments held one more count while the dump ran.
std::vector<word> layout(std::vector<word> records) {
    for (size_t i = 1; i < records.size(); i += 3) records[i] = 0;
    return records;
}

// Runs the dump on the registers; the error signalled, 0 when it returned.
uint32_t dump(pocket* left, pocket* right) {
    Larg.pocket = as_word(left);
    Rarg.pocket = as_word(right);
    startup_finished = 0;
    last_signalled_error = 0;
    if (setjmp(startup_recovery_point) == 0) pheaddump();
    registers_reset();
    return last_signalled_error;
}

pocket* int8_vector(std::initializer_list<int8_t> v) {
    pocket* p = pocket_alloc(ET_INT8, 1, v.size());
    int8_t* d = static_cast<int8_t*>(pocket_data(p));
    for (int8_t x : v) *d++ = x;
    return p;
}

class HeaderDump : public testing::Test {
protected:
    void SetUp() override {
        fresh_workspace();
        dir = test_support::make_temp_folder("hdrdump_test");
        ASSERT_FALSE(dir.empty());
        path = dir + "/heap.bin";
    }
    void TearDown() override {
        (void)test_support::remove_temp_folder(dir);
    }
    std::string dir, path;
};

TEST_F(HeaderDump, WholeHeapOrFromTheLowestFreeHint) {
    // Some used blocks, then a hole below the rest, so the hint lies inside.
    // The arguments stay held, so the heap after a dump is the heap it saw.
    temps_node name{}, one{}, zero{};
    temps_push(&name, narrow_string_array(path.c_str()));
    temps_push(&one, int8_vector({1}));
    temps_push(&zero, scalar_int_array(0));
    heap_free_block(pw(pocket_alloc(ET_INT32, 1, 40)));
    ASSERT_GT(g_heap.lowest_free, g_heap.start);
    auto held = [](temps_node& n) { return add_ref(as_pocket(n.pocket)); };

    EXPECT_EQ(dump(nullptr, held(name)), 0u);
    std::vector<word> got = read_dump(path);
    EXPECT_EQ(layout(got), layout(expected_from(g_heap.start)));

    // A one-element vector 1 counts as the scalar 1.
    EXPECT_EQ(dump(held(one), held(name)), 0u);
    std::vector<word> from_hint = read_dump(path);
    EXPECT_EQ(layout(from_hint), layout(expected_from(g_heap.lowest_free)));
    EXPECT_LT(from_hint.size(), got.size());

    EXPECT_EQ(dump(held(zero), held(name)), 0u);
    EXPECT_EQ(layout(read_dump(path)), layout(expected_from(g_heap.start)));
    temps_release_to_mark(nullptr);
}

TEST_F(HeaderDump, ArgumentErrors) {
    std::string long_name = dir + "/" + std::string(300, 'x');
    pocket* matrix_name = narrow_string_array("ab");
    matrix_name->flags = pocket_flags_template[pocket_type(matrix_name)][2];
    struct row { const char* what; pocket* left; pocket* right; uint32_t error; } rows[] = {
        {"left matrix", nullptr, nullptr, ERR_RANK},
        {"left of two", int8_vector({0, 1}), nullptr, ERR_LENGTH},
        {"left 2", scalar_int_array(2), nullptr, ERR_DOMAIN},
        {"left negative", scalar_int_array(-1), nullptr, ERR_DOMAIN},
        {"left not whole", float_scalar(0.5), nullptr, ERR_DOMAIN},
        {"right numeric", nullptr, scalar_int_array(1), ERR_DOMAIN},
        {"right nested", nullptr, pocket_alloc(ET_NESTED, 1, 0), ERR_DOMAIN},
        {"right matrix", nullptr, matrix_name, ERR_RANK},
        {"name too long", nullptr, narrow_string_array(long_name.c_str()), ERR_LENGTH},
        {"folder missing", nullptr, narrow_string_array((dir + "/no/such").c_str()), ERR_DOMAIN},
    };
    pocket* left_matrix = pocket_alloc_matrix(ET_INT8, 1, 1);
    *static_cast<int8_t*>(pocket_data(left_matrix)) = 0;
    rows[0].left = left_matrix;
    for (row& r : rows) {
        pocket* right = r.right ? r.right : narrow_string_array(path.c_str());
        EXPECT_EQ(dump(r.left, right), r.error) << r.what;
    }
}

TEST_F(HeaderDump, ServedAsIBeam2001) {
    ASSERT_EQ(ibeam_install(2001, nullptr), 1);
    pheaddump_install();
    PFUNCTION = as_word(scalar_int_array(2001));
    Rarg.pocket = as_word(narrow_string_array(path.c_str()));
    startup_finished = 0;
    last_signalled_error = 0;
    if (setjmp(startup_recovery_point) == 0) ibeam_dispatch();
    EXPECT_EQ(last_signalled_error, 0u);
    ASSERT_TRUE(is_pocket_word(Rslt.pocket));
    EXPECT_EQ(*static_cast<int8_t*>(pocket_data(as_pocket(Rslt.pocket))), 0);
    EXPECT_FALSE(read_dump(path).empty());
    ibeam_install(2001, nullptr);
    registers_reset();
}

}  // namespace

}  // namespace hdrdump_test
