// Gesture messages of GUI objects' windows: which gesture raises which
// event, on which object, from a copy of the gesture's record.
#include "gestures.h"

#include "coords.h"
#include "gfx_objects.h"
#include "gui_model.h"
#include "wndproc_internal.h"

namespace {

constexpr int GESTURE_COPIES = 64;  // tuned: queued gesture events whose records are kept
GESTUREINFO copies[GESTURE_COPIES];
uint32_t copy_sequence[GESTURE_COPIES];
uint32_t next_sequence = 1;
uint32_t last_sequence = 0;

// A pixel of the window's client area in the target's Coord, which the
// window's own area and ranges measure (a graphical child's parent is the window).
double to_units(double p, const coord_frame& f, int mode, bool x) {
    double ext = x ? f.extent.right - f.extent.left : f.extent.bottom - f.extent.top;
    double lo = x ? f.x0 : f.y0, hi = x ? f.x1 : f.y1;
    switch (mode) {
        case CM_PROP: return ext ? p * 100 / ext : p;
        case CM_USER: return ext ? lo + (hi - lo) * p / ext : p;
        case CM_SCALED: return dpi_scaling_on() ? p * 100 / dpi_percent() : p;
        default: return p;
    }
}

int mode_of(int target) {
    int32_t* h = gui_head(target);
    if (h && gfx_is_graphical(h[H_CLASS])) return gfx_coord_of(target);
    int m = gui_effective_coord(target);
    return m == CM_PIXEL ? gui_default_pixel_type() : m < 0 ? CM_PROP : m;
}

}  // namespace

int gesture_event_of(uint32_t id) { return id >= GID_ZOOM && id <= GID_PRESSANDTAP ? int(490 + id) : 0; }

double gesture_rotate_angle(uint64_t argument) { return double(argument) / 65535 * 4 * 3.14159265 - 6.2831853; }

uint32_t gesture_last_sequence() { return last_sequence; }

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
    // flags, the touch in the target's units (y x), then by event: the
    // rotation's angle, press-and-tap's upper half and offset (y x), else
    // the argument's two 16-bit halves
    coord_frame f;
    gui_coord_frame(object, &f);
    int mode = mode_of(target);
    gui_raised_event e{target, event, 0, {}, 0};
    e.args[e.count++] = int64_t(copies[i].dwFlags);
    double y = to_units(p.y, f, mode, false), x = to_units(p.x, f, mode, true);
    double* r = e.reals;
    r[e.real_count++] = y, r[e.real_count++] = x;
    uint64_t a = copies[i].ullArguments;
    if (event == 495) {
        r[e.real_count++] = gesture_rotate_angle(a);
    } else if (event == 497) {
        double dx = int16_t(a & 0xFFFF), dy = int16_t(a >> 16 & 0xFFFF);
        r[e.real_count++] = double(a >> 32);
        r[e.real_count++] = to_units(p.y + dy, f, mode, false) - y;
        r[e.real_count++] = to_units(p.x + dx, f, mode, true) - x;
    } else {
        r[e.real_count++] = double(a & 0xFFFF), r[e.real_count++] = double(a >> 16 & 0xFFFF);
    }
    last_sequence = seq;
    int action = gui_raise_event(e);
    if (action != 0) return false;
    *result = 0;
    return true;
}
