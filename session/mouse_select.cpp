// Mouse selection and text drag in the session pane (into the pane itself
// or into an edit window), beside the key-driven selections of
// session_select: both keep session_selection, in log rows.
#include "mouse_select.h"
#include <cstdlib>
#include <string>
#include <vector>
#include "editor.h"
#include "session_find.h"
#include "session_fonts.h"
#include "session_frame.h"
#include "session_input.h"
#include "session_log.h"
#include "session_paste.h"
#include "session_select.h"
#include "../gui/command_checks.h"
#include "../gui/hwnd_data.h"
#include "../platform/dialogs/questions.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/message_beep.h"
#include "../platform/windows/window_extras.h"

// Runs a mouse press in the session pane as a modal operation: the window's procedure is swapped
// for extend_proc or drag_proc, and a message loop inside selection_mouse_start turns until
// end_operation puts the old procedure back. A selection grows between a fixed anchor and the cell
// under the mouse, while a drag leaves the selection alone until the text is dropped or the drag
// ends. The state is shared by the whole process, in run, anchor and last_mouse, so one operation
// runs at a time. Log rows count from the oldest line, but session.current_line and
// session_selection_covers count from the newest, and line_of_row converts between them.
bool (*selection_mouse_idle)() = nullptr;

namespace {

// Stands for the end of a line where a selection cannot end at column 0 of a following row.
constexpr long LAST_COLUMN = 32767;

// The order is shared with cursor_names and run.cursors, which are indexed by these values.
enum { CUR_MOVE, CUR_COPY, CUR_NMOVE, CUR_NCOPY, CUR_CLIP, CURSOR_COUNT };
const char16_t* const cursor_names[CURSOR_COUNT] = {u"SelMove", u"SelCopy", u"SelNMove", u"SelNCopy", u"SelClip"};

// The one mouse operation of the process.
struct mouse_run {
    WNDPROC replaced = nullptr;   // non-null while it runs
    HWND window = 0;
    bool drag = false;
    bool caret_kept = false;      // the caret's place at the start of a drag
    text_cell caret_start{};
    HCURSOR cursors[CURSOR_COUNT] = {};
};
mouse_run run;
// The anchor is the end of the selection that stays put. last_mouse is the cell of the latest
// extend_to, from which the scroll handlers step on and the next repaint starts.
text_cell anchor{}, last_mouse{};

// Never below 1, because the cell sizes are divisors wherever pixels become cells.
int cell_width() { return session_cell_width > 0 ? session_cell_width : 1; }
int row_height() { return session_row_height > 0 ? session_row_height : 1; }
// The log row on the pane's first row.
long top_row() { return session.line_count - session.rows - session.bottom_line; }
long last_row() { return session.line_count > 0 ? session.line_count - 1 : 0; }
long line_of_row(long row) { return session.line_count - row - 1; }

bool empty(const session_selection_record& s) { return s.start_row == s.end_row && s.start_column == s.end_column; }

// Pane rows r0..r1 (log rows) are painted again.
void invalidate_rows(HWND w, long r0, long r1) {
    // The rows may come in either order, since key-driven selections can be stored with their end
    // before their start.
    if (r0 > r1) { long t = r0; r0 = r1; r1 = t; }
    long first = r0 - top_row(), last = r1 - top_row();
    if (last < 0 || first >= session.rows) return;
    if (first < 0) first = 0;
    if (last >= session.rows) last = session.rows - 1;
    RECT c;
    GetClientRect(w, &c);
    // With the top row at 60 and rows 16 pixels high, log rows 62 to 63 are pane rows 2 to 3, so
    // pixels 32 to 64 are painted.
    RECT r{0, int(first) * row_height(), c.right, int(last + 1) * row_height()};
    InvalidateRect(w, &r, 0);
    session.redraw = 1;
}

// One rectangle covers both the old and the new block, so cells that left the selection are
// repainted too. It takes each block's start as its smaller corner, which extend_to ensures. The
// right edge goes one cell past the end column.
void invalidate_block(HWND w, const session_selection_record& a, const session_selection_record& b) {
    long r0 = a.start_row < b.start_row ? a.start_row : b.start_row;
    long r1 = a.end_row > b.end_row ? a.end_row : b.end_row;
    long c0 = a.start_column < b.start_column ? a.start_column : b.start_column;
    long c1 = a.end_column > b.end_column ? a.end_column : b.end_column;
    long t = top_row();
    RECT r{int((c0 - session.left_column) * cell_width()) - 1, int((r0 - t) * row_height()),
           int((c1 - session.left_column + 1) * cell_width()), int((r1 - t + 1) * row_height())};
    InvalidateRect(w, &r, 0);
    session.redraw = 1;
}

// Points left of or above the pane count as its first column or row. Nothing is held at the other
// end: below the last line the row exceeds last_row(), and callers that need a real line use
// limited_cell.
text_cell cell_at(POINT p) {
    long x = p.x / cell_width(), y = p.y / row_height();
    if (x < 0) x = 0;
    if (y < 0) y = 0;
    return text_cell{x + session.left_column, y + top_row()};
}

// Rebuilds the selection from the anchor and c rather than adjusting it, so the mouse may cross
// the anchor freely. With the anchor at column 5 of row 10 and c at column 2 of row 12, a block
// covers columns 2 to 5 of rows 10 to 12, while a running selection goes from column 5 of row 10
// to column 2 of row 12.
void extend_to(HWND w, text_cell c, bool repaint) {
    session_selection_record old = session_selection;
    session_selection_record& s = session_selection;
    if (s.block) {
        s.start_column = c.column < anchor.column ? c.column : anchor.column;
        s.end_column = c.column < anchor.column ? anchor.column : c.column;
        s.start_row = c.row < anchor.row ? c.row : anchor.row;
        s.end_row = c.row < anchor.row ? anchor.row : c.row;
    } else if (c.row < anchor.row || (c.row == anchor.row && c.column < anchor.column)) {
        s.start_column = c.column, s.start_row = c.row, s.end_column = anchor.column, s.end_row = anchor.row;
    } else {
        s.start_column = anchor.column, s.start_row = anchor.row, s.end_column = c.column, s.end_row = c.row;
    }
    if (s.start_column < 0) s.start_column = 0;
    if (s.start_row < 0) s.start_row = 0;
    if (s.end_column < 0) s.end_column = 0;
    if (s.end_row < 0) s.end_row = 0;
    if (s.end_row < s.start_row) { long t = s.end_row; s.end_row = s.start_row; s.start_row = t; }
    // Holding rows at 0 can bring both ends onto one row in the wrong order: column 9 of row -1 to
    // column 3 of row 0 becomes columns 9 to 3 of row 0, swapped here to 3 to 9.
    if (s.start_row == s.end_row && s.end_column < s.start_column) {
        long t = s.end_column; s.end_column = s.start_column; s.start_column = t;
    }
    if (repaint && !(empty(old) && empty(s))) {
        // A changed block alters columns on all its rows, but a running selection changes only
        // between the previous mouse row and the new one.
        if (s.block) invalidate_block(w, old, s);
        else invalidate_rows(w, last_mouse.row, c.row);
        UpdateWindow(w);
    }
    // Set after the repaint, which still needs the previous mouse row.
    last_mouse = c;
}

// Holds the cell to the log's rows and to column 0 or more. The line edit is ended while
// current_line still names the line being left.
void move_caret_to(text_cell c) {
    if (c.row > last_row()) c.row = last_row();
    if (c.row < 0) c.row = 0;
    session_end_line_edit();
    session.current_line = line_of_row(c.row);
    session.caret_column = c.column < 0 ? 0 : c.column;
    session.redraw = 1;
}

// The caret as a log cell, undoing the conversion move_caret_to makes.
text_cell caret_cell() { return text_cell{session.caret_column, session.line_count - session.current_line - 1}; }

bool ctrl_down() { return GetKeyState(VK_CONTROL) < 0; }

// Each half is sign-extended, because a captured mouse reports negative coordinates left of or
// above the window: 0xFFFE is -2, not 65534.
POINT client_point(LPARAM lp) { return POINT{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))}; }

