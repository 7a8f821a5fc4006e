// Conversions between an object's Coord units and window pixels, with the
// roundings the placement code relies on: half away from zero for floats,
// the DPI scaling's own rounding forward and truncation back.
#include "coords.h"
#include <cmath>
#include "config.h"
#include "gui_model.h"
#include "geometry.h"
#include "ibeam.h"
#include "error.h"

namespace {

constexpr float NOT_GIVEN = 32765.0f;
constexpr double RANGE_MIN_WIDTH = 1e-14;   // ends of XRange and YRange at least this far apart
int pixel_type = -1;   // cached "TAVREL_PIXEL_TYPE"

const char16_t* const mode_names[7] = {u"Prop", u"Pixel", u"Inherit", u"User", u"Cell", u"ScaledPixel", u"RealPixel"};

bool same16(const char16_t* a, const char16_t* b) {
    while (*a && *a == *b) a++, b++;
    return *a == *b;
}

int own_mode(int n) {
    if (!gui_given(n, PX_COORD)) return gui_head(n) && gui_head(n)[H_CLASS] == GC_ROOT ? CM_PROP : CM_INHERIT;
    word v = gui_value(n, REC_PROPS + PX_COORD);
    for (int m = 0; m < 7; m++) {
        char a[16];
        int k = 0;
        for (; mode_names[m][k]; k++) a[k] = char(mode_names[m][k]);
        a[k] = 0;
        if (gui_text_equals(v, a)) return m;
    }
    return CM_INHERIT;
}

// A property kept as given: a pair of numbers, else the default pair.
void range_of(int n, int id, double* lo, double* hi) {
    *lo = 0, *hi = 100;
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (v && gui_count(v) == 2) *lo = gui_num_at(v, 0), *hi = gui_num_at(v, 1);
}

bool holds_ranges(int cls) {
    switch (cls) {
        case GC_ROOT: case GC_FORM: case GC_STATIC: case GC_GROUP: case GC_SUBFORM: return true;
        default: return cls == 24 || cls == 25 || cls == 32 || cls == 35 || cls == 36 || cls == 37 || cls == 41 ||
                        cls == 42 || cls == 43 || cls == 59 || cls == 75;
    }
}

int32_t scaled(int32_t n) { return dpi_scaling_on() ? mul_div(n, dpi_percent(), 100) : n; }
float unscaled(int32_t n) { return dpi_scaling_on() ? float(int64_t(n) * 100 / dpi_percent()) : float(n); }

void pair_of(int n, int prop, double* a, double* b) {
    *a = *b = NOT_GIVEN;
    if (!gui_given(n, prop)) return;
    word v = gui_value(n, REC_PROPS + prop);
    uint64_t c = gui_count(v);
    // an empty item of the pair leaves that coordinate to the defaults
    if (c > 0) *a = gui_num_at(v, 0);
    if (c > 1) *b = gui_num_at(v, 1);
}

}  // namespace

// Saturating: a coordinate beyond what a pixel count holds takes the nearest one it holds.
int32_t round_pixel(double v) {
    double r = v < 0 ? v - 0.5 : v + 0.5;
    if (!(r > -2147483648.0)) return INT32_MIN;
    if (!(r < 2147483647.0)) return INT32_MAX;
    return int32_t(r);
}

int32_t mul_div(int32_t a, int32_t b, int32_t c) {
    if (!c) return -1;
    int64_t p = int64_t(a) * b;
    int64_t q = (p < 0) != (c < 0) ? -((std::llabs(p) + std::llabs(c) / 2) / std::llabs(c))
                                   : (std::llabs(p) + std::llabs(c) / 2) / std::llabs(c);
    return int32_t(q);
}

// ---- DPI ----

namespace {
bool dpi_known = false;   // measured once, or set by dpi_set_scale, which the measure then leaves alone
}  // namespace

