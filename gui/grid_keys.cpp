// Grid keys and current-cell moves: the key table, the search for the next
// enterable cell, growth at the edges (AutoExpand), CellMove and the move
// that commits the cell being left.
#include <utility>

#include "grid_select.h"
#include "error.h"
#include "grid_edit.h"
#include "coords.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "sysvars.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/windows/controls.h"

namespace {

// These numbers go to gui_post_event as the event posted. ADD_ROW and ADD_COL are also passed to
// grid_undo_record_line to tell which kind of line grow added.
constexpr int CELL_MOVE = 151, ADD_ROW = 152, ADD_COL = 153;
constexpr int GC_COMBO = 13, GC_SPINNER = 57, GC_COMBOEX = 79;

HWND grid_window(int n) { return HWND(gui_window_handle(n)); }

// Results 0 and 101 let the caller carry on with its own action. Any other result means the
// callback has dealt with the event, so grow and grid_request_cell_move stop there.
bool callback_takes(int action) { return action != 0 && action != 101; }

int64_t rows_of(int n) {
    int64_t r, c;
    grid_shape(n, &r, &c);
    return r;
}
int64_t cols_of(int n) {
    int64_t r, c;
    grid_shape(n, &r, &c);
    return c;
}

// By display positions: the line shows and the cell may be entered.
bool enterable(int n, int64_t pc, int64_t pr) {
    // A line of size 0 counts as hidden, so a search passes over it without asking
    // grid_cell_enterable. Callers holding indices must convert them to display positions first.
    return grid_column_width(n, pc) != 0 && grid_row_height(n, pr) != 0 && grid_cell_enterable(n, pc, pr);
}

int64_t cur_col(int n) { return grid_state_get(n, GS_CURRENT_COLUMN); }
int64_t cur_row(int n) { return grid_state_get(n, GS_CURRENT_ROW); }

// AutoExpand (rows, columns): given as one or two numbers, or kept in the flags.
bool grows(int n, bool rows) {
    // The property id is looked up once and kept for later calls; -2 marks it as not yet looked
    // up. A negative id after the lookup leaves v at 0, and the flags decide.
    static int id = -2;
    if (id == -2) id = gui_property_id(u"AutoExpand");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (v && !gui_is_text(v) && gui_count(v) > 0) {
        uint64_t k = gui_count(v);
        // With two numbers, item 0 rules rows and item 1 columns; a single number serves both. A
        // value of 0 1 therefore lets only the columns grow. Text and empty values do not get here
        // and fall through to the flags.
        return gui_num_at(v, rows || k == 1 ? 0 : 1) != 0;
    }
    return (grid_field_get(n, GD_FLAGS) & (rows ? GF_AUTO_EXPAND_HIGH : GF_AUTO_EXPAND_LOW)) != 0;
}

HWND input_window(int n) {
    int input = grid_current_input(n);
    return input ? HWND(gui_window_handle(input)) : 0;
}

bool dropped_down(int n) {
    int input = grid_current_input(n);
    int cls = input ? gui_class_of(input) : 0;
    HWND w = input_window(n);
    // Only the two combo classes are asked for their drop state. For any other control, and for a
    // cell without one, the result is false, which also makes close_drop_down do nothing.
    return w && (cls == GC_COMBO || cls == GC_COMBOEX) && SendMessageW(w, CB_GETDROPPEDSTATE, 0, 0);
}

void close_drop_down(int n) {
    if (dropped_down(n)) SendMessageW(input_window(n), CB_SHOWDROPDOWN, 0, 0);
}

// AutoEdit: the key goes to the control while its caret can still move.
bool key_for_control(int n, int vk) {
    // Outside input mode 4 the arrow and page keys belong to the Grid, whatever control the cell
    // has.
    if (grid_effective_input_mode(n) != 4) return false;
    int input = grid_current_input(n);
    if (!input) return false;
    int cls = gui_class_of(input);
    bool text_box = cls == GC_EDIT || cls == GC_SPINNER;
    if (cls == GC_COMBO || cls == GC_COMBOEX) {
        // A combo has a caret to move only when its style was given as DropEdit. With any other
        // style the key stays with the Grid, as it does for controls that are not text boxes.
        word s = gui_value(input, REC_PROPS + PX_STYLE);
        text_box = gui_given(input, PX_STYLE) && s && gui_is_text(s) && gui_text_equals(s, "DropEdit");
    }
    HWND w = input_window(n);
    if (!text_box || !w) return false;
    // EM_GETSEL packs the selection start into the low 16 bits and its end into the high 16 bits.
    // The two are equal when there is only a caret.
    uint64_t sel = uint64_t(SendMessageW(w, EM_GETSEL, 0, 0));
    int64_t s = int64_t(sel & 0xFFFF), e = int64_t((sel >> 16) & 0xFFFF);
    static char16_t text[1024];
    int64_t len = GetWindowTextW(w, text, 1024);
    // first becomes the length of the first line and last_start the offset just after the last
    // line break. For "ab", CR, LF, "cde" the length is 7, first is 2 and last_start is 4, so last
    // is 3.
    int64_t first = 0, last_start = 0;
    while (first < len && text[first] != u'\r' && text[first] != u'\n') first++;
    for (int64_t i = 0; i < len; i++)
        if (text[i] == u'\n' || text[i] == u'\r') last_start = i + 1;
    int64_t last = len - last_start;
    switch (vk) {
        // Up stays in the control only while the selection starts beyond the first line, and Down
        // only while it ends before the last. In the seven-character example that is s > 2 and e <
        // 4. In a one-line text neither can hold, so both keys move the current cell.
        case VK_PRIOR: case VK_UP: return s > first;
        case VK_NEXT: case VK_DOWN: return e < len - last;
        // Right and End leave the control once the selection ends at the end of the text, Left and
        // Home once it starts at 0.
        case VK_END: case VK_RIGHT: return e != len;
        case VK_HOME: case VK_LEFT: return s != 0;
        default: return false;
    }
}

// Rows (columns) wholly visible in the scrolled area, at least 1.
int64_t page_lines(int n, bool columns) {
    HWND w = grid_window(n);
    if (!w) return 1;
    RECT a = grid_cells_rect(n, w);
    int64_t count = columns ? cols_of(n) : rows_of(n);
    // The walk goes by display position from the first line in view. A hidden line adds nothing to
    // edge and is not counted: in a room of 100 pixels, rows of 30, 0, 30, 30 and 30 give 3.
    int64_t p = grid_state_get(n, columns ? GS_LEFT_COLUMN : GS_TOP_ROW), k = 0;
    int64_t edge = columns ? a.left : a.top, end = columns ? a.right : a.bottom;
    for (; p < count; p++) {
        int size = columns ? grid_column_width(n, p) : grid_row_height(n, p);
        if (edge + size > end) break;
        edge += size;
        if (size) k++;
    }
    return k > 0 ? k : 1;
}

// A target by display positions requested as a page, End or Home move.
void request_target(int n, int64_t pc, int64_t pr, int modifiers) {
    // The searches work by display position, while the selection, the event and the stored current
    // cell use indices, so the target is converted here once for all of them.
    int64_t col = grid_display_to_index(n, pc, true), row = grid_display_to_index(n, pr, false);
    int mode = 0;
    if (modifiers & 1) {
        // With Shift the range is stretched to the target before the move is requested. Mode 1
        // then keeps grid_move_current_cell from replacing that range with a single cell.
        grid_extend_selection(n, col, row, 3);
        mode = 1;
    }
    grid_request_cell_move(n, col, row, 3, mode, false);
}

void page_move(int n, bool forward, bool columns, int modifiers) {
    int64_t pc = grid_index_to_display(n, cur_col(n), true), pr = grid_index_to_display(n, cur_row(n), false);
    int64_t count = columns ? cols_of(n) : rows_of(n);
    if (!count) return;
    int64_t v = page_lines(n, columns), at = columns ? pc : pr;
    int64_t t = forward ? at + v - 1 : at - v + 1;
    t = t < 0 ? 0 : t >= count ? count - 1 : t;
    // up: from there downward; down: from there upward, to the nearest line with an enterable cell
    for (int64_t k = t; forward ? k >= 0 : k < count; k += forward ? -1 : 1) {
        if (columns ? enterable(n, k, pr) : enterable(n, pc, k)) {
            if (columns) request_target(n, k, pr, modifiers);
            else request_target(n, pc, k, modifiers);
            return;
        }
    }
}

void end_home(int n, bool end, bool ctrl, int modifiers) {
    int64_t rows = rows_of(n), cols = cols_of(n);
    if (!rows || !cols) return;
    int64_t pr = grid_index_to_display(n, cur_row(n), false);
    // Without Ctrl, r1 is one step from r0, so only the current row is searched. With Ctrl the
    // search covers the Grid from one corner: with 4 rows, End visits rows 3, 2, 1 and 0, each
    // from its last column back. The first enterable cell ends the search, and if there is none
    // nothing moves.
    int64_t r0 = ctrl ? (end ? rows - 1 : 0) : pr, r1 = ctrl ? (end ? -1 : rows) : pr + (end ? -1 : 1);
    for (int64_t r = r0; r != r1; r += end ? -1 : 1)
        for (int64_t c = end ? cols - 1 : 0; end ? c >= 0 : c < cols; c += end ? -1 : 1)
            if (enterable(n, c, r)) {
                request_target(n, c, r, modifiers);
                return;
            }
}

// The Grid grows by a line at its edge; the current cell follows when it did at once.
void grow(int n, bool rows) {
    int64_t col = cur_col(n), row = cur_row(n);
    // The cell being left is committed before anything is added. If the commit is refused, the
    // Grid keeps its size and its current cell.
    if (!grid_commit_cell(n, col, row, n)) return;
    // The line count is also the 0-based place of the line to add: with 5 rows the new one has
    // index 5, and the callback is told 5 plus current_io().
    int64_t position = rows ? rows_of(n) : cols_of(n);
    int io = current_io();
    // The node holds the pocket while its items are allocated. It is reached through extra.pocket
    // each time and not through a pointer kept from before.
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 3));
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(position + io));
    gui_items(extra.pocket)[1] = as_word(int_scalar_from_i64(0));
    gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(rows ? -2 : -1));
    int action = gui_post_event(n, rows ? ADD_ROW : ADD_COL, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (callback_takes(action)) return;
    if (!grid_insert_delete(n, position, rows, true, 0)) return;
    // The undo record is written only after the insertion succeeded, so a refused insertion leaves
    // nothing to undo.
    grid_undo_record_line(n, rows ? ADD_ROW : ADD_COL, position, 0, 0);
    // The commit flag is false because the old cell was committed at the start. The move goes
    // straight to the new line without a CELL_MOVE event.
    grid_move_current_cell(n, rows ? col : position, rows ? position : row, 3, 0, false, false, false);
}

