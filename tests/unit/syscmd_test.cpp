// System-command helpers: the label-and-number line and the digit reader the
// thread commands use.
#include <gtest/gtest.h>
#include <string>
#include "host.h"
#include "syscmd.h"
#include "test_support.h"

namespace {

std::u32string out;
void capture(uint32_t ch) { out += char32_t(ch); }

struct digits_case {
    const char32_t* text;  // the first character is the first digit
    int64_t value;
};

TEST(SyscmdHelpers, DecimalDigits) {
    const digits_case cases[] = {
        {U"0", 0}, {U"7", 7}, {U"42", 42}, {U"007", 7}, {U"2147483647", 2147483647},
        {U"2147483648", -1},   // past 32 bits: no thread has that number
        {U"99999999999999999999999", -1},
        {U"4x", -1}, {U"1 2", -1}, {U"3¯", -1},
    };
    for (const auto& c : cases) {
        std::u32string t = c.text;
        EXPECT_EQ(parse_decimal_digits(t[0] - U'0', t.data() + 1, t.data() + t.size()), c.value)
            << std::string(t.begin(), t.end());
    }
}

TEST(SyscmdHelpers, LabelAndNumberBeginALine) {
    test_support::fresh_workspace();
    output_callback = capture;
    out.clear();
    syscmd_line_open = 0;
    write_label_number(u"was", 3);
    EXPECT_EQ(out, U"was 3");
    EXPECT_EQ(syscmd_line_open, 1);
    // an open line is ended first
    write_label_number(u"is", -12);
    EXPECT_EQ(out, U"was 3\nis -12");
    // at most 49 characters in all
    out.clear();
    std::u16string label(60, u'L');
    write_label_number(label.c_str(), 5);
    EXPECT_EQ(out.size(), 1u + 49u);  // the ended line, then the text
    EXPECT_EQ(out.substr(1), std::u32string(49, U'L'));
}

}  // namespace
