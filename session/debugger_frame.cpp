// The Debugger: a dockable frame whose client is the tracer container, with
// one tab per thread that has tracers (kept in thread order, shown only when
// another thread than 0 is there), and the coalesced refresh of every
// debugger window.
#include <vector>
#include "../gui/dialog_subclass.h"
#include "debugger_windows.h"
#include "si_frames.h"
#include "session_frame.h"
#include "splitter_tree.h"
#include "threaddebug.h"
#include "thread.h"
#include "options.h"
#include "debugger_threads_menu.h"
#include "session_commands.h"
#include "gutters.h"
#include "resource_menus.h"
#include "../gui/window_classes.h"
#include "../platform/comctl/tab_model.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"
#include "../gui/hwnd_data.h"

// Builds the Debugger frame and keeps its tab row, its tracers and the interpreter's current
// thread in step. The frame holds one container, and the container holds a tab control and the
// tracers as siblings, so everything is found by walking its children in z-order. Creating or
// destroying a tracer reaches the container as WM_PARENTNOTIFY, which adds or removes tabs;
// choosing a tab raises its tracer and selects the thread. Refresh requests are posted to the
// frame, merged there and carried out by debugger_refresh. The shared state is debugger_window,
// set in WM_CREATE and cleared in WM_DESTROY.
HWND debugger_window = 0;
// Called first in debugger_refresh with the merged flags, before a tab or window is touched; null
// means nobody listens.
void (*debugger_refresh_seen)(int flags) = nullptr;

namespace debugger_sistack_detail {
// Defined beside the SI stack window, which creates its own frame through the same helper, so both
// get the same default place and size.
HWND create(const char16_t* base, const char16_t* title, dock_create_request* p);
}  // namespace debugger_sistack_detail

namespace {

constexpr int CONTAINER_ID = 1000, TABS_ID = 100;
constexpr unsigned REFRESH = 2244;

// Null in gives null out here and in tabs_of, so the two can be chained from debugger_window while
// there is no Debugger.
HWND container_of(HWND w) { return w ? GetDlgItem(w, CONTAINER_ID) : 0; }
HWND tabs_of(HWND container) { return container ? GetDlgItem(container, TABS_ID) : 0; }

int tab_count(HWND tabs) { return int(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0)); }

// The item is zeroed first, so a read that fails answers thread 0 rather than a leftover value.
uint32_t tab_thread(HWND tabs, int i) {
    TCITEMW t{};
    t.mask = TCIF_PARAM;
    SendMessageW(tabs, TCM_GETITEMW, WPARAM(i), LPARAM(&t));
    return uint32_t(t.lParam);
}

int tab_of(HWND tabs, uint32_t thread) {
    for (int i = 0, n = tab_count(tabs); i < n; i++)
        if (tab_thread(tabs, i) == thread) return i;
    return -1;
}

// A lone tab for thread 0 tells the user nothing, so the row stays hidden: {0} hides it, {2} shows
// it and {0, 2} shows it.
bool tabs_needed(HWND tabs) {
    int n = tab_count(tabs);
    return n > 1 || (n == 1 && tab_thread(tabs, 0) != 0);
}

