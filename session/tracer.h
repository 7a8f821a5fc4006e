// Trace windows on the suspended functions of the stack.
#pragma once

// The "TRACE_ON_ERROR" setting: trace windows open when code stops.
bool trace_on_error_wanted();
// Opens the trace windows the newest stack level lacks; how many opened.
int tracer_open_on_error();
// Fills the stack's window hooks.
void tracer_install();
