// The build identifier: one routine for every report that names the build.
#include "build_id.h"
#include "arrutil.h"

uint32_t interpreter_build_id() { return file_checksum(nullptr); }
