// Element-wise AVX2 blocks of the direct loops that the compiler leaves
// scalar: int32 ⌈ ⌊ and the float64 quotient.
#include <immintrin.h>
#include "direct_lanes.h"

// Computes the leading part of an element-wise int32 maximum or minimum, or of a float64 quotient,
// in whole AVX2 blocks and answers how many elements it wrote. The entry points answer 0 when n is
// below FROM or available() says no; otherwise they choose the argument form once and run a loop
// compiled for it. Elements from the answer up to n are not written and remain for the caller.
#define AVX2 __attribute__((target("avx2")))

namespace {

enum form { BOTH, LEFT_ONE, RIGHT_ONE };

inline int form_of(uint32_t la, uint32_t ra) { return la == ra ? BOTH : la ? RIGHT_ONE : LEFT_ONE; }

AVX2 inline __m256i ld(const int32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }

// Each block is loaded whole before it is stored, so z may be l or r.
template <bool Max, int F> AVX2 uint64_t max_run(const int32_t* l, const int32_t* r, int32_t* z, uint64_t n) {
    // Both first elements are read whatever F is, so each pointer must be readable; they are taken
    // before the first store, so z may overlay the repeated element.
    const __m256i lv = _mm256_set1_epi32(*l), rv = _mm256_set1_epi32(*r);
    uint64_t i = 0;
    // Whole blocks only: n = 70 runs blocks at 0 and 32, and the answer 64 leaves 6 elements.
    for (; i + 32 <= n; i += 32) {
        __m256i v[4];
        for (unsigned k = 0; k < 4; k++) {
            __m256i a = F == LEFT_ONE ? lv : ld(l + i + 8 * k), b = F == RIGHT_ONE ? rv : ld(r + i + 8 * k);
            v[k] = Max ? _mm256_max_epi32(a, b) : _mm256_min_epi32(a, b);
        }
        for (unsigned k = 0; k < 4; k++) _mm256_storeu_si256(reinterpret_cast<__m256i*>(z + i + 8 * k), v[k]);
    }
    return i;
}

template <int F> AVX2 uint64_t divide_run(const double* l, const double* r, double* z, uint64_t n) {
    const __m256d lv = _mm256_set1_pd(*l), rv = _mm256_set1_pd(*r);
    uint64_t i = 0;
    for (; i + 16 <= n; i += 16) {
        __m256d v[4];
        for (unsigned k = 0; k < 4; k++) {
            __m256d a = F == LEFT_ONE ? lv : _mm256_loadu_pd(l + i + 4 * k);
            __m256d b = F == RIGHT_ONE ? rv : _mm256_loadu_pd(r + i + 4 * k);
            v[k] = _mm256_div_pd(a, b);
        }
        for (unsigned k = 0; k < 4; k++) _mm256_storeu_pd(z + i + 4 * k, v[k]);
    }
    return i;
}

}  // namespace

namespace direct_lanes {

uint64_t max_i32(bool max, const int32_t* l, uint32_t la, const int32_t* r, uint32_t ra, int32_t* z, uint64_t n) {
    if (n < FROM || !available()) return 0;
    // max adds 3, so the minimum uses cases 0 to 2 and the maximum 3 to 5; a maximum with a
    // repeated right side is 2 + 3 = 5, the default.
    switch (form_of(la, ra) + 3 * max) {
        case BOTH: return max_run<false, BOTH>(l, r, z, n);
        case LEFT_ONE: return max_run<false, LEFT_ONE>(l, r, z, n);
        case RIGHT_ONE: return max_run<false, RIGHT_ONE>(l, r, z, n);
        case 3 + BOTH: return max_run<true, BOTH>(l, r, z, n);
        case 3 + LEFT_ONE: return max_run<true, LEFT_ONE>(l, r, z, n);
        default: return max_run<true, RIGHT_ONE>(l, r, z, n);
    }
}

uint64_t divide_f64(const double* l, uint32_t la, const double* r, uint32_t ra, double* z, uint64_t n) {
    if (n < FROM || !available()) return 0;
    switch (form_of(la, ra)) {
        case BOTH: return divide_run<BOTH>(l, r, z, n);
        case LEFT_ONE: return divide_run<LEFT_ONE>(l, r, z, n);
        default: return divide_run<RIGHT_ONE>(l, r, z, n);
    }
}

}  // namespace direct_lanes
