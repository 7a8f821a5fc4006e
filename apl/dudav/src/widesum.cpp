// Exact sums of int8, int16 and int32 vectors into 128 bits, and the
// transpose of Boolean matrices whose lengths are multiples of 8.
#include <cstring>
#include <immintrin.h>
#include "reduce.h"
#include "root.h"

// Each block is summed in a lane type that cannot overflow for that block
// size, then folded into the 128-bit total once: no per-element test.
namespace {
// int8: a 32-bit lane takes 2^23 × 128 at most. Tuned: large enough that the
// fold is rare, small enough for the 32-bit lanes.
constexpr uint64_t INT8_BLOCK = uint64_t(1) << 23;
// int16: 65,520 × 32,768 stays below 2^31.
constexpr uint64_t INT16_BLOCK = 65520;
// int32: 64-bit lanes, 2^32 − 8 elements per block.
constexpr uint64_t INT32_BLOCK = 0xFFFFFFF8ull;

template <class T, class Lane, uint64_t Block>
__int128 block_sum(const T* d, uint64_t n) {
    __int128 total = 0;
    while (n) {
        uint64_t k = n < Block ? n : Block;
        Lane s = 0;
        for (uint64_t i = 0; i < k; i++) s += Lane(d[i]);
        total += s;
        d += k;
        n -= k;
    }
    return total;
}

wide_sum* store(wide_sum* dst, __int128 v) {
    dst->high = int64_t(v >> 64);
    dst->low = uint64_t(v);
    return dst;
}
}  // namespace

wide_sum* sum_int8_vec(wide_sum* dst, const int8_t* data, uint64_t n) {
    return store(dst, block_sum<int8_t, int32_t, INT8_BLOCK>(data, n));
}
wide_sum* sum_int16_vec(wide_sum* dst, const int16_t* data, uint64_t n) {
    return store(dst, block_sum<int16_t, int32_t, INT16_BLOCK>(data, n));
}
namespace {
// Sign-extended to 64-bit lanes, four running sums so the loop is bound by
// memory: each of the eight lanes takes an eighth of a block, far below 2^63.
__attribute__((target("sse4.1"))) __int128 int32_lanes(const int32_t* d, uint64_t n) {
    __int128 total = 0;
    while (n) {
        uint64_t k = n < INT32_BLOCK ? n : INT32_BLOCK, i = 0;
        __m128i a0 = _mm_setzero_si128(), a1 = a0, a2 = a0, a3 = a0;
        for (; i + 8 <= k; i += 8) {
            __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i));
            __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i + 4));
            a0 = _mm_add_epi64(a0, _mm_cvtepi32_epi64(x));
            a1 = _mm_add_epi64(a1, _mm_cvtepi32_epi64(_mm_srli_si128(x, 8)));
            a2 = _mm_add_epi64(a2, _mm_cvtepi32_epi64(y));
            a3 = _mm_add_epi64(a3, _mm_cvtepi32_epi64(_mm_srli_si128(y, 8)));
        }
        __m128i t = _mm_add_epi64(_mm_add_epi64(a0, a1), _mm_add_epi64(a2, a3));
        int64_t lanes[2];
        _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), t);
        total += __int128(lanes[0]) + lanes[1];
        for (; i < k; i++) total += d[i];
        d += k;
        n -= k;
    }
    return total;
}
}  // namespace

wide_sum* sum_int32_vec(wide_sum* dst, const int32_t* data, uint64_t n) {
    if (__builtin_cpu_supports("sse4.1")) return store(dst, int32_lanes(data, n));
    return store(dst, block_sum<int32_t, int64_t, INT32_BLOCK>(data, n));
}

uint64_t bits_transpose_8x8(uint64_t a) {
    static constexpr uint64_t mask[8] = {0x8040201008040201ull, 0x0080402010080402ull, 0x0000804020100804ull,
                                         0x0000008040201008ull, 0x0000000080402010ull, 0x0000000000804020ull,
                                         0x0000000000008040ull, 0x0000000000000080ull};
    uint64_t r = a & mask[0];
    for (int k = 1; k < 8; k++) r |= ((a >> (7 * k)) & mask[k]) | ((a & mask[k]) << (7 * k));
    return r;
}

namespace {
// Three perfect shuffles by bit deposit give the same block as the masks.
__attribute__((target("bmi2"))) uint64_t transpose_by_deposit(uint64_t a) {
    for (int round = 0; round < 3; round++)
        a = _pdep_u64(a >> 32, 0xAAAAAAAAAAAAAAAAull) | _pdep_u64(a & 0xFFFFFFFFu, 0x5555555555555555ull);
    return a;
}

template <uint64_t (*T8)(uint64_t)> void transpose_blocks() {
    pocket* a = as_pocket(Rarg.pocket);
    uint64_t rows = a->w[0], cols = a->w[1];
    pocket* z = pocket_alloc_matrix(ET_BOOLEAN, cols, rows);
    a = as_pocket(Rarg.pocket);
    const uint8_t* src = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* dst = static_cast<uint8_t*>(pocket_data(z));
    uint64_t in_row = cols / 8, out_row = rows / 8;
    for (uint64_t i = 0; i < in_row; i++)
        for (uint64_t j = 0; j < out_row; j++) {
            uint64_t b = 0;
            for (int k = 0; k < 8; k++) b = (b << 8) | src[(8 * j + k) * in_row + i];
            b = T8(b);
            for (int k = 0; k < 8; k++) dst[(8 * i + k) * out_row + j] = uint8_t(b >> (56 - 8 * k));
        }
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(z);
}
}  // namespace

void bool_matrix_transpose() { transpose_blocks<bits_transpose_8x8>(); }
void bool_matrix_transpose_pdep() { transpose_blocks<transpose_by_deposit>(); }
