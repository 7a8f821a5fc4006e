// Sizing a Grid's rows, columns and title strips by hand: the divider under
// the mouse, its drag, the double click that fits a line, and measuring a
// cell or title for that fitting.
#pragma once
#include <cstdint>

#include "grid_record.h"

// 0 on a row divider (or the column titles' lower edge), 1 on a column
// divider (or the row titles' right edge), -1 elsewhere; *line the data
// index whose size the divider sets, -1 for a title strip. The sizing
// cursor is set when a divider is found.
int grid_divider_at(int n, POINT p, int64_t* line);
// Starts dragging the divider of line (-1 a strip); false when none started.
// The drag runs in the Grid's window procedure until the button comes up.
bool grid_start_divider_drag(int n, int64_t line, bool columns, POINT press);
// While a divider of n is dragged: the pixel where its line is drawn.
bool grid_divider_drag_position(int n, int* at);
// Size from a drag or a fitting: -1 takes the size as it was plus what the
// mouse moved; SetColSize or SetRowSize is raised. Whether a size was applied.
bool grid_apply_size(int n, int64_t line, bool columns, int32_t size, int moved);
// A double click on a divider fits its line: 1 when the point was on one.
int grid_divider_double_click(int n, POINT p);
// Fitting by hand: the fitted size measured and applied with its event.
int32_t grid_fit_line_applied(int n, int64_t line, bool columns, bool titles);
// Height in the high 16 bits, width in the low 16 bits.
uint32_t grid_cell_extent(int n, HDC dc, int64_t col, int64_t row);
uint32_t grid_title_extent(int n, HDC dc, int64_t col, int64_t row);
