// The text-to-number reader: what it reads, how many characters it steps
// over and the status it gives under each syntax table, character width and
// representation; and ⎕VFI over the character types a session cannot make.
#include <gtest/gtest.h>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include "decquad.h"
#include "numread.h"
#include "quadvfi.h"
#include "test_support.h"

namespace numread_test {

namespace {

using namespace test_support;

// Everything one call to the reader gives back, so a test can check status, length and value
// separately. The tests meet three statuses: 0 for a number, 22 for text that does not read as
// one, and 34 for a number out of range, where v still carries the largest value of that sign.
struct reading {
    int status;
    uint64_t consumed;
    parsed_number v;
};

// Passes the text by pointer and length. The default 645 asks for doubles, which come back as kind
// 5, or as kind 10 with an imaginary part. 1287 asks for decimals, which come back as kind 12.
reading read(const std::u32string& text, const number_syntax* syntax = &apl_number_syntax, int repr = 645) {
    reading r{};
    r.status = parse_number_text(&r.v, syntax, text.data(), text.size(), &r.consumed, repr);
    return r;
}

// Joins the two 64-bit halves in stored order. Use it on results read under 1287. That includes a
// refused text, whose decimal is expected to be zero.
decQuad dec_of(const parsed_number& v) { return decQuad{v.dec[0], v.dec[1]}; }

// In rows with status 22 the value is a filler that is not compared, but consumed still is: a
// refused text also reports how far the reader got.
struct real_case {
    const char32_t* text;
    int status;
    uint64_t consumed;
    double value;
};

// The rows turn on when a marker counts as read. In 1E+5 no digit or ¯ follows the E, so the
// number ends before it: value 1, one character. In 1E¯ the sign commits the reader to an
// exponent, and the missing digit fails the whole number after three characters.
TEST(NumberReader, RealNumbersUnderAplSyntax) {
    // Range errors are one-sided: 1E400 gives status 34 and DBL_MAX, while 1E¯400 quietly becomes
    // 0 with status 0.
    const real_case cases[] = {
        {U"12", 0, 2, 12},
        {U"12 34", 0, 2, 12},
        {U"¯1.5E¯3", 0, 7, -0.0015},
        {U"1e5", 0, 3, 100000},
        {U".5", 0, 2, 0.5},
        {U"5.", 0, 2, 5},
        {U"007", 0, 3, 7},
        {U"0.000", 0, 5, 0},
        {U"1J0", 0, 3, 1},
        {U"1J", 0, 1, 1},
        {U"1Jx", 0, 1, 1},
        {U"1J.", 0, 1, 1},
        {U"1E", 0, 1, 1},
        {U"1Ex", 0, 1, 1},
        {U"1E+5", 0, 1, 1},
        {U"1E¯", 22, 3, 0},
        {U"1.2.3", 22, 4, 0},
        {U"1¯2", 22, 2, 0},
        {U".", 22, 1, 0},
        {U"¯", 22, 1, 0},
        {U"-5", 22, 0, 0},
        {U"x", 22, 0, 0},
        {U"", 22, 0, 0},
        {U"1E400", 34, 5, DBL_MAX},
        {U"¯1E400", 34, 6, -DBL_MAX},
        {U"1E¯400", 0, 6, 0},
        {U"4.9E¯324", 0, 8, 4.9e-324},
        {U"1E99999999999999999999", 34, 22, DBL_MAX},
        {U"0.1", 0, 3, 0.1},
        {U"1234567890123456789012345", 0, 25, 1234567890123456789012345.0},
        {U"9007199254740993", 0, 16, 9007199254740992.0},  // halfway: to even
        {U"2.2250738585072011E¯308", 0, 23, 2.2250738585072011e-308},
    };
    for (size_t k = 0; k < std::size(cases); k++) {
        const real_case& c = cases[k];
        SCOPED_TRACE(k);
        reading r = read(c.text);
        EXPECT_EQ(r.status, c.status) << "status";
        EXPECT_EQ(r.consumed, c.consumed) << "consumed";
        // Holds for the refused rows too, and for 1J0, whose zero imaginary part is read (three
        // characters) and then dropped, leaving a real number.
        EXPECT_EQ(r.v.kind, 5);
        if (c.status != 22) {
            // Exact comparison on purpose: a result one unit off in the last place must fail.
            EXPECT_EQ(r.v.re, c.value);
        }
    }
}

// Against the C library's correctly rounded conversion, over random digit
// strings whose length and exponent straddle the limits of exact arithmetic.
TEST(NumberReader, NearestDoubleForRandomTexts) {
    // A fixed seed, so a failing text comes up again on the next run. It must not be zero, because
    // shifts and exclusive-ors would then yield zero for ever.
    uint64_t seed = 88172645463325252ull;
    // The comma operator runs the three steps from left to right and returns the seed as the last
    // one leaves it.
    auto next = [&seed] { return seed ^= seed << 13, seed ^= seed >> 7, seed ^= seed << 17; };
    for (int k = 0; k < 20000; k++) {
        // Gives 1 to 24 digits, a point position from 0 to digits, and an exponent from -40 to 40.
        // Position 0 puts the point first, as in .123; a position equal to digits is not reached
        // by the loop below, so the text has no point at all.
        int digits = 1 + int(next() % 24), point = int(next() % (digits + 1)), exponent = int(next() % 81) - 40;
        std::string c;
        for (int d = 0; d < digits; d++) {
            if (d == point) c += '.';
            c += char('0' + next() % 10);
        }
        // c keeps the hyphen that strtod needs for a negative exponent. The wide copy gets ¯
        // instead, since the APL syntax refuses a hyphen. Both spell the same number.
        c += "E" + std::to_string(exponent);
        std::u32string t(c.begin(), c.end());
        for (char32_t& ch : t)
            if (ch == U'-') ch = U'¯';
        reading r = read(t);
        // Assertions that end the test, so one fault does not print thousands of failures; c shows
        // the text at hand.
        ASSERT_EQ(r.status, 0) << c;
        ASSERT_EQ(r.consumed, t.size()) << c;
        ASSERT_EQ(r.v.re, strtod(c.c_str(), nullptr)) << c;
    }
}

// A complex result holds doubles whichever representation was asked for, so 1287 gives kind 10
// here as well and not a decimal kind.
TEST(NumberReader, ComplexNumbers) {
    struct complex_case {
        const char32_t* text;
        uint64_t consumed;
        double re, im;
    } cases[] = {
        {U"1J2", 3, 1, 2},
        {U"1J.5", 4, 1, 0.5},
        {U"1j¯2.5", 6, 1, -2.5},
        {U"¯1E1J1E¯1 ", 9, -10, 0.1},
    };
    // In the last row both parts have their own sign and exponent: ¯1E1 is -10 and 1E¯1 is 0.1.
    // The blank ends the number, so 9 of the 10 characters are consumed.
    for (const complex_case& c : cases) {
        for (int repr : {645, 1287}) {
            reading r = read(c.text, &apl_number_syntax, repr);
            EXPECT_EQ(r.status, 0);
            EXPECT_EQ(r.consumed, c.consumed);
            EXPECT_EQ(r.v.kind, 10);
            EXPECT_EQ(r.v.re, c.re);
            EXPECT_EQ(r.v.im, c.im);
        }
    }
    // a malformed imaginary part fails the whole number, and the marker counts as read
    reading r = read(U"1J¯");
    // Unlike 1J and 1J. among the real numbers, where the reader stops before the J and succeeds
    // with 1.
    EXPECT_EQ(r.status, 22);
    EXPECT_EQ(r.consumed, 3u);
    // an imaginary part out of range keeps the largest double and reports it
    r = read(U"1J1E400");
    EXPECT_EQ(r.status, 34);
    EXPECT_EQ(r.v.kind, 10);
    EXPECT_EQ(r.v.im, DBL_MAX);
    // without complex markers the J is not read
    r = read(U"1J2", &apl_real_syntax);
    // Stopping at the J is no error: the caller learns from consumed that J2 is left over.
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.consumed, 1u);
    EXPECT_EQ(r.v.kind, 5);
}

TEST(NumberReader, DecimalRepresentation) {
    reading r = read(U"0.1", &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.v.kind, 12);
    // Fails if the digits ever pass through a double on the way, since no double equals one tenth.
    EXPECT_EQ(dq_compare(dec_of(r.v), dq_from_string("0.1")), 0) << "exactly one tenth";

    // 36 digits round to 34
    r = read(U"¯1234567890.12345678901234567890123456", &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 0);
    char text[64];
    // Ten digits before the point leave room for 24 after it. The dropped 56 rounds the final 4 up
    // to 5.
    EXPECT_STREQ(dq_to_string(dec_of(r.v), text), "-1234567890.123456789012345678901235");

    decContext* ctx = dq_context();
    // Overflow, underflow and rounding can raise flags in this context, so its status is noted
    // before the extreme numbers and compared after them.
    uint32_t before = ctx->status;
    // Beyond the decimal range the result is the largest decimal of the same sign, the counterpart
    // of DBL_MAX for doubles.
    for (const char32_t* big : {U"1E7000", U"¯1E7000"}) {
        r = read(big, &apl_number_syntax, 1287);
        EXPECT_EQ(r.status, 34);
        EXPECT_STREQ(dq_to_string(dec_of(r.v), text),
                     big[0] == U'¯' ? "-9.999999999999999999999999999999999E+6144" : "9.999999999999999999999999999999999E+6144");
    }
    r = read(U"1E¯7000", &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(dq_is_zero(dec_of(r.v)));
    r = read(U"1E400", &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 0) << "within the decimal range";
    EXPECT_EQ(ctx->status, before) << "the thread's decimal status is left alone";

    r = read(U"1J0", &apl_number_syntax, 1287);
    EXPECT_EQ(r.v.kind, 12);
    // The reader has passed 1.2 when the second point stops it, yet the result must be zero and
    // not that partial number.
    r = read(U"1.2.3", &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 22);
    EXPECT_TRUE(dq_is_zero(dec_of(r.v)));
}

// The table decides which characters have a meaning: the spreadsheet one takes a hyphen as the
// sign and commas between digits, and refuses ¯.
TEST(NumberReader, OtherSyntaxTables) {
    reading r = read(U"1,234.5", &spreadsheet_number_syntax);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.v.re, 1234.5);
    r = read(U"-5", &spreadsheet_number_syntax);
    EXPECT_EQ(r.v.re, -5);
    // A comma separates digits before the point but not after it, so the number ends at 1.5 and
    // the comma is left unread.
    r = read(U"1.5,0", &spreadsheet_number_syntax);
    EXPECT_EQ(r.consumed, 3u);
    EXPECT_EQ(r.v.re, 1.5);
    r = read(U"¯5", &spreadsheet_number_syntax);
    EXPECT_EQ(r.status, 22);
    // no table: digits only
    r = read(U"42.5", nullptr);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.consumed, 2u);
    EXPECT_EQ(r.v.re, 42);
    EXPECT_TRUE(in_number_set(&apl_number_syntax, NSET_COMPLEX, 'j'));
    EXPECT_FALSE(in_number_set(&apl_real_syntax, NSET_COMPLEX, 'j'));
    // With no table a set has no members, which is why 42.5 above stops at its point.
    EXPECT_FALSE(in_number_set(nullptr, NSET_MINUS, 0xAF));

