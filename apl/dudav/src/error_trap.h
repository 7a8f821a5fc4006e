// Calls that an APL error comes back from rather than going on to the
// session: the services (GUI actions, COM server calls, type-library export)
// run interpreter code under one of these.
#pragma once
#include <cstdint>

// Runs fn(context) under a trap: 1 when it returned, 0 when an error came
// back (the temporaries pushed since the trap stood are released; frames
// the failed code left on the stack are the caller's to cut).
int error_trapped(void (*fn)(void*), void* context);

// After an error, the frames the failed code left above the innermost
// registers frame go, so the registers can be put back.
void cut_to_registers_frame();

// The same with argument registers 1-10 set aside in a frame for the call
// and put back after it, the frames a failed call left above cut first.
// The error number is stored in *error (when given) on failure.
int protected_call(void (*fn)(void*), void* context, uint32_t* error);
