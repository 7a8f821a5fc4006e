// The window procedures of forms and controls: mouse, keys, focus, moves
// and sizes, and the notifications of child controls become events of the
// objects tied to the windows; Tab, Enter and mnemonics move the focus and
// press buttons; the rest goes to the control's base procedure. Input whose
// event a handler took waits: the event's default processing sends it back
// as its replay message.
#include "drag_objects.h"
#include "bar_objects.h"
#include "field_objects.h"
#include <map>
#include <vector>

#include "wndproc_internal.h"
#include "error.h"
#include "win_wrappers.h"
#include "ctl_views.h"
#include "caption_text.h"
#include "gfx_objects.h"
#include "gestures.h"
#include "control_pos.h"
#include "grid_edit.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "gui_model.h"
#include "upkeep.h"
#include "superclasses.h"
#include "ctl_lists.h"
#include "hover.h"
#include "overflow_arrows.h"
#include "geometry.h"
#include "../platform/comctl/lists_bars.h"

int gui_quiet_change = 0;
int gui_sizing_object = 0;
int gui_moving_object = 0;

bool object_in_drag_scope(int n) {
    if (gui_sizing_object >= 2)
        for (int k = n, guard = 0; k > 0 && gui_record(k) && guard < 4096; k = gui_parent_of(k), guard++) {
            if (k == gui_sizing_object) return true;
            if (k == 1) break;
        }
    return gui_moving_object > 1 && n == gui_moving_object;
}
int gui_suppress_expose = 0;

namespace {

// Whether a focus change of the control at w with other (the window that
// had or gets the focus) is the tracer's: the other window is a tracer
// window, or else the parent answers its mark of a focus taken from one.
bool focus_from_tracer_asked(HWND w, HWND other) {
    if (other && gui_trace_window_hook && gui_trace_window_hook(other)) return true;
    HWND parent = GetParent(w);
    return parent && SendMessageW(parent, GM_FOCUS_FROM_TRACER, 0, 0) != 0;
}

// Private requests of the control procedure: a combo's list shown or hidden,
// and its dropped list fitted to its Rows.
constexpr unsigned GM_COMBO_SHOW_DROPDOWN = 2214, GM_COMBO_FIT = 2215;
constexpr unsigned WM_UPDATEUISTATE_MESSAGE = 0x0128;

std::map<HWND, wndproc_tie> ties;
constexpr int GC_GRID = 43, CLS_TABBAR = 41;

int no_events(const gui_raised_event&) { return 0; }

bool alt_down() { return GetKeyState(VK_MENU) < 0; }
bool ctrl_down() { return GetKeyState(VK_CONTROL) < 0; }
int key_shift() { return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (ctrl_down() ? 2 : 0) | (alt_down() ? 4 : 0); }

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

// What a key-down does when no handler took it (or its event's default
// processing replays it): Tab, Enter and Alt+mnemonics work the form, any
// other key goes to the control. code: what the control itself wants.
LRESULT key_default(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp) {
    int vk = int(wp & 0xFF);
    t->key_moved = false;
    uint32_t code = uint32_t(wndproc_pass_on(w, t, WM_GETDLGCODE, wp, 0));
    if (!(t = wndproc_tie_of(w))) return 0;
    bool moved = false;
    // a Grid's Input hands Tab and Enter to its Grid before the dialog moves on
    if (msg == WM_KEYDOWN && (vk == VK_TAB || vk == VK_RETURN)) moved = grid_control_key(w, t->object, t->cls, vk);
    if (!(t = wndproc_tie_of(w))) return 0;
    if (moved) {
    } else if (vk == VK_TAB && !(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS)) && !ctrl_down()) {
        wndproc_focus_next(w, GetKeyState(VK_SHIFT) < 0);
        moved = true;
    } else if (vk == VK_RETURN && !(code & DLGC_WANTALLKEYS)) {
        if (HWND d = wndproc_default_button(w)) {
            // a default button inside a disabled container stays as it is
            if (wndproc_chain_enabled(d)) SendMessageW(d, BM_CLICK, 0, 0);
            moved = true;
        }
    } else if (msg == WM_SYSKEYDOWN && vk >= '0' && vk <= 'Z') {
        moved = wndproc_mnemonic_press(w, char16_t(vk));
    }
    // a Grid and its current Input take the editing keys before the dialog's
    if (!moved && msg == WM_KEYDOWN && (t = wndproc_tie_of(w))) moved = grid_control_key(w, t->object, t->cls, vk);
    // and a TabBar its arrows, which step through its tabs
    if (!moved && msg == WM_KEYDOWN && (t = wndproc_tie_of(w)) && t->cls == CLS_TABBAR) moved = form_tabbar_key(t->object, vk);
    if (!moved && (t = wndproc_tie_of(w))) {
        // the dialog keys: Escape, arrows, Ctrl+Tab, F10, letters on buttons
        int64_t ch = msg == WM_SYSKEYDOWN ? 0 : int64_t((uint64_t(lp) >> 32) & 0xFFFF);
        moved = gui_dialog_key(w, t->object, t->cls, msg, vk, ch);
    }
    if (!(t = wndproc_tie_of(w))) return 0;
    if (moved) {
        if ((t = wndproc_tie_of(w))) t->key_moved = true;
        return 0;
    }
    return wndproc_pass_on(w, t, msg, wp, lp);
}

