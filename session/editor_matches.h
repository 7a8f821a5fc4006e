// The search matches of an edit window's visible lines marked for the text
// being searched, as typing in a tool bar's search box asks.
#pragma once
#include <cstddef>

struct edit_window;

// Marks every match of the text in the window's visible rows (its old marks
// cleared), under the shared search options; rows whose marks changed are
// painted again.
void editor_highlight_matches(edit_window* w, const char32_t* text, size_t n);

// Every window marked again, or unmarked, after the highlight option changed.
void editor_rehighlight_all();
// Fills the highlight option's change hook.
void editor_matches_install();
