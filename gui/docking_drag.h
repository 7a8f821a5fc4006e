// The docking drag frame: a dockable window moved as a halftone frame over
// the screen while the windows under the cursor are asked, by private
// messages, whether they would take it docked. The docking itself belongs
// to the dragged window and its targets.
#pragma once
#include <cstdint>
#include "../platform/windows/winapi.h"

// The messages of the exchange (a and b: the two values given to docking_drag).
enum : unsigned {
    DOCK_MAY_START = 3128,      // to the dragged window (a, b): -1 refuses
    DOCK_ADJUST_START = 5169,   // to the dragged window (a, RECT* frame): may change the frame
    DOCK_SELF_TARGET = 5171,    // to the dragged window (itself): non-zero lets it be found as a target
    DOCK_TAKES_KIND = 3124,     // to a candidate (b, a): 1 when it takes docked windows of that kind
    DOCK_SHOW_WHERE = 3125,     // to a candidate (the dragged window, docking_state*): 1 shows where it would dock
    DOCK_FLOATING_SIZE = 5174,  // to the dragged window (a, RECT*): non-zero when the rectangle holds its floating size
    DOCK_INTO = 3126,           // to the dragged window (target or 0 to undock, docking_state*): 2 tries the target's parent
    DOCK_FLOAT_AT = 3129,       // to the dragged window (0, RECT* frame): float there
    DOCK_CANCELLED = 3127,      // to the dragged window: the drag was cancelled
};

// Before each query the code is -2 and the rectangle the proposed frame; a
// target may rewrite both. The cursor (screen) is where the query is made.
struct docking_state {
    int32_t code;
    RECT rect;
    POINT cursor;
};

// Runs the drag modally; returns when it is over.
void docking_drag(HWND dragged, WPARAM a, LPARAM b);
// The window of this thread under the drag's last cursor position, or 0.
HWND docking_target_at_cursor(HWND dragged);
