// Timer objects' window timers: each armed Timer has a timer of the window
// layer on the interpreter's notification window, identified by the object's
// number; its ticks queue the object's Timer event.
#include <algorithm>
#include <vector>
#include "gui_model.h"
#include "error.h"
#include "../platform/windows/winapi.h"

namespace {

constexpr int EV_TIMER = 140;
std::vector<int> armed;   // object numbers whose window timer runs

void tick(HWND, unsigned, uintptr_t id, uint32_t) {
    if (!id || system_error_in_progress()) return;
    int n = int(id);
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] != GC_TIMER) return;
    if (gui_given(n, PX_ACTIVE)) {
        bool ok;
        if (!gui_int_of(gui_value(n, REC_PROPS + PX_ACTIVE), &ok)) return;
    }
    word entry;
    int action = gui_handler(n, EV_TIMER, &entry);
    if (action == 1 || action == 100 || action == 101 || action == 104) gui_queue_handled_event(n, EV_TIMER);
}

}  // namespace

void gui_timer_set(int n, uint64_t ms) {
    auto at = std::find(armed.begin(), armed.end(), n);
    if (!ms) {
        if (at == armed.end()) return;
        KillTimer(notification_window(), uintptr_t(n));
        armed.erase(at);
        return;
    }
    // the layer counts whole milliseconds
    SetTimer(notification_window(), uintptr_t(n), unsigned(std::min<uint64_t>(ms, 0x7FFFFFFF)), tick);
    if (at == armed.end()) armed.push_back(n);
}

uint64_t gui_timers_pump() {
    if (armed.empty()) return 0;
    HWND w = notification_window();
    MSG m;
    while (PeekMessageW(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE)) DispatchMessageW(&m);
    return armed.empty() ? 0 : message_next_timer_due();
}

void gui_timers_reset() {
    for (int n : armed) KillTimer(notification_window(), uintptr_t(n));
    armed.clear();
}

bool gui_timer_armed(int n) { return std::find(armed.begin(), armed.end(), n) != armed.end(); }
