// The parts of owner-drawn check boxes and radio buttons: the caption's
// place and text, the check image copied from the check-box bitmap, and
// the focus frame.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// Caption alignments: box at the right, or both centred.
enum : int { CHECK_ALIGN_RIGHT = 2, CHECK_ALIGN_CENTRE = 5, CHECK_ALIGN_CENTRE_TOO = 6 };
constexpr int CHECK_BOX_ROOM = 18;   // a caption's offset past the box
constexpr int CHECK_CELL = 13;       // a cell of the check-box bitmap, square

// The check-box bitmap in the current colours: four columns (unchecked,
// checked, and both inactive) of three rows (box, radio, third state).
HBITMAP check_box_bitmap();
// Made again from the system colours (at a change of them).
void check_box_bitmap_remake();
void check_box_bitmap_release();

RECT button_text_rect(HDC dc, const char16_t* text, RECT r, int alignment);
// The caption in r, embossed grey when not enabled; nothing for no text.
void draw_button_text(HDC dc, const char16_t* text, RECT r, int alignment, bool enabled);
// One cell of the check-box bitmap beside the caption; the cell's width.
int draw_check_image(HDC dc, RECT r, bool radio, int alignment, bool checked, bool read_only, bool disabled,
                     bool pushed, const char16_t* text);
// The cell of column and row of the check-box bitmap at (x, y); its width, 0 without the bitmap.
int draw_check_cell(HDC dc, int x, int y, int column, int row);
// Erases an earlier focus frame around the caption and draws one when focused.
void draw_caption_focus(HDC dc, const char16_t* text, RECT r, int alignment, bool focused);
// Paints an owner-drawn check box or radio button: action 1 all of it, 2
// the image, 4 the focus frame; state holds the ODS_ bits; brush (0: the
// face brush) is the background.
void draw_check_button(HDC dc, HWND w, int action, unsigned state, HBRUSH brush);
// A check-style grid cell: with an edge style the cell filled (the
// highlight when a picture shows checked) and framed, then inside it the
// picture object (0 none, drawn in mode) and the caption, or a 4-pixel
// margin, the caption and the check image.
void draw_grid_check_cell(HDC dc, RECT r, bool checked, bool radio, bool disabled, bool read_only,
                          const char16_t* text, int alignment, int edge, int picture, int mode);
