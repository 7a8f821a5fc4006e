// The drawing layer. Shapes become pixel spans (a row and a half-open column
// range); spans are clipped to the DC's rectangle and clip region and then
// filled, so every shape, region and fill obeys the same pixel rules.
#include "gdi.h"
#include "font_rec.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <atomic>
#include <cstring>
#include <immintrin.h>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "gdi_internal.h"
#include "gdi_metafile.h"

using namespace gdi_in;

namespace gdi_in {

// Keeps pens, brushes, fonts, bitmaps, regions and DCs as records behind handles and paints into
// 32-bit pixel buffers. Shape and line calls map their points with to_device, then either add to
// the open path or build regions and lines for the span and row fillers. A DC borrows its pixels,
// from the bitmap selected into it or from a caller's surface, so those must outlive their use. A
// DC with a metafile records a call before painting it. The stock objects are shared by the DCs
// and made on first need under this lock.
std::mutex stock_lock;
// Indexed by the stock object numbers. Slots that make_stock leaves alone stay 0, and
// GetStockObject answers 0 for them.
HGDIOBJ stock[18];

std::deque<std::string> call_log;
bool log_on = false;   // a record for tests, which turn it on: formatting every call costs painting dearly
constexpr size_t CALL_LOG_LIMIT = 10000;  // the oldest entries go first

// The buffer cuts an entry to 255 characters. The oldest entry leaves before the new one is added,
// so the log does not grow past CALL_LOG_LIMIT.
void log_call_on(const char* fmt, ...) {
    char buf[256];
    va_list ap;
    va_start(ap, fmt);
    vsnprintf(buf, sizeof buf, fmt, ap);
    va_end(ap);
    if (call_log.size() >= CALL_LOG_LIMIT) call_log.pop_front();
    call_log.emplace_back(buf);
}

// ---- span sets ----

void add_span(spans& s, int a, int b) {
    if (a >= b) return;
    spans out;
    bool placed = false;
    for (auto& p : s) {
        // Spans stay sorted, apart and not touching. The strict comparisons send a span that
        // merely touches [a, b) to the merging branch: adding [3,5) to [0,3) and [6,8) gives [0,5)
        // and [6,8).
        if (p.second < a) out.push_back(p);
        else if (p.first > b) {
            // The first span beyond the new one is where it is put, since a and b have finished
            // growing by then.
            if (!placed) out.push_back({a, b}), placed = true;
            out.push_back(p);
        } else {
            a = std::min(a, p.first);
            b = std::max(b, p.second);
        }
    }
    // No span lay beyond the merged one, so it goes last; this also covers a set that was empty.
    if (!placed) out.push_back({a, b});
    s.swap(out);
}

// Between two neighbouring edges membership in either set cannot change, so testing the left edge
// decides the whole piece. A mode other than AND, OR and XOR gives a less b. For [0,4) and [2,6)
// the edges are 0, 2, 4 and 6, and XOR yields [0,2) and [4,6).
spans combine(const spans& a, const spans& b, int mode) {
    // Walk the edges of both sets; a column is in the result by the mode.
    std::vector<int> xs;
    for (auto& p : a) xs.push_back(p.first), xs.push_back(p.second);
    for (auto& p : b) xs.push_back(p.first), xs.push_back(p.second);
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    auto in = [](const spans& s, int x) {
        for (auto& p : s)
            if (x >= p.first && x < p.second) return true;
        return false;
    };
    spans out;
    for (size_t i = 0; i + 1 < xs.size(); i++) {
        bool ia = in(a, xs[i]), ib = in(b, xs[i]);
        bool keep = mode == RGN_AND ? ia && ib : mode == RGN_OR ? ia || ib : mode == RGN_XOR ? ia != ib : ia && !ib;
        if (!keep) continue;
        // Pieces that meet are joined, so equal sets of columns come out as equal span lists.
        // region_kind and EqualRgn compare the lists directly and depend on this.
        if (!out.empty() && out.back().second == xs[i]) out.back().second = xs[i + 1];
        else out.push_back({xs[i], xs[i + 1]});
    }
    return out;
}

// The right and bottom edges lie outside. An empty or reversed rectangle gives a region without
// rows, which is how emptiness is told everywhere here.
region rect_region(int l, int t, int r, int b) {
    region g;
    for (int y = t; y < b && l < r; y++) g.rows[y] = {{l, r}};
    return g;
}

// A pixel belongs to the ellipse when its centre does, hence the halves. For the box 0,0,4,4 the
// centre is 2 and both radii are 2; row 0 has a half width of about 1.32 and covers [1,3), row 1
// has about 1.94 and covers [0,4).
region ellipse_region(int l, int t, int r, int b) {
    region g;
    if (r <= l || b <= t) return g;
    double cx = (l + r) / 2.0, cy = (t + b) / 2.0, rx = (r - l) / 2.0, ry = (b - t) / 2.0;
    for (int y = t; y < b; y++) {
        double dy = (y + 0.5 - cy) / ry;
        double q = 1 - dy * dy;
        if (q < 0) continue;
        double hw = rx * std::sqrt(q);
        int x0 = int(std::ceil(cx - hw - 0.5)), x1 = int(std::floor(cx + hw - 0.5)) + 1;
        // Keeps rounding from carrying a row past the box the caller gave.
        x0 = std::max(x0, l);
        x1 = std::min(x1, r);
        if (x0 < x1) g.rows[y] = {{x0, x1}};
    }
    return g;
}

// Each row is cut at the height of its pixel centres, and the sorted crossings are filled in
// pairs, so where the outline overlaps itself an even number of layers leaves a hole. The square
// 0,0 to 4,4 crosses at 0 and 4 and gives [0,4) on rows 0 to 3.
region polygon_region(const POINT* p, int n) {
    region g;
    if (n < 3) return g;
    int top = p[0].y, bottom = p[0].y;
    for (int i = 1; i < n; i++) top = std::min(top, p[i].y), bottom = std::max(bottom, p[i].y);
    std::vector<double> xs;
    for (int y = top; y < bottom; y++) {
        double yc = y + 0.5;
        xs.clear();
        for (int i = 0; i < n; i++) {
            POINT a = p[i], b = p[(i + 1) % n];
            // Skips an edge with both ends on the same side of the row's centre. Horizontal edges
            // fall out here too, which keeps the division below from having a zero divisor.
            if ((a.y <= yc) == (b.y <= yc)) continue;
            xs.push_back(a.x + (yc - a.y) * (b.x - a.x) / double(b.y - a.y));
        }
        std::sort(xs.begin(), xs.end());
        spans s;
        // Both ends round the same way, so two shapes sharing an edge neither overlap nor leave a
        // gap. add_span joins pairs that meet after rounding.
        for (size_t i = 0; i + 1 < xs.size(); i += 2)
            add_span(s, int(std::ceil(xs[i] - 0.5)), int(std::ceil(xs[i + 1] - 0.5)));
        if (!s.empty()) g.rows[y] = s;
    }
    return g;
}

region combine_regions(const region& a, const region& b, int mode) {
    region out;
    if (mode == RGN_COPY) return a;
    if (mode == RGN_AND) {
        // only rows in both can stay: the smaller region's rows are looked up in the larger
        const region& few = a.rows.size() <= b.rows.size() ? a : b;
        const region& many = &few == &a ? b : a;
        for (auto& r : few.rows) {
            auto in = many.rows.find(r.first);
            if (in == many.rows.end()) continue;
            spans s = combine(r.second, in->second, RGN_AND);
            if (!s.empty()) out.rows[r.first] = s;
        }
        return out;
    }
    std::vector<int> ys;
    for (auto& r : a.rows) ys.push_back(r.first);
    for (auto& r : b.rows) ys.push_back(r.first);
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
    static const spans none;
    // A row missing on one side counts as an empty set, so OR and XOR keep the rows of either
    // region and DIFF keeps those that only a has. Rows that come out empty are not stored, since
    // region_kind takes a region with rows as not empty.
    for (int y : ys) {
        auto ia = a.rows.find(y), ib = b.rows.find(y);
        spans s = combine(ia == a.rows.end() ? none : ia->second, ib == b.rows.end() ? none : ib->second, mode);
        if (!s.empty()) out.rows[y] = s;
    }
    return out;
}

// A region is simple when its rows follow one another without a gap and hold the same single span.
// An ellipse is thus normally complex, and one missing row in a rectangle makes it complex too.
int region_kind(const region& g) {
    if (g.rows.empty()) return NULLREGION;
    const spans& first = g.rows.begin()->second;
    if (first.size() != 1) return COMPLEXREGION;
    int y = g.rows.begin()->first;
    for (auto& r : g.rows)
        if (r.first != y++ || r.second != first) return COMPLEXREGION;
    return SIMPLEREGION;
}

// ---- painting ----

__attribute__((target_clones("avx2", "default"))) void fill_rows(uint32_t* row, size_t n, size_t rows, size_t stride,
                                                                  uint32_t px);

// Fills device columns [x0, x1) of device row y inside the DC's rectangle.
void fill_bounded(dc_rec* d, int y, int x0, int x1, uint32_t px) {
    // The offsets turn the DC's coordinates into those of the pixel buffer, and bounds is given in
    // the latter. They must be added before comparing with it.
    int sy = y + d->oy;
    if (sy < d->bounds.top || sy >= d->bounds.bottom) return;
    int a = std::max(x0 + d->ox, int(d->bounds.left)), b = std::min(x1 + d->ox, int(d->bounds.right));
    if (a >= b) return;
    uint32_t* row = d->pixels->data() + size_t(sy) * size_t(d->width);
    // A plain copy need not read the old pixels and can use the wide fill; other raster operations
    // combine pixel by pixel with what is there.
    if (d->rop_now == R2_COPYPEN) return fill_rows(row + a, size_t(b - a), 1, 0, px);
    for (int x = a; x < b; x++) row[x] = rop2_apply(d->rop_now, px, row[x]);
}

// The same, also inside the clip region.
void fill_span(dc_rec* d, int y, int x0, int x1, uint32_t px) {
    // The clip region is looked up before the offsets are added, so it is held in the DC's own
    // coordinates, unlike bounds. A row the region lacks is wholly clipped away.
    if (!d->clip) return fill_bounded(d, y, x0, x1, px);
    auto it = d->clip->rows.find(y);
    if (it == d->clip->rows.end()) return;
    for (auto& s : it->second) {
        int a = std::max(x0, s.first), b = std::min(x1, s.second);
        if (a < b) fill_bounded(d, y, a, b, px);
    }
}

// Rows of n pixels, stride apart; the wide-vector clone is picked at load
// time on machines that have it.
// Eight pixels a store; the plain loop is not vectorised at this level.
typedef uint32_t pixels8 __attribute__((vector_size(32)));
__attribute__((target_clones("avx2", "default"))) void fill_rows(uint32_t* row, size_t n, size_t rows, size_t stride,
                                                                  uint32_t px) {
    // The stores go through memcpy because a row may start at an address that is not a multiple of
    // the vector's size.
    const pixels8 v = {px, px, px, px, px, px, px, px};
    if (n == 1) {
        // a vertical line, four rows a turn: the loop's own work was most of it
        size_t y = 0;
        for (; y + 4 <= rows; y += 4, row += 4 * stride) row[0] = row[stride] = row[2 * stride] = row[3 * stride] = px;
        for (; y < rows; y++, row += stride) *row = px;
        return;
    }
    if (n >= 4 && n <= 8) {
        // a glyph's width: two stores of four that may overlap
        typedef uint32_t pixels4 __attribute__((vector_size(16)));
        const pixels4 q = {px, px, px, px};
        for (size_t y = 0; y < rows; y++, row += stride) {
            // With n of 5 the stores cover columns 0 to 3 and 1 to 4. The shared columns get the
            // same value twice, which is harmless because this is a plain copy.
            memcpy(row, &q, sizeof q);
            memcpy(row + n - 4, &q, sizeof q);
        }
        return;
    }
    // Widths 1 and 4 to 8 have returned above, so 0, 2 and 3 are left here. Past this point n is
    // at least 9, which the overlapping store at the row's end relies on.
    if (n < 8) {
        for (size_t y = 0; y < rows; y++, row += stride)
            for (size_t i = 0; i < n; i++) row[i] = px;
        return;
    }
    for (size_t y = 0; y < rows; y++, row += stride) {
        // sixty-four a turn, then halves down to eight, by pointer: the loop's
        // own work was most of the instructions of a cell-wide strip
        uint32_t *p = row, *end = row + n;
        for (; end - p >= 64; p += 64) {
            memcpy(p, &v, sizeof v);
            memcpy(p + 8, &v, sizeof v);
            memcpy(p + 16, &v, sizeof v);
            memcpy(p + 24, &v, sizeof v);
            memcpy(p + 32, &v, sizeof v);
            memcpy(p + 40, &v, sizeof v);
            memcpy(p + 48, &v, sizeof v);
            memcpy(p + 56, &v, sizeof v);
        }
        if (end - p >= 32) {
            memcpy(p, &v, sizeof v);
            memcpy(p + 8, &v, sizeof v);
            memcpy(p + 16, &v, sizeof v);
            memcpy(p + 24, &v, sizeof v);
            p += 32;
        }
        if (end - p >= 16) {
            memcpy(p, &v, sizeof v);
            memcpy(p + 8, &v, sizeof v);
            p += 16;
        }
        // A width of 77 takes one turn of 64 and then this store of 8, leaving 5 columns. The
        // closing store covers columns 69 to 76, writing 69 to 71 a second time.
        if (end - p >= 8) memcpy(p, &v, sizeof v), p += 8;
        // the last few: one store of eight ending at the row's end
        if (p < end) memcpy(end - 8, &v, sizeof v);
    }
}

// dx and dy shift the region as it is painted without changing the region itself.
void fill_region(dc_rec* d, const region& g, uint32_t px, int dx, int dy) {
    for (auto& r : g.rows)
        for (auto& s : r.second) fill_span(d, r.first + dy, s.first + dx, s.second + dx, px);
}

bool pen_visible(const pen_rec* p) { return p && p->style != PS_NULL; }

// Stamps a square of the pen's width. An even width reaches one pixel further right and down:
// width 3 covers x-1 to x+1, width 4 covers x-1 to x+2.
void plot_pen(dc_rec* d, const pen_rec* p, int x, int y) {
    int w = std::max(1, p->width), h0 = (w - 1) / 2;
    uint32_t px = pixel_of(p->color);
    for (int r = 0; r < w; r++) fill_span(d, y - h0 + r, x - h0, x - h0 + w, px);
}

// On and off runs of the dashed styles, in pixels (times the width for a
// geometric pen); 0 ends a list.
const int dash_runs[5][7] = {{0}, {18, 6, 0}, {3, 3, 0}, {9, 6, 3, 6, 0}, {9, 3, 3, 3, 3, 3, 0}};

void line(dc_rec* d, const pen_rec* p, int x0, int y0, int x1, int y1) {
    if (!pen_visible(p)) return;
    with_rop2 rop(d);
    // dy is kept negative so that a single error term serves both directions; err starts as the
    // sum of the two distances. Swapping the sign of either breaks the tests at the end of the
    // loop.
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    int sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1, err = dx + dy;
    int style = p->style & PS_STYLE_MASK;
    // a wide cosmetic pen draws solid
    const int* runs = style >= 1 && style <= 4 && (p->geometric || p->width <= 1) ? dash_runs[style] : nullptr;
    // run indexes the list of runs and left counts the pixels remaining in the current one. Both
    // start afresh with the call, so a polyline's segments each begin with a full dash.
    int scale = p->geometric ? std::max(1, p->width) : 1, run = 0, left = runs ? runs[0] * scale : 0;
    // Draws the gaps in the background colour with the same width as the dashes, so that an opaque
    // line has even edges.
    pen_rec gap{PS_SOLID, p->width, d->bk};
    if (!runs && p->width <= 1 && (x0 == x1 || y0 == y1)) {
        // a thin straight line: whole spans instead of pixel by pixel (the last pixel is not drawn)
        uint32_t px = pixel_of(p->color);
        if (y0 == y1) {
            // The start is drawn and the end is not, in either direction: from 5 to 2 the columns
            // are 5, 4 and 3, which is the span [3,6).
            if (x0 != x1) fill_span(d, y0, x0 < x1 ? x0 : x1 + 1, x0 < x1 ? x1 : x0 + 1, px);
        } else if (!d->clip && d->rop_now == R2_COPYPEN) {
            // one column clipped once and written down the rows
            int a = sy > 0 ? y0 : y1 + 1, z = sy > 0 ? y1 : y0 + 1;   // the last pixel is not drawn
            // The column is the same on each row, so its bounds test is made once. The row range
            // is shifted and clamped, and an empty range writes nothing.
            int sx0 = x0 + d->ox;
            a = std::max(a + d->oy, int(d->bounds.top)), z = std::min(z + d->oy, int(d->bounds.bottom));
            if (sx0 >= d->bounds.left && sx0 < d->bounds.right)
                for (int y = a; y < z; y++) (*d->pixels)[size_t(y) * size_t(d->width) + size_t(sx0)] = px;
        } else {
            // With a clip region or another raster operation each row has to go through fill_span,
            // which knows both.
            for (int y = y0; y != y1; y += sy) fill_span(d, y, x0, x0 + 1, px);
        }
        return;
    }
    while (x0 != x1 || y0 != y1) {  // the last pixel is not drawn
        if (runs) {
            // Even runs are dashes and odd ones gaps; a gap is painted when the background mode is
            // opaque and otherwise left as it was.
            if (run % 2 == 0) plot_pen(d, p, x0, y0);
            else if (d->bk_mode == OPAQUE) plot_pen(d, &gap, x0, y0);
            if (--left == 0) {
                // The 0 after the last run sends the pattern back to its start. For {18, 6, 0} the
                // index goes 0, 1, 0 and the line repeats 18 pixels on and 6 off.
                run = runs[run + 1] ? run + 1 : 0;
                left = runs[run] * scale;
            }
        } else {
            plot_pen(d, p, x0, y0);
        }
        int e2 = 2 * err;
        // Both tests use the value of err from before this step, saved in e2, so one turn may move
        // in x and y together and give a diagonal step.
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

// A shape's inside with the brush, then its outline (the shape less the
// shape shrunk by the pen width) with the pen.
void shape(dc_rec* d, const region& outer, const region& inner) {
    const pen_rec* p = rec<pen_rec>(d->pen, HK_PEN);
    const brush_rec* b = rec<brush_rec>(d->brush, HK_BRUSH);
    with_rop2 rop(d);
    bool outline = pen_visible(p);
    // With a visible pen the brush stops at the inner shape. Outline and inside then share no
    // pixel, which matters for raster operations where painting a pixel twice gives another
    // result.
    if (b && !b->null) brush_region(d, b, outline ? inner : outer);
    // When the pen is too thick for the shape the inner region is empty, and the difference is the
    // whole outer shape in the pen's colour.
    if (outline) fill_region(d, combine_regions(outer, inner, RGN_DIFF), pixel_of(p->color));
}

HGDIOBJ new_object(handle_kind k, void* r) { return handle_new(k, r); }

// Set once the stock objects are made: every deletion asks, and needs no lock then.
std::atomic<bool> stock_made{false};

// Checks the flag without the lock first, then looks again under the lock, since another thread
// may have made the objects while this one waited. The flag is stored last with release order, so
// a thread that sees it set also sees the filled table.
void make_stock() {
    if (stock_made.load(std::memory_order_acquire)) return;
    std::lock_guard<std::mutex> hold(stock_lock);
    if (stock[WHITE_BRUSH]) return;
    const COLORREF greys[] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64), RGB(0, 0, 0)};
    // The five grey brushes have the numbers 0 to 4 in the order of the table, from white to
    // black.
    for (int i = 0; i <= BLACK_BRUSH; i++) stock[i] = new_object(HK_BRUSH, new brush_rec{greys[i], false});
    stock[NULL_BRUSH] = new_object(HK_BRUSH, new brush_rec{0, true});
    stock[WHITE_PEN] = new_object(HK_PEN, new pen_rec{PS_SOLID, 1, RGB(255, 255, 255)});
    stock[BLACK_PEN] = new_object(HK_PEN, new pen_rec{PS_SOLID, 1, RGB(0, 0, 0)});
    stock[NULL_PEN] = new_object(HK_PEN, new pen_rec{PS_NULL, 1, 0});
    stock[SYSTEM_FONT] = new_object(HK_FONT, new font_rec{16});
    stock[DEFAULT_GUI_FONT] = new_object(HK_FONT, new font_rec{16});
    stock_made.store(true, std::memory_order_release);
}

bool is_stock(HGDIOBJ h) {
    make_stock();
    // Empty slots are passed over, or a null handle would count as a stock object and DeleteObject
    // would report success for it.
    for (HGDIOBJ s : stock)
        if (s && s == h) return true;
    return false;
}

// The DC points straight at the bitmap's pixels and does not own them; DeleteObject refuses a
// selected bitmap to keep that pointer good. Bounds and offsets start over, so an earlier
// narrowing is lost.
void bind_bitmap(dc_rec* d, bitmap_rec* b) {
    d->pixels = &b->pixels;
    d->width = b->width;
    d->height = b->height;
    d->bounds = {0, 0, b->width, b->height};
    d->ox = d->oy = 0;
}

int font_height(dc_rec* d) {
    font_rec* f = rec<font_rec>(d->font, HK_FONT);
    return f ? f->height : 16;
}
int cell_width(int h) { return font_cell_width(h); }
int ascent(int h) { return font_ascent(h); }

// A glyph's block of 4 to 8 columns: two stores of four a row that may overlap.
inline void glyph_rows(uint32_t* row, size_t n, size_t rows, size_t stride, uint32_t px) {
    typedef uint32_t pixels4 __attribute__((vector_size(16)));
    const pixels4 q = {px, px, px, px};
    // two rows a turn: the loop's own work was most of a glyph's
    for (; rows >= 2; rows -= 2, row += 2 * stride) {
        // Takes n from 4 to 8. With fewer columns the second store would begin before the block,
        // with more the middle would stay unpainted.
        memcpy(row, &q, sizeof q);
        memcpy(row + n - 4, &q, sizeof q);
        memcpy(row + stride, &q, sizeof q);
        memcpy(row + stride + n - 4, &q, sizeof q);
    }
    if (rows) {
        memcpy(row, &q, sizeof q);
        memcpy(row + n - 4, &q, sizeof q);
    }
}

// The glyph blocks of a line of text without a clip region, columns lo to
// hi, glyph by glyph: the plain road, and the one the wide roads take for a
// text too long for their masks.
void glyphs_plain(uint32_t* base, const char16_t* t, int n, int gx, int cw, int lo, int hi, size_t rows, size_t stride,
                  uint32_t px) {
    for (int i = 0; i < n; i++, gx += cw) {
        if (t[i] == u' ') continue;
        // The last column of a cell is left out as the gap between letters: with cells 8 wide a
        // glyph covers 7 columns. Clipping to lo and hi may leave nothing, and then l is not below
        // r.
        int l = std::max(gx, lo), r = std::min(gx + cw - 1, hi);
        // the common glyph widths are written here, without a call a glyph
        if (r - l >= 4 && r - l <= 8) glyph_rows(base + l, size_t(r - l), rows, stride, px);
        else if (l < r) fill_rows(base + l, size_t(r - l), rows, stride, px);
    }
}

constexpr int MASK_WORDS = 4;   // tuned: texts up to 256 columns are written through a mask of their columns

// The columns a text's glyph blocks cover, from its first column on, as bits;
// false when the text is wider than the mask.
bool glyph_mask(const char16_t* t, int n, int gx, int cw, int lo, int hi, int first, uint64_t* bits) {
    // Each word holds 64 columns, so four of them take 256. The caller has the plain way for wider
    // texts and must not use bits after a false answer.
    if (hi - first > 64 * MASK_WORDS) return false;
    for (int w = 0; w < MASK_WORDS; w++) bits[w] = 0;
    for (int i = 0; i < n; i++, gx += cw) {
        if (t[i] == u' ') continue;
        int a = std::max(gx, lo) - first, b = std::min(gx + cw - 1, hi) - first;
        if (a >= b) continue;
        // The last column is b - 1, so a block that ends exactly at a word's edge does not touch
        // the next word.
        int wa = a >> 6, wb = (b - 1) >> 6;
        // from has the bits at and above the block's start, to those up to its last column. A
        // block from 5 to 12 leaves bits 5 to 11 where both are set.
        uint64_t from = ~0ull << (a & 63), to = ~0ull >> (63 - ((b - 1) & 63));
        if (wa == wb) {
            bits[wa] |= from & to;
            continue;
        }
        bits[wa] |= from;
        for (int w = wa + 1; w < wb; w++) bits[w] = ~0ull;
        bits[wb] |= to;
    }
    return true;
}

// The same through masks of sixteen columns: two glyphs of the common widths
// a store, and the pixels between them left as they are (AVX-512 masks).
__attribute__((target("avx512f,avx512vl"))) void glyphs_masked(uint32_t* base, const char16_t* t, int n, int gx, int cw,
                                                               int lo, int hi, size_t rows, size_t stride, uint32_t px) {
    // The mask begins at the first visible column, so no bit is spent on text left of lo and block
    // positions cannot turn negative.
    int first = std::max(gx, lo), last = std::min(gx + n * cw, hi);
    uint64_t bits[MASK_WORDS];
    if (first >= last) return;
    if (!glyph_mask(t, n, gx, cw, lo, last, first, bits))
        return glyphs_plain(base, t, n, gx, cw, lo, hi, rows, stride, px);
    const __m512i ink = _mm512_set1_epi32(int(px));
    for (int j = 0; 16 * j < last - first; j++) {
        // Four groups of sixteen columns lie in a word: group 5 is taken from word 1 shifted by 16
        // and stands for columns 80 to 95.
        __mmask16 m = __mmask16(bits[j >> 2] >> (16 * (j & 3)));
        if (!m) continue;
        uint32_t* row = base + first + 16 * j;
        size_t y = 0;
        for (; y + 4 <= rows; y += 4, row += 4 * stride) {
            // Columns outside the mask are neither written nor touched, so the store may reach
            // past the end of the row or of the buffer.
            _mm512_mask_storeu_epi32(row, m, ink);
            _mm512_mask_storeu_epi32(row + stride, m, ink);
            _mm512_mask_storeu_epi32(row + 2 * stride, m, ink);
            _mm512_mask_storeu_epi32(row + 3 * stride, m, ink);
        }
        for (; y < rows; y++, row += stride) _mm512_mask_storeu_epi32(row, m, ink);
    }
}

// Glyph by glyph with one masked store of eight a row (AVX2).
__attribute__((target("avx2"))) void glyphs_avx2(uint32_t* base, const char16_t* t, int n, int gx, int cw, int lo,
                                                 int hi, size_t rows, size_t stride, uint32_t px) {
    const __m256i ink = _mm256_set1_epi32(int(px));
    const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    for (int i = 0; i < n; i++, gx += cw) {
        if (t[i] == u' ') continue;
        int l = std::max(gx, lo), r = std::min(gx + cw - 1, hi);
        if (l >= r) continue;
        // A single store holds eight columns, so wider glyphs go to the general fill.
        if (r - l > 8) {
            fill_rows(base + l, size_t(r - l), rows, stride, px);
            continue;
        }
        // Compares the width with the lane numbers: for a width of 5, lanes 0 to 4 are set and the
        // other three keep their pixels.
        const __m256i m = _mm256_cmpgt_epi32(_mm256_set1_epi32(r - l), lanes);
        uint32_t* row = base + l;
        size_t y = 0;
        // four rows a turn: the loop's own work was most of a glyph's
        for (; y + 4 <= rows; y += 4, row += 4 * stride) {
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row), m, ink);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row + stride), m, ink);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row + 2 * stride), m, ink);
            _mm256_maskstore_epi32(reinterpret_cast<int*>(row + 3 * stride), m, ink);
        }
        for (; y < rows; y++, row += stride) _mm256_maskstore_epi32(reinterpret_cast<int*>(row), m, ink);
    }
}

