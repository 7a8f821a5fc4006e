// The editor area: floating in its frame or docked as an MDI client, new
// windows maximised by "EditorState" or the active one, the state kept when
// a window goes, and the windows moved over when the area is re-created.
#include <gtest/gtest.h>
#include <vector>
#include "../../platform/windows/controls.h"
#include "../../session/editor_area.h"
#include "../../session/link_save.h"
#include "../../gui/hwnd_data.h"
#include "../../platform/windows/menu.h"
#include "../../session/session_frame.h"
#include "config.h"
#include "test_support.h"
#include "window_test_support.h"

namespace editor_area_test {

namespace {

const char16_t* editor_state_three(const char16_t* name) {
    return std::u16string(name) == u"EditorState" ? u"3" : nullptr;
}

std::vector<std::pair<HWND, unsigned>> commands;   // WM_COMMAND the children received
HWND refusing = 0;                                  // a child that will not close

LRESULT child_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND) commands.push_back({w, unsigned(wp & 0xFFFF)});
    if (msg == WM_CLOSE && w == refusing) return 0;
    return DefMDIChildProcW(w, msg, wp, lp);
}

struct EditorArea : ::testing::Test {
    HWND host = 0;
    config_value_fn saved = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        editor_area_install();
        WNDCLASSW wc{};
        wc.lpfnWndProc = child_proc;
        wc.lpszClassName = u"EditorTestChild";
        RegisterClassW(&wc);
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"EditorTestHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, u"EditorTestHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
        ASSERT_TRUE(dock_attach_record(host, DOCK_KEY_SESSION, 0xFFFFFFFFu, 0, 0, 0));
        docker_register(nullptr, u"Editor", editor_area_create, DOCK_KEY_EDITOR, 0x7E, DOCK_RIGHT);
        saved = config_value_hook;
        config_value_hook = editor_state_three;
    }
    void TearDown() override {
        config_value_hook = saved;
        platform_windows_reset();
        editor_frame = editor_mdi_client = 0;
        docker_unregister_all();
        set_session_class_proc(u"TavrelEditor", nullptr);   // the class as before the install
    }
    HWND child(const char16_t* title) {
        return CreateMDIWindowW(u"EditorTestChild", title, WS_VISIBLE, 0, 0, 200, 100, editor_mdi_client, 0, 0);
    }
};

TEST_F(EditorArea, EditorStateThreeMaximisesTheFirstWindowAndIsKept) {
    HWND frame = docker_show(0, DOCK_KEY_EDITOR, nullptr);
    ASSERT_NE(frame, 0u);
    EXPECT_EQ(frame, editor_frame);
    ASSERT_NE(editor_mdi_client, 0u);
    EXPECT_EQ(GetParent(editor_mdi_client), frame);
    EXPECT_EQ(editor_state(), 3);
    HWND a = child(u"a");
    ASSERT_NE(a, 0u);
    EXPECT_TRUE(IsZoomed(a));
    HWND b = child(u"b");   // the active one is maximised: so is the next
    EXPECT_TRUE(IsZoomed(b));
    SendMessageW(editor_mdi_client, WM_MDIRESTORE, WPARAM(b), 0);
    SendMessageW(editor_mdi_client, WM_MDIDESTROY, WPARAM(b), 0);
    EXPECT_EQ(editor_state(), 1);   // the show state it went with
    // an MDI host takes editor windows only
    EXPECT_EQ(SendMessageW(editor_mdi_client, DKM_ACCEPTS, DOCK_KEY_DEBUGGER, 0), -1);
}

TEST_F(EditorArea, ReCreatedAreaTakesTheWindowsOver) {
    ASSERT_NE(docker_show(0, DOCK_KEY_EDITOR, nullptr), 0u);
    HWND a = child(u"a");
    HWND b = child(u"b");
    ASSERT_TRUE(IsZoomed(b));
    HWND docked = docker_show(host, DOCK_KEY_EDITOR, nullptr);
    ASSERT_NE(docked, 0u);
    EXPECT_EQ(docked, editor_mdi_client);   // docked, the MDI client is the pane
    EXPECT_EQ(GetParent(docked), host);
    EXPECT_EQ(GetParent(a), docked);
    EXPECT_EQ(GetParent(b), docked);
    bool zoomed = false;
    EXPECT_EQ(editor_active_child(&zoomed), b);
    EXPECT_TRUE(zoomed);
    EXPECT_EQ(editor_frame, 0u);   // the floating frame went
}