void dpi_setup() {
    if (dpi_known) return;
    dpi_known = true;
    // a percentage 2034⌶ already set stays: the measure only fills in the screen's
    if (screen_scale[0] != 100 || screen_scale[1] != 100 || screen_scaled) return;
    // AutoDPI 0 keeps the process unaware of the screen: it is told 96 dots an inch
    const char16_t* v = config_value(u"AutoDPI");
    bool aware = true;
    if (v && v[0]) {
        int64_t x = 0;
        bool negative = *v == u'-';
        for (const char16_t* c = v + (negative || *v == u'+'); *c >= u'0' && *c <= u'9' && x < 1000000; c++) x = x * 10 + (*c - u'0');
        aware = x != 0;
    }
    HDC dc = CreateCompatibleDC(0);
    int dpi = aware ? GetDeviceCaps(dc, LOGPIXELSX) : 96;
    DeleteDC(dc);
    if (dpi <= 0) dpi = 96;
    if (dpi != 96) screen_scaled = 1;
    uint32_t screen = uint32_t(mul_div(dpi, 100, 96));
    bool current_set = screen_scale[1] != screen_scale[0];
    screen_scale[0] = screen;
    if (!current_set) screen_scale[1] = screen;
}

int dpi_set_scale(int percentage) {
    int previous = int(screen_scale[0]);
    if (percentage < 1) return previous;
    dpi_known = true;
    screen_scale[0] = screen_scale[1] = uint32_t(percentage);
    screen_scaled = percentage != 100;
    return previous;
}

bool dpi_scaling_on() { return screen_scaled != 0 && screen_scale[1] > 0; }
int dpi_percent() { return int(screen_scale[1]); }
int32_t dpi_scale_int(int32_t n) { return scaled(n); }

// ---- conversions ----

void coords_to_pixels_in(const geometry_block& g, const coord_frame& f, int mode, RECT* out) {
    float right = g.x + g.width, bottom = g.y + g.height;   // summed in single precision
    double W = f.extent.right - f.extent.left, H = f.extent.bottom - f.extent.top;
    switch (mode) {
        case CM_PROP:
            out->left = round_pixel(double(float(W) * g.x) / 100);
            out->right = round_pixel(double(float(W) * right) / 100);
            out->top = round_pixel(double(float(H) * g.y) / 100);
            out->bottom = round_pixel(double(float(H) * bottom) / 100);
            return;
        case CM_USER: {
            double sx = W / (f.x1 - f.x0), sy = H / (f.y1 - f.y0);
            out->left = round_pixel((g.x - f.x0) * sx);
            out->right = round_pixel((right - f.x0) * sx);
            out->top = round_pixel((g.y - f.y0) * sy);
            out->bottom = round_pixel((bottom - f.y0) * sy);
            return;
        }
        case CM_SCALED:
            out->left = scaled(round_pixel(g.x));
            out->top = scaled(round_pixel(g.y));
            out->right = scaled(round_pixel(right));
            out->bottom = scaled(round_pixel(bottom));
            return;
        case CM_REAL:
            *out = RECT{round_pixel(g.x), round_pixel(g.y), round_pixel(right), round_pixel(bottom)};
            return;
        default: return;
    }
}

void pixels_to_coords_in(const RECT& r, const coord_frame& f, int mode, geometry_block* out) {
    double W = f.extent.right - f.extent.left, H = f.extent.bottom - f.extent.top;
    switch (mode) {
        case CM_PROP:
            if (W) out->x = float(double(float(r.left)) * 100 / float(W)), out->width = float(double(float(r.right - r.left)) * 100 / float(W));
            if (H) out->y = float(double(float(r.top)) * 100 / float(H)), out->height = float(double(float(r.bottom - r.top)) * 100 / float(H));
            return;
        case CM_USER:
            if (W) {
                out->x = float((r.left - f.extent.left) * (f.x1 - f.x0) / W + f.x0);
                out->width = float((r.right - r.left) * (f.x1 - f.x0) / W);
            }
            if (H) {
                out->y = float((r.top - f.extent.top) * (f.y1 - f.y0) / H + f.y0);
                out->height = float((r.bottom - r.top) * (f.y1 - f.y0) / H);
            }
            return;
        case CM_SCALED:
            out->x = unscaled(r.left), out->y = unscaled(r.top);
            out->width = unscaled(r.right - r.left), out->height = unscaled(r.bottom - r.top);
            return;
        case CM_REAL:
            *out = geometry_block{float(r.left), float(r.top), float(r.right - r.left), float(r.bottom - r.top)};
            return;
        default: return;
    }
}