// The processor is asked once and the answer kept: 2 for the AVX-512 masks, 1 for AVX2, 0 for
// neither.
int glyph_way() {
    static const int way = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl") ? 2
                           : __builtin_cpu_supports("avx2")                                         ? 1
                                                                                                    : 0;
    return way;
}

void paint_glyphs(int way, uint32_t* base, const char16_t* t, int n, int gx, int cw, int lo, int hi, size_t rows,
                  size_t stride, uint32_t px) {
    // A caller may ask for a simpler way than the machine offers, but not for one it lacks, since
    // that would run instructions the processor does not know.
    if (way > glyph_way()) way = glyph_way();
    if (way == 2) return glyphs_masked(base, t, n, gx, cw, lo, hi, rows, stride, px);
    if (way == 1) return glyphs_avx2(base, t, n, gx, cw, lo, hi, rows, stride, px);
    glyphs_plain(base, t, n, gx, cw, lo, hi, rows, stride, px);
}

// A glyph's block: the columns of its cell but the last, rows 1 to the baseline.
void paint_text(dc_rec* d, int x, int y, const char16_t* t, int n, const RECT* box, int h) {
    // DrawTextW passes the height it has already looked up; a height of 0 or less asks for the
    // font's own.
    if (h <= 0) h = font_height(d);
    int cw = cell_width(h), asc = ascent(h);
    // without a clip region a box is applied here and not as a region
    RECT in{INT32_MIN / 4, INT32_MIN / 4, INT32_MAX / 4, INT32_MAX / 4};
    // With a clip region the box is not used here, because DrawTextW has already narrowed that
    // region to it. The wide default limits are a quarter of the integer range, which leaves room
    // for adding offsets.
    if (box && !d->clip) in = *box;
    // The background covers whole cells, spaces included, over the full height, and goes first so
    // that the glyphs end up on top.
    if (d->bk_mode == OPAQUE)
        for (int r = std::max(0, in.top - y); r < h && y + r < in.bottom; r++)
            fill_span(d, y + r, std::max(x, in.left), std::min(x + n * cw, in.right), pixel_of(d->bk));
    uint32_t px = pixel_of(d->text);
    if (d->clip || d->rop_now != R2_COPYPEN) {
        // Row by row through fill_span, for the clip region and the other raster operations; spans
        // emptied by the box are dropped there.
        for (int i = 0; i < n; i++) {
            if (t[i] == u' ') continue;
            int x0 = std::max(x + i * cw, in.left), x1 = std::min(x + i * cw + cw - 1, in.right);
            for (int r = 1; r < asc; r++)
                if (y + r >= in.top && y + r < in.bottom) fill_span(d, y + r, x0, x1, px);
        }
        return;
    }
    // without a clip region the rows are clipped once and each glyph's block filled down them
    int top = std::max({y + 1, in.top}) + d->oy, bottom = std::min(y + asc, in.bottom) + d->oy;
    // At height 16 the ascent is 13, so the glyph rows are y + 1 to y + 12. After clamping, an
    // empty range must leave before the unsigned sizes below are computed, or the difference would
    // wrap to a huge count.
    top = std::max(top, int(d->bounds.top)), bottom = std::min(bottom, int(d->bounds.bottom));
    int lo = std::max(in.left + d->ox, int(d->bounds.left)), hi = std::min(in.right + d->ox, int(d->bounds.right));
    if (top >= bottom || lo >= hi) return;
    uint32_t* base = d->pixels->data() + size_t(top) * size_t(d->width);
    size_t rows = size_t(bottom - top), stride = size_t(d->width);
    paint_glyphs(glyph_way(), base, t, n, x + d->ox, cw, lo, hi, rows, stride, px);
}

