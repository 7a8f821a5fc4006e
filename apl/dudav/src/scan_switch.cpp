// I-beam 9191: the switch that lets -\ and ÷\ take their one-pass rewrites
// more widely. The rewrites reassociate, so floating-point sums may cancel
// (-\1E20 1 1 as +\1E20 ¯1 1).
#include "error.h"
#include "root.h"
#include "scan_kernels.h"

uint8_t scan_rewrite_switch = 0;

// Only the shared 0 and 1 change the switch, so it is set by a deliberate
// literal; an empty vector reads it. The result is the previous setting.
void scan_rewrite_ibeam() {
    if (is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 0, 0, "ibeamx", 3949);
    if (!is_pocket_word(Rarg.pocket) || !pocket_is_array(as_pocket(Rarg.pocket))) signal_error(ERR_DOMAIN, 0, 0, "ibeamx", 3950);
    pocket* a = as_pocket(Rarg.pocket);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "ibeamx", 3951);
    uint8_t previous = scan_rewrite_switch;
    if (a == shared_one()) scan_rewrite_switch = 1;
    else if (a == shared_zero()) scan_rewrite_switch = 0;
    else if (pocket_rank(a) != 1 || a->w[0] != 0) signal_error(ERR_DOMAIN, 0, 0, "ibeamx", 3952);
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(previous ? shared_one() : shared_zero()));
}
