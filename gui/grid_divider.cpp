// Dragging a Grid's row and column dividers and double-clicking them: the hit
// test with its sizing cursors, the drag drawn in inverted pixels, and the
// size applied through SetRowSize or SetColSize with its undo record.
#include "grid_divider.h"
#include "grid_edit.h"
#include "grid_select.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "wndproc_internal.h"
#include "sysvars.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int SET_ROW_SIZE = 175, SET_COL_SIZE = 176;
constexpr int ID_RESIZE_ROW_TITLES = 241, ID_RESIZE_COL_TITLES = 242;
constexpr int NOTIFY_RESIZED = 65;
constexpr int32_t SLOT_DIVIDER_PROC = 5811;
constexpr int SLACK = 3;   // pixels either side of a divider that still catch it

// One divider drag at a time, process-wide.
struct divider_drag {
    int grid = 0;
    bool columns = false;
    int64_t line = -1;
    int start = 0;            // where the line's cells begin, in the drag direction
    int size = 0;             // the size when the drag began
    int press = 0, mouse = 0; // the mouse then and now, in the drag direction
    int across = 0;           // the extent the drawn line spans
    POINT at{};               // the press, for what a press does without a drag
    int mods = 0;
    HDC dc = 0;
    HPEN pen = 0;
    HGDIOBJ old_pen = 0;
    int old_rop = 0;
} drag;

bool callback_takes(int action) { return action != 0 && action != 101; }

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

bool flag_set(int n, int id) {
    word v = gui_other_value(n, id);
    bool ok = false;
    int64_t x = v ? gui_int_of(v, &ok) : 0;
    return ok && x != 0;
}

// ResizeRows and ResizeCols: one element serves every line, a missing one is 0.
bool line_resizable(int n, int64_t index, bool columns) {
    word v = grid_extra(n, columns ? GX_RESIZE_COLS : GX_RESIZE_ROWS);
    if (!v || !is_pocket_word(v) || gui_is_text(v)) return false;
    uint64_t k = gui_count(v);
    if (!k) return false;
    if (k == 1) return gui_num_at(v, 0) != 0;
    return uint64_t(index) < k && gui_num_at(v, uint64_t(index)) != 0;
}

HCURSOR program_cursor(const char16_t* name) { return LoadCursorW(GetModuleHandleW(nullptr), name); }

// The line's stored size (without the grid line beyond one pixel).
int current_size(int n, int64_t line, bool columns) {
    if (line < 0) return columns ? grid_title_width(n) : grid_title_height(n);
    int whole = columns ? grid_column_width_raw(n, line) : grid_row_height_raw(n, line);
    int lw = grid_line_width(n, line, columns);
    return whole - (lw < 1 ? 1 : lw) + 1;
}

void draw_line() {
    if (!drag.dc) return;
    int at = drag.start + drag.size + (drag.mouse - drag.press);
    if (drag.columns) {
        MoveToEx(drag.dc, at, 0, nullptr);
        LineTo(drag.dc, at, drag.across);
    } else {
        MoveToEx(drag.dc, 0, at, nullptr);
        LineTo(drag.dc, drag.across, at);
    }
}

int coordinate(LPARAM lp, bool columns) {
    return columns ? int(int16_t(uint16_t(lp & 0xFFFF))) : int(int16_t(uint16_t((lp >> 16) & 0xFFFF)));
}

// ended: the Grid going or another taking the mouse ends it with nothing more.
void finish(HWND w, bool cancelled, bool ended = false) {
    if (!drag.grid) return;
    divider_drag d = drag;
    draw_line();   // R2_NOT again: the line goes
    if (drag.dc) {
        SelectObject(drag.dc, drag.old_pen);
        SetROP2(drag.dc, drag.old_rop);
        ReleaseDC(w, drag.dc);
    }
    if (drag.pen) DeleteObject(drag.pen);
    drag = divider_drag{};
    window_unsubclass(w, SLOT_DIVIDER_PROC);
    if (GetCapture() == w) ReleaseCapture();
    bool applied = !cancelled && grid_apply_size(d.grid, d.line, d.columns, -1, d.mouse - d.press);
    if (applied) {
        if (HWND parent = GetParent(w))
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(uint16_t(d.grid), NOTIFY_RESIZED), LPARAM(w));
    } else if (!ended && IsWindow(w)) {
        // a press that sized nothing does what a press there would
        grid_press_after_divider(d.grid, d.at.x, d.at.y, d.mods);
    }
}

// The Grid's procedure while a divider is dragged: moves redraw the line,
// Escape cancels, the release applies; other keys and focus changes go nowhere.
LRESULT divider_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // input an event's default processing sends back comes as its private twin
    if (unsigned mouse = wndproc_mouse_of_replay(msg)) msg = mouse;
    else if (msg == GM_KEYDOWN) msg = WM_KEYDOWN;
    switch (msg) {
        case WM_MOUSEMOVE:
            draw_line();
            drag.mouse = coordinate(lp, drag.columns);
            draw_line();
            return 0;
        case WM_LBUTTONUP:
            drag.mouse = coordinate(lp, drag.columns);
            finish(w, false);
            return 0;
        case WM_KEYDOWN: case WM_SYSKEYDOWN:
            if ((wp & 0xFF) == VK_ESCAPE) finish(w, true);
            return 0;
        case WM_KEYUP: case WM_SYSKEYUP: case WM_CHAR: case WM_SYSCHAR: case WM_SETFOCUS: case WM_KILLFOCUS:
        case WM_SETCURSOR:
            return 0;
        case GRID_CANCEL_MODE: case WM_DESTROY: case WM_CAPTURECHANGED: {
            WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_DIVIDER_PROC));
            if (msg != WM_CAPTURECHANGED || HWND(lp) != w) finish(w, true, true);
            return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
        default: {
            WNDPROC old = WNDPROC(hwnd_data_find(w, SLOT_DIVIDER_PROC));
            return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
    }
}

}  // namespace

