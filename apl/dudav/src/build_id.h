// The interpreter's build identifier, shown by system-error reports and
// stored in crash records.
#pragma once
#include <cstdint>

// The program carries no resources here: the identifier is the checksum of
// its own file, computed once per run.
uint32_t interpreter_build_id();
