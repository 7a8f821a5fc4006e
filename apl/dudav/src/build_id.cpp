// The build identifier: one routine for every report that names the build,
// and the mark it leaves in each workspace.
#include "build_id.h"
#include <cstdio>
#include <cstring>
#include "arrutil.h"
#include "bound.h"
#include "event.h"
#include "root.h"

namespace {
constexpr int RS_BUILD_ID = 56;
constexpr uint64_t BUILD_ID_BYTES = 24;
event_hook_fn previous_hook = nullptr;
}  // namespace

// A bound program carries the identifier of the interpreter it was made from.
uint32_t interpreter_build_id() {
    uint32_t bound = bound_build_id();
    return bound ? bound : file_checksum(nullptr);
}

void build_id_store() {
    release_slot(&root_slot(RS_BUILD_ID));
    pocket* p = pocket_alloc(ET_INT8, 1, BUILD_ID_BYTES);
    char* d = static_cast<char*>(pocket_data(p));
    memset(d, 0, BUILD_ID_BYTES);
    char text[20];
    snprintf(text, sizeof text, "BuildID=%08x", interpreter_build_id());
    memcpy(d, text, 16);
    root_slot(RS_BUILD_ID) = as_word(p);
}

void build_id_event_hook(uint32_t event) {
    if (previous_hook) previous_hook(event);
    if (event == EVENT_NEW_WORKSPACE) build_id_store();
}

void build_id_install() {
    event_hook_chain(EH_DOTNET, build_id_event_hook, &previous_hook);
}