void coords_to_pixel_box_in(const geometry_block& g, const coord_frame& f, int mode, pixel_box* out) {
    double W = f.extent.right - f.extent.left, H = f.extent.bottom - f.extent.top;
    switch (mode) {
        case CM_PROP:
            out->x = round_pixel(double(float(W) * g.x) / 100);
            out->y = round_pixel(double(float(H) * g.y) / 100);
            out->width = round_pixel(double(float(W) * g.width) / 100);
            out->height = round_pixel(double(float(H) * g.height) / 100);
            return;
        case CM_USER: {
            float sx = float(W / (f.x1 - f.x0)), sy = float(H / (f.y1 - f.y0));
            out->x = round_pixel((g.x - f.x0) * sx);
            out->width = round_pixel(sx * g.width);
            out->y = round_pixel((g.y - f.y0) * sy);
            out->height = round_pixel(sy * g.height);
            return;
        }
        case CM_SCALED:
            *out = pixel_box{scaled(round_pixel(g.x)), scaled(round_pixel(g.y)), scaled(round_pixel(g.width)),
                             scaled(round_pixel(g.height))};
            return;
        case CM_REAL:
            *out = pixel_box{round_pixel(g.x), round_pixel(g.y), round_pixel(g.width), round_pixel(g.height)};
            return;
        default: return;
    }
}

void pixel_box_to_coords_in(const pixel_box& b, const coord_frame& f, int mode, geometry_block* out) {
    double W = f.extent.right - f.extent.left, H = f.extent.bottom - f.extent.top;
    switch (mode) {
        case CM_PROP:
            // a zero extent leaves the outputs as they were rather than dividing by it
            if (W) out->x = float(double(float(b.x)) * 100 / float(W)), out->width = float(double(float(b.width)) * 100 / float(W));
            if (H) out->y = float(double(float(b.y)) * 100 / float(H)), out->height = float(double(float(b.height)) * 100 / float(H));
            return;
        case CM_USER:
            if (W) out->x = float(b.x * (f.x1 - f.x0) / W + f.x0), out->width = float(b.width * (f.x1 - f.x0) / W);
            if (H) out->y = float(b.y * (f.y1 - f.y0) / H + f.y0), out->height = float(b.height * (f.y1 - f.y0) / H);
            return;
        case CM_SCALED:
            *out = geometry_block{unscaled(b.x), unscaled(b.y), unscaled(b.width), unscaled(b.height)};
            return;
        case CM_REAL: *out = geometry_block{float(b.x), float(b.y), float(b.width), float(b.height)}; return;
        default: return;
    }
}

void pixel_size_to_coords_in(int w, int h, const coord_frame& f, int mode, double* xe, double* ye) {
    double W = f.extent.right - f.extent.left, H = f.extent.bottom - f.extent.top;
    switch (mode) {
        case CM_PROP:
            *xe = W ? w * 100.0 / W : 0;
            *ye = H ? h * 100.0 / H : 0;
            return;
        case CM_USER:
            if (W) *xe = (f.x1 - f.x0) * w / W;
            if (H) *ye = (f.y1 - f.y0) * h / H;
            return;
        case CM_SCALED: *xe = unscaled(w), *ye = unscaled(h); return;
        case CM_REAL: *xe = w, *ye = h; return;
        default: return;
    }
}

// ---- objects ----

int gui_property_id(const char16_t* name) {
    for (int id = 0; id < GUI_PROPERTY_IDS; id++)
        if (gui_property_names[id] && same16(gui_property_names[id], name)) return id;
    return -1;
}

int gui_default_pixel_type() {
    if (pixel_type >= 0) return pixel_type;
    pixel_type = CM_REAL;
    const char16_t* v = config_value(u"TAVREL_PIXEL_TYPE");
    if (v)
        for (int m = 0; m < 7; m++)
            if (same16(v, mode_names[m])) pixel_type = m;
    // the keyword Pixel itself, Inherit and Cell name no pixel type
    if (pixel_type == CM_PIXEL || pixel_type == CM_INHERIT || pixel_type == CM_CELL) pixel_type = CM_REAL;
    return pixel_type;
}

int gui_own_coord(int n) { return gui_head(n) ? own_mode(n) : -1; }

int gui_effective_coord(int n) {
    for (int guard = 0; guard < 1 << 20; guard++) {
        int32_t* h = gui_head(n);
        if (!h) return -1;
        int m = own_mode(n);
        if (m == CM_PIXEL) return gui_default_pixel_type();
        if (m != CM_INHERIT) return m;
        if (h[H_CLASS] == GC_ROOT || h[H_PARENT] < 1 || h[H_PARENT] == n) return -1;
        n = h[H_PARENT];
    }
    return -1;
}

