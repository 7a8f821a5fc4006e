// The FDISPATCH wrapper: stands where the client keeps an IDispatch for an
// interface that is not an automation interface; passes QueryInterface on,
// counts its own references and refuses the IDispatch operations.
#pragma once
#include "../platform/com/com_types.h"
#include "com_iface.h"

struct fdispatch_wrapper {
    com_iface head;
    IUnknown* wrapped;   // one counted reference; null only until the creator stores it
};

// A wrapper with count 0 and nothing wrapped yet, or null when memory is
// short. The creator stores the interface and adds a reference to it.
fdispatch_wrapper* fdispatch_create(int32_t object_number);
// Whether an interface pointer is such a wrapper.
bool is_fdispatch(const void* iface);
// The interface a method-slot call should go to: a wrapper's wrapped one.
IUnknown* fdispatch_target(IUnknown* iface);
// The event sink for a source interface of an object, sized from its type
// information; null when there is none.
com_iface* dual_dispatch_for_interface(int32_t object_number, const IID& iid);