// The tab control covers the whole client area and the tracers lie over its display area. While
// the row is hidden no adjustment is made, and the tracers get the full client rectangle. All
// tracers get the same rectangle, so z-order alone decides which one is seen.
void fit(HWND container) {
    HWND tabs = tabs_of(container);
    RECT c;
    GetClientRect(container, &c);
    if (tabs) MoveWindow(tabs, 0, 0, c.right, c.bottom, 1);
    RECT area = c;
    if (tabs && IsWindowVisible(tabs)) SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&area));
    for (HWND k = GetWindow(container, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
        if (k != tabs) MoveWindow(k, area.left, area.top, area.right - area.left, area.bottom - area.top, 1);
}

void show_tabs(HWND container) {
    HWND tabs = tabs_of(container);
    if (!tabs) return;
    bool want = tabs_needed(tabs);
    // The layout is redone only when the visibility flips, because only then does the area left
    // for the tracers change.
    if (want != (IsWindowVisible(tabs) != 0)) {
        ShowWindow(tabs, want ? SW_SHOWNA : SW_HIDE);
        fit(container);
    }
}

// The thread's tracer in the container: the topmost child that shows it.
HWND tracer_of_thread(HWND container, uint32_t thread, HWND except = 0) {
    HWND tabs = tabs_of(container);
    for (HWND k = GetWindow(container, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
        if (k != tabs && k != except && uint32_t(GetWindowLongW(k, 0)) == thread) return k;
    return 0;
}

// The tracer is raised without activation, so the focus stays where it was. The thread is selected
// even when it has no tracer in the container.
void thread_chosen(HWND container, uint32_t thread) {
    if (HWND t = tracer_of_thread(container, thread))
        SetWindowPos(t, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    thread_select(thread);
}

constexpr int32_t TAB_SLOT_PROC = 83, SLOT_MENU = 34;
constexpr unsigned MSG_INSTALL_MENU = 2234;
constexpr LPARAM SESSION_MENU = 2;   // the session's own menu rather than the Debugger's
constexpr unsigned CMD_SI_STACK = 16495, CMD_THREADS = 16496, CMD_TRACE = 16635, CMD_MONITOR = 16637;
constexpr unsigned MSG_SYSCOMMAND_AFTER = 5186;

// Siblings are walked from the top of the z-order, so this is the tracer in front, not the oldest
// one.
HWND first_tracer(HWND container) {
    HWND tabs = tabs_of(container);
    for (HWND k = container ? GetWindow(container, GW_CHILD) : 0; k; k = GetWindow(k, GW_HWNDNEXT))
        if (k != tabs) return k;
    return 0;
}

// The tracer of the container that holds w (w itself or an ancestor).
HWND tracer_holding(HWND container, HWND w) {
    for (; w && is_child_window(w); w = GetParent(w))
        if (GetParent(w) == container) return w == tabs_of(container) ? 0 : w;
    return 0;
}

// A tab pressed and dragged takes its thread's tracer out on a docking drag.
LRESULT thread_tab_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC base = reinterpret_cast<WNDPROC>(hwnd_data_find(w, TAB_SLOT_PROC));
    if (msg == WM_LBUTTONDOWN) {
        // The halves are sign-extended because mouse coordinates can be negative; DragDetect
        // further down wants the point in screen coordinates, hence the second copy.
        POINT at{int16_t(lp & 0xFFFF), int16_t((lp >> 16) & 0xFFFF)};
        int i = int(SendMessageW(w, TCM_HITTEST, 0, LPARAM(&at)));
        POINT start = at;
        ClientToScreen(w, &start);
        // DragDetect waits until the mouse leaves the drag rectangle or the button is released. A
        // plain click answers false and falls through to the tab control's own handling, which
        // selects the tab.
        if (i >= 0 && DragDetect(w, start)) {
            uint32_t thread = tab_thread(w, i);
            if (HWND tracer = tracer_of_thread(GetParent(w), thread)) {
                // The thread becomes current before its tracer leaves, and the refresh is posted
                // rather than called so that it runs once this message is done. 255 includes the
                // three bits debugger_refresh tests.
                thread_select(thread);
                dock_begin_drag(tracer);
                debugger_post_refresh(255);
            }
            return 0;
        }
    }
    return base ? CallWindowProcW(base, w, msg, wp, lp) : DefWindowProcW(w, msg, wp, lp);
}

LRESULT container_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            // The tab control starts without WS_VISIBLE; show_tabs reveals it once tabs_needed
            // says so. TCS_FOCUSNEVER keeps a click on a tab from taking the keyboard focus.
            HWND tabs = CreateWindowExW(0, u"SysTabControl32", u"", WS_CHILD | TCS_FOCUSNEVER | TCS_TOOLTIPS, 0, 0,
                                        0, 0, w, uintptr_t(TABS_ID), 0, nullptr);
            if (tabs) window_subclass(tabs, TAB_SLOT_PROC, thread_tab_proc);
            dock_attach_record(w, DOCK_KEY_TABS, 0, 0, 0, DHF_NO_SPLIT);
            return 0;
        }
        case WM_NOTIFY: {
            auto* h = reinterpret_cast<const NMHDR*>(lp);
            HWND tabs = tabs_of(w);
            // The control sends TCN_SELCHANGE for the user's choice but not for TCM_SETCURSEL, so
            // selections made by code do not come back through here and have to raise the tracer
            // themselves.
            if (h && tabs && h->hwndFrom == tabs && h->code == TCN_SELCHANGE) {
                int i = int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
                if (i >= 0) {
                    thread_chosen(w, tab_thread(tabs, i));
                    si_stack_refresh();
                }
            }
            return 0;
        }
        case WM_SIZE: fit(w); return 0;
        case MSG_INSTALL_MENU: {
            // the frame's docker carries the menu; without one it is the frame's bar
            HMENU m = 0;
            if (lp == SESSION_MENU) {
                m = session_frame ? GetMenu(session_frame) : 0;
            } else if (!(m = HMENU(hwnd_data_find(w, SLOT_MENU)))) {
                m = named_menu_load(u"DebuggerMenu");
                if (m) hwnd_slot_set(w, SLOT_MENU, uintptr_t(m), [](uintptr_t v) { DestroyMenu(HMENU(v)); });
            }
            // The docker receives the address of the handle, while a frame without a docker gets
            // the menu as its ordinary menu bar.
            HWND frame = GetParent(w);
            if (docker_of_window(frame)) SendMessageW(frame, DKM_HOST_MENU, 0, LPARAM(&m));
            else if (frame) SetMenu(frame, m);
            return 1;
        }
        case WM_ERASEBKGND: {
            // the tracers cover it; with none shown it takes the tracer background
            HWND tabs = tabs_of(w);
            for (HWND k = GetWindow(w, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT))
                if (k != tabs && IsWindowVisible(k)) return 1;
            RECT c;
            GetClientRect(w, &c);
            HBRUSH b = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
            FillRect(HDC(wp), &c, b);
            DeleteObject(b);
            return 1;
        }
        case WM_PARENTNOTIFY: {
            // a tracer made here: its thread's tab comes up and it takes the display area, on top
            HWND c = HWND(lp);
            // Comparing with debugger_tabs limits tab changes to the container of the present
            // Debugger, so a frame that has been replaced cannot alter the new one's tabs.
            if ((wp & 0xFFFF) == WM_DESTROY && c && c != tabs_of(w) && tabs_of(w) == debugger_tabs()) {
                // the thread's last tracer gone: its tab goes, and the tab chosen instead has its thread current
                uint32_t thread = uint32_t(GetWindowLongW(c, 0));
                // The dying window is still a child at this moment, so it is excluded from the
                // search. With two tracers on thread 3, closing one finds the other and the tab
                // stays.
                if (tracer_of_thread(w, thread, c)) return 0;
                HWND tabs = tabs_of(w);
                if (tab_of(tabs, thread) < 0) return 0;
                debugger_tab_remove(thread);
                int i = int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
                if (i >= 0) thread_select(tab_thread(tabs, i));
                return 0;
            }
            // Ancestors also hear of windows created deeper inside a tracer, and the tab control
            // announces itself too; only a direct child other than the tab control counts as a
            // tracer.
            if ((wp & 0xFFFF) != WM_CREATE || !c || c == tabs_of(w) || GetParent(c) != w) return 0;
            // The thread number is read from the new window here, so a tracer must have stored it
            // in window long 0 during its own creation.
            if (tabs_of(w) == debugger_tabs()) debugger_tab_add(uint32_t(GetWindowLongW(c, 0)));
            fit(w);
            SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
            return 0;
        }
        case DKM_DROP_TARGET: {
            // the display area, where a dropped tracer goes
            auto* r = reinterpret_cast<splitter_drop_record*>(lp);
            if (!r) return 0;
            GetClientRect(w, &r->rect);
            HWND tabs = tabs_of(w);
            if (tabs && IsWindowVisible(tabs)) SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&r->rect));
            // The rectangle is mapped as two points, top left and bottom right, to screen
            // coordinates; when w is the session frame it stays in client coordinates.
            if (w != session_frame) MapWindowPoints(w, 0, reinterpret_cast<POINT*>(&r->rect), 2);
            return 1;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

LRESULT debugger_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            debugger_window = w;
            // Creating the container runs its WM_CREATE at once, so the tab control exists by the
            // time the dock record is attached.
            HWND container = CreateWindowExW(0, instance_class_name(u"TavrelTracer"), u"", WS_CHILD | WS_VISIBLE, 0, 0,
                                             0, 0, w, uintptr_t(CONTAINER_ID), 0, nullptr);
            dock_attach_record(w, DOCK_KEY_DEBUGGER, 0x80000512, container, 0, 0);
            return 0;
        }
        case WM_SIZE: {
            splitter_node* root = splitter_root(w);
            // Once the splitter tree has panes, the container no longer owns the whole client area
            // and must not be stretched over it.
            if (root && root->first) return 0;
            RECT c;
            GetClientRect(w, &c);
            if (HWND k = container_of(w)) MoveWindow(k, 0, 0, c.right, c.bottom, 1);
            return 0;
        }
        case WM_SETFOCUS:
            if (HWND k = container_of(w)) SetFocus(k);
            return 0;
        case REFRESH: {
            int flags = int(lp);
            MSG m;
            while (PeekMessageW(&m, w, REFRESH, REFRESH, PM_REMOVE)) flags |= int(m.lParam);
            debugger_refresh(flags);
            return 0;
        }
        case DKM_TAKE_OVER: {
            // re-created (floated or docked): the tracers and their thread
            // tabs move into the new frame's container
            HWND from = container_of(HWND(wp)), to = container_of(HWND(lp));
            if (!from || !to || from == to) return 1;
            // The new container's tab control goes first, because the old one arrives with the
            // same id and GetDlgItem could otherwise find the empty one. The moved control brings
            // its tabs and selection along.
            if (HWND t = tabs_of(to)) DestroyWindow(t);
            dock_children_reparent(from, to);
            fit(to);
            return 1;
        }
        case WM_ERASEBKGND: return 0;
        case WM_CLOSE: {
            // the tracers inside are asked to close before the Debugger goes
            HWND container = container_of(w), tabs = tabs_of(container);
            // The handles are collected before the first close, since destroying a tracer breaks
            // the sibling chain being walked. Closing one may take another with it, so each is
            // tested again before its turn.
            std::vector<HWND> tracers;
            for (HWND k = container ? GetWindow(container, GW_CHILD) : 0; k; k = GetWindow(k, GW_HWNDNEXT))
                if (k != tabs) tracers.push_back(k);
            for (HWND t : tracers)
                if (IsWindow(t)) SendMessageW(t, WM_CLOSE, 0, 0);
            // Closing the last tracer may already have destroyed this frame; the default handling,
            // which destroys it, runs only if it still exists.
            return IsWindow(w) ? DefWindowProcW(w, msg, wp, lp) : 0;
        }
        case WM_COMMAND: {
            unsigned command = unsigned(wp & 0xFFFF);
            if (command == CMD_SI_STACK) si_stack_show();
            else if (command == CMD_THREADS) threads_show();
            else if (command >= CMD_TRACE && command <= CMD_MONITOR) session_command(int(command));
            else if (command >= THREADS_CMD_PAUSE && command <= THREADS_CMD_MARK) {
                int64_t chosen = threads_selected_thread();
                threads_command(command, chosen < 0 ? 0 : uint32_t(chosen));
            }
            else if (HWND t = first_tracer(container_of(w))) return SendMessageW(t, msg, wp, lp);
            return 0;
        }
        case DKM_SHOWN:
            // Both parameters are 0, which picks the Debugger's own menu rather than the
            // session's.
            if (HWND k = container_of(w)) SendMessageW(k, MSG_INSTALL_MENU, 0, 0);
            return DefWindowProcW(w, msg, wp, lp);
        case WM_INITMENUPOPUP: {
            // the tool windows are checked while they exist, the tracer columns as the session shows them
            HMENU m = HMENU(wp);
            CheckMenuItem(m, CMD_SI_STACK, MF_BYCOMMAND | (si_stack_window ? MF_CHECKED : MF_UNCHECKED));
            CheckMenuItem(m, CMD_THREADS, MF_BYCOMMAND | (threads_window ? MF_CHECKED : MF_UNCHECKED));
            marks_menu_checks(m);
            threads_menu_update(m);
            return 0;
        }
        case MSG_SYSCOMMAND_AFTER:
            // The system uses the low four bits of a WM_SYSCOMMAND value internally, so they are
            // masked off before comparing. 7 asks for all three optional parts of the refresh.
            if ((wp & 0xFFF0) == SC_RESTORE) debugger_refresh(7);
            return 0;
        case WM_DESTROY: {
            // the docker lets go of the frame first: its menu, which goes with the container, is taken back here
            HMENU own = HMENU(hwnd_data_find(container_of(w), SLOT_MENU));
            if (docker* d = docker_find_by_key(DOCK_KEY_DEBUGGER); d && own && d->menu == own) d->menu = 0;
            // Windows destroys a menu that is still attached to a window together with that
            // window. Detaching it leaves the container's slot as the only owner, so the handle is
            // freed once.
            if (GetMenu(w)) SetMenu(w, 0);
            // When the frame is re-created, the new one has already stored its handle in its
            // WM_CREATE; the comparison keeps the old frame from clearing it.
            if (debugger_window == w) debugger_window = 0;
            return 0;
        }
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

