// Wrapping interfaces that arrive in values as objects of the workspace.
// OLEClient objects and their child objects do not exist yet, so nothing
// can be wrapped: the callers answer DOMAIN ERROR, as for a refused wrap.
#include "variant_convert.h"

int ole_object_wrap(word*, IDispatch*, int32_t) { return 0; }
int ole_child_object_create(word*, IDispatch*) { return 0; }
IDispatch* ole_dispatch_of_namespace(pocket*) { return nullptr; }
IDispatch* ole_dispatch_of_handle(uint64_t) { return nullptr; }
IDispatch* ole_dispatch_of_name(pocket*) { return nullptr; }
