// Gesture messages of GUI objects' windows: which gesture raises which
// event, on which object, from a copy of the gesture's record.
#include "gestures.h"

#include "gfx_objects.h"
#include "wndproc_internal.h"

namespace {

constexpr int GESTURE_COPIES = 64;  // tuned: queued gesture events whose records are kept
GESTUREINFO copies[GESTURE_COPIES];
uint32_t copy_sequence[GESTURE_COPIES];
uint32_t next_sequence = 1;

}  // namespace

int gesture_event_of(uint32_t id) { return id >= GID_ZOOM && id <= GID_PRESSANDTAP ? int(490 + id) : 0; }

double gesture_rotate_angle(uint64_t argument) { return double(argument) / 65535 * 4 * 3.14159265 - 6.2831853; }

const GESTUREINFO* gesture_copy(uint32_t sequence) {
    int i = int(sequence % GESTURE_COPIES);
    return sequence && copy_sequence[i] == sequence ? &copies[i] : nullptr;
}

bool gesture_message(int object, HWND w, unsigned msg, WPARAM, LPARAM lp, LRESULT* result) {
    // the layer configures no gestures: the notification goes on as it came
    if (msg != WM_GESTURE || !lp) return false;
    const auto* g = reinterpret_cast<const GESTUREINFO*>(lp);
    int event = gesture_event_of(g->dwID);
    if (!event) return false;
    uint32_t seq = next_sequence++;
    int i = int(seq % GESTURE_COPIES);
    copies[i] = *g;
    copy_sequence[i] = seq;
    POINT p{copies[i].x, copies[i].y};
    ScreenToClient(w, &p);
    int target = object;
    if (int k = gfx_child_at(object, p.x, p.y)) target = k;
    // flags, the touch in client pixels (y x), the argument's halves and the copy
    int action = wndproc_raise(target, event,
                               {int64_t(copies[i].dwFlags), p.y, p.x, int64_t(copies[i].ullArguments & 0xFFFFFFFF),
                                int64_t(copies[i].ullArguments >> 32), int64_t(seq)});
    if (action != 0) return false;
    *result = 0;
    return true;
}
