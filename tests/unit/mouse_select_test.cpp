// Mouse selection and text drag in the session pane: a press and move select
// from the anchor, holding the mouse below the pane scrolls and extends, a
// press inside the selection drags a copy of its text, Esc gives the drag
// up, and the selection follows deleted lines.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/window_classes.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/globalmem/globalmem.h"
#include "test_support.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/history.h"
#include "../../session/editor.h"
#include "../../session/session_commands.h"
#include "../../session/mouse_select.h"
#include "../../session/session_find.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_view.h"
#include "window_test_support.h"

namespace mouse_select_test {

using window_test_support::pump;

namespace {

std::vector<std::u16string> cursors_seen;
// WM_APP, posted by a test in between two mouse events, notes the cursor in force at that point of
// the queue, so the drag cursor can be checked while the drag is still going on.
LRESULT probe_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_APP) return DefWindowProcW(w, msg, wp, lp);
    cursors_seen.push_back(platform_resource_name(GetCursor()));
    return 0;
}

struct MouseSelect : ::testing::Test {
    HWND pane = 0, probe = 0;
    POINT origin{};
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        platform_clock_use_test(true, 1000);
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(10, 40);
        pane = session_pane();
        ASSERT_NE(pane, 0u);
        ShowWindow(session_frame, SW_SHOW);
        SetFocus(pane);
        session_input_finish(0);
        session_log_init(81920);
        history_init(10240);
        session.rows = 10;
        session.cols = 40;
        session.left_column = 0;
        stream_shown[1] = stream_shown[2] = 1;
        session_insert_line(-1, false);
        // 30 lines "line 0" .. "line 29" (oldest first) and the empty input line
        for (int i = 0; i < 30; i++) {
            for (char32_t c : U"line " + std::u32string(1, U'0' + i / 10) + std::u32string(1, U'0' + i % 10))
                session_output_char(uint32_t(c));
            session_output_char(13);
        }
        session.bottom_line = 0;
        session.current_line = 0;
        session.caret_column = 0;
        session_selection_clear();
        origin = POINT{0, 0};
        ClientToScreen(pane, &origin);
        WNDCLASSW wc{};
        wc.lpfnWndProc = probe_proc;
        wc.lpszClassName = u"MouseSelectProbe";
        RegisterClassW(&wc);
        probe = CreateWindowExW(0, u"MouseSelectProbe", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
        cursors_seen.clear();
        selection_mouse_idle = nullptr;
    }
    void TearDown() override {
        // The hook is a global that can hold a test's own lambda, so it is cleared before the
        // windows go. The frame is destroyed before the classes, since a class with open windows
        // cannot be unregistered.
        selection_mouse_idle = nullptr;
        session_selection_clear();
        session_frame_destroy();
        platform_clock_use_test(false);
        unregister_all_classes();
        platform_windows_reset();
    }
    // Rows count from the oldest line; bottom_line is how many lines lie below the pane. With 31
    // lines and 10 rows, bottom_line 0 gives 21 and bottom_line 15 gives 6.
    long top() const { return session.line_count - session.rows - session.bottom_line; }
    // The screen point of a log cell shown in the pane.
    POINT at(long row, long column) const {
        // The extra pixel puts the point inside the cell and not on its edge. Checks against a
        // cell's exact corner have to take it off again.
        return POINT{origin.x + int(column - session.left_column) * session_cell_width + 1,
                     origin.y + int(row - top()) * session_row_height + 1};
    }
    // Queues the event in screen coordinates; it takes effect when a message loop such as pump()
    // reads it.
    void mouse(unsigned msg, POINT p) { platform_inject_mouse(msg, p.x, p.y, 0); }
    std::u32string line(long row) const {
        size_t n;
        // session_line_text counts from the newest line, so the row is turned round: of 31 lines,
        // row 30 is 0 and row 25 is 5. A line that has no text pointer reads as empty.
        const char32_t* t = session_line_text(session.line_count - row - 1, &n);
        return t ? std::u32string(t, n) : U"";
    }
    long caret_row() const { return session.line_count - session.current_line - 1; }
};

}  // namespace

