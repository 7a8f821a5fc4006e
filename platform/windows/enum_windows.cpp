// EnumWindows over the layer's top-level windows, topmost first.
#include "enum_windows.h"

#include <vector>

int EnumWindows(WNDENUMPROC proc, LPARAM data) {
    // the list is taken first: a visit may make or destroy windows
    std::vector<HWND> all;
    for (HWND w = GetWindow(GetDesktopWindow(), GW_CHILD); w; w = GetWindow(w, GW_HWNDNEXT)) all.push_back(w);
    for (HWND w : all)
        if (IsWindow(w) && !proc(w, data)) return 0;
    return 1;
}
