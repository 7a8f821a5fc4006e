// One start-up call puts the workspace services beside the heap into the
// hooks and tables they serve.
#include "wsextras.h"
#include "bound.h"
#include "build_id.h"
#include "crashdump.h"
#include "ext_ws.h"
#include "externalise.h"
#include "heap.h"
#include "mapped.h"
#include "ws_precond.h"

namespace {
// Pockets that live outside every heap: arrays of file views and copies in
// externalised segments; the heap's checks count them as the workspace's.
int outside_heap_holds(const void* a) { return mapped_view_holds(a) || externalised_segment_holds(a); }
}  // namespace

void workspace_extras_install() {
    mapped_arrays_install();
    crash_dump_install();
    bound_install();
    external_ws_install();
    externalise_install();
    build_id_install();
    ws_precondition_install();
    mapped_view_contains_hook = outside_heap_holds;
}
