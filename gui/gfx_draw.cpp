// One graphical object checked, converted to pixels and drawn: item counts,
// per-item values, the coordinate converters with their 32-bit limit, and
// the class drawers with the regions their items leave for hit tests.
#include <algorithm>
#include <climits>
#include <cmath>

#include "../platform/gdi/gdi_shapes.h"
#include "coords.h"
#include "error.h"
#include "gfx_cell_units.h"
#include "gfx_objects.h"
#include "image_object.h"
#include "gfx_pattern.h"

namespace {

// Never returns, so code after a check may rely on what it tested. Each caller passes its own
// __LINE__, which makes the reported line that of the failed check.
[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "grafx", line); }

constexpr double PI = 3.14159265358979323846;
constexpr int COLOR_BUTTON_HIGHLIGHT = 20;

// ---- counts and per-item checks (these signal; nothing is drawn yet) ----

uint64_t list_length(const gfx_list& l) { return l.kind == 1 ? l.nums.size() : l.items.size(); }

// A vector value of length 1 or the count; a count of 1 takes a longer value's length.
int check_count(const gfx_list& l, int count) {
    // An absent value, a kind 3 value or a scalar serves any number of items, so it neither limits
    // nor raises the count.
    if (l.kind == 0 || l.kind == 3 || (l.kind == 1 && l.scalar)) return count;
    int n = int(list_length(l));
    // One circle with three start angles becomes three items here. The raised count is then what
    // the next list is held to, so an end list must have one or three values. An empty vector
    // fails the test below unless the count is 0.
    if (count == 1 && n > 1) return n;
    if (n != 1 && n != count) fail(ERR_LENGTH, __LINE__);
    return count;
}

void check_numbers(const gfx_list& l, int count) {
    // Unlike check_count this never raises the count, which is already settled when it runs.
    if (l.kind == 0 || l.kind == 3 || (l.kind == 1 && l.scalar)) return;
    uint64_t n = list_length(l);
    if (n != 1 && n != uint64_t(count)) fail(ERR_LENGTH, __LINE__);
    // A nested list must hold exactly one number in each element, because gfx_number reads only
    // the first.
    if (l.kind == 2)
        for (auto& it : l.items)
            if (it.size() != 1) fail(ERR_LENGTH, __LINE__);
}

// A nested Style or FStyle: one item or one for each; then each item in
// turn, its own fault first, numbers again one or one for each.
void check_style(const gfx_list& l, const std::vector<int>& faults, int count) {
    // A simple Style follows the plain number rule. From here on the value is nested, and faults
    // must have an entry for each of its items.
    if (l.kind != 2 && l.kind != 3) return check_numbers(l, count);
    uint64_t n = l.items.size();
    if (l.kind == 2 && n != 1 && n != uint64_t(count)) fail(ERR_LENGTH, __LINE__);
    for (uint64_t i = 0; i < n; i++) {
        // Testing the fault inside the loop makes the errors come in item order: a fault in item 0
        // is reported before a wrong length in item 1.
        if (faults[i]) fail(faults[i], __LINE__);
        // An empty item passes; style_item later gives it the default.
        uint64_t k = l.items[i].size();
        if (k > 1 && k != uint64_t(count)) fail(ERR_LENGTH, __LINE__);
    }
}

// A colour element of a simple vector for several items is a kind: 0 or a
// system colour ¯1 … ¯127. No other number passes (129 and the like too).
bool is_kind(double e) { return e == std::floor(e) && e <= 0 && e >= -127; }

void check_one_colour(const std::vector<double>& c) {
    // An empty colour is valid and means the default, as colour_of_numbers treats it.
    if (c.empty()) return;
    if (c.size() == 1) {
        if (!is_kind(c[0])) fail(ERR_DOMAIN, __LINE__);
        return;
    }
    // Anything but one kind number must be a red, green, blue triple of whole numbers from 0 to
    // 255.
    if (c.size() != 3) fail(ERR_LENGTH, __LINE__);
    for (double x : c)
        if (x < 0 || x > 255 || x != std::floor(x)) fail(ERR_DOMAIN, __LINE__);
}

void check_colours(const gfx_list& l, int count) {
    if (l.kind == 0) return;
    if (l.kind == 2) {
        // A nested colour list needs one element for each item. A single element is not spread
        // over several items, as gfx_colour indexes it directly by item.
        if (l.items.size() != uint64_t(count)) fail(ERR_LENGTH, __LINE__);
        for (auto& it : l.items) check_one_colour(it);
    } else if (l.kind == 3) {
        check_one_colour(l.items[0]);
    } else if (count != 1) {
        // With several items a simple vector is read as one kind for each item, never as a triple.
        // So 255 0 0 is red for one item but a domain error for three, since 255 is no kind.
        if (l.nums.size() != 1 && l.nums.size() != uint64_t(count)) fail(ERR_LENGTH, __LINE__);
        for (double e : l.nums)
            if (!is_kind(e)) fail(ERR_DOMAIN, __LINE__);
    } else {
        check_one_colour(l.nums);
    }
}

int item_count(int cls, const gfx_data& d) {
    // Outside the multi case the points are all in the first set, so its length is the number of
    // positions.
    int p = d.points.empty() ? 0 : int(d.points[0].size());
    switch (cls) {
        case GC_POLY:
        case GC_MARKER: return d.multi ? int(d.points.size()) : 1;
        case GC_RECT: {
            int s = int(d.size.size()), r = int(d.radius_pairs.size());
            // Sizes and points must agree unless one of them has fewer than two entries: 1 size
            // with 4 points gives 4 items, 3 sizes with 4 points fails. Radii never raise the
            // count; two or more must match it exactly.
            if (!((s < 2 || p < 2 || s == p) && (r < 2 || r == std::max(s, p)))) fail(ERR_LENGTH, __LINE__);
            return std::max(s, p);
        }
        case GC_ELLIPSE: {
            int s = int(d.size.size());
            if (s >= 2 && p >= 2 && s != p) fail(ERR_LENGTH, __LINE__);
            // The order matters, as each call may raise the count from 1 and later lists are
            // measured against the result.
            int n = check_count(d.start, std::max(p, s));
            n = check_count(d.end, n);
            return check_count(d.lwidth, n);
        }
        case GC_CIRCLE: {
            int n = check_count(d.start, p);
            n = check_count(d.end, n);
            return check_count(d.circle_radius, n);
        }
        default: return p;
    }
}