// Works on one colour byte; adding 127 before dividing by 255 rounds to the nearest. With
// per-pixel alpha the source is taken as already multiplied by its own alpha: s 128, d 200, sca
// 255 and sa 128 give 128 + 100 = 228. Without it sca alone weighs the two sides.
uint8_t blend(unsigned s, unsigned d, unsigned sca, unsigned sa, bool per_pixel) {
    unsigned v;
    if (per_pixel) {
        unsigned a = (sa * sca + 127) / 255;
        v = (s * sca + 127) / 255 + (d * (255 - a) + 127) / 255;
    } else {
        v = (s * sca + d * (255 - sca) + 127) / 255;
    }
    // The two parts are rounded apart and the source colour may exceed its alpha, so the sum can
    // pass 255 and would wrap in a byte.
    return uint8_t(v > 255 ? 255 : v);
}

}  // namespace gdi_in

namespace {

// A rectangle with a solid pen and brush, copied without a clip region: its
// inside and its four sides are filled as rows at once, with the same
// pixels as the span path.
bool plain_rectangle(dc_rec* d, const pen_rec* p, const brush_rec* b, int l, int t, int r, int bt, int w) {
    // A false answer means nothing has been painted, and Rectangle then goes through shape.
    // Everything that needs the clip region, a raster operation, a hatch, a pattern or a dashed
    // pen is turned away before the first fill.
    if (d->clip || d->rop2 != R2_COPYPEN || (b && (b->hatch >= 0 || !b->pattern.empty()))) return false;
    if (pen_visible(p) && (p->style & PS_STYLE_MASK) != PS_SOLID && (p->style & PS_STYLE_MASK) != PS_INSIDEFRAME)
        return false;
    auto fill = [d](int x0, int y0, int x1, int y1, uint32_t px) {
        x0 = std::max(x0 + d->ox, int(d->bounds.left)), x1 = std::min(x1 + d->ox, int(d->bounds.right));
        y0 = std::max(y0 + d->oy, int(d->bounds.top)), y1 = std::min(y1 + d->oy, int(d->bounds.bottom));
        if (x0 < x1 && y0 < y1)
            fill_rows(d->pixels->data() + size_t(y0) * size_t(d->width) + x0, size_t(x1 - x0), size_t(y1 - y0),
                      size_t(d->width), px);
    };
    // l, t, r and bt are already in device order. The brush gets what the pen width leaves on each
    // side, and nothing when the sides meet.
    if (b && !b->null && (l + w < r - w) && (t + w < bt - w)) fill(l + w, t + w, r - w, bt - w, pixel_of(b->color));
    if (w && l < r && t < bt) {
        uint32_t px = pixel_of(p->color);
        // Opposite sides meet or overlap, so the whole rectangle takes the pen's colour: a box 10
        // wide with a pen of 5 has no inside.
        if (2 * w >= r - l || 2 * w >= bt - t) return fill(l, t, r, bt, px), true;
        // The top and bottom strips take the corners, and the side strips run between them.
        fill(l, t, r, t + w, px);
        fill(l, bt - w, r, bt, px);
        fill(l, t + w, l + w, bt - w, px);
        fill(r - w, t + w, r, bt - w, px);
    }
    return true;
}

}  // namespace

