// What objects make of hover and of the mouse messages the shell sends:
// MouseEnter and MouseLeave from the enter and leave messages, a tip after
// the mouse rests, MouseWheel, ContextMenu / FrameContextMenu.
#include "hover.h"
#include "coords.h"
#include "grid_edit.h"
#include "grid_record.h"
#include "gui_model.h"
#include "object_hints.h"
#include "tip_window.h"
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int WE_MOUSEENTER = 6, WE_MOUSELEAVE = 7, WE_MOUSEWHEEL = 8, WE_CONTEXTMENU = 410,
              WE_FRAMECONTEXTMENU = 411;
constexpr int WHEEL_DELTA_ = 120, WHEEL_LINES = 3;   // the system's usual wheel scroll lines
constexpr int TIP_TEXT_MAX = 1024;                    // tuned: characters of a tip shown
constexpr WPARAM MK_XBUTTON1_ = 0x20, MK_XBUTTON2_ = 0x40;

// A Combo, Spinner or ComboEx counts the windows inside its own as itself.
bool combo_like(int cls) {
    static const int combo = gui_class_of_name(U"Combo", 5), spinner = gui_class_of_name(U"Spinner", 7),
                     combo_ex = gui_class_of_name(U"ComboEx", 7);
    return cls == combo || cls == spinner || cls == combo_ex;
}

bool inside(HWND w, int cls, HWND x) { return x && (x == w || (combo_like(cls) && IsChild(w, x))); }

// The other object's item: its name, or an empty item for no object.
int object_or_none(HWND x) {
    int n = x ? gui_wndproc_object(x) : 0;
    return n ? n : -1;
}

int raise_with_object(int object, int event, HWND other) {
    gui_raised_event e{object, event, 0, {}, object_or_none(other), 0, {}, true};
    return gui_raise_event(e);
}

void hide_tip(HWND w) {
    if (HWND tip = tip_current()) ShowWindow(tip, SW_HIDE);
    KillTimer(w, HOVER_TIP_TIMER);
}

// A Button with a picture draws its hot look as the mouse comes and goes.
void hot_look(HWND w, int object, int cls) {
    if (cls != GC_BUTTON) return;
    static const int picture = gui_property_id(u"Picture");
    if (picture >= 0 && gui_other_value(object, picture)) InvalidateRect(w, nullptr, 0);
}

bool entered(HWND w, int object, int cls, const hover_change* c) {
    if (!c || c->about != w) return false;
    hot_look(w, object, cls);
    if (!inside(w, cls, c->other)) {
        if (!is_tip_window(c->other) && !(hint_status_busy && hint_status_busy())) {
            SetTimer(w, HOVER_TIP_TIMER, c->relation == 5 ? HOVER_TIP_NEAR_MS : HOVER_TIP_MS, nullptr);
            gui_show_hint(object);
        }
        if (!hover_drag_in_progress) raise_with_object(object, WE_MOUSEENTER, c->other);
    }
    return true;
}

bool left(HWND w, int object, int cls, const hover_change* c) {
    if (!c) return false;
    hot_look(w, object, cls);
    if (inside(w, cls, c->other) || is_tip_window(c->other)) return true;
    if (!(hint_status_busy && hint_status_busy())) gui_show_hint(0);
    if (!hover_drag_in_progress) raise_with_object(object, WE_MOUSELEAVE, c->other);
    hide_tip(w);
    return true;
}

void tip_due(HWND w, int object, int cls) {
    KillTimer(w, HOVER_TIP_TIMER);
    POINT p{0, 0};
    GetCursorPos(&p);
    if (inside(w, cls, WindowFromPoint(p)) && !hover_drag_in_progress) hover_show_tip(object, w);
}

bool context_menu(HWND w, int object, int cls, LPARAM lp) {
    if (cls == GC_EDIT) return false;   // an edit's menu is its parent's to give
    if (gui_context_menu_replay) return false;   // its event ran: the menu goes its own way
    bool keyboard = lp == -1;
    POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    if (keyboard) GetCursorPos(&p);
    LRESULT hit = keyboard ? HTCLIENT : SendMessageW(w, WM_NCHITTEST, 0, MAKELPARAM(p.x, p.y));
    int event = hit == HTNOWHERE || hit == HTCLIENT ? WE_CONTEXTMENU : WE_FRAMECONTEXTMENU;
    ScreenToClient(w, &p);
    gui_raised_event e{object, event, 2, {p.y, p.x}, -1, 0, {}, true};
    return gui_raise_event(e) != 0;
}

