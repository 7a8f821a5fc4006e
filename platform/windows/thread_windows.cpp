// EnumThreadWindows over the layer's per-thread window lists.
#include "thread_windows.h"
#include <vector>
#include "window_rec.h"

int EnumThreadWindows(uint64_t thread, WNDENUMPROC proc, LPARAM data) {
    // a copy: the callback may make or destroy windows
    std::vector<HWND> all = window_list(thread);
    for (HWND w : all) {
        window_rec* r = window_of(w);
        if (!r || (r->style & WS_CHILD)) continue;
        if (!proc(w, data)) return 0;
    }
    return 1;
}
