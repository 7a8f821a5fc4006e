// More rows of the form window procedure: menu commands (Enter's default
// button, Escape's cancel button, Select of a menu item), the colours its
// controls ask for, notifications, docking, system colour changes and the
// moving and sizing the system menu starts.
#include "drop_query.h"
#include "gui_docking.h"
#include "wndproc_internal.h"
#include "wndproc_help.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "window_services.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"
#include "../platform/comctl/comctl_notify.h"
#include "menu_objects.h"
#include "upkeep.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr unsigned GM_DOCKABLE = 2227, GM_DOCK_CANCEL = 3127, GM_DOCK_END = 3129,
                   GM_DOCK_END_FLOAT = 5193, GM_DOCK_FLAG = 5189, GM_DOCK_MAY_START = 3128;
constexpr int WE_DOCKEND = 484, WE_DOCKCANCEL = 485;
constexpr int MENU_ID_LIMIT = 0x4000;
// Private requests of the form procedure: two that are always answered yes,
// the cursor moved to a client point, a window's z-order asserted again, and
// the form's menu bar set.
constexpr unsigned GM_ANSWER_YES = 5123, GM_ANSWER_YES_TOO = 5159, GM_MOVE_CURSOR = 2159, GM_REASSERT_ORDER = 2198,
                   GM_SET_MENU_BAR = 5129;   // command ids the program gives its menu items stay below this

constexpr int WE_DROPDOWN = 45;

// A split Button's arrow runs DropDown on that Button.
LRESULT default_notify(int, HWND, WPARAM, LPARAM lp) {
    auto* h = reinterpret_cast<const NMHDR*>(lp);
    if (h && h->code == BCN_DROPDOWN)
        if (int b = gui_object_of_handle(uintptr_t(h->hwndFrom)); b && gui_head(b)[H_CLASS] == GC_BUTTON)
            wndproc_raise(b, WE_DROPDOWN, {});
    return -1;
}

// A button pressed by a key: only when it and every window up to its form take input.
bool press_window(HWND b) {
    if (!b || !wndproc_chain_enabled(b)) return false;
    SendMessageW(b, GM_CLICK, 0, 0);
    return true;
}

// WM_COMMAND without a control window: a menu's or a dialog key's.
LRESULT menu_command(HWND w, wndproc_tie* t, WPARAM wp) {
    int id = int(wp & 0xFFFF);
    if (id == 1) {   // IDOK: Enter presses the default button
        press_window(wndproc_default_button(w));
        return 1;
    }
    if (id == 2) {   // IDCANCEL: Escape presses the cancel button
        if (gui_head(t->object))
            if (int k = container_cancel_button(t->object)) press_window(gui_wndproc_window(k));
        return 1;
    }
    if (id <= 0 || id >= MENU_ID_LIMIT) return 0;
    // a number that names no object of the table is the window's own
    // command (the session frame's 1101 to 1104)
    if (is_pocket_word(root_slot(RS_GUI_OBJECTS)) && !gui_head(id)) return 0;
    wndproc_raise(id, WE_SELECT, {});
    return 1;
}

void tell_descendants(HWND w, unsigned msg) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (gui_wndproc_object(c)) SendMessageW(c, msg, 0, 0);
        if (IsWindow(c)) tell_descendants(c, msg);
    }
}

// Move and Size from the system menu run the layer's loop with the
// operation marked, so that a refused Configure keeps the window in place.
LRESULT move_size(HWND w, wndproc_tie* t, WPARAM wp, LPARAM lp, int code) {
    int object = t->object;
    int before = t->arranging;
    int mark = window_state_mark(w, code);
    t->arranging = code;
    // while the loop runs the object's Configure runs at once
    int& dragged = code == 3 ? gui_moving_object : gui_sizing_object;
    int dragged_before = dragged;
    dragged = object;
    LRESULT r = wndproc_pass_on(w, t, WM_SYSCOMMAND, wp, lp);
    dragged = dragged_before;
    if ((t = wndproc_tie_of(w)) && t->object == object) t->arranging = before;
    if (IsWindow(w)) window_state_mark(w, mark);
    return r;
}

}  // namespace

LRESULT (*gui_colour_brush)(int object, HWND w, unsigned msg, HDC dc, HWND child) = control_colour_brush;
LRESULT (*gui_notify_handler)(int object, HWND w, WPARAM wp, LPARAM lp) = default_notify;

