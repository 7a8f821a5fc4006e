// The editor area: the MDI client and the floating "TavrelEditor" frame
// around it, new children maximised as the last one was, the show state
// remembered as "EditorState", and the children moved over when the area is
// re-created between floating and docked.
#include "editor_area.h"
#include <cstdlib>
#include <vector>
#include "config.h"
#include "session_frame.h"
#include "gutters.h"
#include "splitter_tree.h"
#include "link_save.h"
#include "resource_menus.h"
#include "../gui/hwnd_data.h"
#include "../gui/window_classes.h"
#include "../platform/settings/registry_store.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/windows/controls.h"

HWND editor_frame = 0, editor_mdi_client = 0;

namespace {

constexpr int32_t SLOT_MDI_PROC = 36, SLOT_MENU = 34;
constexpr int WINDOW_MENU_AT = 3;   // the Window menu's place in the bar; one further while a child is maximised
constexpr int MAXIMISED = 3;
int state = 0;   // 0 until read

void read_state() {
    const char16_t* v = config_value(u"EditorState");
    int n = 0;
    for (const char16_t* p = v; p && *p >= u'0' && *p <= u'9' && n < 100; p++) n = n * 10 + (*p - u'0');
    state = v && *v ? n : 1;
}

// Asks every window of the area to close; whether they all went.
bool children_closed() {
    HWND client = editor_mdi_client;
    if (!client) return true;
    std::vector<HWND> kids;
    for (HWND k = GetWindow(client, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) kids.push_back(k);
    for (HWND k : kids)
        if (IsWindow(k)) SendMessageW(k, WM_CLOSE, 0, 0);
    return !IsWindow(client) || !GetWindow(client, GW_CHILD);
}

// Restores a docked editor area collapsed in its splitter.
void restore_docked() {
    if (editor_mdi_client && is_child_window(editor_mdi_client) && docker_of_window(editor_mdi_client))
        SendMessageW(editor_mdi_client, DKM_RESTORE_PANE, 0, 0);
}

void release_menu(uintptr_t m) { DestroyMenu(HMENU(m)); }

// The bar of the resource library (1211 in edit-only mode) with "WindowMenu"'s
// pop-up put in at position 3 as "&Window"; without it the bar has none.
HMENU editor_menu_load() {
    HMENU bar = named_menu_load(reinterpret_cast<const char16_t*>(uintptr_t(edit_only_mode ? EDIT_ONLY_MENU_ID : EDITOR_MENU_ID)));
    if (!bar) return 0;
    if (HMENU wrap = named_menu_load(u"WindowMenu")) {
        HMENU window = GetSubMenu(wrap, 0);
        if (window && RemoveMenu(wrap, 0, MF_BYPOSITION) &&
            !InsertMenuW(bar, WINDOW_MENU_AT, MF_BYPOSITION | MF_POPUP, uintptr_t(window), u"&Window"))
            DestroyMenu(window);
        DestroyMenu(wrap);
    }
    return bar;
}

HMENU menu_of(HWND client) { return client ? HMENU(hwnd_data_find(client, SLOT_MENU)) : 0; }

// The docker lets go of a window before it is destroyed: the client's menu,
// which goes with the client, is taken back from the docker here.
void forget_menu(HWND client) {
    HMENU m = menu_of(client);
    if (docker* d = docker_find_by_key(DOCK_KEY_EDITOR); d && m && d->menu == m) d->menu = 0;
}

// The MDI client shows the menu with its Window menu, one place further
// while the active child is maximised (its system menu comes first).
void set_mdi_menu(HWND client, HMENU m) {
    bool zoomed = false;
    editor_active_child(&zoomed);
    SendMessageW(client, WM_MDISETMENU, WPARAM(m), LPARAM(m ? GetSubMenu(m, WINDOW_MENU_AT + (zoomed ? 1 : 0)) : 0));
}

LRESULT mdi_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, SLOT_MDI_PROC));
    auto pass = [&](unsigned m, WPARAM a, LPARAM b) {
        return old ? CallWindowProcW(old, w, m, a, b) : DefWindowProcW(w, m, a, b);
    };
    switch (msg) {
        case WM_MDICREATE: {
            if (!state) read_state();
            auto* cs = reinterpret_cast<MDICREATESTRUCTW*>(lp);
            bool zoomed = false;
            HWND active = editor_active_child(&zoomed);
            if (cs && (zoomed || (!active && state == MAXIMISED))) cs->style |= WS_MAXIMIZE;
            else if (cs) cs->style &= ~WS_MAXIMIZE;
            return pass(msg, wp, lp);
        }
        case WM_MDIDESTROY: {
            bool zoomed = false;
            if (editor_active_child(&zoomed)) {
                state = zoomed ? MAXIMISED : 1;
                settings_write_int(u"EditorState", state);
            }
            LRESULT r = pass(msg, wp, lp);
            InvalidateRect(w, nullptr, 1);
            return r;
        }
        case DKM_SHOWN: {
            read_state();
            // told only docked: the pane's docker carries the menu for the host to show
            HMENU m = menu_of(w);
            SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&m));
            return pass(msg, wp, lp);
        }
        case DKM_SHOW_MENU: {
            set_mdi_menu(w, HMENU(lp));
            HWND parent = GetParent(w);
            if (parent && !SendMessageW(parent, DKM_FOCUS_DOCKED, 0, 0)) DrawMenuBar(parent);
            return 1;
        }
        case DKM_MENU: return LRESULT(menu_of(w));
        case WM_COMMAND:
            if (editor_area_command(unsigned(wp & 0xFFFF))) return 1;
            return pass(msg, wp, lp);
        case WM_SIZE: {
            LRESULT r = pass(msg, wp, lp);
            SendMessageW(w, WM_MDIICONARRANGE, 0, 0);
            return r;
        }
        case WM_ERASEBKGND: {
            // a maximised child covers the whole area
            bool zoomed = false;
            if (editor_active_child(&zoomed) && zoomed) return 1;
            return pass(msg, wp, lp);
        }
        case WM_LBUTTONDOWN: SetFocus(w); return pass(msg, wp, lp);
        case WM_CLOSE:
            // the area goes only when every window in it agreed to close
            if (!children_closed()) return 0;
            return pass(msg, wp, lp);
        case DKM_EDGE: {
            // a maximised child draws its own edge; otherwise the caption code draws the client edge
            bool zoomed = false;
            return editor_active_child(&zoomed) && zoomed ? -1 : 2048;
        }
        case DKM_TAKE_OVER: {
            // the old area's windows come over, the maximised one maximised again
            HWND old_client = HWND(wp);
            if (old_client && !hwnd_data_find(old_client, SLOT_MDI_PROC)) old_client = GetDlgItem(old_client, 0x8000);
            if (!old_client || old_client == w) return 1;
            int zoomed = 0;
            HWND active = HWND(SendMessageW(old_client, WM_MDIGETACTIVE, 0, LPARAM(&zoomed)));
            HWND k = GetWindow(old_client, GW_CHILD);
            while (k) {
                HWND next = GetWindow(k, GW_HWNDNEXT);
                SetParent(k, w);
                k = next;
            }
            if (active) {
                SendMessageW(w, WM_MDIACTIVATE, WPARAM(active), 0);
                if (zoomed) SendMessageW(w, WM_MDIMAXIMIZE, WPARAM(active), 0);
            }
            return 1;
        }
        case WM_DESTROY:
            forget_menu(w);
            if (editor_mdi_client == w) editor_mdi_client = 0;
            if (editor_frame == w) editor_frame = 0;
            {
                LRESULT r = pass(msg, wp, lp);
                window_unsubclass(w, SLOT_MDI_PROC);
                return r;
            }
        default: return pass(msg, wp, lp);
    }
}

