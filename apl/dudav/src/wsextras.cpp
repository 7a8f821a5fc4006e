// One start-up call puts the workspace services beside the heap into the
// hooks and tables they serve.
#include "wsextras.h"
#include "bound.h"
#include "crashdump.h"
#include "ext_ws.h"
#include "mapped.h"

void workspace_extras_install() {
    mapped_arrays_install();
    crash_dump_install();
    bound_install();
    external_ws_install();
}
