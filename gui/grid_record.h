// The Grid object: its record of link words and data fields kept in the
// workspace, and the services the Grid's files share.
#pragma once
#include <cstdint>
#include <string>

#include "pocket.h"
#include "../platform/windows/winapi.h"

constexpr int GRID_CLASS = 43;

// ---- the record (grid_record.cpp) ----
// A nested vector: GRID_LINKS link words, then the data fields (int32
// vector), then the extra values (nested, nine items).
constexpr int GRID_LINKS = 50;
enum grid_link : int {
    GL_VALUES = 6, GL_FONT = 7, GL_ROW_TITLES = 8, GL_COL_TITLES = 9, GL_SEL_ITEMS = 10, GL_FORMAT_STRING = 11,
    GL_FCOL = 12, GL_CELL_WIDTHS = 13, GL_TITLE_HEIGHT = 14, GL_TITLE_WIDTH = 15, GL_CELL_HEIGHTS = 16,
    GL_INPUT = 17, GL_CELL_TYPES = 18, GL_STATE = 19, GL_CELL_FONTS = 20, GL_SHOW_INPUT = 21,
    GL_ROW_TITLE_FCOL = 22, GL_COL_TITLE_FCOL = 23, GL_COL_TITLE_ALIGN = 24, GL_ROW_TITLE_ALIGN = 25,
    GL_ROW_TITLE_DEPTH = 26, GL_COL_TITLE_DEPTH = 27, GL_BCOL = 28, GL_COMMENTS = 29, GL_LOCKS = 30,
    GL_INPUT_PROPERTIES = 31, GL_LINE_FCOL = 32, GL_LINE_WIDTH = 33, GL_LINE_STYLE = 34, GL_COL_LINE_TYPES = 35,
    GL_ROW_LINE_TYPES = 36, GL_ROW_TITLE_BCOL = 37, GL_COL_TITLE_BCOL = 38, GL_ROW_TREE_DEPTH = 39,
    GL_ROW_HIDDEN = 40, GL_ROW_TREE_IMAGES = 41, GL_COL_SORT_IMAGES = 42, GL_SORT_MARKS = 43,
    GL_ROW_TITLE_STARTS = 44, GL_COL_TITLE_STARTS = 45, GL_SELECTION_COLOR = 46, GL_SELECTION_ALPHA = 47,
    GL_SELECTION_BORDER = 48,
};
// Data fields.
enum grid_field : int {
    GD_FLAGS, GD_VSCROLL, GD_HSCROLL, GD_ROW_HEIGHT, GD_INPUT_MODE, GD_CELL_SELECT, GD_RESIZE_ROW_TITLES,
    GD_RESIZE_COL_TITLES, GD_INPUT_MODE_KEY, GD_OVERFLOW_CHAR, GD_ALIGN_CHAR, GD_TREE_STYLE, GD_TITLE_HEIGHT, GD_COUNT
};
constexpr int32_t GF_COL_TITLE_3D = 0x180, GF_ROW_TITLE_3D = 0x200, GF_ENTER_READ_ONLY = 0x400, GF_NO_CLIP = 0x800,
                  GF_HIGHLIGHT_HEADERS = 0x1000, GF_AUTO_EXPAND_LOW = 0x10000, GF_AUTO_EXPAND_HIGH = 0x20000;
// Items of the extra values the Grid uses.
constexpr int GX_RESIZE_COLS = 5, GX_CELL_SET = 6, GX_RESIZE_ROWS = 8, GX_COUNT = 9;
// grid_state: a nested pair (three link words, four int64 numbers).
enum grid_state_slot : int { GS_TOP_ROW, GS_LEFT_COLUMN, GS_CURRENT_ROW, GS_CURRENT_COLUMN };
constexpr int GS_UNDO = 2;
// The private key the record is kept under among the object's values.
constexpr int GRID_RECORD_KEY = 10043;

