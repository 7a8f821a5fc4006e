// Hover tracking and the mouse events it and the shell give objects:
// MouseEnter, MouseLeave, tips after the mouse rests, MouseWheel,
// ContextMenu and DropFiles.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// The record whose address travels in lParam of the enter and leave messages.
struct hover_change {
    HWND about;        // the window the message is about
    HWND other;        // the window entered (leave) or left (enter)
    int32_t relation;  // window_relation with the other window first
};
constexpr unsigned GM_MOUSE_ENTERED = 2176, GM_MOUSE_LEFT = 2177, WM_NCMOUSEMOVE = 0x00A0;
// The wheel's twin: wParam delta << 16 | keys, lParam y << 16 | x (client).
constexpr unsigned GM_WHEEL_TWIN = 2228;
constexpr uintptr_t HOVER_TIP_TIMER = 1001;
constexpr unsigned HOVER_TIP_NEAR_MS = 100, HOVER_TIP_MS = 400;   // tuned: rest before a tip shows

// 6 same, 1 p is q's parent, 2 q is p's parent, 5 same parent (or both
// top-level), 3 p is an ancestor of q, 4 q of p, 0 otherwise or not windows.
int window_relation(HWND p, HWND q);
// The window under the cursor changed: 2177 to the one left, 2176 to the
// one entered (to the capture window when one has the mouse).
void hover_track(HWND under);
HWND hover_window();
// Follows the mouse through every message taken off the queue.
void hover_install();
// Set while an object is dragged: no MouseEnter, MouseLeave or tips.
extern bool hover_drag_in_progress;

// The object procedures' part: enter, leave, the tip timer, button downs,
// WM_CONTEXTMENU, WM_MOUSEWHEEL and WM_DROPFILES; true when taken (*result
// is the answer).
bool hover_object_message(HWND w, int object, int cls, unsigned msg, WPARAM wp, LPARAM lp, LRESULT* result);
// WM_DROPFILES: DropFiles with the dropped names (the drop handle is
// finished); whether a handler took it.
bool drop_files_taken(int object, WPARAM drop);
// Where DropFiles goes: gui_post_event (tests put their own here).
extern int (*drop_files_post)(int n, int event, uint64_t extra);
// Shows object's Tip in the TipField its TipObj names, under the cursor.
void object_show_tip(int object, HWND w);
// What the rested mouse calls: object_show_tip (tests put their own here).
extern void (*hover_show_tip)(int object, HWND w);
