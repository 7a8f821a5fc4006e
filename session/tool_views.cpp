// The ring of tool-window views: joined as the docking manager shows each
// docker's window, left when the docker's window is another or gone; TB and
// BT walk it after the session and the edit windows.
#include "tool_views.h"
#include <algorithm>
#include <vector>
#include "debugger_windows.h"
#include "toolbar_states.h"
#include "dock.h"
#include "dock_caption.h"
#include "debugger_threads_menu.h"
#include "editor.h"
#include "event_viewer.h"
#include "explorer_frame.h"
#include "explorer_terminal.h"
#include "resource_menus.h"
#include "link_save.h"
#include "status_window.h"

namespace {

struct view {
    HWND window;
    uint32_t key;
};
std::vector<view> views;
HWND current = 0;
long top = 0;

// A view lives while its docker still shows that window.
bool alive(const view& v) {
    docker* d = docker_find_by_key(v.key);
    return d && docker_window(d) == v.window && IsWindow(v.window);
}

void prune() {
    views.erase(std::remove_if(views.begin(), views.end(), [](const view& v) { return !alive(v); }), views.end());
    if (current && std::none_of(views.begin(), views.end(), [](const view& v) { return v.window == current; }))
        current = 0;
}

void shown(HWND w, const docker* d) {
    if (d && tool_view_key_is_view(d->key)) tool_view_join(w, d->key, !(d->flags & DKF_NO_ACTIVATE));
}

}  // namespace

bool tool_view_key_is_view(uint32_t key) {
    return key != DOCK_KEY_SESSION && key != DOCK_KEY_DEBUGGER && key != DOCK_KEY_EDITOR &&
           key != DOCK_KEY_LANGUAGE_BAR && (key & 0x80000000u);
}

void tool_view_join(HWND w, uint32_t key, bool bring_up) {
    if (!w) return;
    auto at = std::find_if(views.begin(), views.end(), [key](const view& v) { return v.key == key; });
    // a re-created window keeps its docker's place in the ring
    if (at != views.end()) {
        if (current == at->window) current = w;
        at->window = w;
    } else {
        views.push_back({w, key});
    }
    if (bring_up) tool_view_make_current(w);
}

int tool_view_count() {
    prune();
    return int(views.size());
}

HWND tool_view_at(int index) {
    prune();
    return index >= 0 && index < int(views.size()) ? views[size_t(index)].window : 0;
}

HWND tool_view_current() {
    prune();
    // an edit window opened meanwhile has the screen
    if (current && editor_current()) current = 0;
    return current;
}

void tool_view_make_current(HWND w) {
    prune();
    if (w && std::none_of(views.begin(), views.end(), [w](const view& v) { return v.window == w; })) return;
    if (w != current) top = 0;
    current = w;
    if (w) editor_make_current(0);
    // brought up from a running thread, the view shows the threads as they are now
    if (w && (w == threads_window || w == si_stack_window || w == token_pool_window)) tool_views_refresh();
}

bool view_ring_cycle(int direction, bool with_session) {
    prune();
    // the ring: the session, the edit windows with frames, the views
    std::vector<intptr_t> ring;  // edit keys as they are, views as −1 − index
    if (with_session) ring.push_back(0);
    for (int i = 0; editor_window_at(i); i++)
        if (!editor_window_at(i)->record_only) ring.push_back(editor_window_at(i)->key);
    for (size_t i = 0; i < views.size(); i++) ring.push_back(-1 - intptr_t(i));
    if (ring.empty() || (ring.size() == 1 && with_session)) return false;
    intptr_t now = 0;
    if (HWND c = tool_view_current()) {
        for (size_t i = 0; i < views.size(); i++)
            if (views[i].window == c) now = -1 - intptr_t(i);
    } else if (edit_window* e = editor_current()) {
        now = e->key;
    }
    auto at = std::find(ring.begin(), ring.end(), now);
    long i = at == ring.end() ? 0 : long(at - ring.begin());
    long m = long(ring.size());
    intptr_t next = ring[size_t(((i + direction) % m + m) % m)];
    if (next < 0) {
        tool_view_make_current(views[size_t(-1 - next)].window);
    } else {
        current = 0;
        editor_make_current(int(next));
    }
    return true;
}

bool tool_view_showing() { return current != 0; }

long tool_view_top() { return top; }
void tool_view_set_top(long t) { top = t < 0 ? 0 : t; }

void tool_views_refresh() {
    prune();
    if (views.empty()) return;
    if (si_stack_window) si_stack_refresh();
    if (threads_window) threads_refresh();
    if (token_pool_window) token_pool_refresh();
    // the Event Viewer's queue mode follows what ⎕DQ took meanwhile
    if (spy.window && spy.mode == 1) spy_show_queues();
}

