// The line pop-up: a borderless top-most window over a session or editor
// line that is wider than its window, wrapped onto the rows the work area
// needs, gone when the mouse button is released.
#pragma once
#include <string>
#include "../platform/windows/winapi.h"

struct line_popup_place {
    int x, y, width, height;
    int per_row, rows;
};
// Where a text of n cells (the text's length + 2) goes: source is the source
// window's client rectangle on the screen, work the monitor's work area,
// w × h the cell, row the line's visible row.
line_popup_place line_popup_geometry(int n, const RECT& source, const RECT& work, int w, int h, int row);
// gutter blanks with "[line]" over their start, then the line's text, the
// whole cut to max_cells.
std::u32string line_popup_text(int gutter_cells, long line, const std::u32string& text, size_t max_cells);

// What the creator gives the window.
struct line_popup_params {
    HWND source;
    long line;
    int row;                 // the line's visible row in the source
    int cell_width, cell_height, gutter_cells;
    std::u32string text;     // as line_popup_text makes it
};
HWND line_popup_create(const line_popup_params* params);
LRESULT line_popup_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
