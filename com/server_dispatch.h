// The IDispatch of exported objects and the type information it answers from.
#pragma once
#include "../platform/com/com_types.h"
#include "../platform/com/typelib.h"
#include "com_iface.h"

// The "SDISPATCH" object of object n; null when memory is short.
com_iface* sdispatch_new(int32_t n);
// The type information of kind TKIND_DISPATCH whose GUID is iid (S_OK), or
// E_NOTIMPL with *out null.
HRESULT type_library_dispinterface(ITypeLib* lib, const IID& iid, ITypeInfo** out);
// The registered type library of the object or its nearest exporting
// ancestor (S_OK), else E_NOTIMPL with *out null.
HRESULT server_type_library(int n, ITypeLib** out);

// Set while the interpreter waits where an incoming call may run its APL
// code at once; cleared for the length of a member call.
extern int com_callbacks_allowed;

// The right argument of a member call from its arguments, into Rarg: one
// alone, several as a vector in source order. Missing trailing arguments
// are dropped; a missing one before a given one keeps its place as ⎕NULL.
// The count of arguments taken (Rarg untouched when 0).
uint32_t server_arguments(DISPPARAMS* p);

// The dispatch object and DISPID a member call came in by, and whether the
// road without a frame was tried on it and refused.
struct server_call_key {
    const void* iface;
    DISPID id;
    bool quick_refused;
};
// Calls the APL member named name of object n (the server's IDispatch hands
// every call here); an HRESULT, never an APL error. Given the key, it keeps
// where the call led, for the next call by the same key.
HRESULT server_member_call(int n, const char16_t* name, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                           uint16_t flags, const server_call_key* key = nullptr);
// A call of DISPID id with one number that the row kept for it leads to a
// one-line function of a number: answered here, as the whole road would
// answer it, without a frame (true, the HRESULT in *h). False, nothing
// changed, when it must go the whole road; *refused set when the function
// itself would not answer so.
bool server_quick_call(com_iface* p, DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result, HRESULT* h,
                       bool* refused);