    int status;
    uint64_t consumed;
    const std::u32string c = U"3J4";
    // The real part 3 is returned even though the number is refused, so a caller has to look at
    // the status before using the value.
    EXPECT_EQ(parse_double_text(&apl_number_syntax, c.data(), c.size(), &consumed, &status), 3);
    EXPECT_EQ(status, 22) << "a complex number is refused";
}

TEST(NumberReader, OnlyAsciiDigitsAndEveryWidthAlike) {
    // a fullwidth digit and an Arabic-Indic digit are not digits
    for (const char32_t* t : {U"\uFF11", U"\u0661", U"1\uFF12"}) {
        reading r = read(t);
        // The count alone tells the cases apart: nothing is read when the foreign digit comes
        // first, and one character when it follows an ordinary 1.
        EXPECT_EQ(r.consumed, t[0] == U'1' ? 1u : 0u);
    }
    const char16_t t16[] = u"¯2.5E1J3";
    // ¯ is the single byte 0xAF here. Neither call relies on a terminator; both are given the
    // length 8.
    const uint8_t t8[] = {0xAF, '2', '.', '5', 'E', '1', 'J', '3'};
    parsed_number a, b;
    uint64_t na, nb;
    EXPECT_EQ(parse_number_text16(&a, &apl_number_syntax, t16, 8, &na, 645), 0);
    EXPECT_EQ(parse_number_text8(&b, &apl_number_syntax, t8, 8, &nb, 645), 0);
    EXPECT_EQ(na, 8u);
    EXPECT_EQ(nb, 8u);
    EXPECT_EQ(a.re, -25);
    EXPECT_EQ(b.re, -25);
    EXPECT_EQ(a.im, 3);
    EXPECT_EQ(b.im, 3);
    // a 16-bit character whose low byte is a digit is not one
    const char16_t wide[] = {u'1', char16_t(0x0132)};
    // 0x0132 has the low byte 0x32, the code of the digit 2. A reader that cut characters to a
    // byte would consume both and give 12.
    EXPECT_EQ(parse_number_text16(&a, &apl_number_syntax, wide, 2, &na, 645), 0);
    EXPECT_EQ(na, 1u);
}

