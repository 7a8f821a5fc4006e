// Accessors of the host flags word.
#include "host_flags_access.h"
#include "startup.h"
#include "../gui/dialog_subclass.h"

namespace {
// The queries keep no copy of the shared host_flags word, and host_flags_set replaces it whole, so
// a caller changing one bit must pass the others along.
constexpr uint32_t DOTNET = 0x100000, OFF_ALLOWED = 0x80000;
}  // namespace

bool host_run_time() { return host_flags & HOST_RUNTIME; }
bool host_console_io() { return host_flags & HOST_CONSOLE_IO; }
bool host_gui_io() { return !host_console_io(); }
bool host_dotnet() { return host_flags & DOTNET; }
bool host_show_results() { return host_flags & HOST_RUNTIME_SHOWS; }
bool host_flag_40000() { return host_flags & HOST_QUIT_ON_EMPTY_SI; }
// The flag matters only while ui_suppressed is set; otherwise the answer is true.
bool host_off_allowed() { return !ui_suppressed || (host_flags & OFF_ALLOWED); }
uint32_t host_flags_get() { return host_flags; }
void host_flags_set(uint32_t flags) { host_flags = flags; }