LRESULT frame_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: {
            editor_frame = w;
            RECT c;
            GetClientRect(w, &c);
            editor_mdi_create(w, &c);
            return 0;
        }
        case WM_SIZE: return 0;
        case WM_CLOSE:
            if (!children_closed()) return 0;
            return DefFrameProcW(w, editor_mdi_client, msg, wp, lp);
        case WM_COMMAND:
            if (editor_area_command(unsigned(wp & 0xFFFF))) return 1;
            return DefFrameProcW(w, editor_mdi_client, msg, wp, lp);
        case DKM_TAKE_OVER:
        case DKM_SHOW_MENU:
        case DKM_MENU:
            return editor_mdi_client ? SendMessageW(editor_mdi_client, msg, wp, lp) : 0;
        case DKM_SHOWN: {
            // the frame's bar is the MDI client's menu, kept by the docker for its focus changes
            HMENU m = menu_of(editor_mdi_client);
            SendMessageW(w, DKM_HOST_MENU, 0, LPARAM(&m));
            if (editor_mdi_client) set_mdi_menu(editor_mdi_client, m);
            DrawMenuBar(w);
            return 0;
        }
        case WM_DESTROY: {
            // the menu is the MDI client's: the bar lets go of it
            forget_menu(GetDlgItem(w, 0x8000));
            SetMenu(w, 0);
            if (editor_frame == w) editor_frame = 0;
            return 0;
        }
        default: return DefFrameProcW(w, editor_mdi_client, msg, wp, lp);
    }
}