TEST(NumberReader, LongTextsUseTheirOwnBuffer) {
    // more than 255 characters: digits beyond what a double holds still round right
    std::u32string t = U"0." + std::u32string(300, U'0') + U"1E301";
    // 307 characters: the digits stand for 1E¯301, and the exponent 301 brings them back to
    // exactly 1. Cutting the text short would lose the 1 or its exponent.
    reading r = read(t);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.consumed, t.size());
    EXPECT_EQ(r.v.re, 1);
    // Here it is the real part, 1 followed by 400 zeros, that overflows. The reader still goes on
    // to the imaginary part, so the kind is 10.
    t = U"1" + std::u32string(400, U'0') + U"J" + std::u32string(1, U'1');
    r = read(t);
    EXPECT_EQ(r.status, 34);
    EXPECT_EQ(r.v.kind, 10);
    // 500 nines scaled by E¯500 lie just below 1. Rounding to 34 digits carries all the way up,
    // giving 1 with 33 zeros after the point.
    t = std::u32string(500, U'9') + U"E¯500";
    r = read(t, &apl_number_syntax, 1287);
    EXPECT_EQ(r.status, 0);
    char text[64];
    EXPECT_STREQ(dq_to_string(dec_of(r.v), text), "1.000000000000000000000000000000000");
}

