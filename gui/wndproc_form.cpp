// The rows of the form window procedure: activation and the focus kept
// across it, the window-state commands and StateChange, Configure before a
// move or size, Close, the form's own scroll bars, MDI children's
// activation, painting's Expose and the private messages forms answer.
#include "drag_objects.h"
#include "owner_draw_buttons.h"
#include "window_pictures.h"
#include "bar_objects.h"
#include "gui_splitter.h"
#include "ctl_lists.h"
#include "splitter_service.h"
#include "status_bar.h"
#include "child_edges.h"
#include "form_frame_paint.h"
#include "owner_draw.h"
#include <vector>

#include "wndproc_internal.h"
#include "object_preview.h"
#include "session_object.h"
#include "gfx_objects.h"
#include "upkeep.h"
#include "win_wrappers.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "gui_model.h"
#include "gui_state.h"
#include "../platform/windows/menu.h"
#include "menu_objects.h"
#include "hover.h"

void (*wndproc_close_object)(int object) = nullptr;
bool (*gui_trace_window_hook)(HWND w) = nullptr;

namespace {

constexpr unsigned WA_INACTIVE = 0, WA_CLICKACTIVE = 2;
constexpr int GC_TOOLBAR_CODE = 36, GC_STATUSBAR_CODE = 37, GC_TABBAR_CODE = 41;

bool is_group(const wndproc_tie* t) { return t->cls == GC_GROUP; }
bool is_bar(const wndproc_tie* t) {
    return t->cls == GC_TOOLBAR_CODE || t->cls == GC_STATUSBAR_CODE || t->cls == GC_TABBAR_CODE;
}

// Set when a form takes the focus from a tracer window; read and cleared by
// GM_FOCUS_FROM_TRACER.
bool focus_from_tracer = false;
bool is_trace_window(HWND w) { return w && gui_trace_window_hook && gui_trace_window_hook(w); }

// Activation gives the focus back to the window that had it when the form
// was left, unless a click on another window of the form activates it.
LRESULT activate(HWND w, wndproc_tie* t, WPARAM wp, LPARAM lp, bool* done) {
    if (gui_mdi_client_of(w)) return 0;
    unsigned how = unsigned(wp & 0xFFFF);
    if (how == WA_INACTIVE) {
        HWND f = GetFocus();
        t->focus_kept = f && (f == w || IsChild(w, f)) ? f : 0;
        *done = true;
        return 0;
    }
    HWND kept = t->focus_kept;
    if (how == WA_CLICKACTIVE) {
        POINT p;
        GetCursorPos(&p);
        HWND under = WindowFromPoint(p);
        if (under && under != w) {
            *done = true;
            return 0;  // the click puts the focus where it lands
        }
    }
    if (kept && IsWindow(kept) && (kept == w || IsChild(w, kept))) {
        SetFocus(kept);
        *done = true;
        return 0;
    }
    (void)lp;
    return 0;  // no window kept: the default gives the form the focus
}

// The sizing code of the operation under way decides whether a refused
// Configure keeps the window where it is.
bool refusal_holds(int code) { return code == 0 || code == 3 || code == 7 || code == 8; }

bool one_number_of(word v, double* x) {
    if (!is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY ||
        pocket_element_count(as_pocket(v)) != 1)
        return false;
    *x = gui_num_at(v, 0);
    return true;
}

// Configure run at once (a callback of action 100): 0 when it was not run,
// -1 when its callback refused (0) or failed, else 1 with the rectangle
// (y x height width) as its message given back holds it.
int configure_now(int n, double r[4]) {
    word entry;
    if (!gui_record(n) || gui_handler(n, WE_CONFIGURE, &entry) != 100) return 0;
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 4));
    for (int i = 0; i < 4; i++) gui_items(extra.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 4; i++) {
        word* cell = &gui_items(extra.pocket)[i];
        release_slot(cell);
        *cell = as_word(int_scalar_from_i64(int64_t(r[i])));
    }
    int ran;
    pocket* got = gui_run_event_now(n, WE_CONFIGURE, extra.pocket, &ran);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    if (ran == 0) return 0;
    if (ran < 0) return -1;
    if (!got) return 1;
    temps_node result;
    temps_push(&result, got);
    word v = result.pocket;
    double x;
    int answer = 1;
    if (one_number_of(v, &x) && x == 0) answer = -1;
    else if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && pocket_element_count(as_pocket(v)) >= 6) {
        double q[4];
        bool all = true;
        for (int i = 0; i < 4 && all; i++) all = one_number_of(gui_items(v)[2 + i], &q[i]);
        if (all)
            for (int i = 0; i < 4; i++) r[i] = q[i];
    }
    temps_pop(&result);
    release_slot(&result.pocket);
    return answer;
}

