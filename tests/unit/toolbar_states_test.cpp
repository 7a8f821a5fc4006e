// Edit and trace tool bars by window kind, menu item states and key texts,
// the Help and Stop captions, and the frames' sizing hit test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/editor.h"
#include "../../session/find_highlight.h"
#include "../../session/key_queue.h"
#include "../../session/toolbar_states.h"
#include "../../gui/gui_option_word.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/config_lookup.h"
#include "../../session/debugger_windows.h"
#include "../../session/explorer_frame.h"
#include "config.h"
#include "names.h"
#include "nspath.h"
#include "sysvars.h"
#include "test_support.h"
#include "options.h"
#include "status.h"
#include <unistd.h>
#include "temp_root.h"

namespace toolbar_states_test {

namespace {

// Rows numbered from 1 as the table lists them.
std::vector<int> rows_of(toolbar_window w) {
    int rows[TOOLBAR_ROWS];
    // toolbar_rows_for fills the array with indexes counted from 0 and returns how many it wrote,
    // so only the first n entries are read. Index 11 comes out as row 12.
    size_t n = toolbar_rows_for(w, rows, TOOLBAR_ROWS);
    std::vector<int> out;
    for (size_t i = 0; i < n; i++) out.push_back(rows[i] + 1);
    return out;
}

// Both ends of a range are included, and a row on its own is written as a range with equal ends:
// {12, 12} and {15, 29} give 12 followed by 15 to 29, sixteen rows. The order is kept, since the
// vectors are compared element by element.
std::vector<int> span(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    for (auto r : ranges)
        for (int i = r.first; i <= r.second; i++) out.push_back(i);
    return out;
}

std::u16string item_text(HMENU m, int command) {
    char16_t buf[256];
    // Leaves an empty text when the call fills nothing in, so a missing item compares unequal
    // instead of reading an uninitialised buffer.
    buf[0] = 0;
    GetMenuStringW(m, unsigned(command), buf, 256, MF_BYCOMMAND);
    return buf;
}

// Win32 answers a missing item with all bits set, which reads as grayed here. A false result
// therefore also shows that the item exists.
bool grayed(HMENU m, int command) { return GetMenuState(m, unsigned(command), MF_BYCOMMAND) & MF_GRAYED; }

// Takes the place of shortcut_key_text during one test. A code without a key returns 0 and leaves
// out untouched; otherwise the result is the full length, even when the text was cut to fit. size
// must be at least 1, because size - 1 is unsigned.
size_t test_keys(int32_t code, char16_t* out, size_t size) {
    const char16_t* t = code == -32 ? u"Ctrl+C" : code == -33 ? u"(None)" : code == -35 ? u"Ctrl+Shift+Z" : nullptr;
    if (!t) return 0;
    std::u16string s(t);
    // copy writes no terminator, so the next line adds it at the end of the text or in the last
    // element, whichever comes first.
    s.copy(out, size - 1);
    out[std::min(s.size(), size - 1)] = 0;
    return s.size();
}

}  // namespace

TEST(ToolbarStates, RowsFollowTheWindowKind) {
    // The window is given as its kind, its edit kind and the edit-only flag. Edit-only drops row
    // 30 from a trace window and rows 30 to 33 from the edit window of a Class.
    struct row {
        toolbar_window w;
        std::vector<int> rows;
    } rows[] = {
        {{1, 0, false}, span({{1, 12}, {16, 30}, {34, 34}})},   // trace
        {{1, 0, true}, span({{1, 12}, {16, 29}, {34, 34}})},    // trace, edit-only
        {{2, 1, false}, span({{12, 29}})},                      // edit window of a Function
        {{2, 0x200, false}, span({{12, 33}})},                  // of a Class
        {{2, 0x200, true}, span({{12, 29}})},                   // of a Class, edit-only
        {{2, 0, false}, span({{12, 12}, {15, 29}})},            // of a variable
        {{0, 0, false}, span({{12, 12}, {16, 29}})},            // the session
    };
    for (const row& r : rows) EXPECT_EQ(rows_of(r.w), r.rows) << r.w.kind << " " << r.w.edit_kind;
    EXPECT_EQ(toolbar_row_image(14), 2);   // "Save changes and return" shows "Quit this function"'s image
    EXPECT_EQ(toolbar_row_image(12), 12);
    EXPECT_EQ(toolbar_command_code(304), -7);
    EXPECT_EQ(toolbar_command_code(313), -39);
    // 0 means that no key code belongs to the command, whether it is an id such as 319 or one far
    // outside the range.
    EXPECT_EQ(toolbar_command_code(319), 0);
    EXPECT_EQ(toolbar_command_code(999), 0);
    EXPECT_EQ(menu_command_code(16404), -35);
    EXPECT_EQ(menu_command_code(16698), -115);
    // 1212 has no code to queue because it flips a switch;
    // MenuCommandsQueueTheirCodesOrFlipTheirSwitches covers that side.
    EXPECT_EQ(menu_command_code(1212), 0);
}

TEST(ToolbarStates, HelpAndStopCaptionsStayWithinTheirBuffer) {
    struct row {
        const char16_t* caption;
        std::u16string name;
        long line;
        bool stop;
        const char16_t* out;   // null: not built
    } rows[] = {
        {u"Help on %s", u"foo", 0, false, u"Help on foo"},
        {u"Stop %s[%i]", u"f", 0, true, u"Stop f[1]"},
        {u"Stop %s[%i]", u"f", 12, true, u"Stop f[12]"},
        {u"Help %i", u"f", 1, false, nullptr},     // %i is the Stop item's alone
        {u"Help 100%", u"f", 1, false, nullptr},
        {u"%s %s %s %s", std::u16string(100, u'n'), 1, false, nullptr},   // passes the length check, would not fit
        {u"Help on %s", std::u16string(240, u'n'), 1, false, nullptr},
    };
    // A line of 0 is shown as 1, while 12 stays 12, so nothing is added to it. The four names of
    // 100 would expand to 403 characters against a buffer of 256. The name of 240 is refused
    // although its text of 248 would fit, so the length check is stricter than the buffer itself.
    for (const row& r : rows) {
        char16_t out[256] = u"unchanged";
        bool built = menu_caption_expand(r.caption, r.name.c_str(), r.line, r.stop, out, 256);
        EXPECT_EQ(built, r.out != nullptr) << int(&r - rows);
        if (r.out) EXPECT_EQ(std::u16string(out), r.out);
    }
    // Room for seven characters and the terminator: "abcdabcd" needs nine elements and is refused,
    // "abcabc" needs seven and is built.
    char16_t small[8];
    EXPECT_FALSE(menu_caption_expand(u"%s%s", u"abcd", 1, false, small, 8));
    EXPECT_TRUE(menu_caption_expand(u"%s%s", u"abc", 1, false, small, 8));
    EXPECT_EQ(std::u16string(small), u"abcabc");
}

TEST(ToolbarStates, ShortcutTextsAndEditMenuStates) {
    // The hook is global, so it is put back at the end. The checks between are EXPECTs, which
    // carry on after a failure and so still reach that line.
    auto saved = shortcut_key_text;
    shortcut_key_text = test_keys;
    HMENU edit = CreatePopupMenu();
    AppendMenuW(edit, MF_STRING, 16404, u"&Undo");
    AppendMenuW(edit, MF_STRING, 16405, u"&Redo");
    AppendMenuW(edit, MF_STRING, 16408, u"&Copy\tOld key");
    AppendMenuW(edit, MF_STRING, 16409, u"&Paste");
    AppendMenuW(edit, MF_STRING, 16406, u"Cu&t");
    AppendMenuW(edit, MF_STRING, 1212, u"Reformat Scripts Automaticall&y");
    // Runs before the states are set, so the key text is already behind the tab when the Undo and
    // Redo labels change. An old key text, as on Copy, is replaced and not added to.
    menu_shortcut_texts(edit, menu_find_command);
    EXPECT_EQ(item_text(edit, 16408), u"&Copy\tCtrl+C");
    EXPECT_EQ(item_text(edit, 16409), u"&Paste");   // "(None)": kept
    EXPECT_EQ(item_text(edit, 16406), u"Cu&t");     // no key: kept
    // Value-initialised, so a fact not set below is false or zero; that is why Redo is grayed
    // further down.
    menu_facts session{};
    session.kind = 0;
    session.can_undo = true;
    session.auto_format_scripts = true;
    menu_resource_states(edit, session);
    // Kind 0 changes the label in front of the tab only; the key text added earlier stays.
    EXPECT_EQ(item_text(edit, 16404), u"&Back\tCtrl+Shift+Z");
    EXPECT_EQ(item_text(edit, 16405), u"&Fwd");
    EXPECT_FALSE(grayed(edit, 16404));
    EXPECT_TRUE(grayed(edit, 16405));
    EXPECT_TRUE(grayed(edit, 16408));   // no selection
    EXPECT_FALSE(grayed(edit, 16406));
    EXPECT_TRUE(GetMenuState(edit, 1212, MF_BYCOMMAND) & MF_CHECKED);
    // Copies the session's facts, so can_undo still holds. With a selection now present, the
    // graying of Cut comes from the window kind and not from an empty selection.
    menu_facts trace = session;
    trace.kind = 1;
    trace.has_selection = true;
    // The same menu is used again, so this also shows that the label turns back from "&Back" to
    // "&Undo".
    menu_resource_states(edit, trace);
    EXPECT_EQ(item_text(edit, 16404), u"&Undo\tCtrl+Shift+Z");
    EXPECT_TRUE(grayed(edit, 16406));
    EXPECT_TRUE(grayed(edit, 16409));   // a trace window's Edit menu is grayed
    DestroyMenu(edit);
    shortcut_key_text = saved;
}

TEST(ToolbarStates, FileMenuStates) {
    HMENU file = CreatePopupMenu();
    for (int c : {16387, 16393, 16395, 16394, 16449, 16534}) AppendMenuW(file, MF_STRING, unsigned(c), u"x");
    struct row {
        int kind;
        bool ro, busy, topmost;
        uint32_t edit_kind;
        std::vector<int> grayed;
    } rows[] = {
        {2, false, false, false, 0x200, {16393}},
        {2, true, false, false, 1, {16387, 16393, 16395, 16534}},
        {1, false, false, false, 0, {16387, 16395, 16394, 16534}},
        {1, false, false, true, 0, {16387, 16395, 16534}},
        {2, false, true, false, 1, {16387, 16393, 16395, 16394, 16449, 16534}},   // busy: all
    };
    // One menu serves all rows, so a pass has to enable items as well as gray them: 16394 is
    // grayed by the third row and must be enabled again in the fourth, where topmost_trace is set.
    for (const row& r : rows) {
        menu_facts f{};
        f.kind = r.kind;
        f.read_only = r.ro;
        f.busy = r.busy;
        f.topmost_trace = r.topmost;
        f.edit_kind = r.edit_kind;
        menu_resource_states(file, f);
        std::vector<int> got;
        // Goes through the commands in the order the expected lists use, since the vectors compare
        // by position.
        for (int c : {16387, 16393, 16395, 16394, 16449, 16534})
            if (grayed(file, c)) got.push_back(c);
        EXPECT_EQ(got, r.grayed) << int(&r - rows);
    }
    DestroyMenu(file);
}

TEST(ToolbarStates, SizingBordersAndCorners) {
    platform_windows_reset();
    // Fixes the border at 8 pixels so that the points below don't depend on the default metrics;
    // platform_reset_facts at the end undoes it.
    platform_set_metric(SM_CXSIZEFRAME, 8);
    platform_set_metric(SM_CYSIZEFRAME, 8);
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"HitTestFrame";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"HitTestFrame", u"", WS_POPUP, 100, 100, 300, 200, 0, 0, 0, nullptr);
    // The window covers 100 to 400 across and 100 to 300 down. A corner reaches further along the
    // edge than the border is thick: (110, 105) is 10 from the left and still the top left corner,
    // while (130, 105), 30 from it, is plain top. (395, 285) is a corner too, though 15 above the
    // bottom. Inside the borders the answer is 0.
    struct row {
        int x, y, hit;
    } rows[] = {
        {110, 105, int(HTTOPLEFT)}, {130, 105, int(HTTOP)},   {395, 105, int(HTTOPRIGHT)},
        {105, 200, int(HTLEFT)},    {395, 200, int(HTRIGHT)}, {105, 295, int(HTBOTTOMLEFT)},
        {200, 295, int(HTBOTTOM)},  {395, 285, int(HTBOTTOMRIGHT)}, {200, 200, 0},
    };
    for (const row& r : rows)
        EXPECT_EQ(frame_hit_test(w, MAKELPARAM(r.x, r.y)), r.hit) << r.x << "," << r.y;
    platform_reset_facts();
    platform_windows_reset();
}