// ---- objects ----

HPEN CreatePen(int style, int width, COLORREF color) {
    log_call("CreatePen(%d,%d,%06x)", style, width, color);
    // Widths of 0 and below become 1, so a visible pen draws at least one pixel.
    return new_object(HK_PEN, new pen_rec{style, std::max(1, width), color});
}

HBRUSH CreateSolidBrush(COLORREF color) {
    log_call("CreateSolidBrush(%06x)", color);
    return new_object(HK_BRUSH, new brush_rec{color, false});
}

HGDIOBJ GetStockObject(int which) {
    make_stock();
    return which >= 0 && which < 18 ? stock[which] : 0;
}

int GetTextExtentPoint32W(HDC dc, const char16_t*, int n, SIZE* size) {
    dc_rec* d = dc_of(dc);
    if (!d || !size || n < 0) return 0;
    int h = font_height(d);
    *size = {n * cell_width(h), h};
    return 1;
}

HBITMAP CreateBitmap(int width, int height, unsigned, unsigned bits_per_pixel, const void* pixels) {
    // The product is taken in 64 bits so that it cannot overflow before the limit of 2 to the 28th
    // pixels is tested.
    if (width <= 0 || height <= 0 || int64_t(width) * height > (int64_t(1) << 28)) return 0;
    log_call("CreateBitmap(%d,%d)", width, height);
    // The pixels start as 0, so a bitmap made without data is black.
    auto* b = new bitmap_rec{width, height, std::vector<uint32_t>(size_t(width) * size_t(height)), 0};
    if (bits_per_pixel == 1) b->bits = 1;
    if (pixels && bits_per_pixel == 1) {
        // monochrome rows are padded to 16 bits, the first pixel in the top bit; set bits are white
        const auto* in = static_cast<const uint8_t*>(pixels);
        // The length of a row in bytes, rounded up to whole 16-bit units: 16 pixels take 2 bytes,
        // 17 take 4.
        size_t stride = (size_t(width) + 15) / 16 * 2;
        for (int y = 0; y < height; y++)
            for (int x = 0; x < width; x++)
                b->pixels[size_t(y) * size_t(width) + size_t(x)] =
                    (in[size_t(y) * stride + size_t(x) / 8] >> (7 - x % 8)) & 1 ? 0xFFFFFF : 0;
    } else if (pixels) {
        // The data must hold width times height values of 32 bits, without padding between rows.
        memcpy(b->pixels.data(), pixels, b->pixels.size() * 4);
    }
    return new_object(HK_BITMAP, b);
}

