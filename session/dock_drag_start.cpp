// The start of a docking drag: a press on a docker's window becomes the
// layer's drag frame once the mouse leaves the drag rectangle around it.
#include "dock.h"
#include "dock_drag_start.h"
#include "../gui/docking_drag.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/window_extras.h"

namespace {

// Whether a queued move leaves the drag rectangle before the button comes up.
// Only input already queued counts: a press with none after it is a click.
bool beyond_threshold(POINT start) {
    int cx = GetSystemMetrics(SM_CXDRAG) / 2, cy = GetSystemMetrics(SM_CYDRAG) / 2;
    MSG m;
    while (PeekMessageW(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
        if (m.message == WM_LBUTTONUP) return false;
        if (m.message != WM_MOUSEMOVE) continue;
        POINT p{int16_t(m.lParam & 0xFFFF), int16_t((m.lParam >> 16) & 0xFFFF)};
        if (m.hwnd) ClientToScreen(m.hwnd, &p);
        if (p.x - start.x > cx || start.x - p.x > cx || p.y - start.y > cy || start.y - p.y > cy) return true;
    }
    return false;
}

}  // namespace

bool dock_drag_run(HWND w, int32_t option, uint32_t key, POINT start) {
    if (!beyond_threshold(start)) return false;
    docking_drag(w, WPARAM(intptr_t(option)), LPARAM(key));
    return true;
}
