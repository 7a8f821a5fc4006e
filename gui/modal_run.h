// Dialog-like objects shown modally when a ⎕DQ names them: the routines the
// dialog classes register, and the modal run with the thread's other windows
// disabled around it.
#pragma once
#include "../platform/windows/winapi.h"

// Shows object n's dialog and returns when it is closed; owner is the window
// it belongs to (the root's window when there is none).
typedef void (*gui_modal_routine)(int n, HWND owner);
// Registered by the class that shows the dialog: MsgBox, FileBox and
// BrowseBox run through run_modal_object; a Menu (its popup) and a Locator
// run in place after the root window is brought to the top.
void gui_modal_routine_set(int cls, gui_modal_routine routine);

// Set while a routine of run_modal_object runs.
extern int gui_modal_dialog_running;

// Disables every Form window and the thread's dialog boxes, enables only the
// owner, runs the routine, then gives each window back the state it had.
void run_modal_object(int n, gui_modal_routine routine);
// The dequeued objects of a dialog class in scope are shown, in list order
// (⎕DQ's start and every resume after a callback).
void modal_dialogs_run(const int* objects, int count);
// ⎕DQ starts or resumes: the scope applied to the windows (on resuming, only
// when something it depends on changed), then the dialogs shown.
void modal_scope_begin(bool resumed = false);
