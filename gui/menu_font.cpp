// The menu font: made from the non-client metrics' menu font, compared field
// by field with the one held, and announced to the thread's windows.
#include "menu_font.h"
#include "wndproc.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/animate_window.h"
#include "../platform/windows/thread_windows.h"
#include "../platform/windows/window_extras.h"

namespace {

// Keeps one shared menu font in step with the system's setting: menu_font_refresh compares by
// same_font and, on a difference, replaces the handle and has tell_tree pass it down each window
// of the thread.
HFONT menu_font = 0;

bool same_font(const LOGFONTW& a, const LOGFONTW& b) {
    if (a.lfHeight != b.lfHeight || a.lfWidth != b.lfWidth || a.lfEscapement != b.lfEscapement ||
        a.lfOrientation != b.lfOrientation || a.lfWeight != b.lfWeight || a.lfItalic != b.lfItalic ||
        a.lfUnderline != b.lfUnderline || a.lfStrikeOut != b.lfStrikeOut || a.lfCharSet != b.lfCharSet ||
        a.lfOutPrecision != b.lfOutPrecision || a.lfClipPrecision != b.lfClipPrecision ||
        a.lfQuality != b.lfQuality || a.lfPitchAndFamily != b.lfPitchAndFamily)
        return false;
    // The comparison stops at the terminator, since what lies behind it in the array is not part
    // of the name.
    for (int i = 0; i < LF_FACESIZE; i++) {
        if (a.lfFaceName[i] != b.lfFaceName[i]) return false;
        if (!a.lfFaceName[i]) break;
    }
    return true;
}

void tell_tree(HWND w, HFONT f) {
    // The window itself is told before its children, and the recursion reaches every depth.
    SendMessageW(w, GM_SET_FONT, 0, LPARAM(f));
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) tell_tree(c, f);
}

int tell_window(HWND w, LPARAM f) {
    tell_tree(w, HFONT(f));
    // Non-zero keeps EnumThreadWindows going to the next window.
    return 1;
}

}  // namespace

HFONT gui_menu_font() { return menu_font; }

bool menu_font_refresh() {
    NONCLIENTMETRICSW m{};
    m.cbSize = sizeof m;
    // On failure the held font stays as it is.
    if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof m, &m, 0)) return false;
    LOGFONTW held{};
    if (menu_font && GetObjectW(menu_font, sizeof held, &held) && same_font(held, m.lfMenuFont)) return false;
    if (menu_font) DeleteObject(menu_font);
    menu_font = CreateFontIndirectW(&m.lfMenuFont);
    EnumThreadWindows(GetCurrentThreadId(), tell_window, LPARAM(menu_font));
    return true;
}

void menu_font_delete() {
    if (menu_font) DeleteObject(menu_font);
    // Cleared so that a later refresh makes a new font instead of reading a deleted one.
    menu_font = 0;
}
