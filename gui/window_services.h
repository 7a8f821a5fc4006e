// Small services around object windows: redraw with the background cache,
// rectangles remembered in window data slots, the window-state mark, and the
// deferred deletion of GDI objects handed to controls.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Invalidates the window (rectangle null: all of it); nothing for a null
// window. With erase the cached background is dropped and the next paint
// erases; without erase a cached background still makes it erase.
void window_mark_redraw(HWND w, const RECT* r, bool erase);
// BeginPaint after dropping the cached background.
HDC paint_begin_clean(HWND w, PAINTSTRUCT* ps);

// The client rectangle kept on the window (upkeep.cpp stores it): whether
// any of the four stored values is non-zero.
bool window_stored_client_rect(HWND w, RECT* out);

// The window-state mark: the previous value, -1 when none was set.
int window_state_mark(HWND w, int value);

// A rectangle saved on the window (owned by its slot).
void window_saved_rect_set(HWND w, const RECT& r);
const RECT* window_saved_rect_get(HWND w);   // null when none
void window_saved_rect_drop(HWND w);

// GDI objects (kind 0) and global memory blocks (kind 1) a control may
// still be using are deleted later: at most GDI_DEFERRED_MAX wait, the
// oldest going first when a new one comes.
constexpr int GDI_DEFERRED_MAX = 20;
void gdi_defer_delete(HANDLE h, int kind = 0);
int gdi_defer_flush();   // deletes every one, newest first; 0
int gdi_deferred_count();
