// Shapes beside the core: rounded rectangles, arcs, chords and pies, paths
// turned into regions, mapping modes, and text that is aligned, turned by
// its font's escapement or drawn grey.
#include <algorithm>
#include <cmath>

#include "font_rec.h"
#include "gdi_internal.h"
#include "gdi_metafile.h"

using namespace gdi_in;

namespace {

// Maps logical coordinates to device pixels and builds shapes, paths and turned text as pixel
// regions. Arcs and rounded rectangles first record their logical arguments if the DC has a
// metafile, then map their points, and then either add a region to the open path or paint with
// brush and pen. The DC record carries the mapping, alignment and path state from call to call. A
// path has to go through BeginPath and EndPath before PathToRegion or FillPath accepts it, and
// either of those uses it up.
constexpr double PI = 3.14159265358979323846;
constexpr int SCREEN_PPI = 96;  // pixels an inch of the metric and English modes

int round_away(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// Device units per logical unit on each axis.
void scales(const dc_rec* d, double* sx, double* sy) {
    switch (d->map_mode) {
        // 254 units of 0.1 mm make one inch, or 96 pixels. The y scale is negative in the metric
        // and English modes because logical y grows upwards there.
        case MM_LOMETRIC: *sx = SCREEN_PPI / 254.0, *sy = -*sx; return;
        case MM_HIMETRIC: *sx = SCREEN_PPI / 2540.0, *sy = -*sx; return;
        case MM_LOENGLISH: *sx = SCREEN_PPI / 100.0, *sy = -*sx; return;
        case MM_HIENGLISH: *sx = SCREEN_PPI / 1000.0, *sy = -*sx; return;
        case MM_TWIPS: *sx = SCREEN_PPI / 1440.0, *sy = -*sx; return;
        case MM_ISOTROPIC:
        case MM_ANISOTROPIC: {
            *sx = double(d->viewport_ext.cx) / d->window_ext.cx;
            *sy = double(d->viewport_ext.cy) / d->window_ext.cy;
            // The smaller magnitude serves both axes while each keeps its own sign: scales of 2
            // and -0.5 become 0.5 and -0.5.
            if (d->map_mode == MM_ISOTROPIC) {
                double m = std::min(std::fabs(*sx), std::fabs(*sy));
                *sx = std::copysign(m, *sx), *sy = std::copysign(m, *sy);
            }
            return;
        }
        default: *sx = *sy = 1;
    }
}

// The pixels of an ellipse outline band and of its sweep from a to b.
double angle_of(double cx, double cy, double x, double y) { return std::atan2(cy - y, x - cx); }

bool in_sweep(double a, double start, double sweep) {
    // fmod keeps the sign of its dividend, so a negative result is moved up a turn. In degrees,
    // with start 350 and sweep 20, the angle 5 gives -345, then 15, and lies inside.
    double t = std::fmod(a - start, 2 * PI);
    if (t < 0) t += 2 * PI;
    return t <= sweep + 1e-12;
}

// Geometry in device pixels. The centre may fall on a half pixel, angles are radians
// counter-clockwise on the screen, and sweep is above 0 and at most a full turn.
struct arc_geometry {
    double cx, cy, start, sweep;
    POINT ps, pe;  // the points on the ellipse where the rays cross it
};

arc_geometry arc_of(int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    arc_geometry g;
    g.cx = (l + r) / 2.0, g.cy = (t + b) / 2.0;
    // Radii of at least half a pixel keep on_ellipse from dividing by zero when the rectangle has
    // no width or height.
    double rx = std::max(0.5, (r - l) / 2.0), ry = std::max(0.5, (b - t) / 2.0);
    g.start = angle_of(g.cx, g.cy, xs, ys);
    double end = angle_of(g.cx, g.cy, xe, ye);
    g.sweep = std::fmod(end - g.start, 2 * PI);
    if (g.sweep <= 0) g.sweep += 2 * PI;  // the same ray twice: the whole ellipse
    auto on_ellipse = [&](double a) {
        // k is the distance from the centre to the ellipse along the ray at angle a, so the point
        // lies on the true ray even when the radii differ.
        double dx = std::cos(a) / rx, dy = std::sin(a) / ry, k = 1 / std::sqrt(dx * dx + dy * dy);
        return POINT{round_away(g.cx + std::cos(a) * k), round_away(g.cy - std::sin(a) * k)};
    };
    g.ps = on_ellipse(g.start);
    g.pe = on_ellipse(g.start + g.sweep);
    return g;
}

// The pixels of g whose centres lie in the sweep (pie) or on the arc's side
// of the chord (chord).
region cut(const region& g, const arc_geometry& a, bool pie) {
    region out;
    double ex = a.pe.x - a.ps.x, ey = a.pe.y - a.ps.y;
    double mid = a.start + a.sweep / 2;
    double mx = a.cx + std::cos(mid) * 1e3, my = a.cy - std::sin(mid) * 1e3;
    // The cross product tells on which side of the chord a point lies. Here it is taken for a
    // point on the middle ray of the sweep; a pixel stays when its own product has the same sign
    // or is zero, that is, on the chord itself.
    double side = ex * (my - a.ps.y) - ey * (mx - a.ps.x);
    bool whole = a.sweep >= 2 * PI - 1e-12;
    for (auto& row : g.rows) {
        spans s;
        double py = row.first + 0.5;
        for (auto& sp : row.second)
            for (int x = sp.first; x < sp.second; x++) {
                double px = x + 0.5;
                bool keep;
                if (whole) keep = true;
                else if (pie) keep = in_sweep(angle_of(a.cx, a.cy, px, py), a.start, a.sweep);
                else keep = (ex * (py - a.ps.y) - ey * (px - a.ps.x)) * side >= 0;
                if (keep) add_span(s, x, x + 1);
            }
        if (!s.empty()) out.rows[row.first] = s;
    }
    return out;
}

// The pie test serves arcs too: the outline band cut to the sector is just the outline between the
// two rays.
region sweep_of(const region& g, const arc_geometry& a) { return cut(g, a, true); }

enum { ARC, CHORD, PIE };

int arc_figure(HDC dc, int kind, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    // Recording comes before the mapping below overwrites l, t, r and b, so the record holds
    // logical units. The parameters go in last argument first.
    if (d->meta)
        meta_put(d, kind == ARC ? META_ARC : kind == PIE ? META_PIE : META_CHORD, {ye, xe, ys, xs, b, r, t, l});
    log_call("%s(%d,%d,%d,%d,%d,%d,%d,%d)", kind == ARC ? "Arc" : kind == CHORD ? "Chord" : "Pie", l, t, r, b, xs, ys,
             xe, ye);
    POINT p0 = to_device(d, l, t), p1 = to_device(d, r, b), s = to_device(d, xs, ys), e = to_device(d, xe, ye);
    // A mapping with a negative scale swaps the edges, and the region builders here expect them in
    // order.
    l = std::min(p0.x, p1.x), r = std::max(p0.x, p1.x), t = std::min(p0.y, p1.y), b = std::max(p0.y, p1.y);
    arc_geometry a = arc_of(l, t, r, b, s.x, s.y, e.x, e.y);
    region outer = ellipse_region(l, t, r, b);
    if (d->in_path) {
        // An open arc encloses nothing, so it adds nothing to the path, yet the call still answers
        // 1.
        if (kind != ARC) path_add_region(d, cut(outer, a, kind == PIE));
        return 1;
    }
    const pen_rec* pen = rec<pen_rec>(d->pen, HK_PEN);
    int w = pen_inside_width(pen);
    // The outline is the ellipse less the same ellipse inset by the pen width, so it stays inside
    // the rectangle.
    region band = combine_regions(outer, ellipse_region(l + w, t + w, r - w, b - w), RGN_DIFF);
    if (kind == ARC) {
        if (pen_visible(pen)) {
            with_rop2 rop(d);
            fill_region(d, sweep_of(band, a), pixel_of(pen->color));
        }
        return 1;
    }
    // The brush covers the whole figure, outline included, so the pen has to be painted after it.
    region figure = cut(outer, a, kind == PIE);
    const brush_rec* br = rec<brush_rec>(d->brush, HK_BRUSH);
    if (br && !br->null) {
        with_rop2 rop(d);
        brush_region(d, br, figure);
    }
    if (!pen_visible(pen)) return 1;
    {
        with_rop2 rop(d);
        fill_region(d, combine_regions(band, figure, RGN_AND), pixel_of(pen->color));
    }
    // With a full sweep both rays coincide, and a chord or radii would only draw a stray line
    // through the figure.
    if (a.sweep >= 2 * PI - 1e-12) return 1;
    if (kind == CHORD) {
        line(d, pen, a.pe.x, a.pe.y, a.ps.x, a.ps.y);
    } else {
        int cx = int(std::floor(a.cx)), cy = int(std::floor(a.cy));
        line(d, pen, a.pe.x, a.pe.y, cx, cy);
        line(d, pen, cx, cy, a.ps.x, a.ps.y);
    }
    return 1;
}

region round_rect_region(int l, int t, int r, int b, int w, int h) {
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    // Corners can't be larger than the rectangle, and below 2 pixels they vanish into a plain
    // rectangle.
    w = std::min(std::abs(w), r - l), h = std::min(std::abs(h), b - t);
    if (w < 2 || h < 2) return rect_region(l, t, r, b);
    // Two crossing bars leave the four corners open, and an ellipse fills each. With l = 0, r = 20
    // and w = 6, the upright bar covers 3 to 17 and the ellipses 0 to 6 and 14 to 20.
    region g = combine_regions(rect_region(l + w / 2, t, r - w / 2, b), rect_region(l, t + h / 2, r, b - h / 2), RGN_OR);
    const int xs[2] = {l, r - w}, ys[2] = {t, b - h};
    for (int i = 0; i < 2; i++)
        for (int j = 0; j < 2; j++)
            g = combine_regions(g, ellipse_region(xs[i], ys[j], xs[i] + w, ys[j] + h), RGN_OR);
    return g;
}

}  // namespace

namespace gdi_in {

// The window origin is taken off in logical units before scaling; the viewport origin is added
// afterwards in pixels. In MM_LOENGLISH with both origins at 0, (100, 100) becomes (96, -96).
// MM_TEXT stays in integers.
POINT to_device(const dc_rec* d, int x, int y) {
    if (d->map_mode == MM_TEXT)
        return {x - d->window_org.x + d->viewport_org.x, y - d->window_org.y + d->viewport_org.y};
    double sx, sy;
    scales(d, &sx, &sy);
    return {round_away((x - d->window_org.x) * sx) + d->viewport_org.x,
            round_away((y - d->window_org.y) * sy) + d->viewport_org.y};
}

// A length ignores both origins and loses its sign, so an axis that points up still gives a
// positive size.
int to_device_len(const dc_rec* d, int v, bool vertical) {
    double sx, sy;
    scales(d, &sx, &sy);
    return round_away(std::fabs(v * (vertical ? sy : sx)));
}

void path_close_figure(dc_rec* d) {
    // Fewer than three points enclose no area and are dropped; the list is cleared either way so
    // the next figure starts empty.
    if (d->figure.size() >= 3) path_add_region(d, polygon_region(d->figure.data(), int(d->figure.size())));
    d->figure.clear();
}

// Exclusive or gives the even-odd rule: a square added inside a larger one leaves a hole.
void path_add_region(dc_rec* d, const region& g) {
    if (!d->path) d->path = std::make_unique<region>();
    *d->path = combine_regions(*d->path, g, RGN_XOR);
}

void text_out(dc_rec* d, int x, int y, const char16_t* t, int n) {
    POINT p = to_device(d, x, y);
    int h = font_height(d), cw = font_cell_width(h), asc = font_ascent(h), w = n * cw;
    // the reference point's place in the text's own frame
    int ax = (d->text_align & TA_CENTER) == TA_CENTER ? w / 2 : (d->text_align & TA_RIGHT) ? w : 0;
    // TA_BASELINE contains the TA_BOTTOM bit, so it is compared in full and tested first; the same
    // holds for TA_CENTER and TA_RIGHT above.
    int ay = (d->text_align & TA_BASELINE) == TA_BASELINE ? asc : (d->text_align & TA_BOTTOM) ? h : 0;
    font_rec* f = rec<font_rec>(d->font, HK_FONT);
    // The remainder lets full turns such as 3600 take the plain, unturned path below.
    int esc = f ? f->lf.lfEscapement % 3600 : 0;
    if (esc == 0) return paint_text(d, p.x - ax, p.y - ay, t, n);
    double th = esc * PI / 1800, c = std::cos(th), s = std::sin(th);
    // a point (u, v) of the text frame, turned counter-clockwise on the screen
    auto turn = [&](double u, double v) {
        // Offsets are measured from the reference point, which therefore stays fixed. At an
        // escapement of 900, (u, v) = (10, 0) with no alignment shift lands 10 pixels above it, so
        // the text runs upwards.
        u -= ax, v -= ay;
        return POINT{round_away(p.x + u * c + v * s), round_away(p.y - u * s + v * c)};
    };
    auto block = [&](int u0, int v0, int u1, int v1) {
        POINT q[4] = {turn(u0, v0), turn(u1, v0), turn(u1, v1), turn(u0, v1)};
        return polygon_region(q, 4);
    };
    if (d->bk_mode == OPAQUE) fill_region(d, block(0, 0, w, h), pixel_of(d->bk));
    uint32_t px = pixel_of(d->text);
    for (int i = 0; i < n; i++)
        if (t[i] != u' ') fill_region(d, block(i * cw, 1, i * cw + cw - 1, asc), px);
}

}  // namespace gdi_in

int RoundRect(HDC dc, int l, int t, int r, int b, int w, int h) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (d->meta) meta_put(d, META_ROUNDRECT, {h, w, b, r, t, l});
    log_call("RoundRect(%d,%d,%d,%d,%d,%d)", l, t, r, b, w, h);
    POINT a = to_device(d, l, t), z = to_device(d, r, b);
    l = std::min(a.x, z.x), r = std::max(a.x, z.x), t = std::min(a.y, z.y), b = std::max(a.y, z.y);
    w = to_device_len(d, w, false), h = to_device_len(d, h, true);
    if (d->in_path) return path_add_region(d, round_rect_region(l, t, r, b, w, h)), 1;
    int p = pen_inside_width(rec<pen_rec>(d->pen, HK_PEN));
    // The inner corners shrink by the pen on both sides: a width of 10 with a pen of 2 leaves 6.
    // The floor of 0 matters because round_rect_region takes absolute values and would read -4 as
    // 4.
    shape(d, round_rect_region(l, t, r, b, w, h),
          round_rect_region(l + p, t + p, r - p, b - p, std::max(0, w - 2 * p), std::max(0, h - 2 * p)));
    return 1;
}

