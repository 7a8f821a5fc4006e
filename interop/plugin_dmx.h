// Routines of the native-call module that the ⎕DMX code and the workspace
// loader call.
#pragma once
#include <cstdint>
#include "pocket.h"

// The error number a ⎕DMX namespace (the current one) shows: its EN, or the
// live record's when EN reads that record; the operating-system error code
// through os_code (0 when none).
int32_t dmx_error_number(int32_t* os_code);
// ⍕ of the value of a name in the current namespace, counted; the empty
// character vector when the name has no value.
pocket* format_named_value(const char16_t* name);
// The shared scalar 0, empty character vector and ⍬, each counted.
pocket* dmx_default_zero();
pocket* dmx_default_empty_text();
pocket* dmx_default_empty_numeric();
// A ⎕DMX namespace gets a fresh empty symbol tree; any other pocket is
// returned unchanged.
pocket* dmx_namespace_reset(pocket* p);
