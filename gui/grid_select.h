// The user's side of a Grid: the selection list, key navigation and
// current-cell moves, mouse gestures and cursors, pointer services and the
// clipboard and block transfers.
#pragma once
#include <cstdint>

#include "grid_record.h"
#include "../platform/windows/controls.h"

// The layer names no WM_CANCELMODE: the message that ends a mouse drag.
constexpr unsigned GRID_CANCEL_MODE = 0x001F;

// ---- selection (grid_select.cpp) ----
// One range of the selection, inclusive data indices.
struct grid_range {
    int32_t left, top, right, bottom;
    int32_t count;                 // 1 in every range a gesture makes
    int32_t moving_col, moving_row;   // -1: not chosen yet
    int32_t anchor_col, anchor_row;
    int32_t flags;                 // 1 whole rows, 2 whole columns
};
constexpr int GRID_MAX_RANGES = 64;   // tuned: ranges kept per Grid (older ones go)
struct grid_selection {
    int count;
    grid_range r[GRID_MAX_RANGES];
};
constexpr int32_t CS_ANY = 0x1, CS_WHOLE = 0x2, CS_ROWS = 0x4, CS_COLUMNS = 0x8, CS_PARTIAL = 0x10, CS_MULTI = 0x100,
                  CS_MULTI_ROWS = 0x400, CS_MULTI_COLUMNS = 0x800, CS_MULTI_PARTIAL = 0x1000;
int32_t grid_cell_select(int n);
// The Grid's selection (made at the current cell when it has none), the
// "None" collapse applied; null without a window.
grid_selection* grid_selection_of(int n);
bool grid_range_is_block(const grid_range& r);
void grid_select_cell(int n, int64_t col, int64_t row, bool keep);
void grid_extend_selection(int n, int64_t col, int64_t row, int directions);
// Lines first to last (data indices) as whole rows or columns, for a click on their title.
void grid_select_lines(int n, int64_t first, int64_t last, bool columns, bool ctrl);
void grid_select_all(int n);
bool grid_all_selected(int n);
bool grid_replace_selection(int n, const grid_range& r);
void grid_clamp_selection(int n);
bool grid_selection_holds_current(int n, const grid_range& r);
bool grid_cell_in_selection(int n, int64_t col, int64_t row);
void grid_raise_grid_select(int n);
// The selection value (counted) in origin io; the number of ranges in *count.
pocket* grid_selection_value(int n, int io, int* count);
bool grid_range_rect(int n, const grid_range& r, RECT* out, bool clip);
void grid_repaint_range(int n, const grid_range& r);
void grid_paint_selection(int n, HWND w, HDC dc);
// Shift went down (saved) or up (GridSelect when the first range changed).
void grid_shift_key(int n, bool down);
// Setting "GridInvertSelection" (read once, 0 when missing).
bool grid_invert_selection();
void grid_invert_selection_forget();

// ---- keys and current-cell moves (grid_keys.cpp) ----
int grid_modifiers();   // bit 0 Shift, 1 Ctrl, 2 Alt, from the key state
// 0 not handled, 1 handled, 2 swallowed.
int grid_key_down(int n, unsigned msg, int vk, int modifiers);
int grid_move_by(int n, int col_step, int row_step, bool wrap);
int grid_next_cell(int n, const grid_range* range, bool vertical, bool backward, int wrap, int64_t* col, int64_t* row);
void grid_move_in_selection(int n, bool vertical, bool backward);
int grid_request_cell_move(int n, int64_t col, int64_t row, int scroll, int selection_mode, bool mouse);
bool grid_move_current_cell(int n, int64_t col, int64_t row, int scroll, int selection_mode, bool mouse, bool focus,
                            bool commit);
void grid_show_cell(int n);
void grid_extend_by_key(int n, int vk);
// Scrolls so that the cell (data indices) shows: 1 columns, 2 rows.
void grid_scroll_into_view(int n, int64_t col, int64_t row, int directions);
// CellMove's default processing and method.
pocket* grid_cell_move_method(int n, word message, int* handled);
// Escape: the selection collapses to the current cell.
void grid_escape_selection(int n);

// ---- mouse (grid_mouse.cpp) ----
// A mouse message of the Grid window; true when the window procedure is done with it.
bool grid_mouse_message(int n, HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// The default processing of CellDown, CellUp, CellDblClick and CellOver.
pocket* grid_mouse_method(int n, int event, word message, int* handled);
bool grid_set_cursor(int n, HWND w);
// Process-wide: a drag loop of a Grid is running.
bool grid_drag_active();
// A press on a divider that sized nothing: what a press there does otherwise.
void grid_press_after_divider(int n, int x, int y, int mods);
// Drag-select past the edges (grid_autoscroll.cpp): the directions in which
// the selection may follow, the point moved inside and its cell.
int grid_auto_scroll(int n, POINT* p, int64_t* col, int64_t* row, int axes);
void grid_auto_scroll_start(int n, HWND w);
void grid_auto_scroll_stop(HWND w);
bool grid_auto_scroll_tick(int n, HWND w, uintptr_t id);   // false: not the drag's timer

// ---- pointer and repaint services (grid_pointer.cpp) ----
void grid_cell_at_point(int n, int64_t x, int64_t y, int64_t* col, int64_t* row);
void grid_title_hover(int n);
int64_t grid_nth_shown_row(int n, int64_t k);
int64_t grid_count_shown_rows(int n, int64_t first, int64_t end);
void grid_hide_scroll_bar(int n, int bar);
void grid_set_scroll_info(HWND w, int bar, const SCROLLINFO* si);
// strips: 1 column titles, 2 row titles.
void grid_invalidate_block(int n, int64_t top, int64_t left, int64_t right, int64_t bottom, int strips);

// ---- title walks (grid_title_walk.cpp) ----
// Called for each title with its depth, its first and last line (display
// positions) and its rectangle in the strip: -1 to go on, else what it found.
typedef int64_t (*grid_title_fn)(int n, bool columns, int64_t title, int depth, int64_t first, int64_t last,
                                 const RECT& r, void* user);
// Each title of the axis group by group (all, or from the first line shown):
// the first find, or -1.
int64_t grid_for_each_title(int n, bool columns, void* user, grid_title_fn fn, bool all);
// The size the title strip needs for its texts (widths for row titles, heights for column titles).
int grid_measure_title(int n, bool columns);
// The leaf titles of a row and a column repainted at once.
void grid_repaint_current_titles(int n, int64_t col, int64_t row);

// ---- clipboard and block transfers (grid_clip.cpp) ----
bool grid_cut(int n, bool cut);
bool grid_copy(int n);
int grid_paste(int n);
int grid_paste_block(int n, const grid_range* target, word block, bool record, bool update);
int grid_move_block(int n, const grid_range& source, const grid_range& target, word block, bool record);
bool grid_start_block_drag(int n, HWND w, int x, int y);
bool grid_drag_key(int n, int vk);                      // true: the drag took the key
// The block value (values, flags) of one range (counted), with what the
// current cell's Input holds when pending.
pocket* grid_block_of_range(int n, const grid_range& r, bool pending);
// The outline band of a one-block selection holds the point.
bool grid_on_selection_border(int n, int x, int y);
// Undo of block changes: a block's old values put back at (col, row).
void grid_restore_block(int n, int64_t col, int64_t row, word block);
// GridCut, GridCopy, GridPaste, GridDelete, GridDropSel and their errors.
pocket* grid_clip_method(int n, int event, word message, int* handled);
