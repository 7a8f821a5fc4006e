// The edit and trace frames' tool bar on the layer: the buttons and tips of
// each window kind, the search box and stack list, the check buttons shared
// by every frame, the search box's keys and the commands' codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/find_histories.h"
#include "../../gui/visual_styles.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/winapi.h"
#include "../../session/debugger_tracers.h"
#include "../../session/debugger_windows.h"
#include "../../session/dock.h"
#include "../../session/edit_buffer.h"
#include "../../session/edit_toolbar.h"
#include "../../session/editor.h"
#include "../../session/editor_matches.h"
#include "../../session/find_highlight.h"
#include "../../session/find_state.h"
#include "../../session/key_queue.h"
#include "../../session/session_frame.h"
#include "../../session/shortcuts.h"
#include "../../session/toolbar_states.h"
#include "options.h"
#include "util.h"
#include "test_support.h"

namespace edit_toolbar_test {

namespace {

// Stands in for the workspace's object reader: it ignores the name it is asked for and hands out
// the same three lines, returning 0. That lets the tests open windows on names that were never
// defined.
int read_function(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{1, 0, 0, 1};
    static const std::u32string lines[] = {U"g", U"a←1", U"a÷0"};
    for (const std::u32string& l : lines) out->put(out->ctx, l.data(), l.size());
    return 0;
}

// A frame the test makes: its pane is the user data, and it hands its
// commands and the options broadcast to the tool bar as an editor frame does.
LRESULT frame_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        // The low word is the command and the high word the notification code. The mask leaves no
        // negative commands on this route: -2 would arrive as 65534, so a test that needs one
        // calls toolbar_command directly.
        case WM_COMMAND: return toolbar_command(w, int(wp & 0xFFFF), int(wp >> 16));
        case TOOLBAR_OPTIONS_CHANGED: toolbar_update_checks(w); return 0;
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// Reads the ids back from the live bar in position order, whatever kind of button each one is, so
// the result compares element by element with what rows() builds.
std::vector<int> commands(HWND frame) {
    HWND bar = GetDlgItem(frame, TOOLBAR_ID);
    std::vector<int> out;
    for (int i = 0, n = int(SendMessageW(bar, TB_BUTTONCOUNT, 0, 0)); i < n; i++) {
        TBBUTTON b{};
        SendMessageW(bar, TB_GETBUTTON, WPARAM(i), LPARAM(&b));
        out.push_back(b.idCommand);
    }
    return out;
}

// The commands of the table's rows (numbered from 1) in order.
std::vector<int> rows(std::initializer_list<std::pair<int, int>> ranges) {
    std::vector<int> out;
    // Both ends of a range are included and must lie within the table: {{1, 12}, {34, 34}} gives
    // the entries at indexes 0 to 11 and then 33, thirteen commands.
    for (auto r : ranges)
        for (int i = r.first; i <= r.second; i++) out.push_back(int(toolbar_button_table[i - 1].command));
    return out;
}

int image_of(HWND frame, int command) {
    HWND bar = GetDlgItem(frame, TOOLBAR_ID);
    TBBUTTON b{};
    // TB_GETBUTTON takes a position, not a command, so the command is turned into its index first.
    // It has to be on the bar, as the lookup gives -1 otherwise.
    SendMessageW(bar, TB_GETBUTTON, WPARAM(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(command), 0)), LPARAM(&b));
    return b.iBitmap;
}

// Empties the key queue and returns only the codes from -79999 to -1. From -4, 97 and -80001 it
// would return just -4; the other two are taken out and dropped. SetUp and TearDown call it only
// for the emptying.
std::vector<int32_t> queued() {
    std::vector<int32_t> out;
    int32_t code = 0, aux = 0;
    while (key_queue_take(&code, &aux))
        if (code < 0 && code > -80000) out.push_back(code);   // not the markers
    return out;
}

// Counts calls of the interrupt action. It lives outside the fixture because the lambda installed
// in SetUp captures nothing.
int interrupts = 0;

// The editor's object reader, the interrupt action, the search options and the docker
// registrations are shared by the whole process, so the fixture replaces or resets them before a
// test and puts them back or clears them afterwards.
struct EditToolbar : ::testing::Test {
    editor_object_store saved{};
    interrupt_action_fn saved_interrupt = nullptr;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        debugger_windows_install();
        // Must be registered before a trace window opens: the first test opens one with
        // single_trace on and expects the Debugger to come up with it.
        docker_register(nullptr, u"Debugger", debugger_create, DOCK_KEY_DEBUGGER, 0x40007E, DOCK_BOTTOM);
        WNDCLASSW wc{};
        wc.lpfnWndProc = frame_proc;
        wc.lpszClassName = u"TestEditFrame";
        RegisterClassW(&wc);
        // The old hooks are copied before they are overwritten, since TearDown restores from this
        // copy.
        saved = editor_objects;
        editor_objects = {read_function, nullptr};
        saved_interrupt = weak_interrupt_action;
        weak_interrupt_action = [] { interrupts++; };
        interrupts = 0;
        search_options_set(0, FIND_MATCH_CASE | FIND_HIDDEN_LINES);
        // Throws away codes left from before, so that a later queued() returns only what the test
        // itself caused.
        queued();
    }
    void TearDown() override {
        // Windows are closed first, while the stub reader and the window system are still in
        // place; the hooks are restored and the windows reset only after that.
        editor_close_all();
        editor_objects = saved;
        weak_interrupt_action = saved_interrupt;
        search_options_set(0, FIND_MATCH_CASE | FIND_HIDDEN_LINES);
        find_histories_clear();
        queued();
        platform_windows_reset();
        // The reset has dropped the windows, so a handle kept here would carry over into the next
        // test.
        debugger_window = 0;
        docker_unregister_all();
    }
    // A frame of the test's class over the window with the key (0 the session).
    static HWND frame_for(int key) {
        HWND f = CreateWindowExW(0, u"TestEditFrame", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 800, 200, 0, 0, 0, nullptr);
        // The key has to be stored before toolbar_create, which finds the window's kind, and so
        // its buttons, through it. Frames that a test does not destroy itself go with the reset in
        // TearDown.
        SetWindowLongPtrW(f, GWLP_USERDATA, key);
        toolbar_create(f);
        return f;
    }
    // A window on a name of its own (a name already open gives that window).
    static int edit_of(uint32_t kind) {
        // The name is static and moves on with each call, across tests too: the first call gives
        // q, then r and so on to z, then p. Eleven names are in use, so a twelfth call comes back
        // to the first.
        static char32_t name = U'p';
        name = name == U'z' ? U'p' : char32_t(name + 1);
        int key = editor_open(&name, 1, 1, 0, true, 0);
        // The stub always delivers a function, so the kind is overwritten after opening. This must
        // happen before frame_for builds the bar from it.
        if (edit_window* e = editor_window_by_key(key)) e->text.kind = kind;
        return key;
    }
};

