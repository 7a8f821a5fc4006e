// The service directory plug-in libraries receive at load time, and the
// tables it points at (each table's first word is its size in bytes).
#include "plugin_services.h"
#include "plugin_entries.h"

namespace {

template <class F> uint64_t entry(F* f) { return uint64_t(reinterpret_cast<uintptr_t>(f)); }
template <size_t N> constexpr uint64_t table_size() { return 8 * N; }

// The size word announces 22 entries where 21 are defined: a library that
// trusts it and calls the last one finds a routine that does nothing.
const uint64_t na_service_table[23] = {
    table_size<23>(),
    entry(plugin_make_array),       entry(plugin_push_temp),      entry(plugin_pop_temps),
    entry(plugin_release_slot),     entry(plugin_release_temps),  entry(plugin_free_space),
    entry(plugin_signal_error),     entry(plugin_error_hook_address), entry(plugin_read_array),
    entry(plugin_build_array),      entry(plugin_check_heaps),    entry(plugin_unshare),
    entry(plugin_int_scalar),       entry(plugin_release),        entry(plugin_squeeze),
    entry(plugin_swap_debug_flags), entry(plugin_simplify),       entry(plugin_signal_with_details),
    entry(plugin_shorten_vector),   entry(plugin_shorten_matrix), entry(plugin_constant),
    entry(plugin_no_op),
};
const uint64_t na_decimal_services[7] = {
    table_size<7>(),
    entry(plugin_decimal_format), entry(plugin_decimal_parse),   entry(plugin_decimal_to_int),
    entry(plugin_decimal_from_int), entry(plugin_decimal_is_nan), entry(plugin_take_status),
};
const uint64_t na_execution_services[9] = {
    table_size<9>(),
    entry(plugin_apply_primitive),   entry(plugin_io_and_pp), entry(plugin_error_text),
    entry(plugin_interrupt_pending), entry(plugin_no_op),     entry(plugin_no_op),
    entry(plugin_av_to_wide),        entry(plugin_wide_to_av),
};
const uint64_t na_clipboard_services[4] = {
    table_size<4>(),
    entry(plugin_clipboard_put), entry(plugin_clipboard_get), entry(plugin_clipboard_has_format),
};
const uint64_t na_environment_services[3] = {
    table_size<3>(),
    entry(plugin_config_value), entry(plugin_version_info),
};

}  // namespace

extern "C" const uint64_t interpreter_service_table[6] = {
    48,
    uint64_t(reinterpret_cast<uintptr_t>(na_service_table)),
    uint64_t(reinterpret_cast<uintptr_t>(na_decimal_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_execution_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_clipboard_services)),
    uint64_t(reinterpret_cast<uintptr_t>(na_environment_services)),
};
