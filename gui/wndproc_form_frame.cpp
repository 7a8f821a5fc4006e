// Form procedure rows about the window's frame and life: what a new window
// starts with (no scroll bars, a dialog-framed form's system menu trimmed to
// its buttons), its end, caption and font changes, activation of the
// non-client area, the hit test of bars, the enabled state, the system
// menu's items greyed by the object's flags, a click that activates a hosted
// control, a quiet placement at a given rectangle and changed colours.
#include "child_edges.h"
#include "ctl_more.h"
#include "form_frame_paint.h"
#include "gui_docking.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "owner_draw.h"
#include "session_object.h"
#include "superclasses.h"
#include "upkeep.h"
#include "visual_styles.h"
#include "win_wrappers.h"
#include "window_pictures.h"
#include "wndproc_internal.h"
#include "../platform/gdi/gdi.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/window_extras.h"

void (*gui_ambient_colour_hook)(int n, bool fore) = nullptr;
void (*gui_inplace_activate_hook)(int n) = nullptr;

namespace {

constexpr int GC_TOOLBAR = 36, GC_STATUSBAR = 37, GC_TABBAR = 41;
constexpr unsigned WM_CHANGEUISTATE_MESSAGE = 0x0127, UIS_INITIALIZE_CODE = 3, UISF_HIDEFOCUS_BIT = 1,
                   UISF_HIDEACCEL_BIT = 2, GM_DOCK_MOVE = 3125;
constexpr int BAR_GRIP = 4;   // pixels of a Session bar's edge that size it
constexpr unsigned SC_TASKLIST_ITEM = 0xF130;

int64_t int_of(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

bool is_bar(int cls) { return cls == GC_TOOLBAR || cls == GC_STATUSBAR || cls == GC_TABBAR; }

// The system menu keeps only the commands the form's buttons and flags allow;
// counts only the removals that took.
void system_menu_trim(HWND w, int n) {
    HMENU m = GetSystemMenu(w, 0);
    if (!m) return;
    bool min_button = more_int_given(n, u"MinButton", 1) != 0, max_button = more_int_given(n, u"MaxButton", 1) != 0;
    int gone = 0;
    auto drop = [&](unsigned item, unsigned how) { gone += DeleteMenu(m, item, how) ? 1 : 0; };
    drop(7, MF_BYPOSITION);
    if (max_button) {
        if (!min_button) drop(SC_MINIMIZE, MF_BYCOMMAND);
    } else {
        drop(SC_MAXIMIZE, MF_BYCOMMAND);
        if (!min_button) {
            drop(SC_RESTORE, MF_BYCOMMAND);
            drop(SC_MINIMIZE, MF_BYCOMMAND);
        }
    }
    if (int_of(n, PX_MOVEABLE, 1) == 0) drop(SC_MOVE, MF_BYCOMMAND);
    if (int_of(n, PX_SIZEABLE, 1) == 0) drop(SC_SIZE, MF_BYCOMMAND);
    // the separator that led to the items gone
    if (gone > 3) drop(unsigned(5 - gone), MF_BYPOSITION);
    DeleteMenu(m, SC_TASKLIST_ITEM, MF_BYCOMMAND);
}

// The system menu's commands greyed as the object's flags say.
void system_menu_grey(HMENU m, int n) {
    int64_t border = int_of(n, PX_BORDER, 0);
    if (border == 2 || border == 3) return;
    auto set = [&](unsigned item, bool on) { EnableMenuItem(m, item, MF_BYCOMMAND | (on ? MF_ENABLED : MF_GRAYED)); };
    set(SC_MOVE, int_of(n, PX_MOVEABLE, 1) != 0);
    set(SC_MINIMIZE, more_int_given(n, u"MinButton", 1) != 0);
    set(SC_MAXIMIZE, more_int_given(n, u"MaxButton", 1) != 0);
    set(SC_SIZE, int_of(n, PX_SIZEABLE, 1) != 0);
}

bool bar_aligned(int n, int cls, const char16_t* edge) {
    int id = gui_property_id(u"Align");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (!v) return cls == GC_TOOLBAR ? edge[0] == u'T' : cls == GC_STATUSBAR && edge[0] == u'B';
    char ascii[8] = {};
    for (int i = 0; edge[i] && i < 7; i++) ascii[i] = char(edge[i]);
    return gui_text_equals(v, ascii);
}

// A Session's bars are sized by their inner edge; other bars are dragged by
// their body when Moveable.
LRESULT bar_hit_test(HWND w, int n, int cls, LPARAM lp) {
    int y = int16_t((lp >> 16) & 0xFFFF);
    RECT r;
    GetWindowRect(w, &r);
    bool session_bar = gui_class_of(gui_parent_of(n)) == GC_SESSION && int_of(n, PX_SIZEABLE, 1) != 0;
    if (session_bar && cls == GC_TOOLBAR && bar_aligned(n, cls, u"Top") && y >= r.bottom - BAR_GRIP) return HTBOTTOM;
    if (session_bar && cls == GC_STATUSBAR && bar_aligned(n, cls, u"Bottom") && y < r.top + BAR_GRIP) return HTTOP;
    // a bar moves only when it was made Moveable
    return int_of(n, PX_MOVEABLE, 0) != 0 ? HTCAPTION : HTCLIENT;
}

// The nearest tab round the object, whose own activation stands for it: the
// TabBtn or TabButton of the page the object is, or is on.
int tab_round(int n) {
    for (int k = n, guard = 0; k > 1 && guard < 4096; k = gui_parent_of(k), guard++) {
        if (k != n)
            if (int c = gui_class_of(k); c == MC_TABBTN || c == MC_TABBUTTON) return k;
        if (int tab = form_tab_of(k)) return tab;
    }
    return 0;
}

// A TabBar or Group drawn again at once, the parent keeping off it meanwhile.
void redraw_under_parent(HWND w, bool erase) {
    HWND parent = GetParent(w);
    intptr_t style = parent ? GetWindowLongPtrW(parent, GWL_STYLE) : 0;
    if (parent) SetWindowLongPtrW(parent, GWL_STYLE, style | WS_CLIPCHILDREN);
    InvalidateRect(w, nullptr, erase ? 1 : 0);
    UpdateWindow(w);
    if (parent && IsWindow(parent)) SetWindowLongPtrW(parent, GWL_STYLE, style);
}

// The caption band at the top of a Group, and the same band in its parent
// widened by the border.
void group_caption_invalidate(HWND w, int n) {
    HDC dc = GetDC(w);
    int high = 0;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, object_font(n));
        SIZE s{0, 0};
        GetTextExtentPoint32W(dc, u"X", 1, &s);
        high = s.cy;
        SelectObject(dc, old);
        ReleaseDC(w, dc);
    }
    RECT band;
    GetClientRect(w, &band);
    band.bottom = band.top + high;
    InvalidateRect(w, &band, 1);
    HWND parent = GetParent(w);
    if (!parent) return;
    RECT outer;
    GetWindowRect(w, &outer);
    POINT a{outer.left, outer.top}, b{outer.right, outer.bottom};
    ScreenToClient(parent, &a);
    ScreenToClient(parent, &b);
    int edge = GetSystemMetrics(SM_CXBORDER);
    RECT in_parent{a.x - edge, a.y - edge, b.x + edge, a.y + high + edge};
    InvalidateRect(parent, &in_parent, 1);
}

