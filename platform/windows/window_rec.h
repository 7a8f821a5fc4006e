// The records behind window handles, shared by the files of the window layer.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "winapi.h"
#include "controls.h"
#include "window_extras.h"

struct class_rec {
    std::u16string name;
    WNDCLASSW wc;
    std::vector<uint8_t> extra;
    uint16_t atom;
};

struct window_rec {
    HWND handle = 0;
    class_rec* cls = nullptr;
    WNDPROC proc = nullptr;
    uint64_t thread = 0;
    uint32_t style = 0, ex_style = 0;
    intptr_t id = 0, userdata = 0;
    uintptr_t instance = 0;
    HWND parent = 0;  // a child's parent, else the desktop
    HWND owner = 0;   // a top-level window's owner
    std::vector<HWND> children;  // z-order, top first
    RECT rect{};      // window rectangle: parent client coordinates (screen for top-level)
    RECT client{};    // client rectangle in the same coordinates
    RECT restore{};   // the rectangle to restore after a minimise or maximise
    std::u16string text;
    HANDLE font = 0;  // WM_SETFONT's, answered by WM_GETFONT
    HANDLE icons[2]{0, 0};  // WM_SETICON's small and big icons, answered by WM_GETICON
    std::vector<uint8_t> extra;
    bool visible = false;
    bool destroying = false;
    bool has_menu = false;
    bool update_pending = false, erase_pending = false;
    RECT update{};    // client coordinates
    bool frame_pending = false;  // the non-client area waits for WM_NCPAINT
    // The window's own scroll bars (WS_HSCROLL, WS_VSCROLL): min, max, page, pos, track.
    SCROLLINFO bars[2]{{sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}, {sizeof(SCROLLINFO), 0, 0, 100, 0, 0, 0}};
    bool bar_disabled[2]{false, false};
    bool restore_to_max = false;  // a minimised window that was maximised
    COLORREF layer_key = 0;
    uint8_t layer_alpha = 255;
    uint32_t layer_flags = 0;
    std::vector<uint32_t> surface;  // top-level windows: the whole window rectangle
    int surface_w = 0, surface_h = 0;
};

window_rec* window_of(HWND w);
window_rec* desktop_rec();
// Every thread that makes windows (the interrupt thread makes its own) puts
// them on the desktop's list: a list of children is changed under this lock
// and walked as a copy taken under it. A leaf lock: no procedure runs and
// nothing waits under it. A record is freed only after its handle, which is
// freed under the lock, so a record looked up under it lives until it is let go.
std::mutex& window_lists_lock();
std::vector<HWND> children_of(const window_rec* r);
// Runs read on w's record under the lock (false when w is no window): how
// a window that may be another thread's is read. read only copies fields out.
template <class F>
bool window_read(HWND w, F&& read) {
    std::lock_guard<std::mutex> hold(window_lists_lock());
    const window_rec* r = window_of(w);
    if (!r) return false;
    read(*r);
    return true;
}
// The top-level windows, top first, whose records pass the test, which runs
// under the lock (so it reads fields only): the records of other threads'
// windows are read this way, never through a copy of the list.
std::vector<HWND> top_levels_where(const std::function<bool(const window_rec&)>& test);
// Sends msg to the window's procedure on this thread (no queue).
LRESULT window_call(HWND w, unsigned msg, WPARAM wp, LPARAM lp);
// Whether the window is the desktop or one of its descendants' ancestors.
bool window_is_top_level(const window_rec* r);
// The non-client insets (left, top, right, bottom) of a style.
RECT window_nc_insets(uint32_t style, uint32_t ex_style, bool menu);
// Sends WM_NCPAINT to a visible window whose frame waits for it.
void window_paint_frame(HWND w);
// Resizes a top-level window's surface to its rectangle.
void window_surface_fit(window_rec* r);
// Moves the pixels of a part of w's client area (client coordinates) by
// (dx, dy) on its surface, what comes from outside the part left as it was;
// false, and nothing moved, when the part is not wholly shown or a child
// (unless it moves too) or a sibling over w lies on it.
bool window_move_pixels(HWND w, const RECT& area, int dx, int dy, bool with_children);
// Thread-side bookkeeping used by the window tree.
void messages_forget_window(HWND w);       // posted messages and timers of a dead window
void window_list_add(uint64_t thread, HWND w);
void window_list_remove(uint64_t thread, HWND w);
const std::vector<HWND>& window_list(uint64_t thread);
LRESULT hooks_call(int kind, int code, WPARAM wp, LPARAM lp);
void messages_reset();
// Dead keys (dead_keys.cpp): posts the characters of a key-down when a dead
// key is involved (true), and forgets the layout's dead keys.
bool translate_dead_key(const MSG* m, char16_t ch);
void dead_keys_reset();
LRESULT window_default_poschanged(HWND w, const WINDOWPOS* wp);
// The focus, active and capture windows of the program.
extern HWND focus_window, active_window, capture_window;
// The caret and cursor forget their state (with the windows).
void cursor_and_caret_reset();
void cursor_moved_to(int x, int y);
// A window was made or its WS_DISABLED bit changed (window_enable_changes).
void window_enable_changed();
// Called before a window with delayed clipboard formats is destroyed.
extern void (*clipboard_owner_destroying)(HWND w);
