// The direct loops of the circular functions (○), the binomial (!) and the
// logarithm to a base (⍟) on float64, complex and decimal arguments, and the
// attachment of all the direct loops of arith_direct_rest.h to their records.
// The element routines themselves turn a domain report into an error or into
// the restart in the complex record.
#include "arith_direct.h"
#include "arith_direct_rest.h"
#include "complex.h"
#include "dec_gamma.h"
#include "dec_power.h"

namespace {

struct circle_f64_rule {
    double operator()(double l, double r) const { return circle_real(l, r); }
};
struct circle_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const { return complex_circle(l, r); }
};
// The circle routine maps a domain or range report to the complex restart itself.
struct circle_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dec_circle(l, r); }
};

struct binomial_f64_rule {
    double operator()(double l, double r) const { return binomial_f64(l, r); }
};
struct binomial_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const {
        if (l.im == 0 && r.im == 0) return acc_complex{binomial_f64(l.re, r.re), 0.0};
        return binomial_cmpx(l, r);
    }
};
struct binomial_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return binomial_dec(l, r); }
};

struct log_f64_rule {
    double operator()(double l, double r) const { return log_base_real(l, r); }
};
struct log_dec_rule {
    decQuad operator()(const decQuad& l, const decQuad& r) const { return dec_log_base(l, r); }
};
// L⍟R as ln R ÷ ln L; a base whose logarithm is 0 answers only for R alike.
struct log_cmpx_rule {
    acc_complex operator()(acc_complex l, acc_complex r) const { return log_base_cmpx(l, r); }
};

// Decimal circle functions cost microseconds an element: a scalar on either
// side does not keep them from the workers (a scalar operand's width is 0, so
// every chunk reads the same element).
void circle_dec_worker(parallel_work* w) {
    const decQuad* l = static_cast<const decQuad*>(w->left);
    const decQuad* r = static_cast<const decQuad*>(w->right);
    decQuad* z = static_cast<decQuad*>(w->result);
    const bool ls = w->left_bits == 0, rs = w->right_bits == 0;
    for (uint64_t i = 0, n = w->count; i < n; i++) z[i] = dec_circle(l[ls ? 0 : i], r[rs ? 0 : i]);
}

}  // namespace

void direct_circle_f64() { direct_map<double, double, double, circle_f64_rule>(true); }
void direct_circle_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, circle_cmpx_rule>(true); }
void direct_circle_dec() {
    uint64_t n = direct_count;
    if (n >= parallel_threshold && left_operand.is_array != right_operand.is_array) {
        complex_as_v12();   // its one reading of the parameter, here rather than on two workers at once
        const decQuad* l = static_cast<const decQuad*>(left_operand.data) + (left_operand.is_array ? left_offset : 0);
        const decQuad* r = static_cast<const decQuad*>(right_operand.data);
        decQuad* z = reinterpret_cast<decQuad*>(direct_result_data()) + result_offset;
        parallel_work w{circle_dec_worker, l, left_operand.is_array ? 128u : 0u, r, right_operand.is_array ? 128u : 0u,
                        z, 128, n, 0, 0, 0, 0};
        direct_parallel_run(&w);
        return;
    }
    direct_map<decQuad, decQuad, decQuad, circle_dec_rule>(true);
}
void direct_binomial_f64() { direct_map<double, double, double, binomial_f64_rule>(true); }
void direct_binomial_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, binomial_cmpx_rule>(true); }
void direct_binomial_dec() { direct_map<decQuad, decQuad, decQuad, binomial_dec_rule>(true); }
void direct_log_f64() { direct_map<double, double, double, log_f64_rule>(true); }
void direct_log_cmpx() { direct_map<acc_complex, acc_complex, acc_complex, log_cmpx_rule>(true); }
void direct_log_dec() { direct_map<decQuad, decQuad, decQuad, log_dec_rule>(true); }

#define DIRECT_REST_BINDING(name) {loop_##name, direct_##name},
static const direct_binding rest_bindings[] = {DIRECT_REST_KERNELS(DIRECT_REST_BINDING)};
#undef DIRECT_REST_BINDING

void direct_rest_install() { direct_kernels_bind(rest_bindings, sizeof rest_bindings / sizeof rest_bindings[0]); }
