// Default geometry of new objects: what a Posn or Size left out becomes,
// from the parent's extent, the object's text and its font's cell, then kept
// inside the parent.
#include "geometry.h"
#include <cstdlib>
#include "gui_model.h"
#include "gui_texts.h"
#include "gui_fonts.h"

namespace {

constexpr int NOT_GIVEN = 32765;
constexpr int TEXT_PAD = 10;          // around a caption's extent
constexpr int CHECK_BOX_ROOM = 13;    // a Check or Radio button's box

bool is_not_given(float v) { return v >= float(NOT_GIVEN); }

HFONT font_of(int n) { return object_font(n); }

SIZE text_extent_in_font(int n, const char16_t* text, int length) {
    // a memory context measures as the screen does: no window needed yet
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, font_of(n));
    SIZE s{0, 0};
    GetTextExtentPoint32W(dc, text, length, &s);
    if (!s.cy) {
        TEXTMETRICW tm{};
        GetTextMetricsW(dc, &tm);
        s.cy = tm.tmHeight;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return s;
}

// The caption's extent; "Default" stands in for an empty one.
SIZE caption_extent(int n) {
    uint64_t len = 0;
    char16_t* text = gui_given(n, PX_CAPTION) ? gui_text16_alloc(gui_value(n, REC_PROPS + PX_CAPTION), &len) : nullptr;
    SIZE s = len ? text_extent_in_font(n, text, int(len < 0x7FFFFFFF ? len : 0x7FFFFFFF))
                 : text_extent_in_font(n, u"Default", 7);
    free(text);
    return s;
}

bool style_is(int n, const char* name) {
    return gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), name);
}

bool border_on(int n) {
    if (!gui_given(n, PX_BORDER)) return false;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_BORDER), &ok) != 0;
}

}  // namespace

uint32_t object_font_char_size(int n) {
    SIZE s = text_extent_in_font(n, u"W", 1);
    return uint32_t(s.cy & 0xFFFF) << 16 | uint32_t(s.cx & 0xFFFF);
}

void value_text_dimensions(word v, int default_rows, int64_t* rows, int64_t* columns) {
    *rows = 1, *columns = 1;
    if (!v || !is_pocket_word(v)) return;
    pocket* p = as_pocket(v);
    int rank = pocket_rank(p);
    if (rank == 0) return;
    if (rank == 1) {
        uint64_t n = pocket_element_count(p);
        if (pocket_kind_of(p) != KIND_NESTED_ARRAY) {
            *columns = int64_t(n), *rows = default_rows;
            return;
        }
        int64_t longest = 0;
        for (uint64_t i = 0; i < n; i++) {
            word item = gui_items(v)[i];
            int64_t len = is_pocket_word(item) && pocket_is_array(as_pocket(item)) && pocket_rank(as_pocket(item)) > 0
                              ? int64_t(pocket_element_count(as_pocket(item)))
                              : 1;
            if (len > longest) longest = len;
        }
        *columns = longest, *rows = int64_t(n);
        return;
    }
    const uint64_t* shape = pocket_shape(p);
    *rows = int64_t(shape[0]), *columns = int64_t(shape[1]);
    if (!*rows) *rows = default_rows;
}

void init_object_geometry(int n, pixel_box* out) {
    int32_t* h = gui_head(n);
    if (!h) return;
    int cls = h[H_CLASS], parent = h[H_PARENT];
    geometry_block g;
    gui_geometry_of(n, &g);
    coord_frame f;
    gui_coord_frame(gui_coord_reference(n), &f);
    int mode = gui_effective_coord(n);
    bool gx = !is_not_given(g.x), gy = !is_not_given(g.y), gw = !is_not_given(g.width), gh = !is_not_given(g.height);
    pixel_box b{0, 0, 0, 0};
    coords_to_pixel_box_in(g, f, mode, &b);
    if (!gx) b.x = NOT_GIVEN;
    if (!gy) b.y = NOT_GIVEN;
    if (!gw) b.width = NOT_GIVEN;
    if (!gh) b.height = NOT_GIVEN;
    if (b.width < 0) b.width = -b.width;
    if (b.height < 0) b.height = -b.height;
    const RECT& P = f.extent;
    uint32_t cell = object_font_char_size(n);
    int cx = int(cell & 0xFFFF), cy = int(cell >> 16);

    switch (cls) {
        case GC_BUTTON: case GC_LABEL: {
            SIZE t = caption_extent(n);
            int tw = t.cx + TEXT_PAD, th = t.cy + TEXT_PAD;
            if (cls == GC_BUTTON && (style_is(n, "Check") || style_is(n, "Radio"))) tw += CHECK_BOX_ROOM;
            if (!gw) b.width = tw;
            if (!gh) b.height = th;
            if (!gx) b.x = int32_t((P.right - b.width) * 0.5);
            if (!gy) b.y = int32_t((P.bottom - b.height) * 0.5);
            break;
        }
        case GC_SUBFORM:
            // a SubForm fills its parent's client area
            if (!gx) b.x = P.left;
            if (!gy) b.y = P.top;
            if (!gw) b.width = P.right - P.left;
            if (!gh) b.height = P.bottom - P.top;
            break;
        case GC_FORM: case GC_STATIC: case GC_EDIT: case GC_GROUP: {
            int64_t r = 0, c = 0;
            if (cls == GC_EDIT) {
                bool single = !style_is(n, "Multi");
                word text = gui_given(n, PX_TEXT) ? gui_value(n, REC_PROPS + PX_TEXT) : 0;
                if (text) value_text_dimensions(text, single ? 1 : 0, &r, &c);
                else r = single ? 1 : 0, c = 0;
            }
            int64_t hh = r * cy;
            if (cls == GC_EDIT) hh = style_is(n, "Multi") ? int64_t(double(hh) * 1.2) : int64_t(double(hh) * 1.6);
            int64_t w = c * cx;
            if (cls != GC_EDIT) w += 2 * cx;
            else if (border_on(n)) w += cx;
            if (!gw) b.width = c > 0 ? int32_t(w < P.right ? w : P.right) : P.right / 2;
            if (!gh) b.height = r > 0 ? int32_t(hh < P.bottom / 2 ? hh : P.bottom / 2) : (P.bottom - P.top) / 2;
            if (!gx) b.x = (P.right - b.width) / 2;
            if (!gy) b.y = (P.bottom - b.height) / 2;
            break;
        }
        default:
            if (!gx) b.x = 0;
            if (!gy) b.y = 0;
            if (!gw) b.width = 0;
            if (!gh) b.height = 0;
            break;
    }
    // keep inside the parent (a Form's parent is the screen)
    (void)parent;
    int W = P.right, H = P.bottom;
    if (int64_t(b.x) + b.width > W && !gx && W) b.x = W - b.width;
    if (int64_t(b.x) + b.width > W && !gw && b.x < W) b.width = W - b.x;
    if (int64_t(b.y) + b.height > H && !gy && H) b.y = H - b.height;
    if (int64_t(b.y) + b.height > H && !gh && b.y < H) b.height = H - b.y;
    *out = b;
}
