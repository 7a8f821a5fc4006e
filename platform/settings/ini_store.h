// The settings store: an initialisation file named by the "INIFILE" parameter,
// whose sections are the key groups of a value path ("Threads\Flags" is the
// value Flags in section [Threads]); a name that begins with a registry root
// selects the registry form (registry_store.h).
#pragma once
#include <cstddef>

// The file in use (resolved on first use and kept); an empty text when the
// store has no file.
const char16_t* settings_root();
void settings_root_forget();  // resolve again at the next access
// 0 exactly in run-time mode (host flag 0x8 or the console-session flag).
int settings_are_real();
// Splits "Group\Sub\Name" into the section "Group\Sub" (written to section,
// empty when there is none) and returns the value name.
const char16_t* split_value_path(const char16_t* value_path, char16_t* section, size_t capacity);
// Reads a value into buffer (capacity units with the terminator) and returns
// buffer. A missing file, section or key, or a value that does not fit, reads
// as an empty text.
const char16_t* settings_read(const char16_t* value_path, char16_t* buffer, size_t capacity);
// The decimal value of a stored text, or the default when it is empty.
int settings_read_int(const char16_t* value_path, int dflt);
// Calls f with the name and text of every value of a section, in file order
// (the initialisation-file form only); the number of values seen.
typedef void (*settings_value_fn)(const char16_t* name, const char16_t* value, void* context);
size_t settings_enum_section(const char16_t* section, settings_value_fn f, void* context);
