// The development environment's active frame: the top-level window of the
// session or edit window last brought forward, remembered for whoever asks.
#pragma once
#include "../platform/windows/winapi.h"

// Makes the top-level window the active frame; 0 clears the record.
void frame_activate(HWND frame);
// The active frame, 0 when none is remembered or it has been destroyed.
HWND active_frame();
