// The service directory plug-in libraries receive at load time, and the
// tables it points at (each table's first word is its size in bytes).
#include "plugin_services.h"

namespace {
const uint64_t na_service_table[1] = {8};
const uint64_t na_decimal_services[1] = {8};
const uint64_t na_execution_services[1] = {8};
const uint64_t na_clipboard_services[1] = {8};
const uint64_t na_environment_services[1] = {8};
}  // namespace

extern "C" const uint64_t interpreter_service_table[6] = {
    48,
    uint64_t(reinterpret_cast<uintptr_t>(na_service_table)),
    uint64_t(reinterpret_cast<uintptr_t>(na_decimal_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_execution_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_clipboard_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_environment_services)),
};
