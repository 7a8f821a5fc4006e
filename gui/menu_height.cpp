// The height a menu bar takes from a window, measured on a hidden window of
// the same frame, and the window resized so its client area stays as stored.
#include "upkeep.h"
#include "gui_model.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/controls.h"
#include "wndproc.h"

namespace {

// Finds a menu bar's height by comparing a scratch window's client area with and without the menu,
// then uses it to size real windows. keep_client_on_menu_change adds that height to the frame
// around the stored client area and moves the window when the total differs.
constexpr int MEASURE_HEIGHT = 300;   // any height the bar cannot fill

bool mdi_child(HWND w) { return (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD) != 0; }

}  // namespace

int menu_bar_height_for(HMENU menu, const RECT& r, HWND w) {
    if (!w || !menu || IsIconic(w)) return 0;
    static const char16_t* const name = u"MenuHeightClass";
    WNDCLASSW wc{};
    if (!GetClassInfoW(0, name, &wc)) {
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = name;
        RegisterClassW(&wc);
    }
    // A child window cannot carry a menu bar, so the scratch window is made top-level, and it
    // stays hidden.
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & ~uint32_t(WS_VISIBLE | WS_CHILD);
    uint32_t ex = uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE));
    RECT a = r;
    AdjustWindowRectEx(&a, style, 0, ex);
    // The width is that of the real frame, so the bar wraps into as many rows as it would there.
    HWND m = CreateWindowExW(ex, name, u"", style, a.left, a.top, a.right - a.left, MEASURE_HEIGHT, 0, 0, 0, nullptr);
    if (!m) return 0;
    RECT before, after;
    GetClientRect(m, &before);
    SetMenu(m, menu);
    DrawMenuBar(m);
    GetClientRect(m, &after);
    // The menu is detached first, because DestroyWindow also destroys a menu still attached, and
    // this one belongs to w.
    SetMenu(m, 0);
    DestroyWindow(m);
    // A client height of 260 before and 240 after means a bar of 20.
    return int((before.bottom - before.top) - (after.bottom - after.top));
}

int window_menu_height(int n, const RECT& r) {
    HWND w = HWND(gui_window_handle(n));
    if (!w || mdi_child(w)) return 0;
    return menu_bar_height_for(GetMenu(w), r, w);
}

bool keep_client_on_menu_change(int n, bool keep_top) {
    HWND w = HWND(gui_window_handle(n));
    int cls = gui_class_of(n);
    if (!w || (cls != GC_FORM && cls != GC_SUBFORM) || IsIconic(w) || mdi_child(w)) return false;
    if (IsZoomed(w)) {
        upkeep_window_placed(n);
        return false;
    }
    RECT c = gui_object_pixels(n);
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE)), ex = uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE));
    RECT want{0, 0, c.right - c.left, c.bottom - c.top};
    AdjustWindowRectEx(&want, style, 0, ex);
    int height = (want.bottom - want.top) + window_menu_height(n, c);
    RECT now;
    GetWindowRect(w, &now);
    if (now.bottom - now.top == height) return false;
    // Either the top or the bottom edge stays put; the limits below may still shift it.
    int top = keep_top ? now.top : now.bottom - height;
    int screen = GetSystemMetrics(SM_CYSCREEN);
    if (top + height > screen) top = screen - height;
    if (top < 0) top = 0;
    // Comes after the top is settled: height 900 on a screen of 768 gives top -132, then 0, and
    // height 768.
    if (height > screen) height = screen;
    POINT at{now.left, top};
    HWND parent = GetParent(w);
    // MoveWindow takes a child's position in its parent's client coordinates.
    if (parent && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) ScreenToClient(parent, &at);
    gui_quiet_change++;
    MoveWindow(w, at.x, at.y, now.right - now.left, height, 1);
    gui_quiet_change--;
    upkeep_window_placed(n);
    gui_restate_in_own_units(n);
    return true;
}
