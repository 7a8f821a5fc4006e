// The debugger's tool windows that show the interpreter's state: the SI
// stack (a tree of the state indicator's lines) and the Token Pool.
#pragma once
#include <cstdint>
#include "dock.h"

struct text_walk;

extern HWND si_stack_window, token_pool_window, threads_window;   // null while there is none

// The docking manager's creation callbacks (keys 0x80000002, 0x80000400).
HWND si_stack_create(uint32_t key, dock_create_request* placement);
HWND token_pool_create(uint32_t key, dock_create_request* placement);
HWND threads_create(uint32_t key, dock_create_request* placement);
void threads_refresh();
// Chooses the thread's row without telling the window of a new selection.
void threads_select_thread(uint32_t thread);
void threads_show();
HWND threads_list();
void threads_window_install();

// The Debugger frame and its thread tabs.
extern HWND debugger_window;
HWND debugger_create(uint32_t key, dock_create_request* placement);
HWND debugger_tabs();
// The tracer container inside the Debugger; null without a Debugger.
HWND debugger_container();
void debugger_tab_add(uint32_t thread);
void debugger_tab_remove(uint32_t thread);
// Flags: 1 the Threads list, 2 the SI stack, 4 select the focus thread.
void debugger_refresh(int flags);
// Queued, several requests are one refresh with their flags together.
void debugger_post_refresh(int flags);
// A test's observer: told each refresh's flags; the program sets none.
extern void (*debugger_refresh_seen)(int flags);
void debugger_frame_install();
// Where a new tracer goes: the Debugger's container, the Debugger opened
// first when open is set; null without one.
HWND debugger_tracer_container(bool open);
// The Debugger, Threads, SI stack and Token Pool go (a switch to Morvane mode).
void debugger_windows_close();
// A Debugger left without tracers: floating it goes, docked it is minimised.
void debugger_close_if_empty();
// The chosen tab's thread; without a Debugger the interpreter's current thread.
uint32_t debugger_focus_thread();
// Whether w, inside the Debugger, is of a thread whose tab is not the chosen one.
bool debugger_tab_mismatch(HWND w);
// Brings a tracer of the Debugger to the top of its container, with the focus, painted at once.
void debugger_raise_tracer(HWND w);
void si_stack_refresh();
void token_pool_refresh();
void si_stack_show();
void token_pool_show();
// The SI stack's lines come from this walk (tests give their own).
extern int (*si_stack_walk)(text_walk* walk);
// The tree and the rich text inside the windows.
HWND si_stack_tree();
HWND token_pool_text();
// Registers the classes' procedures (start-up).
void debugger_windows_install();