// Each case presses at column 5 and goes right to column 7 before heading for its target, so the
// selection has to give up what it first took. The anchor stays fixed and the earlier of the two
// points becomes the start: going up to column 2 of row r - 2 gives start (2, r - 2) and end (5,
// r).
TEST_F(MouseSelect, PressAndMoveSelectFromTheAnchorEitherWay) {
    long r = top() + 5;
    struct row_case {
        const char* what;
        long to_row, to_column;
        session_selection_record want;
    } cases[] = {
        {"up to an earlier line", r - 2, 2, {2, r - 2, 5, r, 0}},
        {"down and right", r + 1, 3, {5, r, 3, r + 1, 0}},
        {"back on the same line", r, 1, {1, r, 5, r, 0}},
    };
    for (const row_case& c : cases) {
        session_selection_clear();
        mouse(WM_LBUTTONDOWN, at(r, 5));
        mouse(WM_MOUSEMOVE, at(r, 7));
        mouse(WM_MOUSEMOVE, at(c.to_row, c.to_column));
        mouse(WM_LBUTTONUP, at(c.to_row, c.to_column));
        pump();
        const session_selection_record& s = session_selection;
        EXPECT_EQ(s.start_column, c.want.start_column) << c.what;
        EXPECT_EQ(s.start_row, c.want.start_row) << c.what;
        EXPECT_EQ(s.end_column, c.want.end_column) << c.what;
        EXPECT_EQ(s.end_row, c.want.end_row) << c.what;
        EXPECT_EQ(caret_row(), c.to_row) << c.what << ": the caret goes where the button came up";
        EXPECT_EQ(session.caret_column, c.to_column) << c.what;
        EXPECT_FALSE(selection_mouse_running()) << c.what;
    }
    // the pane has its own procedure and no capture afterwards
    EXPECT_EQ(SendMessageW(pane, SELECT_QUERY, 0, 0), 0);
    EXPECT_EQ(GetCapture(), 0u);
}

TEST_F(MouseSelect, ABlockTakesTheSmallerAndLargerCornersAndAClickSelectsNothing) {
    long r = top() + 3;
    POINT from{(8 * session_cell_width) + 1, int(r - top()) * session_row_height + 1};
    // The move and the release are queued before the start, because selection_mouse_start runs the
    // whole selection itself and returns when it has ended; the checks follow it with no pump().
    mouse(WM_MOUSEMOVE, at(r + 2, 4));
    mouse(WM_LBUTTONUP, at(r + 2, 4));
    EXPECT_EQ(selection_mouse_start(pane, WM_LBUTTONDOWN, from, true), 1);
    // Anchored at column 8, row r and ended at column 4, row r + 2: a block orders its columns and
    // rows separately, so the start gets the smaller column, 4, though that one was reached on the
    // lower row.
    const session_selection_record& s = session_selection;
    EXPECT_EQ(s.block, 1);
    EXPECT_EQ(s.start_column, 4);
    EXPECT_EQ(s.start_row, r);
    EXPECT_EQ(s.end_column, 8);
    EXPECT_EQ(s.end_row, r + 2);
    // a click with no move leaves an empty selection and the caret there
    mouse(WM_LBUTTONDOWN, at(r + 4, 3));
    mouse(WM_LBUTTONUP, at(r + 4, 3));
    pump();
    EXPECT_TRUE(session_selection_empty());
    EXPECT_EQ(caret_row(), r + 4);
    EXPECT_EQ(session.caret_column, 3);
}

