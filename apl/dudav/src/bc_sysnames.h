// The system names compiled lines apply or read themselves: the system
// functions they apply as the walk applies them, the niladic names they read.
#pragma once

// The token code a system function's code byte stands for in the walk.
constexpr unsigned sysfn_token_code(unsigned byte) { return 239 - byte; }
// True when compiled code may apply the system function with this code byte.
bool compiled_system_function(unsigned byte);
// True when compiled code may read the niladic name with this id where the
// statement reaches it.
bool compiled_system_constant(unsigned id);
// The niladic name's value into Rslt, as the walk reads it.
void bc_read_system_constant(unsigned id);
// True for the system function (by token code) that never leaves a value
// to show: ⎕SIGNAL signals, or with nothing to signal returns no result.
bool system_function_without_value(unsigned token_code);
