// ListTypeLibs and DeleteTypeLib of the root (tlib_unload.cpp), and the
// methods and lists OLE objects answer from their type information
// (ole_type_info.cpp).
#pragma once
#include "../platform/com/com_types.h"
#include <cstdint>

#include "pocket.h"

// (name LIBID) pairs of the loaded libraries, newest first: counted.
pocket* tlib_loaded_list();
// 1 unloaded, 0 in use, -1 no such library.
int tlib_unload_by_text(const char16_t* text, uint64_t n);
int tlib_unload_if_free(const GUID& libid);
// The library of that LIBID leaves the list, so the next load reads its file
// again; those holding it keep it. Its record, counted, or null when not loaded.
pocket* tlib_retire(const GUID& libid);

// The root's methods: ListTypeLibs (520) and DeleteTypeLib (521).
pocket* tlib_root_method(int n, int event, word message, int* handled);
// Binding: the library and interface of object n's dispatch are loaded and kept.
void ole_type_info_attach(int n);
// Keeps an object's library and interface (none: not typed) as its type information.
void ole_type_info_keep(int n, pocket* lib, pocket* iface);
// Get*Info, GetTypeInfo, ShowHelp of an OLEClient; *handled 0 when not one of them.
pocket* ole_type_info_method(int n, int event, word message, int* handled);
// The lists and texts the object answers from its type information (counted), or null.
pocket* ole_type_info_list(int n, int id);
// The library and interface of object n (not counted), null when none.
pocket* ole_object_library(int n);
pocket* ole_object_interface(int n);
// The workspace's module events: cached pointers cleared after a load.
void tlib_workspace_event(uint32_t code);

// ---- typed calls (ole_typed_calls.cpp) ----
void ole_object_typed_set(int n, bool on);
bool ole_object_typed(int n);
// LENGTH ERROR beyond the declared parameters, DOMAIN ERROR for an integer
// out of its declared type's range; nothing for members the type information lacks.
// Fills types with the declared types of the member's parameters in
// declaration order, at most room (VT_EMPTY for a parameter that takes its
// value as it comes), and answers their count, 0 when the type information
// has no such member.
uint32_t ole_typed_check(int n, const char16_t* name, uint16_t kind, word* args, uint64_t skip, VARTYPE* types,
                         uint32_t room);
// A call made by the member's declared parameters: each one's type and
// flags, the parameter each argument item fills (named ones by their
// parameter's name), and whether a result is declared.
constexpr uint32_t TYPED_CALL_MOST = 64;   // members with more go untyped
struct typed_call {
    uint32_t declared, required, items;
    bool whole, has_result;
    // a property read given no arguments where its get requires some
    bool needs_arguments;
    VARTYPE vt[TYPED_CALL_MOST];
    uint16_t flags[TYPED_CALL_MOST];
    int16_t param_of[TYPED_CALL_MOST];
    bool named[TYPED_CALL_MOST];
};
// False when the type information lacks the member (or it takes any number
// of arguments); LENGTH ERROR for too few or too many arguments.
bool ole_typed_plan(int n, const char16_t* name, uint16_t kind, word* args, uint64_t skip, typed_call* out);
// Whether the object's type information declares a member of the name of
// this kind (a method, a get or a put).
bool ole_typed_has(int n, const char16_t* name, uint16_t kind);
// The interface declares the member, but with no put of either kind: an
// assignment to it is refused before anything is called.
bool ole_typed_refuses_put(int n, const char16_t* name);
// SetPropertyInfo and SetMethodInfo (ole_member_define.cpp); *handled 0 for other events.
pocket* ole_member_define_method(int n, int event, word message, int* handled);
// ---- prompts and help (tlib_prompts.cpp) ----
// An unused library unloads; one in use only when asked and Yes is answered.
int tlib_unload_asking(const GUID& libid, uintptr_t owner, bool ask_when_used);
// The explorer's questions before an unload or load: 1 when it was done.
int tlib_confirm_unload(uintptr_t owner, const char16_t* name, const GUID& libid);
int tlib_confirm_load(uintptr_t owner, const char16_t* name, const char16_t* guid, const char16_t* version,
                      const char16_t* locale);
// A help file at a context: a missing file is told in a message box (0);
// else the help module's answer.
uintptr_t ocx_show_help_file(const char16_t* path, uint32_t context);