void check_texts(const gfx_data& d, int count) {
    if (!d.has_text) fail(ERR_DOMAIN, __LINE__);
    // A single item takes the whole text whatever its shape, so no length has to match.
    if (count <= 1) return;
    // Kind 1 spreads one string over the items, one character for each, so its character count
    // must equal the item count. Kind 2 has no test because every item shows the same string.
    if (d.text_kind == 1 && int(d.texts[0][0].size()) != count) fail(ERR_LENGTH, __LINE__);
    if (d.text_kind == 3 && int(d.texts[0].size()) != count) fail(ERR_LENGTH, __LINE__);
    if (d.text_kind == 4 && int(d.texts.size()) != count) fail(ERR_LENGTH, __LINE__);
}

// ---- converters ----

const gfx_frame* frame;
// Raised by clamp32 and never lowered there. gfx_draw clears it before its trial conversion and
// reads it right after; what drawing sets later has no effect on that test.
bool overflow;
// the (y, x) Cell coordinates a Cell length is measured from: the item's own point
double cell_origin[2];
// Pairs are stored as (y, x), so index 0 is the vertical coordinate. Call this before converting
// any length of an item, or a Cell length is measured from the previous item's point.
void set_cell_origin(const std::array<double, 2>& p) { cell_origin[0] = p[0], cell_origin[1] = p[1]; }

// The flag is set in the same expression that returns the limit, so a caller gets a value that
// fits an int and the overflow is still noticed.
double clamp32(double v) {
    if (v > double(INT_MAX)) return overflow = true, double(INT_MAX);
    if (v < double(INT_MIN)) return overflow = true, double(INT_MIN);
    return v;
}

// Returns an unrounded value, so callers can add a length to a position and round once. A length
// leaves out the area's corner and the lower bound of the scale, and keeps its sign.
double to_px(double v, bool vertical, bool length) {
    const gfx_frame& f = *frame;
    double ext = vertical ? f.height : f.width, lo = vertical ? f.y0 : f.x0, hi = vertical ? f.y1 : f.x1;
    // positions count from the area's corner (a Grid's cells); the Cell walk places its own
    double at = length ? 0 : vertical ? f.oy : f.ox;
    switch (f.coord) {
        // With a width of 400 and a corner at 10, a position of 50 gives 10 + 200 = 210, while a
        // length of 50 gives 200.
        case CM_PROP: return clamp32(at + ext * v / 100);
        // The scale may run either way. With y0 = 10, y1 = 0 and a height of 100, y = 10 lands on
        // the top edge and a length of 2 becomes -20, which is why callers take absolute values or
        // swap corners.
        case CM_USER: return clamp32(at + (v - (length ? 0 : lo)) * ext / (hi - lo));
        // At 192 dpi a value of 50 becomes 96 pixels; a dpi of 0 means no scaling.
        case CM_SCALED: return clamp32(at + (f.dpi ? v * f.dpi / 100 : v));
        case CM_CELL:
            if (f.grid) {
                // The origin is picked for the same axis as the value: the row coordinate when
                // vertical, the column one otherwise.
                double start = cell_origin[vertical ? 0 : 1];
                return clamp32(length ? gfx_cell_length_to_pixels(f.grid, start, v, !vertical) : gfx_cell_to_pixel(f.grid, v, !vertical));
            }
            return clamp32(at + v);
        default: return clamp32(at + v);
    }
}

// Rounds halves away from zero, so 2.5 gives 3 and -2.5 gives -3. Mirrored offsets about 0 stay
// symmetrical.
int rnd(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// ---- per-item values ----

COLORREF colour_of_numbers(const std::vector<double>& c, COLORREF otherwise, bool* given) {
    // The given flag tells a real colour from a default one. tools_on and draw_texts use it to
    // decide whether the background is painted at all.
    if (c.empty()) return *given = false, otherwise;
    if (c.size() == 3) return *given = true, RGB(int(c[0]), int(c[1]), int(c[2]));
    // Kind 0 asks for the default, so it counts as not given.
    if (c[0] == 0) return *given = false, otherwise;
    *given = true;
    // System colours are stored negated and one higher than their index: -1 is index 0 and -6 is
    // index 5.
    return GetSysColor(int(-c[0]) - 1);
}

}  // namespace

// Also runs on repaints, where the lengths were not checked in that call. An item past the end of
// its list therefore gets the default instead of a read beyond the vector.
COLORREF gfx_colour(const gfx_list& l, int i, int count, COLORREF otherwise, bool* given) {
    *given = false;
    if (l.kind == 0) return otherwise;
    if (l.kind == 2) return uint64_t(i) < l.items.size() ? colour_of_numbers(l.items[size_t(i)], otherwise, given) : otherwise;
    if (l.kind == 3) return colour_of_numbers(l.items[0], otherwise, given);
    if (count != 1) {
        // A single kind serves all items; an item past the end gets 0, which colour_of_numbers
        // turns into the default.
        double e = l.nums.size() == 1 ? l.nums[0] : uint64_t(i) < l.nums.size() ? l.nums[size_t(i)] : 0;
        return colour_of_numbers({e}, otherwise, given);
    }
    return colour_of_numbers(l.nums, otherwise, given);
}

double gfx_number(const gfx_list& l, int i, int count, double otherwise) {
    (void)count;
    if (l.kind == 0) return otherwise;
    if (l.kind == 1) {
        if (l.nums.empty()) return otherwise;
        // One number is spread over all items, and an item past the end of a longer vector gets
        // the default.
        return l.nums.size() == 1 ? l.nums[0] : uint64_t(i) < l.nums.size() ? l.nums[size_t(i)] : otherwise;
    }
    // A nested list holds on to its last element instead: with 2 elements, item 5 reads element 1.
    const std::vector<double>& it = l.items.size() == 1 ? l.items[0] : l.items[size_t(std::min<uint64_t>(i, l.items.size() - 1))];
    return it.empty() ? otherwise : it[0];
}

