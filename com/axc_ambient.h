// Ambient properties of exported controls' containers and of the sites this
// interpreter gives the controls it hosts.
#pragma once
#include "../platform/com/com_types.h"
#include "../platform/windows/winapi.h"

// Raised around operations during which hosted controls are at design time.
extern int ambient_design_count;
// Filled by the event code: an event a hosted control fires through the site.
extern HRESULT (*server_fire_event_hook)(int n, DISPID id, DISPPARAMS* params, VARIANT* result, EXCEPINFO* excep,
                                         const IID& iid);

// The thread that serves ambient calls itself; others hand theirs over.
void ambient_interpreter_thread_is_this();
bool ambient_on_interpreter_thread();
// Posts the call to the interpreter's root window and waits at most a
// second: E_FAIL when it is not answered by then.
HRESULT ambient_invoke_on_interpreter_thread(int object, DISPID id, LCID lcid, uint16_t flags, DISPPARAMS* params,
                                             VARIANT* result, EXCEPINFO* excep, uint32_t* arg_error,
                                             const IID& event_iid);
// The root window's handling of the handed-over call (message 2245).
LRESULT ambient_invoke_message(WPARAM w, LPARAM l);
