// Direct loops of + − × ⌈ ⌊ over typed contiguous data: the narrow integer
// sums that cannot overflow, int32 with a restart on overflow, float64,
// complex and decimal128 (those three may go to the worker threads).
#include "arith_direct.h"
#include <type_traits>
#include "../../../kernels/kernels.h"
#include "../../../kernels/direct_lanes.h"

namespace {

using cmpx = acc_complex;

// Narrow integers widen before the operation, so these never overflow.
template <class Out> struct add_as {
    // Both operands become Out before the operator runs, and the outer cast brings the promoted
    // int back to Out: int8 100 + 100 gives 200, which int16 holds though int8 could not.
    template <class T> Out operator()(T l, T r) const { return Out(Out(l) + Out(r)); }
};
// The widest int8 difference, ¯128 - 127 = ¯255, also fits int16.
template <class Out> struct sub_as {
    template <class T> Out operator()(T l, T r) const { return Out(Out(l) - Out(r)); }
};
// Twice the operand width holds the extreme product: ¯128 × ¯128 = 16384 in int16, ¯32768 × ¯32768
// = 1073741824 in int32.
template <class Out> struct mul_as {
    template <class T> Out operator()(T l, T r) const { return Out(Out(l) * Out(r)); }
};

struct add_cmpx {
    cmpx operator()(const cmpx& l, const cmpx& r) const { return cmpx{l.re + r.re, l.im + r.im}; }
};
struct sub_cmpx {
    cmpx operator()(const cmpx& l, const cmpx& r) const { return cmpx{l.re - r.re, l.im - r.im}; }
};
struct mul_cmpx {
    // The plain four-product formula, with no special treatment of infinities or NaN: (1+2i) ×
    // (3+4i) gives re 3-8 = ¯5 and im 4+6 = 10.
    cmpx operator()(const cmpx& l, const cmpx& r) const {
        return cmpx{l.re * r.re - l.im * r.im, l.re * r.im + l.im * r.re};
    }
};
struct add_dec {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dq_add(l, r); }
};
struct sub_dec {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dq_subtract(l, r); }
};
struct mul_dec {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dq_multiply(l, r); }
};

template <class T> struct max_int {
    T operator()(T l, T r) const { return l > r ? l : r; }
};
template <class T> struct min_int {
    T operator()(T l, T r) const { return l < r ? l : r; }
};
// Equal values, zeros of either sign included, give the left one.
struct max_f64 {
    // A comparison with NaN is false, so a NaN on either side also yields the left operand: a left
    // NaN stays, a right one is dropped. Swapping the sides can therefore change the result.
    double operator()(double l, double r) const { return l < r ? r : l; }
};
struct min_f64 {
    double operator()(double l, double r) const { return l > r ? r : l; }
};
struct max_dec {
    decQuad operator()(const decQuad& l, const decQuad& r) const {
        // Tested before the comparison, so that a NaN on either side gives the left operand, just
        // as the float64 rule does.
        if (dq_is_nan(l) || dq_is_nan(r)) return l;
        return dq_compare(l, r) < 0 ? r : l;
    }
};
struct min_dec {
    decQuad operator()(const decQuad& l, const decQuad& r) const {
        if (dq_is_nan(l) || dq_is_nan(r)) return l;
        return dq_compare(l, r) > 0 ? r : l;
    }
};

// int32 + − ×: the hand-written kernels write each result and abandon the
// whole call at the first overflow for the next record (int32 → float64, or
// decimal128 under ⎕FR 1287).
enum class int32_op { add, sub, mul };
// K is fixed at compile time, so each instance keeps one kernel call per operand shape. Two
// scalars satisfy the first test as well and share the branch of two arrays.
template <int32_op K> void int32_direct() {
    // The offset moves only an array; a scalar left operand is read at its data pointer whatever
    // left_offset holds. The right operand is read from its start.
    const int32_t* l = static_cast<const int32_t*>(left_operand.data) + (left_operand.is_array ? left_offset : 0);
    const int32_t* r = static_cast<const int32_t*>(right_operand.data);
    // The cast comes before the addition, so result_offset counts int32 elements, not bytes.
    int32_t* z = reinterpret_cast<int32_t*>(direct_result_data()) + result_offset;
    uint64_t n = direct_count;
    if (left_operand.is_array == right_operand.is_array) {
        if constexpr (K == int32_op::add) int32_add_arrays(n, l, r, z);
        if constexpr (K == int32_op::sub) int32_sub_arrays(n, l, r, z);
        if constexpr (K == int32_op::mul) int32_mul_arrays(n, l, r, z);
    } else if (right_operand.is_array) {
        if constexpr (K == int32_op::add) int32_add_scalar_array(n, l[0], r, z);
        if constexpr (K == int32_op::sub) int32_sub_scalar_array(n, l[0], r, z);
        if constexpr (K == int32_op::mul) int32_mul_scalar_array(n, l[0], r, z);
    } else {
        // Plus and times commute, so the right scalar can go first into the scalar-array kernel.
        // Minus cannot: for 5 3 - 2 that kernel would compute 2-5 and 2-3, hence one with the
        // array on the left.
        if constexpr (K == int32_op::add) int32_add_scalar_array(n, r[0], l, z);
        if constexpr (K == int32_op::sub) int32_sub_array_scalar(n, l, r[0], z);
        if constexpr (K == int32_op::mul) int32_mul_scalar_array(n, r[0], l, z);
    }
}