// Configure before the window moves or changes size, with the rectangle it
// is about to have (in its parent's client area, or on the screen).
LRESULT pos_changing(HWND w, wndproc_tie* t, LPARAM lp, bool* done) {
    auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
    if (!pos || IsIconic(w) || gui_quiet_change) return 0;
    RECT now;
    GetWindowRect(w, &now);
    POINT at{now.left, now.top};
    if (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ScreenToClient(GetParent(w), &at);
    int width = now.right - now.left, height = now.bottom - now.top;
    unsigned flags = pos->flags;
    if (!(flags & SWP_NOSIZE) && pos->cx == width && pos->cy == height) flags |= SWP_NOSIZE;
    if (!(flags & SWP_NOMOVE) && pos->x == at.x && pos->y == at.y) flags |= SWP_NOMOVE;
    if ((flags & SWP_NOSIZE) && (flags & SWP_NOMOVE)) return 0;
    int x = flags & SWP_NOMOVE ? at.x : pos->x, y = flags & SWP_NOMOVE ? at.y : pos->y;
    int cx = flags & SWP_NOSIZE ? width : pos->cx, cy = flags & SWP_NOSIZE ? height : pos->cy;
    int code = t->arranging;
    // a form's Posn and Size are its client area: the frame's edges come off
    RECT inner;
    object_actual_rect(t->object, w, &inner);
    int dx = inner.left - at.x, dy = inner.top - at.y;
    int dw = width - (inner.right - inner.left), dh = height - (inner.bottom - inner.top);
    if (object_in_drag_scope(t->object)) {
        double r[4] = {double(y + dy), double(x + dx), double(cy - dh), double(cx - dw)};
        int answer = configure_now(t->object, r);
        if (answer) {
            *done = true;
            if (!wndproc_tie_of(w)) return 0;
            if (answer < 0) {
                pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
                return 0;
            }
            // the rectangle the handler gave back
            pos->y = int(r[0]) - dy, pos->x = int(r[1]) - dx, pos->cy = int(r[2]) + dh, pos->cx = int(r[3]) + dw;
            if (pos->x != at.x || pos->y != at.y) pos->flags &= ~SWP_NOMOVE;
            if (pos->cx != width || pos->cy != height) pos->flags &= ~SWP_NOSIZE;
            return 0;
        }
    }
    int action = wndproc_raise(t->object, WE_CONFIGURE, {y + dy, x + dx, cy - dh, cx - dw});
    *done = true;
    if (!wndproc_tie_of(w)) return 0;
    if (wndproc_taken(action) && refusal_holds(code)) pos->flags |= SWP_NOSIZE | SWP_NOMOVE;
    return 0;
}

// The window-state commands of the system menu ask StateChange first.
LRESULT system_command(HWND w, wndproc_tie* t, WPARAM wp, LPARAM lp, bool* done) {
    unsigned cmd = unsigned(wp & 0xFFF0);
    int wanted = cmd == SC_MINIMIZE ? 1 : cmd == SC_MAXIMIZE ? 2 : cmd == SC_RESTORE ? 0 : -1;
    if (wanted >= 0) {
        *done = true;
        if (wanted == 0 && wndproc_window_state(w) == 0) return 0;
        int action = wndproc_raise(t->object, WE_STATECHANGE, {wanted});
        if (!wndproc_tie_of(w)) return 0;
        if (!wndproc_taken(action)) wndproc_set_window_state(w, wanted);
        return 0;
    }
    if (cmd == SC_CLOSE) {
        *done = true;
        SendMessageW(w, WM_CLOSE, 0, 0);
        return 0;
    }
    if (cmd == SC_KEYMENU) {
        // Without a menu bar the key is a mnemonic of the form's children.
        char16_t key = char16_t(lp & 0xFFFF);
        if (key == u' ') return 0;
        *done = true;
        if (!GetMenu(w) && menu_toolbars_offer(w, key)) return 0;   // a ToolControl's MenuBar
        // a menu bar's mnemonics come first, then the children's
        if (GetMenu(w))
            if (unsigned code = unsigned(menu_bar_key(w, key)) >> 16; code == MNC_EXECUTE || code == MNC_SELECT) return 0;
        SendMessageW(w, GM_MNEMONIC, wchar_upper(key), 0);
        return 0;
    }
    return 0;
}


// A form's own scroll bar: VScroll or HScroll with the code and the
// position it proposes; moved at once when no handler takes the event.
LRESULT own_scroll(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp) {
    int code = scroll_event_code(unsigned(wp & 0xFFFF));
    if (code == 99) return 0;
    bool vertical = msg == WM_VSCROLL;
    int target = gui_scroll_target(w, vertical, code, int(int16_t((wp >> 16) & 0xFFFF)));
    int action = wndproc_raise(t->object, vertical ? WE_VSCROLL : WE_HSCROLL, {code, target});
    if (wndproc_tie_of(w) && !wndproc_taken(action)) gui_scroll_apply(w, vertical, code, target);
    return 0;
}

// Expose with the box about to be painted.
LRESULT paint(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp) {
    RECT box{0, 0, 0, 0};
    GetUpdateRect(w, &box, 0);
    int object = t->object;
    // a Group draws its own frame and caption
    LRESULT r = 0;
    if (is_group(t)) group_window_paint(w, object);
    else r = wndproc_pass_on(w, t, msg, wp, lp);
    if (wndproc_tie_of(w)) gfx_paint_children(object, w);
    if (wndproc_tie_of(w)) paint_child_edges(w);
    if (!gui_suppress_expose && box.right > box.left && box.bottom > box.top)
        wndproc_raise(object, WE_EXPOSE, {box.top, box.left, box.bottom - box.top, box.right - box.left});
    return r;
}

}  // namespace

