// Icons and cursors made of a colour bitmap and a mask bitmap (1 where the
// screen shows through), drawn through their masks; the standard icons of
// the resources module get pictures of their own here.
#pragma once
#include <cstdint>

#include "gdi.h"
#include "../windows/window_extras.h"

struct ICONINFO {
    int fIcon;                     // 1 icon, 0 cursor
    uint32_t xHotspot, yHotspot;
    HBITMAP hbmMask, hbmColor;     // hbmColor 0: a monochrome icon, its mask twice the height
};
// The icon keeps copies of the bitmaps.
HICON CreateIconIndirect(const ICONINFO* info);
// New copies of the icon's bitmaps, which the caller deletes.
int GetIconInfo(HICON icon, ICONINFO* info);
constexpr unsigned DI_MASK = 1, DI_IMAGE = 2, DI_NORMAL = 3;
// Drawn at (x, y), stretched to w × h (0: its own size); a brush given
// fills the rectangle first.
int DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, unsigned step, HBRUSH brush, unsigned flags);
// The resources module's destroy calls for icons it did not make.
bool gdi_icon_destroy(HANDLE icon);
