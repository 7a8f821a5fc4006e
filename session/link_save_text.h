// "Save as text in the workspace" for a window linked to a file: the text
// becomes a character vector under a name the user gives.
#pragma once
#include <string>
#include <vector>

struct edit_window;

// Asks "Name of variable to save as" and assigns the lines, joined by line
// feeds (a character vector's own separator), to that simple name in the
// current namespace; the variable holds no link, so later edits of it leave
// the file alone. False, with the window's message saying why, when no valid
// name is given or the name holds something other than a variable.
bool editor_save_as_text(edit_window* w, const std::vector<std::u32string>& lines);