int scroll_event_code(unsigned request) {
    switch (request) {
        case SB_LINEUP: return -1;
        case SB_LINEDOWN: return 1;
        case SB_PAGEUP: return -2;
        case SB_PAGEDOWN: return 2;
        case SB_THUMBPOSITION: return 0;
        case SB_TOP: return -3;
        case SB_BOTTOM: return 3;
        default: return 99;  // tracking, the end of scrolling: no event
    }
}

int wndproc_window_state(HWND w) { return IsIconic(w) ? 1 : IsZoomed(w) ? 2 : 0; }

void wndproc_set_window_state(HWND w, int state) {
    if (state == wndproc_window_state(w)) return;
    ShowWindow(w, state == 1 ? SW_MINIMIZE : state == 2 ? SW_SHOWMAXIMIZED : SW_RESTORE);
}

HWND gui_mdi_client_of(HWND frame) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (wndproc_tie* k = wndproc_tie_of(c); k && k->cls == 35) return c;   // an MDIClient object's
        char16_t name[16] = {};
        GetClassNameW(c, name, 16);
        const char16_t* want = u"MDICLIENT";
        int i = 0;
        for (; want[i]; i++) {
            char16_t ch = name[i] >= u'a' && name[i] <= u'z' ? char16_t(name[i] - 32) : name[i];
            if (ch != want[i]) break;
        }
        if (!want[i] && !name[i]) return c;
    }
    return 0;
}

