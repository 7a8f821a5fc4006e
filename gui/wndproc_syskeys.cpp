// Keys with a system meaning typed with Alt: Alt+Tab and Alt+Escape step to
// another window, Alt+Space opens the window menu, Alt+F4 closes the form
// and Alt+minus opens an MDI child's menu. Ctrl held with them does nothing.
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"

namespace {

constexpr int VK_F4_KEY = 115, VK_MINUS_KEY = 189;

HWND outermost(HWND w) {
    HWND top = w;
    for (HWND p = GetParent(top); p; p = GetParent(p)) top = p;
    return top;
}

// The form: the nearest window that is no child, or an MDI child.
HWND form_window(HWND w) {
    HWND f = w;
    while (f && (GetWindowLongPtrW(f, GWL_STYLE) & WS_CHILD) && !(GetWindowLongPtrW(f, GWL_EXSTYLE) & WS_EX_MDICHILD)) {
        HWND p = GetParent(f);
        if (!p) break;
        f = p;
    }
    return f;
}

void drop_pending_characters(HWND w) {
    MSG m;
    while (PeekMessageW(&m, w, WM_CHAR, WM_SYSCHAR, PM_REMOVE)) {
    }
}

}  // namespace

bool system_key_command(HWND w, int shift, int vk) {
    drop_pending_characters(w);
    bool ctrl = shift & 2;
    switch (vk) {
        case VK_TAB:
        case VK_ESCAPE:
            SendMessageW(outermost(w), WM_SYSCOMMAND, (shift & 1) ? SC_PREVWINDOW : SC_NEXTWINDOW, 0);
            return true;
        case VK_SPACE:
            if (ctrl) return false;
            SendMessageW(outermost(w), WM_SYSCOMMAND, SC_KEYMENU, u' ');
            return true;
        case VK_F4_KEY:
            if (ctrl) return false;
            PostMessageW(form_window(w), WM_SYSCOMMAND, SC_CLOSE, 0);
            return true;
        case VK_MINUS_KEY: {
            HWND f = form_window(w);
            if (ctrl || !(GetWindowLongPtrW(f, GWL_EXSTYLE) & WS_EX_MDICHILD)) return false;
            SendMessageW(f, WM_SYSCOMMAND, SC_KEYMENU, u' ');
            return true;
        }
        default: return false;
    }
}
