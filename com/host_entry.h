// Entry points through which a host program drives the interpreter loaded as
// a shared library: start, hand over a workspace, run its ⎕LX, class objects.
#pragma once
#include <cstdint>
#include "../platform/com/com_types.h"
#include "host_process.h"

extern "C" {
int Tavrel_Initialize(void* module, const char16_t* options, uint32_t flags, host_exit_fn on_exit);
int Tavrel_LoadWorkspace(const void* image);
[[noreturn]] void Tavrel_RunLX();
// A COM host's full start: the interpreter started, then out of the saved
// workspace image (size bytes) the top-level namespace that holds the class
// object of clsid, or without one every top-level namespace, copied into the
// workspace; mode 1 then registers the servers for module_path, mode 3 only
// unregisters them. S_OK; E_FAIL when the start, a copy of every namespace or
// the registration failed; 14 when the image is no copy source or the class
// cannot be found or copied.
HRESULT Tavrel_Load(const void* image, uint64_t size, uint32_t mode, const CLSID* clsid, const char16_t* module_path);
HRESULT Tavrel_DllGetClassObject(const CLSID* clsid, const IID* iid, void** out);
int Tavrel_DllCanUnloadNow();
// Unregisters every OLEServer, then with register_them registers each again
// for the module path.
HRESULT Tavrel_RegisterActiveXControls(uint32_t register_them, const char16_t* module_path);
}

// The mode Tavrel_Load copies under, 0 outside it.
extern uint32_t host_load_mode;

// The application main a host's start runs (the command line less the
// program name; 0 when it started); the composition root fills it.
extern int (*host_main_hook)(const char16_t* command_line);
// Runs the application main once per process, under its own recovery
// point, with the option string as its command line; 1 started (now or
// before), 0 when the start failed.
int start_embedded(const char16_t* options);
// Loads the workspace stored at offset in fd as the current one, an error
// on the way caught: 0, or the load status (-1 for an error).
int workspace_load_in_host(int fd, uint64_t offset, uint64_t bytes);
// The bytes a saved workspace image in memory spans, as its header and
// section headers give them; 0 when it is no workspace of this machine's form.
uint64_t workspace_image_bytes(const uint8_t* image);
