// The trace, stop and monitor column, the mouse-tracking gesture it runs
// on, and the small callbacks of the line-marker, syntax and outline columns.
#include "gutters.h"

#include "../apl/dudav/src/config.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

// Decides which marks the gutter offers, turns a press in the mark column into a changed line, and
// supplies small geometry and text helpers for the columns beside it. A press is hit-tested and
// then followed by a tracking gesture: tracking_proc replaces the window's procedure, messages are
// pumped until the gesture ends, and the old procedure is put back. A single track record holds
// the gesture, so one runs at a time. The slot's state travels back to the click handler through
// marks_gesture_state, which the enter and leave callbacks flip.
uint32_t marks_shown = 224;
bool tracking_active = false;
bool marks_gesture_state = false;

namespace {

bool marks_loaded = false;
constexpr int OUTLINE_BOX = 10;   // the box's side in pixels

struct tracking {
    HWND window;
    RECT rect;
    unsigned mode;
    tracking_fn enter, leave, up, down, move;
    void* data;
    WNDPROC previous;
    bool inside;
} track;

// The words are signed: with the mouse captured, a point left of or above the window is negative,
// and 0xFFFF must read as -1, not 65535.
POINT client_point(LPARAM lp) { return POINT{int(int16_t(lp & 0xFFFF)), int(int16_t((lp >> 16) & 0xFFFF))}; }

bool in(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

LRESULT tracking_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // A local copy, so that pass still reaches the right procedure after a callback has ended this
    // gesture and perhaps filled track for another.
    WNDPROC previous = track.previous;
    auto pass = [&] { return previous ? CallWindowProcW(previous, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp); };
    switch (msg) {
        case TRACK_START: {
            // Capture keeps the moves and the button release coming here when the pointer is
            // outside the window.
            SetCapture(w);
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            // TRACK_START carries no position, so the cursor is asked. A wrong starting value
            // would make the first move report a false enter or leave.
            track.inside = in(track.rect, p);
            tracking_active = true;
            if ((track.mode & TRACK_ENTER_AT_START) && track.inside && track.enter &&
                track.enter(w, &track.rect, p, track.data))
                rect_tracking_end();
            return pass();
        }
        case WM_MOUSEMOVE: {
            POINT p = client_point(lp);
            bool now = in(track.rect, p);
            int stop = 0;
            if (track.inside && !now && track.leave) stop = track.leave(w, &track.rect, p, track.data);
            if (!track.inside && now && track.enter) stop = track.enter(w, &track.rect, p, track.data);
            // Updated after both tests, so that one move can cause a leave or an enter but not
            // both. A callback that answers non-zero ends the gesture and skips the move callback.
            track.inside = now;
            if (!stop && track.move) stop = track.move(w, &track.rect, p, track.data);
            if (stop) rect_tracking_end();
            if (track.mode & TRACK_EAT_MOVES) return 1;
            return pass();
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN: {
            POINT p = client_point(lp);
            if (in(track.rect, p) && track.down) {
                // A down callback answering 0 lets the press through to the old procedure and the
                // gesture goes on; any other answer ends it and swallows the press.
                if (!track.down(w, &track.rect, p, track.data)) return pass();
                rect_tracking_end();
            }
            return 0;
        }
        case WM_RBUTTONUP:
            return 0;
        case WM_LBUTTONUP: {
            POINT p = client_point(lp);
            // The up callback runs only for a release inside the rectangle; a release anywhere
            // ends the gesture and then still goes to the old procedure.
            if (in(track.rect, p) && track.up) track.up(w, &track.rect, p, track.data);
            rect_tracking_end();
            return previous ? CallWindowProcW(previous, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
        case TRACK_END:
            ReleaseCapture();
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(previous));
            tracking_active = false;
            return 1;
        default:
            return pass();
    }
}

int flip(HWND, const RECT*, POINT, void* data) {
    bool* state = static_cast<bool*>(data);
    *state = !*state;
    return 0;
}

}  // namespace

void marks_load() {
    if (marks_loaded) return;
    const char16_t* v = config_value(u"TraceStopMonitor");
    uint32_t n = 0;
    bool any = false;
    // Reads leading digits and stops at anything else. The bound is tested before each digit, so n
    // cannot pass 999999 or overflow.
    for (; v && *v >= u'0' && *v <= u'9' && n < 100000; v++, any = true) n = n * 10 + uint32_t(*v - u'0');
    marks_shown = any ? n : 7;
    marks_loaded = true;
}

void marks_forget() {
    marks_loaded = false;
    marks_shown = 224;
}

int marks_offered() {
    marks_load();
    return ((marks_shown & MARK_TRACE) != 0) + ((marks_shown & MARK_STOP) != 0) + ((marks_shown & MARK_MONITOR) != 0);
}

int marks_column_width(int cell_width, bool preview_or_edit_only) {
    if (preview_or_edit_only) return 0;
    int c = cell_width > 0 ? cell_width : 1;
    // Rounds up so the last slot fits: three marks in cells of 8 pixels need (30 + 7) / 8 = 4
    // cells.
    return (MARK_SLOT_PIXELS * marks_offered() + c - 1) / c;
}

uint32_t marks_hit_test(uint32_t line_marks, int x, int window_kind, bool starts_level) {
    marks_load();
    if (line_marks == ~0u || x < 0) return 0;
    uint32_t candidate = 0;
    if (line_marks & (MARKS_STOP_ONLY_LINE | MARKS_CODE_LINE)) {
        // Only offered marks take up a slot. With trace hidden, x = 14 gives n = 1: trace is
        // skipped, stop counts n down to 0, and monitor is the answer.
        int n = x / MARK_SLOT_PIXELS;
        for (uint32_t m : {MARK_TRACE, MARK_STOP, MARK_MONITOR}) {
            if (!(marks_shown & m)) continue;
            if (n-- == 0) {
                candidate = m;
                break;
            }
        }
    }
    if (!(line_marks & MARKS_STOP_ONLY_LINE)) return candidate;
    if (candidate != MARK_STOP) return 0;
    if (window_kind == 1 && !starts_level) return 0;
    return candidate;
}

void marks_toggle_shown(int command) {
    marks_load();
    if (command < 16635 || command > 16637) return;
    // The commands follow the order of the bits: 16636 shifts 0x20 by one and flips 0x40.
    marks_shown ^= MARK_TRACE << (command - 16635);
    // the store itself writes nothing in run-time mode
    settings_write_int(u"TraceStopMonitor", int(marks_shown));
}

void marks_menu_checks(HMENU menu) {
    marks_load();
    for (int i = 0; i < 3; i++)
        CheckMenuItem(menu, unsigned(16635 + i),
                      MF_BYCOMMAND | ((marks_shown & (MARK_TRACE << i)) ? MF_CHECKED : MF_UNCHECKED));
}

void rect_tracking_start(HWND w, const RECT& r, unsigned mode, tracking_fn enter, tracking_fn leave,
                         tracking_fn button_up, tracking_fn button_down, tracking_fn move, void* data) {
    if (tracking_active || !IsWindow(w)) return;
    track = tracking{w, r, mode, enter, leave, button_up, button_down, move, data, nullptr, false};
    // The old procedure is stored before the new one goes in, because tracking_proc reads it from
    // its first message on.
    track.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&tracking_proc));
    SendMessageW(w, TRACK_START, 0, 0);
    // The caller gets control back while the gesture still runs, so data must stay valid until it
    // ends.
    if (mode & TRACK_NO_WAIT) return;
    MSG m;
    // Blocks the caller but keeps every window of the thread served, until TRACK_END clears the
    // flag or GetMessageW reports quit or an error.
    while (tracking_active && GetMessageW(&m, 0, 0, 0) > 0) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
    if (tracking_active) rect_tracking_end();   // the queue ended first
}

