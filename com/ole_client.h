// OLEClient objects: the record each one keeps beside its GUI object, the
// binding of a COM object to it, member calls by name and the values of COM
// failures (LastError).
#pragma once
#include <cstdint>

#include "../platform/com/com_types.h"
#include "pocket.h"

constexpr int GC_OLECLIENT = 62;
// Property ids the objects keep or read.
constexpr int PID_CLASSNAME = 9, PID_CLASSID = 319, PID_CLASSID2 = 329, PID_MONIKER = 332, PID_LASTERROR = 337,
              PID_LOCALE = 340;

// Interface slots of an object: the IUnknown bound or created, the factory
// it came from, and the dispatch every member call uses.
enum : int { IS_UNKNOWN = 0, IS_FACTORY = 1, IS_DISPATCH = 3, IS_SLOTS = 5 };
struct ole_interface_set {
    IUnknown* slots[IS_SLOTS];
};

struct ole_client_record {
    ole_interface_set* interfaces;
    void* events;
    CLSID clsid;
    int32_t use_count;
    void* freed_with_record;
    void* site;
    void* control;
    // the interface the object is taken as, once Browse has named one
    IID interface_id;
    bool has_interface_id;
    // its event interfaces have been connected (once)
    bool events_connected;
};

// The record of object n, or null.
ole_client_record* ole_client_of(int n);
// A hosted control's record put in (taken over) and taken out again.
void ole_client_put(int n, ole_client_record* r);
ole_client_record* ole_client_take(int n);
// Told before the records go with a workspace.
extern void (*ole_hosting_workspace_hook)(uint32_t code);
// The dispatch of object n (not counted), or null.
IDispatch* ole_dispatch_of_object(int n);
void ole_install();
// At exit: the references kept with interfaces given out as numbers go.
void ole_handles_release();
// Once, before anything else uses COM.
int ole_startup();

// ---- LastError (ole_errors.cpp) ----
// A new seven-item error value (counted).
pocket* ole_error_value_make(HRESULT h, const EXCEPINFO* e, bool report);
// The failure stored as LastError of object n and of the root object.
void ole_record_error(int n, HRESULT h, const EXCEPINFO* e, bool report);
// An error value as APL gives it (a name or number alone, or up to seven
// items) made normal (counted), its HRESULT in *out; DOMAIN ERROR on any fault.
pocket* ole_error_from_value(word value, HRESULT* out);
// A value given to LastError: DOMAIN ERROR unless it is an error value.
void ole_last_error_check(word value);
// The LastError value of object n (counted): the stored one, or S_OK's.
pocket* ole_last_error(int n);
// The description of the root's LastError, cut to room - 1 units, 0-ended;
// the answer is its length in characters.
uint32_t ole_last_error_description(char16_t* buffer, uint32_t room);
// A text item (a simple character array of any length) as UTF-16, a
// character beyond the first plane as its pair: at most room units into out
// (none when out is null), never half a pair; the answer is the units
// written. *chars, when given, gets the text's count of characters.
uint64_t ole_text_units(word v, char16_t* out, uint64_t room, uint64_t* chars = nullptr);
// The same as a BSTR, whole; null when v is no text.
BSTR ole_text_bstr(word v);
// The name of an HRESULT, or its upper-case hexadecimal form.
void hresult_name(HRESULT h, char16_t* out, uint32_t room);
// The HRESULT a name stands for (any case); false when none.
bool hresult_from_name(const char16_t* name, uint32_t len, HRESULT* out);
// A counted character vector of a string (the shared empty one for none).
pocket* bstr_to_array(const OLECHAR* s);
// Frees the strings of an EXCEPINFO.
void excepinfo_clear(EXCEPINFO* e);

