// The entry points of ⎕NA and of native external functions: they hand over
// to the services the interop module installs.
#include "native_hooks.h"
#include "error.h"

native_call_services native_services = {};

void quad_na() {
    if (!native_services.define) signal_error(ERR_NONCE, 0, 0, "quadna", __LINE__);
    native_services.define();
}

void native_function_call() {
    if (!native_services.apply) signal_error(ERR_NONCE, 0, 0, "quadna", __LINE__);
    native_services.apply();
}