TEST_F(EditToolbar, EachKindHasItsButtonsTipsAndCombos) {
    int trace = editor_open_trace(U"g", 1, 2);
    HWND tracer = tracer_frame_of_key(trace);
    ASSERT_NE(tracer, 0u);
    ASSERT_TRUE(options().single_trace);   // the Debugger opened for it
    EXPECT_EQ(commands(tracer), rows({{1, 12}, {16, 30}, {34, 34}}));
    EXPECT_NE(toolbar_stack_list(tracer), 0u);
    EXPECT_EQ(std::u16string(toolbar_button_tip(tracer, 304)), u"Quit this function");
    // Against a function's rows 12 to 29, a class has 30 to 33 as well, and a character array
    // lacks 13 and 14.
    struct row {
        uint32_t kind;
        std::vector<int> commands;
    } kinds[] = {
        {EK_FUNCTION, rows({{12, 29}})},
        {EK_CLASS, rows({{12, 33}})},
        {EK_CHAR_ARRAY, rows({{12, 12}, {15, 29}})},
    };
    for (const row& r : kinds) {
        HWND f = frame_for(edit_of(r.kind));
        EXPECT_EQ(commands(f), r.commands) << r.kind;
        EXPECT_EQ(toolbar_stack_list(f), 0u);
        ASSERT_NE(toolbar_search_box(f), 0u);
        // "Save changes and return" has "Quit this function"'s picture
        EXPECT_EQ(image_of(f, 304), 2);
        EXPECT_EQ(std::u16string(toolbar_button_tip(f, 304)), u"Save changes and return");
        EXPECT_EQ(toolbar_button_tip(f, 300), nullptr);
        // the bar is the search box's height and 2 (3 with visual styles);
        // the box covers the placeholders
        HWND bar = GetDlgItem(f, TOOLBAR_ID);
        RECT box{}, first{}, last{}, whole{};
        // The height is taken from the edit control inside the combo box, not from the combo
        // itself: an edit 20 high gives a bar of 22, or 23 with visual styles.
        GetWindowRect(GetDlgItem(toolbar_search_box(f), COMBO_EDIT_ID), &box);
        GetWindowRect(bar, &whole);
        EXPECT_EQ(whole.bottom - whole.top, box.bottom - box.top + 2 + (gui_styles_active() ? 1 : 0));
        // Commands -2 and -10 are the first and last placeholders under the box. Their rectangles
        // are relative to the bar while the box's is in screen coordinates, so only widths can be
        // compared.
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(-2), 0)), LPARAM(&first));
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(-10), 0)), LPARAM(&last));
        RECT placed{};
        GetWindowRect(toolbar_search_box(f), &placed);
        EXPECT_EQ(placed.right - placed.left, last.right - first.left);
        DestroyWindow(f);
    }
    // the trace window became an edit window: its frame rebuilds the bar without the list
    editor_window_by_key(trace)->text.window_kind = WK_EDIT;
    // Changing the window's kind does not touch the bar by itself; this message makes the frame
    // look at its pane again.
    SendMessageW(tracer, FRAME_PANE_CHANGED, 0, 0);
    EXPECT_EQ(toolbar_stack_list(tracer), 0u);
    EXPECT_EQ(commands(tracer), rows({{12, 29}}));
}

