// Keys of object windows beyond KeyPress itself: dead keys held for the next
// key, accelerators of a form's objects, and the dialog keys a KeyPress
// left (Escape, arrows, F10, Ctrl+Tab, mnemonics typed without Alt); with
// the focus services they use.
#include <algorithm>
#include <vector>

#include "ctl_lists.h"
#include "wndproc_internal.h"
#include "caption_text.h"
#include "../platform/windows/controls.h"
#include "casemap.h"
#include "gui_model.h"
#include "win_wrappers.h"
#include "accel_table.h"

namespace {

constexpr int ACCELERATOR_ID = 278;
constexpr int CLS_SCROLL = 12, CLS_TOOLBAR = 36, CLS_STATUSBAR = 37, CLS_TABBAR = 41;

char16_t pending_dead_key = 0;

int raise_key_event(int object, int event, std::initializer_list<int64_t> args) {
    gui_raised_event e{object, event, 0, {}, 0};
    for (int64_t a : args)
        if (e.count < 6) e.args[e.count++] = a;
    return gui_raise_event(e);
}

bool flag_given(int n, int prop) {
    if (!gui_given(n, prop)) return false;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + prop), &ok) != 0 && ok;
}

bool is_container(int cls) { return cls == GC_FORM || cls == GC_SUBFORM || cls == GC_GROUP || cls == GC_STATIC; }

// The form an object belongs to (itself for a form), 0 when none.
int form_of_object(int n) {
    for (int guard = 0; n > 1 && guard < 1 << 20; n = gui_parent_of(n), guard++)
        if (gui_class_of(n) == GC_FORM) return n;
    return 0;
}

// The children of an object in their tab order.
std::vector<int> children_of(int p) {
    std::vector<int> out;
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_parent_of(k) == p) out.push_back(k);
    std::stable_sort(out.begin(), out.end(), [](int a, int b) { return gui_child_order_key(a) < gui_child_order_key(b); });
    return out;
}

void tree_order(int p, std::vector<int>& out) {
    for (int k : children_of(p)) {
        out.push_back(k);
        tree_order(k, out);
    }
}

bool is_radio(HWND w) {
    uint32_t type = uint32_t(GetWindowLongPtrW(w, GWL_STYLE)) & BS_TYPEMASK;
    return type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
}

bool is_multi_edit(HWND w, int cls) { return cls == GC_EDIT && (GetWindowLongPtrW(w, GWL_STYLE) & ES_MULTILINE); }

// The focus goes to the next (or previous) object of the form that can take
// it; a Radio Button reached this way is pressed when press_radio is set.
bool focus_step(int from, bool back, bool press_radio) {
    std::vector<int> all;
    tree_order(form_of_object(from), all);
    auto at = std::find(all.begin(), all.end(), from);
    size_t n = all.size();
    if (at == all.end()) {
        // from the form itself: the first or last object
        for (size_t k = 0; k < n; k++) {
            int c = all[back ? n - 1 - k : k];
            if (gui_class_of(c) != GC_SUBFORM && object_enabled_visible(c, false)) return object_set_focus(c), true;
        }
        return false;
    }
    size_t i = size_t(at - all.begin());
    for (size_t k = 1; k < n; k++) {
        int c = all[(i + (back ? n - k : k)) % n];
        if (gui_class_of(c) == GC_SUBFORM || !object_enabled_visible(c, false)) continue;
        object_set_focus(c);
        HWND w = HWND(gui_window_handle(c));
        if (press_radio && gui_class_of(c) == GC_BUTTON && w && is_radio(w)) SendMessageW(w, BM_CLICK, 0, 0);
        return true;
    }
    return false;
}

// The button of a container (or of the nearest container above it) whose
// flag property is set.
int container_button(int object, int prop) {
    for (int c = object; c >= 1; c = gui_parent_of(c)) {
        if (c != object && !is_container(gui_class_of(c))) continue;
        std::vector<int> under;
        tree_order(c, under);
        for (int k : under)
            if (gui_class_of(k) == GC_BUTTON && flag_given(k, prop)) return k;
        if (gui_class_of(c) == GC_FORM) break;
    }
    return 0;
}

bool press_button(int b) {
    HWND w = b ? HWND(gui_window_handle(b)) : 0;
    if (!w || !IsWindowVisible(w) || !wndproc_chain_enabled(w)) return false;
    SendMessageW(w, BM_CLICK, 0, 0);
    return true;
}

// Left, Up and PageUp (back), Right, Down and PageDown: by the class.
bool arrow_key(int object, int cls, HWND w, bool back) {
    switch (cls) {
        case GC_FORM: return focus_step(object, back, false);
        case GC_EDIT: return false;  // the control moves its caret
        case GC_SUBFORM: {
            std::vector<int> kids = children_of(object);
            if (back) std::reverse(kids.begin(), kids.end());
            for (int k : kids)
                if (object_enabled_visible(k, false)) return object_set_focus(k), true;
            return true;
        }
        default:
            // a list, track bar or up-down moves its own selection or position
            if (w && (SendMessageW(w, WM_GETDLGCODE, 0, 0) & DLGC_WANTARROWS)) return false;
            return focus_step(object, back, true);
    }
}

