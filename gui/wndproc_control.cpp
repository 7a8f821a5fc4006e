// The window procedures of forms and controls: mouse, keys, focus, moves
// and sizes, and the notifications of child controls become events of the
// objects tied to the windows; Tab, Enter and mnemonics move the focus and
// press buttons; the rest goes to the control's base procedure.
#include <map>

#include "wndproc.h"
#include "../platform/windows/controls.h"
#include "gui_model.h"
#include "upkeep.h"

int gui_quiet_change = 0;

namespace {

struct tie_rec {
    int object = 0, cls = 0;
    WNDPROC base = nullptr;
    LPARAM last_move = -1;  // lParam of the last MouseMove raised
    bool change_pending = false;
    bool key_taken = false;  // the last key-down went to a callback
};
std::map<HWND, tie_rec> ties;

int no_events(const gui_raised_event&) { return 0; }

tie_rec* tie_of(HWND w) {
    auto it = ties.find(w);
    return it == ties.end() ? nullptr : &it->second;
}

LRESULT pass_on(HWND w, const tie_rec* t, unsigned msg, WPARAM wp, LPARAM lp) {
    if (t && t->base) return CallWindowProcW(t->base, w, msg, wp, lp);
    return DefWindowProcW(w, msg, wp, lp);
}

int raise(int object, int event, std::initializer_list<int64_t> args, int other = 0) {
    gui_raised_event e{object, event, 0, {}, other};
    for (int64_t a : args)
        if (e.count < 6) e.args[e.count++] = a;
    return gui_raise_event(e);
}

bool alt_down() { return GetKeyState(VK_MENU) < 0; }
int key_shift() { return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (alt_down() ? 4 : 0); }

// The window a form-level key works in: the nearest ancestor that is no
// child (the form).
HWND form_of(HWND w) {
    HWND f = w;
    while (f && (GetWindowLongPtrW(f, GWL_STYLE) & WS_CHILD)) {
        HWND p = GetParent(f);
        if (!p) break;
        f = p;
    }
    return f;
}

bool takes_focus(HWND c) {
    uint32_t st = uint32_t(GetWindowLongPtrW(c, GWL_STYLE));
    return (st & WS_TABSTOP) && IsWindowVisible(c) && IsWindowEnabled(c);
}

// The windows of a form in tab order: children depth-first in z-order.
void tab_order(HWND w, std::vector<HWND>& out) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        out.push_back(c);
        tab_order(c, out);
    }
}

// Tab and Shift+Tab: the focus goes to the next window that takes it.
bool focus_next(HWND from, bool back) {
    std::vector<HWND> all;
    tab_order(form_of(from), all);
    size_t n = all.size(), at = n;
    for (size_t i = 0; i < n; i++)
        if (all[i] == from) at = i;
    if (!n || at == n) return false;
    for (size_t k = 1; k <= n; k++) {
        HWND c = all[(at + (back ? n - k : k)) % n];
        if (c == from) return false;
        if (takes_focus(c)) {
            SetFocus(c);
            return true;
        }
    }
    return false;
}

// The default push button of the form, else 0.
HWND default_button(HWND w) {
    std::vector<HWND> all;
    tab_order(form_of(w), all);
    for (HWND c : all) {
        tie_rec* t = tie_of(c);
        if (t && t->cls == GC_BUTTON && (GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            IsWindowEnabled(c) && IsWindowVisible(c))
            return c;
    }
    return 0;
}

// A mnemonic presses a button or moves the focus past a label; edits
// never match.
bool mnemonic_press(HWND from, char16_t key) {
    if (key >= u'a' && key <= u'z') key = char16_t(key - 32);
    std::vector<HWND> all;
    tab_order(form_of(from), all);
    for (size_t i = 0; i < all.size(); i++) {
        tie_rec* t = tie_of(all[i]);
        if (!t || (t->cls != GC_BUTTON && t->cls != GC_LABEL && t->cls != GC_GROUP)) continue;
        if (!IsWindowVisible(all[i]) || !IsWindowEnabled(all[i])) continue;
        int n = GetWindowTextLengthW(all[i]);
        std::vector<char16_t> text(size_t(n) + 1);
        GetWindowTextW(all[i], text.data(), n + 1);
        if (gui_mnemonic_of(text.data()) != key) continue;
        if (t->cls == GC_BUTTON) {
            SetFocus(all[i]);
            SendMessageW(all[i], BM_CLICK, 0, 0);
        } else {
            focus_next(all[i], false);
        }
        return true;
    }
    return false;
}

LRESULT key_down(HWND w, tie_rec* t, unsigned msg, WPARAM wp, LPARAM lp) {
    int vk = int(wp & 0xFF);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL) return pass_on(w, t, msg, wp, lp);
    // The character the key gives (the layer's input carries it).
    int64_t ch = msg == WM_SYSKEYDOWN ? 0 : int64_t((uint64_t(lp) >> 32) & 0xFFFF);
    int object = t->object;
    int action = raise(object, WE_KEYPRESS, {0, ch, vk, key_shift()});
    if (!(t = tie_of(w))) return 0;
    t->key_taken = action != 0;
    if (t->key_taken) return 0;
    // What the control itself wants (this procedure claims every key).
    uint32_t code = uint32_t(pass_on(w, t, WM_GETDLGCODE, wp, 0));
    if (!(t = tie_of(w))) return 0;
    if (vk == VK_TAB && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) && GetKeyState(VK_CONTROL) >= 0) {
        focus_next(w, GetKeyState(VK_SHIFT) < 0);
        t->key_taken = true;
        return 0;
    }
    if (vk == VK_RETURN && !(code & DLGC_WANTALLKEYS)) {
        HWND d = default_button(w);
        if (d) {
            SendMessageW(d, BM_CLICK, 0, 0);
            if ((t = tie_of(w))) t->key_taken = true;
            return 0;
        }
    }
    if (msg == WM_SYSKEYDOWN && vk >= '0' && vk <= 'Z' && mnemonic_press(w, char16_t(vk))) {
        if ((t = tie_of(w))) t->key_taken = true;
        return 0;
    }
    return pass_on(w, t, msg, wp, lp);
}