TEST_F(EditToolbar, WithoutVisualStylesTheBarTakesTheProgramsOwnPictures) {
    if (gui_styles_active()) GTEST_SKIP() << "visual styles are on here";
    HWND f = frame_for(edit_of(EK_FUNCTION));
    HWND bar = GetDlgItem(f, TOOLBAR_ID);
    EXPECT_EQ(SendMessageW(bar, TB_GETIMAGELIST, 0, 0), 0);
    // resource 1017: one strip of 34 pictures of 16 by 16, 24 bits a pixel
    const char16_t* bitmap = reinterpret_cast<const char16_t*>(RT_BITMAP);
    HRSRC r = FindResourceW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1017), bitmap);
    ASSERT_NE(r, 0u);
    // A bitmap resource starts with the 40-byte info header. A row is 34 * 16 = 544 pixels or 1632
    // bytes, a multiple of 4 and so without padding; 16 rows make 26112 bytes, 26152 with the
    // header.
    EXPECT_EQ(SizeofResource(GetModuleHandleW(nullptr), r), 40u + 34 * 16 * 3 * 16);
    // the bar holds its 34 images: the next bitmap's start at 34; a bitmap
    // the program does not have is refused
    TBADDBITMAP again{GetModuleHandleW(nullptr), 1017}, missing{GetModuleHandleW(nullptr), 1018};
    // The refused bitmap comes first on purpose: the next call still answering 34 shows that the
    // refusal added nothing. The last call asks for zero images and is refused as well.
    EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, LPARAM(&missing)), -1);
    EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 1, LPARAM(&again)), 34);
    EXPECT_EQ(SendMessageW(bar, TB_ADDBITMAP, 0, LPARAM(&again)), -1);
    DestroyWindow(f);
}

TEST_F(EditToolbar, MatchCaseTickedInOneFrameIsTickedInEvery) {
    HWND a = frame_for(edit_of(EK_FUNCTION)), b = frame_for(edit_of(EK_FUNCTION));
    HWND bar = GetDlgItem(a, TOOLBAR_ID);
    for (int command : {323, 319}) {
        uint32_t bit = command == 323 ? FIND_MATCH_CASE : FIND_HIDDEN_LINES;
        // A real click changes the check before the command is sent, so the test does both steps
        // by hand. Only frame a is touched; b follows through the options broadcast that
        // frame_proc handles.
        SendMessageW(bar, TB_CHECKBUTTON, WPARAM(command), 1);
        SendMessageW(a, WM_COMMAND, WPARAM(command), 0);
        EXPECT_TRUE(search_options_get() & bit) << command;
        EXPECT_TRUE(toolbar_button_checked(b, command)) << command;
        SendMessageW(bar, TB_CHECKBUTTON, WPARAM(command), 0);
        SendMessageW(a, WM_COMMAND, WPARAM(command), 0);
        EXPECT_FALSE(search_options_get() & bit) << command;
        EXPECT_FALSE(toolbar_button_checked(b, command)) << command;
    }
}