// What a mnemonic does to the object it names: a button is pressed, a
// label or group passes the focus on to the object after it.
void mnemonic_act(int k) {
    if (gui_class_of(k) == GC_BUTTON) {
        object_set_focus(k);
        SendMessageW(HWND(gui_window_handle(k)), BM_CLICK, 0, 0);
    } else {
        focus_step(k, false, false);
    }
}

bool mnemonic_of_object(int k, char16_t key) {
    int cls = gui_class_of(k);
    if (cls != GC_BUTTON && cls != GC_LABEL && cls != GC_GROUP) return false;
    HWND w = HWND(gui_window_handle(k));
    if (!w || !IsWindowVisible(w) || !IsWindowEnabled(w)) return false;
    std::vector<char16_t> text = gui_caption_units(k, w);
    return gui_mnemonic_of(text.data()) == key;
}

}  // namespace

char16_t wchar_upper(char16_t c) {
    uint32_t u = char_to_upper(c);
    return u <= 0xFFFF ? char16_t(u) : c;
}

bool object_enabled_visible(int object, bool allow_scroll) {
    int cls = gui_class_of(object);
    switch (cls) {
        case -1:
        case GC_STATIC: case GC_LABEL: case GC_GROUP: case CLS_TOOLBAR: case CLS_STATUSBAR: case CLS_TABBAR: return false;
        case CLS_SCROLL: if (!allow_scroll) return false; break;
        default: break;
    }
    HWND w = HWND(gui_window_handle(object));
    return w && IsWindowVisible(w) && IsWindowEnabled(w);
}

bool object_set_focus(int object) {
    HWND w = HWND(gui_window_handle(object));
    return w && SetFocus(w) != 0;
}

int container_default_button(int object) { return container_button(object, PX_DEFAULT); }
int container_cancel_button(int object) { return container_button(object, PX_CANCEL); }

bool accelerator_select(HWND form, int vk, int shift) {
    if (!vk || is_modifier_vkey(vk)) return false;
    int k = accelerator_lookup(form, vk, shift);
    if (!k) return false;
    raise_key_event(k, WE_SELECT, {});
    return true;
}

int mnemonic_find(int object, char16_t ch) {
    char16_t key = wchar_upper(ch);
    if (!key) return 0;
    int focus = gui_wndproc_object(GetFocus());
    if (focus && mnemonic_of_object(focus, key)) return focus;
    std::vector<int> under;
    tree_order(object, under);
    for (int k : under)
        if (mnemonic_of_object(k, key)) return k;
    return 0;
}

int gui_key_before_press(HWND w, int object, unsigned msg, WPARAM wp, LPARAM, int64_t* ch) {
    (void)object;
    int vk = int(wp & 0xFF);
    if (msg == WM_KEYDOWN && !pending_dead_key) {
        unsigned mapped = MapVirtualKeyW(unsigned(vk), MAPVK_VK_TO_CHAR);
        if (mapped & 0x80000000u) {
            // typed nothing yet: the next key decides
            pending_dead_key = *ch ? char16_t(*ch) : char16_t(mapped & 0xFFFF);
            return -1;
        }
    }
    char16_t dead = *ch ? pending_dead_key : 0;
    if (dead) pending_dead_key = 0;
    int shift = get_shift_state();
    if (accelerator_select(GetAncestor(w, GA_ROOT), vk, shift)) return 1;
    if (!dead) return 0;
    if (*ch == u' ') {
        *ch = dead;  // Space gives the dead character itself
        return 0;
    }
    raise_key_event(object, WE_KEYPRESS, {dead, dead, dead, shift});
    return IsWindow(w) ? 0 : 1;
}

bool gui_dialog_key(HWND w, int object, int cls, unsigned msg, int vk, int64_t ch) {
    int shift = get_shift_state();
    bool ctrl = shift & 2, alt = shift & 4, sh = shift & 1;
    if (ctrl && !alt) {
        if (vk == VK_TAB && !is_multi_edit(w, cls)) return focus_step(object, sh, false);
        return vk == VK_RETURN && cls == GC_EDIT && !is_multi_edit(w, cls);
    }
    HWND form = GetAncestor(w, GA_ROOT);
    // a character names a mnemonic where the object types none itself
    if (ch > u' ' && (alt || cls != GC_EDIT) && msg != WM_KEYUP) {
        if (int k = mnemonic_find(form_of_object(object), char16_t(ch))) {
            mnemonic_act(k);
            return true;
        }
        if (alt) return false;
    }
    // Alt without a character: the keys with a system meaning
    if (alt && ch <= u' ' && msg == WM_SYSKEYDOWN && vk != VK_TAB && system_key_command(w, shift, vk)) return true;
    switch (vk) {
        case VK_ESCAPE:
            if (drag_list_dragging(w)) return false;
            press_button(container_cancel_button(object));
            return true;
        case VK_PRIOR: case VK_LEFT: case VK_UP: return arrow_key(object, cls, w, true);
        case VK_NEXT: case VK_RIGHT: case VK_DOWN: return arrow_key(object, cls, w, false);
        case VK_F10:
            if (shift == 0) SendMessageW(form, WM_SYSCOMMAND, SC_KEYMENU, 0);
            else if (shift == 1) SendMessageW(form, WM_CONTEXTMENU, WPARAM(w), -1);
            else return false;
            return true;
        default: return false;
    }
}
