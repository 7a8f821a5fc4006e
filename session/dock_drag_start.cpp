// The start of a docking drag: a press on a docker's window becomes the
// layer's drag frame once the mouse leaves the drag rectangle around it.
#include "dock.h"
#include "dock_drag_start.h"
#include "../gui/docking_drag.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

bool dock_drag_run(HWND w, int32_t option, uint32_t key, POINT start) {
    if (!DragDetect(w, start)) return false;
    docking_drag(w, WPARAM(intptr_t(option)), LPARAM(key));
    return true;
}