TEST_F(EditToolbar, EnterInTheSearchBoxSearchesAndTheExitKeyClosesTheFrame) {
    int key = edit_of(EK_FUNCTION);
    HWND f = frame_for(key);
    HWND box = toolbar_search_box(f);
    HWND edit = GetDlgItem(box, COMBO_EDIT_ID);
    ASSERT_NE(edit, 0u);
    // The text is set on the combo box, but the keys go to its edit child, which is where a user's
    // typing would arrive.
    SetWindowTextW(box, u"a÷0");
    SendMessageW(edit, WM_KEYDOWN, VK_RETURN, 0);
    size_t n = 0;
    const char32_t* text = search_text_view(&n);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::u32string(text, n), U"a÷0");
    ASSERT_FALSE(find_history(FIND_SEARCH).empty());
    EXPECT_EQ(find_history(FIND_SEARCH)[0].path, u"a÷0");
    EXPECT_EQ(toolbar_searching_window, key);
    EXPECT_TRUE(queued().empty());   // the search ran in the window, not through the keys
    // the key of EP posts the frame's close
    shortcut_set_user_key(-7, 0x7B, 0);
    SendMessageW(edit, WM_KEYDOWN, 0x7B, 0);
    // Key assignments outlast the test, so this one is taken back before any check can fail.
    shortcut_set_user_key(-7, 0, 0);
    MSG m{};
    // The close is posted, not sent, so it has to be looked for in the queue. It is removed
    // without being dispatched, and the frame stays alive.
    bool closing = false;
    while (PeekMessageW(&m, f, WM_CLOSE, WM_CLOSE, PM_REMOVE)) closing = true;
    EXPECT_TRUE(closing);
}

TEST_F(EditToolbar, TypingInTheSearchBoxMarksTheVisibleMatchesAgain) {
    int was = highlight_matches_option(1);
    int key = edit_of(EK_FUNCTION);
    edit_window* e = editor_window_by_key(key);
    ASSERT_NE(e, nullptr);
    // Replaces the stub's text. In the first line "Ab" is at 2 and 3 and "ab" at 5 and 6, so
    // ignoring case gives "..^^.^^" and matching it ".....^^". The third line would match too, but
    // lies below the two visible rows.
    edit_text_load(&e->text, {U"r\u2190Ab ab", U"x", U"ab"});
    e->text.top = 0;
    e->text.rows = 2;   // the third line is out of sight
    HWND f = frame_for(key);
    HWND bar = GetDlgItem(f, TOOLBAR_ID), box = toolbar_search_box(f);
    // Draws a line's marks as text, one character each. A row or column that match_marks does not
    // reach counts as unmarked, so an empty mark table gives dots rather than a bad index.
    auto marks = [&](long row) {
        std::string s;
        const std::u32string& l = edit_line_at(&e->text, row);
        for (size_t k = 0; k < l.size(); k++) {
            bool on = size_t(row) < e->match_marks.size() && k < e->match_marks[size_t(row)].size() &&
                      (e->match_marks[size_t(row)][k] & ATTR_SEARCH_MATCH);
            s += on ? '^' : '.';
        }
        return s;
    };
    // each row: the text typed, Match case, the first line's marks
    struct row {
        const char16_t* typed;
        bool match_case;
        const char* first;
    } rows[] = {
        {u"ab", false, "..^^.^^"}, {u"ab", true, ".....^^"}, {u"b", false, "...^..^"},
        {u"zz", false, "......."}, {u"", false, "......."},
    };
    for (const row& r : rows) {
        SetWindowTextW(box, r.typed);
        // The order of the rows matters: the second and third each differ in Match case from the
        // row before and so come through here. The box already holds the new text, so the tick
        // alone must give the new marks.
        if (bool(search_options_get() & FIND_MATCH_CASE) != r.match_case) {
            // ticking Match case marks again by itself
            SendMessageW(bar, TB_CHECKBUTTON, 323, r.match_case);
            toolbar_command(f, 323, BN_CLICKED);
            EXPECT_EQ(marks(0), r.first) << "Match case " << r.match_case;
        }
        // The notification is delivered by hand in place of typing; 1 means the tool bar handled
        // it.
        EXPECT_EQ(toolbar_command(f, SEARCH_BOX_ID, CBN_EDITUPDATE), 1);
        EXPECT_EQ(marks(0), r.first) << std::string(r.typed, r.typed + std::char_traits<char16_t>::length(r.typed));
        EXPECT_EQ(marks(1), ".");
        EXPECT_EQ(marks(2), "..") << "not in sight";
    }
    highlight_matches_option(was);
    DestroyWindow(f);
}

