// The type-pair hash kernels: searches where a float64 or complex side meets
// float64, complex, 1-, 2- or 4-byte integers or Booleans, through a table
// of prime size. Real keys drop low mantissa bits so that tolerantly equal
// values share a key with one of the two ends of a probe's tolerance window;
// complex keys are cells of a grid scaled to the binade of the magnitude.
#pragma once
#include <cstdint>
#include "pocket.h"

// The tag in a type-pair table's last word.
constexpr int64_t PAIR_TABLE_TAG = 164;
// Tuned: with fewer mantissa bits left in a key (a tolerance near 2*¯10)
// a bucket would span whole binades, so such searches go the sorted way.
constexpr int PAIR_MIN_MANTISSA_BITS = 4;

// Searches run by the kernels since start-up (for tests and tuning).
extern uint64_t pair_kernel_runs;

// One search of the driver (search.h) by the kernel of the arguments' raw
// element types and the record's tolerance, writing the mode's answer into
// the pocket in out_slot; the table is kept for a bound or marked table
// argument and reused while the tolerance stays. 0 when no kernel serves the
// types (nothing is then done).
int pair_search(int mode, word* table_slot, word* probe_slot, uint64_t nt, uint64_t np, word* out_slot);

// The same table made to forget the items of its array that a drop leaves
// out, keep of them staying (the last ones when from_end is clear).
int pair_table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end);

// The slot count for n table items: the smallest prime above 2*k, k the bit
// length of 2n but at least 10.
uint64_t pair_slots_for(uint64_t n);
// Entry k (0 to 61) of the size table.
uint64_t pair_table_size(uint64_t k);
// The key mask under tolerance t: all ones for 0; 0 when no mask serves.
uint64_t pair_key_mask(double t);
// The grid of complex keys under tolerance t: a cell is 2*-g of its binade,
// g returned; 0 when no grid serves.
int pair_grid_bits(double t);
