// Browsing for a .NET assembly and loading it through the bridge.
#pragma once
#include <cstdint>

typedef uintptr_t HWND;

// Loads the file's assembly for browsing through the bridge of the current
// AppDomain: 0 when loaded, else 1 with the bridge's error text in `error`.
int net_load_assembly_file(const char16_t* path, char16_t* error, uint32_t error_units);
// The "Browse .NET Assembly" dialog owned by the window; a chosen file is
// loaded, and a failure reported with the bridge's text. The dialog's result.
int net_browse_assembly(HWND owner);
// Gives the Explorer's MetaData branch the dialog and the load.
void net_browse_install();
