// A graphical object's Coord changed by ⎕WS: its Points, Size and Radius are
// rewritten into the new system through the parent's pixels, so that it
// stays where it was; each value keeps its shape and holds floats. A drag
// moves its Points by pixels the same way.
#include <algorithm>
#include <cmath>
#include <vector>

#include "coords.h"
#include "gfx_cell_units.h"
#include "gfx_frame.h"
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
// collects with the axis of each number, coded as 1 x and 2 y, and the item
// it belongs to (a Cell length is measured from its item's point).
std::vector<int> axes, items;

void collect(word v, int axis, int item = -1) {
    if (simple(v)) {
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
            numbers.push_back(gui_num_at(v, i));
            axes.push_back(axis ? axis : (i % 2 ? 1 : 2));
            items.push_back(item >= 0 ? item : int(axis ? i : i / 2));
        }
        return;
    }
    if (axis == 0 && yx_pair(v)) {
        collect(gui_items(v)[0], 2);
        collect(gui_items(v)[1], 1);
        return;
    }
    for (uint64_t i = 0, n = gui_count(v); i < n; i++) collect(gui_items(v)[i], axis, int(i));
}

// The Grid a Cell conversion walks: the parent when it is one, else 0 (Cell
// is then pixels, as for windows).
int cell_grid;
void set_cell_grid(int parent) {
    cell_grid = gui_head(parent) && gui_head(parent)[H_CLASS] == GFX_GRID ? parent : 0;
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

// base: a length's item point, in the mode's own units (Cell only)
double to_pixels(double v, const coord_frame& f, int mode, bool x, bool length, double base = 0) {
    double ext = x ? f.extent.right - f.extent.left : f.extent.bottom - f.extent.top;
    double lo = x ? f.x0 : f.y0, hi = x ? f.x1 : f.y1;
    double at = length ? 0 : x ? f.extent.left : f.extent.top;
    switch (mode) {
        case CM_PROP: return at + ext * v / 100;
        case CM_USER: return at + (v - (length ? 0 : lo)) * ext / (hi - lo);
        case CM_SCALED: return at + (dpi_scaling_on() ? v * dpi_percent() / 100 : v);
        case CM_CELL:
            if (!cell_grid) return at + v;
            return length ? gfx_cell_length_to_pixels(cell_grid, base, v, x) : gfx_cell_to_pixel(cell_grid, v, x);
        default: return at + v;
    }
}

// base: a length's item point in client pixels (Cell only); false when the
// value cannot be had (a Grid of no sized line): it stays as it was
bool from_pixels(double p, const coord_frame& f, int mode, bool x, bool length, double* out, double base = 0) {
    double ext = x ? f.extent.right - f.extent.left : f.extent.bottom - f.extent.top;
    double lo = x ? f.x0 : f.y0, hi = x ? f.x1 : f.y1;
    // positions count from the frame's corner, except the Cell walk's own
    if (!length && !(mode == CM_CELL && cell_grid)) p -= x ? f.extent.left : f.extent.top;
    switch (mode) {
        case CM_PROP: *out = ext ? p * 100 / ext : p; return true;
        case CM_USER: *out = ext ? (hi - lo) * p / ext + (length ? 0 : lo) : p; return true;
        case CM_SCALED: *out = dpi_scaling_on() ? p * 100 / dpi_percent() : p; return true;
        case CM_CELL:
            if (!cell_grid) break;
            return length ? gfx_pixels_to_cell_length(cell_grid, base, p, x, out) : gfx_pixel_to_cell_units(cell_grid, p, x, out);
        default: break;
    }
    *out = p;
    return true;
}

double from_pixels(double p, const coord_frame& f, int mode, bool x, bool length) {
    double out;
    from_pixels(p, f, mode, x, length, &out);
    return out;
}

// base: the item's point in `from` units, for lengths in Cell units
double convert(double v, const coord_frame& f, int from, int to, bool x, bool length, double base = 0) {
    double px = to_pixels(v, f, from, x, length, base), out;
    double base_px = to_pixels(base, f, from, x, false);
    return from_pixels(px, f, to, x, length, &out, base_px) ? out : v;
}

}  // namespace

