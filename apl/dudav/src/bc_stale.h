// Dropping compiled forms of another bytecode version after a load.
#pragma once

// Releases every compiled form in the heap whose version is not the
// current one; true when there was any.
bool bc_discard_stale_forms();
