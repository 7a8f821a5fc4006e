// A graphical object's Coord changed by ⎕WS: its Points, Size and Radius are
// rewritten into the new system through the parent's pixels, so that it
// stays where it was; each value keeps its shape and holds floats. A drag
// moves its Points by pixels the same way.
#include <cmath>
#include <vector>

#include "coords.h"
#include "gfx_objects.h"
#include "gfx_resize.h"
#include "gui_model.h"

namespace {

std::vector<double> numbers;  // the value's numbers in walk order, converted in place
size_t next_number;

bool simple(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY; }

// A nested pair of simple vectors: (Y values)(X values).
bool yx_pair(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY && gui_count(v) == 2 &&
           simple(gui_items(v)[0]) && simple(gui_items(v)[1]);
}

// axis: 0 pairs (y x alternating), 1 along x, 2 along y; the first pass
// collects with the axis of each number, coded as 1 x and 2 y.
std::vector<int> axes;

void collect(word v, int axis) {
    if (simple(v)) {
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
            numbers.push_back(gui_num_at(v, i));
            axes.push_back(axis ? axis : (i % 2 ? 1 : 2));
        }
        return;
    }
    if (axis == 0 && yx_pair(v)) {
        collect(gui_items(v)[0], 2);
        collect(gui_items(v)[1], 1);
        return;
    }
    for (uint64_t i = 0, n = gui_count(v); i < n; i++) collect(gui_items(v)[i], axis);
}

// The new value with the shape of the one held in `from`, filled in walk order.
pocket* rebuild(temps_node* from) {
    pocket* src = as_pocket(from->pocket);
    if (pocket_kind_of(src) == KIND_SIMPLE_ARRAY) {
        pocket* out = pocket_alloc_shaped(ET_FLOAT64, pocket_rank(src), pocket_shape(src));
        double* d = static_cast<double*>(pocket_data(out));
        for (uint64_t i = 0, n = pocket_element_count(out); i < n; i++) d[i] = numbers[next_number++];
        return out;
    }
    temps_node out;
    temps_push(&out, pocket_alloc_shaped(ET_NESTED, pocket_rank(src), pocket_shape(as_pocket(from->pocket))));
    uint64_t n = pocket_element_count(as_pocket(out.pocket));
    for (uint64_t i = 0; i < n; i++) gui_items(out.pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint64_t i = 0; i < n; i++) {
        temps_node item;
        temps_push(&item, add_ref(as_pocket(gui_items(from->pocket)[i])));
        pocket* made = rebuild(&item);
        temps_pop(&item);
        release_slot(&item.pocket);
        word* cell = &gui_items(out.pocket)[i];
        release_slot(cell);
        *cell = as_word(made);
    }
    temps_pop(&out);
    return as_pocket(out.pocket);
}

double to_pixels(double v, const coord_frame& f, int mode, bool x, bool length) {
    double ext = x ? f.extent.right - f.extent.left : f.extent.bottom - f.extent.top;
    double lo = x ? f.x0 : f.y0, hi = x ? f.x1 : f.y1;
    switch (mode) {
        case CM_PROP: return ext * v / 100;
        case CM_USER: return (v - (length ? 0 : lo)) * ext / (hi - lo);
        case CM_SCALED: return dpi_scaling_on() ? v * dpi_percent() / 100 : v;
        default: return v;
    }
}

double from_pixels(double p, const coord_frame& f, int mode, bool x, bool length) {
    double ext = x ? f.extent.right - f.extent.left : f.extent.bottom - f.extent.top;
    double lo = x ? f.x0 : f.y0, hi = x ? f.x1 : f.y1;
    switch (mode) {
        case CM_PROP: return ext ? p * 100 / ext : p;
        case CM_USER: return ext ? (hi - lo) * p / ext + (length ? 0 : lo) : p;
        case CM_SCALED: return dpi_scaling_on() ? p * 100 / dpi_percent() : p;
        default: return p;
    }
}

double convert(double v, const coord_frame& f, int from, int to, bool x, bool length) {
    return from_pixels(to_pixels(v, f, from, x, length), f, to, x, length);
}

}  // namespace

void gfx_change_coord_data(int cls, int parent, int from, int to, const bool which[3], gfx_data* d) {
    if (from == to || from == CM_CELL || to == CM_CELL) return;
    coord_frame f;
    gui_coord_frame(parent, &f);
    auto pairs = [&](gfx_pairs& ps, bool length) {
        for (auto& q : ps) q = {convert(q[0], f, from, to, false, length), convert(q[1], f, from, to, true, length)};
    };
    auto singles = [&](gfx_list& l, bool x) {
        for (double& v : l.nums) v = convert(v, f, from, to, x, true);
        for (auto& it : l.items)
            for (double& v : it) v = convert(v, f, from, to, x, true);
    };
    if (which[0])
        for (auto& set : d->points) pairs(set, false);
    if (which[1]) {
        if (cls == GC_MARKER) singles(d->marker_size, false);
        else pairs(d->size, true);
    }
    if (which[2]) {
        if (cls == GC_CIRCLE) singles(d->circle_radius, true);
        else pairs(d->radius_pairs, true);
    }
}

