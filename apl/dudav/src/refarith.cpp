// Scalar functions on object references (.NET and COM values): no such objects
// exist yet, so no argument is one and a monadic use is a DOMAIN ERROR.
#include "arith.h"
#include "error.h"

int refarith_dyadic(unsigned) { return 0; }
void refarith_monadic(unsigned) { signal_error(ERR_DOMAIN, 0, 0, "refarith", 86); }
