// Print jobs of the development environment: an editor window or the
// session (the print dialog first), the object the cursor names, the
// functions of the current namespace, a list of named objects.
#pragma once
#include <cstdint>

#include "../platform/windows/winapi.h"

struct print_result;

// A job is under way: commands and callbacks refuse to run APL code.
bool printing_active();
// Prints edit window key (mode 11) or the session (mode 12, key 0): the
// pages printed, 0 when none was (told as "Cannot print object."), -1 when
// the job did not start or an error ended it (told in a message of its own).
int print_window(int key, int mode);
int print_object_at_cursor(HWND owner);
// Names each ended by a 0 and the list by a second one.
int print_object_list(HWND owner, const char16_t* names);
int print_namespace_functions(HWND owner);

// ---- tests ----
// What the last job laid out (its runs and page count).
const print_result& print_last_result();
// The progress dialog while a job prints its pages, else 0.
HWND print_progress_window();
