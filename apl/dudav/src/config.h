// Named parameters: the lookup itself lives with the session code, which
// installs it here; the core reads parameters only through these entries.
#pragma once
#include <cstddef>

// Value of a named parameter (command line, environment, settings store,
// built-in defaults), or nullptr. The text is valid until the next call.
using config_value_fn = const char16_t* (*)(const char16_t* name);
extern config_value_fn config_value_hook;
const char16_t* config_value(const char16_t* name);

// Ends the interpreter with an exit code; installed by the start-up code.
using leave_interpreter_fn = void (*)(unsigned code);
extern leave_interpreter_fn leave_interpreter_hook;
[[noreturn]] void leave_interpreter(unsigned code);
