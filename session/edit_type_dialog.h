// CH, the edit-type dialog: a new name and a new kind for the window's object.
#pragma once
#include <cstdint>
#include <string>
#include "editor.h"

// The window's object becomes the name (unless it is empty, another window
// edits it, or its path does not lead through namespaces) and is fixed as
// the kind from now on; a changed kind marks the text modified, and a Class
// shows the outline tree. True when the name changed.
bool editor_change_type(edit_window* w, const std::u32string& name, uint32_t kind);
// Asks the kind (and, unless a function is involved, the name) and applies
// them; 1 when the dialog was answered, 0 cancelled.
int editor_edit_type_dialog(edit_window* w);
