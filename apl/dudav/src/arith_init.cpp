// Start-up arithmetic tables and finite checks: the one-time link of the
// descriptor tables, and the refusal of NaN and infinity in floating data
// read from files or handed over by auxiliary processes.
#include "arith_init.h"
#include "arith.h"

void array_check_finite(pocket* p, uint64_t n) {
    void* d = pocket_data(p);
    switch (pocket_type(p)) {
    case ET_FLOAT64: double_check_finite(static_cast<const double*>(d), n); break;
    case ET_CMPX: double_check_finite(static_cast<const double*>(d), 2 * n); break;
    case ET_DECF_DPD: dec_check_finite(static_cast<const decQuad*>(d), n); break;
    default: break;
    }
}
