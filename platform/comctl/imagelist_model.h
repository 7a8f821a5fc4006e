// The layer's image lists: pictures of one size kept by handle, and the one
// drag image that follows the mouse over a window while an item is dragged.
#pragma once
#include <cstdint>

#include "../gdi/gdi.h"
#include "../windows/winapi.h"

typedef HANDLE HIMAGELIST;
constexpr unsigned ILC_MASK = 0x1, ILC_COLOR = 0, ILC_COLORDDB = 0xFE, ILC_COLOR32 = 0x20;

HIMAGELIST ImageList_Create(int cx, int cy, unsigned flags, int initial, int grow);
int ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
int ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
// Copies the bitmap in, one picture per image width it holds; the index of
// the first, -1 on failure.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with a mask: pixels of the colour are transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF transparent);
// Draws the picture at x, y, its transparent pixels left as they were
// (ILD_NORMAL and ILD_TRANSPARENT alike: the lists have no background).
constexpr unsigned ILD_NORMAL = 0, ILD_TRANSPARENT = 1;
int ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, unsigned style);
// ImageList_Draw with only the pixels inside the rectangle drawn.
int imagelist_draw_clipped(HIMAGELIST list, int index, HDC dc, int x, int y, const RECT& within);
// The picture itself, owned by the list (0 when there is none), and
// whether its pixel is transparent.
HBITMAP imagelist_bitmap(HIMAGELIST list, int index);

// Dragging: BeginDrag copies the picture with its hot spot, so the caller's
// list may go at once; DragEnter shows it locked to a window (0: the
// screen) at a point in that window's coordinates, DragMove moves it,
// DragShowNolock hides or shows it, DragLeave takes it off the window and
// EndDrag ends the drag.
int ImageList_BeginDrag(HIMAGELIST list, int index, int hot_x, int hot_y);
int ImageList_DragEnter(HWND lock, int x, int y);
int ImageList_DragMove(int x, int y);
int ImageList_DragShowNolock(int show);
int ImageList_DragLeave(HWND lock);
void ImageList_EndDrag();

// A one-picture list of the rectangle's size with the text drawn in the
// window's font on the window colour: what item controls drag.
HIMAGELIST imagelist_of_label(HWND w, const RECT& r, const char16_t* text, int n);

// ---- tests ----
struct imagelist_drag_info {
    bool dragging, shown;
    HWND lock;
    POINT at;       // the picture's upper-left corner in the lock window
    POINT hotspot;
    int cx, cy;
    HBITMAP picture;
};
imagelist_drag_info imagelist_drag_state();