HBITMAP CreateCompatibleBitmap(HDC, int width, int height) { return CreateBitmap(width, height, 1, 32, nullptr); }

HDC CreateCompatibleDC(HDC) {
    make_stock();
    auto* d = new dc_rec;
    // A memory DC starts with a bitmap of one pixel, so drawing before another bitmap is selected
    // has somewhere to go. The DC owns this one, and DeleteDC removes it.
    d->own_bitmap = CreateBitmap(1, 1, 1, 32, nullptr);
    d->pen = stock[BLACK_PEN];
    d->brush = stock[WHITE_BRUSH];
    d->font = stock[SYSTEM_FONT];
    HDC h = new_object(HK_DC, d);
    // Selecting works on handles, so it has to wait until the DC has its own. This is also what
    // sets the pixel pointer, the size and the bounds.
    SelectObject(h, d->own_bitmap);
    log_call("CreateCompatibleDC()=%lx", static_cast<unsigned long>(h));
    return h;
}

HDC gdi_dc_on_surface(std::vector<uint32_t>* pixels, int width, int height, RECT clip, int ox, int oy) {
    make_stock();
    auto* d = new dc_rec;
    // The surface stays the caller's and must live as long as the DC. As bitmap is not set here,
    // SelectObject can tell this DC from a memory one.
    d->pixels = pixels;
    d->width = width;
    d->height = height;
    // The clip is cut to the surface, which is what lets the fillers write without further checks
    // against its size.
    d->bounds = {std::max(0, clip.left), std::max(0, clip.top), std::min(width, clip.right), std::min(height, clip.bottom)};
    d->ox = ox;
    d->oy = oy;
    d->pen = stock[BLACK_PEN];
    d->brush = stock[WHITE_BRUSH];
    d->font = stock[SYSTEM_FONT];
    return new_object(HK_DC, d);
}

void gdi_dc_narrow(HDC dc, const RECT& r) {
    dc_rec* d = dc_of(dc);
    if (!d) return;
    RECT& b = d->bounds;
    // The rectangle comes in the DC's coordinates and is shifted before it is intersected, so the
    // bounds can shrink but not grow. A disjoint rectangle would leave them reversed; the next
    // lines turn that into an empty range.
    b = {std::max(b.left, r.left + d->ox), std::max(b.top, r.top + d->oy), std::min(b.right, r.right + d->ox),
         std::min(b.bottom, r.bottom + d->oy)};
    if (b.right < b.left) b.right = b.left;
    if (b.bottom < b.top) b.bottom = b.top;
}

int DeleteDC(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    // Releases the selected bitmap first. If it is the DC's own one, DeleteObject would otherwise
    // refuse it as still selected.
    if (bitmap_rec* b = rec<bitmap_rec>(d->bitmap, HK_BITMAP)) b->selected_in = 0;
    if (d->own_bitmap) DeleteObject(d->own_bitmap);
    if (d->meta) meta_drop(d);
    handle_free(dc);
    delete d;
    log_call("DeleteDC(%lx)", static_cast<unsigned long>(dc));
    return 1;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ obj) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_select(d, obj);
    HGDIOBJ old = 0;
    switch (handle_kind_of(obj)) {
        case HK_PEN: old = d->pen, d->pen = obj; break;
        case HK_BRUSH: old = d->brush, d->brush = obj; break;
        case HK_FONT: old = d->font, d->font = obj; break;
        // For a region the answer is its kind, not the object selected before, since the DC keeps
        // a copy and has no earlier handle to give back.
        case HK_REGION: return HGDIOBJ(SelectClipRgn(dc, obj));
        case HK_BITMAP: {
            bitmap_rec* b = rec<bitmap_rec>(obj, HK_BITMAP);
            if (!d->bitmap && d->pixels) return 0;  // a window's DC holds no bitmap
            // A bitmap can be in one DC at a time; selecting it again into the same DC is allowed.
            if (b->selected_in && b->selected_in != dc) return 0;
            // The old bitmap is released before the new one is marked. They may be the same
            // bitmap, and the other order would leave it marked as free while the DC draws into
            // it.
            if (bitmap_rec* prev = rec<bitmap_rec>(d->bitmap, HK_BITMAP)) prev->selected_in = 0;
            old = d->bitmap;
            d->bitmap = obj;
            b->selected_in = dc;
            bind_bitmap(d, b);
            break;
        }
        default: return 0;
    }
    return old;
}

HGDIOBJ GetCurrentObject(HDC dc, unsigned type) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    switch (type) {
        case OBJ_PEN: return d->pen;
        case OBJ_BRUSH: return d->brush;
        case OBJ_FONT: return d->font;
        case OBJ_BITMAP: return d->bitmap;
        default: return 0;
    }
}

int (*gdi_delete_other_hook)(HGDIOBJ obj) = nullptr;

