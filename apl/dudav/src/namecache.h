// The cache of name re-lookups: which node of the current tree a function's
// name stands for, kept until that node or the tree goes or the heap moves.
#pragma once
#include "pocket.h"

namespace name_cache_detail {
// Tuned: a method's names and the members it touches fit; a freed node costs
// a scan of every entry.
constexpr unsigned SIZE = 16;
struct entry {
    pocket* symbol;
    word tree;
    pocket* found;
    uint64_t epoch;
};
extern entry cache[SIZE];
inline unsigned slot_of(pocket* symbol, word tree) {
    word h = as_word(symbol) ^ (tree >> 3);
    return unsigned((h >> 4) ^ (h >> 9)) % SIZE;
}
}  // namespace name_cache_detail

// The node for `symbol` in `tree` when it is known, else nullptr. `epoch` is
// the heap's code epoch: a compaction moves every node and ends all answers.
inline pocket* name_cache_find(pocket* symbol, word tree, uint64_t epoch) {
    const name_cache_detail::entry& e = name_cache_detail::cache[name_cache_detail::slot_of(symbol, tree)];
    if (e.symbol == symbol && e.tree == tree && e.epoch == epoch) return e.found;
    return nullptr;
}
// Notes the lookup's answer; `epoch` is the heap's code epoch read before it.
void name_cache_note(pocket* symbol, word tree, pocket* found, uint64_t epoch);
// A node is freed: no answer may name it, as key or as result.
void name_cache_forget(pocket* node);
// A whole tree is freed.
void name_cache_flush();