HMENU tool_view_menu_bar(HWND view) {
    docker* d = docker_of_window(view);
    HMENU popup = d ? dock_docker_menu(d->flags) : 0;
    if (!popup) return 0;
    HMENU bar = CreateMenu();
    if (!bar || !AppendMenuW(bar, MF_POPUP, uintptr_t(popup), u"&Docker")) {
        DestroyMenu(popup);
        if (bar) DestroyMenu(bar);
        return 0;
    }
    // the Threads window's pop-up sits beside it
    if (view == threads_window)
        if (HMENU threads = threads_popup_menu())
            if (!AppendMenuW(bar, MF_POPUP, uintptr_t(threads), u"&Threads")) DestroyMenu(threads);
    // the Explorer's own menus follow
    if (view == explorer_window) {
        HMENU own = explorer_menu_load();
        char16_t text[64];
        while (GetMenuItemCount(own) > 0) {
            HMENU sub = GetSubMenu(own, 0);
            GetMenuStringW(own, 0, text, 64, MF_BYPOSITION);
            RemoveMenu(own, 0, MF_BYPOSITION);
            if (!AppendMenuW(bar, MF_POPUP, uintptr_t(sub), text)) DestroyMenu(sub);
        }
        DestroyMenu(own);
        // the list's pop-up (New Namespace, Rename ...) beside them
        if (HMENU list = named_menu_load(u"WSViewPopup")) {
            HMENU sub = GetSubMenu(list, 0);
            RemoveMenu(list, 0, MF_BYPOSITION);
            if (!sub || !AppendMenuW(bar, MF_POPUP, uintptr_t(sub), u"&List")) DestroyMenu(sub);
            DestroyMenu(list);
        }
    }
    if (view == status_window)
        if (HMENU own = status_popup_menu())
            if (!AppendMenuW(bar, MF_POPUP, uintptr_t(own), u"&Status")) DestroyMenu(own);
    if (view == spy.window)
        if (HMENU events = spy_popup_menu())
            if (!AppendMenuW(bar, MF_POPUP, uintptr_t(events), u"&Events")) DestroyMenu(events);
    if (view == spy.window)
        if (HMENU columns = spy_columns_menu())
            if (!AppendMenuW(bar, MF_POPUP, uintptr_t(columns), u"&Columns")) DestroyMenu(columns);
    return bar;
}

namespace {
// The row drops one level: a menu's submenus become tops of their own after it.
void lift_submenus(HMENU bar) {
    char16_t text[64];
    for (int top = 0; top < GetMenuItemCount(bar); top++) {
        HMENU m = GetSubMenu(bar, top);
        for (int i = 0; m && i < GetMenuItemCount(m);) {
            HMENU sub = GetSubMenu(m, i);
            if (!sub) {
                i++;
                continue;
            }
            GetMenuStringW(m, unsigned(i), text, 64, MF_BYPOSITION);
            RemoveMenu(m, unsigned(i), MF_BYPOSITION);
            if (!InsertMenuW(bar, unsigned(top + 1), MF_BYPOSITION | MF_POPUP, uintptr_t(sub), text)) DestroyMenu(sub);
        }
    }
}
}  // namespace

HMENU editor_menu_row_bar() {
    HMENU bar = named_menu_load(reinterpret_cast<const char16_t*>(uintptr_t(edit_only_mode ? EDIT_ONLY_MENU_ID : EDITOR_MENU_ID)));
    if (!bar) return bar;
    // the editor's Window menu, where the bar has it, without the ways of
    // arranging frames that cells do not have
    constexpr unsigned WINDOW_MENU_AT = 3;
    if (HMENU wrap = named_menu_load(u"WindowMenu")) {
        HMENU window = GetSubMenu(wrap, 0);
        if (window && RemoveMenu(wrap, 0, MF_BYPOSITION)) {
            for (unsigned arrange : {16584u, 16585u, 16588u, 16586u}) DeleteMenu(window, arrange, MF_BYCOMMAND);
            unsigned at = std::min(WINDOW_MENU_AT, unsigned(GetMenuItemCount(bar)));
            if (!InsertMenuW(bar, at, MF_BYPOSITION | MF_POPUP, uintptr_t(window), u"&Window")) DestroyMenu(window);
        }
        DestroyMenu(wrap);
    }
    lift_submenus(bar);
    return bar;
}

bool editor_menu_row_command(unsigned id) { return editor_window_command(int(id)); }

HMENU outline_column_menu_bar() {
    HMENU wrap = named_menu_load(u"OutlinePopup");
    HMENU items = wrap ? GetSubMenu(wrap, 0) : 0;
    if (items) RemoveMenu(wrap, 0, MF_BYPOSITION);
    if (wrap) DestroyMenu(wrap);
    if (!items) return 0;
    HMENU bar = CreateMenu();
    if (!AppendMenuW(bar, MF_POPUP, uintptr_t(items), u"&Outline")) DestroyMenu(items);
    return bar;
}

HMENU marks_column_menu_bar() {
    // its Settings menu is the row: View and Monitor side by side
    HMENU wrap = named_menu_load(u"TSMMenu");
    HMENU settings = wrap ? GetSubMenu(wrap, 0) : 0;
    if (settings) RemoveMenu(wrap, 0, MF_BYPOSITION);
    if (wrap) DestroyMenu(wrap);
    return settings;
}

void tool_view_menu_free(HMENU bar) {
    if (bar) DestroyMenu(bar);
}

std::vector<layer_view_row> tool_view_rows(HWND view) {
    if (view && view == explorer_window) return explorer_view_rows();
    return layer_view_rows(view);
}

bool tool_view_own_code(HWND view, int32_t code) { return view && view == explorer_window && explorer_view_code(code); }

void status_view_show() {
    // the terminal's focus is the current view: no window focus to move
    if (!status_window) docker_show(0, DOCK_KEY_STATUS, nullptr);
    if (docker* d = status_window ? docker_find_by_key(DOCK_KEY_STATUS) : nullptr) tool_view_make_current(docker_window(d));
}

bool status_view_show_if_opened() {
    if (!status_window_take_opened()) return false;
    status_view_show();
    return true;
}

void tool_views_install() { dock_shown_hook = shown; }
