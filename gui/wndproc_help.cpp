// The Help event from WM_HELP: which object it is for and where.
#include "wndproc_help.h"
#include "gui_model.h"
#include "wndproc_internal.h"

namespace {

constexpr int WE_HELP = 400;

// The window's object when it is a control of this form: the nearest
// window above it that belongs to a form is this one.
int control_of_form(HWND w, HWND form) {
    int n = w && w != form ? gui_wndproc_object(w) : 0;
    if (!n) return 0;
    for (HWND up = GetParent(w); up; up = GetParent(up)) {
        wndproc_tie* t = wndproc_tie_of(up);
        if (up == form) return n;
        if (t && (t->cls == GC_FORM || t->cls == GC_SUBFORM)) return 0;
    }
    return 0;
}

}  // namespace

LRESULT help_event(int form_object, HWND form, const HELPINFO* info) {
    if (!info) return 1;
    bool key = GetKeyState(VK_F1) < 0 || GetKeyState(VK_HELP) < 0;
    int target = form_object;
    HWND at = form;
    auto item = HWND(info->hItemHandle);
    if (int asked = control_of_form(item, form)) target = asked, at = item;
    if (!key) {
        POINT c = info->MousePos;
        ScreenToClient(form, &c);
        HWND under = ChildWindowFromPoint(form, c);
        if (int u = control_of_form(under, form)) target = u, at = under;
    }
    POINT p = info->MousePos;
    ScreenToClient(at, &p);
    wndproc_raise(target, WE_HELP, {p.y, p.x, key ? 1 : 0});
    return 1;
}
