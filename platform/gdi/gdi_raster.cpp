// Raster rules beside the core: hatch and pattern brushes from the brush
// origin, styled and geometric pens, the sixteen binary raster operations,
// three-operand blits of a pattern, inverting, and gradient fills.
#include <algorithm>
#include <cmath>

#include "gdi_internal.h"

using namespace gdi_in;

namespace gdi_in {

// Works out brush, raster-operation and gradient pixels and writes them through fill_span. Both
// raster operations read their code as a truth table with one bit for each combination of inputs.
// A region fill goes down to row spans and then, for hatches and patterns, to single pixels looked
// up by brush_pixel, which PatBlt shares. The brush origin, background mode and background colour
// are read from the DC record at fill time, so they must be set before the fill. Gradients take
// their colours from the vertices alone.
uint32_t rop2_apply(int rop2, uint32_t pen, uint32_t dst) {
    // The code less one is a four-bit table: entry k answers for pen bit k >> 1 and destination
    // bit k & 1. R2_XORPEN is 7, so the table is 0110, and entries 1 (~pen & dst) and 2 (pen &
    // ~dst) together make the exclusive or.
    unsigned table = unsigned(rop2 - 1) & 15;
    uint32_t out = 0;
    for (unsigned k = 0; k < 4; k++)
        if (table >> k & 1) out |= ((k & 2) ? pen : ~pen) & ((k & 1) ? dst : ~dst);
    // The complements set the top byte as well; a pixel has only 24 bits.
    return out & 0xFFFFFF;
}

namespace {

// Whether the hatch has a line at (u, v) of its 8x8 cell.
bool hatch_on(int hatch, int u, int v) {
    switch (hatch) {
        case HS_HORIZONTAL: return v == 0;
        case HS_VERTICAL: return u == 0;
        case HS_FDIAGONAL: return u == v;
        case HS_BDIAGONAL: return u + v == 7;
        case HS_CROSS: return u == 0 || v == 0;
        default: return u == v || u + v == 7;
    }
}

// The brush's pixel at device (x, y); false where a hatch gap is transparent.
bool brush_pixel(const dc_rec* d, const brush_rec* b, int x, int y, uint32_t* out) {
    // Masking with 7 wraps correctly left of and above the origin too: with the origin at 3, x = 1
    // gives -2 & 7 = 6.
    int u = (x - d->brush_org.x) & 7, v = (y - d->brush_org.y) & 7;
    if (!b->pattern.empty()) return *out = b->pattern[size_t(v * 8 + u)] & 0xFFFFFF, true;
    if (hatch_on(b->hatch, u, v)) return *out = pixel_of(b->color), true;
    if (d->bk_mode != OPAQUE) return false;
    return *out = pixel_of(d->bk), true;
}

}  // namespace

void brush_span(dc_rec* d, const brush_rec* b, int y, int x0, int x1) {
    if (!b || b->null) return;
    if (b->hatch < 0 && b->pattern.empty()) return fill_span(d, y, x0, x1, pixel_of(b->color));
    for (int x = x0; x < x1; x++) {
        uint32_t px;
        if (brush_pixel(d, b, x, y, &px)) fill_span(d, y, x, x + 1, px);
    }
}

void brush_region(dc_rec* d, const brush_rec* b, const region& g) {
    for (auto& r : g.rows)
        for (auto& s : r.second) brush_span(d, b, r.first, s.first, s.second);
}

// Shapes inset their inner outline by this; 0 for an invisible pen makes inner and outer equal, so
// no band is left to paint.
int pen_inside_width(const pen_rec* p) { return pen_visible(p) ? std::max(1, p->width) : 0; }

}  // namespace gdi_in

HPEN ExtCreatePen(int style, int width, const LOGBRUSH* brush, int, const unsigned*) {
    if (!brush) return 0;
    bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
    int kind = style & PS_STYLE_MASK;
    if (brush->lbStyle == BS_NULL) kind = PS_NULL;
    log_call("ExtCreatePen(%x,%d,%06x)", unsigned(style), width, brush->lbColor);
    auto* p = new pen_rec{kind, geometric ? std::max(1, width) : 1, brush->lbColor};
    p->geometric = geometric;
    return new_object(HK_PEN, p);
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return 0;
    log_call("CreateHatchBrush(%d,%06x)", hatch, color);
    auto* b = new brush_rec{color, false};
    b->hatch = hatch;
    return new_object(HK_BRUSH, b);
}