TEST(ToolbarStates, MenuCommandsQueueTheirCodesOrFlipTheirSwitches) {
    int32_t code = 0, aux = 0;
    // Empties the queue first, because codes left by an earlier test would upset the count of
    // four.
    while (key_queue_take(&code, &aux)) {
    }
    EXPECT_EQ(toolbar_menu_command(16404), 1);   // Back: its code to the focused window
    EXPECT_EQ(toolbar_menu_command(16426), 1);
    std::vector<int32_t> codes;
    while (key_queue_take(&code, &aux)) codes.push_back(code);
    ASSERT_EQ(codes.size(), 4u);   // each after the marker that takes it as it stands
    EXPECT_EQ(codes[1], -35);
    EXPECT_EQ(codes[3], -4);
    // -1 asks for the setting without changing it, and a value of 0 or 1 sets it. For
    // highlight_matches_option the asking value is 2.
    int was = auto_format_scripts(-1);
    toolbar_menu_command(1212);
    EXPECT_EQ(auto_format_scripts(-1), !was);
    auto_format_scripts(was);
    was = highlight_matches_option(2);
    toolbar_menu_command(1213);
    EXPECT_EQ(highlight_matches_option(2), !was);
    highlight_matches_option(was);
    EXPECT_EQ(toolbar_menu_command(99999), 1);
    // The queue was emptied before the switches were flipped, so this shows that 1212, 1213 and
    // the unknown command queued nothing.
    EXPECT_FALSE(key_queue_take(&code, &aux));
}

