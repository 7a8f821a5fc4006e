// ⍕¨ on a simple numeric vector by chunks of the vector.
#pragma once
#include <cstdint>

// Items per chunk for a vector of this element type; 0 for the types whose
// item texts have no bound here (they take the item-by-item road).
uint64_t format_each_chunk_size(unsigned type);
// Rarg, a simple numeric vector of at least one item whose type has a chunk
// size, is consumed; Rslt receives the nested vector of its items' texts, each
// a vector of 8-bit characters.
void format_each_vector();
