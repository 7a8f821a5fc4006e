// The session's window on the layer: the classes of the development windows
// (registered once at start-up), the session frame and its text pane, kept
// the size of the terminal's cells.
#pragma once
#include <cstdint>

// The window layer's handle and procedure types, without its key names
// (the terminal's key decoder has its own).
typedef uintptr_t HWND;
typedef intptr_t (*session_class_proc)(HWND, unsigned, uintptr_t, intptr_t);

// The "TavrelSessionForm" window; null until made and after it is destroyed.
// The pane is session_pane_window (gui/window_classes.h).
extern HWND session_frame;
HWND session_pane();

// Registers every development window's class under this interpreter's
// names; 1, or 0 as soon as one fails (start-up then ends with code 9).
int register_session_classes();
// The procedure of one of those classes (unset ones answer by the default
// procedure); a class registered already is registered again with it, while
// it has no windows. False for no such class or when it cannot be.
bool set_session_class_proc(const char16_t* base, session_class_proc proc);

// Makes the frame for rows by cols cells (either not above 0: the sizes the
// start-up read from "session_rows" and "session_cols"), its pane made by
// its creation. Ten failed tries end the program with code 8.
void create_session_window(int rows, int cols);
// The pane inside the frame, with the same ten tries.
HWND create_session_pane(HWND frame);
// Makes the new pane a target for text dragged in from elsewhere; the COM
// layer fills it.
extern void (*session_pane_drop_target_hook)(HWND pane);
// The terminal took a new size: frame and pane follow it.
void session_frame_fit(int rows, int cols);
// The frame's menu bar came or went: the pane keeps its cells.
void session_frame_refit();
// The frame's window size for rows by cols cells: the client wanted plus the
// frame, a vertical scroll bar and the 54 pixels of the two bands.
void session_frame_size(int rows, int cols, int* width, int* height);
// Destroys frame and pane (the session ends).
void session_frame_destroy();

// Class tests by the window's class name: a trace form pop-up (the name
// begins with "TavrelTraceFormPopup"), this interpreter's trace form, and
// its trace form or trace pane.
bool is_trace_form_popup(HWND w);
bool is_trace_form(HWND w);
bool is_trace_window(HWND w);

// What the frame's Close does (the exit question); unset, Close ends the
// session as )OFF does.
extern void (*session_frame_close_hook)(HWND frame);

// ---- tests ----
// Window creation and the way out, replaced by tests; the defaults are
// CreateWindowExW and leave_interpreter.
struct session_frame_services {
    HWND (*create)(uint32_t ex, const char16_t* cls, const char16_t* title, uint32_t style, int x, int y, int w,
                   int h, HWND parent);
    void (*leave)(unsigned code);
};
extern session_frame_services frame_services;
// The class base names in the order of registration.
int session_class_count();
const char16_t* session_class_base(int i);
