// Comparisons packed into Boolean bytes with AVX2 (float64 tests with AVX-512
// where offered): a block of elements is compared at once, its lane masks
// gathered into one 64-bit word, and the bits put in element order, so no
// result bit is built alone.
#include <immintrin.h>
#include <cmath>
#include <cstring>
#include "direct_lanes.h"

#define AVX2 __attribute__((target("avx2")))

namespace {

enum form { BOTH, LEFT_ONE, RIGHT_ONE };

AVX2 inline __m256i ld(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// Bit k of m is element k; in the result, element 8j+i is bit 7−i of byte j.
inline void store_bits(uint8_t* z, uint64_t m, uint8_t mask) {
    m = ((m >> 1) & 0x5555555555555555ull) | ((m & 0x5555555555555555ull) << 1);
    m = ((m >> 2) & 0x3333333333333333ull) | ((m & 0x3333333333333333ull) << 2);
    m = ((m >> 4) & 0x0F0F0F0F0F0F0F0Full) | ((m & 0x0F0F0F0F0F0F0F0Full) << 4);
    m ^= 0x0101010101010101ull * mask;
    memcpy(z, &m, 8);
}

// ---- integers: equal, or r > l (whose complement is l ≥ r) ----
template <class T, bool Ge> AVX2 inline __m256i int_test(__m256i a, __m256i b) {
    if constexpr (sizeof(T) == 1) return Ge ? _mm256_cmpgt_epi8(b, a) : _mm256_cmpeq_epi8(a, b);
    if constexpr (sizeof(T) == 2) return Ge ? _mm256_cmpgt_epi16(b, a) : _mm256_cmpeq_epi16(a, b);
    if constexpr (sizeof(T) == 4) return Ge ? _mm256_cmpgt_epi32(b, a) : _mm256_cmpeq_epi32(a, b);
}

template <class T, bool Ge, int F>
AVX2 inline __m256i int_lanes(const T* l, const T* r, uint64_t i, __m256i lv, __m256i rv) {
    return int_test<T, Ge>(F == LEFT_ONE ? lv : ld(l + i), F == RIGHT_ONE ? rv : ld(r + i));
}

// The test bits of the 32 elements from i.
template <class T, bool Ge, int F>
AVX2 inline uint32_t int_bits32(const T* l, const T* r, uint64_t i, __m256i lv, __m256i rv) {
    if constexpr (sizeof(T) == 1) {
        return uint32_t(_mm256_movemask_epi8(int_lanes<T, Ge, F>(l, r, i, lv, rv)));
    } else if constexpr (sizeof(T) == 2) {
        // Packing works within 128-bit halves; the permute restores element order.
        __m256i p = _mm256_packs_epi16(int_lanes<T, Ge, F>(l, r, i, lv, rv), int_lanes<T, Ge, F>(l, r, i + 16, lv, rv));
        return uint32_t(_mm256_movemask_epi8(_mm256_permute4x64_epi64(p, 0xD8)));
    } else {
        uint32_t b = 0;
        for (unsigned k = 0; k < 4; k++)
            b |= uint32_t(_mm256_movemask_ps(_mm256_castsi256_ps(int_lanes<T, Ge, F>(l, r, i + 8 * k, lv, rv))))
                 << (8 * k);
        return b;
    }
}

template <class T> AVX2 inline __m256i splat(T v) {
    if constexpr (sizeof(T) == 1) return _mm256_set1_epi8(v);
    if constexpr (sizeof(T) == 2) return _mm256_set1_epi16(v);
    if constexpr (sizeof(T) == 4) return _mm256_set1_epi32(v);
}

template <class T, bool Ge, int F>
AVX2 uint64_t int_run(const T* l, const T* r, uint8_t* z, uint64_t n, uint8_t mask) {
    const __m256i lv = splat<T>(*l), rv = splat<T>(*r);
    if (Ge) mask = uint8_t(~mask);  // the lanes hold r > l
    uint64_t i = 0;
    for (; i + 64 <= n; i += 64, z += 8) {
        uint64_t m = int_bits32<T, Ge, F>(l, r, i, lv, rv) | uint64_t(int_bits32<T, Ge, F>(l, r, i + 32, lv, rv)) << 32;
        store_bits(z, m, mask);
    }
    return i;
}

template <class T>
uint64_t int_compare(bool ge, const T* l, uint32_t la, const T* r, uint32_t ra, uint8_t* z, uint64_t n, uint8_t mask) {
    if (n < direct_lanes::FROM || !direct_lanes::available()) return 0;
    const int f = la == ra ? BOTH : la ? RIGHT_ONE : LEFT_ONE;
    if (ge) {
        if (f == BOTH) return int_run<T, true, BOTH>(l, r, z, n, mask);
        if (f == LEFT_ONE) return int_run<T, true, LEFT_ONE>(l, r, z, n, mask);
        return int_run<T, true, RIGHT_ONE>(l, r, z, n, mask);
    }
    if (f == BOTH) return int_run<T, false, BOTH>(l, r, z, n, mask);
    if (f == LEFT_ONE) return int_run<T, false, LEFT_ONE>(l, r, z, n, mask);
    return int_run<T, false, RIGHT_ONE>(l, r, z, n, mask);
}

// ---- float64, tolerant ----
// The element tests, lane by lane with the same operations in the same
// order, so every bit is the one the element test gives:
//   l = r:  l == r  or  |l − r| ≤ t × max(|l|, |r|)
//   l ≥ r:  l >= r  or  r − l ≤ t × max(r, −l)
// (max(x, y) here is x < y ? y : x, which is maxpd(y, x) with a NaN too).
template <bool Ge, int F>
AVX2 inline uint32_t f64_bits4(const double* l, const double* r, uint64_t i, __m256d lv, __m256d rv, __m256d t) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d a = F == LEFT_ONE ? lv : _mm256_loadu_pd(l + i);
    __m256d b = F == RIGHT_ONE ? rv : _mm256_loadu_pd(r + i);
    __m256d exact, near;
    if constexpr (Ge) {
        exact = _mm256_cmp_pd(a, b, _CMP_GE_OQ);
        __m256d m = _mm256_max_pd(_mm256_xor_pd(a, sign), b);
        near = _mm256_cmp_pd(_mm256_sub_pd(b, a), _mm256_mul_pd(t, m), _CMP_LE_OQ);
    } else {
        exact = _mm256_cmp_pd(a, b, _CMP_EQ_OQ);
        __m256d m = _mm256_max_pd(_mm256_andnot_pd(sign, b), _mm256_andnot_pd(sign, a));
        near = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(a, b)), _mm256_mul_pd(t, m), _CMP_LE_OQ);
    }
    return uint32_t(_mm256_movemask_pd(_mm256_or_pd(exact, near)));
}

