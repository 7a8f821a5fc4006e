// The build identifier: one routine for every report that names the build.
#include "build_id.h"
#include "arrutil.h"
#include "bound.h"

// A bound program carries the identifier of the interpreter it was made from.
uint32_t interpreter_build_id() {
    uint32_t bound = bound_build_id();
    return bound ? bound : file_checksum(nullptr);
}
