// What the object list looked up last: the namespace of its path and an
// index of that namespace's names, good while the trees and the heap stand
// still.
#pragma once
#include <cstddef>

struct pocket;

// explorer_space_at, answered from the last walk while nothing it went
// through has changed.
pocket* explorer_memo_space(const char16_t* path);
// explorer_name_in, answered from the index while it holds for the space.
pocket* explorer_memo_name(pocket* space, const char16_t* name);
// Indexes every name of the space from one walk of its tree.
void explorer_memo_index(pocket* space);