// = without its exact test: where no NaN arises in a block, l = r gives
// |l − r| = 0 ≤ t × max(|l|, |r|), so the relative test alone gives every bit.
// Any NaN raises the invalid flag (a NaN element meets the maximum and the
// signalling comparison; ∞ − ∞ and 0 × ∞ make one), and then the block is
// done again by the full test. Two operations fewer a lane than f64_bits4.
template <int F>
AVX2 inline uint32_t f64_eq_bits4(const double* l, const double* r, uint64_t i, __m256d lv, __m256d rv, __m256d t) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d a = F == LEFT_ONE ? lv : _mm256_loadu_pd(l + i);
    __m256d b = F == RIGHT_ONE ? rv : _mm256_loadu_pd(r + i);
    __m256d m = _mm256_max_pd(_mm256_andnot_pd(sign, b), _mm256_andnot_pd(sign, a));
    __m256d near = _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(a, b)), _mm256_mul_pd(t, m), _CMP_NGT_US);
    return uint32_t(_mm256_movemask_pd(near));
}

// The test bits of the 64 elements from i: the full test, or (Quick) the
// relative test alone of =.
template <bool Ge, int F, bool Quick>
AVX2 inline uint64_t f64_bits64(const double* l, const double* r, uint64_t i, __m256d lv, __m256d rv, __m256d t) {
    uint64_t m = 0;
#pragma GCC unroll 16
    for (unsigned k = 0; k < 16; k++) {
        uint32_t b = Quick ? f64_eq_bits4<F>(l, r, i + 4 * k, lv, rv, t) : f64_bits4<Ge, F>(l, r, i + 4 * k, lv, rv, t);
        m |= uint64_t(b) << (4 * k);
    }
    return m;
}