HBRUSH CreatePatternBrush(HBITMAP bmp) {
    int w = 0, h = 0;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(bmp, &w, &h);
    if (!px || w < 1 || h < 1) return 0;
    log_call("CreatePatternBrush(%dx%d)", w, h);
    auto* b = new brush_rec{0, false};
    // The size is fixed at 64 because brush_pixel indexes v * 8 + u unchecked. A bitmap 3 wide
    // fills columns 0 1 2 0 1 2 0 1, and the next tile starts again at 0.
    b->pattern.resize(64);
    for (int v = 0; v < 8; v++)
        for (int u = 0; u < 8; u++) b->pattern[size_t(v * 8 + u)] = (*px)[size_t((v % h) * w + (u % w))];
    return new_object(HK_BRUSH, b);
}

int SetBrushOrgEx(HDC dc, int x, int y, POINT* old) {
    dc_rec* d = dc_of(dc);
    if (!d) return 0;
    if (old) *old = d->brush_org;
    d->brush_org = {x, y};
    return 1;
}

int SetROP2(HDC dc, int mode) {
    dc_rec* d = dc_of(dc);
    if (!d || mode < R2_BLACK || mode > R2_WHITE) return 0;
    std::swap(d->rop2, mode);
    return mode;
}

int GetROP2(HDC dc) {
    dc_rec* d = dc_of(dc);
    return d ? d->rop2 : 0;
}

uint32_t gdi_rop3(uint32_t rop, uint32_t pat, uint32_t src, uint32_t dst) {
    // Entry k stands for pattern bit 4, source bit 2 and destination bit 1. PATINVERT has 0x5A,
    // entries 1, 3, 4 and 6: pattern and destination differ in each, whatever the source.
    unsigned table = rop >> 16 & 0xFF;
    uint32_t out = 0;
    for (unsigned k = 0; k < 8; k++)
        if (table >> k & 1) out |= ((k & 4) ? pat : ~pat) & ((k & 2) ? src : ~src) & ((k & 1) ? dst : ~dst);
    return out;
}

int PatBlt(HDC dc, int x, int y, int w, int h, uint32_t rop) {
    dc_rec* d = dc_of(dc);
    // Entries that differ only in the source bit lie two places apart, so the shifted xor finds a
    // code that depends on it: 0xF0 (PATCOPY) gives 0, 0xCC (SRCCOPY) gives 0x33 and is refused.
    unsigned table = rop >> 16 & 0xFF;
    // a code that reads the source is no pattern blit
    if (!d || ((table >> 2 ^ table) & 0x33)) return 0;
    log_call("PatBlt(%d,%d,%d,%d,%08x)", x, y, w, h, rop);
    if (w < 0) x += w, w = -w;
    if (h < 0) y += h, h = -h;
    const brush_rec* b = rec<brush_rec>(d->brush, HK_BRUSH);
    for (int r = y; r < y + h; r++)
        for (int c = x; c < x + w; c++) {
            COLORREF cur = GetPixel(dc, c, r);
            if (cur == CLR_INVALID) continue;
            // Without a usable brush the pattern operand is black. A hatch gap takes the
            // background colour even in transparent mode, as the operation needs an operand at
            // every pixel.
            uint32_t pat = 0;
            if (b && !b->null) {
                if (b->hatch < 0 && b->pattern.empty()) pat = pixel_of(b->color);
                else if (!brush_pixel(d, b, c, r, &pat)) pat = pixel_of(d->bk);
            }
            fill_span(d, r, c, c + 1, gdi_rop3(rop, pat, 0, pixel_of(cur)) & 0xFFFFFF);
        }
    return 1;
}

int InvertRect(HDC dc, const RECT* r) {
    if (!r) return 0;
    return PatBlt(dc, r->left, r->top, r->right - r->left, r->bottom - r->top, DSTINVERT);
}

