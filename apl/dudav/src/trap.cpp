// Error trapping: the trap flags and the search the dispatcher runs. No ⎕TRAP
// value exists yet, so the search finds nothing and returns.
#include "error.h"
#include "pocket.h"

// Bit 0: no trap search; bit 1: restricted trapping (the default).
uint32_t trap_flags = 2;
// Search state, meaningful during one search only.
pocket* trap_frame = nullptr;
int trap_restricted = 0;

void trap_search() {
    trap_frame = nullptr;
    trap_restricted = (trap_flags >> 1) & 1;
}
