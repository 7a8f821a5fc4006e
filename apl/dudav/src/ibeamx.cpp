// The extended I-beams 9000-9999 that the main table passes on: the execute
// timing switch and the tokeniser timing. The tuning kernels of the range are
// not part of this build and answer as unsupported numbers.
#include "error.h"
#include "execute.h"
#include "heap.h"
#include "ibeam.h"
#include "root.h"
#include "scan_kernels.h"

namespace {

// 9400: only the shared 0 and 1 switch timing; an equal value built some
// other way is refused, so the switch is set by a deliberate literal.
void set_timing_switch() {
    if (Rarg.pocket == as_word(shared_zero())) execute_timing_switch = 0;
    else if (Rarg.pocket == as_word(shared_one())) execute_timing_switch = 1;
    else signal_error(ERR_DOMAIN, 0, 0, "ibeamx", __LINE__);
}

}  // namespace

void ibeamx_dispatch(int32_t n) {
    switch (n) {
    case 9191: scan_rewrite_ibeam(); return;
    case 9400: set_timing_switch(); return;
    case 9401: time_tokenising(); return;
    default: signal_error(ERR_DOMAIN, 61, 0, "ibeamx", __LINE__, int(n));
    }
}