// A new record (counted): 50 zero links, default data fields, empty extras.
pocket* grid_record_new();
// A record of an older layout brought to the current one (counted; the
// record itself, counted again, when it is current).
pocket* grid_upgrade_record(pocket* record);
uint64_t grid_record_link_count(pocket* record);

// Object n's record, made when it has none and unshared; it moves with the heap.
pocket* grid_record(int n);
// Read-only access (no allocation): 0 words and nullptr when there is no record.
word grid_link(int n, int k);
int32_t grid_field_get(int n, int field);   // the default when there is no record
void grid_field_set(int n, int field, int32_t v);
void grid_link_set(int n, int k, pocket* counted);
word grid_extra(int n, int k);
void grid_extra_set(int n, int k, pocket* counted);
// The state numbers (0 when unset) and their store (the state made when absent).
int64_t grid_state_get(int n, int slot);
void grid_state_set(int n, int slot, int64_t v);

// Values: rows and columns (0 when unset).
void grid_shape(int n, int64_t* rows, int64_t* cols);
bool grid_is(int n);   // object n is a Grid
void grid_install();
// Checks a new InputProperties against object n's Input (n 0: none); signals.
void grid_check_input_properties(int n, word v);
// One colour (DOMAIN, RANK or LENGTH ERROR when it is none), and a list of
// colours for the title colour properties: nested, one colour an item, or
// simple system colours. fail signals the refusal (a property's names its place).
using grid_refusal = void (*)(int code, int line);
[[noreturn]] void grid_signal_refusal(int code, int line);
void grid_check_colour(word v, grid_refusal fail = grid_signal_refusal);
void grid_check_colour_list(word v, grid_refusal fail = grid_signal_refusal);
// A property kept as given was stored on object n: a Grid moves it into its record.
void grid_property_stored(int n, int id);

// ---- Input objects (grid_input.cpp) ----
// The object serving the cell: 0 outside Values, without Input, or when what
// Input names is no object of a class that can serve a cell.
int grid_input_object(int n, int64_t col, int64_t row);
// The Grid an object serves as Input (a Grid: itself), 0 when none.
// The Input object serving cells of a type index (CellTypes element less 1); 0 for none.
int grid_input_of_type(int n, int64_t type);
int grid_of_input_object(int object);

// ---- sizes (grid_sizes.cpp) ----
int grid_title_width(int n);
int grid_title_height(int n);
int grid_default_row_height(int n);
void grid_set_default_row_height(int n, HWND w);
// Sizes by data index, grid lines included; 0 for a hidden row.
int grid_row_height_raw(int n, int64_t row);
int grid_column_width_raw(int n, int64_t col);
int grid_line_width(int n, int64_t index, bool columns);   // 1 when unset
// A copy of CellWidths (CellHeights) with one element per column (row), -1 for none.
pocket* grid_expand_sizes(int n, bool columns);
// The stored size property (by link) converted to object n's coordinates (counted).
pocket* grid_size_get(int n, int link);
// A size property given in the object's coordinates, converted to pixels (counted).
pocket* grid_size_to_pixels(int n, word value, int link);
double grid_length_to_pixels(int n, double v, bool horizontal);
double grid_length_from_pixels(int n, double v, bool horizontal);
// A line size given in a message, in the Grid's Coord, as pixels (any size
// below 0 the default -1); DOMAIN ERROR for one no line can have.
int32_t grid_message_size_to_pixels(int n, double size, bool horizontal);

// One axis read once for walking many lines: no heap allocation may happen
// while it is in use (its pointers are into the heap).
struct grid_axis {
    int64_t count = 0;
    int32_t default_size = 0;
    const int32_t* sizes = nullptr;   // pixels, by index; one element applies to all
    uint64_t sizes_count = 0;
    word types = 0, widths = 0;       // line types by index, widths by type
    const int8_t* hidden = nullptr;   // rows: hidden counts
    uint64_t hidden_count = 0;
    const int32_t* order = nullptr;   // display position to index; null without locks
    int size_of_index(int64_t index) const;
    int line_of_index(int64_t index) const;   // the line width (1 when unset)
    int64_t index_at(int64_t position) const {
        return order && position >= 0 && position < count ? order[position] : position;
    }
    int size_at(int64_t position) const { return size_of_index(index_at(position)); }
};
// Builds the order map first (it may allocate), then reads the axis.
void grid_axis_read(int n, bool columns, grid_axis* a);

