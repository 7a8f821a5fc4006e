// Trace windows on the suspended functions of the stack.
#pragma once
#include <cstddef>
#include <cstdint>

// The "TRACE_ON_ERROR" setting: trace windows open when code stops.
bool trace_on_error_wanted();
// Opens the trace windows the newest stack level lacks; how many opened.
int tracer_open_on_error();
// Fills the stack's window hooks.
void tracer_install();

// TC ER RM BH MA in the trace window with the key: false (a beep) when its
// frame may not go on from here (a step needs the frame on top).
bool tracer_request_resume(int key, int32_t code);
// Taken by the session while it waits for a line: the line that lets the
// suspended code go on (with its step armed), or null when none is asked.
const char32_t* tracer_take_resume(size_t* n);
// Back at the session after code went on from a trace window: the windows
// follow the stack (moved lines, new frames, frames gone).
void tracer_after_resume();
