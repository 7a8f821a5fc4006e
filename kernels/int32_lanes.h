// int32 + − × eight lanes at a time (AVX2) with the overflow of a whole block
// found by one test; callers check int32_lanes_available() first.
#pragma once
#include <immintrin.h>
#include <cstdint>

namespace int32_lanes {

enum op { ADD, SUB, MUL };
// Which argument is a single element repeated against the other.
enum form { BOTH, LEFT_SINGLE, RIGHT_SINGLE };

inline bool available() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Below this count the element loops are as quick (tuned).
constexpr uint64_t FROM = 32;

__attribute__((target("avx2"))) inline __m256i load(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// The wrapped results in *z; a lane whose sign bit is set in the answer overflowed.
template <op O> __attribute__((target("avx2"))) inline __m256i lanes(__m256i a, __m256i b, __m256i* z) {
    if constexpr (O == ADD) {
        __m256i s = _mm256_add_epi32(a, b);
        *z = s;
        return _mm256_and_si256(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
    } else if constexpr (O == SUB) {
        __m256i d = _mm256_sub_epi32(a, b);
        *z = d;
        return _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(a, d));
    } else {
        // A 64-bit product fits 32 bits when adding 2^31 leaves its high half
        // zero; the even and odd lanes are multiplied apart.
        const __m256i bias = _mm256_set1_epi64x(0x80000000ll);
        __m256i even = _mm256_add_epi64(_mm256_mul_epi32(a, b), bias);
        __m256i odd = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), bias);
        *z = _mm256_mullo_epi32(a, b);
        __m256i high = _mm256_srli_epi64(_mm256_or_si256(even, odd), 32);
        return _mm256_sub_epi64(_mm256_setzero_si256(), high);  // a nonzero high half turns negative
    }
}

// Elements 0 to count−1, 32 to a test; 1 as soon as a block overflowed (the
// result is then partly written and is to be abandoned), else 0. The tail
// goes to the caller's element loop: the count handled is left in *done.
template <op O, form F>
__attribute__((target("avx2"))) uint32_t run(uint64_t count, const int32_t* l, const int32_t* r, int32_t* z,
                                              uint64_t* done) {
    const __m256i ls = _mm256_set1_epi32(F == LEFT_SINGLE ? *l : 0);
    const __m256i rs = _mm256_set1_epi32(F == RIGHT_SINGLE ? *r : 0);
    uint64_t i = 0;
    for (; i + 32 <= count; i += 32) {
        __m256i bad = _mm256_setzero_si256();
        for (uint64_t j = i; j < i + 32; j += 8) {
            __m256i a = F == LEFT_SINGLE ? ls : load(l + j);
            __m256i b = F == RIGHT_SINGLE ? rs : load(r + j);
            __m256i w;
            bad = _mm256_or_si256(bad, lanes<O>(a, b, &w));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + j), w);
        }
        if (__builtin_expect(_mm256_movemask_ps(_mm256_castsi256_ps(bad)) != 0, 0)) return 1;
    }
    *done = i;
    return 0;
}

}  // namespace int32_lanes
