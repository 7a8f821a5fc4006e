// Events of exported objects fired to their connected clients (4 ⎕NQ).
#pragma once
#include "../platform/com/com_types.h"

// Delivers the event (its dispatch id; its arguments are the items of Rarg
// after the first two) to every client connected to object n, newest first.
// The HRESULT of the last call made, 0 when none was made. Rslt holds the
// last call's result when it succeeded and is empty when it failed.
HRESULT fire_server_event(int n, const char16_t* name, DISPID id);

// Filled by the export code: the dispatch id of an exported event of object
// n, or -1 when n exports no event of that name.
extern DISPID (*server_event_dispid_hook)(int n, const char16_t* name);

// Fills the GUI's hook through which 4 ⎕NQ reaches fire_server_event.
void server_events_install();