int gui_coord_reference(int n) {
    int32_t* h = gui_head(n);
    if (!h || h[H_CLASS] == GC_ROOT) return 0;
    if (h[H_CLASS] == GC_FORM) return 1;
    return h[H_PARENT];
}

namespace {
constexpr double PAIR_LIMIT = 32767;   // a limited pair's items lie within ± this

// A pair of plain numbers: a simple numeric vector (or scalar) of two items.
int double_pair_check(word v, bool limited) {
    if (!is_pocket_word(v) || gui_is_text(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY)
        return int(ERR_DOMAIN);
    if (pocket_rank(as_pocket(v)) > 1) return int(ERR_RANK);
    if (gui_count(v) != 2) return int(ERR_LENGTH);
    // a complex item is refused here, so that the refusal names its place
    for (uint64_t k = 0; k < 2; k++)
        if (double x; !gui_real_at(v, k, &x)) return int(ERR_DOMAIN);
        else if (limited && std::fabs(x) > PAIR_LIMIT) return int(ERR_LIMIT);
    return 0;
}
}  // namespace

int coord_range_check(int id, word v) {
    static const int x_range = gui_property_id(u"XRange"), y_range = gui_property_id(u"YRange"),
                     icon_posn = gui_property_id(u"IconPosn");
    if (id == icon_posn) return double_pair_check(v, true);
    if (id != x_range && id != y_range) return 0;
    if (int e = double_pair_check(v, false)) return e;
    double a = gui_num_at(v, 0), b = gui_num_at(v, 1);
    // a range of no width maps every coordinate onto one pixel
    return std::fabs(a - b) < RANGE_MIN_WIDTH ? int(ERR_DOMAIN) : 0;
}

void gui_coord_frame(int reference, coord_frame* out) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    out->extent = RECT{0, 0, sw, sh};
    out->x0 = 0, out->x1 = 100, out->y0 = 0, out->y1 = 100;
    int32_t* h = gui_head(reference);
    if (!h) return;
    if (holds_ranges(h[H_CLASS])) {
        static const int x_range = gui_property_id(u"XRange"), y_range = gui_property_id(u"YRange");
        range_of(reference, x_range, &out->x0, &out->x1);
        range_of(reference, y_range, &out->y0, &out->y1);
    }
    if (h[H_CLASS] == GC_ROOT) return;
    HWND w = HWND(gui_window_handle(reference));
    if (!w || IsIconic(w)) {
        // a minimised window's children keep their places in its stored size,
        // and an object without a window is as large as it was placed
        pixel_box b{0, 0, 0, 0};
        init_object_geometry(reference, &b);
        out->extent = RECT{0, 0, b.width, b.height};
        return;
    }
    GetClientRect(w, &out->extent);
}

void gui_geometry_of(int n, geometry_block* out) {
    double y, x, hh, ww;
    pair_of(n, PX_POSN, &y, &x);
    pair_of(n, PX_SIZE, &hh, &ww);
    *out = geometry_block{float(x), float(y), float(ww), float(hh)};
}

RECT gui_object_pixels(int n) {
    geometry_block g;
    gui_geometry_of(n, &g);
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    RECT r{0, 0, 0, 0};
    coords_to_pixels_in(g, f, gui_effective_coord(n), &r);
    return r;
}

void gui_pixels_to_object(int n, const RECT& r, geometry_block* inout) {
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    pixels_to_coords_in(r, f, gui_effective_coord(n), inout);
}

void gui_pixel_size_to_object(int n, int w, int h, double* xe, double* ye) {
    coord_frame f;
    int mode = gui_effective_coord(n);
    if (mode == CM_PROP) {
        // a Prop extent is a share of the object's own extent
        gui_coord_frame(n, &f);
        HWND win = HWND(gui_window_handle(n));
        if (!win) f.extent = gui_object_pixels(n), f.extent = RECT{0, 0, f.extent.right - f.extent.left, f.extent.bottom - f.extent.top};
    } else {
        gui_coord_frame(gui_coord_reference(n), &f);
    }
    pixel_size_to_coords_in(w, h, f, mode, xe, ye);
}
