// The language bar's context menu: greyed away from an element, a blank
// inserted before the element under the pointer, a deletion only after the
// question is answered yes, each edit saved.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../platform/dialogs/questions.h"
#include "../../platform/html_help/html_help.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/langbar_commands.h"
#include "../../session/langbar_reset.h"
#include "../../session/session_frame.h"
#include "test_support.h"
#include "window_test_support.h"

namespace langbar_commands_test {

namespace {

// Element 1 is a blank between two symbols, so each test picks its case by index: 0 is Rho, 2 is
// Iota, and 3 is one past the end. Only element 0 has its apl_char set.
std::vector<langbar_element> three() {
    std::vector<langbar_element> list(3);
    list[0].display = u"⍴";
    list[0].description = u"Rho";
    list[0].apl_char[0] = u'⍴';
    list[1] = langbar_blank();
    list[2].display = u"⍳";
    list[2].description = u"Iota";
    return list;
}

// Each call of the saver adds a copy of the whole list, so the size counts the saves and an entry
// shows what was written.
std::vector<std::vector<langbar_element>> saved;
bool save(const std::vector<langbar_element>& list) {
    saved.push_back(list);
    return true;
}

// Holds the texts of the last question asked and the answer the next one will get.
struct asked {
    std::u16string text, caption;
    int answer;
} question;
// The caption comes before the text in this signature. The buttons offered are ignored, and the
// answer is whatever the test put in question beforehand.
int asker(const char16_t* caption, const char16_t* text, const std::vector<int>&, int) {
    question.text = text;
    question.caption = caption;
    return question.answer;
}

// A reset_result of 0 plays a failed copy of the installed elements, 1 a successful one.
int resets = 0, reset_result = 1;
int reset() {
    resets++;
    return reset_result;
}

struct LanguageBarCommands : ::testing::Test {
    HWND bar = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        ASSERT_EQ(register_session_classes(), 1);
        langbar_window_install();
        langbar_source = three;
        langbar_saver = save;
        saved.clear();
        // No is the starting answer, so a test must set IDYES itself before anything can be
        // deleted or reverted.
        question = asked{u"", u"", IDNO};
        resets = 0;
        reset_result = 1;
        langbar_resetter = reset;
        questions_set_asker(asker);
        docker_register(nullptr, u"LanguageBar", langbar_create, DOCK_KEY_LANGUAGE_BAR, 0x104E, 0);
        bar = docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr);
        ASSERT_NE(bar, 0u);
    }
    // The hooks are globals that outlive the fixture, so the real load, save and reset functions
    // go back for the tests that follow.
    void TearDown() override {
        questions_set_asker(nullptr);
        langbar_saver = langbar_save;
        langbar_source = langbar_load;
        langbar_resetter = language_bar_reset_settings;
        platform_windows_reset();
        langbar_window = 0;
        docker_unregister_all();
    }
    // A blank becomes an underscore, which keeps its place visible when orders are compared.
    std::vector<std::u16string> shown() {
        std::vector<std::u16string> out;
        for (const langbar_element& e : *langbar_elements(bar)) out.push_back(e.flags & LB_BLANK ? u"_" : e.display);
        return out;
    }
};

}  // namespace

