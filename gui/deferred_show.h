// Windows shown together when the interpreter next waits: objects that ⎕WC
// makes or ⎕WS makes visible are remembered and shown at the next wait, so a
// form appears once, complete. Also the focus saved for a later restore.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Set while ⎕WC or ⎕WS runs: windows they would show wait instead.
extern int gui_show_deferring;
// While set, the remembered objects are dropped without being shown.
extern bool deferred_gui_suppressed;

// Remembers the object; its index in the list (shown at once, -1, when the
// list cannot be had at all).
int defer_show_object(int n);
// Whether the object waits to be shown.
bool gui_show_pending(int n);
// The object's window made to match its Visible: shown when it should be
// and is not (a window to hide was hidden by the property already).
void object_sync_visibility(int n, int flag);
// Shows what waits (newest first), then gives the focus back where it was
// saved or brings the focus's top-level window to the top.
void flush_deferred_gui(int focus);
void deferred_show_reset();
int deferred_show_count();   // tests

// The window shows now with the state its object asks for (gui_windows.cpp).
void gui_window_show_now(int n);

void save_focus(HWND w);
void clear_saved_focus();
// Only in the APL thread that saved it: a live, visible window without the
// focus gets it back. The saved focus is cleared in any case.
bool restore_saved_focus();