// The last range of the selection, by display positions.
void display_range(int n, const grid_range& r, int64_t* l, int64_t* t, int64_t* rt, int64_t* b) {
    *l = grid_index_to_display(n, r.left, true), *rt = grid_index_to_display(n, r.right, true);
    *t = grid_index_to_display(n, r.top, false), *b = grid_index_to_display(n, r.bottom, false);
    // Locks can reverse the order of two edges. If column 0 of 5 is locked at display position 4,
    // the display order is 1 2 3 4 0; a range from index 0 to index 2 converts to 4 and 1 and is
    // swapped to 1 and 4.
    if (*l > *rt) std::swap(*l, *rt);
    if (*t > *b) std::swap(*t, *b);
}

}  // namespace

int grid_modifiers() {
    // Bit 1 is Shift, bit 2 Ctrl and bit 4 Alt; GetKeyState is negative while the key is down.
    // request_target and grid_key_down test these same bits.
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

// Walks from *col, *row, given as display positions, to the next enterable cell inside the range,
// or inside the whole Grid if range is null. Returns 1 when one is found, 0 when the range is
// empty or the walk came round to a start that cannot be entered, and a negative code when it met
// an edge it may not wrap at. In that last case *col or *row is left one step outside the range.
int grid_next_cell(int n, const grid_range* range, bool vertical, bool backward, int wrap, int64_t* col, int64_t* row) {
    int64_t L = 0, T = 0, R = cols_of(n) - 1, B = rows_of(n) - 1;
    if (range) display_range(n, *range, &L, &T, &R, &B);
    if (R < L || B < T) return 0;
    int64_t c = *col, r = *row;
    // A start outside the range is replaced by the range's first corner. The start has to lie
    // inside, because a wrapping walk ends by coming back to it.
    if (c < L || c > R || r < T || r > B) c = L, r = T;
    const int64_t c0 = c, r0 = r, step = backward ? -1 : 1;
    HWND w = grid_window(n);
    bool hidden = false;
    for (;;) {
        bool wrapped = false;
        if (!vertical) {
            c += step;
            if (c > R) {
                // The return codes do not mirror the wrap bits. Left is bit 1 with code -1 and top
                // is bit 2 with code -2, but right is bit 8 with code -4 and bottom is bit 4 with
                // code -8.
                if (!(wrap & 8)) return *col = c, *row = r, -4;
                // Wrapping moves on to the next line across, and from the last line back to the
                // first. In columns 0 to 2 and rows 0 to 1, a step right from column 2, row 0
                // gives column 0, row 1; the same step from row 1 gives column 0, row 0.
                c = L, r = r + 1 > B ? T : r + 1, wrapped = true;
            } else if (c < L) {
                if (!(wrap & 1)) return *col = c, *row = r, -1;
                c = R, r = r - 1 < T ? B : r - 1, wrapped = true;
            }
        } else {
            r += step;
            if (r > B) {
                if (!(wrap & 4)) return *col = c, *row = r, -8;
                r = T, c = c + 1 > R ? L : c + 1, wrapped = true;
            } else if (r < T) {
                if (!(wrap & 2)) return *col = c, *row = r, -2;
                r = B, c = c - 1 < L ? R : c - 1, wrapped = true;
            }
        }
        if (wrapped && !hidden && w) {
            // the control stays out of sight while the Grid scrolls to the new line
            if (HWND iw = input_window(n)) ShowWindow(iw, SW_HIDE);
            hidden = true;
        }
        bool ok = enterable(n, c, r);
        // Reaching the start again ends the loop even if that cell cannot be entered. Without this
        // test a range with no enterable cell would be walked for ever.
        if (ok || (c == c0 && r == r0)) {
            *col = c, *row = r;
            return ok ? 1 : 0;
        }
    }
}

int grid_move_by(int n, int col_step, int row_step, bool wrap) {
    int64_t rows = rows_of(n), cols = cols_of(n);
    if (!rows || !cols) return 1;
    int mask = 0;
    if (wrap) {
        // The left and top edges wrap whenever wrapping is asked for. The bottom and right edges
        // wrap only if the Grid does not grow there, since a wrapped step would not give the -8 or
        // -4 that leads to grow.
        mask = 1 | 2;
        if (!grows(n, true)) mask |= 4;
        if (!grows(n, false)) mask |= 8;
    }
    int64_t c = grid_index_to_display(n, cur_col(n), true), r = grid_index_to_display(n, cur_row(n), false);
    bool vertical = row_step != 0, backward = col_step < 0 || row_step < 0;
    int res = grid_next_cell(n, nullptr, vertical, backward, mask, &c, &r);
    // This does not depend on wrap, so an arrow key pressed at the last row or column also makes a
    // growing Grid longer.
    if (res == -8 && grows(n, true)) grow(n, true);
    else if (res == -4 && grows(n, false)) grow(n, false);
    if (res != 1) {
        // The search may have hidden the control while wrapping, so it is placed again when no
        // ordinary move follows.
        grid_place_edit_control(n, false, false, false);
        return 1;
    }
    c = c < 0 ? 0 : c >= cols ? cols - 1 : c;
    r = r < 0 ? 0 : r >= rows ? rows - 1 : r;
    grid_request_cell_move(n, grid_display_to_index(n, c, true), grid_display_to_index(n, r, false), 3, 0, false);
    return 1;
}

void grid_move_in_selection(int n, bool vertical, bool backward) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    // Only the last range is walked, and it is copied because the move below works on the Grid's
    // state. Mask 15 lets the walk wrap at all four edges. The move uses mode 2, which leaves the
    // selection as it is, and posts no CELL_MOVE event.
    grid_range last = s->r[s->count - 1];
    int64_t c = grid_index_to_display(n, cur_col(n), true), r = grid_index_to_display(n, cur_row(n), false);
    if (grid_next_cell(n, &last, vertical, backward, 15, &c, &r) != 1) return;
    grid_move_current_cell(n, grid_display_to_index(n, c, true), grid_display_to_index(n, r, false), 3, 2, false, false,
                           true);
}

