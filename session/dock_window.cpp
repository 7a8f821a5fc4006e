// The procedure every docker's window runs under: its placement kept while
// floating, the drop protocol, the docker's client window and menu, size
// limits sent to the host, and leaving the docker when the window goes.
#include <cstdlib>
#include <string>
#include "dock.h"
#include "dock_caption.h"
#include "dock_caption_mouse.h"
#include "dock_menus.h"
#include "editor_area.h"
#include "session_frame.h"
#include "splitter_tree.h"
#include "../gui/hwnd_data.h"
#include "../gui/task_dialogs.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "../platform/comctl/tooltip_model.h"

// Null until dock_session_start sets it. A true result means that the loop took the drag.
bool (*dock_drag_loop)(HWND w, int32_t option, uint32_t key, POINT start) = nullptr;

namespace {

constexpr unsigned PLACEMENT_CHANGED = 13313, MSG_NCLBUTTONDOWN = 0x00A1, MSG_NCMOUSEMOVE = 0x00A0;
// the mouse left the window, and a caption state to show again (answered 1)
constexpr unsigned MSG_MOUSE_LEFT = 2177, MSG_CAPTION_STATE = 3066;
constexpr unsigned MSG_NCRBUTTONDOWN = 0x00A4, MSG_CONTEXT_A = 2241, MSG_CONTEXT_B = 2242;

// The window's veto of a docker pop-up at a screen point (5188 answered -1).
bool popup_vetoed(HWND w, LPARAM at) {
    int32_t option = -1;
    return SendMessageW(w, DKM_DRAG_OPTION, WPARAM(&option), at) == -1;
}

struct tip_place {
    HWND w, tip;
    POINT client;   // the client area's origin in window coordinates
};

int add_tip(int button, const RECT* cell, void* data) {
    auto* p = static_cast<tip_place*>(data);
    TOOLINFOW t{};
    t.cbSize = sizeof t;
    t.uFlags = TTF_SUBCLASS;
    t.hwnd = p->w;
    t.uId = uintptr_t(button);
    // Cells are in window coordinates and tools in client ones, so caption buttons get negative
    // tops. With the client origin at 8,30 a cell 100,6,116,22 becomes 92,-24,108,-8.
    t.rect = RECT{cell->left - p->client.x, cell->top - p->client.y, cell->right - p->client.x,
                  cell->bottom - p->client.y};
    // The text is asked for when it is needed, through TTN_GETDISPINFOW to t.hwnd, and docked_proc
    // answers it under WM_NOTIFY.
    t.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessageW(p->tip, TTM_ADDTOOLW, 0, LPARAM(&t));
    return 0;
}

// The caption buttons' tools, made again: none while the caption is hidden.
void register_tips(HWND w, docker* d) {
    HWND tip = HWND(hwnd_data_find(w, DOCK_SLOT_TOOLTIP));
    if (!tip) return;
    // A tool is known by its window and id, so these ids must cover the buttons added below. The
    // old tools go before the caption is tested, so that a hidden caption leaves none.
    for (uintptr_t b = 1; b <= 3; b++) {
        TOOLINFOW t{};
        t.cbSize = sizeof t;
        t.hwnd = w;
        t.uId = b;
        SendMessageW(tip, TTM_DELTOOLW, 0, LPARAM(&t));
    }
    RECT caption;
    if ((d->flags & DKF_CAPTION_HIDDEN) || !dock_caption_rect(d, w, &caption)) return;
    RECT wr;
    GetWindowRect(w, &wr);
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    tip_place p{w, tip, {origin.x - wr.left, origin.y - wr.top}};
    dock_caption_button_area(d, &caption);
    dock_caption_buttons(add_tip, &p, &caption, d);
}

// A docked window between the clicked one and w has a pop-up of its own.
bool docked_between(HWND clicked, HWND w) {
    // Climbs from the clicked window and stops before w, so w itself isn't tested. GetParent of a
    // window that is no child may give its owner, so the climb ends there.
    for (HWND c = clicked; c && c != w; c = is_child_window(c) ? GetParent(c) : 0)
        if (docker* x = docker_of_window(c); x && (x->flags & DKF_DOCKED)) return true;
    return false;
}

LRESULT docked_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp);

WNDPROC previous_of(HWND w) { return reinterpret_cast<WNDPROC>(hwnd_data_find(w, DOCK_SLOT_OLD_PROC)); }

