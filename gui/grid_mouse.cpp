// Grid mouse gestures: presses, drags and releases on cells and titles with
// CellDown, CellUp, CellDblClick and CellOver, drag-select, block drags and
// the cursor shapes.
#include <utility>

#include "grid_select.h"
#include "grid_divider.h"
#include "grid_edit.h"
#include "grid_titles.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "sysvars.h"
#include "../platform/resources/resources.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int CELL_OVER = 160, CELL_DOWN = 161, CELL_UP = 162, CELL_DBLCLICK = 163;
constexpr int GC_COMBO = 13, GC_TRACKBAR = 46, GC_SPINNER = 57, GC_DATETIME = 78, GC_COMBOEX = 79;
constexpr int MK_LEFT = 1, MK_RIGHT = 2, MK_SHIFT_KEY = 4, MK_CONTROL_KEY = 8, MK_MIDDLE = 16;

// One gesture at a time, process-wide.
enum drag_kind { DRAG_NONE, DRAG_CELLS, DRAG_TITLES, DRAG_BLOCK };
// The grid field ties the gesture to one Grid, and kind tells which other fields count: columns
// and start_line for titles, start_col, start_row and outline for a block. block holds the range
// to compare with at the end of a title drag, or the block being dragged. Assigning a fresh
// drag_state ends the gesture.
struct drag_state {
    int grid = 0;
    drag_kind kind = DRAG_NONE;
    bool columns = false;
    int64_t start_line = 0;
    int64_t start_col = 0, start_row = 0;
    grid_range block{}, outline{};
} drag;

// The results 0 and 101 leave the event to its default action; other results mean the callback has
// dealt with it.
bool callback_takes(int action) { return action != 0 && action != 101; }

// The 16-bit halves are signed: while the mouse is captured it can be left of or above the window,
// and 0xFFFB must then read as -5, not 65531.
int x_of(LPARAM lp) { return int(int16_t(uint16_t(lp & 0xFFFF))); }
int y_of(LPARAM lp) { return int(int16_t(uint16_t((lp >> 16) & 0xFFFF))); }

