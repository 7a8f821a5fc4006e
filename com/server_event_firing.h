// Events that a hosted control or an OLEClient's object fires into APL:
// queued as GUI events, or their callback run while the control waits, its
// answer and new by-reference values going back to the control's call.
#pragma once
#include "../platform/com/com_types.h"

// The event of DISPID id in object n's event interface iid (GUID_NULL: any of
// its event sets); S_OK when it has none. Never an APL error.
HRESULT server_fire_event(int n, DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep, const IID& iid);

// Stores source through the reference target holds (its type word tells
// the width), the reference's type word then set from the source; the
// source's value moves in and what was there is let go.
void variant_copy_through_ref(VARIANT* target, VARIANT* source);

// Fills the site dispatch's hook.
void server_event_firing_install();