namespace {

double style_item(const gfx_list& l, int whole, const std::vector<int>& objects, int i, int count, double otherwise,
                  int* object) {
    *object = whole;
    // For a simple value the object stays the one given for the whole property, and only the
    // number varies by item.
    if (l.kind != 2 && l.kind != 3) return gfx_number(l, i, count, otherwise);
    if (l.items.empty()) return otherwise;
    // one item stands for every item; a numeric item is one number or one for each
    size_t k = l.items.size() == 1 ? 0 : std::min<size_t>(size_t(i), l.items.size() - 1);
    *object = objects[k];
    // Two indexes are at work: k chooses the nested element and i then chooses the number inside
    // it. A single element holding 1 2 3 therefore gives item 1 the value 2.
    const std::vector<double>& it = l.items[k];
    if (it.empty()) return otherwise;
    return it.size() == 1 ? it[0] : it[std::min<size_t>(size_t(i), it.size() - 1)];
}

}  // namespace

double gfx_style_at(const gfx_data& d, int i, int count, double otherwise, int* object) {
    return style_item(d.style, d.style_object, d.style_objects, i, count, otherwise, object);
}

double gfx_fstyle_at(const gfx_data& d, int i, int count, double otherwise, int* object) {
    double fs = style_item(d.fstyle, d.fstyle_object, d.fstyle_objects, i, count, otherwise, object);
    // A picture fill reports -2 whatever number was stored. Being negative, it makes tools_on
    // choose the hollow brush, so the outline does not paint over the picture.
    return *object ? -2 : fs;
}