// The edit window (kind 2) whose window on the layer is w; null for others.
edit_window* edit_window_of(HWND w) {
    for (int i = 0; w && i < editor_window_count(); i++) {
        edit_window* e = editor_window_at(i);
        if (e && HWND(e->handle) == w && e->text.window_kind == WK_EDIT) return e;
    }
    return nullptr;
}

// An edit window's cell under a client point, in its document (rows from 0,
// held to its last line).
text_cell edit_cell_at(const edit_window* e, POINT p) {
    long x = p.x / cell_width(), y = p.y / row_height();
    text_cell c{(x < 0 ? 0 : x) + e->text.left, (y < 0 ? 0 : y) + e->text.top};
    // An empty document gives -1 here, and the row is then held at 0.
    long last = edit_line_count(&e->text) - 1;
    if (c.row > last) c.row = last < 0 ? 0 : last;
    return c;
}

text_cell limited_cell(POINT client) {
    text_cell c = cell_at(client);
    if (c.row > last_row()) c.row = last_row();
    return c;
}

// The caret two pixels wide at the cell under a client point of the target.
void show_drop_caret(HWND target, POINT client) {
    // A thread's queue has one caret, and creating a new one destroys the last, so this can run on
    // each mouse move and with a different target.
    CreateCaret(target, 0, 2, row_height());
    if (const edit_window* e = edit_window_of(target)) {
        text_cell c = edit_cell_at(e, client);
        // The cell is turned back into pixels, so the caret snaps to a cell's left edge instead of
        // following the pointer.
        SetCaretPos(int((c.column - e->text.left) * cell_width()), int((c.row - e->text.top) * row_height()));
    } else {
        text_cell c = limited_cell(client);
        SetCaretPos(int((c.column - session.left_column) * cell_width()), int((c.row - top_row()) * row_height()));
    }
    ShowCaret(target);
}