intptr_t debugger_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return debugger_proc(w, msg, wp, lp); }
intptr_t container_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return container_proc(w, msg, wp, lp); }

}  // namespace

HWND debugger_create(uint32_t, dock_create_request* p) {
    HWND w = debugger_sistack_detail::create(u"TavrelDebugger", u"Debugger", p);
    if (w) dialog_subclass_tool(w, u"Debugger");
    // the Debugger shows one tracer per thread behind its tab
    if (w && !options().morvane_mode) set_single_trace(1);
    return w;
}

HWND debugger_tabs() { return tabs_of(container_of(debugger_window)); }
HWND debugger_container() { return container_of(debugger_window); }

// Makes sure the thread has a tab and selects it; an existing tab is only selected. It neither
// raises a tracer nor changes the current thread, which is left to the callers.
void debugger_tab_add(uint32_t thread) {
    HWND tabs = debugger_tabs();
    if (!tabs) return;
    int at = tab_of(tabs, thread);
    if (at < 0) {
        int n = tab_count(tabs);
        at = n;
        // The new tab goes before the first higher thread number: with tabs 0, 2 and 5, thread 3
        // stops at index 2 and lands before 5. With no higher number it goes to the end.
        for (int i = 0; i < n; i++)
            if (tab_thread(tabs, i) > thread) {
                at = i;
                break;
            }
        char32_t wide[40];
        char16_t label[40];
        size_t k = thread_describe(thread, wide, 33);
        // Tab labels are UTF-16 and the description is UTF-32; a character above 0xFFFF would need
        // two units, so it becomes a question mark and the count stays k.
        for (size_t i = 0; i < k; i++) label[i] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
        label[k] = 0;
        TCITEMW t{};
        t.mask = TCIF_TEXT | TCIF_PARAM;
        t.pszText = label;
        t.lParam = LPARAM(thread);
        at = int(SendMessageW(tabs, TCM_INSERTITEMW, WPARAM(at), LPARAM(&t)));
    }
    SendMessageW(tabs, TCM_SETCURSEL, WPARAM(at), 0);
    show_tabs(GetParent(tabs));
}

