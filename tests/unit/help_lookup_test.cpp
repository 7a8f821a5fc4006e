// Help for a word: kinds and pages of glyphs, system names, keywords and
// commands, and the external address where only the first "%s" is the word.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "../../platform/shell/shell_open.h"
#include "../../session/help_lookup.h"

namespace {

std::u16string page(const std::u32string& w) {
    char16_t out[1025];
    return help_topic(w.data(), w.size(), out, 1025) ? std::u16string(out) : u"(none)";
}

TEST(HelpLookup, PagesOfKnownWords) {
    struct { std::u32string word; std::u16string page; } cases[] = {
        {U"⍴", u"Language/Symbols/Rho"},
        {U"x.⍴", u"(none)"},
        {U"⎕nc", u"Language/System Functions/⎕nc"},
        {U"⎕NC", u"Language/System Functions/⎕NC"},
        {U"⎕SE.⎕NC", u"Language/System Functions/⎕NC"},
        {U"⎕U2360", u"Language/Primitive Operators/Variant"},
        {U":if", u"Language/Control Structures/:if"},
        {U")load", u"Language/System Commands/LOAD"},
        {U"foo", u"(none)"},
        {U"a.", u"(none)"},
        {U"⎕NOSUCH", u"(none)"},
    };
    for (auto& c : cases) EXPECT_EQ(page(c.word), c.page) << std::string(c.word.begin(), c.word.end());
    uint32_t code;
    EXPECT_EQ(help_classify(U"⎕PW", 3, &code), HELP_SYS_VARIABLE);
    EXPECT_EQ(help_classify(U"]box", 4, &code), HELP_USER_COMMAND);
}

TEST(HelpLookup, TheExternalAddressIsNoFormatTemplate) {
    struct { std::u16string templ, expect; } cases[] = {
        {u"https://help.example/%s", u"https://help.example/foo"},
        {u"q=%s&again=%s", u"q=foo&again=%s"},
        {u"%d%n%x/%s", u"%d%n%x/foo"},
        {u"no field", u"no field"},
    };
    char16_t out[64];
    for (auto& c : cases) {
        ASSERT_TRUE(external_help_address(c.templ.c_str(), U"foo", 3, out, 64));
        EXPECT_EQ(std::u16string(out), c.expect);
    }
    EXPECT_FALSE(external_help_address(u"%s%s", U"0123456789", 10, out, 8)) << "too long is refused, not cut";
}

TEST(HelpLookup, UnknownWordsGoToTheExternalAddress) {
    shell_open_record_only(true);
    shell_open_reset();
    setenv("ExternalHelpURL", "https://help.example/?q=%s%s", 1);
    EXPECT_EQ(help_for_word(U"frobnicate", 10), 0u);
    EXPECT_EQ(help_for_word(U"9lives", 6), 0u) << "a word starting with a digit stays";
    EXPECT_NE(help_for_word(U"⍴", 1), 0u);
    ASSERT_EQ(shell_open_requests().size(), 1u);
    EXPECT_EQ(shell_open_requests()[0], u"https://help.example/?q=frobnicate%s");
    setenv("UseExternalHelp", "0", 1);
    help_for_word(U"other", 5);
    EXPECT_EQ(shell_open_requests().size(), 1u);
    unsetenv("UseExternalHelp");
    unsetenv("ExternalHelpURL");
    help_for_word(U"other", 5);
    EXPECT_EQ(shell_open_requests().size(), 1u) << "no address set: nothing opens";
    shell_open_reset();
    shell_open_record_only(false);
}

}  // namespace
