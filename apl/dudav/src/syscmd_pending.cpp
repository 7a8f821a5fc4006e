// System commands whose modules come later (workspaces, listings, the state
// indicator, the shell): until they are built each answers NONCE ERROR.
#include "error.h"
#include "syscmd.h"

#define PENDING_COMMAND(name) \
    void name(char32_t*) { signal_error(ERR_NONCE, 0, 0, "syscmd", __LINE__); }

PENDING_COMMAND(erase_command)
PENDING_COMMAND(events_command)
PENDING_COMMAND(methods_command)
PENDING_COMMAND(props_command)