// A form placed at a rectangle the program asks for, without Configure; the
// State follows what the window became.
LRESULT move_to_rect(HWND w, wndproc_tie* t, LPARAM lp) {
    int n = t->object;
    if (!lp) {
        if (!IsIconic(w) && !IsZoomed(w)) upkeep_window_placed(n);
        return 0;
    }
    const RECT r = *reinterpret_cast<const RECT*>(lp);
    int arranging = t->arranging;
    t->arranging = -1;
    gui_quiet_change++;
    RECT now;
    window_rect_in_parent(w, &now);
    if (now.left != r.left || now.top != r.top || now.right != r.right || now.bottom != r.bottom)
        MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
    gui_quiet_change--;
    if (!(t = wndproc_tie_of(w))) return 0;
    t->arranging = arranging;
    upkeep_window_placed(n);
    int state = IsZoomed(w) ? 2 : IsIconic(w) ? 1 : 0;
    if (gui_record(n)) gui_store(n, REC_PROPS + PX_STATE, int_scalar_from_i64(state));
    return 0;
}

}  // namespace

void form_created(HWND w, int n, int cls) {
    // a form starts without scroll bars: ranges 0 hide them
    if (cls != GC_GROUP) {
        SetScrollRange(w, SB_HORZ, 0, 0, 0);
        SetScrollRange(w, SB_VERT, 0, 0, 0);
    }
    if ((cls == GC_FORM || cls == GC_SUBFORM) && gui_record(n) && int_of(n, PX_BORDER, 0) == 2) system_menu_trim(w, n);
    // the parent's frame makes room for a new ToolBar
    if (cls == GC_TOOLBAR)
        if (HWND parent = GetParent(w)) window_frame_changed(parent);
}

