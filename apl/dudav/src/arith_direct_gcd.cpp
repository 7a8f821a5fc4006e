// The direct loops of the greatest common divisor (∨) and least common
// multiple (∧) on numbers: int32 with its restarts, and the tolerant float64,
// complex and decimal loops on the fraction-based divisor.
#include <cfenv>
#include <cmath>
#include "arith_direct.h"
#include "arith_direct_rest.h"
#include "complex.h"
#include "residue.h"

namespace {

struct gcd_i32_rule {
    int32_t operator()(int32_t l, int32_t r) const {
        uint32_t g = int32_gcd(l, r);
        if (g > uint32_t(INT32_MAX)) scalar_overflow_restart();  // 2147483648
        return int32_t(g);
    }
};
struct gcd_f64_rule {
    double operator()(double l, double r) const { return float_gcd(l, r); }
};
struct gcd_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const { return complex_gcd(l, r); }
};
struct gcd_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const {
        decQuad z;
        return *dec_gcd(&z, l, r);
    }
};

// R ÷ gcd is exact and fits: |R| ≤ 2147483648 and a quotient of that size needs g = 1.
inline int64_t lcm_cofactor(int32_t l, int32_t r, uint32_t* g) {
    *g = int32_gcd(l, r);
    return *g == 0 ? 0 : int64_t(r) / int64_t(*g);
}

struct lcm_i32_rule {
    int32_t operator()(int32_t l, int32_t r) const {
        uint32_t g;
        int64_t q = lcm_cofactor(l, r, &g);
        return g == 0 ? 0 : int32_checked_multiply(l, int32_t(q));
    }
};
struct lcm_i32_f64_rule {
    double operator()(int32_t l, int32_t r) const {
        uint32_t g;
        int64_t q = lcm_cofactor(l, r, &g);
        return g == 0 ? 0.0 : double(q) * double(l);
    }
};
struct lcm_i32_dec_rule {
    decQuad operator()(int32_t l, int32_t r) const {
        uint32_t g;
        int64_t q = lcm_cofactor(l, r, &g);
        return g == 0 ? dq_zero() : dq_multiply(dq_from_int64(q), dq_from_int32(l));
    }
};
struct lcm_f64_rule {
    double operator()(double l, double r) const {
        double g = float_gcd(l, r);
        if (g == 0) return 0.0;
        double z = (r / g) * l;
        // The divisor's own flag check clears the flags: keep an overflow visible
        // to the result check that follows the loop.
        if (!std::isfinite(z)) feraiseexcept(FE_OVERFLOW);
        return z;
    }
};
struct lcm_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const {
        acc_complex z = complex_lcm(l, r);
        if (!std::isfinite(z.re) || !std::isfinite(z.im)) feraiseexcept(FE_OVERFLOW);
        return z;
    }
};
struct lcm_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const {
        if (dq_is_zero(l)) return dq_zero();
        decQuad g;
        dec_gcd(&g, l, r);
        return dq_multiply(l, dq_divide(r, g));
    }
};

}  // namespace

void direct_gcd_i32() { direct_map<int32_t, int32_t, int32_t, gcd_i32_rule>(false); }
void direct_gcd_f64() { direct_map<double, double, double, gcd_f64_rule>(true); }
void direct_gcd_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, gcd_cmpx_rule>(true); }
void direct_gcd_dec() { direct_map<decQuad, decQuad, decQuad, gcd_dec_rule>(true); }
void direct_lcm_i32() { direct_map<int32_t, int32_t, int32_t, lcm_i32_rule>(false); }
void direct_lcm_i32_f64() { direct_map<int32_t, int32_t, double, lcm_i32_f64_rule>(false); }
void direct_lcm_i32_dec() { direct_map<int32_t, int32_t, decQuad, lcm_i32_dec_rule>(false); }
void direct_lcm_f64() { direct_map<double, double, double, lcm_f64_rule>(true); }
void direct_lcm_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, lcm_cmpx_rule>(true); }
void direct_lcm_dec() { direct_map<decQuad, decQuad, decQuad, lcm_dec_rule>(true); }