// The old procedure is looked up at each call, so once detach has removed the slot messages go to
// DefWindowProcW.
LRESULT previous(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC old = previous_of(w);
    return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

// The frame's records are kept under key 0, whatever its docker's key is, so storing and reading
// them must use the same mapping.
uint32_t store_key(HWND w, const docker* d) { return w == session_frame ? 0 : d->key; }

void save_placement(HWND w, docker* d) {
    if (d->flags & DKF_DOCKED) return;
    if (previous(w, DKM_NO_SAVE, 0, 0)) return;
    dock_store_placement(store_key(w, d), w);
}

void fit_client(HWND w, docker* d) {
    if (!d->client || !IsWindow(d->client)) return;
    RECT r;
    GetClientRect(w, &r);
    MoveWindow(d->client, 0, 0, r.right, r.bottom, 1);
}

// Undoes dock_install_window_proc. The docker may be freed at the end, so callers mustn't use
// their pointer to it afterwards.
void detach(HWND w) {
    docker* d = docker_of_window(w);
    WNDPROC old = reinterpret_cast<WNDPROC>(hwnd_slot_remove(w, DOCK_SLOT_OLD_PROC));
    // The procedure is taken out only while it is the outermost; otherwise one installed over it
    // would be cut off from the window.
    if (old && GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<intptr_t>(docked_proc))
        SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(old));
    hwnd_slot_remove(w, DOCK_SLOT_DOCKER);
    // a docker made for one window goes with it, unless a re-created window has it now
    if (d && (d->flags & DKF_TRANSIENT) && !docker_window(d)) docker_unregister(d->key);
}

// A docked window offered a host at a drop (or none): 2 refused, 0 nothing, 1 placed.
// The drag's state has only the side and rectangle in common with a request.
LRESULT offered(HWND w, docker* d, HWND host, const dock_request* request) {
    dock_request q{};
    if (request) q.side = request->side, q.rect = request->rect;
    if (host) {
        splitter_drop_record target{int32_t(q.side), q.rect, {}};
        GetCursorPos(&target.cursor);
        // The host may change side and rectangle in target, which is why both are read back below;
        // -1 refuses the drop.
        if (SendMessageW(host, DKM_DROP_TARGET, WPARAM(w), LPARAM(&target)) == -1) return 2;
        q.side = uint32_t(target.side);
        q.rect = target.rect;
        if ((d->flags & DKF_MDI_CHILD) && GetParent(w) == host) return 0;
    } else if (!(d->flags & DKF_DOCKED)) {
        return 0;
    }
    return dock_place(w, host, &q, d, true) ? 1 : 0;
}

void moved_to(HWND w, const RECT* r) {
    if (!r) return;
    RECT t = *r;
    // r is in screen coordinates, but a child is placed in its parent's. With the parent's client
    // origin at 200,150 the rectangle 300,250,700,550 starts at 100,100 and stays 400 by 300.
    if (is_child_window(w)) MapWindowPoints(0, GetParent(w), reinterpret_cast<POINT*>(&t), 2);
    MoveWindow(w, t.left, t.top, t.right - t.left, t.bottom - t.top, 1);
}

