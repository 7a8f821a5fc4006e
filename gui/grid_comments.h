// Grid cell comments: the comment list of a Grid, its pop-up windows with
// their shadows, the hover that shows them and the comment events 220-224.
#pragma once
#include <cstdint>

#include "pocket.h"
#include "root.h"
#include "../platform/windows/winapi.h"

constexpr int COMMENT_DEFAULT_WIDTH = 175, COMMENT_DEFAULT_HEIGHT = 100;   // tuned: pop-up size when none is given
constexpr int COMMENT_X_OFFSET = 20, COMMENT_Y_OFFSET = -20, COMMENT_Y_OFFSET_ROW0 = 2;
constexpr uintptr_t COMMENT_HOVER_TIMER = 999;
constexpr unsigned COMMENT_HOVER_MS = 100;   // tuned: rest before a comment pops up
constexpr uint32_t CF_HOVER = 0x20, CF_SHADOW = 0x40, CF_TEMPORARY = 0x100, CF_SHOW_AGAIN = 0x200, CF_RICH = 0x1000;

// The pop-up's rectangle in the Grid's client coordinates from the cell's
// rectangle and the client rectangle: right of the cell, or left of it
// when the right side passes the client area's right edge.
RECT comment_popup_rect(const RECT& cell, const RECT& client, int x_offset, int y_offset, int width, int height);

// The events: AddComment, DelComment, GetComment, ShowComment, HideComment.
pocket* grid_comment_method(int n, int event, word message, int* handled);

// Operations by index (origin 0); those on a cell without comment do nothing.
void comment_add(int n, int64_t col, int64_t row, word text, int width, int height);
void comment_delete(int n, int64_t col, int64_t row);
void comment_delete_all(int n);
pocket* comment_get(int n, int64_t col, int64_t row);   // counted five items, nullptr when none
void comment_show(int n, int64_t col, int64_t row, bool hover, int width, int height, word text);
void comment_hide(int n, int64_t col, int64_t row);
void comment_hide_all(int n);
bool comment_exists(int n, int64_t col, int64_t row);
HWND comment_window(int n, int64_t col, int64_t row);   // 0 while hidden
int comment_count(int n);
// Rows (columns) inserted or deleted at a position: comments follow their cells.
void comments_shift(int n, bool insert, bool rows, int64_t position);

// After scrolling: shown pop-ups follow their cells; those whose cells left the view hide.
void comments_track_cells(int n);
// Values changed: the comments of cells no longer in them go.
void comments_drop_beyond(int n);
// The red corner mark of every visible commented cell and the arrow from
// each shown pop-up to its cell, drawn over the painted Grid.
void comment_marks_draw(int n, HWND grid_window, HDC dc);
// The arrow's head: its two other corners, 10 pixels back from the cell end
// and turned by 20 degrees either way (rounded toward zero).
void comment_arrow_head(POINT from, POINT to, POINT* a, POINT* b);

// Mouse moves over the Grid's window (client coordinates): a rest on a
// commented cell shows its comment after COMMENT_HOVER_MS.
void comment_hover(int n, HWND grid_window, int x, int y);
void comment_hover_cancel(int n);
// Where the hover's ShowComment and the leaving's HideComment go: gui_post_message (tests put their own here).
extern int (*comment_post)(int n, int event, temps_node* message);
