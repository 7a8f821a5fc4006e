// Grid cell texts of numbers written directly (one or two decimals) read as
// the general conversion writes them, in every print precision.
#include <gtest/gtest.h>
#include <cstring>
#include <string>

#include "../../gui/grid_record.h"
#include "display.h"
#include "heap.h"
#include "root.h"
#include "sysvars.h"
#include "test_support.h"

namespace grid_text_test {

namespace {

// Swaps the value in the print precision slot directly. The old word is saved first and given up
// only after the new one is in place, and only when it is a pocket, since other words own nothing
// to release.
void set_pp(int v) {
    word* s = sysvar_slot_quiet(SV_PP);
    ASSERT_NE(s, nullptr);
    word old = *s;
    *s = as_word(scalar_int_array(v));
    if (is_pocket_word(old)) _relpref(&old);
}

// The reference text: the number goes straight through the general conversion, and the length
// comes from the measure, not from a terminator.
std::u16string general(double x, int pp) {
    number_text_measure m;
    const char16_t* t = double_to_text(x, pp, 0, 0, &m, u'.', u'-');
    return std::u16string(t, size_t(m.length));
}

// Puts x in a 1 by 1 float matrix and reads it as cell 0, 0 of a grid. The text is copied into a
// string before the matrix is released, so the result does not depend on the matrix or on a later
// call.
std::u16string cell(double x) {
    pocket* v = pocket_alloc_matrix(ET_FLOAT64, 1, 1);
    static_cast<double*>(pocket_data(v))[0] = x;
    grid_text_source src{v, nullptr, 1, 1};
    int flags, len;
    const char16_t* t = grid_cell_text_from(src, 0, 0, false, &flags, &len);
    std::u16string out(t, size_t(len));
    word held = as_word(v);
    release_slot(&held);
    return out;
}

TEST(GridText, NumbersWithFewDecimalsReadAsTheGeneralConversionWritesThem) {
    test_support::fresh_workspace();
    const double values[] = {123.45, -123.45, 0.05, -0.05, 0.5, 1.5, 2.25, 99999.99, -499.99, 0.1 + 0.2, 1e-7,
                             123456789.12, 1234567.891, 3.14159, 1e21 + 0.5, 0.01, 10.1, -0.3,
                             2.675, 1.005, 0.125, 1e-12, 2.0000000001, 0.995, 9.995, -0.045};
    for (int pp : {10, 5, 3, 2, 1, 15, 16, 17}) {
        set_pp(pp);
        for (double x : values) EXPECT_EQ(cell(x), general(x, pp)) << x << " at ⎕PP " << pp;
        // the benchmark's numbers: (7919k mod 100000)/100 - 500
        for (int64_t k = 0; k < 2000; k++) {
            // k = 1 gives 7919 / 100 - 500 = -420.81, and k = 13 wraps: 102947 mod 100000 = 2947,
            // so -470.53. The values run from -500 to 499.99, both signs included.
            double x = double(7919 * k % 100000) / 100 - 500;
            if (x == double(int64_t(x))) continue;   // whole numbers are written whole
            ASSERT_EQ(cell(x), general(x, pp)) << x << " at ⎕PP " << pp;
        }
    }
    // The loop leaves the precision at 17, so it is put to 10 before the test ends.
    set_pp(10);
}

}  // namespace

namespace {

pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

pocket* chars(const char* s) {
    pocket* p = pocket_alloc(ET_CHAR8, 1, strlen(s));
    memcpy(pocket_data(p), s, strlen(s));
    return p;
}

// The items are stored without an added reference: the new vector takes over the one the caller
// holds.
pocket* vector_of(std::initializer_list<pocket*> items) {
    pocket* p = pocket_alloc(ET_NESTED, 1, items.size());
    word* w = static_cast<word*>(pocket_data(p));
    for (pocket* i : items) *w++ = as_word(i);
    return p;
}

}  // namespace

TEST(GridText, ANestedCellShowsItsMixOneRowALine) {
    test_support::fresh_workspace();
    struct row {
        pocket* item;
        const char16_t* text;
        bool lines;
    } rows[] = {
        {vector_of({ints({1, 2}), ints({3, 4})}), u"1 2\r\n3 4", true},
        {vector_of({ints({1, 2}), ints({3})}), u"1 2\r\n3 0", true},   // padded as mix pads
        {vector_of({chars("ab"), chars("cde")}), u"ab\r\ncde", true},
        {vector_of({chars("ab"), ints({5})}), u"ab 5", false},          // both kinds on one line
    };
    for (const row& r : rows) {
        pocket* v = pocket_alloc_matrix(ET_NESTED, 1, 1);
        // The matrix takes over the item's reference, so releasing it below gives up the item too,
        // and each table entry can be used only once.
        static_cast<word*>(pocket_data(v))[0] = as_word(r.item);
        grid_text_source src{v, nullptr, 1, 1};
        int flags, len;
        const char16_t* t = grid_cell_text_from(src, 0, 0, false, &flags, &len);
        EXPECT_EQ(std::u16string(t, size_t(len)), r.text);
        EXPECT_EQ(bool(flags & GT_LINES), r.lines);
        word held = as_word(v);
        release_slot(&held);
    }
}

}  // namespace grid_text_test
