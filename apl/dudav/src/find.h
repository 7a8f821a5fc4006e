// Find (dyadic ⍷).
#pragma once
#include <cstdint>

void prim_find();  // Larg ⍷ Rarg into Rslt

// The best byte-search road this processor offers: 0 plain, 1 AVX2, 2 AVX-512.
int find_bytes_road();
// Sets the bit (first bit the high one of byte 0) of every start of the m
// pattern bytes in each of the rows of L bytes; out holds rows × L bits, all 0
// on entry. A road the processor lacks falls back to the next below.
void find_bytes(int road, const uint8_t* p, uint64_t m, const uint8_t* text, uint64_t rows, uint64_t L,
                uint8_t* out);