// The Grid the object's window lies in, 0 when none.
int owning_grid(HWND w) {
    for (HWND p = GetParent(w); p; p = GetParent(p))
        if (wndproc_tie* g = wndproc_tie_of(p); g && g->cls == GC_GRID) return g->object;
    return 0;
}

// A key whose KeyPress no handler took: a Grid that holds the object may
// take it first (GridKeyPress); then the control gets it, unless its field
// refuses the character, which is KeyError.
LRESULT key_not_taken(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, int64_t ch, int vk) {
    int object = t->object;
    if (int grid = owning_grid(w)) {
        int action = wndproc_raise(grid, WE_GRIDKEYPRESS, {0, ch, vk, key_shift()}, object);
        if (!(t = wndproc_tie_of(w))) return 0;
        if (wndproc_taken(action)) {
            t->key_taken = true;
            return 0;
        }
    }
    if (gui_key_refused && gui_key_refused(object, ch, vk)) {
        t->key_taken = true;
        wndproc_raise(object, WE_KEYERROR, {0, ch, vk, key_shift()});
        return 0;
    }
    return key_default(w, t, msg, wp, lp);
}

LRESULT key_down(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp) {
    int vk = int(wp & 0xFF);
    if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU || vk == VK_CAPITAL) return wndproc_pass_on(w, t, msg, wp, lp);
    // The character the key gives (the layer's input carries it).
    int64_t ch = msg == WM_SYSKEYDOWN ? 0 : int64_t((uint64_t(lp) >> 32) & 0xFFFF);
    // dead keys and accelerators come before KeyPress
    if (int pre = gui_key_before_press(w, t->object, msg, wp, lp, &ch)) {
        if (!(t = wndproc_tie_of(w))) return 0;
        t->key_taken = pre > 0;
        t->key_moved = false;
        return t->key_taken ? 0 : wndproc_pass_on(w, t, msg, wp, lp);
    }
    int action = wndproc_raise(t->object, WE_KEYPRESS, {0, ch, vk, key_shift()});
    if (!(t = wndproc_tie_of(w))) return 0;
    // A handler's key comes back through KeyPress's default processing.
    t->key_taken = action != 0;
    t->key_moved = false;
    if (t->key_taken) return 0;
    return key_not_taken(w, t, msg, wp, lp, ch, vk);
}

bool is_edit_like(int cls) { return cls == GC_EDIT; }

// A replayed character: an edit drops Tab, Escape and Enter (unless it
// wants Enter) that Ctrl does not hold.
LRESULT char_replay(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp) {
    if (!wp || t->key_moved) return 0;
    if (is_edit_like(t->cls) && !ctrl_down()) {
        bool wants_enter = GetWindowLongPtrW(w, GWL_STYLE) & ES_MULTILINE;
        if (wp == VK_TAB || wp == VK_ESCAPE || (wp == VK_RETURN && !wants_enter)) return 0;
    }
    return wndproc_pass_on(w, t, msg, wp, lp);
}

