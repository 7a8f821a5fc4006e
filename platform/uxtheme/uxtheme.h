// Visual styles without a display: there is no activation context and no
// theme, so every theme opens to nothing and every themed draw fails; callers
// draw without themes. Opens are counted for tests.
#pragma once
#include "../gdi/gdi.h"
#include "../windows/winapi.h"

typedef HANDLE HTHEME;
typedef HANDLE HACTCTX;
constexpr long S_OK_THEME = 0, E_FAIL_THEME = 0x80004005L;

HTHEME OpenThemeData(HWND window, const char16_t* class_list);   // always none here
long CloseThemeData(HTHEME theme);
long DrawThemeBackground(HTHEME theme, HDC dc, int part, int state, const RECT* rect, const RECT* clip);
long DrawThemeParentBackground(HWND window, HDC dc, const RECT* rect);
long DrawThemeText(HTHEME theme, HDC dc, int part, int state, const char16_t* text, int count, uint32_t flags,
                   uint32_t flags2, const RECT* rect);
long GetThemeColor(HTHEME theme, int part, int state, int property, COLORREF* colour);
// The activation context of a manifest resource: none can be made here.
HACTCTX CreateActCtxW(const char16_t* resource_name);
int ActivateActCtx(HACTCTX context);

// ---- tests ----
int theme_open_count();                // OpenThemeData calls since the start
