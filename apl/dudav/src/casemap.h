// Simple one-to-one case mapping of Unicode characters, and the array
// routines that map runs of characters of each width.
#pragma once
#include <cstdint>

struct case_pair {
    uint32_t from, to;
};
// Below 256 by table; above, sorted pairs searched by halving.
extern const uint16_t case_upper_latin1[256];
extern const uint8_t case_lower_latin1[256];
extern const case_pair case_upper_pairs[];
extern const case_pair case_lower_pairs[];
extern const unsigned case_upper_pairs_count, case_lower_pairs_count;

uint32_t case_pair_lookup(const case_pair* pairs, unsigned count, uint32_t c);
inline uint32_t char_to_upper(uint32_t c) {
    return c < 256 ? case_upper_latin1[c] : case_pair_lookup(case_upper_pairs, case_upper_pairs_count, c);
}
inline uint32_t char_to_lower(uint32_t c) {
    return c < 256 ? case_lower_latin1[c] : case_pair_lookup(case_lower_pairs, case_lower_pairs_count, c);
}

// Maps n characters from source to destination (which may be the same
// place when the widths agree). Non-zero when a mapped character does not
// fit the destination's width; that character is then left as it was.
using case_map_kernel = int (*)(const void* source, void* destination, uint64_t n);
enum case_width : unsigned { CW_8_8, CW_16_16, CW_32_32, CW_8_16, CW_16_32 };
// [0 lower, 1 upper][width]
extern const case_map_kernel case_map_kernels[2][5];
