// The int32 kernels of + − × that give up on the first signed overflow and
// restart the scalar function one type wider: the array kernels of the int32
// element routines and the single-value operations of the generic loops;
// eight lanes at a time where the processor has AVX2.
#include "kernels.h"
#include "arith.h"
#include <immintrin.h>

namespace {

enum op_kind { OP_ADD, OP_SUB, OP_MUL };

template <op_kind O> inline bool overflows(int32_t a, int32_t b, int32_t* z) {
    if constexpr (O == OP_ADD) return __builtin_add_overflow(a, b, z);
    if constexpr (O == OP_SUB) return __builtin_sub_overflow(a, b, z);
    return __builtin_mul_overflow(a, b, z);
}

// The wrapped value is stored before the restart, as the element routines expect.
template <op_kind O> inline void step(int32_t a, int32_t b, int32_t* z) {
    if (__builtin_expect(overflows<O>(a, b, z), 0)) scalar_overflow_restart();
}

// Elements count−1 down to 0: whole passes of eight, then the rest by falling
// into the same unrolled sequence at the step that leaves exactly k.
template <op_kind O, class GetA, class GetB>
inline void run_down(uint64_t count, GetA a, GetB b, int32_t* z) {
    uint64_t k = count;
    while (k >= 8) {
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
        k--; step<O>(a(k), b(k), &z[k]);
    }
    switch (k) {
    case 7: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 6: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 5: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 4: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 3: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 2: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    case 1: k--; step<O>(a(k), b(k), &z[k]); [[fallthrough]];
    default: break;
    }
}

// ---- blocks of eight lanes (AVX2) ----
// Each block is computed with wrapping arithmetic and stored; an overflow in
// any lane is gathered into one mask that is tested once per block, and then
// restarts as the element loop does (the partial result is abandoned, so the
// extra stored lanes are never seen).
constexpr uint64_t LANES = 8;

__attribute__((target("avx2"))) inline __m256i load(const int32_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Lanes whose sign bit is set overflowed.
template <op_kind O> __attribute__((target("avx2"))) inline __m256i lanes(__m256i a, __m256i b, __m256i* z) {
    if constexpr (O == OP_ADD) {
        __m256i s = _mm256_add_epi32(a, b);
        *z = s;
        return _mm256_and_si256(_mm256_xor_si256(a, s), _mm256_xor_si256(b, s));
    } else if constexpr (O == OP_SUB) {
        __m256i d = _mm256_sub_epi32(a, b);
        *z = d;
        return _mm256_and_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(a, d));
    } else {
        // The 64-bit products of the even and of the odd lanes fit 32 bits
        // when adding 2^31 leaves their high halves zero.
        const __m256i bias = _mm256_set1_epi64x(0x80000000ll);
        __m256i even = _mm256_add_epi64(_mm256_mul_epi32(a, b), bias);
        __m256i odd = _mm256_add_epi64(_mm256_mul_epi32(_mm256_srli_epi64(a, 32), _mm256_srli_epi64(b, 32)), bias);
        *z = _mm256_mullo_epi32(a, b);
        // High halves sit in the odd 32-bit lanes: any bit there is an overflow.
        __m256i high = _mm256_srli_epi64(_mm256_or_si256(even, odd), 32);
        return _mm256_sub_epi64(_mm256_setzero_si256(), high);  // nonzero → sign bit set
    }
}

template <op_kind O, bool ScalarLeft>
__attribute__((target("avx2"))) void run_avx2(uint64_t count, const int32_t* left, int32_t value,
                                              const int32_t* right, int32_t* z) {
    const __m256i v = _mm256_set1_epi32(value);
    uint64_t i = 0;
    // Blocks of 32 elements: four vectors, one test.
    for (; i + 4 * LANES <= count; i += 4 * LANES) {
        __m256i bad = _mm256_setzero_si256();
        for (uint64_t j = 0; j < 4 * LANES; j += LANES) {
            __m256i a = ScalarLeft ? v : load(left + i + j), b = load(right + i + j), r;
            bad = _mm256_or_si256(bad, lanes<O>(a, b, &r));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i + j), r);
        }
        if (__builtin_expect(_mm256_movemask_ps(_mm256_castsi256_ps(bad)) != 0, 0)) scalar_overflow_restart();
    }
    for (; i < count; i++) step<O>(ScalarLeft ? value : left[i], right[i], &z[i]);
}

bool avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// Below this count the element loop is as quick (tuned).
constexpr uint64_t VECTOR_FROM = 32;

}  // namespace

void int32_add_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_ADD, false>(count, left, 0, right, result);
    run_down<OP_ADD>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_add_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_ADD, true>(count, nullptr, value, array, result);
    run_down<OP_ADD>(count, [value](uint64_t) { return value; }, [array](uint64_t i) { return array[i]; }, result);
}
void int32_sub_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_SUB, false>(count, left, 0, right, result);
    run_down<OP_SUB>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_sub_array_scalar(uint64_t count, const int32_t* left, int32_t value, int32_t* result) {
    run_down<OP_SUB>(count, [left](uint64_t i) { return left[i]; }, [value](uint64_t) { return value; }, result);
}
void int32_sub_scalar_array(uint64_t count, int32_t value, const int32_t* right, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_SUB, true>(count, nullptr, value, right, result);
    run_down<OP_SUB>(count, [value](uint64_t) { return value; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_mul_arrays(uint64_t count, const int32_t* left, const int32_t* right, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_MUL, false>(count, left, 0, right, result);
    run_down<OP_MUL>(count, [left](uint64_t i) { return left[i]; }, [right](uint64_t i) { return right[i]; }, result);
}
void int32_mul_scalar_array(uint64_t count, int32_t value, const int32_t* array, int32_t* result) {
    if (count >= VECTOR_FROM && avx2()) return run_avx2<OP_MUL, true>(count, nullptr, value, array, result);
    run_down<OP_MUL>(count, [value](uint64_t) { return value; }, [array](uint64_t i) { return array[i]; }, result);
}

int32_t int32_add_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_ADD>(a, b, &z);
    return z;
}
int32_t int32_sub_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_SUB>(a, b, &z);
    return z;
}
int32_t int32_mul_checked(int32_t a, int32_t b) {
    int32_t z;
    step<OP_MUL>(a, b, &z);
    return z;
}
