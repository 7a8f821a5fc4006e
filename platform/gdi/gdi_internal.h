// The drawing layer's records and pixel helpers, shared by gdi.cpp and the
// files that add shapes, brushes and raster operations beside it.
#pragma once
#include <map>
#include <memory>
#include <vector>

#include "gdi_shapes.h"

namespace gdi_in {

typedef std::vector<std::pair<int, int>> spans;  // sorted, disjoint [x0, x1)

struct region {
    std::map<int, spans> rows;  // only non-empty rows
};

struct pen_rec {
    int style, width;
    COLORREF color;
    bool geometric = false;  // made by ExtCreatePen with PS_GEOMETRIC
};
struct brush_rec {
    COLORREF color;
    bool null;
    int hatch = -1;                 // HS_* or -1 for a solid brush
    std::vector<uint32_t> pattern;  // 8x8 pixels, rows top first, for a pattern brush
};
struct bitmap_rec {
    int width, height;
    std::vector<uint32_t> pixels;
    HDC selected_in = 0;
    int bits = 32;   // the depth it was made at: 1 (monochrome) or 32
};

struct meta_rec;

struct dc_rec {
    std::vector<uint32_t>* pixels = nullptr;
    int width = 0, height = 0;
    RECT bounds{};          // drawable part of the surface
    int ox = 0, oy = 0;     // device (0,0) on the surface
    HBITMAP bitmap = 0;     // memory DCs: the selected bitmap
    HBITMAP own_bitmap = 0; // the 1x1 bitmap it started with
    HPEN pen = 0;
    HBRUSH brush = 0;
    HFONT font = 0;
    COLORREF text = RGB(0, 0, 0), bk = RGB(255, 255, 255);
    int bk_mode = OPAQUE;
    POINT pos{0, 0};
    std::unique_ptr<region> clip;
    int rop2 = R2_COPYPEN;
    int rop_now = R2_COPYPEN;  // rop2 while a pen or brush paints, else copy
    POINT brush_org{0, 0};
    unsigned text_align = TA_LEFT | TA_TOP;
    int map_mode = MM_TEXT;
    POINT window_org{0, 0}, viewport_org{0, 0};
    SIZE window_ext{1, 1}, viewport_ext{1, 1};
    // Between BeginPath and EndPath: the closed figures so far (even-odd)
    // and the open figure being drawn.
    bool in_path = false;
    std::unique_ptr<region> path;
    std::vector<POINT> figure;
    meta_rec* meta = nullptr;   // a metafile DC's recording (gdi_metafile.cpp)
};

template <class T>
T* rec(HANDLE h, handle_kind k) {
    return static_cast<T*>(handle_record(h, k));
}
inline dc_rec* dc_of(HDC h) { return rec<dc_rec>(h, HK_DC); }

inline uint32_t pixel_of(COLORREF c) { return (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF colour_of(uint32_t p) { return (p >> 16 & 0xFF) | (p & 0xFF00) | (p & 0xFF) << 16; }

extern bool log_on;
void log_call_on(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
// A call is recorded only while tests have the record on: off, its
// arguments are not even passed.
#define log_call(...) (gdi_in::log_on ? gdi_in::log_call_on(__VA_ARGS__) : void())
void add_span(spans& s, int a, int b);
region rect_region(int l, int t, int r, int b);
region ellipse_region(int l, int t, int r, int b);
region polygon_region(const POINT* p, int n);
region combine_regions(const region& a, const region& b, int mode);
int region_kind(const region& g);
HGDIOBJ new_object(handle_kind k, void* r);

// Device columns [x0, x1) of row y inside the DC's rectangle and clip, with
// the DC's binary raster operation.
void fill_span(dc_rec* d, int y, int x0, int x1, uint32_t px);
void fill_region(dc_rec* d, const region& g, uint32_t px, int dx = 0, int dy = 0);
// The same with a brush: solid, hatched (gaps in the background colour when
// opaque) or an 8x8 pattern, both tiled from the DC's brush origin.
void brush_span(dc_rec* d, const brush_rec* b, int y, int x0, int x1);
void brush_region(dc_rec* d, const brush_rec* b, const region& g);
bool pen_visible(const pen_rec* p);
void line(dc_rec* d, const pen_rec* p, int x0, int y0, int x1, int y1);
// A shape's inside with the brush and its outline with the pen.
void shape(dc_rec* d, const region& outer, const region& inner);
// The region the pen outlines a closed shape in: width w inside it.
int pen_inside_width(const pen_rec* p);
// Glyphs at (x, y), inside box (device) when given, in the font of cell
// height h (0: the DC's font).
void paint_text(dc_rec* d, int x, int y, const char16_t* t, int n, const RECT* box = nullptr, int h = 0);
// The glyph blocks of a line of text from column gx, cw apart, in columns
// lo to hi of rows pixels rows down from base: by the widest road up to way
// (0 plain, 1 AVX2, 2 AVX-512) the processor has; glyph_way is that road.
int glyph_way();
void paint_glyphs(int way, uint32_t* base, const char16_t* t, int n, int gx, int cw, int lo, int hi, size_t rows,
                  size_t stride, uint32_t px);
// TextOutW's work: mapping, alignment and the font's escapement.
void text_out(dc_rec* d, int x, int y, const char16_t* t, int n);
int font_height(dc_rec* d);
uint32_t rop2_apply(int rop2, uint32_t pen, uint32_t dst);
// Pens and brushes paint with the DC's binary raster operation while one
// of these lives; fills, blits and text copy.
struct with_rop2 {
    dc_rec* d;
    explicit with_rop2(dc_rec* dc) : d(dc) { d->rop_now = d->rop2; }
    ~with_rop2() { d->rop_now = R2_COPYPEN; }
};
// Path recording: an open figure's points and a closed figure's region.
void path_close_figure(dc_rec* d);
void path_add_region(dc_rec* d, const region& g);
// Logical point to device point by the DC's mapping mode.
POINT to_device(const dc_rec* d, int x, int y);
// A logical length along x or y in device pixels (by magnitude of the scale).
int to_device_len(const dc_rec* d, int v, bool vertical);

// A metafile DC records the call: a record of 16-bit parameters (in the
// format's order), points, text, or a pen, brush or font selected.
void meta_put(dc_rec* d, uint16_t function, std::initializer_list<int> params);
void meta_points(dc_rec* d, uint16_t function, const POINT* p, int n);
void meta_text(dc_rec* d, int x, int y, const char16_t* t, int n);
void meta_select(dc_rec* d, HGDIOBJ obj);
void meta_drop(dc_rec* d);   // a recording whose DC goes unclosed
// A block of pixels (0x00RRGGBB rows, top first) put through rop as a
// stretched bitmap record: (sx, sy, sw, sh) of the pw × ph pixels into (x, y, w, h).
void meta_pixels(dc_rec* d, int x, int y, int w, int h, const uint32_t* px, int pw, int ph, int sx, int sy, int sw,
                 int sh, uint32_t rop);

}  // namespace gdi_in
