// What COM keeps in the registry: class and interface names to GUIDs, the
// type library of a class, the lists of installed servers and controls, and
// the keys an exported class writes and removes, each change reported on the
// Status window.
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "../platform/registry/registry.h"
#include "pocket.h"

// ---- lookups (every key opened is closed) ----
bool interface_iid_by_name(const char16_t* name, IID* out);
// The ProgID's CLSID, else the class whose description is the text.
HRESULT clsid_from_progid(const char16_t* name, CLSID* out);
// The first class whose description equals the text, ignoring case; E_INVALIDARG.
HRESULT clsid_by_description(const char16_t* text, CLSID* out);
// The library id (room 128) and version of a class or interface.
bool typelib_of_class(const GUID& g, char16_t* library, int* major, int* minor);
// "path,index" of ToolboxBitmap32: the path (room 256) and the index.
bool toolbox_bitmap_index(const CLSID& c, char16_t* path, int* index);
// 0 with the value read when InProcServer32 has "NoOleInitialize".
int no_ole_initialize_value(const CLSID& c, uint32_t* out);
// The Root's OLEServers and OLEControls: vectors of (name, CLSID) pairs (counted).
pocket* ole_servers_list();
pocket* ole_controls_list();

// ---- changes (Win32 codes; reported, never signalled) ----
// path: how the report names the key the subkey is under (null: the root's name).
LONG registry_key_create(HKEY root, const char16_t* sub, const char16_t* path, HKEY* out, DWORD type,
                         const void* value, int32_t size);
LONG registry_key_open(HKEY root, const char16_t* sub, const char16_t* path, REGSAM access, HKEY* out);
LONG registry_key_delete(HKEY root, const char16_t* sub, const char16_t* path);
LONG registry_tree_delete(HKEY root, const char16_t* sub, const char16_t* path);

struct com_class_registration {
    const char16_t* name;
    CLSID clsid;
    GUID library, dispatch, events;
    const char16_t *progid, *description, *server;
    bool nested, control, in_host_process;
    int bitmap;
};
HRESULT com_class_register(const com_class_registration& r);
LONG com_class_unregister(const char16_t* progid, const CLSID* clsid, const IID* iid, const GUID* library);

// The report text of a key: path, "\" and subkey in 256 units, cut with "\...".
void registry_report_path(const char16_t* path, const char16_t* sub, char16_t* out);