// The sum of 1 for Shift, 2 for Ctrl and 4 for Alt, so Shift with Alt gives 5. Mouse messages do
// not carry Alt in wParam, so its state comes from GetKeyState.
int mods_of(WPARAM wp) {
    return ((wp & MK_SHIFT_KEY) ? 1 : 0) | ((wp & MK_CONTROL_KEY) ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// A press, release or double-click names its own button; a move gives the sum of the buttons held.
// The middle button's flag 16 is mapped to 4, so left and middle held together give 5.
int button_of(unsigned msg, WPARAM wp) {
    switch (msg) {
        case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return 1;
        case WM_RBUTTONDOWN: case WM_RBUTTONUP: case WM_RBUTTONDBLCLK: return 2;
        case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return 4;
        default: return int((wp & MK_LEFT) | (wp & MK_RIGHT) | ((wp & MK_MIDDLE) ? 4 : 0));
    }
}

bool is_button(unsigned msg) { return msg != WM_MOUSEMOVE; }

// Walks up from the focused window, so focus in a child of w, such as an edit control, counts as
// focus in w.
bool focus_within(HWND w) {
    for (HWND f = GetFocus(); f; f = GetParent(f))
        if (f == w) return true;
    return false;
}

// The title index under a point on a title strip, -1 in a cell.
int64_t title_under(int n, int64_t col, int64_t row) {
    // Titles are looked up by display position, so the data index is converted first.
    if (row == -1 && col >= 0) return grid_title_at_position(n, true, grid_index_to_display(n, col, true), 1);
    if (col == -1 && row >= 0) return grid_title_at_position(n, false, grid_index_to_display(n, row, false), 1);
    return -1;
}

void mouse_default(int n, unsigned msg, bool inside, int64_t col, int64_t row, int x, int y, int mods, bool pressed);
void press_rest(int n, int64_t col, int64_t row, int x, int y, int mods, bool pressed);

// Passed through the walk over the titles as user data: the point goes in, and the display lines
// the hit title covers come out.
struct title_hit {
    int x, y;
    int64_t first, last;
};

int64_t hit_title(int n, bool columns, int64_t title, int, int64_t first, int64_t last, const RECT& r, void* user) {
    (void)n, (void)columns;
    auto* h = static_cast<title_hit*>(user);
    // Left and top edges belong to a title, right and bottom edges to its neighbour, so a point on
    // a shared edge hits one title. A miss returns -1, which title_span takes as "nothing found"
    // if the walk ends with it.
    if (h->x < r.left || h->x >= r.right || h->y < r.top || h->y >= r.bottom) return -1;
    h->first = first, h->last = last;
    return title;
}

// The lines (data indices) under the title at a point of a strip: a group title covers its leaves.
void title_span(int n, bool columns, int x, int y, int64_t* first, int64_t* last) {
    title_hit h{x, y, -1, -1};
    // On a miss the outputs stay untouched, so callers set them beforehand to the line that was
    // hit.
    if (grid_for_each_title(n, columns, &h, hit_title, false) < 0) return;
    *first = grid_display_to_index(n, h.first, columns);
    *last = grid_display_to_index(n, h.last, columns);
    if (*first > *last) std::swap(*first, *last);
}

// The drag remembers the range the press made, to tell whether it changed.
void start_title_drag(int n, bool columns, int64_t line) {
    drag = drag_state{n, DRAG_TITLES, columns, line};
    // Needs the selection the press has just made, so callers select the lines first. The newest
    // range is the last one.
    if (grid_selection* s = grid_selection_of(n)) drag.block = s->r[s->count - 1];
}

bool last_range_is(int n, const grid_range& r) {
    grid_selection* s = grid_selection_of(n);
    // No selection counts as unchanged, so that no selection event follows the drag.
    if (!s) return true;
    const grid_range& l = s->r[s->count - 1];
    return l.left == r.left && l.top == r.top && l.right == r.right && l.bottom == r.bottom;
}

// Raises a mouse event; without a callback that takes it, its default runs now.
void mouse_event(int n, int event, unsigned msg, WPARAM wp, int x, int y, bool pressed) {
    int64_t col, row, rows, cols;
    grid_cell_at(n, 0, x, y, &col, &row);
    grid_shape(n, &rows, &cols);
    bool inside = col < cols && row < rows;
    // Points past the last row or column raise nothing. Title strips have negative indices and
    // pass the test.
    if (!inside) return;
    int64_t title = title_under(n, col, row);
    // A press or double-click on a title commits the current cell first, before the callback or a
    // new selection can act on it. Moves and left or right releases do not.
    if (is_button(msg) && (col < 0 || row < 0) && msg != WM_LBUTTONUP && msg != WM_RBUTTONUP)
        grid_commit_cell(n, grid_state_get(n, GS_CURRENT_COLUMN), grid_state_get(n, GS_CURRENT_ROW), n);
    int io = current_io();
    temps_node extra;
    // The message is registered as a temporary and its slots are cleared before the first item is
    // allocated, so it holds no unset words while the allocations below run.
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 7));
    for (int i = 0; i < 7; i++) gui_items(extra.pocket)[i] = 0;
    gui_items(extra.pocket)[0] = as_word(float_scalar(grid_length_from_pixels(n, y, false)));
    gui_items(extra.pocket)[1] = as_word(float_scalar(grid_length_from_pixels(n, x, true)));
    gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(button_of(msg, wp)));
    gui_items(extra.pocket)[3] = as_word(int_scalar_from_i64(mods_of(wp)));
    // Cells are counted from the index origin, while the negative values for title strips are
    // passed on as they are: with origin 1, row 0 becomes 1 and the strip stays -1.
    gui_items(extra.pocket)[4] = as_word(int_scalar_from_i64(row < 0 ? row : row + io));
    gui_items(extra.pocket)[5] = as_word(int_scalar_from_i64(col < 0 ? col : col + io));
    // No title is -1 before the origin is added, so with origin 1 the callback sees 0.
    gui_items(extra.pocket)[6] = as_word(int_scalar_from_i64(title + io));
    int action = gui_post_event(n, event, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (callback_takes(action)) return;
    // The default uses the cell found before the callback ran.
    mouse_default(n, msg, inside, col, row, x, y, mods_of(wp), pressed);
}