TEST_F(MouseSelect, HoldingTheMouseBelowThePaneScrollsALineEachStep) {
    session.bottom_line = 15;   // older lines shown: there is room to scroll down
    long r = top() + 2;
    RECT c;
    GetClientRect(pane, &c);
    POINT below{origin.x + 3 * session_cell_width, origin.y + c.bottom + 2};
    mouse(WM_LBUTTONDOWN, at(r, 1));
    mouse(WM_MOUSEMOVE, below);
    struct step {
        long bottom, end_row;
    };
    static std::vector<step> steps;
    steps.clear();
    // Runs when the selection loop has nothing to read. Each call notes the state and, up to the
    // fourth, lets one timer period pass, so the next scroll step falls due. No button release is
    // queued: the fifth call returns false and that ends the loop.
    selection_mouse_idle = [] {
        steps.push_back({session.bottom_line, session_selection.end_row});
        if (steps.size() > 4) return false;
        platform_clock_advance(SELECT_TIMER_MS);
        return true;
    };
    pump();
    ASSERT_EQ(steps.size(), 5u);
    for (size_t i = 1; i < steps.size(); i++) {
        EXPECT_EQ(steps[i].bottom, steps[i - 1].bottom - 1) << i << ": one line newer each 50 ms";
        // the first step reaches the row under the mouse, each later one a line more
        if (i > 1) EXPECT_EQ(steps[i].end_row, steps[i - 1].end_row + 1) << i;
    }
    EXPECT_GT(steps[1].end_row, r);
    EXPECT_EQ(session_selection.start_row, r);
    EXPECT_EQ(session_selection.start_column, 1);
    EXPECT_FALSE(selection_mouse_running());
}

TEST_F(MouseSelect, DraggingTheSelectionCopiesItsTextWhereTheButtonComesUp) {
    long r = top() + 4;   // "line 25"
    // Columns 0 up to but not including 4, the word "line". A press at column 1 falls inside it
    // and so starts a drag, where outside it would start a new selection.
    session_selection = {0, r, 4, r, 0};
    std::u32string before = line(r);
    ASSERT_EQ(before, U"line 25");
    long input_row = session.line_count - 1;
    mouse(WM_LBUTTONDOWN, at(r, 1));
    mouse(WM_MOUSEMOVE, at(input_row, 0));
    // Posted between the move and the release, so the cursor is read in mid-drag.
    PostMessageW(probe, WM_APP, 0, 0);
    mouse(WM_LBUTTONUP, at(input_row, 0));
    pump();
    EXPECT_EQ(cursors_seen, std::vector<std::u16string>{u"SelCopy"}) << "text from the session is copied";
    EXPECT_EQ(line(input_row), U"line") << "the dragged text lands in the input line";
    EXPECT_EQ(line(r), before) << "the source keeps its text";
    EXPECT_TRUE(session_selection_empty());
    EXPECT_FALSE(selection_mouse_running());
}

// A window of a GUI object whose Select runs the session's Copy takes the
// dragged text onto the clipboard; the session's text stays where it was.
// With a workspace for GUI objects, made before the session's pane.
struct MouseSelectObjects : MouseSelect {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        session_commands_install();   // "[Copy]" names its command
        MouseSelect::SetUp();
    }
};