// Asks for a move by posting CELL_MOVE and then makes it unless the callback took it. Returns -1
// if no event was posted, because the target is outside, not enterable or already current, and 0
// once the event was posted, even if the move was then refused.
int grid_request_cell_move(int n, int64_t col, int64_t row, int scroll, int selection_mode, bool mouse) {
    int64_t pc = grid_index_to_display(n, col, true), pr = grid_index_to_display(n, row, false);
    // An index outside the Grid comes back from grid_index_to_display unchanged, so the range test
    // here catches it before enterable looks at the line.
    if (pc < 0 || pr < 0 || pc >= cols_of(n) || pr >= rows_of(n) || !enterable(n, pc, pr)) return -1;
    if (col == cur_col(n) && row == cur_row(n)) {
        if (!scroll) grid_begin_cell_edit(n);   // a click on the current cell edits it
        return -1;
    }
    int io = current_io();
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 5));
    // The items are cleared first so that the pocket holds no unset words while the scalars that
    // fill it are being allocated.
    for (int i = 0; i < 5; i++) gui_items(extra.pocket)[i] = 0;
    // current_io() turns the 0-based indices used here into the numbers a callback sees. The five
    // items stand in the same order as items 2 to 6 that grid_cell_move_method reads, where it is
    // taken off again.
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(row + io));
    gui_items(extra.pocket)[1] = as_word(int_scalar_from_i64(col + io));
    // a request without scroll flags came from the mouse
    gui_items(extra.pocket)[2] = as_word(int_scalar_from_i64(scroll ? 1 : 0));
    gui_items(extra.pocket)[3] = as_word(int_scalar_from_i64(selection_mode));
    gui_items(extra.pocket)[4] = as_word(int_scalar_from_i64(scroll ? 0 : 1));
    int action = gui_post_event(n, CELL_MOVE, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (callback_takes(action)) return 0;
    // With mode 1 the move leaves the selection alone, so the range is stretched to the new cell
    // here, and only if the move went through.
    if (grid_move_current_cell(n, col, row, scroll, selection_mode, mouse, false, true) && selection_mode == 1)
        grid_extend_selection(n, col, row, 3);
    if (grid_stored_input_mode(n) == 3) grid_begin_cell_edit(n);
    return 0;
}