// Notifications of child controls to their parent's procedure.
void child_command(WPARAM wp, LPARAM lp) {
    HWND c = HWND(lp);
    tie_rec* t = tie_of(c);
    if (!t) return;
    unsigned code = unsigned(wp >> 16);
    if (code == BN_CLICKED && (t->cls == GC_BUTTON)) raise(t->object, WE_SELECT, {});
    else if (code == EN_CHANGE && !gui_quiet_change) t->change_pending = true;
}

void raise_configure(HWND w, tie_rec* t) {
    if (gui_quiet_change) return;
    RECT r;
    object_actual_rect(t->object, w, &r);   // a form's client area
    raise(t->object, WE_CONFIGURE, {r.top, r.left, r.bottom - r.top, r.right - r.left});
}

LRESULT common(HWND w, unsigned msg, WPARAM wp, LPARAM lp, bool form) {
    tie_rec* t = tie_of(w);
    if (msg == WM_NCDESTROY) {
        LRESULT r = pass_on(w, t, msg, wp, lp);
        ties.erase(w);
        return r;
    }
    if (!t || !t->object) return pass_on(w, t, msg, wp, lp);
    int64_t m[4];
    if (int event = gui_mouse_event(msg, wp, lp, alt_down(), m)) {
        if (event == WE_MOUSEMOVE) {
            // The same place twice is one move.
            if (t->last_move == lp) return 0;
            t->last_move = lp;
        }
        raise(t->object, event, {m[0], m[1], m[2], m[3]});
        return (t = tie_of(w)) ? pass_on(w, t, msg, wp, lp) : 0;
    }
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return key_down(w, t, msg, wp, lp);
        case WM_CHAR:
        case WM_SYSCHAR:
            // A key a callback took, or one used to move about, types nothing.
            if (t->key_taken) return 0;
            break;
        case WM_SETFOCUS: {
            LRESULT r = pass_on(w, t, msg, wp, lp);
            if ((t = tie_of(w)) && !gui_quiet_change) raise(t->object, WE_GOTFOCUS, {}, gui_wndproc_object(HWND(wp)));
            return r;
        }
        case WM_KILLFOCUS: {
            int to = gui_wndproc_object(HWND(wp));
            if (t->change_pending && !gui_quiet_change) {
                t->change_pending = false;
                raise(t->object, WE_CHANGE, {}, to);
                if (!(t = tie_of(w))) return 0;
            }
            if (!gui_quiet_change) raise(t->object, WE_LOSTFOCUS, {}, to);
            return (t = tie_of(w)) ? pass_on(w, t, msg, wp, lp) : 0;
        }
        case WM_MOVE:
        case WM_SIZE: {
            LRESULT r = pass_on(w, t, msg, wp, lp);
            if (msg == WM_SIZE) upkeep_window_resized(w);
            if ((t = tie_of(w))) raise_configure(w, t);
            return r;
        }
        case WM_COMMAND:
            if (lp) child_command(wp, lp);
            break;
        case WM_CLOSE:
            if (form) {
                // The user's close is the Close event; with no callback the
                // window goes as usual.
                if (raise(t->object, WE_CLOSE, {})) return 0;
            }
            break;
        case WM_NCHITTEST:
            // Labels take the mouse so that their events are raised.
            if (t->cls == GC_LABEL || t->cls == GC_STATIC) return HTCLIENT;
            break;
        case WM_GETDLGCODE:
            if (!form) {
                LRESULT r = pass_on(w, t, msg, wp, lp);
                return (r | DLGC_WANTALLKEYS) & ~LRESULT(DLGC_HASSETSEL);
            }
            break;
        default: break;
    }
    return pass_on(w, t, msg, wp, lp);
}

}  // namespace

int (*gui_raise_event)(const gui_raised_event& e) = no_events;

LRESULT gui_form_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return common(w, msg, wp, lp, true); }
LRESULT gui_control_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return common(w, msg, wp, lp, false); }

WNDPROC gui_wndproc_for_class(int cls) {
    switch (cls) {
        case GC_FORM:
        case GC_SUBFORM:
        case GC_GROUP: return gui_form_wndproc;
        case GC_ROOT: return gui_root_window_proc;
        default: return gui_control_wndproc;
    }
}

void gui_wndproc_tie(HWND w, int object, int cls, WNDPROC base) {
    tie_rec t;
    t.object = object;
    t.cls = cls;
    t.base = base == gui_form_wndproc || base == gui_control_wndproc ? nullptr : base;
    ties[w] = t;
}

void gui_wndproc_attach(HWND w, int object, int cls) {
    WNDPROC own = gui_wndproc_for_class(cls);
    auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    gui_wndproc_tie(w, object, cls, base == DefWindowProcW ? nullptr : base);
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(own));
}

int gui_wndproc_object(HWND w) {
    tie_rec* t = w ? tie_of(w) : nullptr;
    return t ? t->object : 0;
}

HWND gui_wndproc_window(int object) {
    for (auto& [w, t] : ties)
        if (t.object == object && IsWindow(w)) return w;
    return 0;
}

void gui_wndproc_forget_all() { ties.clear(); }
