// WM_PRINT and WM_PRINTCLIENT: a window drawn into a device context it is
// given, and the flags that say which parts.
#pragma once
#include "winapi.h"

constexpr unsigned WM_PRINT = 0x0317, WM_PRINTCLIENT = 0x0318;
constexpr uint32_t PRF_CHECKVISIBLE = 0x1, PRF_NONCLIENT = 0x2, PRF_CLIENT = 0x4, PRF_ERASEBKGND = 0x8,
                   PRF_CHILDREN = 0x10, PRF_OWNED = 0x20;

// The default procedure's WM_PRINT: the background and the client area
// drawn into dc (its origin the client area's top left), then each visible
// child at its place.
LRESULT window_default_print(HWND w, HDC dc, uint32_t flags);