// ---- layout (grid_layout.cpp) ----
int64_t grid_display_to_index(int n, int64_t position, bool columns);
int64_t grid_index_to_display(int n, int64_t index, bool columns);
void grid_drop_order_maps(int n);
void grid_order_map_build(int n, bool columns);
const int32_t* grid_order_map(int n, bool columns);   // null without locks
void grid_shift_locks(int n, int64_t column_delta, int64_t row_delta);
void grid_align_cache_drop(int n);
int grid_row_height(int n, int64_t position);   // by display position
int grid_column_width(int n, int64_t position);
int grid_row_top(int n, int64_t position);
int grid_column_left(int n, int64_t position);
RECT grid_cells_rect(int n, HWND w);
// Visible counts from the top row and left column in r (narrowed to the cells counted).
void grid_visible_counts(int n, RECT* r, int64_t* cols, int64_t* rows);
// Hit test in client pixels: (column, row) as indices, -1 for titles; whether inside.
bool grid_cell_at(int n, HWND w, int x, int y, int64_t* col, int64_t* row);
// A cell's rectangle given indices (-1: a title); false when out of range.
bool grid_cell_rect_by_index(int n, HWND w, int64_t col, int64_t row, RECT* r);
RECT grid_content_rect(int n, HWND w);
void grid_layout(int n, HWND w);
bool grid_scroll(int n, int64_t left, int64_t top, bool update);
void grid_scroll_command(int n, HWND w, bool vertical, int code, int thumb);
// LockRows (columns false) and LockColumns: the method's result (counted).
pocket* grid_lock_method(int n, word message, bool columns);
pocket* grid_lock_list(int n, bool columns);
pocket* grid_cell_from_point(int n, word message);
// An axis as the Cell units of objects drawn over the Grid walk it.
struct gfx_grid_axis;
void grid_cell_axis(int n, bool columns, gfx_grid_axis* out);
constexpr double GRID_MAX_LINE_PIXELS = 1073741823;   // tuned: largest line or title size (DOMAIN ERROR beyond)
constexpr int GRID_MAX_LOCKS = 64;   // tuned: locked lines per axis (LIMIT ERROR beyond)
// The lock list of an axis replaced by (index, position) pairs.
void grid_locks_replace(int n, bool columns, const int32_t (*pairs)[2], int count);

// ---- updates (grid_update.cpp) ----
// What a new line gets besides its title: resize flag, line type and, when
// given, a title colour (held by the caller until the call returns). A line
// put back by Undo marks restore: a one-element list on a one-line Grid is
// then that line's own (what a deletion left) and takes the new line too.
struct grid_line_extras {
    int64_t resize = 0, line_type = 0;
    word colour = 0;
    bool restore = false;
};
// Line position inserted (a copy of it, then filled) or deleted; 0 when nothing was deleted.
int grid_insert_delete(int n, int64_t position, bool by_rows, bool insert, word title,
                       const grid_line_extras* extras = nullptr);
