// Reading type libraries into the workspace's records (tlib_read.cpp).
#pragma once
#include "../platform/com/typelib.h"
#include "pocket.h"

// The record of a library (found loaded, else read), or null.
pocket* tlib_load(pocket* referring, ITypeLib* tl, int read_flags);
pocket* tlib_load_stdole();
pocket* tlib_unknown_types();
const GUID& tlib_unknown_types_libid();
pocket* tlib_read_library(ITypeLib* tl, const TLIBATTR* a, int read_flags);
void tlib_read_enum(pocket* lib, ITypeInfo* t);
void tlib_read_coclass(pocket* lib, ITypeInfo* t, int read_flags);
pocket* tlib_read_interface_record(pocket* lib, pocket* coclass, ITypeInfo* t, int impl_flags, int read_flags);
int tlib_effective_invkind(ITypeInfo* t, uint32_t i, FUNCDESC* fd);
pocket* tlib_referenced_library(pocket* lib, ITypeInfo* t);
pocket* tlib_registry_name(const GUID& libid, int major, int minor);
int ole_alias_type_code(const OLECHAR* name);
// The library of a dispatch's own type, its interface read.
pocket* tlib_load_for_object(IDispatch* d, int read_flags);
pocket* tlib_load_event_interface(ITypeInfo* t);
void tlib_parse_version(const char16_t* text, int* major, int* minor);
HRESULT tlib_load_registered(const char16_t* guid, const char16_t* version, const char16_t* locale, ITypeLib** out);
void tlib_store_method(ITypeInfo* t, pocket* lib, pocket* holder, int slot, uint64_t entry, uint32_t index,
                       BSTR* names, uint32_t name_count, FUNCDESC* fd, int entry_kind, int read_flags);