// The session's selected text typed into an edit window at the cell under
// a client point, its lines apart at CR LF; the session keeps its text.
bool drop_into_editor(edit_window* e, POINT client) {
    size_t n = 0;
    // The buffer belongs to the caller and is freed once its characters are copied into lines.
    char32_t* text = session_selection_text(&n);
    if (!text) return false;
    // Starts with one empty line so that lines.back() is valid from the first character; text
    // without a line end stays a single line.
    std::vector<std::u32string> lines(1);
    for (size_t i = 0; i < n; i++) {
        // Only the pair CR LF splits: "ab", CR, LF, "cd" gives two lines, while a CR or LF on its
        // own stays in its line as a character.
        if (text[i] == U'\r' && i + 1 < n && text[i + 1] == U'\n') {
            lines.emplace_back();
            i++;
        } else {
            lines.back() += text[i];
        }
    }
    free(text);
    text_cell c = edit_cell_at(e, client);
    // The paste call is given no position, so the document's cursor is put at the drop cell first.
    e->text.cursor_row = c.row;
    e->text.cursor_column = c.column;
    edit_paste_characters(&e->text, lines, session_selection.block != 0);
    if (HWND w = HWND(e->handle)) InvalidateRect(w, nullptr, 1);
    return true;
}

// Drops the dragged text at a screen point; true when it was dropped.
bool selection_drop(HWND source, HWND target, POINT screen) {
    // Tested before target, which end_operation leaves null for such an object because
    // drop_target_window accepts only the pane and edit windows.
    if (clipboard_drop_target(WindowFromPoint(screen))) {
        session_selection_command(-32);   // CP: the text goes on the clipboard
        return true;
    }
    if (!target) {
        MessageBeep(MB_OK);
        return false;
    }
    POINT p = screen;
    ScreenToClient(target, &p);
    // text taken from the session is copied: the log keeps what was run
    if (target != source) {
        edit_window* e = edit_window_of(target);
        return e && drop_into_editor(e, p);
    }
    text_cell c = limited_cell(p);
    // Text dropped on its own selection is not pasted. The false answer lets end_operation treat
    // the release like a click, moving the caret there and clearing the selection.
    if (session_selection_covers(line_of_row(c.row), c.column)) return false;
    // The text is fetched before the caret moves and the paste changes the log, and a failed fetch
    // leaves the caret where it was.
    size_t n = 0;
    char32_t* text = session_selection_text(&n);
    if (!text) return false;
    move_caret_to(c);
    session_paste_text(text, n);
    free(text);
    return true;
}

