// The per-class rows of the control window procedure (Button, Edit, Label,
// Static) and the private messages that forms and controls both answer:
// the simulated click, button states, taking the focus, the object behind
// a window.
#include "drag_objects.h"
#include "window_pictures.h"
#include "wndproc_internal.h"
#include "child_edges.h"
#include "geometry.h"
#include "../platform/windows/controls.h"
#include "gui_model.h"

namespace {

uint32_t button_kind(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & BS_TYPEMASK; }
bool is_push(HWND w) {
    uint32_t k = button_kind(w);
    bool push = k == BS_PUSHBUTTON || k == BS_DEFPUSHBUTTON || (k >= BS_SPLITBUTTON && k <= BS_COMMANDLINK + 1);
    return push && !(GetWindowLongPtrW(w, GWL_STYLE) & 0x1000);
}
bool is_radio(HWND w) {
    uint32_t k = button_kind(w);
    return k == BS_RADIOBUTTON || k == BS_AUTORADIOBUTTON;
}

// A Radio Button that becomes checked unchecks the other Radio Buttons
// among its parent's children.
void radio_group_clear(HWND w) {
    HWND parent = GetParent(w);
    if (!parent) return;
    for (HWND c = GetWindow(parent, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        wndproc_tie* o = c == w ? nullptr : wndproc_tie_of(c);
        if (o && o->cls == GC_BUTTON && is_radio(c) && SendMessageW(c, BM_GETCHECK, 0, 0) == BST_CHECKED)
            SendMessageW(c, BM_SETCHECK, BST_UNCHECKED, 0);
    }
}

bool enabled_visible(HWND w) { return IsWindowEnabled(w) && IsWindowVisible(w); }

// The program's click: a Button acts as if clicked and tells its parent; a
// Label passes the focus on; anything else takes the focus.
LRESULT simulated_click(HWND w, wndproc_tie* t) {
    if (!IsWindowEnabled(w)) return 1;
    if (t->cls == GC_BUTTON) {
        if (is_push(w)) {
            SendMessageW(w, GM_BUTTON_STATE, 1, 0);
            SendMessageW(w, GM_BUTTON_STATE, 0, 0);
        } else if (is_radio(w)) {
            if (SendMessageW(w, BM_GETCHECK, 0, 0) == BST_CHECKED) return 1;
            SendMessageW(w, BM_SETCHECK, BST_CHECKED, 0);
        } else {
            LRESULT now = SendMessageW(w, BM_GETCHECK, 0, 0);
            SendMessageW(w, BM_SETCHECK, now == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED, 0);
        }
        if (HWND p = GetParent(w)) PostMessageW(p, WM_COMMAND, MAKEWPARAM(unsigned(t->object), BN_CLICKED), LPARAM(w));
        return 1;
    }
    if (t->cls == GC_LABEL) {
        wndproc_focus_next(w, false);
        return 1;
    }
    if (enabled_visible(w)) SetFocus(w);
    return 1;
}

// A click at a character position of an edit: the caret goes there.
LRESULT click_at(HWND w, wndproc_tie* t, WPARAM position) {
    LPARAM at = MAKELPARAM(int(position), 1);
    wndproc_pass_on(w, t, WM_LBUTTONDOWN, MK_LBUTTON, at);
    if ((t = wndproc_tie_of(w)) && GetKeyState(VK_LBUTTON) >= 0) wndproc_pass_on(w, t, WM_LBUTTONUP, 0, at);
    SetFocus(w);
    return 0;
}

}  // namespace

LRESULT shared_private_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = true;
    switch (msg) {
        case GM_OBJECT: return t->object;
        case GM_CONTEXT_REPLAY: case GM_CONTEXT_REPLAY_TOO: return context_menu_replay(w, t, wp, lp);
        case GM_POINT_OK: return int16_t(lp & 0xFFFF) >= 0 && int16_t((lp >> 16) & 0xFFFF) >= 0;
        case GM_TAKE_FOCUS: {
            HWND f = GetFocus();
            if (f != w && !IsChild(w, f)) SetFocus(w);
            return 0;
        }
        case GM_CLICK:
            // A form gives the focus to itself when it may take it.
            if (t->cls == GC_FORM || t->cls == GC_SUBFORM || t->cls == GC_GROUP) {
                if (enabled_visible(w)) SetFocus(w);
                return 0;
            }
            return simulated_click(w, t);
        default: *done = false; return 0;
    }
}

LRESULT control_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = true;
    bool button = t->cls == GC_BUTTON, drawn = t->cls == GC_STATIC || t->cls == GC_LABEL;
    switch (msg) {
        case WM_NCHITTEST:
            // Labels and Statics take the mouse so that their events are raised.
            if (drawn) return HTCLIENT;
            break;
        case WM_NCCALCSIZE:
            // A Static's border is one pixel each side, drawn by itself.
            if (t->cls == GC_STATIC) {
                RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
                if (rc && (GetWindowLongPtrW(w, GWL_STYLE) & WS_BORDER)) {
                    rc->left++, rc->top++, rc->right--, rc->bottom--;
                    if (rc->right < rc->left) rc->right = rc->left;
                    if (rc->bottom < rc->top) rc->bottom = rc->top;
                }
                return 0;
            }
            // an Edit holding its text on one line draws its own edge, as a
            // Static does, unless its edge style asks for none; a Combo keeps
            // its whole window
            if (t->cls == CC_COMBO) return 0;
            if (edit_one_line_rect(t->object, nullptr)) {
                RECT* rc = wp ? &reinterpret_cast<NCCALCSIZE_PARAMS*>(lp)->rgrc[0] : reinterpret_cast<RECT*>(lp);
                if (rc && object_edge_style(t->object) != 2 && (GetWindowLongPtrW(w, GWL_STYLE) & WS_BORDER)) {
                    rc->left++, rc->top++, rc->right--, rc->bottom--;
                    if (rc->right < rc->left) rc->right = rc->left;
                    if (rc->bottom < rc->top) rc->bottom = rc->top;
                }
                return 0;
            }
            break;
        case WM_ENABLE:
            if (t->cls == GC_LABEL) {
                InvalidateRect(w, nullptr, 1);
                return 0;
            }
            break;
        case BM_SETCHECK:
            if (button) {
                LRESULT r = wndproc_pass_on(w, t, msg, wp, lp);
                if (wp == BST_CHECKED && is_radio(w)) radio_group_clear(w);
                return r;
            }
            break;
        case BM_SETSTATE:
            // A push button shows pressed only through the GUI's own state message.
            if (button && is_push(w)) return 0;
            break;
        case GM_BUTTON_STATE:
            if (button) return wndproc_pass_on(w, t, BM_SETSTATE, wp & 3, 0);
            return 0;
        case GM_CLICK_AT:
            if (t->cls == GC_EDIT) return click_at(w, t, wp);
            return 0;
        case WM_SETCURSOR:
            if (drag_set_cursor(t->object, w, lp)) return 1;
            break;
        case WM_CONTEXTMENU:
            // An edit's menu is its parent's to give.
            if (t->cls == GC_EDIT && GetParent(w)) return SendMessageW(GetParent(w), msg, wp, lp);
            break;
        default: wndproc_rows_passed(t, ROWS_CONTROL); break;
    }
    return control_paint(w, t, msg, wp, lp, done);
}
