// The interpreter's build identifier, shown by system-error reports, stored
// in crash records and marked in every loaded or cleared workspace.
#pragma once
#include <cstdint>

// The program carries no resources here: the identifier is the checksum of
// its own file, computed once per run.
uint32_t interpreter_build_id();
// Root slot 56 gets a fresh 24-byte int8 vector "BuildID=%08x" and zeros.
void build_id_store();
// Event 7 (a workspace read or cleared) stores the mark; others pass.
void build_id_event_hook(uint32_t event);
void build_id_install();
