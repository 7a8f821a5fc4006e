// Trace windows on the suspended functions of the stack.
#pragma once
#include <cstddef>
#include <cstdint>

// The "TRACE_ON_ERROR" setting: trace windows open when code stops.
bool trace_on_error_wanted();
// Opens the trace windows the newest stack level lacks; how many opened.
// Without focus the window that had the keys keeps them and the new
// windows wait behind it.
int tracer_open_on_error(bool focus = true);
// After an error: opens them once the trace-window settings allow it,
// asking first about a deep stack (or refusing one too deep to show), each
// time an error was reported since the last prompt; "Focus_trace_on_error"
// says whether they take the keys.
int tracer_open_after_error(bool remote_attached);
// The Threads window switched the session to the thread: its trace windows
// open, after the same question, now when it holds the session, else at
// its first prompt (the session's loop calls the second at every prompt).
void tracer_open_after_switch(uint32_t thread);
int tracer_open_at_switched_prompt(bool remote_attached);
// The Threads window switched to the thread: once, the prompt that holds the
// session hands it over, so the thread switched to prompts at once.
void tracer_switch_away_to(uint32_t thread);
bool tracer_take_switch_away();
// Fills the stack's window hooks.
void tracer_install();

// TC ER RM BH MA in the trace window with the key: false (a beep) when its
// frame may not go on from here (a step needs the frame on top).
bool tracer_request_resume(int key, int32_t code);
// BK (−1) and FD (+1) in the trace window with the key: its frame's line
// moves; false (a beep) when the frame is not the suspended one on top.
bool tracer_move_line(int key, int direction);
// HO: the trace window shows its frame's line again; false when its frame
// left the stack.
bool tracer_show_frame_line(int key);
// QT AB EP in the trace window with the key: true when the quit is asked
// for (EP only from the window of the newest frame that has one); false when
// the window's frame has left the stack.
bool tracer_request_quit(int key, int32_t code);
// Taken by the session while it waits at the prompt: the frame asked for
// leaves the stack and the machine goes back to the session (no return);
// returns (a beep) when it may not be quit.
bool tracer_quit_pending();
void tracer_take_quit();
// Requests made while code waits for other input than a line to run go.
void tracer_drop_requests();
// Taken by the session while it waits for a line: the line that lets the
// suspended code go on (with its step armed), or null when none is asked.
const char32_t* tracer_take_resume(size_t* n);
// TC on a session line about to run: the line stops before the first line
// of any defined function or named dfn it calls, with trace windows on the
// stack, as a step into from a trace window does.
void tracer_trace_next_line();
// Back at the session after code went on from a trace window: the windows
// follow the stack (moved lines, new frames, frames gone).
void tracer_after_resume();
// The state-indicator entry of a trace window's frame: whether it starts a
// stack level (a suspended function or dfn) and whether it is pendent
// (called and waiting for a call it made to end). Both false without one.
bool tracer_window_starts_level(int key);
bool tracer_window_pendent(int key);