// The built-in reaction to a left press, release or double-click; other messages do nothing here.
// It serves real events and the method call alike, and pressed tells whether a button is really
// held, so that a drag may start.
void mouse_default(int n, unsigned msg, bool inside, int64_t col, int64_t row, int x, int y, int mods, bool pressed) {
    HWND w = HWND(gui_window_handle(n));
    // Looked up after the callback has run; without a window there is nothing left to do.
    if (!w) return;
    switch (msg) {
        case WM_LBUTTONDOWN: {
            // Focus already inside the Grid stays where it is, so a child control being typed in
            // does not lose it.
            if (!focus_within(w)) SetFocus(w);
            // mouse_event has already dropped such points; this covers calls from
            // grid_mouse_method, whose row and column come from the message.
            if (!inside) return;
            int64_t line;
            POINT at{x, y};
            int divider = grid_divider_at(n, at, &line);
            // the press goes on as a press once the drag sized nothing
            if (divider >= 0 && grid_start_divider_drag(n, line, divider == 1, at)) return;
            press_rest(n, col, row, x, y, mods, pressed);
            return;
        }
        case WM_LBUTTONUP:
            if (GetCapture() == w) ReleaseCapture();
            return;
        case WM_LBUTTONDBLCLK:
            // A double-click on the current cell opens it for editing, unless the input mode in
            // effect is 5. Elsewhere it is tried as a double-click on a divider.
            if (col == grid_state_get(n, GS_CURRENT_COLUMN) && row == grid_state_get(n, GS_CURRENT_ROW)) {
                if (grid_effective_input_mode(n) != 5) {
                    grid_set_input_mode(n, 1);
                    grid_place_edit_control(n, false, true, false);
                }
            } else {
                grid_divider_double_click(n, POINT{x, y});
            }
            return;
        default: return;
    }
}

void press_rest(int n, int64_t col, int64_t row, int x, int y, int mods, bool pressed) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    int32_t cs = grid_cell_select(n);
    bool ctrl = mods & 2;
    // Both negative is the corner where the two title strips meet.
    if (col < 0 && row < 0) {
        grid_select_all(n);
    } else if (row < 0) {
        // Starts as the single line that was hit, and title_span widens it when a group title
        // covers several.
        int64_t first = col, last = col;
        title_span(n, true, x, y, &first, &last);
        grid_select_lines(n, first, last, true, ctrl);
        if (pressed) start_title_drag(n, true, col);
    } else if (col < 0) {
        // A click the tree takes must not select the row as well.
        if (grid_tree_click(n, w, x, y)) return;
        int64_t first = row, last = row;
        title_span(n, false, x, y, &first, &last);
        grid_select_lines(n, first, last, false, ctrl);
        if (pressed) start_title_drag(n, false, row);
    } else {
        // Ctrl asks for mode 1 just when the Grid allows multiple selection; otherwise the press
        // moves to the cell as a plain one.
        int mode = ctrl && (cs & (CS_MULTI | CS_MULTI_PARTIAL)) ? 1 : 0;
        grid_request_cell_move(n, col, row, 0, mode, true);
    }
}


// The outline of a dragged block, kept inside Values with its size.
grid_range clamp_block(int n, grid_range r) {
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    int32_t wd = r.right - r.left, ht = r.bottom - r.top;
    // The block slides back without shrinking. With 10 columns, a block dragged to columns 9 to 11
    // has wd = 2, so right becomes 9 and left 7.
    if (r.right >= cols) r.right = int32_t(cols - 1), r.left = r.right - wd;
    if (r.bottom >= rows) r.bottom = int32_t(rows - 1), r.top = r.bottom - ht;
    // Tested after the far edges, so a block that cannot fit is held at the first row or column.
    if (r.left < 0) r.left = 0, r.right = wd;
    if (r.top < 0) r.top = 0, r.bottom = ht;
    return r;
}

void end_drag(HWND w) {
    // Capture is released just when this window holds it, so that of another window is left alone.
    if (GetCapture() == w) ReleaseCapture();
    drag = drag_state{};
}

