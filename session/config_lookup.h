// The parameter lookup: command line, environment, settings store, built-in
// defaults, first non-empty hit winning.
#pragma once
#include <cstddef>

// Installs config_value_lookup as the core's parameter lookup.
void config_lookup_install();
constexpr size_t CONFIG_RESULT_UNITS = 32768;
// The value of a parameter in a shared buffer (valid until the next call), or null.
const char16_t* config_value_lookup(const char16_t* name);
// Store and defaults only (no command line, no environment): buffer, or null
// when the result is empty.
const char16_t* config_default_value(const char16_t* name, char16_t* buffer, size_t capacity);
int config_int_default(const char16_t* name, int dflt);
// The folder of the program file without a trailing separator ("" when unknown).
const char16_t* program_folder();
// After the settings may have changed: the recent-workspace list, the thread
// flags ("Threads\Flags") and the interpreter options are read again.
void reload_session_options();
