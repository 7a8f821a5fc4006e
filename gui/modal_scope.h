// ⎕DQ's modal scope: while a ⎕DQ runs, only the objects it was given and
// their descendants take input; the thread's other windows are disabled and
// their events stay queued until it ends. Also the focus defaults.
#pragma once
#include "pocket.h"

// The objects of the innermost ⎕DQ of the running thread (the root as 1):
// how many, or -1 when no ⎕DQ runs (dq_frame.cpp).
int gui_innermost_dq(int* objects, int cap);
// Whether the object is in the innermost ⎕DQ's scope (always, with no ⎕DQ).
bool gui_in_modal_scope(int n);
// The same, given what gui_innermost_dq answered (for many objects at once).
bool gui_in_modal_scope_of(int n, const int* objects, int count);
// The windows of the running thread's objects enabled by Active within the
// scope and disabled outside it; run as a ⎕DQ starts, resumes and ends.
void modal_scope_apply();
// Leaving a modal state: the windows disabled for it enabled again as the
// scope says, and the focus saved for it given back when asked.
void restore_gui_after_modal(bool restore_focus);
// The same, skipped when nothing it depends on has changed since it last ran.
void modal_scope_refresh();
// Both given what gui_innermost_dq answered; whether a pass ran (a pass may
// run code that changes the innermost ⎕DQ).
bool modal_scope_apply_given(const int* objects, int count);
bool modal_scope_refresh_given(const int* objects, int count);
// The default processing of GotFocus (the focus moves to a visible, enabled
// object) and of GetFocus (the name of the object that has it); *handled
// set when the event is one of them.
pocket* gui_focus_default(int n, int event, int* handled);