void block_drag_move(int n, int x, int y) {
    int64_t col, row;
    grid_cell_at(n, 0, x, y, &col, &row);
    // Over a title strip the outline stays where it was.
    if (col < 0 || row < 0) return;
    grid_range r = drag.block;
    // The shift is measured from the cell that was pressed, so the block keeps its place under the
    // mouse: columns 3 to 5 pressed at 4 and dragged to 6 shift by 2, to 5 to 7.
    int32_t dc = int32_t(col - drag.start_col), dr = int32_t(row - drag.start_row);
    r.left += dc, r.right += dc, r.top += dr, r.bottom += dr;
    r = clamp_block(n, r);
    // The size is fixed, so two equal edges mean that nothing moved and no repaint is needed.
    if (r.left == drag.outline.left && r.top == drag.outline.top) return;
    // The old place is repainted before outline is replaced and the new place afterwards, so both
    // the vanished and the new frame are brought up to date.
    grid_repaint_range(n, drag.outline);
    drag.outline = r;
    grid_repaint_range(n, r);
}

void title_drag_move(int n, int x, int y) {
    int64_t col, row, rows, cols;
    grid_shape(n, &rows, &cols);
    HWND w = HWND(gui_window_handle(n));
    RECT cells = grid_cells_rect(n, w);
    // outside the data area the Grid scrolls a line a move
    if (drag.columns && (x < cells.left || x >= cells.right))
        grid_scroll(n, grid_state_get(n, GS_LEFT_COLUMN) + (x < cells.left ? -1 : 1), grid_state_get(n, GS_TOP_ROW), false);
    if (!drag.columns && (y < cells.top || y >= cells.bottom))
        grid_scroll(n, grid_state_get(n, GS_LEFT_COLUMN), grid_state_get(n, GS_TOP_ROW) + (y < cells.top ? -1 : 1), false);
    // The cell is looked up after the scroll, so the range grows to the line that has just come
    // under the mouse.
    grid_cell_at(n, 0, x, y, &col, &row);
    int64_t line = drag.columns ? col : row, count = drag.columns ? cols : rows;
    if (line < 0 || line >= count) return;
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    // A reference into the selection: the assignments below change the newest range in place, and
    // the copy in old serves to tell what to repaint.
    grid_range& r = s->r[s->count - 1];
    grid_range old = r;
    // The line first pressed stays one end of the range, whichever way the mouse goes: start 5 and
    // mouse at 2 give 2 to 5.
    int32_t a = int32_t(drag.start_line < line ? drag.start_line : line);
    int32_t b = int32_t(drag.start_line < line ? line : drag.start_line);
    if (drag.columns) r.left = a, r.right = b;
    else r.top = a, r.bottom = b;
    if (old.left == r.left && old.right == r.right && old.top == r.top && old.bottom == r.bottom) return;
    grid_repaint_range(n, old);
    grid_repaint_range(n, r);
}

void drop_block(int n, int mods) {
    grid_range source = drag.block, target = drag.outline;
    int io = current_io();
    // the source's values with what is being typed
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    // The range is taken from the selection as it stands now, not from the copy made when the drag
    // began.
    source = s->r[0];
    temps_node block, extra;
    temps_push(&block, nullptr);
    block.pocket = as_word(grid_block_of_range(n, source, true));
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 6));
    pocket* a = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(a))[0] = source.top + io, static_cast<int32_t*>(pocket_data(a))[1] = source.left + io;
    gui_items(extra.pocket)[0] = as_word(a);
    for (int i = 1; i < 6; i++) gui_items(extra.pocket)[i] = 0;
    a = pocket_alloc(ET_INT32, 1, 2);
    // Both ends belong to the range, hence the added 1: rows 2 to 4 are three rows. Rows come
    // before columns in all three pairs.
    static_cast<int32_t*>(pocket_data(a))[0] = source.bottom - source.top + 1;
    static_cast<int32_t*>(pocket_data(a))[1] = source.right - source.left + 1;
    gui_items(extra.pocket)[1] = as_word(a);
    a = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(a))[0] = target.top + io, static_cast<int32_t*>(pocket_data(a))[1] = target.left + io;
    gui_items(extra.pocket)[2] = as_word(a);
    gui_items(extra.pocket)[3] = as_word(int_scalar_from_i64(mods));
    gui_items(extra.pocket)[4] = as_word(int_scalar_from_i64(1));
    // The message holds its own reference to the values, because block is still needed for the
    // paste or move after the message has been released.
    gui_items(extra.pocket)[5] = as_word(add_ref(as_pocket(block.pocket)));
    int action = gui_post_event(n, 195, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (!callback_takes(action)) {
        // Ctrl alone pastes a copy at the target; any other combination moves the block, so Ctrl
        // with Shift, which is 3, moves it too.
        if (mods == 2) grid_paste_block(n, &target, block.pocket, true, true);
        else grid_move_block(n, source, target, block.pocket, true);
    }
    // Temporaries are popped in the reverse order of their pushes: extra above, then block.
    temps_pop(&block);
    release_slot(&block.pocket);
}