// Notifications of child controls to their parent's procedure.
void child_command(WPARAM wp, LPARAM lp) {
    HWND c = HWND(lp);
    wndproc_tie* t = wndproc_tie_of(c);
    if (!t) return;
    unsigned code = unsigned(wp >> 16);
    if (code == BN_CLICKED && (t->cls == GC_BUTTON)) wndproc_raise(t->object, WE_SELECT, {});
    else if (code == EN_CHANGE && !gui_quiet_change) t->change_pending = true;
    else if (bar_objects_command(t->object, t->cls, wp)) {}   // a ToolControl's button
    else ctl_lists_command(t->object, t->cls, code);
}

void raise_configure(HWND w, wndproc_tie* t) {
    if (gui_quiet_change) return;
    RECT r;
    object_actual_rect(t->object, w, &r);   // a form's client area
    wndproc_raise(t->object, WE_CONFIGURE, {r.top, r.left, r.bottom - r.top, r.right - r.left});
}

// What a mouse message does when no handler took its event: a press on a
// TabBar presses the tab under it; the rest goes to the window's own.
LRESULT mouse_default(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool form) {
    if (form && msg == WM_LBUTTONDOWN && t->cls == CLS_TABBAR) {
        form_tabbar_press(w, t->object, lp);
        return 0;
    }
    return wndproc_pass_on(w, t, msg, wp, lp);
}

// Whether the message passed every part of its procedure without a row for it.
bool no_row_took(const wndproc_tie* t, bool form) {
    constexpr uint16_t all_form = ROWS_FORM | ROWS_FORM_MORE | ROWS_FORM_EXTRA | ROWS_FORM_FRAME | ROWS_FORM_DOCK,
                       all_control = ROWS_CONTROL | ROWS_CONTROL_MORE | ROWS_CONTROL_PAINT;
    uint16_t all = form ? all_form : all_control;
    return (t->rows_passed & all) == all;
}

