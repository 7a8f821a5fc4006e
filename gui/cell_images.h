// Pictures of a Grid cell's control, for the cells whose type shows its
// Input (ShowInput) while only the current cell has the live control:
// buttons, combos and spinners drawn in the plain 3-D look, track bars and
// date-time pickers printed by their own live control.
#pragma once
#include <cstdint>
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// What the Grid knows of the cell.
struct cell_descriptor {
    int input;             // the Input object
    int picture, mode;     // a picture object (0 none) and its mode: 0 normal, 1 tile, 2 scale, 3 centre
    bool pressed;          // checked or held down
    int kind;              // 0 push button, 1 check box, 2 radio button, 3 the third state's box
    bool hot;              // the mouse is over the cell
    const char16_t* text;  // the cell's text, a check-style Button's caption
    int length;
};

void button_cell_image(HDC dc, const RECT& r, const cell_descriptor& d);
void combo_cell_image(HDC dc, const RECT& r, const cell_descriptor& d);
// The x where the text area begins.
int spinner_cell_image(HDC dc, const RECT& r, int spinner, const char16_t* text, int length, bool pressed);
// The live control given the cell's position, or date and time, printed
// into the cell and put back as it was. A day below the first one a date is
// made for (or a time out of range) shows the control without a date.
void trackbar_cell_image(HDC dc, const RECT& r, int trackbar, int position);
int datetime_cell_image(int picker, HDC dc, const RECT& r, bool dated, int64_t day, int hour, int minute, int second);
constexpr int DATETIME_PICKER_CLASS = 78;
// The text the picker shows for a day (an IDN) and time: the live control is
// given them, read and put back. The text is in a shared buffer (*text) kept
// until the next call; its length, 0 when the date does not convert or the
// picker has no window.
int datetime_text(int picker, int64_t day, int hour, int minute, int second, const char16_t** text);
struct grid_text_source;
// A cell's value (a day, or day, hour, minute and second) as datetime_text shows it.
int datetime_cell_text(int picker, const grid_text_source& src, int64_t col, int64_t row, const char16_t** text);
// The picture of the cell's Input when its type shows it; false when the
// cell shows its text (no Input, not shown, or a class drawn as text).
bool grid_cell_image(int grid, HDC dc, const RECT& r, int64_t col, int64_t row, const char16_t* text, int length);
