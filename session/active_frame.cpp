// The remembered active development-environment frame.
#include "active_frame.h"

namespace {
HWND remembered = 0;
}

void frame_activate(HWND frame) { remembered = frame && IsWindow(frame) ? frame : 0; }

HWND active_frame() {
    // A frame destroyed since it was recorded is dropped at the next query.
    if (remembered && !IsWindow(remembered)) remembered = 0;
    return remembered;
}
