// The Explorer as a terminal view: its tree and list side by side, and the
// keys a user works it with there.
#pragma once
#include <cstdint>
#include <vector>
#include "layer_view.h"

// The view's rows: the tree on the left, the list on the right, a bar
// between; the selection of the pane that has the keys reversed, the other
// pane's in bold; the status bars below.
std::vector<layer_view_row> explorer_view_rows();
// Tab moves the keys between tree and list; Up and Down move the pane's
// selection (Space adds or drops a list item); Enter opens (a tree item
// opens or closes); F2 renames the list item asking for its new name;
// Delete deletes the chosen items. False for any other key.
bool explorer_view_code(int32_t code);
// Whether the list has the keys (else the tree).
bool explorer_view_list_has_keys();