// Makes the given cell current, by index. The order is commit, hide the old control, store the new
// cell, select, scroll, repaint, then place the new control. Returns false only for a Grid without
// cells or a refused commit.
bool grid_move_current_cell(int n, int64_t col, int64_t row, int scroll, int selection_mode, bool mouse, bool focus,
                            bool commit) {
    int64_t rows = rows_of(n), cols = cols_of(n);
    if (!rows || !cols) return false;
    // A target outside is pulled to the nearest line: column 12 of 10 becomes 9, and -1 becomes 0.
    col = col < 0 ? 0 : col >= cols ? cols - 1 : col;
    row = row < 0 ? 0 : row >= rows ? rows - 1 : row;
    int64_t oc = cur_col(n), orow = cur_row(n);
    // After lines were removed the stored cell may no longer exist; then there is nothing to
    // commit.
    bool inside = oc >= 0 && orow >= 0 && oc < cols && orow < rows;
    // The commit comes before any state changes, so a refusal leaves the current cell, the
    // selection and the scroll position as they were.
    if (commit && inside && !grid_commit_cell(n, col, row, n)) return false;
    // The control is fetched before the current cell changes, because grid_current_input depends
    // on that cell. Its focus is read before it is hidden, since hiding a window can take the
    // focus from it.
    HWND old_control = input_window(n);
    bool had_focus = old_control && GetFocus() == old_control;
    if (old_control) ShowWindow(old_control, SW_HIDE);
    if (HWND e = grid_edit_window(n)) ShowWindow(e, SW_HIDE);
    grid_state_set(n, GS_CURRENT_COLUMN, col);
    grid_state_set(n, GS_CURRENT_ROW, row);
    if (selection_mode == 0) grid_select_cell(n, col, row, false);
    if (scroll) grid_scroll_into_view(n, col, row, 3);
    if (HWND w = grid_window(n)) {
        RECT r;
        // The rectangles are computed after the scroll, so both cells are repainted where they now
        // stand. An old cell that no longer exists gives false and is skipped.
        if (grid_cell_rect_by_index(n, w, oc, orow, &r)) InvalidateRect(w, &r, 0);
        if (grid_cell_rect_by_index(n, w, col, row, &r)) InvalidateRect(w, &r, 0);
    }
    if (grid_field_get(n, GD_FLAGS) & GF_HIGHLIGHT_HEADERS) {
        grid_repaint_current_titles(n, oc, orow);
        grid_repaint_current_titles(n, col, row);
    }
    grid_set_input_mode(n, 0);
    grid_place_edit_control(n, false, had_focus || focus, true);
    // a cell drawn as its control takes the click that made it current
    if (mouse && GetKeyState(VK_LBUTTON) < 0 && grid_show_input_for(n, col, row)) grid_forward_click(n);
    return true;
}