// Ends the running operation and does nothing when there is none. A msg of 0 means it was given
// up: nothing is dropped or extended, and lp is not used as a position. Any other msg takes lp as
// the client point of the release.
void end_operation(HWND w, unsigned msg, LPARAM lp) {
    if (!run.replaced) return;
    bool drag = run.drag, dropped = false, same_window = false;
    POINT client = client_point(lp), screen = client;
    ClientToScreen(w, &screen);
    if (msg) {
        same_window = WindowFromPoint(screen) == w;
        if (drag) {
            HWND under = WindowFromPoint(screen);
            dropped = selection_drop(w, drop_target_window(under, screen) ? under : 0, screen);
        } else if (same_window) {
            extend_to(w, cell_at(client), true);
        }
    }
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(run.replaced));
    // This also ends the loop in selection_mouse_start and makes selection_mouse_running answer
    // false.
    run.replaced = nullptr;
    SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
    for (HCURSOR& c : run.cursors) {
        if (c) DestroyCursor(c);
        c = 0;
    }
    // Comes after the procedure is restored, so the WM_CAPTURECHANGED it sends reaches the
    // window's own procedure.
    ReleaseCapture();
    // After a successful drop the caret and selection stay as the drop left them; the rest serves
    // plain selections and drags that dropped nothing.
    if (dropped) return;
    // During the drag the caret may have been destroyed or given to another window. The new one
    // stays hidden until ShowCaret below, after it has been placed.
    if (drag) CreateCaret(w, 0, 2, row_height());
    // A release over the pane puts the caret at that cell, even after a refused drop. A drag that
    // ended elsewhere or was given up returns it to where it stood at the first move.
    if (msg && same_window) move_caret_to(limited_cell(client));
    else if (drag && run.caret_kept) move_caret_to(run.caret_start);
    if (drag) {
        selection_clear(w, true, true);
        ShowCaret(w);
    }
}