int grid_divider_at(int n, POINT p, int64_t* line) {
    *line = -1;
    HWND w = grid_window(n);
    if (!w) return -1;
    int x = p.x + 1, y = p.y + 1, tw = grid_title_width(n), th = grid_title_height(n);
    int dy = y - th, dx = x - tw;
    if (x < tw && dy >= -SLACK && dy <= SLACK && flag_set(n, ID_RESIZE_COL_TITLES)) {
        SetCursor(program_cursor(u"GRIDSIZENS"));
        return 0;
    }
    if (y < th && dx >= -SLACK && dx <= SLACK && flag_set(n, ID_RESIZE_ROW_TITLES)) {
        SetCursor(program_cursor(u"GRIDSIZEEW"));
        return 1;
    }
    if (x >= tw && y >= th) return -1;
    bool columns = y < th;
    RECT cells = grid_cells_rect(n, w);
    int64_t shown_cols, shown_rows;
    grid_visible_counts(n, &cells, &shown_cols, &shown_rows);
    int64_t first = grid_state_get(n, columns ? GS_LEFT_COLUMN : GS_TOP_ROW);
    int64_t last = first + (columns ? shown_cols : shown_rows) - 1;
    grid_axis a;
    grid_axis_read(n, columns, &a);
    int64_t edge = columns ? tw : th;
    for (int64_t q = first; q <= last; q++) edge += a.size_at(q);
    int at = columns ? x : y;
    for (int64_t q = last; q >= first; q--) {
        int size = a.size_at(q);
        int64_t index = a.index_at(q);
        int lw = a.line_of_index(index);
        if (lw < 2) lw = 1;
        // a hidden line has no divider of its own: its neighbour's is the one seen
        if (size > 0 && at >= edge - lw - SLACK && at <= edge + SLACK && line_resizable(n, index, columns)) {
            SetCursor(program_cursor(columns ? u"GRIDSIZEEW" : u"GRIDSIZENS"));
            *line = index;
            return columns ? 1 : 0;
        }
        edge -= size;
    }
    return -1;
}

bool grid_start_divider_drag(int n, int64_t line, bool columns, POINT press) {
    HWND w = grid_window(n);
    if (!w || drag.grid) return false;
    int lw = line < 0 ? 1 : grid_line_width(n, line, columns);
    if (lw < 1) lw = 1;
    drag = divider_drag{};
    drag.grid = n, drag.columns = columns, drag.line = line, drag.at = press;
    drag.mods = (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0);
    if (line < 0) {
        drag.start = 0;
    } else {
        RECT r;
        grid_cell_rect_by_index(n, w, columns ? line : -1, columns ? -1 : line, &r);
        drag.start = (columns ? r.left : r.top) + 1;
    }
    drag.size = current_size(n, line, columns);
    drag.press = drag.mouse = columns ? press.x : press.y;
    RECT client;
    GetClientRect(w, &client);
    drag.across = columns ? client.bottom : client.right;
    SetCapture(w);
    SetFocus(w);
    drag.dc = GetDC(w);
    if (drag.dc) {
        drag.old_rop = SetROP2(drag.dc, R2_NOT);
        drag.pen = CreatePen(PS_SOLID, lw, 0);
        drag.old_pen = SelectObject(drag.dc, drag.pen);
    }
    draw_line();
    window_subclass(w, SLOT_DIVIDER_PROC, divider_proc);
    return true;
}

bool grid_divider_drag_position(int n, int* at) {
    if (drag.grid != n || !n) return false;
    *at = drag.start + drag.size + (drag.mouse - drag.press);
    return true;
}

bool grid_apply_size(int n, int64_t line, bool columns, int32_t size, int moved) {
    int now = current_size(n, line, columns);
    if (size == -1) size = now + moved;
    if (size < 0) size = 0;
    if (size == now) return false;
    int io = current_io();
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = 0;
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(line < 0 ? line : line + io));
    double given = grid_length_from_pixels(n, size, columns);
    gui_items(extra.pocket)[1] = as_word(gui_whole(given) ? int_scalar_from_i64(int64_t(given))
                                                                          : float_scalar(given));
    gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(1));
    int action = gui_post_event(n, columns ? SET_COL_SIZE : SET_ROW_SIZE, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (callback_takes(action)) return true;   // the event's default processing sets it
    return grid_set_line_size(n, line, columns, size, true);
}

int grid_divider_double_click(int n, POINT p) {
    int64_t line;
    int kind = grid_divider_at(n, p, &line);
    if (kind < 0) return 0;
    bool columns = kind == 1;
    int io = current_io();
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    for (int i = 0; i < 3; i++) gui_items(extra.pocket)[i] = 0;
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(line < 0 ? line : line + io));
    gui_items(extra.pocket)[1] = as_word(int_scalar_from_i64(-3));
    gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(1));
    int action = gui_post_event(n, columns ? SET_COL_SIZE : SET_ROW_SIZE, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (!callback_takes(action)) grid_fit_line_applied(n, line, columns, true);
    return 1;
}

int32_t grid_fit_line_applied(int n, int64_t line, bool columns, bool titles) {
    int32_t size = grid_fit_line(n, line, columns, titles);
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int64_t count = columns ? cols : rows;
    if (line >= 0 && !count) return size;
    if (line >= count) line = count - 1;
    grid_apply_size(n, line, columns, size, 0);
    // the text selection of the current cell's control comes back as it was
    grid_set_edit_selection(n, grid_edit_selection(n));
    if (HWND w = grid_window(n)) grid_layout(n, w);
    return size;
}
