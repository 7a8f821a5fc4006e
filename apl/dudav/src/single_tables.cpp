// The cells of the single-element tables that compute nothing (characters,
// hand-over to the general drivers, identity) and the conversions and
// settings every single-element kernel shares.
#include <cmath>
#include "arith.h"
#include "error.h"
#include "single.h"

void scalarscalar_domain_error() { signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 25); }
void scalarscalar_monadic_domain_error() { signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 24); }

// The registers are as the entry found them, so the driver decides by the full rules.
void scalarscalar_handover() { dyadic_scalar_apply(); }
void scalarscalar_monadic_handover() { monadic_scalar_apply(); }
int scalarscalar_le_handover(pocket*, pocket*) {
    dyadic_scalar_apply();
    return SS_HANDED_OVER;
}
int scalarscalar_eq_handover() {
    dyadic_scalar_apply();
    return SS_HANDED_OVER;
}

// Floor, ceiling and rounding of an integer are the integer: the reference moves.
void scalarscalar_identity() {
    Rslt.pocket = Rarg.pocket;
    Rslt.accessor = 0;
    Rarg.pocket = 0;
    Rarg.cursor = 0;
    Rarg.accessor = 0;
}

double decimal_to_double(const decQuad& v) {
    double d = dq_to_double(v);
    if (std::isinf(d)) signal_error(ERR_DOMAIN, 0, 0, "scalarscalar", 30);
    return d;
}

bool ss_binary() { return float_representation_now() == 645; }
