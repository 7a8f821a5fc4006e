// System-command helpers: the label-and-number line and the digit reader the
// thread commands use.
#include <gtest/gtest.h>
#include <string>
#include "host.h"
#include "syscmd.h"
#include "test_support.h"

namespace syscmd_test {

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
    syscmd_line_open = 0;
}

// The member listings ask the object model of the current namespace and
// show its answer sorted, from the start character on.
pocket* members(int which, pocket*) {
    if (which == 0) return nullptr;  // events: no object to ask
    if (which == 1) return test_support::nest({});
    return test_support::nest({test_support::chars(U"Visible"), test_support::chars(U"Caption"),
                               test_support::chars(U"BCol"), test_support::chars(U"Attach")});
}

TEST(SyscmdMembers, ListingsAreSortedAndStartAtTheCharacter) {
    test_support::fresh_workspace();
    output_callback = capture;
    object_member_names_hook = members;
    struct listing_case {
        void (*command)(char32_t*);
        std::u32string argument;
        std::u32string shown;
    };
    const listing_case cases[] = {
        {props_command, U"", U"Attach  BCol    Caption Visible "},
        {props_command, U" C", U"Caption Visible "},
        {props_command, U"Z", U""},
        {events_command, U"", U""},
        {methods_command, U"", U""},
    };
    for (const auto& c : cases) {
        out.clear();
        syscmd_line_open = 0;
        std::u32string arg = c.argument + SYSCMD_SENTINEL;
        c.command(arg.data());
        EXPECT_EQ(out, c.shown) << std::string(c.argument.begin(), c.argument.end());
        // an empty listing leaves no line open
        EXPECT_EQ(syscmd_line_open, c.shown.empty() ? 0 : 1);
    }
    object_member_names_hook = nullptr;
    output_callback = nullptr;
}

}  // namespace

}  // namespace syscmd_test
