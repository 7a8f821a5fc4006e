// Placing dockers: showing one docked or floating, re-creating its window
// through its creation callback when it moves between the two, docking by
// name, and the operations over the docked children of a host.
#include <cstring>
#include "dock.h"
#include "session_frame.h"
#include "splitter_tree.h"
#include "../gui/dialog_subclass.h"
#include "../gui/menu_objects.h"
#include "../gui/window_classes.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

void (*dock_shown_hook)(HWND w, const docker* d) = nullptr;

namespace {

bool failed(HWND w) { return !w || w == HWND(intptr_t(-1)); }

void screen_to_client_rect(HWND host, RECT* r) { MapWindowPoints(0, host, reinterpret_cast<POINT*>(r), 2); }

// The split point in the middle of the docked strip's edge facing the rest of the host.
POINT split_point(const RECT& r, uint32_t side) {
    if (side & DOCK_SIDE_HORIZONTAL)
        return POINT{(side & DOCK_SIDE_FAR) ? r.left : r.right, r.top + (r.bottom - r.top) / 2};
    return POINT{r.left + (r.right - r.left) / 2, (side & DOCK_SIDE_FAR) ? r.top : r.bottom};
}

void insert_split(HWND host, HWND w, const dock_request* request, const docker* d) {
    if (SendMessageW(host, SPM_PANE_BAR, 0, LPARAM(w))) return;
    attach_window_data(host);
    RECT r = request->rect;
    screen_to_client_rect(host, &r);
    POINT p = split_point(r, request->side);
    bool far = request->side & DOCK_SIDE_FAR;
    splitter_insert_request q{};
    q.flags = 0x400u | ((request->side & DOCK_SIDE_HORIZONTAL) ? SPF_VERTICAL : 0) | (far ? SPF_FROM_FAR : 0);
    q.thickness = -2;
    q.first = far ? SPLIT_WINDOW_UNDER_POINT : w;
    q.second = far ? w : SPLIT_WINDOW_UNDER_POINT;
    q.x = p.x;
    q.y = p.y;
    q.id = int32_t(d->key);
    SendMessageW(host, SPM_INSERT, 0, LPARAM(&q));
}

HWND session_host() {
    if (!session_frame || !IsWindow(session_frame)) return 0;
    if (!dock_host_of(session_frame))
        dock_attach_record(session_frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, session_pane(), GetMenu(session_frame), 0);
    return session_frame;
}

}  // namespace