// Loads a cursor from the program's own resources. LoadCursorW returns a shared handle, so callers
// do not destroy it.
HCURSOR program_cursor(const char16_t* name) { return LoadCursorW(GetModuleHandleW(nullptr), name); }

}  // namespace

// Goes straight to press_rest, so no second press event is raised. Passing false for pressed
// selects a title without starting a title drag.
void grid_press_after_divider(int n, int x, int y, int mods) {
    int64_t col, row, rows, cols;
    grid_cell_at(n, 0, x, y, &col, &row);
    grid_shape(n, &rows, &cols);
    if (col < cols && row < rows) press_rest(n, col, row, x, y, mods, false);
}

// Drag-selecting cells is not counted here, though it uses the same state.
bool grid_drag_active() { return drag.kind == DRAG_BLOCK || drag.kind == DRAG_TITLES; }

// Refuses with false when there is no selection or the point is not on a cell. Otherwise the first
// range becomes the block, and the outline starts on top of it.
bool grid_start_block_drag(int n, HWND w, int x, int y) {
    int64_t col, row;
    grid_cell_at(n, 0, x, y, &col, &row);
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    grid_selection* s = grid_selection_of(n);
    if (!s || col < 0 || row < 0 || col >= cols || row >= rows) return false;
    drag = drag_state{};
    drag.grid = n, drag.kind = DRAG_BLOCK, drag.start_col = col, drag.start_row = row;
    drag.block = drag.outline = s->r[0];
    SetFocus(w);
    // With the mouse captured, moves and the release still arrive when it leaves the window.
    SetCapture(w);
    return true;
}

