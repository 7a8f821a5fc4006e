// Weak stand-ins for services whose owners are not built yet, so that the tree
// links; each owner's strong definition replaces its stand-in.
#include "error.h"

#define WEAK __attribute__((weak))

[[maybe_unused]] [[noreturn]] static void missing(const char* what) {
    (void)what;
    signal_error(ERR_NONCE, 0, 0, "weak_stubs", __LINE__);
}

// ---- system variables ----
#include "sysvars.h"
// Until the scalar functions switch tables, ⎕FR is only stored.
WEAK void set_float_representation(uint32_t) {}

// ---- the evaluator's lookahead, used by the assignment driver ----
#include "structural.h"
// Without the lookahead no function value needs wrapping before an arrow.
WEAK int parse_peek_token() { return 0; }

// ---- system commands of the workspace, listing, shell and library modules ----
#include "syscmd.h"
#define WEAK_COMMAND(name) WEAK void name(char32_t*) { missing(#name); }
WEAK_COMMAND(continue_command)
WEAK_COMMAND(copy_command)
WEAK_COMMAND(pcopy_command)
WEAK_COMMAND(drop_command)
WEAK_COMMAND(erase_command)
WEAK_COMMAND(events_command)
WEAK_COMMAND(fns_command)
WEAK_COMMAND(lib_command)
WEAK_COMMAND(load_command_handler)
WEAK_COMMAND(xload_command_handler)
WEAK_COMMAND(save_command_handler)
WEAK_COMMAND(methods_command)
WEAK_COMMAND(obs_command)
WEAK_COMMAND(ops_command)
WEAK_COMMAND(props_command)
WEAK_COMMAND(reset_command)
WEAK_COMMAND(shell_command)
WEAK_COMMAND(si_command)
WEAK_COMMAND(sinl_command)
WEAK_COMMAND(holds_command)
WEAK_COMMAND(tid_command)
WEAK_COMMAND(vars_command)
WEAK_COMMAND(wsid_command)
WEAK_COMMAND(classes_command)

// ---- object references in scalar functions, and roll ----
#include "arith.h"
// Without the .NET bridge no argument is an object reference.
WEAK int refarith_dyadic(unsigned) { return 0; }
WEAK void refarith_monadic(unsigned) { signal_error(ERR_DOMAIN, 0, 0, "refarith", 86); }
WEAK void roll_kernel(uint64_t) { missing("roll_kernel"); }