TEST_F(EditorArea, TheAreaAnswersItsCommandsAndOperations) {
    EXPECT_EQ(editor_area_restore(), 0u);
    HWND client = editor_area_ensure();   // none yet: made floating
    ASSERT_NE(client, 0u);
    ASSERT_NE(editor_frame, 0u);
    EXPECT_EQ(editor_mdi_client_of(editor_frame), client);
    EXPECT_EQ(editor_mdi_client_of(host), 0u);
    HWND a = child(u"a"), b = child(u"b");
    EXPECT_TRUE(is_editor_child(a));
    EXPECT_FALSE(is_editor_child(host));
    // the frame's own minimise, close ... belong to the maximised child
    EXPECT_TRUE(editor_frame_command_veto(editor_frame, SC_CLOSE));
    EXPECT_FALSE(editor_frame_command_veto(editor_frame, SC_MOVE));
    EXPECT_FALSE(editor_frame_command_veto(client, SC_CLOSE));
    SendMessageW(client, WM_MDIRESTORE, WPARAM(b), 0);
    EXPECT_FALSE(editor_frame_command_veto(editor_frame, SC_CLOSE));
    // other commands below 0x6000 go to the active window, tiling to the client
    commands.clear();
    SendMessageW(editor_frame, WM_COMMAND, 1234, 0);
    EXPECT_EQ(commands, (std::vector<std::pair<HWND, unsigned>>{{b, 1234u}}));
    SendMessageW(editor_frame, WM_COMMAND, CMD_TILE_VERTICALLY, 0);
    RECT ra, rb;
    GetWindowRect(a, &ra);
    GetWindowRect(b, &rb);
    EXPECT_NE(ra.left, rb.left);
    EXPECT_EQ(ra.top, rb.top);
    editor_area_activate(a);
    EXPECT_EQ(editor_active_child(nullptr), a);
    // emptied, the floating area goes
    editor_area_close_if_empty();
    EXPECT_NE(editor_frame, 0u);
    SendMessageW(client, WM_MDIDESTROY, WPARAM(a), 0);
    SendMessageW(client, WM_MDIDESTROY, WPARAM(b), 0);
    editor_area_close_if_empty();
    EXPECT_EQ(editor_frame, 0u);
    EXPECT_EQ(editor_mdi_client, 0u);
}

TEST_F(EditorArea, TheFrameClosesOnlyWhenEveryWindowInItDoes) {
    ASSERT_NE(docker_show(0, DOCK_KEY_EDITOR, nullptr), 0u);
    HWND frame = editor_frame;
    HWND a = child(u"a"), b = child(u"b");
    refusing = b;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(a));
    EXPECT_TRUE(IsWindow(b));
    EXPECT_TRUE(IsWindow(frame));
    refusing = 0;
    SendMessageW(frame, WM_CLOSE, 0, 0);
    EXPECT_FALSE(IsWindow(b));
    EXPECT_FALSE(IsWindow(frame));
}

namespace {

HMENU window_menu_given = 0;   // the Window menu of the last WM_MDISETMENU

LRESULT set_menu_watch(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_MDISETMENU) window_menu_given = HMENU(lp);
    auto base = reinterpret_cast<WNDPROC>(hwnd_data_find(w, 83));
    return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

std::u16string item_text(HMENU m, unsigned position) {
    char16_t text[64] = {};
    GetMenuStringW(m, position, text, 64, MF_BYPOSITION);
    return text;
}

}  // namespace

// The area's menu bar is the editor menu with "WindowMenu"'s pop-up as its
// fourth menu, given to the MDI client with the Window menu one further
// while a child is maximised; docked, the pane's docker carries it.
TEST_F(EditorArea, TheAreaHasTheEditorMenuWithItsWindowMenu) {
    HWND frame = docker_show(0, DOCK_KEY_EDITOR, nullptr);
    ASSERT_NE(frame, 0u);
    HMENU bar = GetMenu(frame);
    ASSERT_NE(bar, 0u);
    EXPECT_EQ(HMENU(SendMessageW(editor_mdi_client, DKM_MENU, 0, 0)), bar);
    EXPECT_EQ(docker_of_window(frame)->menu, bar);
    EXPECT_EQ(item_text(bar, 3), u"&Window");
    HMENU window = GetSubMenu(bar, 3);
    std::vector<unsigned> ids;
    for (int i = 0; i < GetMenuItemCount(window); i++) ids.push_back(GetMenuItemID(window, i));
    EXPECT_EQ(ids, (std::vector<unsigned>{16445, 16584, 16585, 16588, 16586}));
    EXPECT_EQ(GetMenuState(GetSubMenu(bar, 0), 16392, MF_BYCOMMAND), unsigned(-1));   // no Exit beside a session
    window_subclass(editor_mdi_client, 83, set_menu_watch);
    SendMessageW(editor_mdi_client, DKM_SHOW_MENU, 0, LPARAM(bar));
    EXPECT_EQ(window_menu_given, window);
    HWND a = child(u"a");   // maximised by "EditorState" 3
    ASSERT_TRUE(IsZoomed(a));
    SendMessageW(editor_mdi_client, DKM_SHOW_MENU, 0, LPARAM(bar));
    EXPECT_EQ(window_menu_given, GetSubMenu(bar, 4));
    // docked: the menu is the pane's docker's, the host's bar is not taken
    HWND docked = docker_show(host, DOCK_KEY_EDITOR, nullptr);
    ASSERT_EQ(docked, editor_mdi_client);
    HMENU own = HMENU(SendMessageW(docked, DKM_MENU, 0, 0));
    ASSERT_NE(own, 0u);
    EXPECT_EQ(docker_of_window(docked)->menu, own);
    EXPECT_NE(GetMenu(host), own);
    EXPECT_EQ(item_text(own, 3), u"&Window");
    // in edit-only mode the bar is 1211's, whose File menu ends the program
    DestroyWindow(docked);
    edit_only_mode = 1;
    frame = docker_show(0, DOCK_KEY_EDITOR, nullptr);
    edit_only_mode = 0;
    ASSERT_NE(frame, 0u);
    EXPECT_NE(GetMenuState(GetSubMenu(GetMenu(frame), 0), 16392, MF_BYCOMMAND), unsigned(-1));
    EXPECT_EQ(item_text(GetMenu(frame), 3), u"&Window");
}

}  // namespace
}  // namespace editor_area_test
