// What windows show from picture objects: a window's Picture behind its
// contents, its IconObj as its icons, its CursorObj as the pointer over it,
// and the owner-drawn button style that BtnPix, Picture or FCol ask for.
#pragma once
#include <cstdint>

#include "../platform/gdi/gdi.h"
#include "../platform/windows/winapi.h"
#include "../platform/windows/window_extras.h"
#include "pocket.h"

// The refusal (an error code, 0 when it passes) of a Picture value given to
// a window class, and of a CursorObj value.
int window_picture_check(int cls, int id, word v);
// ⎕WG of a window's Picture (or Bitmap) that names no picture: the pair of
// an empty name and mode 0 (counted); nullptr for any other value or property.
// The kept pair is taken where the object table keeps one.
pocket* window_picture_answer(int n, int id);
// The window's Picture object when it is a Bitmap, Icon or Metafile, else 0;
// *mode its picture mode (0 normal, 1 tiled, 2 scaled, 3 centred).
int gui_object_picture(int n, int* mode);
// A device bitmap of the window's Picture when that is a Bitmap with a
// picture (the caller deletes it), else 0.
HBITMAP gui_picture_ddb(int n);
// Paints window n's background in dc with its Picture, else fills area (the
// client rectangle when null) with brush when one is given.
void gfx_fill_background(int n, HDC dc, HBRUSH brush, const RECT* area);
// WM_ERASEBKGND of a window that shows a Picture: true when it painted.
bool window_picture_erase(int n, HWND w, HDC dc);
// A Button's window type bits as its pictures and colours ask for them:
// BS_OWNERDRAW, or 0 when it is a standard button.
uint32_t window_button_owner_drawn(int n);
// Recomputes a Button's window style (type and alignment bits).
void gui_object_update_style(int n);
// The pointer object n shows for the hit-test code, 0 for the window's own.
HCURSOR gui_object_cursor(int n, int hit);
// WM_SETCURSOR of an object's window: true when its own pointer was set.
bool window_set_cursor(int n, HWND w, LPARAM lp);
// Sets the window's small and large icons from its IconObj.
void gui_window_apply_icon(int n);
// Object n's window has just been made: its icons, pointer and button style.
void window_pictures_made(int n, HWND w);
// Picture object k changed: the windows that show it, and the parents of
// Images that name it, are drawn again.
void picture_object_changed(int k);
// A property kept as given changed: Picture, BtnPix, IconObj, CursorObj.
void window_pictures_sync(int n, int id);