// No DC is involved, so the coordinates go into the region unmapped.
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h) {
    log_call("CreateRoundRectRgn(%d,%d,%d,%d,%d,%d)", l, t, r, b, w, h);
    return new_object(HK_REGION, new region(round_rect_region(l, t, r, b, w, h)));
}

int Arc(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_figure(dc, ARC, l, t, r, b, xs, ys, xe, ye);
}
int Chord(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_figure(dc, CHORD, l, t, r, b, xs, ys, xe, ye);
}
int Pie(HDC dc, int l, int t, int r, int b, int xs, int ys, int xe, int ye) {
    return arc_figure(dc, PIE, l, t, r, b, xs, ys, xe, ye);
}

// ---- paths ----

int BeginPath(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    d->in_path = true;
    d->path = std::make_unique<region>();
    d->figure.clear();
    return 1;
}

int EndPath(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d || !d->in_path) return 0;
    // The last figure may still be open; it must join the path before PathToRegion or FillPath
    // reads it.
    path_close_figure(d);
    d->in_path = false;
    return 1;
}

HRGN PathToRegion(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d || d->in_path || !d->path) return 0;
    // Ownership moves from the DC to the new region object, so a second call finds no path and
    // answers 0.
    HRGN h = new_object(HK_REGION, d->path.release());
    log_call("PathToRegion()=%lx", static_cast<unsigned long>(h));
    return h;
}

