// The trap around each step of an incoming call: the caller's registers set
// aside on the C stack, an APL error turned into a failed step.
#pragma once
#include <cstdint>

// Runs fn(context) with registers 2 to 11 empty and puts the caller's back
// afterwards; 1 when it finished, 0 after an error (its number in *error,
// the frames it pushed cut back).
int server_trapped_call(void (*fn)(void*), void* context, uint32_t* error);