void grid_scroll_into_view(int n, int64_t col, int64_t row, int directions) {
    HWND w = grid_window(n);
    if (!w) return;
    RECT a = grid_cells_rect(n, w);
    int64_t left = grid_state_get(n, GS_LEFT_COLUMN), top = grid_state_get(n, GS_TOP_ROW);
    for (int axis = 0; axis < 2; axis++) {
        bool columns = axis == 0;
        // Bit 1 of directions asks for the column and bit 2 for the row; an axis not asked for
        // keeps its first line.
        if (!(directions & (columns ? 1 : 2))) continue;
        int64_t p = grid_index_to_display(n, columns ? col : row, columns);
        int64_t& first = columns ? left : top;
        int64_t room = columns ? a.right - a.left : a.bottom - a.top;
        if (p < first) {
            first = p;
            continue;
        }
        // from the line itself backward while the lines up to it still fit
        int64_t used = columns ? grid_column_width(n, p) : grid_row_height(n, p), f = p;
        while (f > first) {
            int size = columns ? grid_column_width(n, f - 1) : grid_row_height(n, f - 1);
            if (used + size > room) break;
            used += size;
            f--;
        }
        first = f;
    }
    // Both axes are moved in one call, so the window is scrolled or invalidated once. Passing
    // false leaves the painting to the next paint message.
    grid_scroll(n, left, top, false);
}

