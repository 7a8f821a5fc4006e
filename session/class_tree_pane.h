// The outline pane of a class script drawn from the class tree: the class,
// its groups and their members, as the pane's rows.
#pragma once
#include <string>
#include <vector>
#include "class_tree.h"
#include "outline_pane.h"

// The rows of the class tree of the outline (name: the script's name, its
// last part the class), every group open; the member holding the caret line
// is the current row.
std::vector<outline_pane_row> class_tree_pane_rows(const std::u32string& name, const outline_items& list, long caret);