void rect_tracking_end() {
    if (tracking_active && IsWindow(track.window)) SendMessageW(track.window, TRACK_END, 0, 0);
    // Cleared here as well, since a window that is already gone cannot handle TRACK_END.
    tracking_active = false;
}

void marks_column_left_click(HWND w, const RECT& column, int x, int y, int row_height, int window_kind,
                             bool starts_level, const marks_line_access& lines) {
    if (row_height <= 0) return;
    long row = y / row_height;
    uint32_t g = lines.get(lines.ctx, row);
    uint32_t m = marks_hit_test(g, x - column.left, window_kind, starts_level);
    if (!m) return;
    // Rounds down to the slot's edge: a column at 5 and a press at 27 give 5 + 22 / 10 * 10 = 25.
    int slot_left = column.left + ((x - column.left) / MARK_SLOT_PIXELS) * MARK_SLOT_PIXELS;
    RECT slot{slot_left, int(row) * row_height, slot_left + MARK_SLOT_PIXELS, int(row + 1) * row_height};
    bool was = (g & m) != 0;
    // The press itself counts as the first flip, because mode 0 does not call enter at the start.
    // Each leave flips back and each return flips again, so the final state tells whether the
    // release came inside.
    marks_gesture_state = !was;
    InvalidateRect(w, &slot, 0);
    if (!tracking_active) rect_tracking_start(w, slot, 0, flip, flip, nullptr, nullptr, nullptr, &marks_gesture_state);
    // The other marks in g are kept, and a gesture that ended outside writes nothing.
    if (marks_gesture_state != was) lines.set(lines.ctx, row, marks_gesture_state ? (g | m) : (g & ~m));
    InvalidateRect(w, &slot, 0);
}

