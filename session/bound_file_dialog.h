// The bound-file dialog: the version list of the file the next bind makes,
// edited in a form view and kept in the workspace with the bind options.
#pragma once
#include "../platform/windows/winapi.h"

// Shows the kept list (a list that is no n by 2 matrix of texts shows
// empty) for the kept bind kind; OK keeps the edited list (an empty one
// forgets it), Cancel keeps the old. 1 on OK, 0 otherwise.
int bound_file_dialog(HWND owner);
