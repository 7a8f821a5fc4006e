// The extension lists of workspaces ("WSEXT") and component files ("CFEXT"):
// read once, the first item the default extension, and a search that tries a
// name with each extension of a list in turn.
#pragma once
#include <cstdint>

// ':'-separated extension lists; an empty item means no extension.
const char16_t* ws_extension_list();
const char16_t* cf_extension_list();
const char16_t* ws_default_extension();
const char16_t* cf_default_extension();

// A try-routine gets one extension, the caller's name unchanged (or none) and
// the caller's data; 0 means success, anything else asks for the next one.
using extension_try_fn = int (*)(const char16_t* extension, const char32_t* name, void* data);
using extension_list_fn = const char16_t* (*)();

// Tries the extensions of a list in order until one succeeds and returns the
// last result. A name that needs no extension (empty, ending in a separator
// '/', '\' or ':', or whose last component has a '.') is tried once, with the
// first extension.
int search_path_each(extension_list_fn list, extension_list_fn first, extension_try_fn attempt,
                     const char32_t* name, void* data);
int ws_extension_search(extension_try_fn attempt, const char32_t* name, void* data);
int cf_extension_search(extension_try_fn attempt, void* data);

// Whether a name needs an extension (see search_path_each).
bool path_needs_extension(const char32_t* name);

// Forgets the kept lists, so that the next use reads the parameters again
// (for tests; the interpreter keeps them for the life of the process).
void extension_lists_forget();
