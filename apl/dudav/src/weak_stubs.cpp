// Weak stand-ins for routines whose owners have not landed yet: the tree
// links, and calling one answers NONCE ERROR.
#include "op.h"
#include "error.h"

#define WEAK __attribute__((weak))
[[noreturn]] static void missing(const char*) { signal_error(ERR_NONCE, 0, 0, "stub", 0); }

WEAK void scan_apply(int, unsigned, int) { missing("scan_apply"); }
WEAK void reduce_apply(int, unsigned, int) { missing("reduce_apply"); }