int FillPath(HDC dc) {
    dc_rec* d = dc_of(dc);
    if (!d || d->in_path || !d->path) return 0;
    {
        with_rop2 rop(d);
        brush_region(d, rec<brush_rec>(d->brush, HK_BRUSH), *d->path);
    }
    d->path.reset();
    return 1;
}

// ---- text ----

unsigned SetTextAlign(HDC dc, unsigned align) {
    dc_rec* d = dc_of(dc);
    // 0 can't signal failure here, because it is a valid alignment (left and top).
    if (!d) return GDI_ERROR;
    std::swap(d->text_align, align);
    return align;
}

unsigned GetTextAlign(HDC dc) {
    dc_rec* d = dc_of(dc);
    return d ? d->text_align : GDI_ERROR;
}

int GrayStringW(HDC dc, HBRUSH brush, GRAYSTRINGPROC fn, intptr_t data, int n, int x, int y, int w, int h) {
    dc_rec* d = dc_of(dc);
    if (!d || !data) return 0;
    const char16_t* t = reinterpret_cast<const char16_t*>(data);
    // without an output routine, or without a size, the data is the text
    bool text_data = !fn || w == 0 || h == 0;
    // The length is counted only when data is known to be text; otherwise n reaches the routine as
    // given.
    if (text_data && n <= 0)
        for (n = 0; t[n]; n++) {
        }
    log_call("GrayString(%d,%d,%d)", x, y, n);
    const brush_rec* b = rec<brush_rec>(brush, HK_BRUSH);
    uint32_t px = b && !b->null ? pixel_of(b->color) : pixel_of(RGB(128, 128, 128));
    POINT p = to_device(d, x, y);
    int fh = font_height(d), cw = font_cell_width(fh), asc = font_ascent(fh);
    if (!fn) {
        for (int i = 0; i < n; i++) {
            if (t[i] == u' ') continue;
            int x0 = p.x + i * cw;
            for (int r = 1; r < asc; r++)
                for (int c = x0; c < x0 + cw - 1; c++)
                    if (((c + p.y + r) & 1) == 0) fill_span(d, p.y + r, c, c + 1, px);
        }
        return 1;
    }
    if (w == 0) w = n * cw;
    if (h == 0) h = fh;
    if (w <= 0 || h <= 0) return 1;
    // The routine draws black on white in a memory DC of the size, in the
    // DC's font; what it marks is then greyed onto the DC.
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateCompatibleBitmap(dc, w, h);
    HGDIOBJ old_bmp = SelectObject(mem, bmp);
    HGDIOBJ old_font = SelectObject(mem, d->font);
    RECT all{0, 0, w, h};
    FillRect(mem, &all, HBRUSH(GetStockObject(WHITE_BRUSH)));
    SetTextColor(mem, RGB(0, 0, 0));
    SetBkColor(mem, RGB(255, 255, 255));
    int ok = fn(mem, data, n);
    if (ok) {
        int bw = 0, bh = 0;
        const std::vector<uint32_t>* marks = gdi_bitmap_pixels(bmp, &bw, &bh);
        // Anything not pure white counts as a mark. The parity test uses device coordinates, so
        // neighbouring strings share one checkerboard.
        for (int r = 0; r < bh; r++)
            for (int c = 0; c < bw; c++)
                if (((*marks)[size_t(r) * size_t(bw) + c] & 0xFFFFFF) != 0xFFFFFF && ((p.x + c + p.y + r) & 1) == 0)
                    fill_span(d, p.y + r, p.x + c, p.x + c + 1, px);
    }
    // The old objects go back before the bitmap and DC are deleted, and this also runs when the
    // routine answers 0.
    SelectObject(mem, old_font);
    SelectObject(mem, old_bmp);
    DeleteObject(bmp);
    DeleteDC(mem);
    return ok ? 1 : 0;
}