void debugger_tab_remove(uint32_t thread) {
    HWND tabs = debugger_tabs();
    int at = tabs ? tab_of(tabs, thread) : -1;
    if (at < 0) return;
    // Worked out before the deletion, while the index and the count still describe the same row.
    bool last = at == tab_count(tabs) - 1;
    SendMessageW(tabs, TCM_DELETEITEM, WPARAM(at), 0);
    int n = tab_count(tabs);
    if (n) SendMessageW(tabs, TCM_SETCURSEL, WPARAM(last ? at - 1 : (n > 2 ? 2 : n - 1)), 0);
    show_tabs(GetParent(tabs));
}

// The chosen tab wins; without a Debugger or a selection, the interpreter's current thread is the
// answer.
uint32_t debugger_focus_thread() {
    HWND tabs = debugger_tabs();
    int i = tabs ? int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0)) : -1;
    return i >= 0 ? tab_thread(tabs, i) : current_thread_number();
}

HWND debugger_tracer_container(bool open) {
    // in Morvane mode tracers stay windows of their own
    if (options().morvane_mode) return 0;
    if (debugger_window) {
        // A docked Debugger may be a minimized pane, so it is asked to restore itself before a
        // tracer goes in.
        if (is_child_window(debugger_window)) SendMessageW(debugger_window, DKM_RESTORE_PANE, 0, 0);
        debugger_refresh(0);
        return container_of(debugger_window);
    }
    if (!open) return 0;
    // Showing the Debugger creates its window, whose WM_CREATE sets debugger_window. If creation
    // fails, the handle is still 0 and so is the result.
    docker_show(session_frame, DOCK_KEY_DEBUGGER, nullptr);
    return container_of(debugger_window);
}