int DeleteObject(HGDIOBJ obj) {
    // Stock objects are shared, so deleting one reports success and leaves it in place.
    if (is_stock(obj)) return 1;
    switch (handle_kind_of(obj)) {
        case HK_PEN: delete rec<pen_rec>(obj, HK_PEN); break;
        case HK_BRUSH: delete rec<brush_rec>(obj, HK_BRUSH); break;
        case HK_FONT: delete rec<font_rec>(obj, HK_FONT); break;
        case HK_REGION: delete rec<region>(obj, HK_REGION); break;
        case HK_BITMAP: {
            bitmap_rec* b = rec<bitmap_rec>(obj, HK_BITMAP);
            // A DC still points at these pixels; the bitmap has to be deselected, or its DC
            // deleted, before it can go.
            if (b->selected_in) return 0;
            delete b;
            break;
        }
        // Handles of other kinds go to the hook when one is set; without it the answer is 0.
        default: return gdi_delete_other_hook ? gdi_delete_other_hook(obj) : 0;
    }
    handle_free(obj);
    return 1;
}

COLORREF SetTextColor(HDC dc, COLORREF c) {
    dc_rec* d = dc_of(dc);
    if (!d) return CLR_INVALID;
    // A metafile parameter has 16 bits, so the colour is split into its low and high words, low
    // word first.
    if (d->meta) meta_put(d, META_SETTEXTCOLOR, {int(c & 0xFFFF), int(c >> 16)});
    // After the swap c holds the former colour, which is the answer.
    std::swap(d->text, c);
    return c;
}

COLORREF SetBkColor(HDC dc, COLORREF c) {
    dc_rec* d = dc_of(dc);
    if (!d) return CLR_INVALID;
    if (d->meta) meta_put(d, META_SETBKCOLOR, {int(c & 0xFFFF), int(c >> 16)});
    std::swap(d->bk, c);
    return c;
}

COLORREF GetTextColor(HDC dc) {
    dc_rec* d = dc_of(dc);
    return d ? d->text : CLR_INVALID;
}

COLORREF GetBkColor(HDC dc) {
    dc_rec* d = dc_of(dc);
    return d ? d->bk : CLR_INVALID;
}

int SetBkMode(HDC dc, int mode) {
    dc_rec* d = dc_of(dc);
    if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    if (d->meta) meta_put(d, META_SETBKMODE, {mode});
    std::swap(d->bk_mode, mode);
    return mode;
}

// ---- regions ----

HRGN CreateRectRgn(int l, int t, int r, int b) {
    log_call("CreateRectRgn(%d,%d,%d,%d)", l, t, r, b);
    // The corners may come in either order; rect_region would take a reversed pair as empty.
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return new_object(HK_REGION, new region(rect_region(l, t, r, b)));
}

HRGN CreateEllipticRgn(int l, int t, int r, int b) {
    log_call("CreateEllipticRgn(%d,%d,%d,%d)", l, t, r, b);
    return new_object(HK_REGION, new region(ellipse_region(l, t, r, b)));
}

HRGN CreatePolygonRgn(const POINT* p, int n, int) {
    log_call("CreatePolygonRgn(%d)", n);
    return new_object(HK_REGION, new region(polygon_region(p, n)));
}

int CombineRgn(HRGN dest, HRGN a, HRGN b, int mode) {
    region *d = rec<region>(dest, HK_REGION), *ra = rec<region>(a, HK_REGION), *rb = rec<region>(b, HK_REGION);
    // b may be missing just for RGN_COPY. The destination must be an existing region, and it may
    // also be one of the sources, because the result is built apart and assigned at the end.
    if (!d || !ra || (mode != RGN_COPY && !rb) || mode < RGN_AND || mode > RGN_COPY) return ERROR_REGION;
    *d = mode == RGN_COPY ? *ra : combine_regions(*ra, *rb, mode);
    return region_kind(*d);
}

int PtInRegion(HRGN rgn, int x, int y) {
    region* g = rec<region>(rgn, HK_REGION);
    if (!g) return 0;
    auto it = g->rows.find(y);
    if (it == g->rows.end()) return 0;
    for (auto& s : it->second)
        if (x >= s.first && x < s.second) return 1;
    return 0;
}

int EqualRgn(HRGN a, HRGN b) {
    region *ra = rec<region>(a, HK_REGION), *rb = rec<region>(b, HK_REGION);
    if (!ra || !rb) return -1;
    // Comparing the row maps is enough because regions built here store no empty rows and join
    // spans that touch. An invalid handle gives -1, so the answer is not a plain yes or no.
    return ra->rows == rb->rows;
}

int GetRgnBox(HRGN rgn, RECT* box) {
    region* g = rec<region>(rgn, HK_REGION);
    if (!g || !box) return ERROR_REGION;
    *box = {0, 0, 0, 0};
    if (g->rows.empty()) return NULLREGION;
    int l = INT32_MAX, r = INT32_MIN;
    // The spans of a row are sorted, so its first start and last end give its width. The empty
    // region has returned above, since it has no first row to ask.
    for (auto& row : g->rows) l = std::min(l, row.second.front().first), r = std::max(r, row.second.back().second);
    *box = {l, g->rows.begin()->first, r, g->rows.rbegin()->first + 1};
    return region_kind(*g);
}

int OffsetRgn(HRGN rgn, int dx, int dy) {
    region* g = rec<region>(rgn, HK_REGION);
    if (!g) return ERROR_REGION;
    // The rows are keyed by their y, so moving them means building a new map; the keys of the old
    // one cannot be changed in place.
    region out;
    for (auto& row : g->rows) {
        spans s = row.second;
        for (auto& p : s) p.first += dx, p.second += dx;
        out.rows[row.first + dy] = s;
    }
    *g = out;
    return region_kind(*g);
}

int FillRgn(HDC dc, HRGN rgn, HBRUSH brush) {
    dc_rec* d = dc_of(dc);
    region* g = rec<region>(rgn, HK_REGION);
    brush_rec* b = rec<brush_rec>(brush, HK_BRUSH);
    if (!d || !g || !b) return 0;
    log_call("FillRgn(%lx)", static_cast<unsigned long>(rgn));
    brush_region(d, b, *g);
    return 1;
}

int SelectClipRgn(HDC dc, HRGN rgn) {
    dc_rec* d = dc_of(dc);
    if (!d) return ERROR_REGION;
    // A null region takes the clipping away, leaving just the bounds of the DC.
    if (!rgn) {
        d->clip.reset();
        return SIMPLEREGION;
    }
    region* g = rec<region>(rgn, HK_REGION);
    if (!g) return ERROR_REGION;
    // The DC keeps its own copy, so the caller may change or delete the region afterwards without
    // moving the clip.
    d->clip = std::make_unique<region>(*g);
    return region_kind(*g);
}

// ---- drawing ----

COLORREF SetPixel(HDC dc, int x, int y, COLORREF c) {
    dc_rec* d = dc_of(dc);
    if (!d) return CLR_INVALID;
    // Metafile parameters run from the last to the first, which is why y stands before x here and
    // in the records below.
    if (d->meta) meta_put(d, META_SETPIXEL, {int(c & 0xFFFF), int(c >> 16), y, x});
    fill_span(d, y, x, x + 1, pixel_of(c));
    return c;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    dc_rec* d = dc_of(dc);
    if (!d) return CLR_INVALID;
    int sx = x + d->ox, sy = y + d->oy;
    // Only the bounds decide what can be read; a pixel hidden by the clip region still answers its
    // colour.
    if (sx < d->bounds.left || sx >= d->bounds.right || sy < d->bounds.top || sy >= d->bounds.bottom) return CLR_INVALID;
    return colour_of((*d->pixels)[size_t(sy) * size_t(d->width) + sx]);
}

// The current position is kept in logical units.
int MoveToEx(HDC dc, int x, int y, POINT* old) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_put(d, META_MOVETO, {y, x});
    if (old) *old = d->pos;
    d->pos = {x, y};
    // In an open path nothing is painted: the figure so far is closed off and a new one starts at
    // this point, in device coordinates.
    if (d->in_path) {
        path_close_figure(d);
        d->figure.push_back(to_device(d, x, y));
    }
    return 1;
}

int LineTo(HDC dc, int x, int y) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_put(d, META_LINETO, {y, x});
    log_call("LineTo(%d,%d,%d,%d)", d->pos.x, d->pos.y, x, y);
    POINT a = to_device(d, d->pos.x, d->pos.y), b = to_device(d, x, y);
    d->pos = {x, y};
    if (d->in_path) {
        // A line without a MoveToEx before it starts its figure at the current position, or the
        // first segment would be lost.
        if (d->figure.empty()) d->figure.push_back(a);
        d->figure.push_back(b);
        return 1;
    }
    line(d, rec<pen_rec>(d->pen, HK_PEN), a.x, a.y, b.x, b.y);
    return 1;
}