bool wheel(HWND w, int object, WPARAM wp, LPARAM lp) {
    POINT p{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
    ScreenToClient(w, &p);
    WPARAM keys = wp & 0xFFFF;
    int button = int(keys & (MK_LBUTTON | MK_RBUTTON)) | (keys & MK_MBUTTON ? 4 : 0) | (keys & MK_XBUTTON1_ ? 8 : 0) |
                 (keys & MK_XBUTTON2_ ? 16 : 0);
    int delta = int16_t((wp >> 16) & 0xFFFF);
    gui_raised_event e{object, WE_MOUSEWHEEL, 6, {p.y, p.x, button, gui_shift_state(keys, GetKeyState(VK_MENU) < 0), delta,
                                                  WHEEL_LINES}, 0, 1, {double(WHEEL_DELTA_)}, false};
    int action = gui_raise_event(e);
    if (wndproc_taken(action)) return true;   // the event's default scrolls
    // a Grid cell's control that uses the wheel itself gets the real message
    if (gui_class_of(object) != GRID_CLASS && grid_of_input_object(object)) return false;
    // no handler took it: the window scrolls now
    SendMessageW(w, GM_WHEEL_TWIN, wp, MAKELPARAM(p.x, p.y));
    return true;
}

// The wheel's twin: the window scrolls by the delta when it has a vertical
// bar, else its container does.
void wheel_scroll(HWND w, WPARAM wp, LPARAM lp) {
    uint32_t style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    int lines = -int(int16_t((wp >> 16) & 0xFFFF)) * WHEEL_LINES / WHEEL_DELTA_;
    int object = gui_wndproc_object(w);
    if (int grid = object > 0 ? grid_of_input_object(object) : 0) {
        // the object's Grid scrolls, by lines: it keeps its bars apart from the window's style
        HWND g = HWND(gui_window_handle(grid));
        for (int i = 0; i < (lines < 0 ? -lines : lines) && IsWindow(g); i++)
            SendMessageW(g, WM_VSCROLL, lines > 0 ? SB_LINEDOWN : SB_LINEUP, 0);
        return;
    }
    if (!(style & WS_VSCROLL)) {
        if (HWND up = (style & WS_CHILD) ? GetParent(w) : 0) SendMessageW(up, GM_WHEEL_TWIN, wp, lp);
        return;
    }
    for (int i = 0; i < (lines < 0 ? -lines : lines) && IsWindow(w); i++) gui_scroll_apply(w, true, lines > 0 ? 1 : -1, 0);
}

}  // namespace

void (*hover_show_tip)(int object, HWND w) = object_show_tip;

void object_show_tip(int object, HWND w) {
    int tipfield = tip_find_tipfield(object);
    if (!tipfield) return;
    word v = gui_given(object, PX_TIP) ? gui_value(object, REC_PROPS + PX_TIP) : 0;
    char16_t text[TIP_TEXT_MAX + 1] = {};
    if (v && gui_is_text(v) && pocket_rank(as_pocket(v)) <= 1 && gui_count(v) < TIP_TEXT_MAX) {
        char32_t wide[TIP_TEXT_MAX];
        uint64_t n = gui_text(v, wide, TIP_TEXT_MAX);
        int k = 0;
        for (uint64_t i = 0; i < n && i < TIP_TEXT_MAX && k < TIP_TEXT_MAX; i++)
            text[k++] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
    }
    tip_set_text(tipfield, text);
    POINT p{0, 0};
    GetCursorPos(&p);
    tip_show(tipfield, true, w, p);
}

bool hover_object_message(HWND w, int object, int cls, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* result) {
    *result = 1;
    switch (msg) {
        case GM_MOUSE_ENTERED: return entered(w, object, cls, reinterpret_cast<const hover_change*>(lp));
        case GM_MOUSE_LEFT: return left(w, object, cls, reinterpret_cast<const hover_change*>(lp));
        case WM_TIMER:
            if (wp != HOVER_TIP_TIMER) return false;
            tip_due(w, object, cls);
            *result = 0;
            return true;
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
            hide_tip(w);
            return false;
        case WM_CONTEXTMENU: return context_menu(w, object, cls, lp);
        case WM_MOUSEWHEEL: {
            // over a Grid cell's control the Grid scrolls, unless the control uses the wheel
            if (HWND g = grid_wheel_target(object)) {
                *result = SendMessageW(g, msg, wp, lp);
                return true;
            }
            return wheel(w, object, wp, lp);
        }
        case GM_WHEEL_TWIN:
            wheel_scroll(w, wp, lp);
            return true;
        case WM_DROPFILES:
            *result = 0;
            return drop_files_taken(object, wp);
        default: return false;
    }
}
