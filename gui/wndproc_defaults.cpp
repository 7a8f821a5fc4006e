// The default processing of window events whose effect waited for their
// handlers: a form's new window state, a redraw for Expose, a key sent back
// to the control it was meant for, a scroll bar moved, an MDI child made
// active. Input reaches the window as its replay message so that no event
// is raised for it twice.
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"
#include "gui_model.h"

bool gui_window_default_known(int event) {
    switch (event) {
        case WE_STATECHANGE: case WE_EXPOSE: case WE_KEYPRESS: case WE_MOUSEDOWN: case WE_MOUSEUP: case WE_MOUSEMOVE:
        case WE_MOUSEDBLCLICK: case WE_VSCROLL: case WE_HSCROLL: case 8: case WE_MDIACTIVATE: return true;
        default: return false;
    }
}

bool gui_window_default(int object, int event, HWND w, const gui_window_default_args& a) {
    (void)object;
    if (!w || !IsWindow(w)) return false;
    auto item = [&](int k, double otherwise) { return k < a.count ? a.args[k] : otherwise; };
    // the message's numbers reach the window as ints, however large they were given
    auto whole = [&](int k) { return gui_int_clamped(item(k, 0)); };
    switch (event) {
        case WE_STATECHANGE: {
            double state = item(0, 1);
            if (state < 0 || state > 2) return true;
            SendMessageW(w, GM_WINDOW_STATE, WPARAM(state), 0);
            return true;
        }
        case WE_EXPOSE: {
            RECT box;
            bool all = a.count < 4;
            if (!all)
                box = RECT{whole(1), whole(0), gui_int_clamped(item(1, 0) + item(3, 0)),
                           gui_int_clamped(item(0, 0) + item(2, 0))};
            InvalidateRect(w, all ? nullptr : &box, 1);
            // the redraw asked for is not reported again
            gui_suppress_expose++;
            UpdateWindow(w);
            gui_suppress_expose--;
            return true;
        }
        case WE_KEYPRESS: {
            wndproc_tie* t = wndproc_tie_of(w);
            if (!t) return false;
            int code = whole(1), key = whole(2);
            // a character code past 16 bits names no character
            char16_t ch = code > 0 && code <= 0xFFFF ? char16_t(code) : 0;
            if (!ch) ch = a.text;
            WPARAM vk = key > 0 ? WPARAM(key) : 0;
            t->key_moved = false;
            if (vk) SendMessageW(w, GM_KEYDOWN, vk, LPARAM(uint64_t(ch) << 32));
            if (ch && IsWindow(w)) SendMessageW(w, GM_CHAR, ch, 0);
            return true;
        }
        case WE_MOUSEDOWN:
        case WE_MOUSEUP:
        case WE_MOUSEMOVE:
        case WE_MOUSEDBLCLICK: {
            // y x button shift, in the window's pixels
            int button = whole(2), shift = whole(3);
            unsigned replay = wndproc_mouse_replay(event, button);
            if (!replay) return true;
            WPARAM keys = (shift & 1 ? MK_SHIFT : 0) | (shift & 2 ? MK_CONTROL : 0);
            if (event == WE_MOUSEMOVE)
                keys |= (button & 1 ? MK_LBUTTON : 0) | (button & 2 ? MK_RBUTTON : 0) | (button & 4 ? MK_MBUTTON : 0);
            else if (event != WE_MOUSEUP)
                keys |= button == 1 ? MK_LBUTTON : button == 2 ? MK_RBUTTON : MK_MBUTTON;
            SendMessageW(w, replay, keys, MAKELPARAM(whole(1), whole(0)));
            return true;
        }
        case WE_VSCROLL:
        case WE_HSCROLL:
            gui_scroll_apply(w, event == WE_VSCROLL, whole(0), whole(1));
            return true;
        case 8: {   // MouseWheel: the window scrolls as the wheel's twin says
            WPARAM wp = WPARAM(uint16_t(whole(4))) << 16 | WPARAM(uint16_t(whole(2)));
            SendMessageW(w, 2228, wp, MAKELPARAM(whole(1), whole(0)));
            return true;
        }
        case WE_MDIACTIVATE: {
            HWND client = GetParent(w);
            if (client && (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD))
                SendMessageW(client, WM_MDIACTIVATE, WPARAM(w), 0);
            return true;
        }
        default: return false;
    }
}