void debugger_windows_close() {
    // The loop holds the addresses of the globals, so each handle is read only at its turn and one
    // cleared by an earlier destroy is skipped.
    for (HWND* w : {&si_stack_window, &token_pool_window, &threads_window, &debugger_window})
        if (*w && IsWindow(*w)) DestroyWindow(*w);
}

void debugger_close_if_empty() {
    if (!debugger_window || first_tracer(container_of(debugger_window))) return;
    // A floating Debugger with no tracers is destroyed, while a docked one keeps its pane and is
    // only minimized.
    if (!is_child_window(debugger_window)) {
        DestroyWindow(debugger_window);
        return;
    }
    debugger_refresh(0);
    SendMessageW(debugger_window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

// w may be any window inside a tracer. The answer is true only when a tab is chosen and its thread
// differs from that tracer's; with no tracer, tab row or selection it is false.
bool debugger_tab_mismatch(HWND w) {
    HWND container = container_of(debugger_window), tabs = tabs_of(container);
    HWND tracer = container ? tracer_holding(container, w) : 0;
    if (!tracer || !tabs) return false;
    int i = int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0));
    return i >= 0 && tab_thread(tabs, i) != uint32_t(GetWindowLongW(tracer, 0));
}

void debugger_raise_tracer(HWND w) {
    // Only a direct child of the present container is accepted, so a null or stale handle, or a
    // tracer with a window of its own, does nothing.
    if (!IsWindow(w) || !is_child_window(w) || GetParent(w) != container_of(debugger_window)) return;
    SetWindowPos(w, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetFocus(w);
    RedrawWindow(w, nullptr, 0, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

// Bit 1 refills the threads window, bit 2 the SI stack, and bit 4 selects the focus thread's row.
// The tabs and the stack combos are brought up to date whatever the flags are, so 0 is a useful
// call.
void debugger_refresh(int flags) {
    if (debugger_refresh_seen) debugger_refresh_seen(flags);
    if (HWND tabs = debugger_tabs()) {
        show_tabs(GetParent(tabs));
        // the interpreter's current thread has its tab chosen, its tracer up, and every label is renewed
        int at = tab_of(tabs, current_thread_number());
        // Nothing is reordered while the right tab is already chosen, so a tracer the user brought
        // forward within the same thread stays in front.
        if (at >= 0 && at != int(SendMessageW(tabs, TCM_GETCURSEL, 0, 0))) {
            SendMessageW(tabs, TCM_SETCURSEL, WPARAM(at), 0);
            if (HWND t = tracer_of_thread(GetParent(tabs), current_thread_number()))
                SetWindowPos(t, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        for (int i = 0, n = tab_count(tabs); i < n; i++) {
            char32_t wide[40];
            char16_t label[40];
            size_t k = thread_describe(tab_thread(tabs, i), wide, 33);
            for (size_t j = 0; j < k; j++) label[j] = wide[j] < 0x10000 ? char16_t(wide[j]) : u'?';
            label[k] = 0;
            TCITEMW t{};
            t.mask = TCIF_TEXT;
            t.pszText = label;
            SendMessageW(tabs, TCM_SETITEMW, WPARAM(i), LPARAM(&t));
        }
    }
    if (flags & 2) si_stack_refresh();
    // The list is refilled before the row is selected, so a thread that has just appeared can be
    // found by the next step.
    if (flags & 1) threads_refresh();
    if (flags & 4) threads_select_thread(debugger_focus_thread());
    tracer_fill_stack_combos();
}

void debugger_post_refresh(int flags) {
    if (debugger_window) PostMessageW(debugger_window, REFRESH, 0, LPARAM(flags));
}

// Creating the Debugger also creates a container of the second class, so both procedures must be
// set before the first Debugger is made.
void debugger_frame_install() {
    set_session_class_proc(u"TavrelDebugger", debugger_class_proc);
    set_session_class_proc(u"TavrelTracer", container_class_proc);
}