HWND dock_place(HWND current, HWND host, const dock_request* request, docker* d, bool create_split) {
    if (!d) return 0;
    if (failed(current) || !IsWindow(current)) current = 0;
    uint32_t style = request->style | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    HWND owner = 0;
    if (host) {
        style |= WS_CHILD;
        d->flags |= DKF_DOCKED;
    } else {
        style |= WS_OVERLAPPEDWINDOW;
        d->flags &= ~DKF_DOCKED;
        if (d->flags & DKF_ABOVE_SESSION) owner = session_frame;
    }
    if (current) {
        send_message_recursive(current, DKM_SAVE_STATE, 0, 0);
        if (!host && d->name && *d->name) window_rect_clear(d->name);
    }
    d->flags = (d->flags & ~DKF_VERTICAL) | ((request->side & DOCK_SIDE_HORIZONTAL) ? DKF_VERTICAL : 0);

    HWND w = current;
    bool kept = current && host && GetParent(current) == host && is_child_window(current);
    if (!kept) {
        dock_create_request c{};
        RECT r = request->rect;
        if (host) screen_to_client_rect(host, &r);
        bool empty = r.right <= r.left || r.bottom <= r.top;
        c.x = empty ? DOCK_DEFAULT : r.left;
        c.y = empty ? DOCK_DEFAULT : r.top;
        c.width = empty ? DOCK_DEFAULT : r.right - r.left;
        c.height = empty ? DOCK_DEFAULT : r.bottom - r.top;
        c.parent = host;
        c.style = style & ~WS_MINIMIZE;
        c.option = d->option;
        GetCursorPos(&c.cursor);
        dock_host_record* hr = dock_host_of(host);
        c.host_flags = hr ? hr->flags : 0;
        c.request = request;
        c.menu = d->menu;
        w = current ? HWND(SendMessageW(current, DKM_REPLACEMENT, 0, LPARAM(&c))) : 0;
        if (failed(w) && d->create) w = d->create(d->key, &c);
        if (failed(w) || !IsWindow(w)) return 0;
        if (owner && !is_child_window(w)) SetWindowLongPtrW(w, GWLP_HWNDPARENT, intptr_t(owner));
        docker_set_menu(d->key, c.menu);
        dock_install_window_proc(w, d);
        // published before the old window goes, so that its destruction leaves the docker alone
        *d->window_var = w;
        if (current) dock_refresh_focus(GetParent(current));
        dock_refresh_focus(w);
        SendMessageW(w, DKM_TAKE_OVER, WPARAM(current), LPARAM(w));
        // a docker that moved its own window keeps it
        if (current && w != current && !SendMessageW(current, DKM_LEAVING, WPARAM(d->option), 0))
            DestroyWindow(current);
    }

    dock_host_record* hr = dock_host_of(host);
    if (host && create_split && !(hr && (hr->flags & DHF_NO_SPLIT))) {
        if (kept) SendMessageW(GetParent(w), SPM_REMOVE_PANE, 0, LPARAM(w));
        insert_split(host, w, request, d);
        if (kept) SendMessageW(w, DKM_KEPT, 0, 0);
    }

    *d->window_var = w;
    SendMessageW(w, DKM_SHOWN, WPARAM(request), LPARAM(d->option));
    SetWindowPos(w, 0, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    ShowWindow(w, (d->flags & DKF_NO_ACTIVATE) ? SW_SHOWNA : SW_SHOW);
    SendMessageW(w, DKM_PLACED, WPARAM(request), LPARAM(d->option));
    if (IsWindowVisible(w) && !(d->flags & DKF_NO_ACTIVATE)) SetFocus(w);
    if (dock_shown_hook) dock_shown_hook(w, d);
    return w;
}

HWND docker_show(HWND host, uint32_t key, const RECT* rect) {
    docker* d = docker_find_by_key(key);
    if (!d) return 0;
    int32_t stored = dock_stored_flags(key);
    if (stored != -1) d->flags = uint32_t(stored) & ~0x30000000u;
    dock_request q{};
    if (host) {
        q.side = d->side;
        GetClientRect(host, &q.rect);
        dock_strip(&q.rect, d->side, 0);
        MapWindowPoints(host, 0, reinterpret_cast<POINT*>(&q.rect), 2);
    } else {
        uint32_t show = 0;
        dock_default_rect(key, &q.rect, &show);
        if (rect) q.rect = *rect;
        POINT at{q.rect.left, q.rect.top};
        clamp_rect_to_monitor(at, &q.rect, 0);
    }
    return dock_place(docker_window(d), host, &q, d, true);
}

HWND dock_show_key(HWND host, uint32_t key) {
    docker* d = docker_find_by_key(key);
    if (!d) return 0;
    int32_t stored = dock_stored_flags(key);
    uint32_t flags = stored != -1 ? uint32_t(stored) : d->flags;
    return docker_show((flags & DKF_DOCKED) ? host : 0, key, nullptr);
}

HWND dock_create_in_host(HWND host, uint32_t key, const RECT* place, uint32_t request_flags) {
    docker* d = docker_find_by_key(key);
    if (!d || !host) return 0;
    dock_request q{};
    q.side = request_flags & (DOCK_SIDE_HORIZONTAL | DOCK_SIDE_FAR);
    q.rect = *place;
    MapWindowPoints(host, 0, reinterpret_cast<POINT*>(&q.rect), 2);
    return dock_place(docker_window(d), host, &q, d, false);
}

HWND dock_window_by_name(const char16_t* name, const char16_t* target, uint32_t request_flags, int size,
                         uint32_t show_flags) {
    docker* d = docker_find_by_name(name);
    if (!d) return 0;
    // an open window is re-created in its new place, handing over what it
    // holds (the Status lines) rather than losing it
    HWND old = docker_window(d);
    docker* t = target && *target ? docker_find_by_name(target) : nullptr;
    HWND host = t == d ? 0 : docker_window(t);
    if (!host || !dock_host_of(host)) host = session_host();
    if (!host) return 0;
    // a collapsed target pane opens for the docking and closes again after
    HWND bar = t && host == docker_window(t) ? 0 : HWND(SendMessageW(GetParent(host), SPM_PANE_BAR, 0, LPARAM(host)));
    int32_t state = 0;
    if (bar) SendMessageW(GetParent(host), SPM_PANE_STATE, WPARAM(host), LPARAM(&state));
    bool collapsed = bar && (state & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM));
    if (collapsed) splitter_set_collapse(bar, 0);
    dock_request q{};
    q.side = request_flags & (DOCK_SIDE_HORIZONTAL | DOCK_SIDE_FAR);
    if (q.side == 0) q.side = DOCK_TOP;
    GetClientRect(host, &q.rect);
    dock_strip(&q.rect, q.side, size);
    MapWindowPoints(host, 0, reinterpret_cast<POINT*>(&q.rect), 2);
    HWND w = dock_place(old, host, &q, d, true);
    if (collapsed) splitter_set_collapse(bar, int(state & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM)));
    if (w && (show_flags & 0x80)) dock_pane_command(w, 128);
    if (w && (show_flags & 0x100)) dock_pane_command(w, 256);
    return w;
}

void dock_close_by_name(const char16_t* name) {
    if (HWND w = docker_window(docker_find_by_name(name))) DestroyWindow(w);
}

