// Random numbers: the generators behind roll and deal arrive with the
// selection primitives; until then roll answers NONCE ERROR.
#include "arith.h"
#include "error.h"

void roll_kernel(uint64_t) { signal_error(ERR_NONCE, 0, 0, "random", __LINE__); }
