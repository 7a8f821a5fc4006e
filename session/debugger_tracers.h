// The tracer frames of the Debugger: each trace window of the editor has one
// inside the Debugger's container, marked with the thread it traces, so that
// trace windows gather behind their threads' tabs.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// The thread a new tracer frame is marked with (the interpreter's current
// thread; tests give their own).
extern uint32_t (*tracer_frame_thread)();
// The tracer frame of the trace window with the key; null without one.
HWND tracer_frame_of_key(int key);
// The key of the trace window a tracer frame stands for; 0 for other windows.
int tracer_frame_key(HWND w);
// Registers the frame class and the editor's hook (start-up).
void debugger_tracers_install();