// ---- ⎕VFI ----

pocket* text_of_type(unsigned type, const std::u32string& t) {
    pocket* p = pocket_alloc(type, 1, t.size());
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (size_t i = 0; i < t.size(); i++) {
        // The byte-wide types keep just the low byte, so texts passed here must stay below U+0100.
        // ¯ is U+00AF and fits.
        if (type == ET_WCHAR32) memcpy(d + 4 * i, &t[i], 4);
        else if (type == ET_WCHAR16) {
            uint16_t c = uint16_t(t[i]);
            memcpy(d + 2 * i, &c, 2);
        } else d[i] = uint8_t(t[i]);
    }
    return p;
}

TEST(QuadVfi, EveryCharacterTypeGivesTheSameResult) {
    for (unsigned type : {ET_CHAR8, ET_WCHAR8, ET_WCHAR16, ET_WCHAR32}) {
        SCOPED_TRACE(type);
        fresh_workspace();
        // a tab is an ordinary character, not a blank
        put(REG_RARG, text_of_type(type, U" 12 ¯3.5\t4 x 1E2 "));
        // Blanks split the text into four fields. The tab stays inside the second, making it ¯3.5,
        // tab, 4, which is no number. Invalid fields give 0 in both results.
        ASSERT_EQ(signalled([] { quad_vfi_monadic(); }), 0u);
        pocket* valid = item(R(), 0);
        pocket* numbers = item(R(), 1);
        EXPECT_EQ(pocket_type(valid), unsigned(ET_INT8));
        EXPECT_EQ(pocket_type(numbers), unsigned(ET_FLOAT64));
        EXPECT_EQ(valid->flags & FLAG_SQUEEZED, 0u);
        EXPECT_EQ(values(valid), V({1, 0, 0, 1}));
        EXPECT_EQ(values(numbers), V({12, 0, 0, 100}));

        // The delimiter stays byte-wide while the text changes type, so mixed widths are covered.
        // The four fields are 1, an empty one, 2 with a trailing blank, and x; an empty field
        // counts as a valid 0.
        put(REG_LARG, text_of_type(ET_WCHAR8, U";"));
        put(REG_RARG, text_of_type(type, U"1;;2 ;x"));
        ASSERT_EQ(signalled([] { quad_vfi_dyadic(); }), 0u);
        EXPECT_EQ(values(item(R(), 0)), V({1, 1, 1, 0}));
        EXPECT_EQ(values(item(R(), 1)), V({1, 0, 2, 0}));
        registers_reset();
    }
}

// Drives the storing step directly. vl and nl are the running counts of flags and numbers,
// advanced through pointers; a decimal takes two words, so the four words hold two fields.
TEST(QuadVfi, ZeroOfEachResultType) {
    int8_t valid[2];
    uint64_t numbers[4];
    uint64_t vl = 0, nl = 0;
    vfi_output out{ET_DECF_DPD, 1287, false, valid, reinterpret_cast<uint8_t*>(numbers), &vl, &nl};
    EXPECT_EQ(vfi_store(&out, false, nullptr), VFI_STORED);
    EXPECT_EQ(numbers[0], 0u);
    // The zero of this type is not all zero bits: its second word is set, so cleared memory would
    // not do.
    EXPECT_EQ(numbers[1], 0x2208000000000000ull);
    EXPECT_EQ(valid[0], 0);
    // a complex value asks for a restart, once; then the field is invalid
    parsed_number c{10, 1, 2, {0, 0}};
    EXPECT_EQ(vfi_store(&out, true, &c), VFI_RESTART_COMPLEX);
    EXPECT_EQ(nl, 1u) << "nothing stored on a restart request";
    // Marks the restart as already made. The same value now takes up a field, flagged 0, instead
    // of asking again, and both counts reach 2.
    out.restarted = true;
    EXPECT_EQ(vfi_store(&out, true, &c), VFI_STORED);
    EXPECT_EQ(valid[1], 0);
    EXPECT_EQ(vl, 2u);
    EXPECT_EQ(nl, 2u);
}

}  // namespace

}  // namespace numread_test
