// Shared objects for the names ⎕NA stores: the folders searched, path
// components matched without regard to case, and the ".dll" name forms.
#pragma once
#include <cstddef>

// Opens the shared object a stored library name stands for (UTF-8 text).
// Returns the loader's handle, or null with *error set to an errno value.
void* native_library_open(const char* name, int* error);
// Closes a handle native_library_open gave.
void native_library_close(void* handle);
// The address of an exported symbol, or null.
void* native_library_symbol(void* handle, const char* symbol);