// ---- mapping modes ----

int SetMapMode(HDC dc, int mode) {
    dc_rec* d = dc_of(dc);
    if (!d || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
    std::swap(d->map_mode, mode);
    return mode;
}

int SetWindowExtEx(HDC dc, int x, int y, SIZE* old) {
    dc_rec* d = dc_of(dc);
    // A zero extent is refused because scales divides by the window extent and DPtoLP by the
    // resulting scale. In a fixed mode the call still answers 1 but leaves the extent unchanged.
    if (!d || x == 0 || y == 0) return 0;
    if (old) *old = d->window_ext;
    // only the scalable modes take extents
    if (d->map_mode == MM_ISOTROPIC || d->map_mode == MM_ANISOTROPIC) d->window_ext = {x, y};
    return 1;
}

int SetViewportExtEx(HDC dc, int x, int y, SIZE* old) {
    dc_rec* d = dc_of(dc);
    if (!d || x == 0 || y == 0) return 0;
    if (old) *old = d->viewport_ext;
    if (d->map_mode == MM_ISOTROPIC || d->map_mode == MM_ANISOTROPIC) d->viewport_ext = {x, y};
    return 1;
}

int SetWindowOrgEx(HDC dc, int x, int y, POINT* old) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (old) *old = d->window_org;
    d->window_org = {x, y};
    return 1;
}

int SetViewportOrgEx(HDC dc, int x, int y, POINT* old) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (old) *old = d->viewport_org;
    d->viewport_org = {x, y};
    return 1;
}

int LPtoDP(HDC dc, POINT* p, int n) {
    dc_rec* d = dc_of(dc);
    if (!d || !p) return 0;
    for (int i = 0; i < n; i++) p[i] = to_device(d, p[i].x, p[i].y);
    return 1;
}

int DPtoLP(HDC dc, POINT* p, int n) {
    dc_rec* d = dc_of(dc);
    if (!d || !p) return 0;
    double sx, sy;
    scales(d, &sx, &sy);
    // Origins are undone in the reverse order of to_device. Rounding can lose detail on a round
    // trip: in MM_HIENGLISH, 5 maps to 0.48, rounds to pixel 0 and comes back as 0.
    for (int i = 0; i < n; i++)
        p[i] = {round_away((p[i].x - d->viewport_org.x) / sx) + d->window_org.x,
                round_away((p[i].y - d->viewport_org.y) / sy) + d->window_org.y};
    return 1;
}
