// The session frame's "SessionMenu" bar and the menu row a terminal shows
// for it: arrows and mnemonics choose, Enter runs, Escape leaves, Left from
// the first menu reaches the system menu whose Close closes the frame.
#include <gtest/gtest.h>
#include <cstdio>
#include <string>
#include "session_pty.h"
#include "../../gui/window_classes.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/menu_row.h"
#include "../../session/session_frame.h"
#include "../../session/session_menu.h"
#include "../../session/toolbar_states.h"

namespace session_menu_row_test {

namespace {

constexpr int32_t ENTER = -4, ESCAPE = -7, UP = -8, DOWN = -9, RIGHT = -10, LEFT = -11;
int closes = 0;
bool menu_gone(const pty_screen& screen, const void* text) {
    return !screen.contains(static_cast<const char*>(text));
}
void count_close(HWND) { closes++; }

struct MenuRow : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        closes = 0;
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_frame, 0u);
        expose_session_menu(false);
    }
    void TearDown() override {
        session_frame_close_hook = nullptr;
        session_frame_destroy();
        unregister_all_classes();
        platform_windows_reset();
    }
};

std::string narrow(const std::u32string& s) {
    std::string o;
    for (char32_t c : s) o += c < 128 ? char(c) : '?';
    return o;
}

}  // namespace

TEST_F(MenuRow, TheFrameGetsTheSessionMenuAndKeepsItsCells) {
    HMENU bar = GetMenu(session_frame);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(GetMenuItemCount(bar), 4);
    RECT p;
    GetWindowRect(session_pane(), &p);
    EXPECT_EQ(p.bottom - p.top, 20 * 16);   // the bar took no rows of the pane
    EXPECT_EQ(p.right - p.left, 60 * 8 + GetSystemMetrics(SM_CXVSCROLL));
    // no frame, no force: nothing
    session_frame_destroy();
    expose_session_menu(false);
    EXPECT_EQ(session_frame, 0u);
}

TEST_F(MenuRow, ArrowsMnemonicsEnterAndEscape) {
    menu_row_state s;
    ASSERT_TRUE(menu_row_begin_on_frame(&s));
    menu_row_view v;
    menu_row_layout(&s, &v);
    EXPECT_EQ(narrow(v.row), "  [-]  File  Edit  Session  Help ");
    EXPECT_EQ(narrow(v.row.substr(size_t(v.chosen_from), size_t(v.chosen_to - v.chosen_from))), " File ");
    EXPECT_TRUE(v.lines.empty());
    unsigned id = 0;
    // each row: a code, the outcome, the menu and item chosen after it
    struct { int32_t code; menu_row_outcome out; int top, item; unsigned id; } steps[] = {
        {DOWN, MR_GO_ON, 0, 0, 0},          // File drops, Clear ws
        {DOWN, MR_GO_ON, 0, 1, 0},
        {UP, MR_GO_ON, 0, 0, 0},
        {UP, MR_GO_ON, 0, 19, 0},           // round to Exit
        {UP, MR_GO_ON, 0, 17, 0},           // over the separator to Print Setup
        {RIGHT, MR_GO_ON, 1, 0, 0},         // Edit drops at its first item
        {ESCAPE, MR_GO_ON, 1, -1, 0},       // closed, the row stays
        {LEFT, MR_GO_ON, 0, -1, 0},
        {LEFT, MR_GO_ON, -1, -1, 0},        // the system menu
        {LEFT, MR_GO_ON, 3, -1, 0},         // round to Help
        {U'e', MR_GO_ON, 1, 0, 0},          // Edit's mnemonic
        {U'T', MR_COMMAND, 1, 3, 16406},    // Cut's
    };
    for (auto& r : steps) {
        id = 0;
        EXPECT_EQ(menu_row_code(&s, r.code, &id), r.out) << r.code;
        EXPECT_EQ(s.top, r.top) << r.code;
        EXPECT_EQ(s.item, r.item) << r.code;
        EXPECT_EQ(id, r.id) << r.code;
    }
    ASSERT_TRUE(menu_row_begin_on_frame(&s));
    EXPECT_EQ(menu_row_code(&s, ENTER, &id), MR_GO_ON);
    EXPECT_EQ(menu_row_code(&s, DOWN, &id), MR_GO_ON);
    EXPECT_EQ(menu_row_code(&s, ENTER, &id), MR_COMMAND);
    EXPECT_EQ(id, 16386u);
    EXPECT_EQ(menu_row_code(&s, ESCAPE, &id), MR_GO_ON);
    EXPECT_EQ(menu_row_code(&s, ESCAPE, &id), MR_LEAVE);
}

