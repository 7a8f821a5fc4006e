// The direct loops of division and power: exact int32 division, the fast
// quotients that leave their exceptions to the result check, the careful
// quotients that judge each non-finite one, Smith's complex quotient, and the
// power loops on the element rules of the power routines.
#include <cmath>
#include "arith_direct.h"
#include "arith_direct_rest.h"
#include "complex.h"
#include "dec_power.h"
#include "util.h"
#include "../../../kernels/direct_lanes.h"

namespace {

// ⎕DIV as the loop started; the workers read the same value.
int division_now;

// Below this magnitude a divisor or dividend counts as zero when a quotient is
// not finite.
constexpr double NEAR_ZERO = 1e-14;

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, "arith_su", line); }

// ---- int32: whole quotients stay int32, anything else restarts ----
inline int32_t int_quotient(int32_t l, int32_t r, int line) {
    if (r == 0) {
        if (division_now) return 0;
        if (l == 0) return 1;
        domain(line);
    }
    if (r == -1) {
        if (l == INT32_MIN) scalar_overflow_restart();
        return -l;
    }
    if (l % r != 0) scalar_overflow_restart();
    return l / r;
}

// ---- float64 careful: a non-finite quotient is judged ----
// A quotient that overflows although its divisor is not zero is an error under
// either ⎕DIV; only a true zero divisor gives 0 under ⎕DIV 1.
double careful_quotient(double l, double r) {
    double q = l / r;
    if (std::isfinite(q)) return q;
    fp_flags_take();
    if (std::fabs(r) > NEAR_ZERO) domain(2397);
    if (division_now) {
        if (r == 0) return 0.0;
        domain(2397);
    }
    if (std::fabs(l) > NEAR_ZERO) domain(2398);
    return 1.0;
}

const decQuad& dec_near_zero() {
    static const decQuad limit = dq_from_string("1E-14");
    return limit;
}

// Above the limit; a NaN magnitude is not.
inline bool dec_above_limit(const decQuad& x) {
    decQuad m = dq_abs(x);
    return !dq_is_nan(m) && dq_compare(m, dec_near_zero()) > 0;
}

decQuad dec_careful_quotient(const decQuad& l, const decQuad& r) {
    decQuad q = dq_divide(l, r);
    if (dq_is_finite(q)) return q;
    dq_status_take();
    if (dec_above_limit(r)) domain(2536);
    if (division_now) {
        if (dq_is_zero(r)) return dq_zero();
        domain(2536);
    }
    if (dec_above_limit(l)) domain(2538);
    return dq_from_int32(1);
}

struct careful_f64_rule {
    double operator()(double l, double r) const { return careful_quotient(l, r); }
};
struct careful_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dec_careful_quotient(l, r); }
};
struct fast_f64_rule {
    double operator()(double l, double r) const { return l / r; }
};
struct fast_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dq_divide(l, r); }
};
struct cmpx_quotient_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const { return complex_divide_flagged(l, r, division_now); }
};

// A loop that walks forward (the first failing element is the one reported);
// two large arrays go to the workers, whose slices walk forward too.
template <class T, class Rule> void forward_map() {
    const T* l = static_cast<const T*>(left_operand.data) + left_offset;
    const T* r = static_cast<const T*>(right_operand.data);
    T* z = reinterpret_cast<T*>(direct_result_data()) + result_offset;
    const uint64_t la = left_operand.is_array, ra = right_operand.is_array, n = direct_count;
    if (la && ra && n >= parallel_threshold) {
        parallel_work w{direct_map_worker<T, T, T, Rule>, l, sizeof(T) * 8, r, sizeof(T) * 8, z, sizeof(T) * 8,
                        n, 0, 0, 0, 0};
        direct_parallel_run(&w);
        return;
    }
    Rule rule;
    for (uint64_t i = 0; i < n; i++) z[i] = rule(l[i * la], r[i * ra]);
}

