// The screen feedback context and the overlay window under composition, and
// the scroll groups (VScrollGroup, HScrollGroup) of objects.
#include "screen_overlay.h"

#include "gui_model.h"
#include "window_classes.h"
#include "../platform/gdi/gdi.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/native_lib/native_lib.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/screen_surface.h"
#include "../platform/windows/window_extras.h"

namespace {

// Chooses where feedback over the whole screen is drawn, and relays scroll messages within a
// scroll group. With composition off, the screen's own context is handed out; with it on, a
// layered topmost window covering the virtual desktop is created and its context handed out
// instead. The overlay handle links acquiring, releasing and the overlay test, so a second overlay
// needs the first released. The scroll part keeps no state: it reads group numbers from object
// properties and compares them with the forwarding record.
typedef long (*composition_query)(int* enabled);
bool dwm_looked_up = false;
composition_query dwm_query = nullptr;
int forced = -1;

HWND overlay = 0;
HDC overlay_dc = 0;
uint16_t overlay_class = 0;
const COLORREF OVERLAY_KEY = RGB(128, 128, 128);   // unpainted overlay: fully transparent
constexpr int ID_VSCROLLGROUP = 431, ID_HSCROLLGROUP = 432;
constexpr unsigned WM_HSCROLL_MESSAGE = 276;

HDC new_overlay() {
    if (!overlay_class) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hbrBackground = CreateSolidBrush(OVERLAY_KEY);
        wc.lpszClassName = u"TavrelScreen";
        overlay_class = register_class_from_record(&wc);
        if (!overlay_class) return 0;
    }
    // The virtual screen's origin is negative when a monitor lies left of or above the primary
    // one. With x = -1920, the origin set on the context below maps logical column -1920 to the
    // overlay's column 0.
    int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    overlay = CreateWindowExW(WS_EX_LAYERED | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT | WS_EX_TOPMOST,
                              instance_class_name(u"TavrelScreen"), u"", WS_POPUP, x, y, w, h, 0, 0,
                              program_instance(), nullptr);
    if (!overlay) return 0;
    // Pixels of exactly the key colour are not shown, so feedback drawn in RGB(128, 128, 128)
    // would be invisible.
    SetLayeredWindowAttributes(overlay, OVERLAY_KEY, 0, LWA_COLORKEY);
    ShowWindow(overlay, SW_SHOWNA);
    overlay_dc = GetDC(overlay);
    // screen coordinates work as they are
    SetWindowOrgEx(overlay_dc, x, y, nullptr);
    return overlay_dc;
}

}  // namespace

bool screen_composition_enabled() {
    if (forced >= 0) return forced != 0;
    if (!dwm_looked_up) {
        // Set before the attempt, so a missing library or symbol is looked up only once and then
        // counts as composition off.
        dwm_looked_up = true;
        int error = 0;
        if (void* lib = native_library_open("dwmapi.dll", &error))
            dwm_query = reinterpret_cast<composition_query>(native_library_symbol(lib, "DwmIsCompositionEnabled"));
    }
    if (!dwm_query) return false;
    int on = 0;
    return dwm_query(&on) >= 0 && on != 0;
}

void screen_composition_force(int answer) { forced = answer; }

HDC screen_get_dc() {
    if (!screen_composition_enabled()) return GetDC(0);
    if (overlay) return 0;
    return new_overlay();
}

void screen_release_dc(HDC dc) {
    // The overlay handle decides, not a new composition query, so a switch between acquiring and
    // releasing does no harm. With an overlay out, the argument is ignored.
    if (!overlay) {
        if (dc) ReleaseDC(0, dc);
        return;
    }
    ReleaseDC(overlay, overlay_dc);
    DestroyWindow(overlay);
    overlay = 0;
    overlay_dc = 0;
}

bool screen_is_overlay(HWND w) { return w && w == overlay; }

int scroll_group_of(int n, bool horizontal) {
    int cls = gui_class_of(n);
    if (cls < 0) return 0;
    int id = horizontal ? ID_HSCROLLGROUP : ID_VSCROLLGROUP;
    int index = gui_property_of_id(id);
    if (index < 0 || !gui_class_has_property(cls, index)) return 0;
    word v = gui_other_value(n, id);
    bool ok = false;
    int64_t g = v ? gui_int_of(v, &ok) : 0;
    return ok ? int(g) : 0;
}

int scroll_group_of_message(int n, unsigned msg) { return scroll_group_of(n, msg == WM_HSCROLL_MESSAGE); }

int scroll_group_forward(int n, const scroll_group_forwarding* f) {
    // Skipping the source keeps the message from returning to its sender; group 0 means none, and
    // without that test ungrouped objects would all match each other.
    if (n == f->source || !f->group) return 0;
    if (scroll_group_of_message(n, f->message) != f->group) return 0;
    if (HWND w = HWND(gui_window_handle(n))) SendMessageW(w, f->message, f->wparam, f->lparam);
    return 0;
}
