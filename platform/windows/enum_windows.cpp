// EnumWindows over the layer's top-level windows, topmost first.
#include "enum_windows.h"
#include "window_rec.h"

#include <vector>

int EnumWindows(WNDENUMPROC proc, LPARAM data) {
    // the list is taken first, in one hold of the lock: a visit may make or
    // destroy windows, and other threads make and destroy theirs meanwhile
    std::vector<HWND> all = top_levels_where([](const window_rec&) { return true; });
    for (HWND w : all)
        if (IsWindow(w) && !proc(w, data)) return 0;
    return 1;
}
