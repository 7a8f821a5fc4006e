// The clear-time release of the type-library list: the objects' cached
// type information first, so that no library is left in use, then every
// library unloaded from the head of the list.
#include "tlib_release.h"

#include <cstring>
#include "heap.h"
#include "root.h"
#include "ole_client.h"
#include "tlib_records.h"
#include "../gui/gui_model.h"

namespace {

constexpr int PID_TYPE_INFO = 0x7A01;   // the (library interface) pair an OLE object keeps

int32_t hold_count(pocket* library) {
    int32_t v;
    memcpy(&v, tlib_raw(library) + LR_STATE, 4);
    return v;
}

bool keeps_type_info(int cls) { return cls == GC_OCXCLASS || cls == GC_OCXCONTROL || cls == GC_OLECLIENT; }

}  // namespace

void type_libraries_release() {
    pocket* first = tlib_first_library();
    if (!first || hold_count(first) >= 1) return;
    for (int n = 1; n < gui_object_limit(); n++)
        if (keeps_type_info(gui_class_of(n)) && gui_other_value(n, PID_TYPE_INFO))
            gui_other_store(n, PID_TYPE_INFO, add_ref(shared_empty_numeric()));
    while (pocket* lib = tlib_first_library()) tlib_unload(lib);
}