int Polyline(HDC dc, const POINT* p, int n) {
    dc_rec* d = dc_of(dc);
    if (!d || n < 2) return 0;
    if (d->meta) meta_points(d, META_POLYLINE, p, n);
    log_call("Polyline(%d)", n);
    // The points are mapped into a copy; the caller's array stays as it was, and the current
    // position is neither used nor moved.
    std::vector<POINT> q(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) q[size_t(i)] = to_device(d, p[i].x, p[i].y);
    if (d->in_path) {
        path_close_figure(d);
        d->figure = q;
        return 1;
    }
    const pen_rec* pen = rec<pen_rec>(d->pen, HK_PEN);
    // A segment leaves out its last pixel and the next begins with it, so the joints are drawn
    // once and the very end of the polyline not at all.
    for (int i = 0; i + 1 < n; i++) line(d, pen, q[i].x, q[i].y, q[i + 1].x, q[i + 1].y);
    return 1;
}

int Polygon(HDC dc, const POINT* p, int n) {
    dc_rec* d = dc_of(dc);
    if (!d || n < 2) return 0;
    if (d->meta) meta_points(d, META_POLYGON, p, n);
    log_call("Polygon(%d)", n);
    std::vector<POINT> q(static_cast<size_t>(n));
    for (int i = 0; i < n; i++) q[size_t(i)] = to_device(d, p[i].x, p[i].y);
    if (d->in_path) return path_add_region(d, polygon_region(q.data(), n)), 1;
    const brush_rec* b = rec<brush_rec>(d->brush, HK_BRUSH);
    if (b && !b->null) {
        with_rop2 rop(d);
        brush_region(d, b, polygon_region(q.data(), n));
    }
    const pen_rec* pen = rec<pen_rec>(d->pen, HK_PEN);
    // The index wraps round to the first point and closes the outline, so no vertex is left out.
    // Two points enclose nothing, but their line is still drawn there and back.
    for (int i = 0; i < n; i++) line(d, pen, q[i].x, q[i].y, q[(i + 1) % n].x, q[(i + 1) % n].y);
    return 1;
}

int Rectangle(HDC dc, int l, int t, int r, int b) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_put(d, META_RECTANGLE, {b, r, t, l});
    log_call("Rectangle(%d,%d,%d,%d)", l, t, r, b);
    POINT a = to_device(d, l, t), z = to_device(d, r, b);
    // The mapping may turn an axis round, and callers may swap corners, so the edges are put in
    // order before regions are built from them.
    l = std::min(a.x, z.x), r = std::max(a.x, z.x), t = std::min(a.y, z.y), b = std::max(a.y, z.y);
    if (d->in_path) return path_add_region(d, rect_region(l, t, r, b)), 1;
    const pen_rec* p = rec<pen_rec>(d->pen, HK_PEN);
    int w = pen_inside_width(p);
    if (plain_rectangle(d, p, rec<brush_rec>(d->brush, HK_BRUSH), l, t, r, b, w)) return 1;
    // An inner rectangle that comes out reversed is empty: 10 columns with a width of 6 give 6 to
    // 4, and shape then paints everything with the pen.
    shape(d, rect_region(l, t, r, b), rect_region(l + w, t + w, r - w, b - w));
    return 1;
}

int Ellipse(HDC dc, int l, int t, int r, int b) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_put(d, META_ELLIPSE, {b, r, t, l});
    log_call("Ellipse(%d,%d,%d,%d)", l, t, r, b);
    POINT a = to_device(d, l, t), z = to_device(d, r, b);
    l = std::min(a.x, z.x), r = std::max(a.x, z.x), t = std::min(a.y, z.y), b = std::max(a.y, z.y);
    if (d->in_path) return path_add_region(d, ellipse_region(l, t, r, b)), 1;
    int w = pen_inside_width(rec<pen_rec>(d->pen, HK_PEN));
    // The outline is the ring between two ellipses, the inner one smaller by the pen width on each
    // side.
    shape(d, ellipse_region(l, t, r, b), ellipse_region(l + w, t + w, r - w, b - w));
    return 1;
}

int FillRect(HDC dc, const RECT* r, HBRUSH brush) {
    dc_rec* d = dc_of(dc);
    brush_rec* b = rec<brush_rec>(brush, HK_BRUSH);
    if (!d || !b || !r) return 0;
    log_call("FillRect(%d,%d,%d,%d)", r->left, r->top, r->right, r->bottom);
    // An empty brush counts as success though nothing is painted.
    if (b->null) return 1;
    uint32_t px = pixel_of(b->color);
    // Hatches and patterns depend on the position of a pixel, so they need the region road; the
    // code below has a single colour.
    if (b->hatch >= 0 || !b->pattern.empty()) {
        region box = rect_region(r->left, r->top, r->right, r->bottom);
        return brush_region(d, b, box), 1;
    }
    if (d->clip) {
        for (int y = r->top; y < r->bottom; y++) fill_span(d, y, r->left, r->right, px);
        return 1;
    }
    // Without a clip region the rectangle is clipped once and filled row by row.
    int l = std::max(r->left + d->ox, int(d->bounds.left)), rt = std::min(r->right + d->ox, int(d->bounds.right));
    int t = std::max(r->top + d->oy, int(d->bounds.top)), bt = std::min(r->bottom + d->oy, int(d->bounds.bottom));
    // Nothing visible is still a success. Leaving here also keeps the unsigned sizes of the next
    // call from wrapping.
    if (l >= rt || t >= bt) return 1;
    fill_rows(d->pixels->data() + size_t(t) * size_t(d->width) + l, size_t(rt - l), size_t(bt - t), size_t(d->width), px);
    return 1;
}

int BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, uint32_t rop) {
    dc_rec* d = dc_of(dst);
    if (!d || w < 0 || h < 0) return 0;
    // the named three-operand codes; the source is read when the code depends on it
    static const uint32_t named[] = {SRCCOPY, SRCPAINT, SRCAND, SRCINVERT, NOTSRCCOPY, DSTINVERT, PATCOPY,
                                     BLACKNESS, WHITENESS, PATINVERT, MERGECOPY, MERGEPAINT, NOTSRCERASE,
                                     SRCERASE, PATPAINT, DSTXNORSRC};
    if (std::find(std::begin(named), std::end(named), rop) == std::end(named)) return 0;
    unsigned table = rop >> 16 & 0xFF;
    // Tests whether the result changes with the source bit, which pairs each table entry with the
    // one two places away. SRCCOPY has 0xCC and gives 0x33, so the source is needed; PATCOPY has
    // 0xF0 and gives 0, so src may be null.
    bool uses_source = (table >> 2 ^ table) & 0x33;
    dc_rec* s = uses_source ? dc_of(src) : nullptr;
    if (uses_source && !s) return 0;
    log_call("BitBlt(%d,%d,%d,%d,%d,%d,%08x)", x, y, w, h, sx, sy, rop);
    // The source rows are read first, so overlapping copies come out whole.
    std::vector<uint32_t> row(size_t(w > 0 ? w : 1));
    const brush_rec* b = rec<brush_rec>(d->brush, HK_BRUSH);
    uint32_t pat = b && !b->null ? pixel_of(b->color) : 0;
    std::vector<std::vector<uint32_t>> rows;
    // A monochrome source put on a colour DC: black takes the DC's text
    // colour, white its background colour.
    auto depth = [](const dc_rec* c) {
        // A DC without a bitmap draws on a surface and counts as 32 bits.
        const bitmap_rec* bm = c && c->bitmap ? rec<bitmap_rec>(c->bitmap, HK_BITMAP) : nullptr;
        return bm ? bm->bits : 32;
    };
    bool mono_to_colour = s && depth(s) == 1 && depth(d) != 1;
    // Taken before anything is painted, for the translation of a monochrome source below.
    uint32_t mono_black = pixel_of(d->text), mono_white = pixel_of(d->bk);
    for (int r = 0; r < h; r++) {
        for (int c = 0; c < w; c++) {
            uint32_t sp = 0;
            if (s) {
                int px = sx + c + s->ox, py = sy + r + s->oy;
                // Source pixels outside its bounds read as 0, so they take part in the operation
                // as black rather than being skipped.
                if (px >= s->bounds.left && px < s->bounds.right && py >= s->bounds.top && py < s->bounds.bottom)
                    sp = (*s->pixels)[size_t(py) * size_t(s->width) + px];
                if (mono_to_colour) sp = (sp & 0xFFFFFF) ? mono_white : mono_black;
            }
            row[size_t(c)] = sp;
        }
        rows.push_back(row);
    }
    // The recorded pixels are the ones already translated from monochrome, gathered before the
    // destination changes, so the record does not depend on the source DC later.
    if (d->meta && s && w > 0 && h > 0) {
        std::vector<uint32_t> all;
        for (const auto& r : rows) all.insert(all.end(), r.begin(), r.end());
        meta_pixels(d, x, y, w, h, all.data(), w, h, 0, 0, w, h, rop);
    }
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            uint32_t sp = rows[size_t(r)][size_t(c)];
            COLORREF cur = GetPixel(dst, x + c, y + r);
            // Outside the bounds there is no colour to read; 0 stands in, and fill_span drops the
            // result because it tests the same bounds.
            uint32_t dp = cur == CLR_INVALID ? 0 : pixel_of(cur);
            // A plain copy skips the general operation so that the top byte of the source comes
            // through whole.
            uint32_t out = rop == SRCCOPY ? sp : gdi_rop3(rop, pat, sp, dp);
            // only a plain copy carries the source's alpha byte
            fill_span(d, y + r, x + c, x + c + 1, rop == SRCCOPY ? out : out & 0xFFFFFF);
        }
    return 1;
}