bool form_frame_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* r) {
    int n = t->object, cls = t->cls;
    switch (msg) {
        case WM_CREATE: form_created(w, n, cls); return false;
        case WM_DESTROY: child_redraw_frame(n); return false;
        case WM_SETTEXT:
            if (cls == GC_GROUP) group_caption_invalidate(w, n);
            return false;
        case WM_SETFONT:
            if (gui_ambient_font_hook) gui_ambient_font_hook(n);
            if (!(t = wndproc_tie_of(w)) || cls != GC_GROUP || !gui_styles_active()) return false;
            if (WNDPROC button = gui_class_find(u"BUTTON")) {
                *r = CallWindowProcW(button, w, msg, wp, lp);
                return true;
            }
            return false;
        case WM_NCACTIVATE:
            // an object inside a tab shows the tab's activation, not its own
            if (tab_round(n)) {
                *r = 0;
                return true;
            }
            if (cls == GC_GROUP || object_edge_style(n) != EDGE_DIALOG) return false;
            *r = wndproc_pass_on(w, t, msg, wp, lp);
            if (wndproc_tie_of(w)) paint_form_frame(w);
            return true;
        case WM_WINDOWPOSCHANGED:
            if (auto* pos = reinterpret_cast<const WINDOWPOS*>(lp); pos && (pos->flags & SWP_SHOWWINDOW))
                PostMessageW(w, WM_CHANGEUISTATE_MESSAGE,
                             WPARAM(UIS_INITIALIZE_CODE | ((UISF_HIDEFOCUS_BIT | UISF_HIDEACCEL_BIT) << 16)), 0);
            return false;
        case WM_NCHITTEST:
            if (!is_bar(cls)) return false;
            *r = bar_hit_test(w, n, cls, lp);
            return true;
        case WM_ENABLE:
            form_tab_redraw(n);
            if (cls == GC_TABBAR || cls == GC_GROUP) redraw_under_parent(w, cls == GC_GROUP);
            return false;
        case WM_INITMENUPOPUP:
            // the system menu of a window object: its commands as the flags allow
            if ((lp >> 16) & 0xFFFF) system_menu_grey(HMENU(wp), n);
            return false;
        case WM_MOUSEACTIVATE: {
            // a click on a hosted control activates it in place
            POINT p;
            GetCursorPos(&p);
            ScreenToClient(w, &p);
            HWND under = ChildWindowFromPoint(w, p);
            int k = under && under != w ? gui_wndproc_object(under) : 0;
            if (k && gui_class_of(k) == GC_OCXCONTROL && gui_inplace_activate_hook) gui_inplace_activate_hook(k);
            return false;
        }
        case GM_MOVE_TO_RECT:
            *r = move_to_rect(w, t, lp);
            return true;
        case GM_COLOURS_CHANGED:
            if (int mode; gui_object_picture(n, &mode)) InvalidateRect(w, nullptr, 1);   // the Picture again
            form_tab_redraw(n);
            if (gui_ambient_colour_hook) {
                if (wp & 1) gui_ambient_colour_hook(n, true);
                if (wp & 2) gui_ambient_colour_hook(n, false);
            }
            *r = 0;
            return true;
        case GM_DOCK_MOVE:
            // without the drop record there is nothing to ask about
            *r = lp ? dock_event(n, gui_wndproc_object(HWND(wp)), EV_DOCK_MOVE, reinterpret_cast<dock_drop_record*>(lp)) : 0;
            return true;
        default: wndproc_rows_passed(t, ROWS_FORM_FRAME); return false;
    }
}
