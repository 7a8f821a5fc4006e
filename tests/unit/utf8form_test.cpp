// The UTF-8 forms of characters, decoded back as ⎕UCS decodes them, and the
// case kernels' report of a character too wide for its destination.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "casemap.h"
#include "utf8form.h"

namespace utf8form_test {

namespace {

// Most of the codes sit at a length boundary: 0x7FF, 0xFFFF, 0x1FFFFF, 0x3FFFFFF and 0x7FFFFFFF
// are the largest that 2, 3, 4, 5 and 6 bytes can hold, and 0x200000 is the first to need five.
// The encoder therefore covers the old six-byte range, beyond Unicode's last code 0x10FFFF.
// 0x80000000 has no form at all, which utf8_length reports as 0.
TEST(Utf8Bytes, EveryLengthRoundTripsThroughTheEncoder) {
    for (uint32_t code : {0x41u, 0x7FFu, 0xFFFFu, 0x10FFFFu, 0x1FFFFFu, 0x200000u, 0x3FFFFFFu, 0x7FFFFFFFu}) {
        uint8_t bytes[6];
        unsigned n = utf8_encode_char(code, bytes);
        EXPECT_EQ(n, utf8_length(code));
        uint32_t back = 0;
        EXPECT_EQ(utf8_decode_char(bytes, n, &back), n) << code;
        EXPECT_EQ(back, code);
    }
    EXPECT_EQ(utf8_length(0x80000000u), 0u);
}

// Unlike utf8_encode_char, the scalar encoder writes only what Unicode allows: surrogates D800 to
// DFFF and codes above 10FFFF leave as EF BF BD, the form of U+FFFD. The rows stand on both sides
// of each limit.
TEST(Utf8Bytes, OnlyScalarValuesLeaveAsThemselves) {
    struct scalar_case {
        uint32_t code;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> replacement = {0xEF, 0xBF, 0xBD};
    const scalar_case cases[] = {
        {0x41, {0x41}},
        {0xE9, {0xC3, 0xA9}},
        {0xD7FF, {0xED, 0x9F, 0xBF}},
        {0xD800, replacement},
        {0xDBFF, replacement},
        {0xDC00, replacement},
        {0xDFFF, replacement},
        {0xE000, {0xEE, 0x80, 0x80}},
        {0x10FFFF, {0xF4, 0x8F, 0xBF, 0xBF}},
        {0x110000, replacement},
        {0x200000, replacement},
        {0x7FFFFFFF, replacement},
        {0xFFFFFFFF, replacement},
    };
    for (const scalar_case& c : cases) {
        uint8_t out[8] = {};
        unsigned n = utf8_encode_scalar(c.code, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.bytes) << std::hex << c.code;
        // Replacement bytes mean the code was refused, except for U+FFFD, whose own form they are.
        EXPECT_EQ(utf8_scalar(c.code), c.bytes != replacement || c.code == 0xFFFD) << std::hex << c.code;
    }
}

// In D83D D83D DE00 the first unit stands alone and the other two combine: 0x10000 + (0x3D << 10)
// + 0x200 = 0x1F600.
TEST(Utf16Units, APairIsOneCharacterAndALoneSurrogateItself) {
    struct units_case {
        std::u16string units;
        std::vector<uint32_t> codes;
    };
    const units_case cases[] = {
        {u"a\u00e9\u2373", {0x61, 0xE9, 0x2373}},
        {u"\U0001F600", {0x1F600}},
        {u"\U0010FFFF", {0x10FFFF}},
        // a high surrogate takes only a low one after it
        {{char16_t(0xD83D), u'x'}, {0xD83D, 'x'}},
        {{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDE00)}, {0xD83D, 0x1F600}},
        {{u'x', char16_t(0xD83D)}, {'x', 0xD83D}},
        {{char16_t(0xDE00), char16_t(0xD83D)}, {0xDE00, 0xD83D}},
    };
    for (const units_case& c : cases) {
        std::vector<uint32_t> got;
        // The loop has no step of its own: utf16_next moves i by one unit or by two for a pair,
        // and it must move it even for a lone surrogate or the loop would not end.
        for (uint64_t i = 0; i < c.units.size();) got.push_back(utf16_next(c.units.data(), c.units.size(), &i));
        EXPECT_EQ(got, c.codes);
    }
    // the count stops a pair at the end: the unit past it is not read
    const char16_t cut[] = {char16_t(0xD83D), char16_t(0xDE00)};
    uint64_t i = 0;
    EXPECT_EQ(utf16_next(cut, 1, &i), 0xD83Du);
    EXPECT_EQ(i, 1u);
}

// The writer is the reader's inverse for every code UTF-16 can hold, a lone
// surrogate included; what it cannot hold becomes U+FFFD.
TEST(Utf16Units, WritesEachCharacterAsItIsReadBack) {
    struct {
        uint32_t code;
        std::u16string units;
    } cases[] = {
        {0x61, u"a"}, {0xFFFF, {char16_t(0xFFFF)}}, {0x10000, {char16_t(0xD800), char16_t(0xDC00)}},
        {0x1F600, {char16_t(0xD83D), char16_t(0xDE00)}}, {0x10FFFF, {char16_t(0xDBFF), char16_t(0xDFFF)}},
        {0xD83D, {char16_t(0xD83D)}}, {0xDE00, {char16_t(0xDE00)}},
        {0x110000, {char16_t(0xFFFD)}}, {0x7FFFFFFF, {char16_t(0xFFFD)}},
    };
    for (const auto& c : cases) {
        char16_t out[2] = {};
        unsigned n = utf16_encode_char(c.code, out);
        EXPECT_EQ(std::u16string(out, n), c.units) << std::hex << c.code;
        EXPECT_EQ(utf16_length(c.code), n) << std::hex << c.code;
        // A replaced code reads back as U+FFFD, not as itself, so the round trip holds only for
        // the other rows.
        if (c.units[0] == 0xFFFD) continue;
        uint64_t i = 0;
        EXPECT_EQ(utf16_next(out, n, &i), c.code) << std::hex << c.code;
        EXPECT_EQ(i, n);
    }
}

// Index 1 maps to upper case and 0 to lower. The capitals of 0xFF and 0xB5 are 0x178 and 0x39C,
// too wide for a byte, so the 8-to-8 kernel returns nonzero and still copies the source byte; d
// starts uninitialised, so d[1] shows that copy. With 16-bit output both fit and the result is 0.
TEST(CaseKernels, ReportACharacterTooWideAndLeaveIt) {
    uint8_t s[] = {'a', 0xFF, 0xB5, 'z'}, d[4];
    EXPECT_NE(case_map_kernels[1][CW_8_8](s, d, 4), 0);
    EXPECT_EQ(d[0], 'A');
    EXPECT_EQ(d[1], 0xFF);
    uint16_t w[4];
    EXPECT_EQ(case_map_kernels[1][CW_8_16](s, w, 4), 0);
    EXPECT_EQ(w[1], 0x178);
    EXPECT_EQ(w[2], 0x39C);
    EXPECT_EQ(case_map_kernels[0][CW_8_8](s, d, 4), 0);
    EXPECT_EQ(char_to_lower(0x178), 0xFFu);
    EXPECT_EQ(char_to_upper(0x10428), 0x10400u);
    EXPECT_EQ(char_to_upper(0x2200), 0x2200u);
}

}  // namespace

}  // namespace utf8form_test