TEST_F(MenuRow, ItemStatesShowAndAGreyedItemDoesNotRun) {
    HMENU file = GetSubMenu(GetMenu(session_frame), 0);
    menu_row_state s;
    ASSERT_TRUE(menu_row_begin_on_frame(&s));
    unsigned id = 0;
    // set once the menu has dropped, after the frame gave it its own states
    menu_row_code(&s, DOWN, &id);
    EnableMenuItem(file, 16386, MF_BYCOMMAND | MF_GRAYED);
    CheckMenuItem(file, 16387, MF_BYCOMMAND | MF_CHECKED);
    menu_row_code(&s, DOWN, &id);
    EXPECT_EQ(menu_row_code(&s, ENTER, &id), MR_GO_ON);
    EXPECT_EQ(menu_row_code(&s, U'l', &id), MR_GO_ON);   // its mnemonic neither
    menu_row_view v;
    menu_row_layout(&s, &v);
    ASSERT_EQ(v.lines.size(), 20u);
    EXPECT_EQ(v.chosen_line, 1);
    EXPECT_TRUE(v.grayed[1]);
    EXPECT_FALSE(v.grayed[0]);
    EXPECT_TRUE(v.separator[6]);
    EXPECT_EQ(v.lines[3].substr(0, 6), U"\u2713 Save");
    EXPECT_EQ(narrow(v.lines[2]), "  Copy...            ");  // as wide as Save Session As...
    EXPECT_EQ(v.drop_column, 6);
}

TEST_F(MenuRow, DroppingAMenuGivesTheSessionsTextsAndStates) {
    struct restore {
        decltype(shortcut_key_text) k = shortcut_key_text;
        ~restore() { shortcut_key_text = k; }
    } keep;
    shortcut_key_text = [](int32_t code, char16_t* out, size_t size) -> size_t {
        char b[16];
        int n = snprintf(b, sizeof b, "K%d", int(code));
        for (int i = 0; i < n && size_t(i) + 1 < size; i++) out[i] = char16_t(b[i]);
        out[n] = 0;
        return size_t(n);
    };
    HMENU file = GetSubMenu(GetMenu(session_frame), 0), edit = GetSubMenu(GetMenu(session_frame), 1);
    EnableMenuItem(file, 16386, MF_BYCOMMAND | MF_GRAYED);   // left over: enabled again
    menu_row_state s;
    ASSERT_TRUE(menu_row_begin_on_frame(&s));
    unsigned id = 0;
    menu_row_code(&s, DOWN, &id);
    EXPECT_EQ(GetMenuState(file, 16386, MF_BYCOMMAND) & MF_GRAYED, 0u);
    menu_row_code(&s, RIGHT, &id);
    auto text = [&](unsigned item) {
        char16_t t[256] = {};
        GetMenuStringW(edit, item, t, 255, MF_BYCOMMAND);
        return std::u16string(t);
    };
    // the session's history moves, and each command's key after a tab
    EXPECT_EQ(text(16404), u"&Back\tK-35");
    EXPECT_EQ(text(16405), u"&Fwd\tK-34");
    EXPECT_EQ(text(16406), u"Cu&t\tK-21");
    EXPECT_EQ(text(16407), u"&Paste\tK-22");
    // Copy needs a selection
    EXPECT_NE(GetMenuState(edit, 16408, MF_BYCOMMAND) & MF_GRAYED, 0u);
    // a second drop does not add a second key text
    menu_row_code(&s, LEFT, &id);
    menu_row_code(&s, RIGHT, &id);
    std::u16string again = text(16404);
    EXPECT_EQ(again, u"&Back\tK-35");
}

TEST_F(MenuRow, SystemMenuCloseClosesTheFrame) {
    session_frame_close_hook = count_close;
    menu_row_state s;
    ASSERT_TRUE(menu_row_begin_on_frame(&s));
    unsigned id = 0;
    menu_row_code(&s, LEFT, &id);
    menu_row_code(&s, UP, &id);   // the last item: Close
    menu_row_view v;
    menu_row_layout(&s, &v);
    EXPECT_EQ(narrow(v.lines[size_t(s.item)]), "  Close     Alt+F4 ");
    ASSERT_EQ(menu_row_code(&s, ENTER, &id), MR_SYSCOMMAND);
    EXPECT_EQ(id, unsigned(SC_CLOSE));
    menu_row_finish(&s, MR_SYSCOMMAND, id);
    EXPECT_EQ(closes, 1);
    menu_row_finish(&s, MR_LEAVE, id);
    EXPECT_EQ(closes, 1);
}

