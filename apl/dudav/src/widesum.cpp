// Exact sums of int8, int16, int32 and int64 vectors into 128 bits, and the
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

namespace {
// Elements before the first 64-byte boundary: taken one at a time, so that
// no vector load of the loop splits a cache line (exact sums, any order).
template <class T> uint64_t head_to_line(const T* d, uint64_t n) {
    uint64_t h = ((64 - (reinterpret_cast<uintptr_t>(d) & 63)) & 63) / sizeof(T);
    return h < n ? h : n;
}

// AVX2 has no one-instruction widening per 8 elements, so it sums in 32-bit
// lanes: each lane keeps the wrapped sum of its elements and the exact sum of
// their high halves (x >> 16, signed). The low halves' sum is then the
// difference modulo 2^32, exact while a lane takes at most 2^16 elements,
// and the lane's total is high × 2^16 + low: two additions and one shift per
// 8 elements, one load, and a fold to 64 bits once per block.
// Tuned: rounds of 32 elements per block; the four accumulators of a block
// meet in one lane, so 4 × rounds must stay at or below 2^16.
constexpr uint64_t INT32_HALVES_ROUNDS = 8192;
static_assert(4 * INT32_HALVES_ROUNDS <= 65536, "a lane's high halves must stay within 32 bits");
// Tuned: elements ahead of the loads that each round asks the cache for. With
// three vector operations a load the loop sees too few lines ahead for the
// processor's own prefetch to keep pace with the read.
constexpr uint64_t INT32_PREFETCH_AHEAD = 512;

__attribute__((target("avx2"))) __int128 int32_halves_avx2(const int32_t* d, uint64_t n) {
    __int128 total = 0;
    for (uint64_t h = head_to_line(d, n); h; h--, n--) total += *d++;
    while (n >= 32) {
        uint64_t rounds = n / 32 < INT32_HALVES_ROUNDS ? n / 32 : INT32_HALVES_ROUNDS;
        __m256i w0 = _mm256_setzero_si256(), w1 = w0, w2 = w0, w3 = w0, h0 = w0, h1 = w0, h2 = w0, h3 = w0;
        for (uint64_t r = 0; r < rounds; r++, d += 32) {
            _mm_prefetch(reinterpret_cast<const char*>(d + INT32_PREFETCH_AHEAD), _MM_HINT_T0);
            _mm_prefetch(reinterpret_cast<const char*>(d + INT32_PREFETCH_AHEAD + 16), _MM_HINT_T0);
            __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d));
            __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 8));
            __m256i x2 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 16));
            __m256i x3 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + 24));
            w0 = _mm256_add_epi32(w0, x0);
            w1 = _mm256_add_epi32(w1, x1);
            w2 = _mm256_add_epi32(w2, x2);
            w3 = _mm256_add_epi32(w3, x3);
            h0 = _mm256_add_epi32(h0, _mm256_srai_epi32(x0, 16));
            h1 = _mm256_add_epi32(h1, _mm256_srai_epi32(x1, 16));
            h2 = _mm256_add_epi32(h2, _mm256_srai_epi32(x2, 16));
            h3 = _mm256_add_epi32(h3, _mm256_srai_epi32(x3, 16));
        }
        n -= rounds * 32;
        __m256i w = _mm256_add_epi32(_mm256_add_epi32(w0, w1), _mm256_add_epi32(w2, w3));
        __m256i h = _mm256_add_epi32(_mm256_add_epi32(h0, h1), _mm256_add_epi32(h2, h3));
        __m256i low = _mm256_sub_epi32(w, _mm256_slli_epi32(h, 16));
        __m256i low64 = _mm256_add_epi64(_mm256_cvtepu32_epi64(_mm256_castsi256_si128(low)),
                                         _mm256_cvtepu32_epi64(_mm256_extracti128_si256(low, 1)));
        __m256i high64 = _mm256_add_epi64(_mm256_cvtepi32_epi64(_mm256_castsi256_si128(h)),
                                          _mm256_cvtepi32_epi64(_mm256_extracti128_si256(h, 1)));
        int64_t lo[4], hi[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), low64);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi), high64);
        for (int l = 0; l < 4; l++) total += __int128(lo[l]) + __int128(hi[l]) * 65536;
    }
    for (; n; n--) total += *d++;
    return total;
}

__attribute__((target("avx512f"))) __int128 int32_lanes_avx512(const int32_t* d, uint64_t n) {
    __int128 total = 0;
    for (uint64_t h = head_to_line(d, n); h; h--, n--) total += *d++;
    while (n) {
        uint64_t k = n < INT32_BLOCK ? n : INT32_BLOCK, i = 0;
        __m512i a0 = _mm512_setzero_si512(), a1 = a0, a2 = a0, a3 = a0;
        for (; i + 32 <= k; i += 32) {
            a0 = _mm512_add_epi64(a0, _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i))));
            a1 = _mm512_add_epi64(a1, _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 8))));
            a2 = _mm512_add_epi64(a2, _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 16))));
            a3 = _mm512_add_epi64(a3, _mm512_cvtepi32_epi64(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 24))));
        }
        total += _mm512_reduce_add_epi64(_mm512_add_epi64(_mm512_add_epi64(a0, a1), _mm512_add_epi64(a2, a3)));
        for (; i < k; i++) total += d[i];
        d += k;
        n -= k;
    }
    return total;
}

// int64 on AVX2: each element splits into its unsigned low and high 32-bit halves
// and its sign, x = high × 2^32 + low − sign × 2^64; the halves' 64-bit sums
// cannot overflow within a block of 2^31 elements.
constexpr uint64_t INT64_BLOCK = uint64_t(1) << 31;
// Tuned: elements ahead of the loads that each round of 8 asks the cache for,
// as for int32 above.
constexpr uint64_t INT64_PREFETCH_AHEAD = 256;