TEST_F(MouseSelectObjects, DroppingOnAnObjectBoundToCopyPutsTheTextOnTheClipboard) {
    int n = gui_new_record(GC_BUTTON, 1, nullptr);
    temps_node list;
    temps_push(&list, pocket_alloc(ET_NESTED, 1, 0));
    pocket* handler = test_support::nest({gui_text_value(u"Select"), gui_text_value(u"[Copy]")});
    ASSERT_EQ(gui_parse_event_value(as_word(handler), &list), 0);
    test_support::release(handler);
    // The parser leaves its result in the temps slot. The record gets a reference of its own
    // before the slot lets go of its one, else the handler could be freed while the record still
    // points to it.
    gui_store(n, REC_HANDLERS, add_ref(as_pocket(list.pocket)));
    temps_pop(&list);
    release_slot(&list.pocket);
    RECT f;
    // The button is 80 wide with a gap of 20, so it needs 100 pixels to the right of the frame;
    // where there is no room for them it goes to the left with the same gap.
    GetWindowRect(session_frame, &f);
    // beside the session frame, on the screen
    int x = f.right + 100 < GetSystemMetrics(SM_CXSCREEN) ? f.right + 20 : f.left - 100;
    WNDCLASSW wc{};
    wc.lpfnWndProc = [](HWND w, unsigned msg, WPARAM wp, LPARAM lp) -> LRESULT {
        return msg == WM_SETCURSOR ? 1 : DefWindowProcW(w, msg, wp, lp);   // the drag's cursor stays
    };
    wc.lpszClassName = u"MouseSelectCopyButton";
    RegisterClassW(&wc);
    HWND button = CreateWindowExW(WS_EX_TOPMOST, u"MouseSelectCopyButton", u"Copy", WS_POPUP | WS_VISIBLE, x, f.top, 80,
                                  30, 0, 0, 0, nullptr);
    hwnd_slot_set(button, HWD_OBJECT, uintptr_t(n), nullptr);
    EXPECT_TRUE(clipboard_drop_target(button));
    EXPECT_FALSE(clipboard_drop_target(probe)) << "no object";

    long r = top() + 4;   // "line 25"
    session_selection = {0, r, 4, r, 0};
    long input_row = session.line_count - 1;
    POINT over{x + 20, f.top + 10};
    ASSERT_EQ(WindowFromPoint(over), button);
    mouse(WM_LBUTTONDOWN, at(r, 1));
    // once the pane holds the mouse: the move over the button, then the release there
    static POINT to;
    static HWND probe_window;
    static int step;
    to = over, probe_window = probe, step = 0;
    // Call 0 sends the move over the button and asks for the cursor, call 1 sends the release, and
    // call 2 returns false, which stops the loop should it still be running.
    selection_mouse_idle = [] {
        if (step == 0) platform_inject_mouse(WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
        if (step == 0) PostMessageW(probe_window, WM_APP, 0, 0);
        if (step == 1) platform_inject_mouse(WM_LBUTTONUP, to.x, to.y, 0);
        return step++ < 2;
    };
    pump();
    EXPECT_EQ(cursors_seen, std::vector<std::u16string>{u"SelCopy"}) << "a target";
    ASSERT_TRUE(OpenClipboard(probe));
    HGLOBAL h = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(h, HGLOBAL(0));
    // Copied while locked: the memory belongs to the clipboard and must not be used once it is
    // unlocked and the clipboard closed.
    std::u16string text(static_cast<const char16_t*>(GlobalLock(h)));
    GlobalUnlock(h);
    CloseClipboard();
    clipboard_reset();
    EXPECT_EQ(text, u"line");
    EXPECT_EQ(line(r), U"line 25");
    EXPECT_EQ(line(input_row), U"") << "nothing typed into the session";
    EXPECT_FALSE(selection_mouse_running());
    DestroyWindow(button);
}

namespace {
int read_two(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{EK_FUNCTION, 0, 3, 1};
    for (const std::u32string l : {U"f", U"abcdef"}) out->put(out->ctx, l.data(), l.size());
    return 0;
}
void fix_none(const char32_t*, size_t, const edit_object_info*, edit_object_lines*, edit_fix_result* r) {
    *r = edit_fix_result{};
    r->bad_line = -1;
}
}  // namespace

// Session text dropped on an edit window's window goes in at the cell under
// the release (the session keeps it); a read-only one is no target.
TEST_F(MouseSelectObjects, DraggingIntoAnEditWindowCopiesTheTextAtTheCell) {
    // The read and fix routines are global, so the old pair is kept and goes back last, after the
    // windows opened with the stubs are closed.
    editor_object_store saved = editor_objects;
    editor_objects = {read_two, fix_none};
    editor_close_all();
    edit_window* e = editor_window_by_key(editor_open(U"f", 1, EK_FUNCTION, 0, true, 0));
    ASSERT_NE(e, nullptr);
    RECT f;
    GetWindowRect(session_frame, &f);
    int x = f.right + 200 < GetSystemMetrics(SM_CXSCREEN) ? f.right + 20 : f.left - 200;
    HWND ew = CreateWindowExW(WS_EX_TOPMOST, u"MouseSelectProbe", u"f", WS_POPUP | WS_VISIBLE, x, f.top, 180, 100, 0,
                              0, 0, nullptr);
    // Gives the editor's window a plain probe window as its handle, so that the window under the
    // mouse leads back to e.
    e->handle = uintptr_t(ew);
    long r = top() + 4;   // "line 25"
    long input_row = session.line_count - 1;
    // Read-only goes first because it leaves abcdef as it was for the second pass, which changes
    // it: split at column 2, it becomes ab + line + cdef.
    for (bool read_only : {true, false}) {
        e->text.read_only = read_only;
        session_selection = {0, r, 4, r, 0};
        // row 1, column 2 of the edit window
        POINT over{x + 2 * session_cell_width + 1, f.top + session_row_height + 1};
        ASSERT_EQ(WindowFromPoint(over), ew);
        cursors_seen.clear();
        mouse(WM_LBUTTONDOWN, at(r, 1));
        static POINT to;
        static HWND probe_window;
        static int step;
        // Statics are initialised once, so each pass has to assign them again; a step left over
        // from the first pass would send no mouse events.
        to = over, probe_window = probe, step = 0;
        selection_mouse_idle = [] {
            if (step == 0) platform_inject_mouse(WM_MOUSEMOVE, to.x, to.y, MK_LBUTTON);
            if (step == 0) PostMessageW(probe_window, WM_APP, 0, 0);
            if (step == 1) platform_inject_mouse(WM_LBUTTONUP, to.x, to.y, 0);
            return step++ < 2;
        };
        pump();
        EXPECT_EQ(cursors_seen, std::vector<std::u16string>{read_only ? u"SelNCopy" : u"SelCopy"}) << read_only;
        EXPECT_EQ(edit_line_at(&e->text, 1), read_only ? U"abcdef" : U"ablinecdef") << read_only;
        EXPECT_EQ(line(r), U"line 25");
        EXPECT_EQ(line(input_row), U"") << "nothing typed into the session";
    }
    // Cleared before the window goes, so closing the editor does not meet a handle that is no
    // longer valid.
    e->handle = 0;
    DestroyWindow(ew);
    editor_close_all();
    editor_objects = saved;
}

TEST_F(MouseSelect, EscOrADropOnTheSelectionItselfLeavesTheTextAndTheCaret) {
    long r = top() + 4;
    long input_row = session.line_count - 1;
    for (bool esc : {true, false}) {
        session_selection = {0, r, 4, r, 0};
        // The caret starts at column 0 of the input line in both passes: Esc brings it back there,
        // a drop on the selection moves it to the drop point.
        session.current_line = 0;
        session.caret_column = 0;
        mouse(WM_LBUTTONDOWN, at(r, 1));
        mouse(WM_MOUSEMOVE, at(input_row, 2));
        if (esc) {
            platform_inject_key(VK_ESCAPE, true);
            platform_inject_key(VK_ESCAPE, false);
            // The button still comes up after Esc; that late release must neither drop the text
            // nor move the caret.
            mouse(WM_LBUTTONUP, at(input_row, 2));
        } else {
            mouse(WM_MOUSEMOVE, at(r, 2));
            mouse(WM_LBUTTONUP, at(r, 2));
        }
        pump();
        EXPECT_EQ(line(input_row), U"") << esc;
        EXPECT_EQ(line(r), U"line 25") << esc;
        EXPECT_TRUE(session_selection_empty()) << esc;
        if (esc) {
            EXPECT_EQ(caret_row(), input_row) << "the caret goes back to where it was";
            EXPECT_EQ(session.caret_column, 0);
        } else {
            EXPECT_EQ(caret_row(), r) << "a drop on the selection only puts the caret there";
            EXPECT_EQ(session.caret_column, 2);
        }
    }
}

TEST_F(MouseSelect, AMarginClickSelectsTheLineAndTheRectangleOfOneRow) {
    long r = top() + 1;
    select_line_at(pane, LPARAM(uint32_t(int(r - top()) * session_row_height + 2) << 16));
    EXPECT_EQ(session_selection.start_row, r);
    // The end is column 0 of the next row, which covers the whole line. The last line has no next
    // row, so further down it ends on its own row at column 32767.
    EXPECT_EQ(session_selection.end_row, r + 1);
    EXPECT_EQ(session_selection.end_column, 0);
    RECT box;
    EXPECT_EQ(selection_screen_rect(pane, &box), 0) << "two rows have no one rectangle";
    long last = session.line_count - 1;
    select_line_at(pane, LPARAM(uint32_t(int(last - top()) * session_row_height + 2) << 16));
    EXPECT_EQ(session_selection.start_row, last);
    EXPECT_EQ(session_selection.end_row, last);
    EXPECT_EQ(session_selection.end_column, 32767) << "the last line to its end";
    session_selection = {2, r, 5, r, 0};
    ASSERT_EQ(selection_screen_rect(pane, &box), 1);
    POINT a = at(r, 2);
    EXPECT_EQ(box.left, a.x - 1);
    EXPECT_EQ(box.top, a.y - 1);
    EXPECT_EQ(box.right - box.left, 3 * session_cell_width);
    EXPECT_EQ(box.bottom - box.top, session_row_height);
    // a point below the log is held to its last line when asked
    POINT p{5 * session_cell_width + 1, 40 * session_row_height};
    text_cell cell{};
    // Only the returned row is held to the log: p comes back as the plain cell position, still 40
    // rows down.
    EXPECT_EQ(point_to_text_cell(pane, &p, &cell, true), last);
    EXPECT_EQ(cell.column, 5);
    EXPECT_EQ(p.x, 5);
    EXPECT_EQ(p.y, 40);
}

TEST(MouseSelectLines, TheSelectionFollowsADeletedLine) {
    // Taking out row 7, the end of {3, 5, 8, 7}, moves the end to row 6 and to column 32767, the
    // end of that line. Taking out row 2 moves both ends up by one, row 6 only the lower end, and
    // the columns stay.
    struct row_case {
        const char* what;
        session_selection_record before;
        long deleted;
        session_selection_record after;
    } cases[] = {
        {"the one row it lay on", {3, 5, 8, 5, 0}, 5, {0, 5, 0, 5, 0}},
        {"a row above it", {3, 5, 8, 7, 0}, 2, {3, 4, 8, 6, 0}},
        {"its start row", {3, 5, 8, 7, 0}, 5, {0, 4, 8, 6, 0}},
        {"its end row", {3, 5, 8, 7, 0}, 7, {3, 5, 32767, 6, 0}},
        {"a row between", {3, 5, 8, 7, 0}, 6, {3, 5, 8, 6, 0}},
        {"a row below it", {3, 5, 8, 7, 0}, 9, {3, 5, 8, 7, 0}},
        {"the end row of two, swapping the columns", {9, 5, 2, 6, 0}, 6, {9, 5, 32767, 5, 0}},
        {"kept from its anchor first", {8, 7, 3, 5, 0}, 2, {8, 6, 3, 4, 0}},
    };
    for (const row_case& c : cases) {
        session_selection = c.before;
        // The call reports 1 for every row here, even when the deleted line is below and nothing
        // changes. The start may lie after the end, as in the last case, and keeps that order.
        EXPECT_EQ(selection_line_deleted(c.deleted), 1) << c.what;
        const session_selection_record& s = session_selection;
        EXPECT_EQ(s.start_column, c.after.start_column) << c.what;
        EXPECT_EQ(s.start_row, c.after.start_row) << c.what;
        EXPECT_EQ(s.end_column, c.after.end_column) << c.what;
        EXPECT_EQ(s.end_row, c.after.end_row) << c.what;
    }
    // No fixture here, so the shared selection is emptied by hand for the tests that follow.
    session_selection = {};
}

}  // namespace mouse_select_test
