// The type-pair hash kernels: searches where float64 meets float64, 1-, 2-
// or 4-byte integers or Booleans, through a table of prime size whose keys
// drop low mantissa bits so that tolerantly equal values share a key with
// one of the two ends of a probe's tolerance window.
#pragma once
#include <cstdint>
#include "pocket.h"

// The tag in a type-pair table's last word.
constexpr int64_t PAIR_TABLE_TAG = 164;
// Tuned: with fewer mantissa bits left in a key (a tolerance near 2*¯10)
// a bucket would span whole binades, so such searches go the sorted way.
constexpr int PAIR_MIN_MANTISSA_BITS = 4;

// One search of the driver (search.h) by the kernel of the arguments' raw
// element types and the record's tolerance, writing the mode's answer into
// the pocket in out_slot; the table is kept for a bound or marked table
// argument and reused while the tolerance stays. 0 when no kernel serves the
// types (nothing is then done).
int pair_search(int mode, word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot);

// A kept table brought up to date for its array grown by appending (items
// from first_new are new); 0 when it cannot take them (it is then dropped).
int pair_table_extend(pocket* table, pocket* grown, uint64_t first_new);

// The slot count for n table items: the smallest prime above 2*k, k the bit
// length of 2n but at least 10.
uint64_t pair_slots_for(uint64_t n);
// Entry k (0 to 61) of the size table.
uint64_t pair_table_size(uint64_t k);
// The key mask under tolerance t: all ones for 0; 0 when no mask serves.
uint64_t pair_key_mask(double t);
// The home slot of a value (a real one has im 0) in a table of slots slots.
uint64_t pair_home_slot(double re, double im, uint64_t slots);