TEST_F(EditToolbar, TurningHighlightingOffAndOnUnmarksAndMarksEveryWindow) {
    // Kept before the install so that the end of the test can put the previous hook back.
    auto saved_hook = highlight_option_changed_hook;
    editor_matches_install();
    int was = highlight_matches_option(1);
    int key = edit_of(EK_FUNCTION);
    edit_window* e = editor_window_by_key(key);
    ASSERT_NE(e, nullptr);
    edit_text_load(&e->text, {U"ab ab", U"x"});
    e->text.top = 0;
    e->text.rows = 2;
    HWND f = frame_for(key);
    SetWindowTextW(toolbar_search_box(f), u"ab");
    // Looks only at the first character of the first line, which belongs to a match whenever "ab"
    // is marked. The empty checks come first because there may be no marks at all.
    auto marked = [&] {
        return !e->match_marks.empty() && !e->match_marks[0].empty() && (e->match_marks[0][0] & ATTR_SEARCH_MATCH);
    };
    toolbar_command(f, SEARCH_BOX_ID, CBN_EDITUPDATE);
    ASSERT_TRUE(marked());
    // The rows build on each other: 0 turns highlighting off and stays off when repeated, 1 turns
    // it on, and -2 flips it, first to off and then to on again.
    struct row {
        int set;
        bool marked;
    } rows[] = {{0, false}, {0, false}, {1, true}, {-2, false}, {-2, true}};
    for (const row& r : rows) {
        // No edit notification is sent in this loop, so the marks have to change through the
        // option call alone.
        highlight_matches_option(r.set);
        EXPECT_EQ(marked(), r.marked) << r.set;
    }
    highlight_matches_option(was);
    highlight_option_changed_hook = saved_hook;
    DestroyWindow(f);
}

TEST_F(EditToolbar, CommandsRunTheirCodes) {
    HWND session = frame_for(0);
    // Another test may have left its window's key here.
    toolbar_searching_window = 0;
    // the box's text becomes the search text, pairs joined, before the code
    SetWindowTextW(toolbar_search_box(session), u"a\U0001D400");
    // A command the bar does not know returns 0 and queues nothing. 308 is handled without a code:
    // it calls the interrupt action instead.
    struct row {
        int command, handled;
        std::vector<int32_t> codes;
        int interrupts;
    } rows[] = {
        {300, 1, {-4}, 0},  {302, 1, {-35}, 0},  {313, 1, {-39}, 0}, {315, 1, {-94}, 0},
        {308, 1, {}, 1},    {999, 0, {}, 0},     {-999, 0, {}, 0},
    };
    for (const row& r : rows) {
        interrupts = 0;
        EXPECT_EQ(toolbar_command(session, r.command, BN_CLICKED), r.handled) << r.command;
        // Reading the codes also empties the queue, so each row is compared with its own codes
        // only.
        EXPECT_EQ(queued(), r.codes) << r.command;
        EXPECT_EQ(interrupts, r.interrupts) << r.command;
    }
    size_t n = 0;
    const char32_t* text = search_text_view(&n);
    ASSERT_NE(text, nullptr);
    // The box held three UTF-16 units, a letter and a surrogate pair; the search text has two
    // characters. Enter was never pressed here, so the commands alone carried the text over.
    EXPECT_EQ(std::u32string(text, n), U"a\U0001D400");
}

}  // namespace

}  // namespace edit_toolbar_test