void grid_show_cell(int n) {
    HWND w = grid_window(n);
    if (!w) return;
    grid_begin_cell_edit(n);
    int64_t col = cur_col(n), row = cur_row(n);
    if (HWND iw = input_window(n)) SetWindowPos(iw, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RECT r, a = grid_cells_rect(n, w);
    if (!grid_cell_rect_by_index(n, w, col, row, &r)) return;
    int64_t pc = grid_index_to_display(n, col, true), pr = grid_index_to_display(n, row, false);
    // A line already first in view counts as shown even if it runs past the edge, since scrolling
    // could not show more of it.
    bool across = r.right <= a.right || pc == grid_state_get(n, GS_LEFT_COLUMN);
    bool down = r.bottom <= a.bottom || pr == grid_state_get(n, GS_TOP_ROW);
    // Cell rectangles start one pixel before the cell, so a cell in the first visible column has
    // its left at a.left - 1 and is still wholly in view.
    bool shown = r.left >= a.left - 1 && r.top >= a.top - 1;
    if (across && down && shown) return;
    grid_scroll_into_view(n, col, row, 3);
    grid_place_edit_control(n, false, false, false);
}

void grid_extend_by_key(int n, int vk) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    // r refers to the stored range, so the changes below alter the selection itself; old keeps
    // what has to be repainted.
    grid_range& r = s->r[s->count - 1];
    grid_range old = r;
    bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
    // Flag 1 marks a range spanning all columns and flag 2 one spanning all rows, as the Space key
    // sets them. Such a range cannot be stretched further along that axis.
    if (horizontal ? (r.flags & 1) : (r.flags & 2)) return;
    int64_t limit = horizontal ? cols_of(n) - 1 : rows_of(n) - 1;
    int32_t& moving = horizontal ? r.moving_col : r.moving_row;
    int32_t& low = horizontal ? r.left : r.top;
    int32_t& high = horizontal ? r.right : r.bottom;
    bool back = vk == VK_LEFT || vk == VK_UP;
    // The value -1 means no edge has been moved yet, so the edge on the side of the key is taken.
    if (moving == -1) moving = back ? low : high;
    int32_t next = moving + (back ? -1 : 1);
    if (next < 0 || next > limit) return;
    // The moving edge may cross the fixed one. From 3..3, Right sets low to 4 and the swap below
    // gives 3..4 with moving 4; Left shrinks it to 3..3, and another Left gives 2..3.
    if (low == moving) low = next;
    else if (high == moving) high = next;
    moving = next;
    if (low > high) std::swap(low, high);
    int64_t mc = horizontal ? moving : grid_state_get(n, GS_CURRENT_COLUMN);
    int64_t mr = horizontal ? grid_state_get(n, GS_CURRENT_ROW) : moving;
    // The range is copied before the scroll, so the repaint does not read through the reference
    // afterwards.
    grid_range now = r;
    grid_scroll_into_view(n, mc, mr, horizontal ? 1 : 2);
    grid_repaint_range(n, old);
    grid_repaint_range(n, now);
}