// Hands a message on to the procedure that was replaced. Once the operation has ended there is
// none to call, so the default procedure answers.
LRESULT pass(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    return run.replaced ? CallWindowProcW(run.replaced, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// The window's procedure while a selection grows. Keys other than Esc are swallowed, and a new
// left press ends the selection just as a release does.
LRESULT extend_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) end_operation(w, 0, 0);
            return 0;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_LBUTTONDOWN:
            end_operation(w, msg, lp);
            return 0;
        case WM_TIMER:
            // Other timers of the window go on to its own procedure.
            if (wp != SELECT_TIMER) break;
            {
                POINT p;
                // The position is polled because a mouse held still outside the pane sends no
                // moves, yet the pane has to keep scrolling.
                GetCursorPos(&p);
                ScreenToClient(w, &p);
                extend_to(w, cell_at(p), true);
                UpdateWindow(w);
                RECT c;
                GetClientRect(w, &c);
                // Sent to this same window, so it arrives at the scroll cases below, which let the
                // replaced procedure scroll and then extend the selection by one step.
                if (p.x < c.left) SendMessageW(w, WM_HSCROLL, SB_LINELEFT, 0);
                else if (p.x >= c.right) SendMessageW(w, WM_HSCROLL, SB_LINERIGHT, 0);
                if (p.y < c.top) SendMessageW(w, WM_VSCROLL, SB_LINEUP, 0);
                else if (p.y >= c.bottom) SendMessageW(w, WM_VSCROLL, SB_LINEDOWN, 0);
            }
            return 0;
        case WM_HSCROLL: {
            long before = session.left_column;
            LRESULT r = pass(w, msg, wp, lp);
            unsigned code = unsigned(wp & 0xFFFF);
            // The selection grows only if the pane really moved, so at the end of the scroll range
            // it stays as it is.
            if (session.left_column != before && (code == SB_LINELEFT || code == SB_LINERIGHT)) {
                text_cell c = last_mouse;
                c.column += code == SB_LINELEFT ? -1 : 1;
                extend_to(w, c, false);
                UpdateWindow(w);
            }
            return r;
        }
        case WM_VSCROLL: {
            long before = session.bottom_line;
            LRESULT r = pass(w, msg, wp, lp);
            unsigned code = unsigned(wp & 0xFFFF);
            if (session.bottom_line != before && (code == SB_LINEUP || code == SB_LINEDOWN)) {
                text_cell c = last_mouse;
                // One line of scrolling moves the mouse's cell by one log row, held to the last
                // row when going down.
                c.row += code == SB_LINEUP ? -1 : 1;
                if (c.row > last_row()) c.row = last_row();
                extend_to(w, c, true);
                UpdateWindow(w);
            }
            return r;
        }
        case WM_MOUSEMOVE: {
            SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_IBEAM)));
            POINT p = client_point(lp);
            RECT c;
            GetClientRect(w, &c);
            // The point is held inside the pane, so a move selects only visible cells: in a pane
            // 640 pixels wide, x 700 becomes 639. Going beyond the edge is left to the timer.
            if (p.x < c.left) p.x = c.left;
            if (p.x >= c.right) p.x = c.right - 1;
            if (p.y < c.top) p.y = c.top;
            if (p.y >= c.bottom) p.y = c.bottom - 1;
            extend_to(w, cell_at(p), true);
            return 0;
        }
        case SELECT_QUERY: return 1;
        default: break;
    }
    return pass(w, msg, wp, lp);
}

// The window's procedure while text is dragged. Each move picks the cursor and shows a caret where
// the text would land; the text itself moves only in end_operation.
LRESULT drag_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_MOUSEMOVE: {
            POINT screen = client_point(lp);
            ClientToScreen(w, &screen);
            HWND under = WindowFromPoint(screen);
            // Taken on the first move, before the caret is moved to a target or destroyed. A press
            // released without moving leaves caret_kept false.
            if (!run.caret_kept) {
                run.caret_start = caret_cell();
                run.caret_kept = true;
            }
            bool clip = clipboard_drop_target(under);
            HWND target = clip ? under : drop_target_window(under, screen) ? under : 0;
            bool copy = w == session_pane() || ctrl_down();
            SetCursor(run.cursors[target ? (copy ? CUR_COPY : CUR_MOVE) : (copy ? CUR_NCOPY : CUR_NMOVE)]);
            // A clipboard object accepts the drop but has no text position, so it gets the
            // accepting cursor without a caret.
            if (!target || clip) {
                DestroyCaret();
            } else {
                POINT p = screen;
                ScreenToClient(target, &p);
                show_drop_caret(target, p);
            }
            return 0;
        }
        case WM_LBUTTONUP:
            end_operation(w, msg, lp);
            return 0;
        case WM_KEYDOWN:
            if (wp == VK_ESCAPE) end_operation(w, 0, 0);
            return 0;
        case SELECT_QUERY: return 1;
        default: break;
    }
    return pass(w, msg, wp, lp);
}

}  // namespace