// Whether = holds for every one of the 64 elements from i by a bound cheaper
// than its test: |l − r| ≤ t × |l| gives |l − r| ≤ t × max(|l|, |r|), the
// rounded product growing with its factor. The side that is one element (if
// any) takes the place of l, its bound q = t × |that element| made once. A
// NaN, or ∞ − ∞, fails the ordered comparison and leaves the block to the test.
template <int F>
AVX2 inline bool f64_eq_bound64(const double* l, const double* r, uint64_t i, __m256d lv, __m256d rv, __m256d t,
                                __m256d q) {
    const __m256d sign = _mm256_set1_pd(-0.0);
    __m256d all = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
#pragma GCC unroll 16
    for (unsigned k = 0; k < 16; k++) {
        __m256d a = F == LEFT_ONE ? lv : _mm256_loadu_pd(l + i + 4 * k);
        __m256d b = F == RIGHT_ONE ? rv : _mm256_loadu_pd(r + i + 4 * k);
        __m256d bound = F == BOTH ? _mm256_mul_pd(t, _mm256_andnot_pd(sign, a)) : q;
        all = _mm256_and_pd(all, _mm256_cmp_pd(_mm256_andnot_pd(sign, _mm256_sub_pd(a, b)), bound, _CMP_LE_OQ));
    }
    return _mm256_movemask_pd(all) == 15;
}

// Tuned: blocks given to the test straight away after one the bound did not
// settle, before the bound is tried again; data mostly unequal pay for the
// bound on one block in so many.
constexpr unsigned EQ_BOUND_REST = 32;

// The bits of the 64 elements from i: the full test, or (Quick) the bound of
// = and where it does not settle the block the relative test alone.
template <bool Ge, int F, bool Quick>
AVX2 inline uint64_t f64_block(const double* l, const double* r, uint64_t i, __m256d lv, __m256d rv, __m256d t,
                               __m256d q, unsigned& rest) {
    if constexpr (Quick) {
        if (rest) {
            rest--;
        } else {
            if (f64_eq_bound64<F>(l, r, i, lv, rv, t, q)) return ~uint64_t(0);
            rest = EQ_BOUND_REST;
            // The test reads the block afresh: holding the bound's loads for it spills them all.
            __asm__ volatile("" ::: "memory");
        }
    }
    return f64_bits64<Ge, F, Quick>(l, r, i, lv, rv, t);
}

// A vector that straddles two cache lines costs the load a second access, and
// on long vectors that shows against the memory's own speed; heap arrays begin
// on any word. So the blocks read from the 32-byte boundary below the first
// element of the side that is a vector (the left one when both are): the
// block for result word w starts k elements early, and the word joins the
// upper bits of its block to the lower bits of the next. Words [from, to) go
// to z; carry holds the bits of word from's block and comes back holding
// those of word to's. With k = 0 each word is its own block.
template <bool Ge, int F, bool Quick>
AVX2 uint64_t f64_words(const double* l, const double* r, __m256d lv, __m256d rv, __m256d t, __m256d q, unsigned k,
                        uint8_t* z, uint64_t from, uint64_t to, uint64_t carry, uint8_t mask) {
    unsigned rest = 0;
    if (k == 0) {
        for (uint64_t w = from; w < to; w++)
            store_bits(z + 8 * w, f64_block<Ge, F, Quick>(l, r, 64 * w, lv, rv, t, q, rest), mask);
        return carry;
    }
    for (uint64_t w = from; w < to; w++) {
        const uint64_t next = f64_block<Ge, F, Quick>(l, r, 64 * w + 64 - k, lv, rv, t, q, rest);
        store_bits(z + 8 * w, (carry >> k) | (next << (64 - k)), mask);
        carry = next;
    }
    return carry;
}

// Elements from the boundary below the vector side's first (0 to 3), or 0
// when the words are too few for a first and a last word of their own: those
// two read from the elements themselves, the blocks before the first and
// after the last reaching outside the arrays.
template <int F> inline unsigned f64_lead(const double* l, const double* r, uint64_t words) {
    if (words < 3) return 0;
    return unsigned(reinterpret_cast<uintptr_t>(F == LEFT_ONE ? r : l) >> 3) & 3;
}

