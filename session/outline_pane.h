// The outline tree pane of an edit frame: the members of a script as a tree
// (containers, functions, dfns, properties, fields), shown beside the text;
// choosing an item takes the caret to its first line.
#pragma once
#include <cstddef>
#include <string>
#include <vector>
#include "editor.h"
#include "outline_tree.h"

struct outline_pane_row {
    std::u32string text;  // indented by nesting, a kind mark before the name
    long line;            // the member's first line
    bool current;         // the innermost member that holds the caret
};
// The window's outline; with the option "AddClassHeaders" on, a method
// shown inside its class has the header and footer regions.
outline_items editor_window_outline(const edit_window* w);
// The pane's rows, in text order.
std::vector<outline_pane_row> editor_outline_pane_rows(edit_window* w);
// The first of the rows to show when `visible` fit: the pane scrolls only
// as far as keeps the caret's member in view, and no further than fills it.
size_t editor_outline_pane_top(edit_window* w, const std::vector<outline_pane_row>& rows, int visible);
// Shows or removes the pane.
void editor_toggle_outline_tree(edit_window* w);
// The pane's width in cells: "Editor\TreeSize" pixels (default 150) over
// the cell width in pixels.
int editor_outline_pane_cells(int cell_pixels);
// Chooses row i: the caret goes to its member's first line; false when
// there is no such row.
bool editor_outline_pane_select(edit_window* w, size_t i);
// The name a script window's caption shows: the member that holds the
// caret, qualified by its containers and the script's namespace ("ns.C.f");
// the window's name outside any member, for other kinds and for files.
std::u32string editor_caption_member(const edit_window* w);
