// New members of a script window: where the outline places a member of a
// kind, the lines it starts with, and their insertion as one undo step.
#pragma once
#include <string>
#include <vector>
#include "outline_tree.h"

// The row a new member of the kind goes to near the line: before the first
// member of that kind in the container holding the line, else the line
// itself (at least 1).
long editor_member_row(const outline_items& list, long line, unsigned kind);
// The lines of a new member of the kind (50, 56, 60, 61, 254, 255) with the
// header typed for it; *offset the line of it the caret goes to. Empty for
// another kind.
std::vector<std::u32string> editor_member_lines(unsigned kind, const std::u32string& header, long* offset);
// Inserts the lines before the row of the window at that table index as one
// undo step; the caret goes to row + offset. False when nothing went in.
bool editor_insert_text_at(int index, long row, const std::vector<std::u32string>& text, long offset);
// A new member of the kind whose header is the text, at the row the outline
// gives near the line (−1: the cursor row). rule: the placement's rule,
// passed on as the callers give it.
bool editor_open_at(int index, long line, const std::u32string& header, unsigned kind, int rule);
