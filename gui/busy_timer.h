// The interrupt thread's window and its busy timer: armed around a guarded
// computation that may take long, the timer shows a cancel window on the
// interrupt thread, which answers while the interpreter thread computes.
#pragma once
#include "../platform/windows/winapi.h"

// The interrupt window's messages: a cancel window of the description in
// lParam, and the busy timer of lParam milliseconds (0 stops it).
constexpr unsigned IWM_CANCEL_WINDOW = 1127, IWM_BUSY_TIMER = 1128;

// Arms (ms) or stops (0) the busy timer; while it runs an interrupt is taken
// at once, and stopping clears what one left pending. Answers the interrupt
// window's timer id, 0 without an interrupt thread or window.
int busy_timer(unsigned ms);
// The interrupt thread's window, 0 while there is none.
HWND interrupt_window();
// The cancel window the busy timer showed, 0 while none is up.
HWND busy_cancel_window();
// Gives the interrupt thread its window and the core its busy timer.
void busy_timer_install();