TEST_F(LanguageBarCommands, TheMenuIsGreyedAwayFromAnElement) {
    // Two negative indexes and the first one past the three elements: none of them names an
    // element.
    for (int element : {-2, -1, 3}) {
        HMENU m = langbar_popup_menu(bar, element);
        for (unsigned id : {LANGBAR_CMD_BLANK, LANGBAR_CMD_DELETE, LANGBAR_CMD_HELP, LANGBAR_CMD_REVERT})
            EXPECT_TRUE(GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) << element << " " << id;
        // The command must refuse the index by itself too, not only through the greyed menu.
        EXPECT_FALSE(langbar_command(bar, LANGBAR_CMD_BLANK, element));
        DestroyMenu(m);
    }
    HMENU m = langbar_popup_menu(bar, 0);
    for (unsigned id : {LANGBAR_CMD_DELETE, LANGBAR_CMD_HELP, LANGBAR_CMD_REVERT})
        EXPECT_FALSE(GetMenuState(m, id, MF_BYCOMMAND) & MF_GRAYED) << id;
    DestroyMenu(m);
    // a blank has no help
    m = langbar_popup_menu(bar, 1);
    // Revert concerns the whole bar, so it stays available on a blank while Help does not.
    EXPECT_TRUE(GetMenuState(m, LANGBAR_CMD_HELP, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(GetMenuState(m, LANGBAR_CMD_REVERT, MF_BYCOMMAND) & MF_GRAYED);
    DestroyMenu(m);
    EXPECT_TRUE(saved.empty());
}

TEST_F(LanguageBarCommands, ABlankGoesBeforeTheElementAndADeletionIsAskedFirst) {
    // The blank takes index 2 and pushes Iota to 3, which is why the deletions below name 3.
    EXPECT_TRUE(langbar_command(bar, LANGBAR_CMD_BLANK, 2));
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"⍴", u"_", u"_", u"⍳"}));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0].size(), 4u);
    EXPECT_FALSE(langbar_command(bar, LANGBAR_CMD_DELETE, 3));   // answered no
    // The item is named by its description, Iota, and not by the symbol it displays.
    EXPECT_EQ(question.text, u"Are you sure?\r\nDelete Language Bar item \"Iota?\"");
    EXPECT_EQ(question.caption, u"Tavrel APL-64");
    EXPECT_EQ(shown().size(), 4u);
    question.answer = IDYES;
    EXPECT_TRUE(langbar_command(bar, LANGBAR_CMD_DELETE, 3));
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"⍴", u"_", u"_"}));
    // One save for the blank and one for the confirmed deletion; the refused one added none.
    EXPECT_EQ(saved.size(), 2u);
}

// The right button's menu acts on the element under the pointer.
TEST_F(LanguageBarCommands, TheContextMenuActsOnTheElementUnderThePointer) {
    // The x of element 2 is searched for pixel by pixel, so the test does not depend on the width
    // of the font.
    int x = 0;
    while (x < 400 && langbar_hit(bar, POINT{x, 5}) != 2) x++;
    ASSERT_LT(x, 400);
    // The choice has to be scripted first, because the menu is tracked while SendMessageW is still
    // running.
    menu_track_script({LANGBAR_CMD_BLANK});
    SendMessageW(bar, WM_RBUTTONUP, 0, LPARAM(uint16_t(x)) | LPARAM(5) << 16);
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"⍴", u"_", u"_", u"⍳"}));
}

// Help looks the element's symbol up; a blank asks nothing.
TEST_F(LanguageBarCommands, HelpShowsThePageOfTheElementsSymbol) {
    setenv("TAVRELHELPDIR", "/opt/help", 1);
    html_help_reset();
    // The blank goes first: had it asked for a page, there would be two requests below instead of
    // one.
    langbar_command(bar, LANGBAR_CMD_HELP, 1);
    langbar_command(bar, LANGBAR_CMD_HELP, 0);
    ASSERT_EQ(html_help_requests().size(), 1u);
    EXPECT_EQ(html_help_requests()[0].file, u"/opt/help/tavrel.chm::/Language/Symbols/Rho.htm");
    html_help_reset();
    unsetenv("TAVRELHELPDIR");
    EXPECT_TRUE(saved.empty());
}

// Revert asks first; yes puts the installed elements back and shows them; a
// failed copy leaves the bar's elements as they were.
TEST_F(LanguageBarCommands, RevertAsksThenLoadsTheInstalledElements) {
    // The extra blank makes four elements, so a bar still edited can be told from the installed
    // three.
    ASSERT_TRUE(langbar_command(bar, LANGBAR_CMD_BLANK, 0));
    EXPECT_FALSE(langbar_command(bar, LANGBAR_CMD_REVERT, 0));   // answered no
    EXPECT_EQ(question.text, u"Are you sure you want to revert the Language Bar items to default values?");
    EXPECT_EQ(question.caption, u"Tavrel APL-64");
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(shown().size(), 4u);
    question.answer = IDYES;
    reset_result = 0;
    EXPECT_FALSE(langbar_command(bar, LANGBAR_CMD_REVERT, 0));
    // The answer was yes, so the resetter ran once, but its 0 must keep the four elements on the
    // bar.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(shown().size(), 4u);
    reset_result = 1;
    EXPECT_TRUE(langbar_command(bar, LANGBAR_CMD_REVERT, 0));
    EXPECT_EQ(shown(), (std::vector<std::u16string>{u"⍴", u"_", u"⍳"}));
    EXPECT_EQ(saved.size(), 1u);   // the copy is the store's own: nothing saved over it
}

}  // namespace langbar_commands_test