bool grid_mouse_message(int n, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int x = x_of(lp), y = y_of(lp);
    // A running block or title drag is looked at before the normal handling, so its moves and
    // release do not also select cells or raise CellOver.
    if (drag.kind == DRAG_BLOCK && drag.grid == n) {
        if (msg == WM_MOUSEMOVE) block_drag_move(n, x, y);
        if (msg == WM_LBUTTONUP) {
            block_drag_move(n, x, y);
            grid_repaint_range(n, drag.outline);
            int mods = mods_of(wp);
            // Reads the outline from the drag state, so it must come before end_drag clears it.
            // The move above has already brought the outline to the release point.
            drop_block(n, mods);
            end_drag(w);
        }
        return true;
    }
    if (drag.kind == DRAG_TITLES && drag.grid == n) {
        if (msg == WM_MOUSEMOVE) title_drag_move(n, x, y);
        if (msg == WM_LBUTTONUP) {
            // Compared before end_drag, which wipes the remembered range. The selection event is
            // then raised just for a real change, and after CellUp.
            bool changed = !last_range_is(n, drag.block);
            end_drag(w);
            mouse_event(n, CELL_UP, msg, wp, x, y, false);
            if (changed) grid_raise_grid_select(n);
        }
        return true;
    }
    switch (msg) {
        case WM_LBUTTONDOWN: {
            // Tested first: a press on the selection's border starts a block drag, and neither
            // changes the selection nor raises CellDown.
            if (grid_on_selection_border(n, x, y)) {
                grid_start_block_drag(n, w, x, y);
                return true;
            }
            int64_t col, row, rows, cols;
            grid_cell_at(n, 0, x, y, &col, &row);
            grid_shape(n, &rows, &cols);
            // The pressed cell is selected before CellDown is raised. It must be enterable at its
            // display position, unless neither rows nor columns have an order map.
            if (col >= 0 && row >= 0 && col < cols && row < rows &&
                (grid_cell_enterable(n, grid_index_to_display(n, col, true), grid_index_to_display(n, row, false)) ||
                 (!grid_order_map(n, true) && !grid_order_map(n, false)))) {
                bool keep = (wp & MK_CONTROL_KEY) && (grid_cell_select(n) & (CS_MULTI | CS_MULTI_PARTIAL));
                grid_select_cell(n, col, row, keep);
            }
            drag = drag_state{};
            // Set before the event, because its default may turn the gesture into a title drag;
            // setting it afterwards would overwrite that.
            drag.grid = n, drag.kind = DRAG_CELLS;
            mouse_event(n, CELL_DOWN, msg, wp, x, y, true);
            return true;
        }
        case WM_MOUSEMOVE: {
            grid_title_hover(n);
            // A held button is not enough: the gesture must have begun with a press in this Grid,
            // so dragging in from elsewhere selects nothing.
            if ((wp & MK_LEFT) && drag.kind == DRAG_CELLS && drag.grid == n) {
                int64_t col, row, rows, cols;
                grid_cell_at(n, 0, x, y, &col, &row);
                grid_shape(n, &rows, &cols);
                if (col >= 0 && row >= 0 && col < cols && row < rows) {
                    // Capture is taken at the first move over a cell, not at the press. The
                    // release relies on this to tell a drag from a click.
                    if (GetCapture() != w) SetCapture(w);
                    // the timer goes on scrolling while the mouse rests past an edge
                    grid_auto_scroll_start(n, w);
                    SetCursor(program_cursor(u"GRIDDRAG"));
                    POINT p{x, y};
                    int directions = grid_auto_scroll(n, &p, &col, &row, 3);
                    if (directions) grid_extend_selection(n, col, row, directions);
                }
                // Moves that belong to a drag-select raise no CellOver.
                return true;
            }
            mouse_event(n, CELL_OVER, msg, wp, x, y, false);
            return true;
        }
        case WM_LBUTTONUP: {
            POINT screen{x, y};
            ClientToScreen(w, &screen);
            grid_note_release(screen, GetMessageTime());
            grid_auto_scroll_stop(w);
            // Must be read before ReleaseCapture, as it decides below whether a selection event
            // follows CellUp.
            bool dragged = GetCapture() == w;
            if (dragged) {
                SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
                ReleaseCapture();
            }
            if (drag.grid == n) drag = drag_state{};
            mouse_event(n, CELL_UP, msg, wp, x, y, false);
            if (dragged) grid_raise_grid_select(n);
            return true;
        }
        case WM_RBUTTONUP: case WM_MBUTTONUP:
            grid_auto_scroll_stop(w);
            mouse_event(n, CELL_UP, msg, wp, x, y, false);
            return true;
        // Other buttons raise CellDown but select nothing and start no drag, and mouse_default has
        // no action for them.
        case WM_RBUTTONDOWN: case WM_MBUTTONDOWN: mouse_event(n, CELL_DOWN, msg, wp, x, y, false); return true;
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
            mouse_event(n, CELL_DBLCLICK, msg, wp, x, y, false);
            return true;
        case GRID_CANCEL_MODE: case WM_DESTROY:
            grid_auto_scroll_stop(w);
            if (drag.grid == n) end_drag(w);   // a gesture ends with its Grid
            // False lets the message go on to its other handling after the clean-up here.
            return false;
        default: return false;
    }
}

bool grid_drag_key(int n, int vk) {
    if (drag.kind != DRAG_BLOCK || drag.grid != n) return false;
    if (vk == VK_ESCAPE) {
        // Repainted while the drag state still knows where the outline is. Escape leaves the cells
        // as they were, since drop_block is not called.
        grid_repaint_range(n, drag.outline);
        end_drag(HWND(gui_window_handle(n)));
    }
    return true;   // other keys are swallowed while dragging
}