// ---- calls (ole_call.cpp) ----
// Member id (named name, 0-ended) of object n called with invoke kind kind
// (1 method, 2 get, 4 put); the arguments are the items of the value in
// *args (args null: none), from item skip on. On success the result goes to
// *result (0 when there is none). Argument conversions signal their own
// errors; a failed call's HRESULT is returned, recorded as LastError when
// record is 1, and reported on the Status window too when it is 2 (or 3,
// where DISP_E_MEMBERNOTFOUND is left unrecorded, or 4, where every answer
// that asks for arguments is: a name read that goes on as a function).
// Added to record: the result alone, without the arguments the server may
// have changed (an indexer's answer).
constexpr int CALL_RESULT_ONLY = 0x100;
// Added to record: a put whose value's items are its arguments (indices
// first, the value last), not one argument.
constexpr int CALL_ITEMS = 0x200;
// Added to record: args points at a register, which no allocation moves.
constexpr int CALL_ARGS_HELD = 0x400;
// Added to record: only the first item of a result of several is wanted
// (⊃ of the call); the result is that item when ole_last_result_first().
constexpr int CALL_FIRST = 0x800;
// The answers of a property read that ask for the member to be called with
// arguments instead.
bool ole_wants_arguments(HRESULT h);
HRESULT ole_call_member(int n, IDispatch* d, const char16_t* name, DISPID id, uint16_t kind, word* args, uint64_t skip,
                        word* result, int record);
// Whether the last successful call's result was made from plain numbers
// only (whole numbers and finite floats).
bool ole_last_result_plain();
bool ole_last_result_first();
// Whether the last successful call's result is a vector of its result and
// the arguments passed back by reference.
bool ole_last_result_with_outs();
// Whether the last successful call gave a result of its own.
bool ole_last_result_had_result();
HRESULT ole_member_dispid(IDispatch* d, const char16_t* name, DISPID* id);
// Forgets what was learnt of members' kinds (an object has gone).
void ole_member_forget();
// A failed method call as APL sees it: DOMAIN ERROR with the root's LastError.
[[noreturn]] void ole_call_failed(int line);
// Clears the flags a server's arithmetic may leave behind.
void ole_after_call();

// ---- calls from the quick lines (ole_call.cpp) ----
struct member_number;
// Method id of object n (dispatch d) called with one number, as
// ole_call_member calls it from a call site asking the first item: MQ_NONE
// when it is not called so, MQ_ANSWER with the plain number it answered,
// MQ_WALK when the outcome is kept for the walk's call of the member, which
// takes it in place of calling (the statement's handover).
int ole_quick_call(int n, IDispatch* d, DISPID id, const member_number* arg, member_number* out);
// The last quick call's outcome is kept for the walk after all; a kept one goes.
void ole_quick_keep();
void ole_quick_drop();

// ---- objects for interfaces (ole_objects.cpp) ----
// A new OLEClient object with an unnamed namespace around a dispatch (its
// reference moves in); the namespace goes to *slot.
void ole_child_namespace(word* slot, IDispatch* d);

// ---- requests of OLE objects (ole_requests.cpp) ----
// ⎕NQ of a member by name: the message's second item names it, the items
// after it are its arguments; the result (counted) or null in *result.
// DOMAIN ERROR when the call fails.
bool ole_call_by_name(int n, word message, pocket** result);
// OLEQueryInterface: the interface the message names (a braced IID or a
// registered name) asked of from, as the namespace of a new OLEClient.
// DOMAIN ERROR when it cannot be had.
pocket* ole_query_interface(IUnknown* from, word message);
// The methods the class answers itself (OLEQueryInterface, Browse).
pocket* ole_object_method(int n, int event, word message, int* handled);
// The object's default member (DISPID 0): read, its value (counted) or null
// when the read failed (recorded as LastError); and set from a value, whose
// items are the arguments, false when it failed.
pocket* ole_default_value_get(int n);
bool ole_default_value_set(int n, word value);

// The arguments of a property call in Rarg from the indices a name carries
// (Name[2;abc]) and the value to assign (0: none); nothing is built for a
// plain name without a value. Empty brackets are DOMAIN ERROR.
void ocx_parse_indexed_name(const char16_t* name, word value);
