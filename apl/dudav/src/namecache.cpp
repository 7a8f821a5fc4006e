// The cache of name re-lookups by (name node, current tree): a method running
// in an instance looks each of its names up in the instance's tree by text.
#include "namecache.h"
#include "heap.h"

namespace {

// Tuned: a method's names and the members it touches fit; a freed node costs
// a scan of every entry.
constexpr unsigned NAME_CACHE_SIZE = 16;

struct entry {
    pocket* symbol;
    word tree;
    pocket* found;
    uint64_t epoch;
};
entry cache[NAME_CACHE_SIZE];

inline unsigned slot_of(pocket* symbol, word tree) {
    word h = as_word(symbol) ^ (tree >> 3);
    return unsigned((h >> 4) ^ (h >> 9)) % NAME_CACHE_SIZE;
}

}  // namespace

pocket* name_cache_find(pocket* symbol, word tree) {
    const entry& e = cache[slot_of(symbol, tree)];
    // a compaction moves every node: its epoch ends all answers at once
    if (e.symbol == symbol && e.tree == tree && e.epoch == g_code_epoch) return e.found;
    return nullptr;
}

void name_cache_note(pocket* symbol, word tree, pocket* found, uint64_t epoch) {
    if (epoch != g_code_epoch) return;
    cache[slot_of(symbol, tree)] = entry{symbol, tree, found, epoch};
}

void name_cache_forget(pocket* node) {
    for (entry& e : cache)
        if (e.symbol == node || e.found == node) e = entry{};
}

void name_cache_flush() {
    for (entry& e : cache) e = entry{};
}
