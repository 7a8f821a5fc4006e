// Whether a graphical object in Cell units may reach a block of a Grid's
// cells, from its own numbers, so that work on those cells can pass over
// the objects that surely lie elsewhere.
#include <algorithm>
#include <cmath>

#include "gfx_objects.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "coords.h"

namespace {

// Item i of a list of pairs, the last one standing for those beyond it.
const std::array<double, 2>& item(const gfx_pairs& p, size_t i) { return p[std::min(i, p.size() - 1)]; }

bool boxes_meet(const gfx_data& d, double c1, double c2, double r1, double r2) {
    if (d.points.empty() || d.points[0].empty() || !d.has_size || d.size.empty()) return true;
    const gfx_pairs& pts = d.points[0];
    size_t count = std::max(pts.size(), d.size.size());
    for (size_t i = 0; i < count; i++) {
        double y = item(pts, i)[0], x = item(pts, i)[1], h = item(d.size, i)[0], w = item(d.size, i)[1];
        // a negative size reaches back from its point
        if (w < 0) x += w, w = -w;
        if (h < 0) y += h, h = -h;
        if (!(c1 > x + w || c2 < x || r1 > y + h || r2 < y)) return true;
    }
    return false;
}

bool texts_meet(int n, const gfx_data& d, double c1, double c2, double r1, double r2) {
    if (d.points.empty() || d.points[0].empty()) return true;
    // a turned text leaves the quarter its alignment names
    if (HFONT f = object_font(n)) {
        LOGFONTW lf{};
        if (GetObjectW(f, sizeof lf, &lf) && lf.lfEscapement % 3600) return true;
    }
    const gfx_pairs& pts = d.points[0];
    // one point may stand for every item, each with its own alignment
    size_t count = pts.size();
    for (const gfx_list* l : {&d.halign, &d.valign}) count = std::max({count, l->nums.size(), l->items.size()});
    for (int i = 0; i < int(count); i++) {
        double y = item(pts, size_t(i))[0], x = item(pts, size_t(i))[1];
        int h = int(gfx_number(d.halign, i, int(count), 0)), v = int(gfx_number(d.valign, i, int(count), 4));
        bool right_of = h == 0, left_of = h == 2, above = v == 3, below = v == 4;
        if (!(right_of || left_of) || !(above || below)) return true;
        bool outside = (right_of ? c2 < x : c1 > x) || (above ? r1 > y : r2 < y);
        if (!outside) return true;
    }
    return false;
}

}  // namespace

bool gfx_object_overlaps_cells(int n, double column, double row, double columns, double rows) {
    const gfx_data* d = gfx_values_of(n);
    if (!d || gfx_coord_of(n) != CM_CELL) return true;
    double c1 = column, c2 = column + columns, r1 = row, r2 = row + rows;
    switch (gui_head(n)[H_CLASS]) {
        case GC_ELLIPSE: case GC_RECT: case GC_IMAGE: return boxes_meet(*d, c1, c2, r1, r2);
        case GC_GTEXT: return texts_meet(n, *d, c1, c2, r1, r2);
        default: return true;
    }
}
