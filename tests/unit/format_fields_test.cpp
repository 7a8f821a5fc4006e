// The field formatters of format phrases: F, I and E with their qualifiers
// and decorators, written into one field, and the rounding of format_digits.
#include <gtest/gtest.h>
#include <string>
#include "format_phrase.h"
#include "error.h"
#include "test_support.h"

namespace format_fields_test {

namespace {

using test_support::fresh_workspace;

struct field_case {
    char letter;
    // For E, decimals counts significant digits rather than places after the point: 3 writes 1500
    // as 1.50E3.
    int width, decimals;
    uint32_t qualifiers;
    const char32_t* m;  // negative prefix, nullptr for the default
    const char32_t* n;  // negative suffix
    double value;
    const char32_t* expected;
};

// The length is counted in code points and leaves out the terminating zero.
format_text text_of(const char32_t* t) {
    return format_text{uint32_t(std::char_traits<char32_t>::length(t)), t};
}

// Formats one case and returns the whole field. The phrase is shared state, so it is cleared
// first; otherwise the decorators of an earlier case would carry over to one that passes nullptr.
std::u32string run(const field_case& c) {
    format_phrase_clear();
    format_phrase.letter = char32_t(c.letter);
    format_phrase.width = c.width;
    format_phrase.decimals = c.decimals;
    format_phrase.qualifiers = c.qualifiers;
    if (c.m) format_phrase.decorators[FD_M] = text_of(c.m);
    if (c.n) format_phrase.decorators[FD_N] = text_of(c.n);
    format_value v{};
    v.kind = FV_DOUBLE;
    v.source_type = ET_FLOAT64;
    v.f = c.value;
    // Filled with # so that a position the formatter fails to write shows up in the comparison.
    // The formatter writes straight into this string through format_field.
    std::u32string field(size_t(c.width), U'#');
    format_field = field.data();
    if (c.letter == 'E') {
        format_e_widths();
        format_field_E(v);
    } else {
        format_fi_widths(c.letter == 'F');
        format_field_FI(v, c.letter == 'F');
    }
    return field;
}

class FormatFields : public ::testing::Test {
protected:
    void SetUp() override { fresh_workspace(); }
};

// A result too wide becomes stars: 12.50 needs five places and has four. Digits beyond the
// double's precision become underscores: a third to 25 decimals shows 16 threes and 9 underscores.
// A negative value that rounds to zero loses its sign.
TEST_F(FormatFields, FixedIntegerAndExponentFields) {
    const field_case cases[] = {
        {'F', 8, 2, 0, nullptr, nullptr, 3.14159, U"    3.14"},
        {'F', 8, 2, 0, nullptr, nullptr, -3.14159, U"   ¯3.14"},
        {'F', 4, 2, 0, nullptr, nullptr, 12.5, U"****"},
        {'I', 5, 0, 0, nullptr, nullptr, 0.5, U"    1"},
        {'F', 5, 1, 0, nullptr, nullptr, 0.04, U"  0.0"},
        {'F', 5, 1, FQ_B, nullptr, nullptr, 0.04, U"     "},
        {'I', 9, 0, FQ_C, nullptr, nullptr, 1234567, U"1,234,567"},
        {'I', 5, 0, FQ_Z, nullptr, nullptr, 42, U"00042"},
        {'F', 8, 1, FQ_L, nullptr, nullptr, 2.5, U"2.5     "},
        {'F', 30, 25, 0, nullptr, nullptr, 1.0 / 3, U"   0.3333333333333333_________"},
        {'F', 8, 2, 0, U"(", U")", -1.5, U"  (1.50)"},
        {'F', 6, 2, 0, nullptr, nullptr, 2.675, U"  2.68"},
        {'F', 6, 2, 0, nullptr, nullptr, 99.999, U"100.00"},
        {'F', 4, 2, 0, nullptr, nullptr, -0.001, U"0.00"},
        {'E', 10, 3, 0, nullptr, nullptr, 1500, U"  1.50E3  "},
        {'E', 10, 3, 0, nullptr, nullptr, 0.0015, U"  1.50E¯3 "},
        {'E', 8, 2, 0, nullptr, nullptr, -3, U"¯3.0E0  "},
        {'E', 7, 2, 0, nullptr, nullptr, 0, U"0.0E0  "},
    };
    for (const field_case& c : cases)
        EXPECT_EQ(run(c), std::u32string(c.expected)) << c.letter << c.width << "." << c.decimals << " of " << c.value;
}

TEST_F(FormatFields, ExponentFieldTooNarrowForItsDigitsIsAFormatError) {
    // Asking for no digits at all is refused too. The error comes from the widths alone, before
    // there is a value or a field.
    for (int d : {0, 4, 5}) {
        format_phrase_clear();
        format_phrase.width = 5;
        format_phrase.decimals = d;
        EXPECT_EQ(test_support::signalled([] { format_e_widths(); }), int(ERR_FORMAT)) << d;
    }
}

// Rounding works on the shortest decimal that reads back as the same double, so 2.675 gives 2.68.
TEST_F(FormatFields, DigitsRoundHalfUpOnTheShortestForm) {
    // The buffer gets exactly n digits, zero padded, with the value read as 0.digits times ten to
    // the power point: 0.0012 is 1200 with point -2. Passing 10000 decimals leaves n as the only
    // limit.
    struct digit_case {
        double value;
        int n, decimals;
        const char* digits;
        int point;
    } cases[] = {
        {2.675, 16, 2, "2680000000000000", 1},  // the double lies below 2.675
        {0.6, 4, 0, "1000", 1},
        {0.4, 4, 0, "0000", 0},
        {99.96, 3, 1, "100", 3},
        {9.5, 1, 0, "1", 2},
        {123456789.0, 4, 10000, "1235", 9},
        {0.0012, 4, 10000, "1200", -2},
    };
    for (const digit_case& c : cases) {
        format_value v{};
        v.kind = FV_DOUBLE;
        v.f = c.value;
        char buffer[40];
        int point, negative;
        format_digits(v, c.n, c.decimals, &point, &negative, buffer);
        EXPECT_STREQ(buffer, c.digits) << c.value;
        // For a zero result the point is not compared.
        if (buffer[0] != '0') {
            EXPECT_EQ(point, c.point) << c.value;
        }
    }
    format_value v{};
    v.kind = FV_INTEGER;
    // Cutting 995 to two digits carries into a new place: 1000, so digits 10 with point 4. The
    // sign is reported apart from the digits.
    v.i = -995;
    char buffer[40];
    int point, negative;
    format_digits(v, 2, 10000, &point, &negative, buffer);
    EXPECT_STREQ(buffer, "10");
    EXPECT_EQ(point, 4);
    EXPECT_EQ(negative, 1);
}

}  // namespace

}  // namespace format_fields_test
