// Direct loops of = ≠ < ≤ ≥ > on integers, characters, float64, complex and
// decimal128: element tests packed into Boolean results. Each pair of
// functions shares one test; the second of the pair stores the complement.
// Integers and float64 compare whole blocks at once where the processor can.
#include "arith_direct.h"
#include <algorithm>
#include <cmath>
#include <type_traits>
#include "util.h"
#include "../../../kernels/direct_lanes.h"

namespace {

template <class T> struct eq_exact {
    bool operator()(T l, T r) const { return l == r; }
};
template <class T> struct le_exact {
    bool operator()(T l, T r) const { return l <= r; }
};
template <class T> struct ge_exact {
    bool operator()(T l, T r) const { return l >= r; }
};

// The tolerant tests read the tolerance registers, as the workers do too.
// They are the accessor loops' float_tolerant_eq and float_tolerant_ge,
// written out here so they inline: a call per element cost more than the test.
inline bool tolerant_eq_f64(double l, double r) {
    if (l == r) return true;
    return std::fabs(l - r) <= tolerance_float * std::max(std::fabs(l), std::fabs(r));
}
inline bool tolerant_ge_f64(double l, double r) {
    if (l >= r) return true;
    return r - l <= tolerance_float * std::max(r, -l);
}
struct eq_f64 {
    bool operator()(double l, double r) const { return tolerant_eq_f64(l, r); }
};
struct le_f64 {
    bool operator()(double l, double r) const { return tolerant_ge_f64(r, l); }
};
struct ge_f64 {
    bool operator()(double l, double r) const { return tolerant_ge_f64(l, r); }
};
struct eq_cmpx {
    bool operator()(const acc_complex& l, const acc_complex& r) const {
        return complex_tolerant_eq(l, r, tolerance_float);
    }
};
struct eq_dec {
    bool operator()(const decQuad& l, const decQuad& r) const {
        return dec128_tolerant_equal(&l, &r, &tolerance_decimal) != 0;
    }
};
struct le_dec {
    bool operator()(const decQuad& l, const decQuad& r) const { return dec_tolerant_ge(r, l, tolerance_decimal); }
};
struct ge_dec {
    bool operator()(const decQuad& l, const decQuad& r) const { return dec_tolerant_ge(l, r, tolerance_decimal); }
};

constexpr uint8_t SAME = 0, COMPLEMENT = 255;

// ---- whole blocks compared at once ----
// The lane kernels test equal or ≥; ≤ is ≥ with the sides swapped.
enum test_kind { EQ, GE, LE };

inline uint64_t lanes(bool ge, const int8_t* l, uint32_t la, const int8_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                      uint8_t mask) {
    return direct_lanes::compare_i8(ge, l, la, r, ra, z, n, mask);
}
inline uint64_t lanes(bool ge, const int16_t* l, uint32_t la, const int16_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                      uint8_t mask) {
    return direct_lanes::compare_i16(ge, l, la, r, ra, z, n, mask);
}
inline uint64_t lanes(bool ge, const int32_t* l, uint32_t la, const int32_t* r, uint32_t ra, uint8_t* z, uint64_t n,
                      uint8_t mask) {
    return direct_lanes::compare_i32(ge, l, la, r, ra, z, n, mask);
}
inline uint64_t lanes(bool ge, const double* l, uint32_t la, const double* r, uint32_t ra, uint8_t* z, uint64_t n,
                      uint8_t mask) {
    return direct_lanes::compare_f64(ge, tolerance_float, l, la, r, ra, z, n, mask);
}

template <class T, test_kind K>
inline uint64_t lanes_of(const T* l, uint32_t la, const T* r, uint32_t ra, uint8_t* z, uint64_t n, uint8_t mask) {
    if constexpr (K == LE) return lanes(true, r, ra, l, la, z, n, mask);
    return lanes(K == GE, l, la, r, ra, z, n, mask);
}

// n elements into the bytes from z by the element test; the last byte's
// unused bits are 0.
template <class T, class Test>
void pack_elements(const T* l, uint32_t la, const T* r, uint32_t ra, uint8_t* z, uint64_t n, uint8_t mask) {
    Test t;
    for (; n >= 8; n -= 8, l += 8 * la, r += 8 * ra) {
        unsigned b = 0;
        for (unsigned k = 0; k < 8; k++) b = (b << 1) | unsigned(t(l[k * la], r[k * ra]));
        *z++ = uint8_t(mask ^ b);
    }
    if (n) {
        unsigned b = 0;
        for (unsigned k = 0; k < n; k++) b = (b << 1) | unsigned(t(l[k * la], r[k * ra]));
        *z = uint8_t((mask ^ b) << (8 - n));
    }
}

template <class T, class Test, test_kind K> void packed_worker(parallel_work* w) {
    const T* l = static_cast<const T*>(w->left);
    const T* r = static_cast<const T*>(w->right);
    uint8_t* z = static_cast<uint8_t*>(w->result);
    const uint8_t mask = uint8_t(w->parameter);
    uint64_t done = lanes_of<T, K>(l, 1, r, 1, z, w->count, mask);
    pack_elements<T, Test>(l + done, 1, r + done, 1, z + done / 8, w->count - done, mask);
}

// The direct kernel: the lane blocks, then the element test for the rest.
// A call that starts inside a byte (an outer product row) takes the element
// loop throughout. Only the float tests are worth the workers.
template <class T, class Test, test_kind K> void packed_compare(uint8_t mask) {
    constexpr bool may_split = std::is_same_v<T, double>;
    if (result_offset % 8 != 0 || direct_count < direct_lanes::FROM || !direct_lanes::available())
        return direct_compare<T, Test>(mask, may_split);
    const uint32_t la = left_operand.is_array, ra = right_operand.is_array;
    const T* l = static_cast<const T*>(left_operand.data) + left_offset;
    const T* r = static_cast<const T*>(right_operand.data);
    uint8_t* z = direct_result_data() + result_offset / 8;
    const uint64_t n = direct_count;
    uint64_t done;
    if (may_split && la && ra && n >= parallel_threshold) {
        done = n & ~uint64_t(7);
        parallel_work w{packed_worker<T, Test, K>, l, sizeof(T) * 8, r, sizeof(T) * 8, z, 1, done, mask, 0, 0, 0};
        direct_parallel_run(&w);
    } else {
        done = lanes_of<T, K>(l, la, r, ra, z, n, mask);
    }
    pack_elements<T, Test>(l + done * la, la, r + done * ra, ra, z + done / 8, n - done, mask);
}

}  // namespace

