// The character screen of the screen manager: its cells, the painting of a
// form into them, and the form window the session shows them in.
#pragma once
#include <cstdint>
#include "pocket.h"

// A cell: the character (0 shows a blank), the attribute flags and the
// foreground and background colour numbers of the field's video attribute.
struct sm_cell {
    uint32_t ch;
    uint8_t flags, fg, bg, spare;
};

struct sm_screen_buffer {
    sm_cell* cells;  // rows × cols, row after row
    int rows, cols;
};
// The screen shown for ⎕SM (kept outside the workspace: it is redrawn from
// the ⎕SM value whenever a form is assigned or read).
extern sm_screen_buffer sm_screen;

// What the core asks of the session's form window; empty without a session.
struct sm_window_services {
    // Takes the terminal for the form (the session's pane is kept).
    void (*open)();
    // Shows the cells with the cursor at (row, col), mode 0 hidden, 1
    // overtype, 2 insert.
    void (*show)(const sm_screen_buffer* s, int row, int col, int mode);
    // The next input code, waiting at most wait_ms (−1: no limit). *why:
    // 0 a code, 1 the time ran out, 2 an interrupt, 3 the window was resized
    // (rows and cols then hold the new size).
    int32_t (*next_code)(int64_t wait_ms, int* why, int* rows, int* cols);
    // Gives the terminal back to the session.
    void (*close)();
    void (*beep)();
    // The screen cell of the mouse key just read; false when unknown.
    bool (*mouse_at)(int* row, int* col);
};
extern sm_window_services sm_window;

constexpr int SM_MAX_SCREEN_ROWS = 255;

// The attribute bytes of a video attribute: flags, background, foreground.
void sm_cell_attributes(int64_t v, sm_cell* c);
// The RGB value (0xRRGGBB) of foreground or background colour number n:
// the sequence of "C" n or "B" n in the console's output table; false when
// the table has none.
bool sm_colour_rgb(int n, bool background, uint32_t* rgb);
// Makes the screen rows × cols of blanks (FIELD SIZE ERROR outside 1 to 255
// rows or below 1 column); a resize keeps what fits.
void sm_screen_resize(int rows, int cols);
// Paints every field of the form (a kept ⎕SM value) over blanks.
void sm_paint_form(pocket* form);

// The rows and columns the fields of a sub-form reach.
void sm_subform_extent(pocket* form, int64_t* rows, int64_t* cols);

// The attribute of contents element i of a form's row (column 8).
sm_cell sm_attribute_at(pocket* form, uint64_t row, uint64_t i);

// Numeric and date rows as the screen shows them: the decimals a numeric
// field shows, and element i's text, aligned in width (blank-padded).
int sm_field_decimals(pocket* contents, int64_t type, int64_t width);
void sm_element_text(pocket* contents, uint64_t i, int64_t type, int dec, int64_t width, char32_t* out);

// The field map: for every screen cell the field that shows there, fields
// numbered 1, 2 … in painting order (a sub-form's fields follow it), later
// fields covering earlier ones, 0 where none is. Rebuilt by
// sm_build_field_map for the form; a field's number by its path of rows.
void sm_build_field_map(pocket* form);
// The number of the field at path (0-based rows, sub-form by sub-form) and,
// in *last, the last number of the fields inside it; 0 when it is not shown.
uint32_t sm_field_number(const int32_t* path, int length, uint32_t* last);
// The map's entry of a cell.
uint32_t sm_field_map_at(int64_t row, int64_t col);
// Paints the field at path (0-based rows, sub-form by sub-form), its form's
// origin at (org_row, org_col), clipped to the rectangle, only into cells
// whose map entry lies in first … last.
void sm_paint_field_owned(const int32_t* path, int length, int64_t org_row, int64_t org_col, const int64_t clip[4],
                          uint32_t first, uint32_t last);
// The form (⎕SM or a sub-form on the way) that holds the field at path.
pocket* sm_form_at_path(const int32_t* path, int length);
// Set while a read has scrolled fields beyond their ⎕SM scroll columns
// (column 10 and 11): the extra rows and columns of the field at path, which
// painting and the field map add to the columns.
extern void (*sm_scroll_shift)(const int32_t* path, int length, int64_t* dv, int64_t* dh);