TEST(ToolbarStates, CheckCommandsAnswerTheirWindowsAndSwitches) {
    // The table below points at these globals and the loop overwrites them, so their handles are
    // kept and put back afterwards.
    HWND saved[5] = {explorer_window, debugger_window, si_stack_window, threads_window, token_pool_window};
    // No window is created for this handle: the check state depends on the variable being nonzero,
    // not on a live window.
    HWND fake = HWND(uintptr_t(77));
    struct row {
        int command;
        HWND* window;
    } rows[] = {{16441, &explorer_window}, {16494, &debugger_window}, {16495, &si_stack_window},
                {16496, &threads_window}, {16497, &token_pool_window}};
    for (const row& r : rows) {
        *r.window = 0;
        EXPECT_EQ(command_check_state(r.command), 0) << r.command;
        *r.window = fake;
        EXPECT_EQ(command_check_state(r.command), 1) << r.command;
        *r.window = 0;
    }
    explorer_window = saved[0], debugger_window = saved[1], si_stack_window = saved[2], threads_window = saved[3],
    token_pool_window = saved[4];
    EXPECT_EQ(command_check_state(16434), 1);
    int was = show_status_on_error;
    show_status_on_error = 0;
    EXPECT_EQ(command_check_state(16447), 0);
    show_status_on_error = 1;
    EXPECT_EQ(command_check_state(16447), 1);
    show_status_on_error = was;
    // -1 marks a command that has no check state, as distinct from 0 for an unchecked one.
    EXPECT_EQ(command_check_state(16404), -1);
}

