// Checks after a scalar loop: the floating-point and decimal exceptions the
// loop raised decide between nothing, a restart in the next record, DOMAIN
// ERROR, or a scan of the result for values that are not finite.
#include <cmath>
#include "arith.h"
#include "root.h"

void double_check_finite(const double* elements, uint64_t count) {
    for (uint64_t i = 0; i < count; i++)
        if (!std::isfinite(elements[i])) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 4436);
}

void dec_check_finite(const decQuad* elements, uint64_t count) {
    for (uint64_t i = 0; i < count; i++)
        if (!dq_is_finite(elements[i])) signal_error(ERR_DOMAIN, 0, 0, "arith_su", 4445);
}

// The result's elements by its own type; other types hold nothing to scan.
static void scan_result() {
    if (!is_pocket_word(Rslt.pocket)) return;
    pocket* p = as_pocket(Rslt.pocket);
    uint64_t n = result_accessor.count;
    switch (pocket_type(p)) {
    case ET_FLOAT64: double_check_finite(static_cast<const double*>(pocket_data(p)), n); break;
    case ET_CMPX: double_check_finite(static_cast<const double*>(pocket_data(p)), 2 * n); break;
    case ET_DECF_DPD: dec_check_finite(static_cast<const decQuad*>(pocket_data(p)), n); break;
    default: break;
    }
}

void post_check_float_restart() {
    if (fp_flags_take()) scalar_overflow_restart();
}

void post_check_float_domain() {
    if (fp_flags_take()) signal_error(ERR_DOMAIN, 0, 0, "nans", 11);
}

void post_check_float_finite() {
    if (fp_flags_take()) scan_result();
}

void post_check_decimal_restart() {
    if (dq_status_take()) scalar_overflow_restart();
}

void post_check_decimal_domain() {
    if (dq_status_take()) signal_error(ERR_DOMAIN, 0, 0, "nans", 49);
}

void post_check_decimal_finite() {
    if (dq_status_take()) scan_result();
}

void post_check_scan_finite() {
    dq_status_take();
    scan_result();
}

static void squeeze_result() {
    if (is_pocket_word(Rslt.pocket)) squeeze_array(as_pocket(Rslt.pocket));
}

void post_check_float_squeeze() {
    post_check_float_finite();
    squeeze_result();
}

void post_check_decimal_squeeze() {
    post_check_decimal_finite();
    squeeze_result();
}