// int32 ⌈ ⌊: the lane blocks from the front, the element rule for the rest.
template <bool Max> void int32_max_direct() {
    // These 0 or 1 values also serve as strides: a scalar's pointer never advances.
    const uint32_t la = left_operand.is_array, ra = right_operand.is_array;
    const int32_t* l = static_cast<const int32_t*>(left_operand.data) + (la ? left_offset : 0);
    const int32_t* r = static_cast<const int32_t*>(right_operand.data);
    int32_t* z = reinterpret_cast<int32_t*>(direct_result_data()) + result_offset;
    const uint64_t n = direct_count;
    using rule = std::conditional_t<Max, max_int<int32_t>, min_int<int32_t>>;
    // The lanes report how many leading elements they finished, and the element rule takes over
    // exactly there.
    uint64_t done = direct_lanes::max_i32(Max, l, la, r, ra, z, n);
    // With n = 21 and done = 16, an array pointer moves on 16 elements, a scalar's moves 16 × 0 =
    // 0, and 5 elements remain.
    direct_map_range<int32_t, int32_t, int32_t, rule>(l + done * la, la, r + done * ra, ra, z + done, n - done);
}

}  // namespace

void direct_plus_i8() { direct_map<int8_t, int8_t, int16_t, add_as<int16_t>>(false); }
void direct_plus_i16() { direct_map<int16_t, int16_t, int32_t, add_as<int32_t>>(false); }
void direct_plus_i32() { int32_direct<int32_op::add>(); }
// Every int32 sum is exact in float64, since even ¯2147483648 + ¯2147483648 needs far fewer than
// its 53 significant bits.
void direct_plus_i32_f64() { direct_map<int32_t, int32_t, double, add_as<double>>(false); }
// The true argument permits the worker threads; the integer loops pass false.
void direct_plus_f64() { direct_map<double, double, double, add_as<double>>(true); }
void direct_plus_cmpx() { direct_map<cmpx, cmpx, cmpx, add_cmpx>(true); }
void direct_plus_dec() { direct_map<decQuad, decQuad, decQuad, add_dec>(true); }

void direct_minus_i8() { direct_map<int8_t, int8_t, int16_t, sub_as<int16_t>>(false); }
void direct_minus_i16() { direct_map<int16_t, int16_t, int32_t, sub_as<int32_t>>(false); }
void direct_minus_i32() { int32_direct<int32_op::sub>(); }
void direct_minus_i32_f64() { direct_map<int32_t, int32_t, double, sub_as<double>>(false); }
void direct_minus_f64() { direct_map<double, double, double, sub_as<double>>(true); }
void direct_minus_cmpx() { direct_map<cmpx, cmpx, cmpx, sub_cmpx>(true); }
void direct_minus_dec() { direct_map<decQuad, decQuad, decQuad, sub_dec>(true); }

void direct_times_i8() { direct_map<int8_t, int8_t, int16_t, mul_as<int16_t>>(false); }
void direct_times_i16() { direct_map<int16_t, int16_t, int32_t, mul_as<int32_t>>(false); }
void direct_times_i32() { int32_direct<int32_op::mul>(); }
// Unlike sums, products can pass 2^53 and are then rounded: 2147483647 squared is
// 4611686014132420609 but is stored as 4611686014132420608.
void direct_times_i32_f64() { direct_map<int32_t, int32_t, double, mul_as<double>>(false); }
void direct_times_f64() { direct_map<double, double, double, mul_as<double>>(true); }
void direct_times_cmpx() { direct_map<cmpx, cmpx, cmpx, mul_cmpx>(true); }
void direct_times_dec() { direct_map<decQuad, decQuad, decQuad, mul_dec>(true); }

// The result is one of the two operands, so it needs no wider type than theirs.
void direct_max_i8() { direct_map<int8_t, int8_t, int8_t, max_int<int8_t>>(false); }
void direct_max_i16() { direct_map<int16_t, int16_t, int16_t, max_int<int16_t>>(false); }
// For the same reason int32 has no overflow here, and no restart as in plus, minus and times.
void direct_max_i32() { int32_max_direct<true>(); }
void direct_max_f64() { direct_map<double, double, double, max_f64>(true); }
void direct_max_dec() { direct_map<decQuad, decQuad, decQuad, max_dec>(true); }
void direct_min_i8() { direct_map<int8_t, int8_t, int8_t, min_int<int8_t>>(false); }
void direct_min_i16() { direct_map<int16_t, int16_t, int16_t, min_int<int16_t>>(false); }
// False selects the minimum, in the lanes and in the element rule alike.
void direct_min_i32() { int32_max_direct<false>(); }
void direct_min_f64() { direct_map<double, double, double, min_f64>(true); }
void direct_min_dec() { direct_map<decQuad, decQuad, decQuad, min_dec>(true); }