int AlphaBlend(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, BLENDFUNCTION bf) {
    dc_rec *d = dc_of(dst), *s = dc_of(src);
    // Source and destination must be the same size, as nothing is scaled here; any other blend
    // operation is refused as well.
    if (!d || !s || w != sw || h != sh || w < 0 || h < 0 || bf.BlendOp != AC_SRC_OVER) return 0;
    log_call("AlphaBlend(%d,%d,%d,%d,%d,%d,%u,%u)", x, y, w, h, sx, sy, bf.SourceConstantAlpha, bf.AlphaFormat);
    bool per_pixel = bf.AlphaFormat & AC_SRC_ALPHA;
    for (int r = 0; r < h; r++)
        for (int c = 0; c < w; c++) {
            int px = sx + c + s->ox, py = sy + r + s->oy;
            // A pixel without a source leaves the destination alone, unlike in BitBlt, where it
            // counts as 0.
            if (px < s->bounds.left || px >= s->bounds.right || py < s->bounds.top || py >= s->bounds.bottom) continue;
            int dx = x + c + d->ox, dy = y + r + d->oy;
            if (dx < d->bounds.left || dx >= d->bounds.right || dy < d->bounds.top || dy >= d->bounds.bottom) continue;
            uint32_t sp = (*s->pixels)[size_t(py) * size_t(s->width) + px];
            uint32_t dp = (*d->pixels)[size_t(dy) * size_t(d->width) + dx];
            unsigned sa = sp >> 24;
            uint32_t out = 0;
            // The four bytes are blended alike, so the destination's alpha byte gets a mixed value
            // too.
            for (int k = 0; k < 32; k += 8)
                out |= uint32_t(blend(sp >> k & 255, dp >> k & 255, bf.SourceConstantAlpha, sa, per_pixel)) << k;
            fill_span(d, y + r, x + c, x + c + 1, out);
        }
    return 1;
}

int TextOutW(HDC dc, int x, int y, const char16_t* text, int n) {
    dc_rec* d = dc_of(dc);
    if (!d || n < 0) return 0;
    if (d->meta) meta_text(d, x, y, text, n);
    log_call("TextOut(%d,%d,%d)", x, y, n);
    text_out(d, x, y, text, n);
    return 1;
}

int DrawTextW(HDC dc, const char16_t* text, int n, RECT* r, unsigned format) {
    dc_rec* d = dc_of(dc);
    if (!d || !r || !text) return 0;
    if (n < 0) {
        n = 0;
        while (text[n]) n++;
    }
    log_call("DrawText(%d,%d,%d,%d,%d,%x)", r->left, r->top, r->right, r->bottom, n, format);
    int h = font_height(d), cw = cell_width(h);
    // Lines split at line feeds (less a closing carriage return); one line with DT_SINGLELINE.
    auto line_at = [&](int start, int* len) {
        // Answering n + 1 rather than n ends the loops of the callers, which run while start is at
        // most n.
        if (format & DT_SINGLELINE) return *len = n - start, n + 1;
        int i = start;
        while (i < n && text[i] != u'\n') i++;
        *len = i - start;
        // The length is tested first, since an empty line at the start of the text has no
        // character before it.
        if (*len && text[i - 1] == u'\r') --*len;
        return i + 1;
    };
    int widest = 0, count = 0;
    // The first pass measures. For "ab", carriage return, line feed, "c" the lines have lengths 2
    // and 1; at height 16 the widest is 16 and the total height 32. An empty text still counts as
    // one line, and so does the empty rest after a closing line feed.
    for (int start = 0, len; start <= n; count++) {
        start = line_at(start, &len);
        widest = std::max(widest, len * cw);
    }
    int height = count * h;
    // Only measures: the rectangle keeps its left and top, gets the size of the text, and nothing
    // is painted.
    if (format & DT_CALCRECT) {
        r->right = r->left + widest;
        r->bottom = r->top + height;
        return height;
    }
    // clipping to the rectangle: a clip region is narrowed for the call, else the box goes to the glyphs
    bool boxed = !(format & DT_NOCLIP), narrowed = boxed && d->clip;
    std::unique_ptr<region> saved;
    if (narrowed) {
        // The clip is moved out and put back after the last line, so nothing between the two may
        // return early or the DC would keep the narrowed one.
        saved = std::move(d->clip);
        region box = rect_region(r->left, r->top, r->right, r->bottom);
        d->clip = std::make_unique<region>(combine_regions(*saved, box, RGN_AND));
    }
    const RECT* box = boxed && !narrowed ? r : nullptr;
    int y = r->top;
    if (format & DT_SINGLELINE) {
        // The height of a single line is known, so it can be placed at once: a rectangle 40 high
        // and a line of 16 leave 12 above. Text taller than the rectangle starts above its top.
        if (format & DT_VCENTER) y = r->top + (r->bottom - r->top - h) / 2;
        else if (format & DT_BOTTOM) y = r->bottom - h;
    }
    for (int start = 0, len; start <= n; y += h) {
        int next = line_at(start, &len);
        int w = len * cw, x = r->left;
        // Each line is centred or set right by its own width, so the lines of one text may start
        // in different columns.
        if (format & DT_CENTER) x = r->left + (r->right - r->left - w) / 2;
        else if (format & DT_RIGHT) x = r->right - w;
        paint_text(d, x, y, text + start, len, box, h);
        start = next;
    }
    if (narrowed) d->clip = std::move(saved);
    return height;
}

const std::vector<uint32_t>* gdi_bitmap_pixels(HBITMAP bmp, int* width, int* height) {
    bitmap_rec* b = rec<bitmap_rec>(bmp, HK_BITMAP);
    if (!b) return nullptr;
    if (width) *width = b->width;
    if (height) *height = b->height;
    // The pointer leads into the bitmap's own storage and ends with the bitmap.
    return &b->pixels;
}

int gdi_bitmap_object(HGDIOBJ obj, int size, void* out) {
    bitmap_rec* b = rec<bitmap_rec>(obj, HK_BITMAP);
    if (!b) return 0;
    if (!out) return int(sizeof(BITMAP));
    if (size < int(sizeof(BITMAP))) return 0;
    // Bytes in a row, rounded up to 16-bit units, computed in 64 bits: 17 pixels of 1 bit take 4
    // bytes, 3 pixels of 32 bits take 12. The pixel pointer stays null.
    BITMAP bm{0, b->width, b->height, int((int64_t(b->width) * b->bits + 15) / 16 * 2), 1, uint16_t(b->bits), nullptr};
    memcpy(out, &bm, sizeof bm);
    return int(sizeof bm);
}

// Changes go straight into the bitmap, and so also show through a DC it is selected into.
std::vector<uint32_t>* gdi_bitmap_pixels_for_writing(HBITMAP bmp) {
    bitmap_rec* b = rec<bitmap_rec>(bmp, HK_BITMAP);
    return b ? &b->pixels : nullptr;
}

const std::vector<std::string>& gdi_call_log() {
    static std::vector<std::string> copy;
    // The reference leads to one shared copy that the next call overwrites; a caller that wants to
    // compare two states has to copy the first.
    copy.assign(call_log.begin(), call_log.end());
    return copy;
}

void gdi_call_log_clear() { call_log.clear(); }
void gdi_call_log_enable(bool on) { log_on = on; }
