// Grid titles and tree rows: texts, multi-level layout and painting of the
// title strips, the row outline and the columns' sort images.
#pragma once
#include <cstdint>

#include "grid_record.h"

// ---- titles (grid_titles.cpp) ----
// The default text of a title into out (room for 24); its length.
int grid_default_title_text(int64_t index, bool columns, char16_t* out);
// The title's text (given or default) in a shared buffer valid until the next call.
const char16_t* grid_title_text(int n, bool columns, int64_t index, int* length);
// The leaf start of each title of the axis's depth vector (counted int32 vector).
pocket* grid_title_leaf_starts(int n, bool columns);
// A depth vector was stored: its start table is made anew and the strip repainted.
void grid_title_depth_changed(int n, bool columns);
int64_t grid_position_of_title(int n, bool columns, int64_t title);
// tie -1: the outermost title starting there, +1 the leaf.
int64_t grid_title_at_position(int n, bool columns, int64_t position, int tie);
int64_t grid_title_count(int n, bool columns);
// Both strips and the corner by mask (1 column titles, 2 row titles, 4 corner).
void grid_paint_titles(int n, HWND w, HDC dc, int mask);

// ---- tree rows and sort images (grid_tree.cpp) ----
bool grid_tree_in_use(int n);
// RowTreeDepth was stored: the outline starts closed to the top level.
void grid_tree_depth_changed(int n);
void grid_set_visible_depth(int n, int64_t depth);
void grid_expand_collapse(int n, bool expand, int64_t row);
// Expanding or Retracting posted for a row with children; applied at once without a handler.
void grid_toggle_branch(int n, int64_t row);
// A press in the row-title strip on a glyph: the branch toggles; true when one was hit.
bool grid_tree_click(int n, HWND w, int x, int y);
// Glyph and lines in a row title; the width they take (0 without a tree).
int grid_draw_tree(int n, HDC dc, const RECT& title, int64_t row);
bool grid_tree_glyph_rect(int n, const RECT& title, int64_t row, RECT* out);
void grid_set_col_sort_state(int n, int64_t col, int state);
// The sort image drawn at the right of a column title; where the title text ends (r.right when none).
int grid_draw_sort_image(int n, HDC dc, const RECT& title, int64_t col);
// RowSetVisibleDepth, ColSorted, Expanding and Retracting.
pocket* grid_tree_method(int n, int event, word message, int* handled);

// The title of a line (its leaf title) for inserting or deleting it; the line itself without depths.
int64_t grid_title_line_index(int n, bool columns, int64_t line);
// A line's leaf title t inserted (with the depth of the title it goes before) or deleted.
void grid_title_depth_insert_delete(int n, bool columns, int64_t t, bool insert);
