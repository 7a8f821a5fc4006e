// A paste of text from outside (the terminal's bracketed paste) into an edit
// window at its caret.
#pragma once
#include <cstddef>
#include "edit_buffer.h"

// Inserts text at the caret as one undo step, a selection replaced: lines end
// at CR, LF or CR LF; the first is typed into the caret line, the caret
// line's rest comes after the last. Nothing in a read-only window.
void editor_paste_text(edit_text* t, const char32_t* text, size_t n);

// The paste waiting from the terminal goes into the window; false when none waits.
bool editor_paste_pending(edit_text* t);
