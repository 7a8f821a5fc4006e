// MsgBox, FileBox and BrowseBox: objects with no window of their own whose
// boxes run modally when ⎕DQ names them, the answer raised as their event.
#pragma once
#include <cstddef>

void modal_boxes_install();
// The filter list of FileBox n for the file dialog: description and pattern
// of each entry, each ended by a NUL, and one more NUL ("All Files (*.*)"
// with "*.*" when it has none). Kept until the next call.
const char16_t* filebox_filter_string(int n);

// (dq_frame.cpp) Box n has answered: it is taken out of every pending
// ⎕DQ of its thread once its answer has been dispatched, and is not shown
// again by those ⎕DQs.
void gui_dq_box_answered(int n);
// Whether n has answered in the innermost ⎕DQ.
bool gui_dq_box_is_answered(int n);
