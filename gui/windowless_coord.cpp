// Coord changes that reach the windowless bar children: their numbers are kept in
// their own units only, so their places are taken before the change and stated after.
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
};
place changed;               // the object whose Coord is changing
std::vector<place> taken;    // it and the windowless objects whose units follow it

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

// Whether k's units are n's: k and every object between them name no Coord of their own.
bool follows(int k, int n) {
    for (int depth = 0; k > 1 && gui_head(k) && depth < 256; depth++) {
        if (gui_own_coord(k) != CM_INHERIT) return false;
        int parent = gui_parent_of(k);
        if (parent == n) return true;
        if (parent == k) return false;
        k = parent;
    }
    return false;
}

void windowless_coord_changing(int n) {
    taken.clear();
    changed = place{};
    if (!gui_head(n)) return;
    changed = place{n, gui_head(n)[H_SERIAL], RECT{0, 0, 0, 0}};
    // one being made states its numbers in the new units
    if (is_windowless(n)) {
        if (placed(n)) taken.push_back(place{n, gui_head(n)[H_SERIAL], pixels_of(n)});
        return;   // it holds no objects
    }
    for (int k = 2; k < gui_object_limit(); k++)
        if (k != n && is_windowless(k) && placed(k) && follows(k, n))
            taken.push_back(place{k, gui_head(k)[H_SERIAL], pixels_of(k)});
}

void windowless_coord_restate(int n) {
    if (changed.n != n || !gui_head(n) || gui_head(n)[H_SERIAL] != changed.serial) taken.clear();
    changed = place{};
    for (const place& p : taken) {
        int k = p.n;
        if (!placed(k) || gui_head(k)[H_SERIAL] != p.serial) continue;
        geometry_block g;
        gui_geometry_of(k, &g);
        gui_pixels_to_object(k, p.r, &g);
        if (gui_given(k, PX_POSN)) gui_store(k, REC_PROPS + PX_POSN, gui_float_pair(tidy(g.y), tidy(g.x)));
        if (gui_given(k, PX_SIZE)) gui_store(k, REC_PROPS + PX_SIZE, gui_float_pair(tidy(g.height), tidy(g.width)));
    }
    taken.clear();
}