pocket* grid_mouse_method(int n, int event, word message, int* handled) {
    *handled = 1;
    uint64_t k = is_pocket_word(message) ? pocket_element_count(as_pocket(message)) : 0;
    // A missing item gives the default. An item that is no integer is read as a floating point
    // number, which fractional positions need.
    auto item = [&](uint64_t i, double otherwise) {
        if (i >= k) return otherwise;
        bool ok;
        int64_t v = gui_int_of(gui_items(message)[i], &ok);
        return ok ? double(v) : gui_num_at(gui_items(message)[i], 0);
    };
    int io = current_io();
    // every item read before anything may allocate
    double iy = item(2, 0), ix = item(3, 0);
    int button = gui_int_clamped(item(4, 1)), shift = gui_int_clamped(item(5, 0));
    // Row and column arrive counted from the index origin: with origin 1, row 1 becomes 0 and a
    // title strip given as 0 becomes -1.
    int64_t row = int64_t(gui_int_clamped(item(6, 1))) - io, col = int64_t(gui_int_clamped(item(7, 1))) - io;
    int x = gui_int_clamped(grid_length_to_pixels(n, ix, true)), y = gui_int_clamped(grid_length_to_pixels(n, iy, false));
    // Items 6 and 7 are present just when there are at least 8; with fewer, the cell is found from
    // the position instead.
    if (k < 8) grid_cell_at(n, 0, x, y, &col, &row);
    int64_t rows, cols;
    grid_shape(n, &rows, &cols);
    bool inside = row < rows && col < cols;
    unsigned msg = event == CELL_DOWN ? WM_LBUTTONDOWN : event == CELL_UP ? WM_LBUTTONUP : WM_LBUTTONDBLCLK;
    // Replays the left button's default without raising an event. No button is really held, so
    // pressed is false and no title drag begins.
    if (event != CELL_OVER && button == 1) mouse_default(n, msg, inside, col, row, x, y, shift, false);
    return int_scalar_from_i64(1);
}

bool grid_set_cursor(int n, HWND w) {
    POINT p;
    if (!GetCursorPos(&p)) return false;
    ScreenToClient(w, &p);
    grid_title_hover(n);
    // The order of the tests sets the priority: the selection border goes before dividers, and
    // both go before the cell beneath. True means the cursor has been dealt with.
    if (grid_on_selection_border(n, p.x, p.y)) {
        SetCursor(program_cursor(u"GRIDMOVE"));
        return true;
    }
    int64_t line;
    if (grid_divider_at(n, p, &line) >= 0) return true;   // it set the sizing cursor
    int64_t col, row, rows, cols;
    grid_cell_at_point(n, p.x, p.y, &col, &row);
    grid_shape(n, &rows, &cols);
    if (col < 0 || row < 0 || col >= cols || row >= rows) {
        SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_ARROW)));
        return true;
    }
    int input = grid_input_object(n, col, row);
    HCURSOR drag_cursor = program_cursor(u"GRIDDRAG");
    // Selected cells show the drag cursor even when they have a control.
    if (!input || grid_cell_in_selection(n, col, row)) {
        SetCursor(drag_cursor);
        return true;
    }
    int cls = gui_class_of(input);
    HWND iw = HWND(gui_window_handle(input));
    POINT s = p;
    ClientToScreen(w, &s);
    // WindowFromPoint takes screen coordinates, hence the converted copy; p stays relative to the
    // Grid.
    HWND under = WindowFromPoint(s);
    switch (cls) {
        case GC_BUTTON: case GC_COMBO: case GC_TRACKBAR: case GC_SPINNER: case GC_DATETIME: case GC_COMBOEX: {
            // Over another window, such as the control itself, false leaves the cursor to that
            // window. The same goes for a cell whose controls are shown by the setting read below.
            if (under && under != w) return false;
            word show = grid_link(n, GL_SHOW_INPUT);
            bool shown = show && gui_count(show) && gui_num_at(show, 0) != 0;
            if (shown) return false;
            SetCursor(drag_cursor);
            return true;
        }
        case GC_EDIT: {
            int mode = grid_effective_input_mode(n);
            bool over = under && under == iw;
            // The text cursor appears over the edit control itself, and then just in input mode 1
            // or 4 or once its content has changed; otherwise the cell can still be dragged over.
            if (over && (mode == 1 || mode == 4 || grid_input_changed(input))) SetCursor(LoadCursorW(0, MAKEINTRESOURCEW(IDC_IBEAM)));
            else SetCursor(drag_cursor);
            return true;
        }
        default: SetCursor(drag_cursor); return true;
    }
}
