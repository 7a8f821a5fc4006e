// COM objects of another operating-system thread used from the
// interpreter's: each call is packed into a request record that the
// thread's serving side runs, and the NDISPATCH proxy that makes every call
// on an IDispatch go that way.
#pragma once
#include <cstddef>
#include <cstdint>
#include "../platform/com/com_types.h"
#include "../com/com_iface.h"

constexpr size_t DISPATCH_REQUEST_BYTES = 88;
enum dispatch_request_kind : int32_t {
    DR_OBJECT = 0,          // 8 object, 16 result slot
    DR_QUERY = 1,           // 24 interface, 32 identifier, 40 result
    DR_RELEASE = 3,         // 24 interface
    DR_TYPEINFO_COUNT = 4,  // 24 interface, 32 count
    DR_TYPEINFO = 5,        // 24 interface, 32 index (int32), 36 locale (int32), 40 result
    DR_IDS = 6,             // 24 interface, 32 identifier, 40 names, 48 count, 52 locale, 56 identifiers
    DR_INVOKE = 7,          // 24 interface, 32 member, 40 identifier, 48 locale, 52 flags (int16),
                            // 56 parameters, 64 result, 72 exception, 80 argument error
    DR_DISPATCH = 8,        // 16 result slot, 24 object
    DR_GENERIC = 9,         // 32 pointer, 40 value
};

// Runs a request on the calling thread: kinds 1 to 7 call the interface
// the record holds. Its HRESULT; E_NOTIMPL for the kinds only a bridge's
// thread can serve (0, 8, 9).
int64_t dispatch_request_run(uint8_t* record);
// Hands a request to APL thread `thread`'s serving side and waits for its
// result. Its value is to run the request here, on the calling thread: no
// serving side takes requests from another thread, so the program never
// changes it; the tests replace it to see the records the proxy sends.
extern int64_t (*dispatch_request_send_hook)(int64_t thread, uint8_t* record);

struct ndispatch_object {
    com_iface head;      // its count changes atomically: any thread may hold the proxy
    IDispatch* inner;
};
// Puts a proxy for the dispatch interface in *slot in its place: the slot's
// reference moves into the proxy, which starts with one of its own. False
// (the slot as it was) when memory is short or the slot is empty.
bool ndispatch_wrap(IDispatch** slot);
// Kind 0: the interface of a .NET object into *out; whether it came.
bool dispatch_request_object(void* object, void** out);
// Kind 8: a dispatch interface for the object, wrapped in a proxy; whether
// *out holds one afterwards.
bool dispatch_request_proxy(void** out, void* object);
// A VARIANT's dispatch interface that belongs to another thread becomes a
// workspace object around a proxy for it (its reference moves in).
void dispatch_proxy_install();
