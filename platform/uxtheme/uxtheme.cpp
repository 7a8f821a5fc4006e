// The visual-styles calls of the layer: nothing is themed, every call says so.
#include "uxtheme.h"

namespace {
// Nothing resets this count, so a test that wants the opens of one step compares the values before
// and after it.
int opens = 0;
}

HTHEME OpenThemeData(HWND, const char16_t*) {
    opens++;
    return 0;
}
// Succeeds for any handle, including the 0 that OpenThemeData returns, so a caller that closes
// without checking sees no error.
long CloseThemeData(HTHEME) { return S_OK_THEME; }
long DrawThemeBackground(HTHEME, HDC, int, int, const RECT*, const RECT*) { return E_FAIL_THEME; }
long DrawThemeParentBackground(HWND, HDC, const RECT*) { return E_FAIL_THEME; }
long DrawThemeText(HTHEME, HDC, int, int, const char16_t*, int, uint32_t, uint32_t, const RECT*) {
    return E_FAIL_THEME;
}
long GetThemeColor(HTHEME, int, int, int, COLORREF*) { return E_FAIL_THEME; }
HACTCTX CreateActCtxW(const char16_t*) { return 0; }
int ActivateActCtx(HACTCTX) { return 0; }

int theme_open_count() { return opens; }