// The log cell is worked out before the point is held at 0, so the two can differ outside the
// pane. With cells of 8 by 16, left column 3 and top row 60, the point 20, 40 becomes pane cell 2,
// 2 and log cell 5, 62.
long point_to_text_cell(HWND, POINT* p, text_cell* absolute, bool limit) {
    long x = p->x / cell_width(), y = p->y / row_height();
    text_cell c{x + session.left_column, y + top_row()};
    if (limit && c.row > last_row()) c.row = last_row();
    if (absolute) *absolute = c;
    p->x = int(x < 0 ? 0 : x);
    p->y = int(y < 0 ? 0 : y);
    return c.row;
}

void selection_clear(HWND w, bool repaint, bool update) {
    if (session_selection_empty()) return;
    if (repaint) {
        // The rows are kept first, because clearing the record loses what has to be repainted.
        long r0 = session_selection.start_row, r1 = session_selection.end_row;
        session_selection_clear();
        invalidate_rows(w, r0, r1);
        if (update) UpdateWindow(w);
        return;
    }
    session_selection_clear();
}

void select_line_at(HWND w, LPARAM lp) {
    selection_clear(w, true, false);
    long row = client_point(lp).y / row_height() + top_row();
    if (row < 0 || row > last_row() || session.line_count <= 0) return;
    // The last line has no next row to end on, so its selection runs to LAST_COLUMN instead.
    if (row == last_row()) session_selection = {0, row, LAST_COLUMN, row, 0};
    else session_selection = {0, row, 0, row + 1, 0};
    anchor = text_cell{0, row};
    invalidate_rows(w, row, row + 1);
}

int selection_line_deleted(long row) {
    session_selection_record& s = session_selection;
    // key-driven selections keep their anchor first: work in reading order
    bool reversed = s.start_row > s.end_row || (s.start_row == s.end_row && s.start_column > s.end_column);
    long r0 = reversed ? s.end_row : s.start_row, c0 = reversed ? s.end_column : s.start_column;
    long r1 = reversed ? s.start_row : s.end_row, c1 = reversed ? s.start_column : s.end_column;
    // The selection lay wholly on the deleted row, so it becomes empty.
    if (r0 == r1 && r0 == row) {
        c0 = c1 = 0;
    } else if (row <= r0) {
        if (row == r0) c0 = 0;
        r0--, r1--;
    } else if (row <= r1) {
        // The end row is gone, so the selection runs to the end of the row before it: rows 5 to 8
        // without row 8 become 5 to 7. Deleting row 6 instead also gives 5 to 7 but keeps the end
        // column.
        if (row == r1) c1 = LAST_COLUMN;
        r1--;
    }
    if (r0 < 0) r0 = 0;
    if (r1 < 0) r1 = 0;
    if (r0 == r1 && c1 < c0) { long t = c0; c0 = c1; c1 = t; }
    // Written back in the direction it was stored, so a key-driven selection keeps its anchor
    // first.
    if (reversed) s.start_row = r1, s.start_column = c1, s.end_row = r0, s.end_column = c0;
    else s.start_row = r0, s.start_column = c0, s.end_row = r1, s.end_column = c1;
    return 1;
}

// The end column is not included: with cells 8 pixels wide and left column 0, columns 2 to 5 span
// pixels 16 to 40. The columns are ordered first, since a key-driven selection may run backwards.
int selection_screen_rect(HWND w, RECT* out) {
    const session_selection_record& s = session_selection;
    if (session_selection_empty() || s.start_row != s.end_row) return 0;
    long c0 = s.start_column < s.end_column ? s.start_column : s.end_column;
    long c1 = s.start_column < s.end_column ? s.end_column : s.start_column;
    long y = s.start_row - top_row();
    POINT a{int((c0 - session.left_column) * cell_width()), int(y * row_height())};
    POINT b{int((c1 - session.left_column) * cell_width()), int((y + 1) * row_height())};
    ClientToScreen(w, &a);
    ClientToScreen(w, &b);
    *out = RECT{a.x, a.y, b.x, b.y};
    return 1;
}