// Characters come here too: the wchar records read their code units through
// the integer loop of the same width.
void direct_eq_i8() { packed_compare<int8_t, eq_exact<int8_t>, EQ>(SAME); }
void direct_eq_i16() { packed_compare<int16_t, eq_exact<int16_t>, EQ>(SAME); }
void direct_eq_i32() { packed_compare<int32_t, eq_exact<int32_t>, EQ>(SAME); }
void direct_eq_f64() { packed_compare<double, eq_f64, EQ>(SAME); }
void direct_eq_cmpx() { direct_compare<acc_complex, eq_cmpx>(SAME, true); }
void direct_eq_dec() { direct_compare<decQuad, eq_dec>(SAME, true); }
void direct_ne_i8() { packed_compare<int8_t, eq_exact<int8_t>, EQ>(COMPLEMENT); }
void direct_ne_i16() { packed_compare<int16_t, eq_exact<int16_t>, EQ>(COMPLEMENT); }
void direct_ne_i32() { packed_compare<int32_t, eq_exact<int32_t>, EQ>(COMPLEMENT); }
void direct_ne_f64() { packed_compare<double, eq_f64, EQ>(COMPLEMENT); }
void direct_ne_cmpx() { direct_compare<acc_complex, eq_cmpx>(COMPLEMENT, true); }
void direct_ne_dec() { direct_compare<decQuad, eq_dec>(COMPLEMENT, true); }

void direct_le_i8() { packed_compare<int8_t, le_exact<int8_t>, LE>(SAME); }
void direct_le_i16() { packed_compare<int16_t, le_exact<int16_t>, LE>(SAME); }
void direct_le_i32() { packed_compare<int32_t, le_exact<int32_t>, LE>(SAME); }
void direct_le_f64() { packed_compare<double, le_f64, LE>(SAME); }
void direct_le_dec() { direct_compare<decQuad, le_dec>(SAME, true); }
void direct_gt_i8() { packed_compare<int8_t, le_exact<int8_t>, LE>(COMPLEMENT); }
void direct_gt_i16() { packed_compare<int16_t, le_exact<int16_t>, LE>(COMPLEMENT); }
void direct_gt_i32() { packed_compare<int32_t, le_exact<int32_t>, LE>(COMPLEMENT); }
void direct_gt_f64() { packed_compare<double, le_f64, LE>(COMPLEMENT); }
void direct_gt_dec() { direct_compare<decQuad, le_dec>(COMPLEMENT, true); }

void direct_ge_i8() { packed_compare<int8_t, ge_exact<int8_t>, GE>(SAME); }
void direct_ge_i16() { packed_compare<int16_t, ge_exact<int16_t>, GE>(SAME); }
void direct_ge_i32() { packed_compare<int32_t, ge_exact<int32_t>, GE>(SAME); }
void direct_ge_f64() { packed_compare<double, ge_f64, GE>(SAME); }
void direct_ge_dec() { direct_compare<decQuad, ge_dec>(SAME, true); }
void direct_less_i8() { packed_compare<int8_t, ge_exact<int8_t>, GE>(COMPLEMENT); }
void direct_less_i16() { packed_compare<int16_t, ge_exact<int16_t>, GE>(COMPLEMENT); }
void direct_less_i32() { packed_compare<int32_t, ge_exact<int32_t>, GE>(COMPLEMENT); }
void direct_less_f64() { packed_compare<double, ge_f64, GE>(COMPLEMENT); }
void direct_less_dec() { direct_compare<decQuad, ge_dec>(COMPLEMENT, true); }