TEST(MenuRowTerminal, F10ShowsTheRowUnlessAProgrammableKeyClaimsIt) {
    pty_session s(16, 80);
    ASSERT_TRUE(s.wait_ready());
    s.type("x←42\r");
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
    s.type("\x1b[B");
    ASSERT_TRUE(s.wait_for("Save As...")) << s.screen.text();
    // Escape closes the menu, then leaves the row
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until(menu_gone, "Save As...", 5000)) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until(menu_gone, "[-]", 5000)) << s.screen.text();
    s.type("x\r");
    ASSERT_TRUE(s.wait_for("\n42\n")) << s.screen.text();
    EXPECT_FALSE(s.screen.contains("Save As...")) << s.screen.text();
    // File, Clear ws: the question, then the clear workspace
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type("f");
    ASSERT_TRUE(s.wait_for("Clear ws")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("Clear current workspace ?")) << s.screen.text();
    s.type("y");
    ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
    s.type("⎕NC'x'\r");
    ASSERT_TRUE(s.wait_for("\n0\n")) << s.screen.text();
    // Left from File: the system menu; its Close asks the exit question, Yes ends the session
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]")) << s.screen.text();
    s.type("\x1b[D");
    s.type("\x1b[A");
    ASSERT_TRUE(s.wait_for("Alt+F4")) << s.screen.text();
    s.type("\r");
    ASSERT_TRUE(s.wait_for("Quit Tavrel APL. Are you sure?")) << s.screen.text();
    s.type("\r");
    EXPECT_EQ(s.wait_exit(), 0);

    // a programmable key on F10 plays instead
    pty_session p(16, 80);
    ASSERT_TRUE(p.wait_ready());
    p.type("('1+2',⊂'ER') ⎕PFKEY 10\r");
    ASSERT_TRUE(p.wait_for("1+2 ER")) << p.screen.text();
    p.type("\x1b[21~");
    ASSERT_TRUE(p.wait_for("\n3\n")) << p.screen.text();
    EXPECT_FALSE(p.screen.contains("[-]")) << p.screen.text();
}

TEST(MenuRowTerminal, SessionObjectMenuBarTakesTheRowAndTheDefaultComesBack) {
    pty_session s(16, 90);
    ASSERT_TRUE(s.wait_ready());
    s.type("'⎕SE'⎕WG'Type'\r");
    ASSERT_TRUE(s.wait_for("\nSession\n")) << s.screen.text();
    s.type("'⎕SE.mb'⎕WC'MenuBar' ⋄ '⎕SE.mb.m'⎕WC'Menu' '&Tools' ⋄ '⎕SE.mb.m.i'⎕WC'MenuItem' '&Hello'\r");
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]  Tools")) << s.screen.text();
    s.type("t");
    ASSERT_TRUE(s.wait_for("Hello")) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until(menu_gone, "Hello", 5000)) << s.screen.text();
    s.type("\x1b");
    ASSERT_TRUE(s.wait_until(menu_gone, "[-]", 5000)) << s.screen.text();
    // the object gone, the frame has its default menu again; a clear keeps ⎕SE
    s.type("⎕EX'⎕SE.mb'\r");
    s.type(")CLEAR\r");
    ASSERT_TRUE(s.wait_for("clear ws")) << s.screen.text();
    s.type("'⎕SE'⎕WG'Type'\r");
    ASSERT_TRUE(s.wait_for("clear ws\n      '⎕SE'⎕WG'Type'\nSession\n")) << s.screen.text();
    s.type("\x1b[21~");
    ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
}

// The Session menu's Expose GUI Properties shows ⎕WX of # checked while its
// value exposes them and flips it between 0 and 1.
TEST(MenuRowTerminal, ExposeGuiPropertiesShowsAndFlipsTheRootsWX) {
    pty_session s(24, 80);
    ASSERT_TRUE(s.wait_ready());
    auto item_is = [](const pty_screen& sc, const void* mark) {
        return sc.contains(std::string(static_cast<const char*>(mark)) + " Expose GUI Properties");
    };
    // each round's line answers 10×round+⎕WX, so that no round reads another's
    struct { const char* mark; const char* after; } rounds[] = {{"✓", "\n10\n"}, {" ", "\n21\n"}, {"✓", "\n30\n"}};
    int round = 0;
    for (const auto& r : rounds) {
        round++;
        s.type("\x1b[21~");
        ASSERT_TRUE(s.wait_for("[-]  File  Edit  Session  Help")) << s.screen.text();
        s.type("s");
        ASSERT_TRUE(s.wait_until(item_is, r.mark, 5000)) << r.mark << "\n" << s.screen.text();
        s.type("g");
        ASSERT_TRUE(s.wait_until(menu_gone, "[-]", 5000)) << s.screen.text();
        s.type("⎕WX+10×" + std::to_string(round) + "\r");
        ASSERT_TRUE(s.wait_for(r.after)) << s.screen.text();
    }
}

}  // namespace session_menu_row_test
