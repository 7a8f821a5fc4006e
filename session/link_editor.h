// Edit windows on items linked to script files: the write-back after a fix,
// the caption naming the file, and the save questions on the session's
// question line.
#pragma once
#include <cstddef>
#include <string>

struct edit_window;

// " in <file>" for a window whose item is linked (the file alone for a
// character kind); empty when it is not.
std::u32string editor_link_caption(const edit_window* w);
// A window on a linked item keeps the reading of the file its text stands
// for (taken when it opens and when it writes the file): a write by another
// window since counts as a change of the file when this one is saved.
void editor_link_remember_reading(edit_window* w);
// Fills the editor's and the links' hooks.
void link_editor_install();
