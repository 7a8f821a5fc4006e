// What the editor's object files share: the name lookup, the sink of a
// character array's lines, the fix through the machine and the link entry
// of a name.
#pragma once
#include <cstddef>
#include <cstdint>
#include "editobj.h"
#include "pocket.h"
#include "root.h"

// The node of the name in the current namespace; created when insert is set.
pocket* edit_name_node(const char32_t* s, size_t n, bool insert);
// Hands the characters of a simple character array, from..from+n, to the sink.
void edit_put_chars(edit_object_lines* out, pocket* a, uint64_t from, uint64_t n);
// ⎕FIX of the argument held in arg (taken over) with the namespace held in
// space current, as a call under its own recovery point; 0 or the error.
int edit_fix_through_machine(temps_node* arg, temps_node* space, edit_fix_result* result);
// The entry of the linked-items table for the node, nullptr when none, with
// the item's lines in the file (both 0: the whole file).
pocket* edit_link_entry_of(pocket* node, int64_t* first, int64_t* count);
// The lines a namespace's script keeps as its source, or 0.
word edit_script_lines_of(pocket* ns);