LRESULT form_more_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = false;
    switch (msg) {
        case WM_COMMAND:
            if (lp) return 0;   // a control's notification: the control's object reports it
            *done = true;
            if (t->cls == 41 /* TabBar */ && form_tabbar_command(t->object, wp)) return 0;
            return menu_command(w, t, wp) ? 0 : wndproc_pass_on(w, t, msg, wp, lp);
        case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN: case WM_CTLCOLORSCROLLBAR:
        case WM_CTLCOLORSTATIC: {
            LRESULT r = gui_colour_brush(t->object, w, msg, HDC(wp), HWND(lp));
            if (r == -1) return 0;
            *done = true;
            return r;
        }
        case WM_HELP:
            *done = true;
            return help_event(t->object, w, reinterpret_cast<const HELPINFO*>(lp));
        case WM_NOTIFY: {
            LRESULT r = gui_notify_handler(t->object, w, wp, lp);
            if (r == -1) return 0;
            *done = true;
            return r;
        }
        case WM_SHOWWINDOW:
            // the active MDI child going out of sight hands the activation on
            if (!wp && (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD))
                if (HWND client = GetParent(w); client && HWND(SendMessageW(client, WM_MDIGETACTIVE, 0, 0)) == w)
                    SendMessageW(client, WM_MDINEXT, WPARAM(w), 0);
            return 0;
        case WM_SYSCOLORCHANGE:
            // tree views with lines draw them again in the new colours
            tell_descendants(w, GM_TREE_LINES);
            return 0;
        case GM_DOCKABLE:
            *done = true;
            return (t->dock_word >> 18) & 1;
        case GM_DOCK_FLAG:
            *done = true;
            t->dock_word = (t->dock_word & ~(uint32_t(1) << 16)) | (uint32_t(lp & 1) << 16);
            return 0;
        case GM_DOCK_CANCEL:
            *done = true;
            wndproc_raise(t->object, WE_DOCKCANCEL, {});
            return 0;
        case GM_DOCK_MAY_START:
            *done = true;
            return dock_start(t->object);
        case GM_DOCK_END:
        case GM_DOCK_END_FLOAT: {
            *done = true;
            HWND parent = GetParent(w);
            wndproc_raise(t->object, WE_DOCKEND, {parent ? 1 : 0}, gui_wndproc_object(parent));
            return 0;
        }
        case WM_INITMENUPOPUP: case WM_MENUSELECT: case WM_ENTERIDLE: case WM_MEASUREITEM: case WM_DRAWITEM:
            return gui_menu_message(t->object, w, msg, wp, lp, done);
        case GM_DROP_QUERY:
            *done = true;
            return object_drop_query(t->object, w, HGLOBAL(lp));
        case GM_ANSWER_YES: case GM_ANSWER_YES_TOO:
            *done = true;
            return 1;
        case GM_MOVE_CURSOR: {
            // the cursor goes to the point, and the form hears it as a mouse move
            POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            POINT at = p;
            ClientToScreen(w, &at);
            SetCursorPos(at.x, at.y);
            *done = true;
            return SendMessageW(w, WM_MOUSEMOVE, wp, lp);
        }
        case GM_REASSERT_ORDER:
            if (HWND k = HWND(wp); k && IsWindow(k)) SetWindowPos(k, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            *done = true;
            return 0;
        case GM_SET_MENU_BAR: {
            // the menu given, else that of the form's MenuBar
            if (gui_mdi_client_of(w)) return 0;
            HMENU m = HMENU(lp);
            for (int k = 2; !m && k < gui_object_limit(); k++)
                if (gui_parent_of(k) == t->object && gui_class_of(k) == GC_MENUBAR) m = HMENU(gui_menu_handle(k));
            SetMenu(w, m);
            keep_client_on_menu_change(t->object, true);
            *done = true;
            return 1;
        }
        case WM_SYSCOMMAND: {
            unsigned cmd = unsigned(wp & 0xFFF0);
            if (cmd != SC_SIZE && cmd != SC_MOVE) return 0;
            *done = true;
            if (cmd == SC_MOVE && !form_moveable(t->object)) return 0;
            return move_size(w, t, wp, lp, cmd == SC_SIZE ? 0 : 3);
        }
        default: wndproc_rows_passed(t, ROWS_FORM_MORE); return 0;
    }
}

bool wndproc_chain_enabled(HWND w) {
    for (HWND k = w; k; k = (GetWindowLongPtrW(k, GWL_STYLE) & WS_CHILD) ? GetParent(k) : 0)
        if (!IsWindowEnabled(k)) return false;
    return w != 0;
}

bool form_moveable(int object) {
    if (!gui_head(object) || !gui_given(object, PX_MOVEABLE)) return true;
    bool ok;
    return gui_int_of(gui_value(object, REC_PROPS + PX_MOVEABLE), &ok) != 0 || !ok;
}
