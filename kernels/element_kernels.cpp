// The element kernels of + − × over int8, int16, int32 and float64 data and
// the constant table that names, per operation, form and type pair, the
// kernel and result type of a first try and of a wider second try.
#include <emmintrin.h>
#include <cstring>
#include <type_traits>
#include "int32_lanes.h"
#include "kernels.h"

namespace {

enum op_kind { OP_ADD, OP_SUB, OP_MUL };
// How a slot finds a result that does not fit: not at all, at the integer
// result width, or by the processor's sticky overflow flag.
enum test_kind { TEST_NONE, TEST_INT, TEST_FP };

template <class T> inline T load(const void* base, uint64_t i) {
    T v;
    memcpy(&v, static_cast<const char*>(base) + i * sizeof(T), sizeof(T));
    return v;
}
template <class T> inline void store(void* base, uint64_t i, T v) {
    memcpy(static_cast<char*>(base) + i * sizeof(T), &v, sizeof(T));
}

constexpr uint32_t MXCSR_OVERFLOW = 8;

inline void fp_overflow_clear() { _mm_setcsr(_mm_getcsr() & ~MXCSR_OVERFLOW); }
// The stores of the pass are done before the flag is read.
inline uint32_t fp_overflow_take() {
    __asm__ __volatile__("" ::: "memory");
    uint32_t csr = _mm_getcsr();
    if (!(csr & MXCSR_OVERFLOW)) return 0;
    _mm_setcsr(csr & ~MXCSR_OVERFLOW);
    return MXCSR_OVERFLOW;
}

// One element at the result width; false when an integer result does not fit.
template <op_kind O, test_kind T, class Z> inline bool element(Z a, Z b, Z* out) {
    if constexpr (T == TEST_INT) {
        if constexpr (O == OP_ADD) return !__builtin_add_overflow(a, b, out);
        if constexpr (O == OP_SUB) return !__builtin_sub_overflow(a, b, out);
        if constexpr (O == OP_MUL) return !__builtin_mul_overflow(a, b, out);
    } else if constexpr (sizeof(Z) == 8) {  // float64
        *out = O == OP_ADD ? a + b : O == OP_SUB ? a - b : a * b;
    } else {
        // Wider second tries hold every exact result.
        using W = int64_t;
        *out = Z(O == OP_ADD ? W(a) + W(b) : O == OP_SUB ? W(a) - W(b) : W(a) * W(b));
    }
    return true;
}

// Elements k−1 down to 0, eight to a pass; 1 on an integer overflow (the
// element that failed and those below it are not written).
template <op_kind O, kernel_form F, class L, class R, class Z, test_kind T>
inline uint32_t elements_down(uint64_t k, const void* left, const void* right, void* result) {
    const Z ls = F == KF_SV ? Z(load<L>(left, 0)) : Z();
    const Z rs = F == KF_VS ? Z(load<R>(right, 0)) : Z();
    auto one = [&](uint64_t i) -> bool {
        Z a = F == KF_SV ? ls : Z(load<L>(left, i));
        Z b = F == KF_VS ? rs : Z(load<R>(right, i));
        Z z;
        if (!element<O, T, Z>(a, b, &z)) return false;
        store<Z>(result, i, z);
        return true;
    };
    while (k >= 8) {
        for (int j = 1; j <= 8; j++)
            if (!one(k - j)) return 1;
        k -= 8;
    }
    while (k > 0) {
        if (!one(k - 1)) return 1;
        k--;
    }
    return 0;
}

template <op_kind O, kernel_form F, class L, class R, class Z, test_kind T>
uint32_t per_element(uint64_t count, const void* left, const void* right, void* result) {
    if constexpr (T == TEST_INT && sizeof(L) == 4 && sizeof(R) == 4 && sizeof(Z) == 4) {
        // int32 with int32: AVX2 blocks where there are any; an overflow
        // abandons the result here as well.
        if (count >= int32_lanes::FROM && int32_lanes::available()) {
            constexpr int32_lanes::op P = O == OP_ADD ? int32_lanes::ADD : O == OP_SUB ? int32_lanes::SUB : int32_lanes::MUL;
            constexpr int32_lanes::form G = F == KF_SV ? int32_lanes::LEFT_SINGLE
                                            : F == KF_VS ? int32_lanes::RIGHT_SINGLE
                                                         : int32_lanes::BOTH;
            uint64_t done = 0;
            auto* l = static_cast<const int32_t*>(left);
            auto* r = static_cast<const int32_t*>(right);
            auto* z = static_cast<int32_t*>(result);
            if (int32_lanes::run<P, G>(count, l, r, z, &done)) return 1;
            return elements_down<O, F, L, R, Z, T>(count - done, F == KF_SV ? l : l + done,
                                                   F == KF_VS ? r : r + done, z + done);
        }
    }
    if constexpr (T == TEST_FP) {
        fp_overflow_clear();
        elements_down<O, F, L, R, Z, T>(count, left, right, result);
        return fp_overflow_take();
    } else {
        return elements_down<O, F, L, R, Z, T>(count, left, right, result);
    }
}

// ---- 16-byte blocks ----
inline __m128i load128(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }
inline void store128(void* p, __m128i v) { _mm_storeu_si128(static_cast<__m128i*>(p), v); }

template <class A> inline __m128i broadcast(A v) {
    if constexpr (sizeof(A) == 1) return _mm_set1_epi8(char(v));
    else return _mm_set1_epi16(short(v));
}

// Same width with an overflow test: the wrapping and the saturating results
// agree in every lane, or the block overflowed.
template <op_kind O, class A> inline bool same_width_block(__m128i a, __m128i b, void* out) {
    __m128i wrap, sat, eq;
    if constexpr (sizeof(A) == 1) {
        wrap = O == OP_ADD ? _mm_add_epi8(a, b) : _mm_sub_epi8(a, b);
        sat = O == OP_ADD ? _mm_adds_epi8(a, b) : _mm_subs_epi8(a, b);
        eq = _mm_cmpeq_epi8(wrap, sat);
    } else {
        wrap = O == OP_ADD ? _mm_add_epi16(a, b) : _mm_sub_epi16(a, b);
        sat = O == OP_ADD ? _mm_adds_epi16(a, b) : _mm_subs_epi16(a, b);
        eq = _mm_cmpeq_epi16(wrap, sat);
    }
    if (_mm_movemask_epi8(eq) != 0xFFFF) return false;
    store128(out, wrap);
    return true;
}

// Twice the width, no test: each half of the block is sign-extended.
template <op_kind O, class A> inline void widening_block(__m128i a, __m128i b, void* out) {
    char* z = static_cast<char*>(out);
    if constexpr (sizeof(A) == 1) {
        __m128i al = _mm_srai_epi16(_mm_unpacklo_epi8(a, a), 8), ah = _mm_srai_epi16(_mm_unpackhi_epi8(a, a), 8);
        __m128i bl = _mm_srai_epi16(_mm_unpacklo_epi8(b, b), 8), bh = _mm_srai_epi16(_mm_unpackhi_epi8(b, b), 8);
        __m128i zl, zh;
        if constexpr (O == OP_ADD) zl = _mm_add_epi16(al, bl), zh = _mm_add_epi16(ah, bh);
        if constexpr (O == OP_SUB) zl = _mm_sub_epi16(al, bl), zh = _mm_sub_epi16(ah, bh);
        if constexpr (O == OP_MUL) zl = _mm_mullo_epi16(al, bl), zh = _mm_mullo_epi16(ah, bh);
        store128(z, zl);
        store128(z + 16, zh);
    } else if constexpr (O == OP_MUL) {
        // Full 32-bit products from the low and high halves of the 16-bit ones.
        __m128i lo = _mm_mullo_epi16(a, b), hi = _mm_mulhi_epi16(a, b);
        store128(z, _mm_unpacklo_epi16(lo, hi));
        store128(z + 16, _mm_unpackhi_epi16(lo, hi));
    } else {
        __m128i al = _mm_srai_epi32(_mm_unpacklo_epi16(a, a), 16), ah = _mm_srai_epi32(_mm_unpackhi_epi16(a, a), 16);
        __m128i bl = _mm_srai_epi32(_mm_unpacklo_epi16(b, b), 16), bh = _mm_srai_epi32(_mm_unpackhi_epi16(b, b), 16);
        __m128i zl = O == OP_ADD ? _mm_add_epi32(al, bl) : _mm_sub_epi32(al, bl);
        __m128i zh = O == OP_ADD ? _mm_add_epi32(ah, bh) : _mm_sub_epi32(ah, bh);
        store128(z, zl);
        store128(z + 16, zh);
    }
}

template <op_kind O> inline __m128d float_op(__m128d a, __m128d b) {
    if constexpr (O == OP_ADD) return _mm_add_pd(a, b);
    if constexpr (O == OP_SUB) return _mm_sub_pd(a, b);
    return _mm_mul_pd(a, b);
}

template <op_kind O, kernel_form F, class L, class R, class Z, test_kind T>
uint32_t blocks(uint64_t count, const void* left, const void* right, void* result) {
    // The argument with several elements sets the block length.
    using A = std::conditional_t<F == KF_SV, R, L>;
    constexpr uint64_t B = 16 / sizeof(A);
    if (count < B) return per_element<O, F, L, R, Z, T>(count, left, right, result);
    uint64_t k = count;
    if constexpr (sizeof(Z) == 8) {
        __m128d ls = _mm_set1_pd(F == KF_SV ? double(load<L>(left, 0)) : 0.0);
        __m128d rs = _mm_set1_pd(F == KF_VS ? double(load<R>(right, 0)) : 0.0);
        if constexpr (T == TEST_FP) fp_overflow_clear();
        const double* lp = static_cast<const double*>(left);
        const double* rp = static_cast<const double*>(right);
        double* zp = static_cast<double*>(result);
        for (; k >= B; k -= B) {
            __m128d a = F == KF_SV ? ls : _mm_loadu_pd(lp + k - B);
            __m128d b = F == KF_VS ? rs : _mm_loadu_pd(rp + k - B);
            _mm_storeu_pd(zp + k - B, float_op<O>(a, b));
        }
        elements_down<O, F, L, R, Z, T>(k, left, right, result);
        return T == TEST_FP ? fp_overflow_take() : 0;
    } else {
        // A single element narrower than the array is sign-extended to its lanes.
        __m128i ls = broadcast<A>(F == KF_SV ? A(load<L>(left, 0)) : A());
        __m128i rs = broadcast<A>(F == KF_VS ? A(load<R>(right, 0)) : A());
        for (; k >= B; k -= B) {
            __m128i a = F == KF_SV ? ls : load128(static_cast<const A*>(left) + (k - B));
            __m128i b = F == KF_VS ? rs : load128(static_cast<const A*>(right) + (k - B));
            if constexpr (sizeof(Z) == sizeof(A)) {
                if (!same_width_block<O, A>(a, b, static_cast<Z*>(result) + (k - B))) return 1;
            } else {
                widening_block<O, A>(a, b, static_cast<Z*>(result) + (k - B));
            }
        }
        return elements_down<O, F, L, R, Z, T>(k, left, right, result);
    }
}

// ---- the table ----
template <unsigned T> struct type_of;
template <> struct type_of<0> { using t = int8_t; };
template <> struct type_of<1> { using t = int16_t; };
template <> struct type_of<2> { using t = int32_t; };
template <> struct type_of<3> { using t = double; };

constexpr unsigned wider(unsigned a, unsigned b) { return a > b ? a : b; }

// Which slots have a block kernel: same-type pairs of int8, int16 and
// float64 element by element; a single element no wider than an int8 or
// int16 array; anything against a float64 array in the first try.
constexpr bool has_blocks(unsigned op, unsigned form, unsigned attempt, unsigned lt, unsigned rt) {
    unsigned arr = form == KF_SV ? rt : lt, single = form == KF_SV ? lt : rt;
    bool same_width_result = attempt == 0;
    if (op == OP_MUL && same_width_result && arr != 3) return false;  // no same-width products
    if (form == KF_VV) return lt == rt && (lt <= 1 || (lt == 3 && attempt == 0));
    if (arr == 3) return attempt == 0;
    return arr <= 1 && single <= arr;
}

template <unsigned I> constexpr kernel_descriptor entry() {
    constexpr unsigned rt = I % 4, lt = (I / 4) % 4, attempt = (I / 16) % 2, form = (I / 32) % 3, op = I / 96;
    using L = typename type_of<lt>::t;
    using R = typename type_of<rt>::t;
    constexpr unsigned first = wider(lt, rt);
    constexpr bool has_float = lt == 3 || rt == 3;
    if constexpr (attempt == 1 && has_float) {
        return kernel_descriptor{nullptr, 0};
    } else {
        constexpr unsigned zt = attempt == 0 ? first : first + 1;
        if constexpr (op == OP_MUL && attempt == 0 && lt == rt && lt <= 1) {
            return kernel_descriptor{nullptr, zt + 2};  // products of equal narrow types start wider
        } else {
            using Z = typename type_of<zt>::t;
            constexpr test_kind T = attempt == 1                        ? TEST_NONE
                                    : !has_float                        ? TEST_INT
                                    : (op == OP_MUL || (lt == 3 && rt == 3)) ? TEST_FP
                                                                        : TEST_NONE;
            constexpr op_kind O = op_kind(op);
            constexpr kernel_form F = kernel_form(form);
            if constexpr (has_blocks(op, form, attempt, lt, rt))
                return kernel_descriptor{blocks<O, F, L, R, Z, T>, zt + 2};
            else
                return kernel_descriptor{per_element<O, F, L, R, Z, T>, zt + 2};
        }
    }
}

}  // namespace

#define KERNEL_ENTRY(i) entry<(i)>()
#define KERNEL_ENTRIES_4(b) KERNEL_ENTRY(b), KERNEL_ENTRY(b + 1), KERNEL_ENTRY(b + 2), KERNEL_ENTRY(b + 3)
#define KERNEL_ENTRIES_16(b) \
    KERNEL_ENTRIES_4(b), KERNEL_ENTRIES_4(b + 4), KERNEL_ENTRIES_4(b + 8), KERNEL_ENTRIES_4(b + 12)
#define KERNEL_ENTRIES_96(b)                                                                       \
    KERNEL_ENTRIES_16(b), KERNEL_ENTRIES_16(b + 16), KERNEL_ENTRIES_16(b + 32), KERNEL_ENTRIES_16(b + 48), \
        KERNEL_ENTRIES_16(b + 64), KERNEL_ENTRIES_16(b + 80)

const kernel_descriptor kernel_descriptor_table[KERNEL_TABLE_SIZE] = {
    KERNEL_ENTRIES_96(0), KERNEL_ENTRIES_96(96), KERNEL_ENTRIES_96(192)};
