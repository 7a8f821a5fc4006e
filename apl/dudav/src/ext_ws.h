// External workspaces: named values written once into a ".twx" image and
// mapped read-only at a fixed address as heaps 8 to 15 (8667⌶, 8666⌶, 8659⌶).
#pragma once
#include <cstdint>

// 8667⌶: Rarg (slot, file name), Larg the names kept -> Rslt 0.
void write_external_ws();
// 8666⌶: Rarg a file name or up to 8 of them, Larg a name-class list; the
// common-constants array alone unloads everything.
void load_external_ws();
// Unmaps every external workspace, first giving the workspace its own
// copies of what it still holds of them.
void unload_external_ws();
// 8659⌶: the slot list, a slot's root namespace or its memory statistics.
void external_ws_info();
// True when [start, start + length) touches no heap below heap 8 + slot in
// use.
bool external_ws_address_free(int slot, uint64_t start, uint64_t length);
// True while any external workspace is loaded (a workspace that may refer
// into one is never saved).
bool external_ws_present();
void external_ws_event(uint32_t type);
void external_ws_install();