// Messages pass three stages: without a docker they go to the old procedure, then
// dock_caption_mouse may take them, and the rest are handled here. Cases that call previous first
// let the wrapped window act before the docker does.
LRESULT docked_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    docker* d = docker_of_window(w);
    if (!d) return previous(w, msg, wp, lp);
    LRESULT taken = 0;
    if (dock_caption_mouse(w, d, msg, wp, lp, &taken)) return taken;
    switch (msg) {
        case WM_DESTROY: {
            // IsWindow still holds during WM_DESTROY, so the variable must be cleared before
            // detach, whose docker_window test would otherwise keep a transient docker. A newer
            // window already held in the variable is left there.
            if (*d->window_var == w) *d->window_var = 0;
            HWND parent = GetParent(w);
            if (parent && is_child_window(w)) {
                SendMessageW(parent, SPM_REMOVE_PANE, 0, LPARAM(w));
                SendMessageW(parent, DKM_FIT_CLIENT, 0, 0);
            }
            if (HWND tip = HWND(hwnd_slot_remove(w, DOCK_SLOT_TOOLTIP))) DestroyWindow(tip);
            // Read now, since detach removes the slot and may free d, while the old procedure must
            // still see WM_DESTROY.
            WNDPROC old = previous_of(w);
            detach(w);
            return old ? CallWindowProcW(old, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
        }
        case WM_MOVE:
        case PLACEMENT_CHANGED: {
            LRESULT r = previous(w, msg, wp, lp);
            save_placement(w, d);
            return r;
        }
        case WM_SIZE: {
            LRESULT r = previous(w, msg, wp, lp);
            save_placement(w, d);
            fit_client(w, d);
            if (docker* again = docker_of_window(w)) register_tips(w, again);
            return r;
        }
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<NMHDR*>(lp);
            HWND tip = HWND(hwnd_data_find(w, DOCK_SLOT_TOOLTIP));
            if (!h || !tip || h->hwndFrom != tip || h->code != TTN_GETDISPINFOW) return previous(w, msg, wp, lp);
            auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
            // idFrom is the button number that add_tip gave as uId. The text goes into the
            // notification's own buffer, so nothing has to outlive the message.
            dock_caption_tip(w, int(h->idFrom), info->szText);
            info->lpszText = info->szText;
            return 0;
        }
        case DKM_FIT_CLIENT: fit_client(w, d); return 0;
        case MSG_NCRBUTTONDOWN: {
            if (popup_vetoed(w, lp)) return 0;
            dock_popup_record r{false, 0, -1};
            dock_docker_popup(w, &r);
            return 0;
        }
        case WM_CONTEXTMENU:
        case MSG_CONTEXT_A:
        case MSG_CONTEXT_B: {
            if (msg == WM_CONTEXTMENU)
                if (LRESULT r = previous(w, msg, wp, lp)) return r;
            HWND clicked = HWND(wp);
            // The inner docked window answers for its own area, so a click there ends here without
            // a second pop-up.
            if (clicked && clicked != w && docked_between(clicked, w)) return 0;
            if (popup_vetoed(w, lp)) return 0;
            dock_popup_record r{false, d->flags, -1};
            dock_docker_popup(w, &r);
            return 0;
        }
        case DKM_POPUP: {
            LRESULT r = previous(w, msg, wp, lp);
            if (r == -1 || (d->flags & DKF_NO_MENU)) return r;
            dock_popup_record given{false, d->flags, -1};
            dock_docker_popup(w, lp ? reinterpret_cast<const dock_popup_record*>(lp) : &given);
            return 0;
        }
        case DKM_MENU_ADD: return dock_system_menu_add(HMENU(lp), d->flags);
        case DKM_MENU_REMOVE: dock_system_menu_remove(HMENU(lp), d->flags); return 0;
        case WM_INITMENUPOPUP: {
            LRESULT r = previous(w, msg, wp, lp);
            // a child window's own system menu is not the docker's
            if (!((lp >> 16) & 0xFFFF) || !is_child_window(w)) dock_menu_prepare(w, HMENU(wp));
            return r;
        }
        case WM_NCPAINT:
        case DKM_REPAINT_CAPTION:
        case MSG_NCMOUSEMOVE:
        case MSG_MOUSE_LEFT:
        case MSG_CAPTION_STATE: {
            // The caption is painted after the old procedure has run, which might otherwise draw
            // over it.
            LRESULT r = previous(w, msg, wp, lp);
            dock_caption_paint(w);
            return msg == MSG_CAPTION_STATE ? 1 : r;
        }
        case WM_NCCALCSIZE: {
            LRESULT r = previous(w, msg, wp, lp);
            // lp is a RECT or an NCCALCSIZE_PARAMS according to wp; the latter begins with the
            // window rectangle, so one cast serves both.
            if (lp) dock_caption_nccalc(w, d, reinterpret_cast<RECT*>(lp));
            return r;
        }
        case WM_SETTEXT: {
            static bool adding = false;
            auto* text = reinterpret_cast<const char16_t*>(lp);
            char16_t now[260] = {};
            GetWindowTextW(w, now, 260);
            // The length plus one takes in the terminator, so "Edit" isn't held equal to a
            // standing "Editor". Equal text is answered as set, which spares a redraw.
            bool same = text && std::char_traits<char16_t>::compare(now, text, std::char_traits<char16_t>::length(text) + 1) == 0;
            if (same) return 1;
            if (!adding && text && *text && !(d->flags & (DKF_DOCKED | DKF_NO_SUFFIX))) {
                char16_t titled[256];
                dock_title_with_suffix(text, titled);
                // While the suffixed title is being set, a nested WM_SETTEXT goes through without
                // a second suffix.
                adding = true;
                LRESULT r = previous(w, msg, wp, LPARAM(titled));
                adding = false;
                return r;
            }
            LRESULT r = previous(w, msg, wp, lp);
            if (d->flags & DKF_DOCKED)
                SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            return r;
        }
        case WM_COMMAND:
        case WM_SYSCOMMAND: {
            // The system uses the low four bits of a WM_SYSCOMMAND code, so 0xF012 is read as
            // 0xF010. For WM_COMMAND the low word is the command, and the notification code above
            // it is dropped.
            unsigned command = unsigned(wp & (msg == WM_COMMAND ? 0xFFFF : 0xFFF0));
            // the editor frame's maximised child owns these
            if (editor_frame_command_veto(w, command)) return previous(w, msg, wp, lp);
            if (dock_docker_command(w, command)) return 0;
            return previous(w, msg, wp, lp);
        }
        case DKM_SHOW_CAPTION:
            d->flags = lp ? d->flags & ~DKF_CAPTION_HIDDEN : d->flags | DKF_CAPTION_HIDDEN;
            dock_send_size_limits(w);
            SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
            register_tips(w, d);
            return 0;
        case DKM_NAME: {
            auto* out = reinterpret_cast<char16_t*>(lp);
            size_t room = size_t(wp), n = 0;
            if (!out || room == 0) return 0;
            // One unit is kept for the terminator: with room for 4, Status is copied as Sta and
            // the answer is 3.
            for (const char16_t* p = d->name; p && *p && n + 1 < room; p++) out[n++] = *p;
            out[n] = 0;
            return LRESULT(n);
        }
        case MSG_NCLBUTTONDOWN: {
            if (wp != WPARAM(HTCAPTION) || !(d->flags & DKF_DOCKABLE) || IsIconic(w)) return previous(w, msg, wp, lp);
            if (dock_begin_drag(w) == 1) return 0;
            // A docked window must not reach the system's move loop, which would drag it about
            // inside its host. MDI children may still move that way.
            if ((d->flags & DKF_DOCKED) && !(d->flags & DKF_MDI_CHILD)) return 0;
            return previous(w, msg, wp, lp);
        }
        case WM_LBUTTONDOWN:
            // With the caption hidden there is nothing to grab, so a press in the client area
            // starts the drag.
            if ((d->flags & DKF_CAPTION_HIDDEN) && dock_begin_drag(w) == 1) return 0;
            return previous(w, msg, wp, lp);
        case DKM_HOST_MENU:
            if (lp) d->menu = *reinterpret_cast<HMENU*>(lp);
            dock_refresh_focus(GetFocus());
            return 0;
        case DKM_CAPTION_DIFF:
        case DKM_FOCUS_DOCKED:
            if (msg == DKM_FOCUS_DOCKED && (d->flags & DKF_DOCKED)) dock_refresh_focus(GetFocus());
            return (d->flags & DKF_DOCKED) ? 1 : 0;
        case SPM_ORIENTATION: {
            int32_t state = 0;
            if (SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&state))) {
                d->split_state = uint32_t(state);
                // DKF_VERTICAL follows the pane's state and must be set before the size limits go
                // out, because they choose width or height by it.
                d->flags = (d->flags & ~DKF_VERTICAL) | ((uint32_t(state) & SPF_VERTICAL) ? uint32_t(DKF_VERTICAL) : 0u);
            }
            dock_send_size_limits(w);
            return previous(w, msg, wp, lp);
        }
        case DKM_OFFER: return offered(w, d, HWND(wp), reinterpret_cast<const dock_request*>(lp));
        case DKM_MOVE_TO: moved_to(w, reinterpret_cast<const RECT*>(lp)); return 0;
        case DKM_SHOWN:
            if ((d->flags & DKF_DOCKED) && !(d->flags & DKF_NO_NONCLIENT)) {
                intptr_t ex = GetWindowLongPtrW(w, GWL_EXSTYLE);
                if (ex & WS_EX_CLIENTEDGE) {
                    SetWindowLongPtrW(w, GWL_EXSTYLE, ex & ~intptr_t(WS_EX_CLIENTEDGE));
                    // Records that the edge was taken off here: dock_send_size_limits then takes 4
                    // from the minimum, and DKM_EDGE can answer 2048.
                    d->flags |= DKF_OWN_EDGE;
                }
            }
            dock_send_size_limits(w);
            // the caption buttons' tooltips
            if (!hwnd_data_find(w, DOCK_SLOT_TOOLTIP))
                if (HWND tip = CreateWindowExW(0, u"tooltips_class32", u"", WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0,
                                               0, 0, w, 0, 0, nullptr))
                    hwnd_slot_set(w, DOCK_SLOT_TOOLTIP, uintptr_t(tip), nullptr);
            register_tips(w, d);
            // the system menu offers the docking items once
            if (HMENU sys = GetSystemMenu(w, 0); sys && GetMenuState(sys, DOCK_CMD_UNDOCK, MF_BYCOMMAND) == unsigned(-1))
                dock_system_menu_add(sys, d->flags);
            return previous(w, msg, wp, lp);
        case DKM_KEY: return LRESULT(d->key);
        case DKM_SAVE_STATE:
            // A docked window saves no placement, so its last floating one stays; its flags are
            // stored either way.
            save_placement(w, d);
            dock_store_flags(store_key(w, d), d->flags);
            return previous(w, msg, wp, lp);
        case DKM_SHOW_MENU:
            if (d->flags & DKF_DOCKED) return 0;
            SetMenu(w, HMENU(lp));
            return 1;
        case DKM_PARENT: return (d->flags & DKF_DOCKED) ? LRESULT(GetParent(w)) : 0;
        case DKM_PANE_SIZE: return SendMessageW(GetParent(w), SPM_SET_PANE_SIZE, WPARAM(w), lp);
        // The old procedure may fill the pair at lp; what it leaves alone keeps the sender's
        // values. The answer is 1 in both cases.
        case DKM_MIN_SIZE: previous(w, msg, wp, lp); return 1;
        case DKM_RESTORE_PANE: {
            HWND parent = GetParent(w);
            HWND bar = is_child_window(w) ? HWND(SendMessageW(parent, SPM_PANE_BAR, 0, LPARAM(w))) : 0;
            int32_t state = 0;
            if (bar && SendMessageW(parent, SPM_PANE_STATE, WPARAM(w), LPARAM(&state)) &&
                (state & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM)))
                splitter_set_collapse(bar, 0);
            return 0;
        }
        case DKM_ACTIVATE:
            // Sent, not posted, so a collapsed pane is dealt with before the window gets the
            // focus.
            SendMessageW(w, DKM_RESTORE_PANE, 0, 0);
            SetFocus(w);
            return 0;
        case DKM_BEGIN_DRAG: {
            // The int16_t casts keep the sign: on a screen left of the primary one 0xFFF6 is -10,
            // not 65526.
            POINT start{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
            if (dock_drag_loop && dock_drag_loop(w, int32_t(wp), d->key, start)) return 1;
            HWND f = GetFocus();
            if (!dock_window_active(w, f)) SetFocus(w);
            return -1;
        }
        case DKM_SET_CLIENT:
            d->client = HWND(wp);
            if (lp) fit_client(w, d);
            return 0;
        case DKM_GET_FLOAT_RECT: {
            if (LRESULT r = previous(w, msg, wp, lp)) return r;
            auto* r = reinterpret_cast<RECT*>(lp);
            if (r) dock_default_rect(store_key(w, d), r, nullptr);
            return 1;
        }
        case DKM_STORE_FLAGS:
        case DKM_STORE_FLAGS2:
            // lp is a key or the frame's window handle; the frame maps to 0 as in store_key.
            dock_store_flags(HWND(lp) == session_frame || w == session_frame ? 0 : uint32_t(lp), uint32_t(wp));
            return 0;
        case DKM_MENU: {
            HMENU m = GetMenu(w);
            return LRESULT(m ? m : d->menu);
        }
        case DKM_EDGE: {
            if (LRESULT r = previous(w, msg, wp, lp)) return r;
            return (d->flags & DKF_OWN_EDGE) ? 2048 : 0;
        }
        case DKM_DETACH: detach(w); return 0;
        case DKM_SET_DOCKABLE:
            d->flags = lp ? d->flags | DKF_DOCKABLE : d->flags & ~DKF_DOCKABLE;
            return 0;
        case DKM_RESEND_LIMITS: dock_send_size_limits(w); return 0;
        case DKM_FOCUS: {
            auto* rec = reinterpret_cast<HWND*>(lp);   // gaining, losing, menu slot
            if (rec) {
                // A docked window offers its menu only while the slot is empty, so a menu already
                // put there stays.
                if ((d->flags & DKF_DOCKED) && !rec[2]) rec[2] = HWND(d->menu);
                if (!(d->flags & DKF_DOCKED) && wp && !is_child_window(w) && d->menu)
                    SendMessageW(w, DKM_SHOW_MENU, 0, LPARAM(d->menu));
                // Focus moving between two controls of the same docker changes nothing, so no
                // repaint is asked for. It is posted, so the caption is painted after this message
                // has been dealt with.
                if (dock_window_active(w, rec[0]) != dock_window_active(w, rec[1]))
                    PostMessageW(w, DKM_REPAINT_CAPTION, 0, 0);
            }
            return previous(w, msg, wp, lp);
        }
        default: return previous(w, msg, wp, lp);
    }
}

}  // namespace

