// Focus tracking for the docked windows' captions and Ctrl+Tab between the
// panes of a host: two hooks of the GUI thread, set by dock_init.
#include "dock.h"
#include "dock_caption.h"
#include "splitter_tree.h"
#include "../platform/windows/controls.h"

namespace {

HHOOK focus_hook = 0, key_hook = 0;

// Sends the focus notice up a chain until a window answers non-zero or a
// top-level window has had it.
void notify_chain(HWND from, WPARAM gaining, HWND* record) {
    for (HWND w = from; w; w = GetParent(w)) {
        if (SendMessageW(w, DKM_FOCUS, gaining, LPARAM(record))) break;
        if (!is_child_window(w)) break;
    }
}

LRESULT focus_proc(int code, WPARAM wp, LPARAM lp) {
    if (code == HCBT_SETFOCUS) {
        HWND record[3] = {HWND(wp), HWND(lp), 0};
        if (record[0]) notify_chain(record[0], 1, record);
        if (record[1] && IsWindow(record[1])) notify_chain(record[1], 0, record);
    }
    return CallNextHookEx(focus_hook, code, wp, lp);
}

LRESULT key_proc(int code, WPARAM wp, LPARAM lp) {
    bool down = !(uint32_t(lp) & 0x80000000u), repeat = uint32_t(lp) & 0x40000000u;
    if (code == HC_ACTION && wp == VK_TAB && down && !repeat && (GetKeyState(VK_CONTROL) & 0x8000) &&
        dock_ctrl_tab())
        return 1;
    return CallNextHookEx(key_hook, code, wp, lp);
}

}  // namespace

bool dock_window_active(HWND w, HWND focus) { return focus && (focus == w || IsChild(w, focus)); }

void dock_refresh_focus(HWND w) {
    for (; w; w = GetParent(w)) {
        if (docker_of_window(w)) PostMessageW(w, DKM_REPAINT_CAPTION, 0, 0);
        if (!is_child_window(w)) break;
    }
}

bool dock_ctrl_tab() {
    HWND w = GetFocus();
    while (w && !dock_is_docked(w)) w = is_child_window(w) ? GetParent(w) : 0;
    if (!w || SendMessageW(w, DKM_CTRL_TAB, 0, 0)) return false;
    HWND before = HWND(SendMessageW(GetParent(w), SPM_PREVIOUS_PANE, 0, LPARAM(w)));
    // in the first pane nothing moves and the key goes on to the window
    if (!before) return false;
    SetFocus(before);
    return true;
}

void dock_init() {
    dock_store_engine_install();
    dock_objects_install();
    splitter_dock_create = [](HWND host, int64_t key, const RECT* place, int flags) {
        return dock_create_in_host(host, uint32_t(key), place, uint32_t(flags));
    };
    if (!focus_hook) focus_hook = SetWindowsHookExW(WH_CBT, focus_proc, 0, 0);
    if (!key_hook) key_hook = SetWindowsHookExW(WH_KEYBOARD, key_proc, 0, 0);
    dock_caption_bitmap_load();
    dock_caption_fonts();
}

void dock_exit() {
    if (focus_hook) UnhookWindowsHookEx(focus_hook);
    if (key_hook) UnhookWindowsHookEx(key_hook);
    focus_hook = key_hook = 0;
    dock_caption_resources_free();
}
