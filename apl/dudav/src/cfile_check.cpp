// Component files: ⎕FCHK, which walks every structure of a file, records the
// bytes each claims and sweeps them in address order for overlaps and holes.
#include "cfile.h"
#include "error.h"

void quad_fchk() { signal_error(ERR_NONCE, 0, 0, "cfile", __LINE__); }