void dock_install_window_proc(HWND w, docker* d) {
    // The docker is set even when the procedure is already in place, so a window can be given a
    // new record.
    hwnd_slot_set(w, DOCK_SLOT_DOCKER, uintptr_t(d), nullptr);
    // Subclassing twice would store docked_proc as its own predecessor, and it would then call
    // itself without end.
    if (GetWindowLongPtrW(w, GWLP_WNDPROC) == reinterpret_cast<intptr_t>(docked_proc)) return;
    window_subclass(w, DOCK_SLOT_OLD_PROC, docked_proc);
}

void dock_send_size_limits(HWND w) {
    docker* d = docker_of_window(w);
    if (!d || !(d->flags & DKF_DOCKED) || !is_child_window(w)) return;
    RECT outer, inner;
    GetWindowRect(w, &outer);
    GetClientRect(w, &inner);
    int nc_w = (outer.right - outer.left) - inner.right, nc_h = (outer.bottom - outer.top) - inner.bottom;
    bool vertical = d->flags & DKF_VERTICAL;
    HWND host = GetParent(w);
    int32_t size[2] = {0, 0};
    SendMessageW(w, DKM_MIN_SIZE, 0, LPARAM(size));
    int edge = (d->flags & DKF_OWN_EDGE) ? 4 : 0;
    // The window names client sizes, but the pane needs outer ones. With a minimum width of 200, a
    // frame of 10 and DKF_OWN_EDGE set, a vertical docker sends 200 + 10 - 4 = 206.
    SendMessageW(host, SPM_SET_MINIMUM, WPARAM(w), vertical ? size[0] + nc_w - edge : size[1] + nc_h - edge);
    int32_t most[2] = {0, 0};
    WNDPROC old = previous_of(w);
    // A maximum goes to the host only if the old procedure answers nonzero; a zero answer sends
    // none.
    if (old && CallWindowProcW(old, w, DKM_MAX_SIZE, 0, LPARAM(most)))
        SendMessageW(host, SPM_SET_MAXIMUM, WPARAM(w), vertical ? most[0] + nc_w : most[1] + nc_h);
}