bool clipboard_drop_target(HWND w) {
    int n = w ? int(hwnd_data_find(w, HWD_OBJECT)) : 0;
    return n > 0 && object_bound_to_command(n, SESSION_COPY_COMMAND);
}

bool drop_target_window(HWND w, POINT screen) {
    // the session, or an edit window that takes input
    const edit_window* e = w && w != session_pane() ? edit_window_of(w) : nullptr;
    if (!w || (w != session_pane() && (!e || e->text.read_only))) return false;
    // The window itself is asked what lies at the point, which rules out its scroll bars and
    // frame. The message takes screen coordinates, packed as 16-bit halves so that negative ones
    // survive.
    return SendMessageW(w, WM_NCHITTEST, 0, LPARAM(uint32_t(uint16_t(screen.x)) | uint32_t(uint16_t(screen.y)) << 16)) ==
           HTCLIENT;
}

bool selection_mouse_running() { return run.replaced != nullptr; }

// Stays in its own message loop until the operation ends, so the caller resumes only when the
// selection or drag is over. A left press on selected text drags it; any other press replaces the
// selection with an empty one at the cell.
int selection_mouse_start(HWND w, unsigned msg, POINT p, bool block) {
    HMODULE self = GetModuleHandleW(nullptr);
    HCURSOR loaded[CURSOR_COUNT];
    for (int i = 0; i < CURSOR_COUNT; i++) loaded[i] = LoadCursorW(self, cursor_names[i]);
    text_cell c = cell_at(p);
    bool drag = msg == WM_LBUTTONDOWN && !session_selection_empty() &&
                session_selection_covers(line_of_row(c.row), c.column);
    if (drag) {
        anchor = c;
    } else {
        selection_clear(w, true, true);
        session_selection = {c.column, c.row, c.column, c.row, block ? 1 : 0};
        anchor = last_mouse = c;
    }
    // one operation at a time: an older one gives its window back first
    if (run.replaced) {
        if (IsWindow(run.window)) SetWindowLongPtrW(run.window, GWLP_WNDPROC, intptr_t(run.replaced));
        run.replaced = nullptr;
        ReleaseCapture();
    }
    for (int i = 0; i < CURSOR_COUNT; i++) run.cursors[i] = loaded[i];
    run.window = w;
    run.drag = drag;
    run.caret_kept = false;
    // The procedure returned here is the one to restore, and its being non-null marks the
    // operation as running.
    run.replaced = WNDPROC(SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(drag ? drag_proc : extend_proc)));
    SetCapture(w);
    SetTimer(w, SELECT_TIMER, SELECT_TIMER_MS, nullptr);
    MSG m;
    // Also stops when a newer operation, started from a dispatched message, has taken over another
    // window.
    while (run.replaced && run.window == w) {
        // A destroyed window has no procedure to restore, so the state is simply dropped.
        if (!IsWindow(w)) {
            run.replaced = nullptr;
            break;
        }
        if (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
            continue;
        }
        if (selection_mouse_idle && selection_mouse_idle()) continue;
        // no more input: a selection stays as the mouse left it, a drag is given up
        if (drag) {
            end_operation(w, 0, 0);
        } else {
            POINT at;
            GetCursorPos(&at);
            ScreenToClient(w, &at);
            // Packed the way client_point unpacks it, so a mouse outside the window keeps its
            // negative coordinates.
            end_operation(w, WM_LBUTTONUP, LPARAM(uint32_t(uint16_t(at.x)) | uint32_t(uint16_t(at.y)) << 16));
        }
    }
    if (IsWindow(w)) KillTimer(w, SELECT_TIMER);
    SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
    return 1;
}