LRESULT common_rows(HWND w, unsigned msg, WPARAM wp, LPARAM lp, bool form) {
    wndproc_tie* t = wndproc_tie_of(w);
    if (msg == WM_NCDESTROY) {
        LRESULT r = wndproc_pass_on(w, t, msg, wp, lp);
        ties.erase(w);
        return r;
    }
    // no GUI code runs while a system error is reported: the control's own
    // procedure still keeps its face
    if (!t || !t->object || system_error_in_progress()) return wndproc_pass_on(w, t, msg, wp, lp);
    static const unsigned custom = RegisterWindowMessageW(u"TavrelCustomMessage1");
    if (msg == custom) {
        // an application's own message: its event, and a wake for the waiting ⎕DQ
        wndproc_raise(t->object, WE_CUSTOM, {int64_t(wp), int64_t(lp)});
        PostMessageW(gui_root_window(), GM_WAKE, 0, 0);
        return 1;
    }
    // a drag list among the window's children tells it of its drag
    if (drag_list_notice_message(msg)) return drag_list_notice(wp, lp);
    bool done = false;
    t->rows_passed = 0;
    LRESULT r = shared_private_message(w, t, msg, wp, lp, &done);
    if (done) return r;
    if (overflow_message(w, t->object, msg, wp, lp, &r)) return r;
    if (!(t = wndproc_tie_of(w))) return 0;
    if (hover_object_message(w, t->object, t->cls, msg, wp, lp, &r)) return r;
    if (!(t = wndproc_tie_of(w))) return 0;
    if (!form) {
        r = control_more_message(w, t, msg, wp, lp, &done);
        if (done) return r;
    }
    r = form ? form_message(w, t, msg, wp, lp, &done) : control_message(w, t, msg, wp, lp, &done);
    if (done) return r;
    if (!(t = wndproc_tie_of(w))) return 0;
    if (LRESULT g; gesture_message(t->object, w, msg, wp, lp, &g)) return g;
    // a press on a draggable object starts its drag instead of its own click
    if (msg == WM_LBUTTONDOWN && drag_mouse_down(w, t->object, lp)) return 0;
    if (!(t = wndproc_tie_of(w))) return 0;
    if (view_item_mouse(t->object, t->cls, w, msg, wp, lp) >= 0 && !(t = wndproc_tie_of(w))) return 0;
    int64_t m[4];
    if (int event = gui_mouse_event(msg, wp, lp, alt_down(), m)) {
        if (event == WE_MOUSEMOVE) {
            // The same place twice is one move.
            if (t->last_move == lp) return 0;
            t->last_move = lp;
        }
        // a graphical child under the pointer takes the event
        int target = t->object;
        if (int g = gfx_child_at(target, int(m[1]), int(m[0]))) target = g;
        int action = wndproc_raise(target, event, {m[0], m[1], m[2], m[3]});
        // A handler's mouse message comes back through the event's default processing.
        if (wndproc_taken(action)) return 0;
        return (t = wndproc_tie_of(w)) ? mouse_default(w, t, msg, wp, lp, form) : 0;
    }
    if (unsigned mouse = wndproc_mouse_of_replay(msg)) return mouse_default(w, t, mouse, wp, lp, form);
    switch (msg) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: return key_down(w, t, msg, wp, lp);
        case GM_KEYDOWN:
        case GM_SYSKEYDOWN: {
            int object = t->object;
            LRESULT res = key_default(w, t, msg == GM_KEYDOWN ? WM_KEYDOWN : WM_SYSKEYDOWN, wp, lp);
            // a right-aligned one-line edit keeps its caret in sight
            bool centred = false;
            if (!form && wndproc_tie_of(w) && edit_one_line_rect(object, &centred) && !centred) edit_caret_rect(object);
            return res;
        }
        case GM_CHAR: return char_replay(w, t, WM_CHAR, wp, lp);
        case GM_SYSCHAR: return char_replay(w, t, WM_SYSCHAR, wp, lp);
        case WM_CHAR:
        case WM_SYSCHAR:
            // A key a handler took, or one used to move about, types nothing.
            if (t->key_taken || t->key_moved) return 0;
            break;
        case WM_PASTE:
            // a typed field takes only what its keys would
            if (gui_field_paste_refused(t->object)) return 0;
            break;
        case WM_SETFOCUS: {
            LRESULT res = wndproc_pass_on(w, t, msg, wp, lp);
            if ((t = wndproc_tie_of(w))) gui_field_focus(t->object, true);
            // the container of an exported control around it hears of the focus
            if ((t = wndproc_tie_of(w)) && gui_exported_activate_hook) gui_exported_activate_hook(t->object, true);
            // the focus back from the tracer, or through a form that took it
            // from the tracer (the parent's mark, asked once), raises nothing
            if ((t = wndproc_tie_of(w)) && !gui_quiet_change && !focus_from_tracer_asked(w, HWND(wp)))
                wndproc_raise(t->object, WE_GOTFOCUS, {}, gui_wndproc_object(HWND(wp)));
            return res;
        }
        case WM_KILLFOCUS: {
            gui_field_focus(t->object, false);
            int to = gui_wndproc_object(HWND(wp));
            bool quiet = gui_quiet_change || focus_from_tracer_asked(w, HWND(wp));
            if (t->change_pending && !quiet) {
                t->change_pending = false;
                wndproc_raise(t->object, WE_CHANGE, {}, to);
                if (!(t = wndproc_tie_of(w))) return 0;
            }
            if (!quiet) wndproc_raise(t->object, WE_LOSTFOCUS, {}, to);
            if (!(t = wndproc_tie_of(w))) return 0;
            if (t->cls == GC_BUTTON && GetCapture() == w) {
                // a button held down when the focus leaves comes back up
                ReleaseCapture();
                SendMessageW(w, GM_BUTTON_STATE, 0, 0);
                if (!(t = wndproc_tie_of(w))) return 0;
            }
            return wndproc_pass_on(w, t, msg, wp, lp);
        }
        case WM_MOVE:
        case WM_SIZE: {
            LRESULT res = wndproc_pass_on(w, t, msg, wp, lp);
            if (msg == WM_SIZE && !gui_trackbar_refitting) upkeep_window_resized(w);
            if (!(t = wndproc_tie_of(w))) return res;
            // the one-line rectangle follows the new size, as after a new font
            bool centred = false;
            if (msg == WM_SIZE && !form && edit_one_line_rect(t->object, &centred)) edit_fit_rect(w, centred);
            // a combo's list is fitted to its new size once the sizing is over
            if (msg == WM_SIZE && !form && (t->cls == CC_COMBO || t->cls == CC_COMBOEX))
                PostMessageW(w, GM_COMBO_FIT, 0, 0);
            raise_configure(w, t);
            return res;
        }
        case WM_WINDOWPOSCHANGING:
            if (!form && control_pos_changing(t->object, w, reinterpret_cast<WINDOWPOS*>(lp))) return 0;
            break;
        case WM_COMMAND:
            if (lp) child_command(wp, lp);
            break;
        case WM_UPDATEUISTATE_MESSAGE:
            // a Label paints its mnemonic underline itself: shown or hidden, it repaints
            if (!form && t->cls == GC_LABEL) {
                InvalidateRect(w, nullptr, 1);
                return 0;
            }
            break;
        case UDM_SETPOS:
            // an UpDown's position is set as 32 bits; the 16-bit request goes nowhere
            if (!form && t->cls == CC_UPDOWN) return 0;
            break;
        case GM_COMBO_SHOW_DROPDOWN:
            if (form) break;
            // the list the program opens closes at a press elsewhere
            if (wp) gui_dropped_combo = w;
            else if (gui_dropped_combo == w) gui_dropped_combo = 0;
            return wndproc_pass_on(w, t, CB_SHOWDROPDOWN, wp, lp);
        case GM_COMBO_FIT:
            if (!form) {
                combo_dropdown_fit(t->object);
                return 1;
            }
            break;
        case WM_GETDLGCODE:
            if (!form) {
                LRESULT res = wndproc_pass_on(w, t, msg, wp, lp);
                return (res | DLGC_WANTALLKEYS) & ~LRESULT(DLGC_HASSETSEL);
            }
            break;
        default:
            if (gui_wndproc_default_hook && no_row_took(t, form)) gui_wndproc_default_hook(w, msg);
            break;
    }
    return wndproc_pass_on(w, t, msg, wp, lp);
}

