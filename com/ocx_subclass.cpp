// The window a hosted control brings: its procedure replaced so that the
// object model sees its presses and hover messages, the site kept on the
// window, and the old procedure back when the window or the site goes.
#include <vector>

#include "../gui/drag_objects.h"
#include "../gui/gui_model.h"
#include "../gui/hover.h"
#include "../gui/hwnd_data.h"
#include "../gui/wndproc.h"
#include "ocx_hosting.h"
#include "ocx_site.h"

namespace {

constexpr int32_t HWD_OCX_SITE = 21;   // the control's site on its window
constexpr unsigned WM_PARENTNOTIFY_ = 0x210, WM_NCLBUTTONDOWN_ = 0xA1, WM_LBUTTONDOWN_ = 0x201,
                   WM_TIMER_ = 0x113, HOVER_ENTER_ = 0x880, HOVER_LEAVE_ = 0x881;

// The windows replaced, so that a site going first can put them back.
struct subclassed {
    ocx_site* site;
    HWND window;
};
std::vector<subclassed>& windows = *new std::vector<subclassed>;

void forget(HWND w) {
    for (size_t i = windows.size(); i-- > 0;)
        if (windows[i].window == w) windows.erase(windows.begin() + long(i));
}

void put_back(HWND w, ocx_site* s) {
    if (IsWindow(w) && reinterpret_cast<ocx_site*>(hwnd_data_find(w, HWD_OCX_SITE)) == s) {
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(s->previous_window_procedure));
        hwnd_slot_remove(w, HWD_OCX_SITE);
        if (int(hwnd_data_find(w, HWD_OBJECT)) == s->object_number) hwnd_slot_remove(w, HWD_OBJECT);
    }
    s->previous_window_procedure = nullptr;
    forget(w);
}

}  // namespace

LRESULT ocx_control_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto* s = reinterpret_cast<ocx_site*>(hwnd_data_find(w, HWD_OCX_SITE));
    if (!s) return 0;
    auto old = reinterpret_cast<WNDPROC>(s->previous_window_procedure);
    int n = s->object_number;
    switch (msg) {
        case WM_TIMER_: case HOVER_ENTER_: case HOVER_LEAVE_: {
            // the hover tracking of objects sees them; the control still gets them
            LRESULT ignored = 0;
            hover_object_message(w, n, gui_class_of(n), msg, wp, lp, &ignored);
            break;
        }
        case WM_PARENTNOTIFY_:
            if ((wp & 0xFFFF) != WM_LBUTTONDOWN_) break;
            [[fallthrough]];
        case WM_NCLBUTTONDOWN_: case WM_LBUTTONDOWN_:
            // a press that starts a drag of the object is the drag's
            if (drag_mouse_down(w, n, lp)) return 0;
            break;
        case WM_DESTROY:
            put_back(w, s);
            break;
        default: break;
    }
    return old ? CallWindowProcW(old, w, msg, wp, lp) : 0;
}

bool ocx_subclass_control_window(int32_t n) {
    ocx_site* s = ocx_hosted_site(n);
    HWND w = HWND(ocx_control_window(n));
    if (!s || !w) return false;
    if (reinterpret_cast<ocx_site*>(hwnd_data_find(w, HWD_OCX_SITE)) == s) return true;
    s->previous_window_procedure = reinterpret_cast<void*>(
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&ocx_control_window_proc)));
    hwnd_slot_set(w, HWD_OCX_SITE, reinterpret_cast<uintptr_t>(s), nullptr);
    hwnd_slot_set_value(w, n);
    windows.push_back(subclassed{s, w});
    return true;
}

void ocx_unsubclass_control_window(ocx_site* s) {
    for (size_t i = windows.size(); i-- > 0;)
        if (i < windows.size() && windows[i].site == s) put_back(windows[i].window, s);
}
