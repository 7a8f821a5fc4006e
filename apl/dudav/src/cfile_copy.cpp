// Component files: ⎕FCOPY and ⎕FRESIZE.
#include "cfile.h"
#include "error.h"

void quad_fcopy() { signal_error(ERR_NONCE, 0, 0, "cfile", __LINE__); }
void quad_fresize() { signal_error(ERR_NONCE, 0, 0, "cfile", __LINE__); }