// The parts a message passed are its own: one sent to the same window while
// it is handled keeps its mark apart, and the outer message gets its back.
LRESULT common(HWND w, unsigned msg, WPARAM wp, LPARAM lp, bool form) {
    wndproc_tie* t = wndproc_tie_of(w);
    uint16_t outer = t ? t->rows_passed : 0;
    LRESULT r = common_rows(w, msg, wp, lp, form);
    if ((t = wndproc_tie_of(w))) t->rows_passed = outer;
    return r;
}

}  // namespace

void (*gui_wndproc_default_hook)(HWND w, unsigned msg) = nullptr;

int (*gui_raise_event)(const gui_raised_event& e) = no_events;
bool (*gui_key_refused)(int object, int64_t ch, int vk) = nullptr;

wndproc_tie* wndproc_tie_of(HWND w) {
    auto it = ties.find(w);
    return it == ties.end() ? nullptr : &it->second;
}

LRESULT wndproc_pass_on(HWND w, const wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp) {
    if (t && t->base) return CallWindowProcW(t->base, w, msg, wp, lp);
    // a window of a superclass before it is tied (while it is made): the control's own
    if (!t)
        if (WNDPROC base = superclass_base_of_window(w)) return CallWindowProcW(base, w, msg, wp, lp);
    // A form that is an MDI child, or a frame with a client, ends in their defaults.
    if (t && (t->cls == GC_FORM || t->cls == GC_SUBFORM)) {
        if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD) return DefMDIChildProcW(w, msg, wp, lp);
        if (HWND client = gui_mdi_client_of(w)) return DefFrameProcW(w, client, msg, wp, lp);
    }
    return DefWindowProcW(w, msg, wp, lp);
}

int wndproc_raise(int object, int event, std::initializer_list<int64_t> args, int other) {
    gui_raised_event e{object, event, 0, {}, other};
    for (int64_t a : args)
        if (e.count < 6) e.args[e.count++] = a;
    return gui_raise_event(e);
}

// Tab and Shift+Tab: the focus goes to the next window that takes it.
bool wndproc_focus_next(HWND from, bool back) {
    std::vector<HWND> all;
    tab_order(form_of(from), all);
    size_t n = all.size(), at = n;
    for (size_t i = 0; i < n; i++)
        if (all[i] == from) at = i;
    if (!n) return false;
    if (at == n) at = back ? 0 : n - 1;  // from the form itself: the first or the last
    for (size_t k = 1; k <= n; k++) {
        HWND c = all[(at + (back ? n - k : k)) % n];
        if (takes_focus(c)) {
            if (c == from) return false;
            SetFocus(c);
            return true;
        }
    }
    return false;
}

