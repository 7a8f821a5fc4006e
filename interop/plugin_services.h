// The directory of interpreter services handed to plug-in libraries when
// they are loaded: six 64-bit words, the first its own size in bytes, then
// the addresses of five tables whose first word is their own size.
#pragma once
#include <cstdint>

extern "C" const uint64_t interpreter_service_table[6];

// Table positions in the directory.
enum plugin_table_index : int {
    PLUGIN_ARRAY_SERVICES = 1,
    PLUGIN_DECIMAL_SERVICES = 2,
    PLUGIN_EXECUTION_SERVICES = 3,
    PLUGIN_CLIPBOARD_SERVICES = 4,
    PLUGIN_ENVIRONMENT_SERVICES = 5,
};

// The clipboard values belong to the shared-variables code, which fills
// these when it starts; until then the clipboard entries offer nothing and
// read nothing.
using word = uint64_t;
struct plugin_clipboard_services {
    // The value becomes the clipboard value (a reference added); 0, or the
    // number of an error that stopped it.
    int (*offer_value)(word value);
    // 0 with the value (counted) in *out, 16 with 0 in *out when no format
    // could be read, or the number of an error signalled while reading.
    int (*read_trapped)(word* out);
    // 1 when the clipboard offers a format the interpreter reads.
    int (*has_known_format)();
};
extern plugin_clipboard_services plugin_clipboard;

// Fills the core's hooks for the routines of this module it calls.
void plugin_services_install();