namespace {

// ---- drawing (nothing below signals) ----

// The pen and brush of the items, made again only when an item's values
// differ from the one before.
struct item_tools {
    HPEN pen = 0;
    // What the DC held before the first tool was selected. tools_off puts these back, so they must
    // be stored only once.
    HGDIOBJ old_pen = 0, old_brush = 0;
    HBRUSH brush = 0;
    int style = -1, width = 0;
    COLORREF pen_colour = 0, fill = 0;
    double fstyle = -99;
    // Needed beside brush because a brush of 0 is a normal state, the stock hollow brush. Without
    // the flag the first item could not be told from a hollow one.
    bool selected = false;
};

int pen_width(const gfx_data& d, int i, int count, double otherwise) {
    double w = gfx_number(d.lwidth, i, count, otherwise);
    // A positive width is in pixels, a negative one is a length in the object's coordinates,
    // measured horizontally. In a 400 pixel wide proportional area, -1 gives 4 pixels.
    if (w < 0) w = std::fabs(to_px(-w, false, true));
    // A width of 0 still gives a line of one pixel.
    return std::max(1, rnd(w));
}

// Pen, brush and background of one item; the FStyle value says what fills.
void tools_on(HDC dc, const gfx_data& d, int i, int count, double fstyle, int width, item_tools* t) {
    bool g;
    COLORREF fcol = gfx_colour(d.fcol, i, count, RGB(0, 0, 0), &g);
    // Without a fill colour the fill takes the foreground colour.
    COLORREF fill = gfx_colour(d.fillcol, i, count, fcol, &g);
    bool bgiven;
    COLORREF bcol = gfx_colour(d.bcol, i, count, RGB(255, 255, 255), &bgiven);
    // The background mode decides whether the gaps of hatch brushes and of cosmetic dashed pens
    // are painted. They stay transparent without an explicit background colour, and also for
    // FStyle -1.
    SetBkMode(dc, bgiven && fstyle != -1 ? OPAQUE : TRANSPARENT);
    SetBkColor(dc, bcol);
    int style = int(gfx_number(d.lstyle, i, count, 0));
    // The value is OR-ed into the pen style bits below, so anything outside the GDI line styles 0
    // to 6 becomes a solid line.
    if (style < 0 || style > 6) style = 0;
    if (!t->pen || style != t->style || width != t->width || fcol != t->pen_colour) {
        HPEN pen;
        // CreatePen gives a solid line for dashed styles wider than one pixel, so these need a
        // geometric pen.
        if (style != 0 && width > 1) {
            LOGBRUSH lb{BS_SOLID, fcol, 0};
            pen = ExtCreatePen(PS_GEOMETRIC | style, width, &lb, 0, nullptr);
        } else {
            pen = CreatePen(style, width, fcol);
        }
        // The new pen is selected before the old one is deleted, because GDI does not delete a pen
        // that is still selected. The first time round, the replaced pen is the DC's own and is
        // kept for tools_off.
        HGDIOBJ old = SelectObject(dc, pen);
        if (t->pen) DeleteObject(t->pen);
        else t->old_pen = old;
        t->pen = pen, t->style = style, t->width = width, t->pen_colour = fcol;
    }
    // The fill colour counts only for FStyle 0 and up, so hollow items with different fill colours
    // share one state.
    if (!t->selected || fstyle != t->fstyle || (fstyle >= 0 && fill != t->fill)) {
        HBRUSH brush = 0;
        // FStyle 0 is a solid fill and positive values are hatches numbered from 1, so 3 makes GDI
        // hatch 2. Negative values make no brush.
        if (fstyle == 0) brush = CreateSolidBrush(fill);
        else if (fstyle > 0) brush = CreateHatchBrush(int(fstyle) - 1, fill);
        HGDIOBJ old = SelectObject(dc, brush ? HGDIOBJ(brush) : GetStockObject(NULL_BRUSH));
        if (!t->selected) t->old_brush = old;
        if (t->brush) DeleteObject(t->brush);
        t->brush = brush, t->fstyle = fstyle, t->fill = fill, t->selected = true;
    }
}

// The DC's own objects go back first, so that ours are no longer selected when deleted. The reset
// afterwards makes a second call do nothing, and a call with no tools made is harmless too.
void tools_off(HDC dc, item_tools* t) {
    if (t->pen) SelectObject(dc, t->old_pen), DeleteObject(t->pen);
    if (t->selected) SelectObject(dc, t->old_brush);
    if (t->brush) DeleteObject(t->brush);
    *t = item_tools{};
}

// Takes ownership of part and deletes it even without a region to add to, so callers must not use
// or delete it afterwards.
void add_region(HRGN region, HRGN part) {
    if (region) CombineRgn(region, region, part, RGN_OR);
    DeleteObject(part);
}

// A rectangle region at least 2 pixels each way.
HRGN rect_region(RECT r) {
    // A region without extent could never be hit, so an extent of 5..5 becomes 4..6.
    if (r.left == r.right) r.left--, r.right++;
    if (r.top == r.bottom) r.top--, r.bottom++;
    return CreateRectRgn(r.left, r.top, r.right, r.bottom);
}

// Pixel points of the current polygon item, cleared for each item; the storage is kept to save
// allocations.
std::vector<POINT> scratch;

HRGN thick_line_region(const std::vector<POINT>& p, int width) {
    size_t n = p.size();
    // A line that ends where it began is taken as a shape, so its inside counts as a hit as well.
    if (n > 1 && p[0].x == p[n - 1].x && p[0].y == p[n - 1].y) return CreatePolygonRgn(p.data(), int(n), 1);
    // Starts empty and collects one quadrilateral for each segment. With a single point it stays
    // empty, which draw_polys handles. The caller owns the result.
    HRGN g = CreateRectRgn(0, 0, 0, 0);
    // At least 3 pixels on either side make thin lines easy to hit: a width of 1 gives 3, a width
    // of 10 gives 5.
    double m = std::max(3, width / 2);
    for (size_t i = 0; i + 1 < n; i++) {
        double dx = p[i + 1].x - p[i].x, dy = p[i + 1].y - p[i].y, len = std::sqrt(dx * dx + dy * dy);
        // Repeated points have no direction and would divide by zero.
        if (len == 0) continue;
        // This offset is perpendicular to the segment. For a horizontal one with a margin of 3, ex
        // is 0 and ey is 3, so the corners lie 3 pixels above and below the line.
        double ex = dy / len * m, ey = dx / len * m;
        POINT q[4] = {{int(p[i].x + ex), int(p[i].y - ey)}, {int(p[i].x - ex), int(p[i].y + ey)},
                      {int(p[i + 1].x - ex), int(p[i + 1].y + ey)}, {int(p[i + 1].x + ex), int(p[i + 1].y - ey)}};
        add_region(g, CreatePolygonRgn(q, 4, 1));
    }
    return g;
}

RECT extent_of(const std::vector<POINT>& p) {
    RECT r{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
    for (auto& q : p) r = {std::min(r.left, q.x), std::min(r.top, q.y), std::max(r.right, q.x), std::max(r.bottom, q.y)};
    // Without points the running limits would still be inverted, so an empty rectangle is returned
    // instead.
    return p.empty() ? RECT{0, 0, 0, 0} : r;
}

void draw_polys(const gfx_data& d, int count, HDC dc, HRGN region) {
    for (int i = 0; i < count; i++) {
        const gfx_pairs& set = d.points[size_t(d.multi ? i : 0)];
        if (!set.empty()) set_cell_origin(set[0]);
        scratch.clear();
        for (auto& q : set) scratch.push_back({rnd(to_px(q[1], false, false)), rnd(to_px(q[0], true, false))});
        int pattern = 0;
        // The default -4 stands for no FStyle and leaves the outline open. So do -1 and -2; values
        // from 0 up draw a closed, filled polygon.
        double fs = gfx_fstyle_at(d, i, count, -4, &pattern);
        int w = pen_width(d, i, count, 1);
        bool closed = fs != -4 && fs != -2 && fs != -1;
        // a picture fill is painted first; its polygon is also the hit region
        HRGN filled = 0;
        // Fewer than three points enclose no area, so no picture is painted and no region is made
        // for them.
        if (pattern && scratch.size() > 2) {
            filled = CreatePolygonRgn(scratch.data(), int(scratch.size()), 1);
            if (dc) gfx_pattern_fill(dc, filled, pattern);
        }
        if (dc && !scratch.empty()) {
            item_tools t;
            tools_on(dc, d, i, count, fs, w, &t);
            if (closed && scratch.size() > 1) Polygon(dc, scratch.data(), int(scratch.size()));
            else if (scratch.size() > 1) Polyline(dc, scratch.data(), int(scratch.size()));
            else SetPixel(dc, scratch[0].x, scratch[0].y, gfx_colour(d.fcol, i, count, 0, &closed));
            // the open outline of a picture fill is closed by one more line
            if (filled) {
                // FStyle -2 sent the points through Polyline, which does not join the last one to
                // the first.
                MoveToEx(dc, scratch.back().x, scratch.back().y, nullptr);
                LineTo(dc, scratch[0].x, scratch[0].y);
            }
            tools_off(dc, &t);
        }
        if (!region) {
            // With a region wanted, add_region deletes this polygon; here nobody else would.
            if (filled) DeleteObject(filled);
            continue;
        }
        // Filled shapes are hit anywhere inside, open ones only near the line.
        HRGN part = filled ? filled : fs == -1 || fs == -4 || !closed ? thick_line_region(scratch, w)
                                                     : CreatePolygonRgn(scratch.data(), int(scratch.size()), 1);
        RECT box;
        // A polygon whose points lie on one line, or a line of one point, covers no pixels. Its
        // bounding box takes over, widened by rect_region so that it can be hit.
        if (GetRgnBox(part, &box) == NULLREGION) {
            DeleteObject(part);
            part = rect_region(extent_of(scratch));
        }
        add_region(region, part);
    }
}

void draw_markers(const gfx_data& d, int count, HDC dc, HRGN region) {
    for (int i = 0; i < count; i++) {
        const gfx_pairs& set = d.points[size_t(d.multi ? i : 0)];
        if (!set.empty()) set_cell_origin(set[0]);
        double size = gfx_number(d.marker_size, i, count, -1);
        // a and b are half the height and half the width. The size is measured vertically for
        // both, so markers stay square; without a positive size the half is 1 pixel.
        double a = size > 0 ? std::fabs(to_px(size, true, true)) / 2 : 1, b = a;
        int object = 0;
        int style = int(gfx_style_at(d, i, count, 0, &object));
        // Unknown styles become the single pixel of style 0.
        if (style < 0 || style > 6) style = 0;
        bool g;
        COLORREF c = gfx_colour(d.fcol, i, count, RGB(0, 0, 0), &g);
        HPEN pen = dc ? CreatePen(PS_SOLID, 1, c) : 0;
        // The hollow brush keeps the inside of the circle marker unpainted.
        HGDIOBJ old_pen = dc ? SelectObject(dc, pen) : 0, old_brush = dc ? SelectObject(dc, GetStockObject(NULL_BRUSH)) : 0;
        for (auto& q : set) {
            double x = to_px(q[1], false, false), y = to_px(q[0], true, false);
            // a Bitmap or Icon marker is its picture, centred on the point
            if (object) {
                double pb = 0, pa = 0;
                // Called without a DC as well, because the hit box needs the half extents it
                // returns. If it reports failure, the point is neither drawn nor added to the
                // region.
                if (!gfx_picture_marker(dc, object, x, y, &pb, &pa)) continue;
                if (region) add_region(region, rect_region({rnd(x - pb), rnd(y - pa), rnd(x + pb), rnd(y + pa)}));
                continue;
            }
            if (region) add_region(region, rect_region({rnd(x - b), rnd(y - a), rnd(x + b), rnd(y + a)}));
            if (!dc) continue;
            auto seg = [&](double x0, double y0, double x1, double y1) {
                MoveToEx(dc, rnd(x0), rnd(y0), nullptr);
                LineTo(dc, rnd(x1), rnd(y1));
            };
            // Dividing by the root of 2 puts the diagonal ends as far from the centre as the
            // upright strokes: a half size of 10 gives about 7.07 each way.
            double b2 = b / std::sqrt(2.0), a2 = a / std::sqrt(2.0);
            switch (style) {
                case 0: SetPixel(dc, rnd(x), rnd(y), c); break;
                // Draws the diagonals, then falls into style 1 for the upright cross, which
                // together make a star.
                case 2:
                    seg(x + b2, y + a2, x - b2, y - a2), seg(x - b2, y + a2, x + b2, y - a2);
                    [[fallthrough]];
                case 1: seg(x, y + a, x, y - a), seg(x + b, y, x - b, y); break;
                case 3: {
                    POINT p[5] = {{rnd(x - b), rnd(y - a)}, {rnd(x - b), rnd(y + a)}, {rnd(x + b), rnd(y + a)},
                                  {rnd(x + b), rnd(y - a)}, {rnd(x - b), rnd(y - a)}};
                    Polyline(dc, p, 5);
                    break;
                }
                // These diagonals run to the corners of the full box, unlike the shortened ones of
                // style 2.
                case 4: seg(x + b, y + a, x - b, y - a), seg(x - b, y + a, x + b, y - a); break;
                case 5: {
                    POINT p[5] = {{rnd(x), rnd(y + a)}, {rnd(x + b), rnd(y)}, {rnd(x), rnd(y - a)}, {rnd(x - b), rnd(y)},
                                  {rnd(x), rnd(y + a)}};
                    Polyline(dc, p, 5);
                    break;
                }
                // Only style 6 arrives here, as values outside 0 to 6 were already replaced.
                default: Ellipse(dc, rnd(x - b), rnd(y - a), rnd(x + b), rnd(y + a)); break;
            }
        }
        if (dc) SelectObject(dc, old_pen), SelectObject(dc, old_brush), DeleteObject(pen);
    }
}

void draw_rects(const gfx_data& d, int count, HDC dc, HRGN region) {
    const gfx_pairs& pts = d.points[0];
    // One set of tools serves all rectangles, so a run of equal items makes its pen and brush
    // once.
    item_tools tl;
    for (int i = 0; i < count; i++) {
        auto& p = pts[size_t(pts.size() < 2 ? 0 : i)];
        auto& s = d.size[size_t(d.size.size() < 2 ? 0 : i)];
        set_cell_origin(p);
        double x = to_px(p[1], false, false), y = to_px(p[0], true, false);
        double w = to_px(s[1], false, true), h = to_px(s[0], true, true);
        // The far edges are rounded from the sum and not from the size alone: x 0.4 with width
        // 10.4 gives edges 0 and 11.
        int l = rnd(x), t = rnd(y), r = rnd(x + w), b = rnd(y + h);
        // A negative size, or a scale that runs backwards, puts the corners in the wrong order.
        if (l > r) std::swap(l, r);
        if (t > b) std::swap(t, b);
        double rx = 0, ry = 0;
        if (!d.radius_pairs.empty()) {
            auto& q = d.radius_pairs[size_t(d.radius_pairs.size() < 2 ? 0 : i)];
            rx = std::fabs(to_px(q[1], false, true)), ry = std::fabs(to_px(q[0], true, true));
        }
        bool rounded = rx != 0 || ry != 0;
        int pattern = 0;
        double fs = gfx_fstyle_at(d, i, count, -4, &pattern);
        if (dc && pattern) {
            HRGN shape = rounded ? CreateRoundRectRgn(l, t, r, b, rnd(rx), rnd(ry)) : CreateRectRgn(l, t, r, b);
            // The picture goes on before the outline; the hollow brush for FStyle -2 then leaves
            // it visible.
            gfx_pattern_fill(dc, shape, pattern);
            DeleteObject(shape);
        }
        if (dc) {
            tools_on(dc, d, i, count, fs, pen_width(d, i, count, 1), &tl);
            if (rounded) RoundRect(dc, l, t, r, b, rnd(rx), rnd(ry));
            else Rectangle(dc, l, t, r, b);
        }
        if (region)
            add_region(region, rounded ? CreateRoundRectRgn(l, t, r, b, rnd(rx), rnd(ry)) : rect_region({l, t, r, b}));
    }
    if (dc) tools_off(dc, &tl);
}

void draw_ellipses(int cls, const gfx_data& d, int count, HDC dc, HRGN region) {
    const gfx_pairs& pts = d.points[0];
    for (int v = 0; v < count; v++) {
        // Angles, radii or widths can raise the count even when there is no point to draw at.
        if (pts.empty()) break;
        auto& p = pts[size_t(pts.size() < 2 ? 0 : std::min<size_t>(v, pts.size() - 1))];
        int a = int(gfx_number(d.arcmode, v, count, 0));
        // Without a start an item begins where the previous one ended, so a list of end angles
        // alone gives adjoining slices. The first begins at a full turn, the same direction as 0.
        double s = gfx_number(d.start, v, count, v == 0 ? 2 * PI : gfx_number(d.end, v - 1, count, 0));
        // Without an end an item runs to the start of the next, the last to the start of the
        // first. Starts 0 1 3 give the ends 1 3 0. The default -1 marks an absent start and
        // becomes 0.
        double next = gfx_number(d.start, v + 1 < count ? v + 1 : 0, count, -1);
        if (next == -1) next = 0;
        double e = gfx_number(d.end, v, count, next);
        set_cell_origin(p);
        double x = to_px(p[1], false, false), y = to_px(p[0], true, false);
        int l, t, r, b;
        if (cls == GC_CIRCLE) {
            double rad = to_px(gfx_number(d.circle_radius, v, count, 0), false, true);
            // An unset radius mode acts as 2, which leaves the box as rounded. Modes 1 and 3 make
            // its sides odd: a box 5..15 becomes 6..15 in mode 1 and 5..16 in mode 3.
            int mode = d.radius_mode ? d.radius_mode : 2;
            if (mode) x = rnd(x), y = rnd(y);
            l = rnd(x - rad), r = rnd(x + rad), t = rnd(y - rad), b = rnd(y + rad);
            if (l > r) std::swap(l, r);
            if (t > b) std::swap(t, b);
            if (mode == 1) {
                if ((r - l) % 2 == 0) l++;
                if ((b - t) % 2 == 0) t++;
            } else if (mode == 3) {
                if ((r - l) % 2 == 0) r++;
                if ((b - t) % 2 == 0) b++;
            }
        } else {
            auto& z = d.size[size_t(d.size.size() < 2 ? 0 : std::min<size_t>(v, d.size.size() - 1))];
            double w = to_px(z[1], false, true), h = to_px(z[0], true, true);
            // Both corners are rounded first and then ordered, so negative sizes work.
            l = std::min(rnd(x), rnd(x + w)), r = std::max(rnd(x), rnd(x + w));
            t = std::min(rnd(y), rnd(y + h)), b = std::max(rnd(y), rnd(y + h));
        }
        int pattern = 0;
        double fs = gfx_fstyle_at(d, v, count, -1, &pattern);
        // 3 means a whole ellipse and stays when the angles cover no partial turn. Otherwise the
        // arc mode replaces it: 0 arc, 1 chord, 2 pie.
        int mode = 3;
        POINT ps{0, 0}, pe{0, 0};
        // Equal angles and angles a full turn apart both mean a closed ellipse. With no angles
        // given, item 0 has 2π and 0, later items 0 and 0. The tolerance absorbs floating point
        // error.
        if (!(std::fabs(s - e) < 1e-14 || 2 * PI - std::fabs(s - e) < 1e-14)) {
            mode = a;
            // An even side moves the centre back one pixel: a box 0..10 gets 4, while 0..11 gets
            // 5.5.
            double W = r - l, H = b - t, cx = l + W / 2 - (int(W) % 2 == 0), cy = t + H / 2 - (int(H) % 2 == 0);
            // The sine is subtracted because angles run counter-clockwise while y grows downwards.
            ps = {int(cx + std::cos(s) * W / 2), int(cy - std::sin(s) * H / 2)};
            pe = {int(cx + std::cos(e) * W / 2), int(cy - std::sin(e) * H / 2)};
        }
        if (dc && pattern) {
            // inside the outline the pen draws
            HRGN shape = CreateEllipticRgn(l, t, r, b);
            // A path recorded on a memory DC turns the pie or chord into a region, so the picture
            // stays within the slice. If no region results, the whole ellipse remains in use.
            if (mode == 1 || mode == 2) {
                HDC m = CreateCompatibleDC(0);
                BeginPath(m);
                if (mode == 2) Pie(m, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
                else Chord(m, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
                EndPath(m);
                if (HRGN g = PathToRegion(m)) DeleteObject(shape), shape = g;
                DeleteDC(m);
            }
            // An open arc has no inside to fill.
            if (mode != 0) gfx_pattern_fill(dc, shape, pattern);
            DeleteObject(shape);
        }
        if (dc) {
            item_tools tl;
            tools_on(dc, d, v, count, fs, pen_width(d, v, count, 0), &tl);
            if (mode == 0) Arc(dc, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
            else if (mode == 1) Chord(dc, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
            else if (mode == 2) Pie(dc, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
            else Ellipse(dc, l, t, r, b);
            tools_off(dc, &tl);
        }
        if (!region) continue;
        HRGN part = CreateEllipticRgn(l, t, r + 1, b + 1);
        // An arc and a chord share one hit area, the part between curve and chord; a pie is hit
        // within its slice.
        if (mode != 3) {
            HDC m = CreateCompatibleDC(0);
            BeginPath(m);
            if (mode == 2) Pie(m, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
            else Chord(m, l, t, r, b, ps.x, ps.y, pe.x, pe.y);
            EndPath(m);
            if (HRGN g = PathToRegion(m)) DeleteObject(part), part = g;
            DeleteDC(m);
        }
        add_region(region, part);
    }
}

void draw_texts(const gfx_data& d, int count, HDC dc, HRGN region, bool active) {
    const gfx_pairs& pts = d.points[0];
    // Text metrics need a DC even when only the region is wanted, so a memory DC stands in.
    HDC m = dc ? dc : CreateCompatibleDC(0);
    HGDIOBJ old_font = frame->font ? SelectObject(m, frame->font) : 0;
    TEXTMETRICW tm{};
    // Must follow the font selection, since the metrics describe the font now in the DC.
    GetTextMetricsW(m, &tm);
    // a font's escapement turns the text, tenths of a degree counter-clockwise
    LOGFONTW lf{};
    // An escapement of 900 gives a quarter turn, π/2. Without a font the angle is 0 and the plain
    // branch below is used.
    double theta = frame->font && GetObjectW(frame->font, sizeof lf, &lf) ? (lf.lfEscapement % 3600) * PI / 1800 : 0;
    for (int i = 0; i < count; i++) {
        const std::u16string* lines = nullptr;
        // Holds the single character of a kind 1 text. It lives outside the branches because lines
        // points at it until the item is drawn.
        std::u16string one;
        size_t nlines = 1;
        if (d.text_kind == 4) lines = &d.texts[size_t(d.texts.size() == 1 ? 0 : i)][0], nlines = d.texts[size_t(d.texts.size() == 1 ? 0 : i)].size();
        else if (d.text_kind == 2) lines = &d.texts[0][0];
        else if (d.text_kind == 3) lines = count == 1 ? &d.texts[0][0] : &d.texts[0][size_t(i)], nlines = count == 1 ? d.texts[0].size() : 1;
        else if (count == 1) lines = &d.texts[0][0];
        else one = std::u16string(1, d.texts[0][0][size_t(i)]), lines = &one;
        int w = 0;
        // The width is an estimate from the average character width, not a measurement: 5
        // characters at 7 pixels give 35. Alignment and hit region both depend on it.
        for (size_t k = 0; k < nlines; k++) w = std::max(w, int(lines[k].size()) * tm.tmAveCharWidth);
        int h = int(nlines) * tm.tmHeight;
        // Only positions are converted here, so no Cell origin has to be set.
        int x = rnd(to_px(pts[size_t(pts.size() < 2 ? 0 : i)][1], false, false));
        int y = rnd(to_px(pts[size_t(pts.size() < 2 ? 0 : i)][0], true, false));
        int ha = int(gfx_number(d.halign, i, count, 0)), va = int(gfx_number(d.valign, i, count, 4));
        // the line step and the box the text covers about its origin
        double step_x = 0, step_y = tm.tmHeight;
        RECT box{0, 0, w, h};
        if (theta == 0) {
            if (ha == 1) x -= w / 2;
            else if (ha == 2) x -= w;
            // y is the top of the first line when drawn. Value 0 puts the baseline on the point: a
            // height of 16 with a descent of 3 moves the text up 13. The default 4 leaves the top
            // at the point.
            if (va == 0) y += tm.tmDescent - tm.tmHeight;
            else if (va == 1) y -= h / 2;
            else if (va == 2) y -= tm.tmInternalLeading;
            else if (va == 3) y -= h;
        } else {
            double c = std::cos(theta), sn = std::sin(theta);
            // Turned text runs along (c, -sn), so aligning it moves the origin back along that
            // direction in both axes.
            if (ha == 1) x = int(x - w * c / 2), y = int(y + w * sn / 2);
            else if (ha == 2) x = int(x - w * c), y = int(y + w * sn);
            double k = va == 0 ? tm.tmHeight - tm.tmDescent : va == 1 ? tm.tmHeight / 2.0 : va == 2 ? tm.tmInternalLeading
                     : va == 3 ? tm.tmHeight : 0;
            // Vertical alignment moves at right angles to the text, whose downward direction is
            // (sn, c).
            if (va >= 0 && va <= 3) y = int(y - k * c), x = int(x - k * sn);
            // Each further line goes one line height along that same direction. At a quarter turn
            // with height 16, the next line is 16 pixels to the right.
            step_x = sn * tm.tmHeight, step_y = c * tm.tmHeight;
            // The four corners of the turned text box relative to its origin. A box of 40 by 16 at
            // a quarter turn covers x 0..16 and y -40..0.
            double xs[4] = {0, w * c, h * sn, w * c + h * sn}, ys[4] = {0, -w * sn, h * c, h * c - w * sn};
            box = {0, 0, 0, 0};
            for (int q = 0; q < 4; q++)
                box = {std::min<int>(box.left, int(xs[q])), std::min<int>(box.top, int(ys[q])),
                       std::max<int>(box.right, int(xs[q])), std::max<int>(box.bottom, int(ys[q]))};
        }
        if (dc) {
            bool g, bg;
            COLORREF fc = gfx_colour(d.fcol, i, count, RGB(0, 0, 0), &g);
            COLORREF bc = gfx_colour(d.bcol, i, count, RGB(255, 255, 255), &bg);
            SetBkMode(dc, bg ? OPAQUE : TRANSPARENT);
            SetBkColor(dc, bc);
            for (size_t k = 0; k < nlines; k++) {
                int lx = rnd(x + double(k) * step_x), ly = rnd(y + double(k) * step_y);
                // Inactive text is drawn twice: a highlight copy one pixel right and down, then
                // the grey text over it. The order matters, and the region below grows by that
                // pixel.
                if (!active) {
                    SetTextColor(dc, GetSysColor(COLOR_BUTTON_HIGHLIGHT));
                    TextOutW(dc, lx + 1, ly + 1, lines[k].data(), int(lines[k].size()));
                }
                SetTextColor(dc, active ? fc : GetSysColor(COLOR_GRAYTEXT));
                TextOutW(dc, lx, ly, lines[k].data(), int(lines[k].size()));
            }
        }
        if (region)
            add_region(region, CreateRectRgn(x + box.left, y + box.top, x + box.right + !active, y + box.bottom + !active));
    }
    // The font is put back before the memory DC goes, and a caller's DC is left with the font it
    // came with.
    if (old_font) SelectObject(m, old_font);
    if (!dc) DeleteDC(m);
}

// Image items: each picture at its point, at its natural size or at Size;
// an item whose object is no picture keeps the size of the one before.
void draw_images(const gfx_data& d, int count, HDC dc, HRGN region) {
    const gfx_pairs& pts = d.points[0];
    // Declared outside the loop so that a size can carry over from one item to the next.
    int w = 0, h = 0;
    const gfx_picture none;
    for (int i = 0; i < count && size_t(i) < pts.size(); i++) {
        const gfx_picture& p = d.pictures.empty()        ? none
                               : d.pictures.size() == 1 ? d.pictures[0]
                                                        : d.pictures[std::min<size_t>(size_t(i), d.pictures.size() - 1)];
        image_picture_size(p, &w, &h);
        set_cell_origin(pts[size_t(i)]);
        if (!d.size.empty()) {
            auto& s = d.size[d.size.size() == 1 ? 0 : std::min<size_t>(size_t(i), d.size.size() - 1)];
            // An explicit Size replaces the natural one just fetched. These values and the
            // position are truncated, not rounded as in the other drawers.
            w = int(to_px(s[1], false, true)), h = int(to_px(s[0], true, true));
        }
        int x = int(to_px(pts[size_t(i)][1], false, false)), y = int(to_px(pts[size_t(i)][0], true, false));
        RECT r{x, y, x + w, y + h};
        if (r.left > r.right) std::swap(r.left, r.right);
        if (r.top > r.bottom) std::swap(r.top, r.bottom);
        if (dc) image_picture_item(p, dc, r, frame->parent);
        // The rectangle is not widened by rect_region, so a picture without extent leaves nothing
        // to hit.
        if (region) add_region(region, CreateRectRgn(r.left, r.top, r.right, r.bottom));
    }
}

}  // namespace

namespace {
int draw_checked(int cls, const gfx_data& d, int count, HDC dc, HRGN region, bool active);
int item_count_unchecked(int cls, const gfx_data& d);
}  // namespace

// The frame pointer, Cell origin, overflow flag and point buffer are shared by the whole drawing
// path, so a nested call would replace them under the outer one. Returns the item count.
int gfx_draw(int cls, const gfx_data& d, const gfx_frame& f, HDC dc, HRGN region, bool active, bool repaint) {
    frame = &f;
    // A repaint skips all the checks and counts with the version that cannot signal.
    if (repaint) return draw_checked(cls, d, item_count_unchecked(cls, d), dc, region, active);
    // The order of the checks decides which error is reported when several apply. Missing points
    // come first, as the count is built from them.
    if (!d.has_points) fail(ERR_DOMAIN, __LINE__);
    if ((cls == GC_RECT || cls == GC_ELLIPSE) && !d.has_size) fail(ERR_DOMAIN, __LINE__);
    int count = item_count(cls, d);
    if (cls == GC_GTEXT) check_texts(d, count);
    if (cls == GC_IMAGE) {
        // Pictures and sizes must be one for all or one for each item.
        if (d.pictures.size() > 1 && d.pictures.size() != size_t(count)) fail(ERR_LENGTH, __LINE__);
        if (d.size.size() > 1 && d.size.size() != size_t(count)) fail(ERR_LENGTH, __LINE__);
    }
    for (const gfx_list* l : {&d.fcol, &d.bcol, &d.fillcol}) check_colours(*l, count);
    for (const gfx_list* l : {&d.lstyle, &d.lwidth, &d.start, &d.end, &d.arcmode, &d.halign, &d.valign,
                              &d.marker_size, &d.circle_radius})
        check_numbers(*l, count);
    check_style(d.style, d.style_faults, count);
    check_style(d.fstyle, d.fstyle_faults, count);
    // every coordinate converted once to find one beyond the 32-bit range
    overflow = false;
    // Cell lengths need an origin, so the first point serves during this trial pass; the drawers
    // set their own.
    if (!d.points.empty() && !d.points[0].empty()) set_cell_origin(d.points[0][0]);
    // The results are dropped, as only the overflow flag matters. Doing this before drawing means
    // a limit error leaves nothing half drawn.
    for (auto& set : d.points)
        for (auto& q : set) to_px(q[1], false, false), to_px(q[0], true, false);
    for (auto* ps : {&d.size, &d.radius_pairs})
        for (auto& q : *ps) to_px(q[1], false, true), to_px(q[0], true, true);
    if (overflow) fail(ERR_LIMIT, __LINE__);
    return draw_checked(cls, d, count, dc, region, active);
}

namespace {

int draw_checked(int cls, const gfx_data& d, int count, HDC dc, HRGN region, bool active) {
    // Most drawers read the first point set without a test, so they must not run when there is
    // none.
    if (d.points.empty()) return count;
    // each object draws with its own binary raster operation
    if (dc) SetROP2(dc, R2_COPYPEN);
    // A negative draw mode means none was set and keeps plain copying.
    if (dc && d.draw_mode >= 0) SetROP2(dc, d.draw_mode);
    switch (cls) {
        case GC_POLY: draw_polys(d, count, dc, region); break;
        case GC_MARKER: draw_markers(d, count, dc, region); break;
        case GC_RECT: draw_rects(d, count, dc, region); break;
        case GC_ELLIPSE:
        case GC_CIRCLE: draw_ellipses(cls, d, count, dc, region); break;
        case GC_IMAGE: draw_images(d, count, dc, region); break;
        default: draw_texts(d, count, dc, region, active); break;
    }
    // Resets the mode so that whatever draws on this DC next is not combined with this object's
    // operation.
    if (dc) SetROP2(dc, R2_COPYPEN);
    return count;
}

int item_count_unchecked(int cls, const gfx_data& d) {
    int p = d.points.empty() ? 0 : int(d.points[0].size());
    // Only lists with a value for each item can raise the count; scalars, absent values and kind 3
    // leave it alone.
    auto longest = [](int n, const gfx_list& l) { return l.kind == 1 && !l.scalar ? std::max<int>(n, int(l.nums.size())) : l.kind == 2 ? std::max<int>(n, int(l.items.size())) : n; };
    switch (cls) {
        case GC_POLY:
        case GC_MARKER: return d.multi ? int(d.points.size()) : 1;
        case GC_RECT: return std::max(int(d.size.size()), p);
        // The longest list wins where item_count would signal: 2 points with 5 start angles give 5
        // items, and draw_ellipses then keeps using the last point.
        case GC_ELLIPSE: return longest(longest(longest(std::max(p, int(d.size.size())), d.start), d.end), d.lwidth);
        case GC_CIRCLE: return longest(longest(longest(p, d.start), d.end), d.circle_radius);
        default: return p;
    }
}

}  // namespace