void grid_escape_selection(int n) {
    grid_selection* s = grid_selection_of(n);
    if (!s) return;
    // All ranges are repainted before they are overwritten, because afterwards nothing would tell
    // where they were.
    for (int i = 0; i < s->count; i++) grid_repaint_range(n, s->r[i]);
    grid_range r{};
    r.left = r.right = r.anchor_col = int32_t(cur_col(n));
    r.top = r.bottom = r.anchor_row = int32_t(cur_row(n));
    // With -1 in both moving fields the next Shift and arrow key chooses its edge afresh. The
    // zeroed flags also drop any whole-row or whole-column state.
    r.count = 1, r.moving_col = r.moving_row = -1;
    s->count = 1;
    s->r[0] = r;
}

// Returns 1 when the key was carried out here, 0 when it is left to go on, and 2 in mode 5 for a
// key or message the table does not handle.
int grid_key_down(int n, unsigned msg, int vk, int modifiers) {
    if (modifiers & 4) return 0;
    if (vk == VK_SHIFT) {
        grid_shift_key(n, true);
        return 0;
    }
    bool dropped = dropped_down(n);
    // An open list keeps every key but these seven, so Up and Down move in the list and not in the
    // Grid.
    if (dropped && vk != VK_TAB && vk != VK_RETURN && vk != VK_ESCAPE && vk != VK_PRIOR && vk != VK_NEXT &&
        vk != VK_END && vk != VK_HOME)
        return 0;
    int mode = grid_effective_input_mode(n);
    // Outside mode 5 such a key first opens the current cell for editing and brings it into view;
    // 0 then lets the key go on.
    auto not_in_table = [&]() {
        if (mode == 5) return 2;
        grid_show_cell(n);
        return 0;
    };
    if (msg != WM_KEYDOWN) return not_in_table();
    grid_selection* s = grid_selection_of(n);
    // Several ranges, or a last range that is a block, make Tab and Return move inside the
    // selection and let Delete cut it.
    bool block = s && (s->count > 1 || grid_range_is_block(s->r[s->count - 1]));
    bool shift = modifiers & 1, ctrl = modifiers & 2;
    switch (vk) {
        case VK_TAB: case VK_RETURN: {
            close_drop_down(n);
            bool vertical = vk == VK_RETURN;
            if (block) grid_move_in_selection(n, vertical, shift);
            else if (vertical) grid_move_by(n, 0, shift ? -1 : 1, true);
            else grid_move_by(n, shift ? -1 : 1, 0, true);
            return 1;
        }
        case VK_ESCAPE:
            // The pending input is dropped first, then the selection shrinks to the current cell.
            grid_discard_input(n);
            grid_escape_selection(n);
            return 0;
        case VK_SPACE: {
            if (mode != 0 || !(shift || ctrl) || !s) return 0;
            grid_range& r = s->r[s->count - 1];
            grid_range old = r;
            // Shift widens the last range to whole rows and Ctrl to whole columns; both together
            // take in the entire Grid. With 10 columns, Shift gives 0..9.
            if (shift) r.left = 0, r.right = int32_t(cols_of(n) - 1), r.flags |= 1;
            if (ctrl) r.top = 0, r.bottom = int32_t(rows_of(n) - 1), r.flags |= 2;
            grid_repaint_range(n, old);
            grid_repaint_range(n, r);
            return 1;
        }
        case VK_PRIOR: case VK_NEXT: case VK_END: case VK_HOME:
        case VK_LEFT: case VK_UP: case VK_RIGHT: case VK_DOWN: {
            // The control is asked before the list is closed, so a key that its caret can still
            // use changes nothing in the Grid.
            if (mode == 1 || key_for_control(n, vk)) return 0;
            close_drop_down(n);
            if (vk == VK_PRIOR || vk == VK_NEXT) page_move(n, vk == VK_NEXT, ctrl, modifiers);
            else if (vk == VK_END || vk == VK_HOME) end_home(n, vk == VK_END, ctrl, modifiers);
            else if (shift) grid_extend_by_key(n, vk);
            else grid_move_by(n, vk == VK_LEFT ? -1 : vk == VK_RIGHT ? 1 : 0, vk == VK_UP ? -1 : vk == VK_DOWN ? 1 : 0, false);
            return 1;
        }
        case VK_DELETE:
            // Delete cuts only a block and only without modifiers. Otherwise the cell is opened
            // and the key goes on to it.
            if (modifiers == 0 && block) {
                grid_cut(n, false);
                return 1;
            }
            grid_show_cell(n);
            return 0;
        default: return not_in_table();
    }
}