// 1101 and 1104 flip ⎕WX of ⎕SE and of # between 1 and 0, 1102 the root's
// own switch; the bits read back what the namespaces hold.
TEST(ToolbarStates, GuiOptionBitsFlipFromTheirMenuItems) {
    test_support::fresh_workspace();
    create_session_space();
    EXPECT_EQ(space_wx(root_namespace()), 3) << "a clear workspace's ⎕WX";
    uint32_t before = gui_option_bits();
    // 1101 owns bit 1, 1102 bit 2 and 1104 bit 4. Both ⎕SE and the root start switched on, hence
    // 5; the state of bit 2 is left open, so later checks are relative to before.
    EXPECT_EQ(before & 5u, 5u);
    for (int command : {1101, 1102, 1104}) EXPECT_EQ(toolbar_menu_command(command), 1);
    EXPECT_EQ(gui_option_bits(), before ^ 7u);
    toolbar_menu_command(1102);
    EXPECT_EQ(gui_option_bits(), before ^ 5u);
    toolbar_menu_command(1101);
    EXPECT_EQ(gui_option_bits(), before ^ 4u);
    // The root went from 3 to 0 with the first 1104. The next one brings it to 1, not back to 3,
    // yet the bits equal before again.
    EXPECT_EQ(space_wx(root_namespace()), 0);
    EXPECT_EQ(space_wx(session_namespace()), 1);
    toolbar_menu_command(1104);
    EXPECT_EQ(gui_option_bits(), before);
    EXPECT_EQ(space_wx(root_namespace()), 1);
    toolbar_menu_command(1101);
    EXPECT_EQ(space_wx(session_namespace()), 0) << "⎕SE's own, not the root's";
    EXPECT_EQ(space_wx(root_namespace()), 1);
    // Switches ⎕SE on again after the check above turned it off.
    toolbar_menu_command(1101);
}