bool is_child_window(HWND w) {
    return w && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) && GetParent(w);
}

bool dock_is_docked(HWND w) {
    docker* d = docker_of_window(w);
    return d && (d->flags & DKF_DOCKED);
}

void dock_children_reparent(HWND old_parent, HWND new_parent) {
    HWND c = GetWindow(old_parent, GW_CHILD);
    while (c) {
        HWND next = GetWindow(c, GW_HWNDNEXT);
        SetParent(c, new_parent);
        c = next;
    }
}

void dock_reset_all() {
    HWND host = session_frame;
    if (host && IsWindow(host)) {
        // the list changes as windows float, so collect first
        HWND found[64];
        int n = 0;
        for (HWND c = GetWindow(host, GW_CHILD); c && n < 64; c = GetWindow(c, GW_HWNDNEXT)) {
            docker* d = docker_of_window(c);
            if (d && (d->flags & DKF_DOCKED) && (d->key & 0x80000000u)) found[n++] = c;
        }
        for (int i = 0; i < n; i++) {
            docker* d = docker_of_window(found[i]);
            if (!d) continue;
            RECT r;
            dock_default_rect(d->key, &r, nullptr);
            dock_request q{0, r, 0};
            dock_place(found[i], 0, &q, d, false);
        }
    }
    dock_state_clear();
    window_rects_delete();
}

int explorer_pane_collapsed(int) {
    HWND w = docker_window(docker_find_by_key(DOCK_KEY_EXPLORER));
    if (!w || !dock_is_docked(w)) return 0;
    int32_t state = 0;
    if (!SendMessageW(GetParent(w), SPM_PANE_STATE, WPARAM(w), LPARAM(&state))) return 0;
    uint32_t bit = (state & 0x20000) ? SPF_AT_MAXIMUM : SPF_AT_MINIMUM;
    return (state & bit) ? 1 : 0;
}

void dock_pane_command(HWND w, int mode) {
    HWND parent = GetParent(w);
    HWND bar = is_child_window(w) ? HWND(SendMessageW(parent, SPM_PANE_BAR, 0, LPARAM(w))) : 0;
    if (!bar) {
        SendMessageW(w, WM_SYSCOMMAND, mode == 128 ? SC_MINIMIZE : mode == 256 ? SC_MAXIMIZE : SC_RESTORE, 0);
        return;
    }
    int32_t state = 0;
    SendMessageW(parent, SPM_PANE_STATE, WPARAM(w), LPARAM(&state));
    bool minimising = mode == 128;
    if ((state & 0x20000) && mode) mode = mode == 128 ? 256 : 128;
    int now = int(state & (SPF_AT_MINIMUM | SPF_AT_MAXIMUM));
    if (now == mode) return;
    if (minimising) {
        HWND f = GetFocus();
        if (f && (f == w || IsChild(w, f))) SetFocus(parent);
    }
    splitter_set_collapse(bar, mode);
}

namespace {
bool has_docked_children(HWND w) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (docker_of_window(c)) return true;
    return false;
}
}  // namespace

void dock_window_list_menu(HWND w, HMENU menu) {
    // the entries of an earlier rebuild go first, down to the separator before them
    // a menu object's own submenu or separator at the end is not the list's
    bool removed = false;
    for (int n = GetMenuItemCount(menu); n > 0; n--) {
        unsigned id = GetMenuItemID(menu, n - 1);
        bool ours = id == unsigned(-1) ? !gui_menu_object_of_handle(uintptr_t(GetSubMenu(menu, n - 1))) : (id & 0x8000) != 0;
        if (!ours && !(removed && GetMenuState(menu, unsigned(n - 1), MF_BYPOSITION) & MF_SEPARATOR)) break;
        DeleteMenu(menu, unsigned(n - 1), MF_BYPOSITION);
        if (!ours) break;
        removed = true;
    }
    AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    int added = 0;
    HWND focus = GetFocus();
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        docker* d = docker_of_window(c);
        if (!d) continue;
        char16_t title[256] = {};
        GetWindowTextW(c, title, 256);
        if (!title[0]) continue;
        if (has_docked_children(c)) {
            HMENU sub = CreatePopupMenu();
            dock_window_list_menu(c, sub);
            AppendMenuW(menu, MF_POPUP, uintptr_t(sub), title);
        } else {
            unsigned id = 0x8000u + unsigned(docker_index(d->key));
            unsigned flags = ((d->flags & DKF_OWNER_DRAWN) ? MF_OWNERDRAW : MF_STRING) |
                             (dock_window_active(c, focus) ? MF_CHECKED : 0);
            AppendMenuW(menu, flags, id, title);
        }
        added++;
    }
    if (!added) DeleteMenu(menu, unsigned(GetMenuItemCount(menu) - 1), MF_BYPOSITION);
}
