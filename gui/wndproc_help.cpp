// The Help event from WM_HELP: which object it is for and where.
#include "wndproc_help.h"
#include "gui_model.h"
#include "wndproc_internal.h"

namespace {

constexpr int WE_HELP = 400;
constexpr int DEPTH_GUARD = 1 << 20;

// The nearest Form at or above the object (1 for the root's own objects).
int form_of_object(int n) {
    for (int k = n, guard = 0; k > 1 && guard < DEPTH_GUARD; guard++) {
        int32_t* h = gui_head(k);
        if (!h) return 0;
        if (h[H_CLASS] == GC_FORM) return k;
        k = h[H_PARENT];
    }
    return 1;
}

}  // namespace

LRESULT help_event(int form_object, HWND form, const HELPINFO* info) {
    if (!info) return 1;
    bool key = GetKeyState(VK_F1) < 0 || GetKeyState(VK_HELP) < 0;
    int target = form_object;
    HWND at = form;
    auto item = HWND(info->hItemHandle);
    int asked = item ? gui_object_of_handle(uintptr_t(item)) : 0;
    if (asked && asked != form_object) {
        int owner = form_of_object(asked);
        if (owner == form_object || owner == 1) target = asked, at = item;
    }
    if (!key) {
        POINT c = info->MousePos;
        ScreenToClient(form, &c);
        HWND under = ChildWindowFromPoint(form, c);
        if (int u = under && under != form ? gui_object_of_handle(uintptr_t(under)) : 0) target = u, at = under;
    }
    POINT p = info->MousePos;
    ScreenToClient(at, &p);
    wndproc_raise(target, WE_HELP, {p.y, p.x, key ? 1 : 0});
    return 1;
}