// The default push button of the form, else 0.
HWND wndproc_default_button(HWND w) {
    std::vector<HWND> all;
    tab_order(form_of(w), all);
    for (HWND c : all) {
        wndproc_tie* t = wndproc_tie_of(c);
        if (t && t->cls == GC_BUTTON && (GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK) == BS_DEFPUSHBUTTON &&
            IsWindowEnabled(c) && IsWindowVisible(c))
            return c;
    }
    return 0;
}

// A mnemonic presses a button or moves the focus past a label; edits
// never match.
bool wndproc_mnemonic_press(HWND from, char16_t key) {
    if (key >= u'a' && key <= u'z') key = char16_t(key - 32);
    std::vector<HWND> all;
    tab_order(form_of(from), all);
    for (size_t i = 0; i < all.size(); i++) {
        wndproc_tie* t = wndproc_tie_of(all[i]);
        if (!t || (t->cls != GC_BUTTON && t->cls != GC_LABEL && t->cls != GC_GROUP)) continue;
        if (!IsWindowVisible(all[i]) || !IsWindowEnabled(all[i])) continue;
        std::vector<char16_t> text = gui_caption_units(t->object, all[i]);
        if (gui_mnemonic_of(text.data()) != key) continue;
        if (t->cls == GC_BUTTON) {
            SetFocus(all[i]);
            SendMessageW(all[i], BM_CLICK, 0, 0);
        } else {
            wndproc_focus_next(all[i], false);
        }
        return true;
    }
    return false;
}

LRESULT gui_form_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return common(w, msg, wp, lp, true); }
LRESULT gui_control_wndproc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return common(w, msg, wp, lp, false); }

// Filled by the COM code: an exported control's procedure, which ends in the form's.
WNDPROC gui_activex_wndproc = nullptr;

WNDPROC gui_wndproc_for_class(int cls) {
    switch (cls) {
        case GC_ACTIVEXCONTROL: return gui_activex_wndproc ? gui_activex_wndproc : gui_form_wndproc;
        case GC_FORM:
        case GC_SUBFORM:
        case GC_GROUP: case 36 /* ToolBar */: case 37 /* StatusBar */: case CLS_TABBAR: return gui_form_wndproc;
        case GC_ROOT: return gui_root_window_proc;
        default: return gui_control_wndproc;
    }
}

void gui_wndproc_tie(HWND w, int object, int cls, WNDPROC base) {
    wndproc_tie t;
    t.object = object;
    t.cls = cls;
    t.base = base == gui_form_wndproc || base == gui_control_wndproc ? nullptr : base;
    ties[w] = t;
}

void gui_wndproc_attach(HWND w, int object, int cls) {
    gui_root_window();
    WNDPROC own = gui_wndproc_for_class(cls);
    auto base = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    // made from a superclass: the procedure is already ours, the base the control's
    if (base == gui_control_wndproc || base == gui_form_wndproc) base = superclass_base_of_window(w);
    gui_wndproc_tie(w, object, cls, base == DefWindowProcW ? nullptr : base);
    SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(own));
    // made with another procedure: what the form's WM_CREATE would have done
    if (own == gui_form_wndproc || cls == GC_ACTIVEXCONTROL) form_created(w, object, cls);
}

int gui_wndproc_object(HWND w) {
    wndproc_tie* t = w ? wndproc_tie_of(w) : nullptr;
    return t ? t->object : 0;
}

HWND gui_wndproc_window(int object) {
    for (auto& [w, t] : ties)
        if (t.object == object && IsWindow(w)) return w;
    return 0;
}

void gui_wndproc_forget_all() {
    // the root window lives with the program: its tie stays while it does
    for (auto i = ties.begin(); i != ties.end();)
        i = i->second.cls == GC_ROOT && IsWindow(i->first) ? std::next(i) : ties.erase(i);
}

void gui_wndproc_untie(HWND w) { ties.erase(w); }
