// The docking manager's drag start, filled into its hook by the session.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// Beyond the drag rectangle around start, the layer's drag frame runs for w
// with the docker's option and key; whether it ran.
bool dock_drag_run(HWND w, int32_t option, uint32_t key, POINT start);
