// The one record of a running search: the modes and the numbered ways of
// searching, the type both arguments are compared in, the tolerance, the
// shape of the items and the gates of each way, filled by search_setup.
#pragma once
#include <cstdint>
#include "decquad.h"
#include "pocket.h"

// What a search computes; the table argument is ⍺ for ⍳ and ∪, ⍵ for the
// others, the array itself for unique.
enum search_mode : int {
    SEARCH_MEMBERSHIP = 0,
    SEARCH_INDEX_OF = 1,
    SEARCH_UNION = 2,
    SEARCH_INTERSECTION = 3,
    SEARCH_WITHOUT = 4,
    SEARCH_UNIQUE = 5,
    SEARCH_CELL_INDEX_OF = 6
};

// The ways of searching, numbered as a kept table records the one that built
// it. The driver tries them in the order direct-address, hash, type-pair,
// sorted; short arguments go to the small-argument kernels first.
enum search_strategy : int {
    STRATEGY_HASH = 0,
    STRATEGY_SORTED = 1,
    STRATEGY_DIRECT = 2,
    STRATEGY_TYPE_PAIR = 3,
    STRATEGY_SMALL = 4  // builds no table, so never kept
};

struct search_state_record {
    uint32_t cell_search;    // items are major cells of cell_length elements
    uint64_t cell_length;
    uint32_t result_origin;  // ⎕IO, added to every index
    uint32_t common_type;    // the type both sides are compared in
    uint32_t other_type;     // the side's type that is not common_type
    uint32_t exact;          // comparisons are exact (the tolerance is 0)
    int32_t tolerant;        // a floating type meets a nonzero tolerance: no plain hashing
    double tolerance;        // ⎕CT, or ⎕DCT as a double under ⎕FR 1287
    decQuad decimal_tolerance;
    int32_t loop_path_allowed;     // the small-argument kernels serve the pair
    int32_t direct_table_allowed;  // the table side's values can index a table
    int32_t direct_table_active;   // set while the direct-address way runs
};
extern search_state_record search_state;

// Fills the record for a table side of type left_type and a probe side of
// type right_type (their raw element types, ET_NESTED for nested arrays)
// searched by items of cell_length elements.
void search_setup(unsigned left_type, unsigned right_type, uint64_t cell_length);
// The same for two arrays; when a floating type takes part, floating arrays
// holding whole numbers are squeezed first (in place) so that they compare
// exactly.
void search_setup_arrays(pocket* left, pocket* right, uint64_t cell_length);
// The tolerance fields for comparing in type: ⎕CT, or ⎕DCT under ⎕FR 1287.
void load_comparison_tolerance(unsigned type);
// The type two element types are compared in: numbers widen, characters
// widen, every other pair (numbers with characters, nested, int64, rats,
// references) compares as nested. A float meeting a decimal compares as
// ⎕FR says.
unsigned search_common_type(unsigned right_type, unsigned left_type);
// Float64, complex or decimal.
inline bool search_floating_type(unsigned t) { return t == ET_FLOAT64 || t == ET_CMPX || t == ET_DECF_DPD; }
// Writes index v as item j of a result of the type the search chose for it.
inline void search_store_index(unsigned type, void* data, uint64_t j, int64_t v) {
    switch (type) {
    case ET_INT8: static_cast<int8_t*>(data)[j] = int8_t(v); break;
    case ET_INT16: static_cast<int16_t*>(data)[j] = int16_t(v); break;
    case ET_INT32: static_cast<int32_t*>(data)[j] = int32_t(v); break;
    case ET_INT64: static_cast<int64_t*>(data)[j] = v; break;
    default: static_cast<double*>(data)[j] = double(v); break;
    }
}
// The element type an array's items are searched as: ET_NESTED for a
// nested array.
unsigned search_type_of(pocket* p);