pocket* grid_cell_move_method(int n, word message, int* handled) {
    *handled = 1;
    // Items 0 and 1 are not read here. Row and column are required, while scroll defaults to 1,
    // mode to 0 and mouse to 0. A message that is no pocket counts as empty and gives the length
    // error.
    uint64_t k = is_pocket_word(message) ? pocket_element_count(as_pocket(message)) : 0;
    if (k < 4) signal_error(ERR_LENGTH, 0, 0, "grid", __LINE__);
    int io = current_io();
    bool ok1, ok2, ok3 = true, ok4 = true;
    int64_t row = gui_int_of(gui_items(message)[2], &ok1) - io, col = gui_int_of(gui_items(message)[3], &ok2) - io;
    int64_t scroll = k > 4 ? gui_int_of(gui_items(message)[4], &ok3) : 1;
    int64_t mode = k > 5 ? gui_int_of(gui_items(message)[5], &ok4) : 0;
    bool ok5 = true;
    int64_t mouse = k > 6 ? gui_int_of(gui_items(message)[6], &ok5) : 0;
    if (!ok1 || !ok2 || !ok3 || !ok4 || !ok5) signal_error(ERR_DOMAIN, 0, 0, "grid", __LINE__);
    // The move is made directly: no CELL_MOVE event is posted and no enterable test is made, but
    // the cell being left is still committed.
    bool moved = grid_move_current_cell(n, col, row, scroll ? 3 : 0, int(mode), mouse != 0, false, true);
    if (moved && mode == 1) grid_extend_selection(n, col, row, 3);
    return int_scalar_from_i64(moved ? 1 : 0);
}
