// The host flags word as the layers from the session up read and set it
// (the interactive station is the dialogs layer's: popups.h). The core and
// the stand-ins below read the word itself with the masks of startup.h.
#pragma once
#include <cstdint>

bool host_run_time();        // 0x8: a run-time program
bool host_console_io();      // 0x2
bool host_gui_io();          // not 0x2
bool host_dotnet();          // 0x100000: started by the .NET host
bool host_show_results();    // 0x10000: results shown in run-time mode
bool host_flag_40000();      // 0x40000: quit instead of waiting with an empty state indicator
bool host_off_allowed();     // ⎕OFF: always when not hosted, else 0x80000
uint32_t host_flags_get();
void host_flags_set(uint32_t flags);