intptr_t frame_class_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp) { return frame_proc(w, msg, wp, lp); }

}  // namespace

int editor_state() {
    if (!state) read_state();
    return state;
}

HWND editor_active_child(bool* maximised) {
    int zoomed = 0;
    HWND a = editor_mdi_client ? HWND(SendMessageW(editor_mdi_client, WM_MDIGETACTIVE, 0, LPARAM(&zoomed))) : 0;
    if (maximised) *maximised = a && zoomed;
    return a;
}

HWND editor_mdi_create(HWND host, const RECT* r) {
    CLIENTCREATESTRUCT cc{0, 0x6000};
    HWND w = CreateWindowExW(0, u"MDICLIENT", u"Editor",
                             WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL,
                             r->left, r->top, r->right - r->left, r->bottom - r->top, host, 0x8000, 0, &cc);
    if (!w) return 0;
    window_subclass(w, SLOT_MDI_PROC, mdi_proc);
    if (HMENU m = editor_menu_load()) hwnd_slot_set(w, SLOT_MENU, uintptr_t(m), release_menu);
    read_state();
    dock_attach_record(w, DOCK_KEY_EDITOR, 0, 0, 0, DHF_NO_SPLIT | DHF_MDI);
    editor_mdi_client = w;
    return w;
}

HWND editor_area_create(uint32_t, dock_create_request* c) {
    if (!c) return 0;
    int x = c->x == DOCK_DEFAULT ? 100 : c->x, y = c->y == DOCK_DEFAULT ? 100 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 700 : c->width, cy = c->height == DOCK_DEFAULT ? 400 : c->height;
    if (c->style & WS_CHILD) {
        RECT r{x, y, x + cx, y + cy};
        return editor_mdi_create(c->parent, &r);
    }
    HWND f = CreateWindowExW(0, instance_class_name(u"TavrelEditor"), u"Editor", c->style, x, y, cx, cy, 0, 0, 0,
                             nullptr);
    if (f && editor_mdi_client) PostMessageW(f, DKM_SET_CLIENT, WPARAM(editor_mdi_client), 1);
    return f;
}

bool editor_area_command(unsigned command) {
    HWND client = editor_mdi_client;
    switch (command) {
        case CMD_CASCADE: if (client) SendMessageW(client, WM_MDICASCADE, 0, 0); return true;
        case CMD_TILE_VERTICALLY: if (client) SendMessageW(client, WM_MDITILE, MDITILE_VERTICAL, 0); return true;
        case CMD_TILE_HORIZONTALLY: if (client) SendMessageW(client, WM_MDITILE, MDITILE_HORIZONTAL, 0); return true;
        case CMD_ARRANGE_ICONS: if (client) SendMessageW(client, WM_MDIICONARRANGE, 0, 0); return true;
        case 16635: case 16636: case 16637: marks_toggle_shown(int(command)); return true;
        default: break;
    }
    if (command >= 0x6000) return false;
    HWND active = editor_active_child(nullptr);
    if (!active) return false;
    SendMessageW(active, WM_COMMAND, command, 0);
    return true;
}

HWND editor_area_restore() {
    restore_docked();
    return editor_mdi_client;
}

HWND editor_area_ensure() {
    if (!editor_mdi_client) dock_show_key(0, DOCK_KEY_EDITOR);
    return editor_area_restore();
}

void editor_area_activate(HWND w) {
    if (!editor_mdi_client || !w || GetParent(w) != editor_mdi_client) return;
    SendMessageW(editor_mdi_client, WM_MDIACTIVATE, WPARAM(w), 0);
    restore_docked();
}

void editor_area_close_if_empty() {
    if (!editor_mdi_client || editor_active_child(nullptr)) return;
    // docked, the MDI client is the pane; floating, it sits in the frame
    if (!editor_frame || editor_frame == editor_mdi_client)
        SendMessageW(editor_mdi_client, WM_SYSCOMMAND, SC_MINIMIZE, 0);
    else DestroyWindow(editor_frame);
}

HWND editor_mdi_client_of(HWND parent) {
    return editor_mdi_client && parent && GetParent(editor_mdi_client) == parent ? editor_mdi_client : 0;
}

bool is_editor_child(HWND w) { return w && editor_mdi_client && GetParent(w) == editor_mdi_client; }

bool editor_frame_command_veto(HWND w, unsigned command) {
    if (!w || w != editor_frame) return false;
    if (command != SC_MINIMIZE && command != SC_MAXIMIZE && command != SC_CLOSE && command != SC_RESTORE) return false;
    bool zoomed = false;
    return editor_active_child(&zoomed) && zoomed;
}

void editor_area_install() { set_session_class_proc(u"TavrelEditor", frame_class_proc); }
