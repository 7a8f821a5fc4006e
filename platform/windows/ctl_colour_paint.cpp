// A control's paint in its parent's colours.
#include "ctl_colour_paint.h"
#include "../gdi/gdi.h"

// Paints a control's background and text, setting the default text colour before asking the parent
// so that the parent's choice wins; the parent's brush is left undeleted, the fallback brush is
// deleted, and empty text still gets its background.
void control_paint_coloured(HWND w, HDC dc, unsigned msg, int fallback, const char16_t* text, int length,
                            unsigned format) {
    HWND p = GetParent(w);
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    auto brush = HBRUSH(p ? SendMessageW(p, msg, WPARAM(dc), LPARAM(w)) : 0);
    RECT all;
    GetClientRect(w, &all);
    if (brush) {
        FillRect(dc, &all, brush);
    } else {
        HBRUSH own = CreateSolidBrush(GetSysColor(fallback));
        FillRect(dc, &all, own);
        DeleteObject(own);
    }
    if (!text || length <= 0) return;
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text, length, &all, format);
}