int line_marker_width() { return 1; }

int syntax_column_width(bool preview_or_edit_only) { return preview_or_edit_only ? 0 : 1; }

bool syntax_bar_shown(bool code_line, bool checked_clean) { return code_line && !checked_clean; }

std::u16string syntax_tooltip(bool code_line, bool checked_clean, const std::u16string& messages) {
    if (!syntax_bar_shown(code_line, checked_clean)) return u"";
    std::u16string t = u"Optimisation failed:\n" + messages;
    if (t.size() > 255) t.resize(255);   // 256 units with the terminator
    return t;
}

int cells_for_ten_pixels(int cell_width) {
    int c = cell_width > 0 ? cell_width : 1;
    return (c + 10) / c;
}

POINT line_marker_origin(int cell_right, int row_top, int row_height, int bitmap_width, int bitmap_height) {
    return POINT{cell_right - 1 - bitmap_width, row_top + (row_height - bitmap_height) / 2};
}

long outline_block_at(const outline_entry* blocks, size_t n, long line) {
    for (size_t i = 0; i < n; i++)
        if (blocks[i].first == line) return long(i);
    return -1;
}

void outline_select(outline_entry* blocks, size_t n, long block, row_invalidate_fn invalidate, void* ctx) {
    long now = -1;
    for (size_t i = 0; i < n; i++)
        if (blocks[i].flags & 1) now = long(i);
    // The highlighted block is found from its flag, and choosing it again repaints nothing.
    if (now == block) return;
    auto repaint = [&](long b) {
        const outline_entry& e = blocks[b];
        invalidate(ctx, e.first, e.folded ? 1 : e.last - e.first + 1);
    };
    if (now >= 0) {
        blocks[now].flags &= ~1u;
        repaint(now);
    }
    // A block of -1 or beyond the end just leaves none highlighted.
    if (block >= 0 && size_t(block) < n) {
        blocks[block].flags |= 1;
        repaint(block);
    }
}

RECT outline_box(long r1, long top_row, int row_height) {
    // With rows of 17 pixels, the third visible row gives 34 + 1 + 2 = 37 as the top.
    int y = int(r1 - top_row) * row_height + 1 + (row_height - 13) / 2;
    return RECT{2, y, 2 + OUTLINE_BOX, y + OUTLINE_BOX};
}