int grid_replace_line(int n, int64_t line, bool by_rows, word values);   // LENGTH ERROR on a wrong count
int grid_set_cell_type(int n, int64_t col, int64_t row, int64_t type);  // 0 outside Values
// ---- cell changes and undo (grid_undo.cpp) ----
// One cell set, CellChanged posted; recorded for Undo when asked. 0 outside Values.
int grid_set_cell_value(int n, int64_t col, int64_t row, word value, bool record);
// An inserted (kind 152, 153) or deleted (154, 155) line recorded for Undo,
// with a deleted line's values and title.
void grid_undo_record_line(int n, int kind, int64_t position, word line_values, word title);
// What a deleted line held besides its values, for Undo to put back (the
// words held by the caller; a size of -2 when the line had none of its own).
struct grid_deleted_line {
    word values = 0, title = 0, colour = 0, cell_set = 0;
    int64_t size = -2, line_type = 0, resize = 0;
};
void grid_undo_record_deleted_line(int n, int kind, int64_t position, const grid_deleted_line& line);
pocket* grid_line_cell_set(int n, int64_t line, bool by_rows);   // counted boolean vector; nullptr without CellSet
pocket* grid_line_values(int n, int64_t line, bool by_rows);   // counted nested vector
int grid_undo(int n, int64_t count);   // 1 when every step had a record
pocket* grid_undo_method(int n, int event, word message, int* handled);   // CellChange, Undo
void grid_undo_record_size(int n, int kind, int64_t line, int32_t old_size);   // SetRowSize 175, SetColSize 176
// A block's old values at (col, row) recorded (GridCut 190, GridPaste 192), with
// a second block for a move (GridDropSel 195); Undo puts them back.
void grid_undo_record_blocks(int n, int kind, int64_t col, int64_t row, word old, int64_t col2, int64_t row2, word old2);

// ---- line sizes (grid_line_size.cpp) ----
// A row's or column's size in pixels (-1 the default; line -1 the title
// strip), recorded for Undo when asked; false when there is no such line.
bool grid_set_line_size(int n, int64_t line, bool columns, int32_t size, bool record);
// The size that fits the line's cell texts (and its title).
int32_t grid_fit_line(int n, int64_t line, bool columns, bool titles);
pocket* grid_line_size_method(int n, int event, word message, int* handled);   // SetRowSize, SetColSize
// AddRow, AddCol, DelRow, DelCol, SetCellType, RowChange, ColChange.
pocket* grid_update_method(int n, int event, word message, int* handled);
pocket* grid_get_cell_rect(int n, word message);

// ---- cell text (grid_text.cpp) ----
constexpr int GT_LINES = 1, GT_NUMERIC = 2, GT_COMPLEX = 4;
// The cell's text in a shared buffer (valid until the next call); its length.
const char16_t* grid_cell_text(int n, int64_t col, int64_t row, bool editor, int* flags, int* length);
// What the texts come from, read once for many cells: valid while nothing allocates.
struct grid_text_source {
    pocket* values = nullptr;
    pocket* cell_set = nullptr;
    int64_t rows = 0, cols = 0;
    int pp = 0;   // the print precision when read (0: ⎕PP at each cell)
    const uint8_t* set_bits = nullptr;   // CellSet's bits when it is Boolean
    uint64_t set_count = 0;
};
void grid_text_source_read(int n, grid_text_source* out);
const char16_t* grid_cell_text_from(const grid_text_source& src, int64_t col, int64_t row, bool editor, int* flags,
                                    int* length);
// The single number a cell holds; false when it holds none (or is not set).
bool grid_cell_number(const grid_text_source& src, int64_t col, int64_t row, double* out);

// ---- painting (grid_paint.cpp) ----
void grid_paint(int n, HWND w, HDC dc, const RECT& update);
void grid_paint_background(int n, HWND w, HDC dc, const RECT& area);
// A number cell's text through the FormatString that serves it (the Grid's
// for its type, else a number-field Input's own); false when none formats it.
// Runs the interpreter: the heap may move.
bool grid_formatted_number(int n, int64_t col, int64_t row, std::u16string* out);

// ---- window (grid_wndproc.cpp) ----
const char16_t* grid_window_class();
LRESULT grid_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
int grid_of_window(HWND w);
// "GridDoubleBuffering" (read once, 1 when missing): with it the paint pass
// lays the background and erasing does nothing.
bool grid_double_buffering();
void grid_double_buffering_forget();   // tests: read it again
