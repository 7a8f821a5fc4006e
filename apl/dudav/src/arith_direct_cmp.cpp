// Direct loops of = ≠ < ≤ ≥ > on integers, characters, float64, complex and
// decimal128: element tests packed into Boolean results. Each pair of
// functions shares one test; the second of the pair stores the complement.
#include "arith_direct.h"
#include <algorithm>
#include <cmath>
#include "util.h"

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

}  // namespace

// Characters come here too: the wchar records read their code units through
// the integer loop of the same width.
void direct_eq_i8() { direct_compare<int8_t, eq_exact<int8_t>>(SAME, false); }
void direct_eq_i16() { direct_compare<int16_t, eq_exact<int16_t>>(SAME, false); }
void direct_eq_i32() { direct_compare<int32_t, eq_exact<int32_t>>(SAME, false); }
void direct_eq_f64() { direct_compare<double, eq_f64>(SAME, true); }
void direct_eq_cmpx() { direct_compare<acc_complex, eq_cmpx>(SAME, true); }
void direct_eq_dec() { direct_compare<decQuad, eq_dec>(SAME, true); }
void direct_ne_i8() { direct_compare<int8_t, eq_exact<int8_t>>(COMPLEMENT, false); }
void direct_ne_i16() { direct_compare<int16_t, eq_exact<int16_t>>(COMPLEMENT, false); }
void direct_ne_i32() { direct_compare<int32_t, eq_exact<int32_t>>(COMPLEMENT, false); }
void direct_ne_f64() { direct_compare<double, eq_f64>(COMPLEMENT, true); }
void direct_ne_cmpx() { direct_compare<acc_complex, eq_cmpx>(COMPLEMENT, true); }
void direct_ne_dec() { direct_compare<decQuad, eq_dec>(COMPLEMENT, true); }

void direct_le_i8() { direct_compare<int8_t, le_exact<int8_t>>(SAME, false); }
void direct_le_i16() { direct_compare<int16_t, le_exact<int16_t>>(SAME, false); }
void direct_le_i32() { direct_compare<int32_t, le_exact<int32_t>>(SAME, false); }
void direct_le_f64() { direct_compare<double, le_f64>(SAME, true); }
void direct_le_dec() { direct_compare<decQuad, le_dec>(SAME, true); }
void direct_gt_i8() { direct_compare<int8_t, le_exact<int8_t>>(COMPLEMENT, false); }
void direct_gt_i16() { direct_compare<int16_t, le_exact<int16_t>>(COMPLEMENT, false); }
void direct_gt_i32() { direct_compare<int32_t, le_exact<int32_t>>(COMPLEMENT, false); }
void direct_gt_f64() { direct_compare<double, le_f64>(COMPLEMENT, true); }
void direct_gt_dec() { direct_compare<decQuad, le_dec>(COMPLEMENT, true); }

void direct_ge_i8() { direct_compare<int8_t, ge_exact<int8_t>>(SAME, false); }
void direct_ge_i16() { direct_compare<int16_t, ge_exact<int16_t>>(SAME, false); }
void direct_ge_i32() { direct_compare<int32_t, ge_exact<int32_t>>(SAME, false); }
void direct_ge_f64() { direct_compare<double, ge_f64>(SAME, true); }
void direct_ge_dec() { direct_compare<decQuad, ge_dec>(SAME, true); }
void direct_less_i8() { direct_compare<int8_t, ge_exact<int8_t>>(COMPLEMENT, false); }
void direct_less_i16() { direct_compare<int16_t, ge_exact<int16_t>>(COMPLEMENT, false); }
void direct_less_i32() { direct_compare<int32_t, ge_exact<int32_t>>(COMPLEMENT, false); }
void direct_less_f64() { direct_compare<double, ge_f64>(COMPLEMENT, true); }
void direct_less_dec() { direct_compare<decQuad, ge_dec>(COMPLEMENT, true); }
