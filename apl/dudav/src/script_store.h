// Putting a function, or a namespace inside a script, fixed anew on its own
// back into the script it came from, so that the script's lines (⎕SRC, its window, a later fix of it)
// hold its new text.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"

// The lines (first, count) the function held in `node` has in the script of
// its namespace, when its definition keeps a source (a function fixed apart
// from the script keeps none), or when it is a dfn the script names there.
// False otherwise.
bool script_function_range(pocket* node, uint32_t* first, uint32_t* count);

// The script of the namespace `space` takes the lines held in text_slot (a
// nested vector of character vectors, the function's text as fixed) in place
// of lines first..first+count: between ∇ lines when the old ones were. Every
// namespace and function of the script and its outline move their later
// lines along; the function held in node takes the new lines as its source.
// A function that named itself anew takes them from the old name (held in
// old_slot), whose function is then one apart from the script. A linked
// script's entry in the linked-items table follows its new lines.
void script_store_function(pocket* space, uint32_t first, uint32_t count, word* text_slot, word* node_slot,
                           word* old_slot);

// A namespace inside a script, fixed anew on its own (held in fixed_slot, its
// source the window's text whole), goes back into the script of the
// outermost namespace held in top_slot, whose lines (held in old_slot) had it
// at first..first+count, `level` blocks deep: the script takes the new text
// in place of the block, its outline the fixed namespace's entries, and
// every namespace and function of both take the new lines, moved as the
// lines moved. A linked script's entry follows its new lines. False, and
// nothing changed, when the records are not those.
bool script_store_namespace(word* top_slot, word* old_slot, word* fixed_slot, uint32_t first, uint32_t count,
                            uint32_t level);

// The script of the namespace defines the name in it (a namespace, class,
// function or dfn `level` blocks deep, within the namespace's lines).
bool script_defines(pocket* ns, const char32_t* name, size_t n, uint64_t level);
