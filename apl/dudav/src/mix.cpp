// Mix of a nested array into a simple one: the structural primitives bring it;
// until then the one caller that needs it answers NONCE ERROR.
#include "text.h"
#include "error.h"

void mix_nested(int) { signal_error(ERR_NONCE, 0, 0, "mix", 1); }