// The session's switch (index 0) flips and both are written as integers.
TEST(ToolbarStates, InitialFullScriptSwitchIsWritten) {
    std::string dir = test_support::make_temp_folder("fullscript");
    // Points the registry at a temporary folder, so the switch is written there and can be read
    // back.
    registry_set_folder(dir.c_str());
    registry_set_read_only(false);
    install_process_services();
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\FullScriptTest", 1);
    // Comes after INIFILE is set so that the settings root is worked out from the new value; the
    // same call follows unsetenv for the same reason.
    settings_root_forget();
    config_value_fn saved = config_value_hook;
    config_lookup_install();
    toolbar_menu_command(16691);
    const char16_t* zero = config_value_lookup(u"Editor\\InitFullScript0");
    const char16_t* one = config_value_lookup(u"Editor\\InitFullScript1");
    ASSERT_NE(zero, nullptr);
    ASSERT_NE(one, nullptr);
    // The stored value for index 0 is the opposite of what the option reads after the command,
    // while index 1 is stored just as its option reads.
    EXPECT_EQ(std::u16string(zero), options().init_full_script_normal ? u"0" : u"1");
    EXPECT_EQ(std::u16string(one), options().init_full_script_susp ? u"1" : u"0");
    config_value_hook = saved;
    unsetenv("INIFILE");
    settings_root_forget();
    registry_set_folder(nullptr);
    (void)test_support::remove_temp_folder(dir);
}

TEST(ToolbarStates, APartlyHiddenWindowIsCutOrCovered) {
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"HiddenTest";
    RegisterClassW(&wc);
    int sw = GetSystemMetrics(SM_CXSCREEN);
    HWND a = CreateWindowExW(0, u"HiddenTest", u"", WS_OVERLAPPED | WS_VISIBLE, 10, 10, 200, 100, 0, 0, 0, nullptr);
    EXPECT_FALSE(window_partly_hidden(a));
    // Starts at 150 in a parent 200 wide and is 100 wide, so it ends at 250.
    HWND child = CreateWindowExW(0, u"HiddenTest", u"", WS_CHILD | WS_VISIBLE, 150, 10, 100, 20, a, 0, 0, nullptr);
    EXPECT_TRUE(window_partly_hidden(child));   // past its parent's right edge
    // Only 50 of its 200 pixels are on the screen. At y 300 it lies below a, which ends at 110, so
    // it has no part in the later checks on a.
    HWND off = CreateWindowExW(0, u"HiddenTest", u"", WS_OVERLAPPED | WS_VISIBLE, sw - 50, 300, 200, 100, 0, 0, 0,
                               nullptr);
    EXPECT_TRUE(window_partly_hidden(off));   // past the screen's edge
    HWND over = CreateWindowExW(0, u"HiddenTest", u"", WS_OVERLAPPED | WS_VISIBLE, 100, 50, 50, 50, 0, 0, 0, nullptr);
    // Changes the stacking order only; the zeros for position and size are ignored because of the
    // two flags.
    SetWindowPos(over, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_TRUE(window_partly_hidden(a));   // a window above covers a corner
    ShowWindow(over, SW_HIDE);
    // A hidden window no longer counts as covering, and neither does a's own visible child.
    EXPECT_FALSE(window_partly_hidden(a));
    platform_windows_reset();
}

}  // namespace toolbar_states_test