template <bool Ge, int F>
AVX2 uint64_t f64_run(double tolerance, const double* l, const double* r, uint8_t* z, uint64_t n, uint8_t mask) {
    const __m256d lv = _mm256_set1_pd(*l), rv = _mm256_set1_pd(*r), t = _mm256_set1_pd(tolerance);
    const uint64_t words = n / 64;
    const unsigned k = f64_lead<F>(l, r, words);
    if (k == 0) {
        f64_words<Ge, F, false>(l, r, lv, rv, t, t, 0, z, 0, words, 0, mask);
        return words * 64;
    }
    store_bits(z, f64_bits64<Ge, F, false>(l, r, 0, lv, rv, t), mask);
    f64_words<Ge, F, false>(l, r, lv, rv, t, t, k, z, 1, words - 1, f64_bits64<Ge, F, false>(l, r, 64 - k, lv, rv, t),
                            mask);
    store_bits(z + 8 * (words - 1), f64_bits64<Ge, F, false>(l, r, 64 * (words - 1), lv, rv, t), mask);
    return words * 64;
}

// Tuned: elements between looks at the invalid flag; reading it waits for
// the block's arithmetic, and a block with a NaN is compared twice.
constexpr uint64_t EQ_FLAG_BLOCK = 4096;
constexpr unsigned CSR_FLAGS = 0x3F, CSR_INVALID = 0x01;

template <int F>
AVX2 uint64_t f64_eq_run(double tolerance, const double* l, const double* r, uint8_t* z, uint64_t n, uint8_t mask) {
    if (!(tolerance >= 0)) return f64_run<false, F>(tolerance, l, r, z, n, mask);
    const __m256d lv = _mm256_set1_pd(*l), rv = _mm256_set1_pd(*r), t = _mm256_set1_pd(tolerance);
    const __m256d q = _mm256_set1_pd(tolerance * std::fabs(F == LEFT_ONE ? *l : *r));
    const unsigned clear = _mm_getcsr() & ~CSR_FLAGS;
    const uint64_t words = n / 64;
    const unsigned k = f64_lead<F>(l, r, words);
    uint64_t w = 0, end = words, carry = 0;
    if (k) {
        store_bits(z, f64_bits64<false, F, false>(l, r, 0, lv, rv, t), mask);
        carry = f64_bits64<false, F, false>(l, r, 64 - k, lv, rv, t);
        w = 1;
        end = words - 1;
    }
    _mm_setcsr(clear);
    constexpr uint64_t BLOCK_WORDS = EQ_FLAG_BLOCK / 64;
    while (w < end) {
        const uint64_t from = w, carry_in = carry;
        w = end - w > BLOCK_WORDS ? w + BLOCK_WORDS : end;
        carry = f64_words<false, F, true>(l, r, lv, rv, t, q, k, z, from, w, carry_in, mask);
        if (_mm_getcsr() & CSR_INVALID) {
            carry = f64_words<false, F, false>(l, r, lv, rv, t, q, k, z, from, w, carry_in, mask);
            _mm_setcsr(clear);
        }
    }
    if (k) store_bits(z + 8 * end, f64_bits64<false, F, false>(l, r, 64 * end, lv, rv, t), mask);
    return words * 64;
}

