// ⎕SR's read of keys in the form window, once its arguments are checked.
#pragma once
#include <cstdint>

// Reads the fields the right argument names (all of them rows of ⎕SM) with
// the exit keys and context of the left argument; the result goes to the
// result register.
void sr_read_fields();
