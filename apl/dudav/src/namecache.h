// The cache of name re-lookups: which node of the current tree a function's
// name stands for, kept until that node or the tree goes or the heap moves.
#pragma once
#include "pocket.h"

// The node for `symbol` in `tree` when it is known, else nullptr.
pocket* name_cache_find(pocket* symbol, word tree);
// Notes the lookup's answer; `epoch` is the heap's code epoch read before it.
void name_cache_note(pocket* symbol, word tree, pocket* found, uint64_t epoch);
// A node is freed: no answer may name it, as key or as result.
void name_cache_forget(pocket* node);
// A whole tree is freed.
void name_cache_flush();