int dock_begin_drag(HWND w) {
    docker* d = docker_of_window(w);
    if (!d) return -1;
    d->option = -1;
    POINT p;
    GetCursorPos(&p);
    // The uint16_t casts keep a negative x from spilling into the half that holds y.
    LPARAM at = LPARAM((uint32_t(uint16_t(p.y)) << 16) | uint16_t(p.x));
    // The window may write its choice straight into the record, and DKM_BEGIN_DRAG then hands it
    // to the drag loop. On a refusal it goes back to -1, the value at rest.
    if (SendMessageW(w, DKM_DRAG_OPTION, WPARAM(&d->option), at) == -1) {
        d->option = -1;
        return -1;
    }
    LRESULT r = SendMessageW(w, DKM_BEGIN_DRAG, WPARAM(d->option), at);
    // The docker can be gone when the drag ends, so it is looked up anew before the option is
    // reset.
    if (docker* again = docker_of_window(w)) again->option = -1;
    return int(r);
}

void dock_save_reminder() {
    message_box_confirm(session_frame, u"You must save your session file for this change to be remembered.",
                        u"Tavrel APL-64", MB_OK, IDOK, u"SaveSessionReminder");
}

void dock_toggle_flag(HWND w, uint32_t flag) {
    docker* d = docker_of_window(w);
    // Just these two flags may be toggled; another one is ignored, with nothing stored and no
    // reminder.
    if (!d || (flag != DKF_DOCKABLE && flag != DKF_ABOVE_SESSION)) return;
    d->flags ^= flag;
    dock_store_flags(store_key(w, d), d->flags);
    dock_save_reminder();
    // A docked window is left in its pane; a floating one is placed again with no host, on the
    // rectangle it already has.
    if (flag == DKF_ABOVE_SESSION && !(d->flags & DKF_DOCKED)) {
        RECT r;
        GetWindowRect(w, &r);
        dock_request q{0, r, 0};
        dock_place(w, 0, &q, d, false);
    }
}
