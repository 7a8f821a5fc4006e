// The language bar as one row of a terminal, above the session pane.
#pragma once
#include <string>

// The row while a bar exists: its elements' display texts in order, a blank
// element a gap; false when there is no bar.
bool langbar_row_text(std::u32string* out);
// Whether a bar exists, without asking the window (safe in a signal handler).
bool langbar_row_present();