namespace {

uint32_t vertex_pixel(const TRIVERTEX& v) {
    return uint32_t(v.Red >> 8) << 16 | uint32_t(v.Green >> 8) << 8 | uint32_t(v.Blue >> 8);
}

uint32_t mix(const double* w, const TRIVERTEX* const* v, int n) {
    double c[3] = {0, 0, 0};
    for (int i = 0; i < n; i++) {
        c[0] += w[i] * v[i]->Red, c[1] += w[i] * v[i]->Green, c[2] += w[i] * v[i]->Blue;
    }
    uint32_t out = 0;
    for (int k = 0; k < 3; k++) {
        // Clamping first keeps a rounding error in the weights from carrying a channel into its
        // neighbour's bits.
        int ch = int(std::lround(std::clamp(c[k], 0.0, 65535.0))) >> 8;
        out |= uint32_t(ch) << (16 - 8 * k);
    }
    return out;
}

}  // namespace

int GradientFill(HDC dc, const TRIVERTEX* v, unsigned nv, const void* mesh, unsigned nm, unsigned mode) {
    dc_rec* d = dc_of(dc);
    if (!d || !v || !mesh || mode > GRADIENT_FILL_TRIANGLE) return 0;
    log_call("GradientFill(%u,%u,%u)", nv, nm, mode);
    for (unsigned m = 0; m < nm; m++) {
        if (mode == GRADIENT_FILL_TRIANGLE) {
            const GRADIENT_TRIANGLE& t = static_cast<const GRADIENT_TRIANGLE*>(mesh)[m];
            if (t.Vertex1 >= nv || t.Vertex2 >= nv || t.Vertex3 >= nv) return 0;
            const TRIVERTEX* p[3] = {&v[t.Vertex1], &v[t.Vertex2], &v[t.Vertex3]};
            POINT q[3] = {{p[0]->x, p[0]->y}, {p[1]->x, p[1]->y}, {p[2]->x, p[2]->y}};
            // Twice the signed area. Its sign follows the vertex order and cancels against the
            // numerators of the weights, so both orders shade alike; zero means the points lie on
            // one line and would divide by zero.
            double area = double(q[1].x - q[0].x) * (q[2].y - q[0].y) - double(q[2].x - q[0].x) * (q[1].y - q[0].y);
            if (area == 0) continue;
            region g = polygon_region(q, 3);
            for (auto& row : g.rows)
                for (auto& s : row.second)
                    for (int x = s.first; x < s.second; x++) {
                        double px = x + 0.5, py = row.first + 0.5, w[3];
                        w[0] = ((q[1].x - px) * (q[2].y - py) - (q[2].x - px) * (q[1].y - py)) / area;
                        w[1] = ((q[2].x - px) * (q[0].y - py) - (q[0].x - px) * (q[2].y - py)) / area;
                        w[2] = 1 - w[0] - w[1];
                        fill_span(d, row.first, x, x + 1, mix(w, p, 3));
                    }
            continue;
        }
        const GRADIENT_RECT& r = static_cast<const GRADIENT_RECT*>(mesh)[m];
        if (r.UpperLeft >= nv || r.LowerRight >= nv) return 0;
        const TRIVERTEX *a = &v[r.UpperLeft], *b = &v[r.LowerRight];
        int l = std::min(a->x, b->x), rt = std::max(a->x, b->x), t = std::min(a->y, b->y), bt = std::max(a->y, b->y);
        // The bounds are already taken, so the swap only makes a the vertex at the lo edge, where
        // its weight 1 - f is largest.
        if (a->x > b->x && mode == GRADIENT_FILL_RECT_H) std::swap(a, b);
        if (a->y > b->y && mode == GRADIENT_FILL_RECT_V) std::swap(a, b);
        const TRIVERTEX* p[2] = {a, b};
        bool across = mode == GRADIENT_FILL_RECT_H;
        int lo = across ? l : t, hi = across ? rt : bt;
        for (int k = lo; k < hi; k++) {
            // For lo = 0 and hi = 4, f runs 0.125, 0.375, 0.625, 0.875. A strip one pixel wide
            // would get an even mix at f = 0.5, so it takes the colour of a instead.
            double f = (k + 0.5 - lo) / (hi - lo), w[2] = {1 - f, f};
            uint32_t px = hi - lo == 1 ? vertex_pixel(*a) : mix(w, p, 2);
            if (across)
                for (int y = t; y < bt; y++) fill_span(d, y, k, k + 1, px);
            else
                fill_span(d, k, l, rt, px);
        }
    }
    return 1;
}
