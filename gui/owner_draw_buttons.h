// Faces of the Buttons the program paints itself (those with a Picture or
// BtnPix), their 3-D frames, and the frames and captions of Group boxes when
// no visual style draws them.
#pragma once
#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"

// A Button that has a Picture or BtnPix: its face is painted here.
bool button_owner_drawn(int n);
// Paints the whole face of Button n into dc; state names the BtnPix entry
// (1 up, 2 down, 3 disabled). 0 when a BtnPix entry is no Bitmap (the face
// is then only filled with the background).
int button_paint_face(HDC dc, int state, int n);
// The unthemed 3-D frame; r shrinks to the face.
void button_draw_frame(HDC dc, RECT* r, int n, bool down);
// One pixel raised (highlight top-left, shadow bottom-right) or sunken.
void flat_frame(HDC dc, RECT* r, bool down);
// The object the Picture names (0 none) and its mode.
int button_picture_of(int n, int* mode);
// A one-pixel rectangle along the inside of r.
void outline_rect(HDC dc, const RECT& r, COLORREF colour);
// A Bitmap or Icon object drawn into r in mode 0 normal, 1 tile, 2 scale,
// 3 centre (a light background when down); 0 when it has no picture.
int picture_object_draw(HDC dc, int picture, RECT r, int mode, bool down);
// Group n's frame and caption; with a target the parent paints only the
// frame, around the group's rectangle in its own coordinates.
void group_paint(int n, HDC dc, const RECT* target);
// The picture Buttons of a Group painted through one buffer of the clip
// rectangle (the group's client coordinates); 0 when the buffer cannot be made.
int group_paint_buttons(HDC dc, int group, const RECT& clip);
// 0 while the left button is down, else whether the cursor is in the window.
bool button_mouse_over(HWND w);
bool button_is_pushed(HWND w);
// WM_PAINT of an owner-drawn Button.
LRESULT owner_button_paint(HWND w, int n);
// WM_PAINT of a Group: its frame and caption.
void group_window_paint(HWND w, int n);