// The fast float64 quotient: lane blocks from the front, the element rule for
// the rest; the flags they raise are the element loop's, left to the result check.
void fast_quotients(const double* l, uint32_t la, const double* r, uint32_t ra, double* z, uint64_t n) {
    uint64_t done = direct_lanes::divide_f64(l, la, r, ra, z, n);
    direct_map_range<double, double, double, fast_f64_rule>(l + done * la, la, r + done * ra, ra, z + done, n - done);
}
void fast_quotient_worker(parallel_work* w) {
    fast_quotients(static_cast<const double*>(w->left), 1, static_cast<const double*>(w->right), 1,
                   static_cast<double*>(w->result), w->count);
}

// ---- power ----
struct power_int_f64_rule {
    double operator()(double b, double e) const { return power_int_cached(b, e); }
};
struct power_f64_rule {
    double operator()(double b, double e) const { return power_real(b, e); }
};
struct power_int_dec_rule {
    decQuad operator()(const decQuad& b, const decQuad& e) const { return dec_power_int_cached(b, e); }
};
struct power_dec_rule {
    decQuad operator()(const decQuad& b, const decQuad& e) const { return dec_power_real(b, e); }
};
struct power_cmpx_rule {
    acc_complex operator()(acc_complex b, acc_complex e) const { return complex_power(b, e); }
};

}  // namespace

void direct_divide_i32() {
    division_now = division_method();
    const int32_t* l = static_cast<const int32_t*>(left_operand.data) + left_offset;
    const int32_t* r = static_cast<const int32_t*>(right_operand.data);
    int32_t* z = reinterpret_cast<int32_t*>(direct_result_data()) + result_offset;
    const uint64_t n = direct_count;
    if (left_operand.is_array == right_operand.is_array) {
        for (uint64_t i = 0; i < n; i++) z[i] = int_quotient(l[i], r[i], 2189);
    } else if (right_operand.is_array) {
        // a left ¯2147483648 restarts before the first element: most of its
        // quotients need the wider type anyway
        const int32_t a = *l;
        if (a == INT32_MIN) scalar_overflow_restart();
        for (uint64_t i = 0; i < n; i++) z[i] = int_quotient(a, r[i], 2219);
    } else {
        const int32_t b = *r;
        if (b == -1) {
            for (uint64_t i = 0; i < n; i++) {
                if (l[i] == INT32_MIN) scalar_overflow_restart();
                z[i] = -l[i];
            }
        } else if (b == 0) {
            for (uint64_t i = 0; i < n; i++) {
                if (division_now) {
                    z[i] = 0;
                } else {
                    if (l[i] != 0) domain(2256);
                    z[i] = 1;
                }
            }
        } else {
            for (uint64_t i = 0; i < n; i++) z[i] = int_quotient(l[i], b, 2256);
        }
    }
}

void direct_divide_f64_fast() {
    const uint32_t la = left_operand.is_array, ra = right_operand.is_array;
    const double* l = static_cast<const double*>(left_operand.data) + (la ? left_offset : 0);
    const double* r = static_cast<const double*>(right_operand.data);
    double* z = reinterpret_cast<double*>(direct_result_data()) + result_offset;
    const uint64_t n = direct_count;
    if (la && ra && n >= parallel_threshold) {
        parallel_work w{fast_quotient_worker, l, 64, r, 64, z, 64, n, 0, 0, 0, 0};
        direct_parallel_run(&w);
        return;
    }
    fast_quotients(l, la, r, ra, z, n);
}
void direct_divide_f64() {
    division_now = division_method();
    forward_map<double, careful_f64_rule>();
}
void direct_divide_dec_fast() { direct_map<decQuad, decQuad, decQuad, fast_dec_rule>(true); }
void direct_divide_dec() {
    division_now = division_method();
    forward_map<decQuad, careful_dec_rule>();
}
void direct_divide_cmpx() {
    division_now = division_method();
    direct_map<acc_complex, acc_complex, acc_complex, cmpx_quotient_rule>(true);
}

void direct_power_f64_int() { direct_map<double, double, double, power_int_f64_rule>(false); }
void direct_power_f64() { direct_map<double, double, double, power_f64_rule>(true); }
void direct_power_dec_int() { direct_map<decQuad, decQuad, decQuad, power_int_dec_rule>(false); }
void direct_power_dec() { direct_map<decQuad, decQuad, decQuad, power_dec_rule>(true); }
void direct_power_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, power_cmpx_rule>(true); }
