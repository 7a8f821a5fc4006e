// Coord changes of the windowless bar children: their numbers are kept in
// their own units only, so the place is taken before the change and stated after.
#include "windowless_coord.h"
#include <cstdio>
#include <cstdlib>
#include <vector>
#include "coords.h"
#include "geometry.h"
#include "gui_model.h"

namespace {

std::vector<int32_t> made;   // serial of each placed object, by number

struct place {
    int n = 0;
    int32_t serial = 0;
    RECT r{0, 0, 0, 0};
} taken;

bool is_windowless(int n) {
    int cls = gui_class_of(n);
    return cls == CC_STATUSFIELD || cls == CC_TABBTN;
}

bool placed(int n) {
    int32_t* h = gui_head(n);
    return h && n > 0 && size_t(n) < made.size() && made[size_t(n)] == h[H_SERIAL];
}

// Where the bar draws it: a StatusField value by value, a TabBtn by its edges.
RECT pixels_of(int n) {
    if (gui_class_of(n) == CC_TABBTN) return gui_object_pixels(n);
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b);
    return RECT{b.x, b.y, b.x + b.width, b.y + b.height};
}

// A float of the geometry as the double it was meant to be (33.33, not 33.33000183).
double tidy(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", double(f));
    return strtod(buf, nullptr);
}

}  // namespace

void windowless_coord_made(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1) return;
    if (made.size() <= size_t(n)) made.resize(size_t(n) + 16, 0);
    made[size_t(n)] = h[H_SERIAL];
}

void windowless_coord_changing(int n) {
    taken = place{};
    if (!is_windowless(n) || !placed(n)) return;   // one being made states its numbers in the new units
    taken = place{n, gui_head(n)[H_SERIAL], pixels_of(n)};
}

void windowless_coord_restate(int n) {
    place p = taken;
    taken = place{};
    if (p.n != n || !placed(n) || gui_head(n)[H_SERIAL] != p.serial) return;
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, p.r, &g);
    if (gui_given(n, PX_POSN)) gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(tidy(g.y), tidy(g.x)));
    if (gui_given(n, PX_SIZE)) gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(tidy(g.height), tidy(g.width)));
}