__int128 int64_plain(const int64_t* d, uint64_t n) {
    __int128 s = 0;
    for (uint64_t i = 0; i < n; i++) s += d[i];
    return s;
}

__int128 int64_fold(const uint64_t lo[], const uint64_t hi[], const uint64_t neg[], int lanes) {
    __int128 t = 0;
    for (int l = 0; l < lanes; l++) t += __int128(lo[l]) + (__int128(hi[l]) << 32) - (__int128(neg[l]) << 64);
    return t;
}

__attribute__((target("avx2"))) __int128 int64_halves_avx2(const int64_t* d, uint64_t n) {
    __int128 total = 0;
    for (uint64_t h = head_to_line(d, n); h; h--, n--) total += *d++;
    const __m256i low32 = _mm256_set1_epi64x(0xFFFFFFFF);
    while (n) {
        uint64_t k = n < INT64_BLOCK ? n : INT64_BLOCK, i = 0;
        __m256i l0 = _mm256_setzero_si256(), l1 = l0, h0 = l0, h1 = l0, s0 = l0, s1 = l0;
        for (; i + 8 <= k; i += 8) {
            _mm_prefetch(reinterpret_cast<const char*>(d + i + INT64_PREFETCH_AHEAD), _MM_HINT_T0);
            __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i));
            __m256i y = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i + 4));
            l0 = _mm256_add_epi64(l0, _mm256_and_si256(x, low32));
            l1 = _mm256_add_epi64(l1, _mm256_and_si256(y, low32));
            h0 = _mm256_add_epi64(h0, _mm256_srli_epi64(x, 32));
            h1 = _mm256_add_epi64(h1, _mm256_srli_epi64(y, 32));
            s0 = _mm256_add_epi64(s0, _mm256_srli_epi64(x, 63));
            s1 = _mm256_add_epi64(s1, _mm256_srli_epi64(y, 63));
        }
        uint64_t lo[4], hi[4], neg[4];
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(lo), _mm256_add_epi64(l0, l1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(hi), _mm256_add_epi64(h0, h1));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(neg), _mm256_add_epi64(s0, s1));
        total += int64_fold(lo, hi, neg, 4) + int64_plain(d + i, k - i);
        d += k;
        n -= k;
    }
    return total;
}

// AVX-512: the elements' sum wraps in 64-bit lanes, so it is known modulo
// 2^64, while their high halves (shifted with their sign) sum exactly; the
// low halves' sum, the difference, lies in [0, 2^64) for a block below 2^32
// elements, so the two give the exact total with one shift and one add more
// per vector than the bare read.
__attribute__((target("avx512f"))) __int128 int64_wrapped_avx512(const int64_t* d, uint64_t n) {
    __int128 total = 0;
    for (uint64_t h = head_to_line(d, n); h; h--, n--) total += *d++;
    while (n) {
        uint64_t k = n < INT64_BLOCK ? n : INT64_BLOCK, i = 0;
        __m512i a = _mm512_setzero_si512(), b = a, c = a, e = a, ha = a, hb = a;
        for (; i + 32 <= k; i += 32) {
            __m512i x = _mm512_loadu_si512(d + i), y = _mm512_loadu_si512(d + i + 8);
            __m512i z = _mm512_loadu_si512(d + i + 16), w = _mm512_loadu_si512(d + i + 24);
            a = _mm512_add_epi64(a, x);
            b = _mm512_add_epi64(b, y);
            c = _mm512_add_epi64(c, z);
            e = _mm512_add_epi64(e, w);
            ha = _mm512_add_epi64(ha, _mm512_add_epi64(_mm512_srai_epi64(x, 32), _mm512_srai_epi64(z, 32)));
            hb = _mm512_add_epi64(hb, _mm512_add_epi64(_mm512_srai_epi64(y, 32), _mm512_srai_epi64(w, 32)));
        }
        uint64_t wrapped = uint64_t(_mm512_reduce_add_epi64(_mm512_add_epi64(_mm512_add_epi64(a, b), _mm512_add_epi64(c, e))));
        int64_t high = _mm512_reduce_add_epi64(_mm512_add_epi64(ha, hb));
        uint64_t low = wrapped - (uint64_t(high) << 32);
        total += (__int128(high) << 32) + __int128(low) + int64_plain(d + i, k - i);
        d += k;
        n -= k;
    }
    return total;
}

int wide_road() {
    static const int road = __builtin_cpu_supports("avx512f") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
    return road;
}
}  // namespace

__int128 sum_int32_road(int road, const int32_t* data, uint64_t n) {
    if (road >= 2 && __builtin_cpu_supports("avx512f")) return int32_lanes_avx512(data, n);
    if (road >= 1 && __builtin_cpu_supports("avx2")) return int32_halves_avx2(data, n);
    if (__builtin_cpu_supports("sse4.1")) return int32_lanes(data, n);
    return block_sum<int32_t, int64_t, INT32_BLOCK>(data, n);
}

__int128 sum_int64_road(int road, const int64_t* data, uint64_t n) {
    if (road >= 2 && __builtin_cpu_supports("avx512f")) return int64_wrapped_avx512(data, n);
    if (road >= 1 && __builtin_cpu_supports("avx2")) return int64_halves_avx2(data, n);
    return int64_plain(data, n);
}

wide_sum* sum_int32_vec(wide_sum* dst, const int32_t* data, uint64_t n) {
    return store(dst, sum_int32_road(wide_road(), data, n));
}

__int128 sum_int64_vec(const int64_t* data, uint64_t n) { return sum_int64_road(wide_road(), data, n); }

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