LRESULT form_message(HWND w, wndproc_tie* t, unsigned msg, WPARAM wp, LPARAM lp, bool* done) {
    *done = false;
    if (LRESULT r = 0; form_extra_message(w, t, msg, wp, lp, &r)) {
        *done = true;
        return r;
    }
    if (!(t = wndproc_tie_of(w))) {
        *done = true;
        return 0;
    }
    switch (msg) {
        case WM_ACTIVATE:
            // a bar's or a page's frame follows its form's activation
            if (is_bar(t) || t->cls == GC_SUBFORM) {
                window_frame_changed(w);
                if (!(t = wndproc_tie_of(w))) return *done = true, 0;
            }
            // a window inside an exported control makes the control active in its container
            if ((wp & 0xFFFF) != WA_INACTIVE && gui_exported_activate_hook) {
                int n = t->object;
                gui_exported_activate_hook(n, false);
                if (!(t = wndproc_tie_of(w))) return 0;
            }
            return activate(w, t, wp, lp, done);
        case WM_SETFOCUS:
            // a bar keeps no focus: its parent takes it
            if (t->cls == GC_TOOLBAR_CODE || t->cls == GC_STATUSBAR_CODE)
                if (HWND parent = GetParent(w)) {
                    *done = true;
                    SetFocus(parent);
                    return 0;
                }
            // the focus coming in from outside shows the page's tab
            if (t->cls != GC_TABBAR_CODE && (!wp || !IsChild(w, HWND(wp)))) {
                form_tab_make_current(t->object);
                if (!(t = wndproc_tie_of(w))) return *done = true, 0;
            }
            // The focus from itself, and a Group's, raise nothing.
            if (HWND(wp) == w) {
                *done = true;
                return 0;
            }
            // nor does the focus coming back from the tracer
            if (is_trace_window(HWND(wp))) focus_from_tracer = true;
            if (is_group(t) || is_trace_window(HWND(wp))) {
                *done = true;
                return is_group(t) ? wndproc_pass_on(w, t, msg, wp, lp) : 0;
            }
            return 0;
        case WM_KILLFOCUS:
            // the tab of a page the focus leaves for good is drawn again
            if (!is_group(t) && t->cls != GC_TABBAR_CODE)
                if (int k = window_relation(w, HWND(wp)); k != 1 && k != 3 && k != 6) form_tab_redraw(t->object);
            if (is_group(t) || HWND(wp) == w || is_trace_window(HWND(wp)) || focus_from_tracer) {
                // the mark covers the one loss that follows the focus taken from the tracer
                if (!is_group(t) && HWND(wp) != w && !is_trace_window(HWND(wp))) focus_from_tracer = false;
                *done = true;
                return wndproc_pass_on(w, t, msg, wp, lp);
            }
            return 0;
        case GM_FOCUS_FROM_TRACER: {
            *done = true;
            bool was = focus_from_tracer;
            focus_from_tracer = false;
            return was;
        }
        case WM_CLOSE: {
            if (is_group(t)) return 0;
            *done = true;
            int object = t->object;
            int action = wndproc_raise(object, WE_CLOSE, {});
            if (!wndproc_tie_of(w) || wndproc_taken(action)) return 0;
            // the Session object's window closes as the session frame does
            if (gui_class_of(object) == GC_SESSION) return wndproc_pass_on(w, t, msg, wp, lp);
            // Close's default: the object goes with its window.
            if (wndproc_close_object) wndproc_close_object(object);
            else DestroyWindow(w);
            return 0;
        }
        case WM_SYSCOMMAND:
            gui_close_dropped_combo();
            if (!(t = wndproc_tie_of(w))) return *done = true, 0;
            // a bar's system commands are the default's
            if (is_group(t) || gui_quiet_change || is_bar(t)) return 0;
            if ((wp & 0xFFF0) == SC_SIZE || (wp & 0xFFF0) == SC_MOVE) return form_more_message(w, t, msg, wp, lp, done);
            return system_command(w, t, wp, lp, done);
        case WM_WINDOWPOSCHANGING:
            if (is_group(t)) return 0;
            return pos_changing(w, t, lp, done);
        case WM_MOVE:
        case WM_SIZE:
        {
            // Configure came before the change; the children follow a new size.
            if (is_group(t)) return 0;
            *done = true;
            LRESULT res = wndproc_pass_on(w, t, msg, wp, lp);
            if (msg == WM_SIZE) upkeep_window_resized(w);
            return res;
        }
        case WM_HSCROLL:
        case WM_VSCROLL:
            if (lp) {
                // a scroll bar control's: its own object reports it
                ctl_bars_scroll(HWND(lp), msg, wp);
                return 0;
            }
            *done = true;
            return own_scroll(w, t, msg, wp);
        case WM_MDIACTIVATE:
            // An MDI child is told which child loses and which gains.
            if (GetWindowLongPtrW(w, GWL_EXSTYLE) & WS_EX_MDICHILD) {
                HWND gaining = HWND(lp), losing = HWND(wp);
                int object = t->object;
                if (gaining == w) gui_menu_mdi_activated(object);   // its menu bar goes on the frame
                if (gaining == w) wndproc_raise(object, WE_MDIACTIVATE, {}, gui_wndproc_object(losing));
                else if (losing == w) wndproc_raise(object, WE_MDIDEACTIVATE, {}, gui_wndproc_object(gaining));
                *done = true;
                return (t = wndproc_tie_of(w)) ? wndproc_pass_on(w, t, msg, wp, lp) : 0;
            }
            return 0;
        case WM_ERASEBKGND:
            // a window with a Picture shows it as its background
            if (!is_group(t) && window_picture_erase(t->object, w, HDC(wp))) return *done = true, 1;
            return 0;
        case WM_SETCURSOR:
            if (drag_set_cursor(t->object, w, lp)) return *done = true, 1;
            return 0;
        case WM_NCPAINT: {
            // A Dialog edge is the form's own frame: the default paints inside it.
            if (is_group(t) || IsIconic(w) || object_edge_style(t->object) != EDGE_DIALOG) return 0;
            *done = true;
            HRGN inner = frame_inner_region(w);
            LRESULT res = wndproc_pass_on(w, t, msg, WPARAM(inner), lp);
            if (inner) DeleteObject(inner);
            if (wndproc_tie_of(w)) paint_form_frame(w);
            return res;
        }
        case STATUSBAR_ERASE_MESSAGE:
            if (t->cls != 37 /* StatusBar */) return 0;
            *done = true;
            statusbar_erase(t->object, HDC(wp), reinterpret_cast<const RECT*>(lp));
            return 1;
        case WM_PAINT:
            *done = true;
            if (t->cls == 37 /* StatusBar */) return statusbar_paint(t->object), 0;
            {
                LRESULT r = paint(w, t, msg, wp, lp);
                object_preview_invalidate(w);
                return r;
            }
        case GM_WINDOW_STATE:
            *done = true;
            if (wp <= 2) wndproc_set_window_state(w, int(wp));
            return 0;
        case GM_DEFAULT_BUTTON: *done = true; return LRESULT(wndproc_default_button(w));
        case GM_FOCUS_NEXT: {
            *done = true;
            HWND f = GetFocus();
            wndproc_focus_next(f && IsChild(w, f) ? f : w, false);
            return 1;
        }
        case SPM_CLIENT_RECT: case SPM_BAR_DOWN: case SPM_MOVED: case SPM_CURSOR: case SPM_MOVING:
            return gui_splitter_message(w, msg, wp, lp, done);
        case GM_COPY_TEXT:
            *done = true;
            if (lp && wp) GetWindowTextW(w, reinterpret_cast<char16_t*>(lp), int(wp));
            return 1;
        default:
            // a Group's other messages are the default's
            wndproc_rows_passed(t, is_group(t) ? ROWS_FORM | ROWS_FORM_MORE : ROWS_FORM);
            return is_group(t) ? 0 : form_more_message(w, t, msg, wp, lp, done);
    }
}
