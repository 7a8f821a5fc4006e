// Help for a word: kinds and pages of glyphs, system names, keywords and
// commands, and the external address where only the first "%s" is the word.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include "../../platform/html_help/html_help.h"
#include "../../platform/shell_open/shell_open.h"
#include "../../session/help_lookup.h"

namespace help_lookup_test {

namespace {

// The count goes in code points, without a terminator. The buffer is read only when help_topic
// reports a page, since it starts out uninitialised; "(none)" marks a refused word.
std::u16string page(const std::u32string& w) {
    char16_t out[1025];
    return help_topic(w.data(), w.size(), out, 1025) ? std::u16string(out) : u"(none)";
}

// The rows fix how a word becomes a page. A system name is found in either case, so ⎕nc gives the
// ⎕NC page, and )load loses its parenthesis and is raised to LOAD. A leading ⎕SE. is dropped, but
// a path before a glyph, as in x.⍴, gives no page. onClose shares the page of Close.
TEST(HelpLookup, PagesOfKnownWords) {
    struct { std::u32string word; std::u16string page; } cases[] = {
        {U"⍴", u"Language/Symbols/Rho"},
        {U"x.⍴", u"(none)"},
        {U"⎕nc", u"Language/System Functions/⎕NC"},
        {U"⎕NC", u"Language/System Functions/⎕NC"},
        {U"⎕SE.⎕NC", u"Language/System Functions/⎕NC"},
        {U"⎕U2360", u"Language/Primitive Operators/Variant"},
        {U":if", u"Language/Control Structures/:if"},
        {U")load", u"Language/System Commands/LOAD"},
        {U"foo", u"(none)"},
        {U"a.", u"(none)"},
        {U"⎕NOSUCH", u"(none)"},
        {U"Form", u"GUI/Objects/Form"},
        {U"⎕SE.Form", u"GUI/Objects/Form"},
        {U"Caption", u"GUI/Properties/Caption"},
        {U"onClose", u"GUI/MethodOrEvents/Close"},
        {U"Close", u"GUI/MethodOrEvents/Close"},
    };
    // Narrowing keeps the low byte of each code point, so a failing ⍴ (U+2374) is labelled "t".
    for (auto& c : cases) EXPECT_EQ(page(c.word), c.page) << std::string(c.word.begin(), c.word.end());
    uint32_t code;
    EXPECT_EQ(help_classify(U"⎕PW", 3, &code), HELP_SYS_VARIABLE);
    EXPECT_EQ(help_classify(U"]box", 4, &code), HELP_USER_COMMAND);
}

// The template is copied as plain text. Used as a printf format, the %n row would store through an
// argument that was not passed. A template with no field comes back unchanged and the word is
// dropped.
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
    // The result would be ten digits and the literal second "%s", 12 units and a terminator,
    // against room for 8.
    EXPECT_FALSE(external_help_address(u"%s%s", U"0123456789", 10, out, 8)) << "too long is refused, not cut";
}

// help_for_word returns 0 whether or not something opens, so the list of recorded requests is what
// tells the cases apart. ⍴ has a page of its own and so never reaches the external address.
TEST(HelpLookup, UnknownWordsGoToTheExternalAddress) {
    shell_open_record_only(true);
    shell_open_reset();
    setenv("ExternalHelpURL", "https://help.example/?q=%s%s", 1);
    EXPECT_EQ(help_for_word(U"frobnicate", 10), 0u);
    EXPECT_EQ(help_for_word(U"9lives", 6), 0u) << "a word starting with a digit stays";
    EXPECT_EQ(help_for_word(U"⍴", 1), 0u);
    ASSERT_EQ(shell_open_requests().size(), 1u);
    EXPECT_EQ(shell_open_requests()[0], u"https://help.example/?q=frobnicate%s");
    // The address is still set here, so "0" alone must stop the request. Below, both variables are
    // removed and the missing address must do it.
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

// Known words become pages of the help file in the help folder; the viewer
// stand-in shows nothing, as when the help library is missing.
TEST(HelpLookup, KnownWordsAskTheViewerForTheirPage) {
    setenv("TAVRELHELPDIR", "/opt/help", 1);
    html_help_reset();
    help_for_word(U"⍴", 1);
    help_for_word(U"⎕se.Form", 8);
    help_for_word(U")load", 5);
    ASSERT_EQ(html_help_requests().size(), 3u);
    // The topic gains a leading "/" and ".htm", and "::" separates the help file from the page
    // inside it.
    EXPECT_EQ(html_help_requests()[0].file, u"/opt/help/tavrel.chm::/Language/Symbols/Rho.htm");
    EXPECT_EQ(html_help_requests()[1].file, u"/opt/help/tavrel.chm::/GUI/Objects/Form.htm");
    EXPECT_EQ(html_help_requests()[2].file, u"/opt/help/tavrel.chm::/Language/System Commands/LOAD.htm");
    EXPECT_EQ(html_help_requests()[0].command, HH_DISPLAY_TOPIC);

    // the path alone, with nothing shown
    html_help_reset();
    EXPECT_EQ(std::u16string(help_topic_only(U"⎕U2364", 6)),
              u"/opt/help/tavrel.chm::/Language/Primitive Operators/Rank.htm");
    EXPECT_EQ(std::u16string(help_topic_only(U"9lives", 6)), u"");
    EXPECT_TRUE(html_help_requests().empty());

    // the menu's fixed pages; a folder ending in "/" gets no second one
    setenv("TAVRELHELPDIR", "/opt/help/", 1);
    // -1 and 6 lie outside the menu and ask for nothing, so seven calls leave five requests, in
    // call order.
    for (int n : {0, 1, 3, 4, 5, -1, 6}) help_menu_page(n);
    ASSERT_EQ(html_help_requests().size(), 5u);
    EXPECT_EQ(html_help_requests()[0].file, u"/opt/help/tavrel.chm::/Language/Introduction/Language Elements.htm");
    EXPECT_EQ(html_help_requests()[1].file, u"/opt/help/tavrel.chm");
    EXPECT_EQ(html_help_requests()[2].file, u"/opt/help/tavrel.chm::/relnotes15.0/Key Features.htm");
    EXPECT_EQ(html_help_requests()[3].file, u"/opt/help/dialogs.chm");
    EXPECT_EQ(html_help_requests()[4].file, u"/opt/help/tavrel.chm::/MiscPages/Licences Overview.htm");

    // a dialog control's pop-up; control -1 shows none
    html_help_reset();
    // Both calls return 1; only the request count shows that -1 was passed over. For 1234 the
    // control number travels in the request's data field.
    EXPECT_EQ(context_help(-1), 1);
    EXPECT_EQ(context_help(1234), 1);
    ASSERT_EQ(html_help_requests().size(), 1u);
    EXPECT_EQ(html_help_requests()[0].file, u"/opt/help/dialogs.chm::/dialogs.txt");
    EXPECT_EQ(html_help_requests()[0].command, HH_DISPLAY_TEXT_POPUP);
    EXPECT_EQ(html_help_requests()[0].data, 1234u);
    html_help_reset();
    unsetenv("TAVRELHELPDIR");
}

// A relative file name is put under the help folder, an absolute one is used as it stands, and
// ]none, which has no variable, opens nothing.
TEST(HelpLookup, UserCommandHelpOpensItsFile) {
    setenv("TAVRELHELPDIR", "/opt/help", 1);
    shell_open_record_only(true);
    shell_open_reset();
    setenv("UserCommands\\box\\Help", "box.html", 1);
    setenv("UserCommands\\tidy\\Help", "/usr/share/doc/tidy.html", 1);
    help_for_word(U"]box", 4);
    help_for_word(U"]tidy", 5);
    help_for_word(U"]none", 5);
    ASSERT_EQ(shell_open_requests().size(), 2u);
    EXPECT_EQ(shell_open_requests()[0], u"/opt/help/box.html");
    EXPECT_EQ(shell_open_requests()[1], u"/usr/share/doc/tidy.html");
    // The environment and the request list outlive a test, so both are put back for the tests that
    // follow.
    unsetenv("UserCommands\\box\\Help");
    unsetenv("UserCommands\\tidy\\Help");
    unsetenv("TAVRELHELPDIR");
    shell_open_reset();
    shell_open_record_only(false);
}

}  // namespace

}  // namespace help_lookup_test