void gfx_change_coord_data(int cls, int parent, int from, int to, const bool which[3], gfx_data* d) {
    if (from == to) return;
    coord_frame f;
    gfx_parent_frame(parent, &f);
    set_cell_grid(parent);
    // item i's point in `from` units; Points given with the new Coord are in `to` units
    auto base = [&](int i, bool x) {
        const gfx_pairs* set = d->points.empty() ? nullptr : &d->points[cls == GC_MARKER && d->multi ? std::min<size_t>(size_t(i), d->points.size() - 1) : 0];
        if (!set || set->empty()) return 0.0;
        const auto& p = (*set)[cls == GC_MARKER || set->size() < 2 ? 0 : std::min<size_t>(size_t(i), set->size() - 1)];
        double v = p[x ? 1 : 0];
        return which[0] ? v : convert(v, f, to, from, x, false);
    };
    auto pairs = [&](gfx_pairs& ps, bool length) {
        for (size_t i = 0; i < ps.size(); i++) {
            auto& q = ps[i];
            q = {convert(q[0], f, from, to, false, length, base(int(i), false)),
                 convert(q[1], f, from, to, true, length, base(int(i), true))};
        }
    };
    auto singles = [&](gfx_list& l, bool x) {
        for (size_t i = 0; i < l.nums.size(); i++) l.nums[i] = convert(l.nums[i], f, from, to, x, true, base(int(i), x));
        for (size_t i = 0; i < l.items.size(); i++)
            for (double& v : l.items[i]) v = convert(v, f, from, to, x, true, base(int(i), x));
    };
    // lengths first: they are measured from the points as they were
    if (which[1]) {
        if (cls == GC_MARKER) singles(d->marker_size, false);
        else pairs(d->size, true);
    }
    if (which[2]) {
        if (cls == GC_CIRCLE) singles(d->circle_radius, true);
        else pairs(d->radius_pairs, true);
    }
    if (which[0])
        for (auto& set : d->points) pairs(set, false);
}

void gfx_change_coord(int n, int from, int to) {
    if (from == to) return;
    int32_t* h = gui_head(n);
    if (!h) return;
    coord_frame f;
    gfx_parent_frame(h[H_PARENT], &f);
    set_cell_grid(h[H_PARENT]);
    gfx_reframe(n, from, f, to, f, false, false);
    cell_grid = 0;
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
    // the items' points as they were, for lengths in Cell units
    static gfx_data held;
    held = gfx_data{};
    if (word v = gui_other_value(n, points); v && gui_count(v) && (from == CM_CELL || to == CM_CELL))
        gfx_read_value(cls, points, v, &held);
    auto base = [&](int i, bool x) {
        if (held.points.empty()) return 0.0;
        const gfx_pairs& set = held.points[cls == GC_MARKER && held.multi ? std::min<size_t>(size_t(i), held.points.size() - 1) : 0];
        if (set.empty()) return 0.0;
        return set[cls == GC_MARKER || set.size() < 2 ? 0 : std::min<size_t>(size_t(i), set.size() - 1)][x ? 1 : 0];
    };
    for (const prop& p : props) {
        if (p.id == lw && !lwidth) continue;
        word v = gui_other_value(n, p.id);
        if (!v || !gui_count(v)) continue;
        numbers.clear();
        axes.clear();
        items.clear();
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
            double b = p.length ? base(items[i], x) : 0;
            double px = to_pixels(e, fa, from, x, p.length, b);
            if (whole) px = double(round_pixel(px));
            double out;
            if (from_pixels(px, fb, to, x, p.length, &out, to_pixels(b, fa, from, x, false))) e = out;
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

namespace {

// Points moved by whole pixels in a mode that is no Cell walk.
void shift_in(int n, int mode, int dx, int dy) {
    static const int points = gfx_id(u"Points");
    word v = gui_other_value(n, points);
    if (!v || !gui_count(v)) return;
    coord_frame f;
    gfx_parent_frame(gui_head(n)[H_PARENT], &f);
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
}

}  // namespace

void gfx_shift_points(int n, int dx, int dy) {
    int32_t* h = gui_head(n);
    if (!h || (!dx && !dy)) return;
    int mode = gfx_coord_of(n);
    if (mode == CM_CELL) {
        // cells differ in size: the object goes to pixels for the move and back,
        // so it keeps its size on the screen
        gfx_change_coord(n, CM_CELL, CM_REAL);
        shift_in(n, CM_REAL, dx, dy);
        gfx_change_coord(n, CM_REAL, CM_CELL);
    } else {
        shift_in(n, mode, dx, dy);
    }
    gfx_geometry_changed(n);
}

bool gfx_units_to_pixels(int n, double y, double x, POINT* out) {
    int32_t* h = gui_head(n);
    if (!h) return false;
    int mode = gfx_coord_of(n);
    coord_frame f;
    gfx_parent_frame(h[H_PARENT], &f);
    set_cell_grid(h[H_PARENT]);
    *out = {round_pixel(to_pixels(x, f, mode, true, false)), round_pixel(to_pixels(y, f, mode, false, false))};
    cell_grid = 0;
    return true;
}

void gfx_pixels_to_units(int n, const RECT& r, double out[4]) {
    int32_t* h = gui_head(n);
    if (!h) {
        out[0] = r.top, out[1] = r.left, out[2] = r.bottom - r.top, out[3] = r.right - r.left;
        return;
    }
    int mode = gfx_coord_of(n);
    coord_frame f;
    gfx_parent_frame(h[H_PARENT], &f);
    set_cell_grid(h[H_PARENT]);
    // a Cell length is measured from the box's own corner
    if (!from_pixels(r.top, f, mode, false, false, &out[0])) out[0] = r.top;
    if (!from_pixels(r.left, f, mode, true, false, &out[1])) out[1] = r.left;
    if (!from_pixels(r.bottom - r.top, f, mode, false, true, &out[2], r.top)) out[2] = r.bottom - r.top;
    if (!from_pixels(r.right - r.left, f, mode, true, true, &out[3], r.left)) out[3] = r.right - r.left;
    cell_grid = 0;
}
