// The search driver's answers in the form the search tests compare: for each
// probe the smallest table index of an equal item (or nt), and for a unique
// search each item's own index when it is kept (or n).
#pragma once
#include <cstdint>
#include "heap.h"
#include "search.h"
#include "search_state.h"

namespace test_support {

// hits_slot holds an int64 pocket of np items.
inline void first_hits(word* ts, word* ps, uint64_t cell, uint64_t nt, uint64_t np, word* hits_slot) {
    search_state.result_origin = 0;
    search_driver(SEARCH_INDEX_OF, ts, ps, cell, nt, np, hits_slot);
}

// The array in the slot searched against itself; hits_slot holds an int64
// pocket of n items.
inline void unique_marks(word* slot, uint64_t n, word* hits_slot) {
    temps_node bits;
    temps_push(&bits, pocket_alloc(ET_BOOLEAN, 1, n));
    search_driver(SEARCH_UNIQUE, slot, slot, 1, n, n, &bits.pocket);
    const uint8_t* b = static_cast<const uint8_t*>(pocket_data(as_pocket(bits.pocket)));
    int64_t* h = static_cast<int64_t*>(pocket_data(as_pocket(*hits_slot)));
    for (uint64_t j = 0; j < n; j++) h[j] = (b[j >> 3] >> (7 - (j & 7)) & 1) ? int64_t(j) : int64_t(n);
    temps_pop(&bits);
    release_slot(&bits.pocket);
}

}  // namespace test_support
