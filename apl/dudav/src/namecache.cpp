// The cache of name re-lookups by (name node, current tree): a method running
// in an instance looks each of its names up in the instance's tree by text.
#include "namecache.h"
#include "heap.h"

namespace name_cache_detail {
entry cache[SIZE];
}  // namespace name_cache_detail

namespace {
using name_cache_detail::cache;
// whether any entry was noted since the last flush: most frees then cost nothing
bool noted = false;
}  // namespace

void name_cache_note(pocket* symbol, word tree, pocket* found, uint64_t epoch) {
    if (epoch != g_code_epoch) return;
    cache[name_cache_detail::slot_of(symbol, tree)] = name_cache_detail::entry{symbol, tree, found, epoch};
    noted = true;
}

void name_cache_forget(pocket* node) {
    if (!noted) return;
    for (auto& e : cache)
        if (e.symbol == node || e.found == node) e = name_cache_detail::entry{};
}

void name_cache_flush() {
    if (!noted) return;
    for (auto& e : cache) e = name_cache_detail::entry{};
    noted = false;
}