void gfx_change_coord(int n, int from, int to) {
    if (from == to || from == CM_CELL || to == CM_CELL) return;
    int32_t* h = gui_head(n);
    if (!h) return;
    coord_frame f;
    gui_coord_frame(h[H_PARENT], &f);
    gfx_reframe(n, from, f, to, f, false, false);
}

void gfx_reframe(int n, int from, const coord_frame& fa, int to, const coord_frame& fb, bool whole_points, bool lwidth) {
    int32_t* h = gui_head(n);
    if (!h) return;
    int cls = h[H_CLASS];
    static const int points = gfx_id(u"Points"), radius = gfx_id(u"Radius"), lw = gfx_id(u"LWidth");
    struct prop {
        int id, axis;
        bool length;
    } props[4] = {{points, 0, false},
                  {GID_SIZE, cls == GC_MARKER ? 2 : 0, true},
                  {radius, cls == GC_CIRCLE ? 1 : 0, true},
                  {lw, 1, true}};
    for (const prop& p : props) {
        if (p.id == lw && !lwidth) continue;
        word v = gui_other_value(n, p.id);
        if (!v || !gui_count(v)) continue;
        numbers.clear();
        axes.clear();
        collect(v, p.axis);
        // pixel positions of these classes are whole pixels
        bool whole = whole_points && p.id == points && (cls == GC_POLY || cls == GC_MARKER || cls == GC_GTEXT);
        for (size_t i = 0; i < numbers.size(); i++) {
            bool x = axes[i] == 1;
            double& e = numbers[i];
            // a width of 0 or more is in pixels and stays; a negative one is in units
            if (p.id == lw) {
                if (e < 0) e = -std::fabs(from_pixels(to_pixels(-e, fa, from, true, true), fb, to, true, true));
                continue;
            }
            double px = to_pixels(e, fa, from, x, p.length);
            if (whole) px = double(round_pixel(px));
            e = from_pixels(px, fb, to, x, p.length);
        }
        temps_node hold;
        temps_push(&hold, add_ref(as_pocket(gui_other_value(n, p.id))));
        next_number = 0;
        pocket* made = rebuild(&hold);
        temps_pop(&hold);
        release_slot(&hold.pocket);
        gui_other_store(n, p.id, made);
    }
}

void gfx_shift_points(int n, int dx, int dy) {
    int32_t* h = gui_head(n);
    int mode = gfx_coord_of(n);
    static const int points = gfx_id(u"Points");
    word v = h && mode != CM_CELL ? gui_other_value(n, points) : 0;
    if (!v || !gui_count(v) || (!dx && !dy)) return;
    coord_frame f;
    gui_coord_frame(h[H_PARENT], &f);
    numbers.clear();
    axes.clear();
    collect(v, 0);
    for (size_t i = 0; i < numbers.size(); i++) {
        bool x = axes[i] == 1;
        numbers[i] = from_pixels(to_pixels(numbers[i], f, mode, x, false) + (x ? dx : dy), f, mode, x, false);
    }
    temps_node hold;
    temps_push(&hold, add_ref(as_pocket(v)));
    next_number = 0;
    pocket* made = rebuild(&hold);
    temps_pop(&hold);
    release_slot(&hold.pocket);
    gui_other_store(n, points, made);
    gfx_geometry_changed(n);
}

bool gfx_units_to_pixels(int n, double y, double x, POINT* out) {
    int32_t* h = gui_head(n);
    int mode = gfx_coord_of(n);
    if (!h || mode == CM_CELL) return false;
    coord_frame f;
    gui_coord_frame(h[H_PARENT], &f);
    *out = {round_pixel(to_pixels(x, f, mode, true, false)), round_pixel(to_pixels(y, f, mode, false, false))};
    return true;
}

void gfx_pixels_to_units(int n, const RECT& r, double out[4]) {
    int32_t* h = gui_head(n);
    int mode = gfx_coord_of(n);
    coord_frame f;
    if (h) gui_coord_frame(h[H_PARENT], &f);
    if (!h || mode == CM_CELL) {
        out[0] = r.top, out[1] = r.left, out[2] = r.bottom - r.top, out[3] = r.right - r.left;
        return;
    }
    out[0] = from_pixels(r.top, f, mode, false, false);
    out[1] = from_pixels(r.left, f, mode, true, false);
    out[2] = from_pixels(r.bottom - r.top, f, mode, false, true);
    out[3] = from_pixels(r.right - r.left, f, mode, true, true);
}