// The same tests eight lanes at a time where AVX-512 is offered: each
// comparison gives its byte of the block's bits straight from a mask. The
// larger magnitude of = is one range instruction (the larger absolute value,
// sign cleared), which is the same value as the maximum of the two absolute
// values; a NaN gives 0 either way, its difference being a NaN.
#define AVX512 __attribute__((target("avx512f,avx512dq")))
template <bool Ge, int F>
AVX512 inline uint32_t f64_bits8(const double* l, const double* r, uint64_t i, __m512d lv, __m512d rv, __m512d t) {
    __m512d a = F == LEFT_ONE ? lv : _mm512_loadu_pd(l + i);
    __m512d b = F == RIGHT_ONE ? rv : _mm512_loadu_pd(r + i);
    __mmask8 exact, near;
    if constexpr (Ge) {
        exact = _mm512_cmp_pd_mask(a, b, _CMP_GE_OQ);
        __m512d neg = _mm512_castsi512_pd(_mm512_xor_si512(_mm512_castpd_si512(a), _mm512_set1_epi64(INT64_MIN)));
        __m512d m = _mm512_maskz_max_pd(0xFF, neg, b);  // the plain form warns of an unset source
        near = _mm512_cmp_pd_mask(_mm512_sub_pd(b, a), _mm512_mul_pd(t, m), _CMP_LE_OQ);
    } else {
        exact = _mm512_cmp_pd_mask(a, b, _CMP_EQ_OQ);
        __m512d m = _mm512_maskz_range_pd(0xFF, b, a, 0x0B);  // the plain form warns as above
        near = _mm512_cmp_pd_mask(_mm512_abs_pd(_mm512_sub_pd(a, b)), _mm512_mul_pd(t, m), _CMP_LE_OQ);
    }
    return uint32_t(exact | near);
}

template <bool Ge, int F>
AVX512 uint64_t f64_run8(double tolerance, const double* l, const double* r, uint8_t* z, uint64_t n, uint8_t mask) {
    const __m512d lv = _mm512_set1_pd(*l), rv = _mm512_set1_pd(*r), t = _mm512_set1_pd(tolerance);
    uint64_t i = 0;
    for (; i + 64 <= n; i += 64, z += 8) {
        uint64_t m = 0;
        for (unsigned k = 0; k < 8; k++) m |= uint64_t(f64_bits8<Ge, F>(l, r, i + 8 * k, lv, rv, t)) << (8 * k);
        store_bits(z, m, mask);
    }
    return i;
}
#undef AVX512

template <bool Ge, int F>
uint64_t f64_pick(double tolerance, const double* l, const double* r, uint8_t* z, uint64_t n, uint8_t mask) {
    if (direct_lanes::f64_eight_lanes) return f64_run8<Ge, F>(tolerance, l, r, z, n, mask);
    if constexpr (!Ge) return f64_eq_run<F>(tolerance, l, r, z, n, mask);
    return f64_run<Ge, F>(tolerance, l, r, z, n, mask);
}

}  // namespace

namespace direct_lanes {

bool f64_eight_lanes = (__builtin_cpu_init(), __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq"));

bool available() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

uint64_t compare_i8(bool ge, const int8_t* l, uint32_t la, const int8_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                    uint8_t mask) {
    return int_compare<int8_t>(ge, l, la, r, ra, z, n, mask);
}
uint64_t compare_i16(bool ge, const int16_t* l, uint32_t la, const int16_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                     uint8_t mask) {
    return int_compare<int16_t>(ge, l, la, r, ra, z, n, mask);
}
uint64_t compare_i32(bool ge, const int32_t* l, uint32_t la, const int32_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                     uint8_t mask) {
    return int_compare<int32_t>(ge, l, la, r, ra, z, n, mask);
}

uint64_t compare_f64(bool ge, double t, const double* l, uint32_t la, const double* r, uint32_t ra, uint8_t* z,
                     uint64_t n, uint8_t mask) {
    if (n < FROM || !available()) return 0;
    // The differences of values far apart or infinite may raise flags the
    // element tests would not (they stop at exact equality); a comparison
    // leaves the status as it found it.
    const unsigned status = _mm_getcsr();
    const int f = la == ra ? BOTH : la ? RIGHT_ONE : LEFT_ONE;
    uint64_t done;
    if (ge) {
        done = f == BOTH       ? f64_pick<true, BOTH>(t, l, r, z, n, mask)
               : f == LEFT_ONE ? f64_pick<true, LEFT_ONE>(t, l, r, z, n, mask)
                               : f64_pick<true, RIGHT_ONE>(t, l, r, z, n, mask);
    } else {
        done = f == BOTH       ? f64_pick<false, BOTH>(t, l, r, z, n, mask)
               : f == LEFT_ONE ? f64_pick<false, LEFT_ONE>(t, l, r, z, n, mask)
                               : f64_pick<false, RIGHT_ONE>(t, l, r, z, n, mask);
    }
    _mm_setcsr(status);
    return done;
}

}  // namespace direct_lanes
