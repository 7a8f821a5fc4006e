// The graphical classes' row of the object model: values given to ⎕WC and
// ⎕WS are read and checked on a scratch copy before anything changes, the
// answers of never-given properties, the objects' regions, their painting
// into the parent's window in OnTop order and the child under a point.
#include "gfx_objects.h"
#include "geometry.h"
#include "status_bar.h"
#include "gfx_cell_units.h"
#include "gfx_frame.h"

#include <algorithm>
#include <cmath>

#include "../platform/gdi/gdi_shapes.h"
#include "coords.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_fonts.h"
#include "gui_model.h"
#include "image_objects.h"
#include "metafile_object.h"
#include "printer_object.h"
#include "window_pictures.h"

namespace {

struct slot {
    int32_t serial = 0;
    bool live = false;
    gfx_data data;
    HRGN region = 0;  // in the parent's client pixels, made at the last drawing
    int count = 1;
};
std::vector<slot> slots;  // by object number
gfx_data staged;          // the scratch copy a ⎕WC or ⎕WS is checked on
bool staged_given[GUI_PROPERTY_IDS];

slot* slot_of(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1) return nullptr;
    if (size_t(n) >= slots.size()) slots.resize(size_t(n) + 1);
    slot& s = slots[size_t(n)];
    if (s.live && s.serial != h[H_SERIAL]) {
        if (s.region) DeleteObject(s.region);
        s = slot{};
    }
    return &s;
}

int cls_of(int n) { return gui_head(n) ? gui_head(n)[H_CLASS] : -1; }

int coord_for(int parent, int own) {
    if (own == CM_PIXEL) return gui_default_pixel_type();
    if (own >= 0 && own != CM_INHERIT) return own;
    int m = parent ? gui_effective_coord(parent) : -1;
    return m < 0 ? CM_PROP : m;
}

void frame_of(int parent, int coord, gfx_frame* f) {
    // a Clip has no area of its own: its children measure in its parent's
    if (gui_head(parent) && gui_head(parent)[H_CLASS] == GFX_CLIP) parent = gui_head(parent)[H_PARENT];
    coord_frame cf;
    gfx_parent_frame(parent, &cf);
    f->width = cf.extent.right - cf.extent.left;
    f->height = cf.extent.bottom - cf.extent.top;
    f->ox = cf.extent.left, f->oy = cf.extent.top;
    f->x0 = cf.x0, f->x1 = cf.x1, f->y0 = cf.y0, f->y1 = cf.y1;
    f->coord = coord;
    f->dpi = dpi_scaling_on() ? dpi_percent() : 0;
    f->font = 0;
    f->parent = parent;
    // Cell units walk a Grid parent's lines; over any other parent they are pixels
    f->grid = 0;
    if (coord == CM_CELL) {
        if (gui_head(parent) && gui_head(parent)[H_CLASS] == GFX_GRID) f->grid = parent;
        else f->coord = CM_REAL;
    }
}

// A Text object's font: its own, the Font object it names, else its parent's.
void text_font(int n, gfx_frame* f) {
    if (gui_head(n) && gui_head(n)[H_CLASS] == GC_GTEXT) f->font = object_font(n);
}

bool active_of(int n) {
    if (!n || !gui_given(n, PX_ACTIVE)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_ACTIVE), &ok) != 0;
}

bool visible_of(int n) {
    if (!gui_given(n, PX_VISIBLE)) return true;
    bool ok;
    return gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) != 0;
}

constexpr int GC_PRINTER = 24, GC_BITMAP = 25, GC_METAFILE = 32;

// A Bitmap parent has no window to repaint: the object is drawn onto its
// picture at once, which keeps the drawn pixels.
void draw_into_bitmap(int n, int parent, int coord) {
    HBITMAP surface = bitmap_object_surface(parent);
    if (!surface) return;
    int w = 0, h = 0;
    gdi_bitmap_pixels(surface, &w, &h);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, surface);
    gfx_frame f;
    frame_of(parent, coord, &f);
    text_font(n, &f);
    f.width = w, f.height = h;
    slot& s = slots[size_t(n)];
    // nothing is hit in a picture: no region is kept
    s.count = gfx_draw(gui_head(n)[H_CLASS], s.data, f, dc, 0, active_of(n), true);
    SelectObject(dc, old);
    DeleteDC(dc);
    bitmap_store_drawn(parent, surface);
    DeleteObject(surface);
}

// A Metafile parent records and a Printer parent prints: the object is
// drawn into the recording, or onto the page (a job and a page begun), once.
void draw_into_device(int n, int parent, int coord) {
    bool printer = gui_head(parent)[H_CLASS] == GC_PRINTER;
    if (printer && !printer_begin_page(parent)) return;
    HDC dc = printer ? printer_object_dc(parent) : metafile_recording_dc(parent);
    if (!dc) return;
    gfx_frame f;
    frame_of(parent, coord, &f);
    text_font(n, &f);
    slot& s = slots[size_t(n)];
    s.count = gfx_draw(gui_head(n)[H_CLASS], s.data, f, dc, 0, active_of(n), true);
    if (!printer) picture_object_changed(parent);
}

void invalidate_parent(int parent) {
    if (HWND w = HWND(gui_window_handle(parent))) InvalidateRect(w, nullptr, 1);
}

void graphical_children(int n);
extern std::vector<int> order;

// Object n drawn onto its parent's window at once, then the siblings of
// higher layers over it: each has its region from then on, as a resize of
// the parent needs. In a window not shown yet (or minimised) they are only
// measured; a Grid, which draws its children among its cells, waits for
// its next paint.
void paint_now(int n, int parent) {
    HWND w = HWND(gui_window_handle(parent));
    if (!w || gui_class_of(parent) == GFX_GRID || !visible_of(n)) return;
    bool showing = IsWindowVisible(w) && !IsIconic(w);
    auto style = GetWindowLongPtrW(w, GWL_STYLE);
    if (showing && !(style & WS_CLIPCHILDREN)) SetWindowLongPtrW(w, GWL_STYLE, style | WS_CLIPCHILDREN);
    HDC dc = showing ? GetDC(w) : HDC(0);
    if (dc || !showing) {
        if (dc && gui_class_of(parent) == CC_STATUSBAR) statusbar_fields_clip(parent, dc);
        graphical_children(parent);
        static std::vector<int> todo;
        todo.clear();
        todo.push_back(n);
        for (int k : order)
            if (k != n && slots[size_t(k)].data.ontop > slots[size_t(n)].data.ontop && visible_of(k)) todo.push_back(k);
        for (int k : todo) {
            slot* s = slot_of(k);
            if (!s || !s->live) continue;
            gfx_frame f;
            frame_of(parent, coord_for(parent, gui_effective_coord(k)), &f);
            text_font(k, &f);
            if (s->region) DeleteObject(s->region);
            s->region = CreateRectRgn(0, 0, 0, 0);
            s->count = gfx_draw(gui_head(k)[H_CLASS], s->data, f, dc, s->region, active_of(k), true);
        }
        if (dc) SelectClipRgn(dc, 0), ReleaseDC(w, dc);
    }
    if (showing && !(style & WS_CLIPCHILDREN)) SetWindowLongPtrW(w, GWL_STYLE, style);
}

// Object n measured on its parent's window without drawing, so that it
// holds a region again after its geometry changed: a resize walk takes only
// measured objects, and no paint need come between two resizes.
bool remeasure(int n) {
    slot* s = slot_of(n);
    if (!s || !s->live) return false;
    int parent = gui_head(n)[H_PARENT];
    if (!gui_window_handle(parent) || gui_class_of(parent) == GFX_GRID) return false;
    gfx_frame f;
    frame_of(parent, coord_for(parent, gui_effective_coord(n)), &f);
    text_font(n, &f);
    if (s->region) DeleteObject(s->region);
    s->region = CreateRectRgn(0, 0, 0, 0);
    s->count = gfx_draw(gui_head(n)[H_CLASS], s->data, f, 0, s->region, active_of(n), true);
    return true;
}

void shown(int n, int parent, int coord, bool at_once = false) {
    if (gui_head(parent) && gui_head(parent)[H_CLASS] == GFX_CLIP) {
        if (visible_of(n)) gfx_clip_child_drawn(parent, n);
        return;
    }
    if (gui_head(parent) && (gui_head(parent)[H_CLASS] == GC_METAFILE || gui_head(parent)[H_CLASS] == GC_PRINTER)) {
        if (visible_of(n)) draw_into_device(n, parent, coord);
        return;
    }
    if (gui_head(parent) && gui_head(parent)[H_CLASS] == GC_BITMAP) {
        if (!visible_of(n)) return;
        draw_into_bitmap(n, parent, coord);
        // siblings of higher layers stay above it
        graphical_children(parent);
        static std::vector<int> above;
        above.clear();
        for (int k : order)
            if (slots[size_t(k)].data.ontop > slots[size_t(n)].data.ontop && visible_of(k)) above.push_back(k);
        for (int k : above) draw_into_bitmap(k, parent, coord_for(parent, gui_effective_coord(k)));
        return;
    }
    invalidate_parent(parent);
    if (at_once) paint_now(n, parent);
}

// ---- the row ----

int staged_class = -1;

void gfx_stage(int id, word v) {
    if (id < 0) {
        staged = gfx_data{};
        for (bool& b : staged_given) b = false;
        return;
    }
    staged_given[id] = true;
    gfx_read_value(staged_class, id, v, &staged);
}

// The scratch copy: the object's own values where the set gives none, then
// measured without a device context, which checks every value.
void gfx_commit(int n) {
    int parent = n ? gui_head(n)[H_PARENT] : gui_class_pending_parent;
    int cls = staged_class;
    // a recording cannot take back what it drew: a Metafile's children are not changed
    if (n && gui_head(parent) && gui_head(parent)[H_CLASS] == GC_METAFILE &&
        std::find(std::begin(staged_given), std::end(staged_given), true) != std::end(staged_given))
        signal_error(ERR_NONCE, 0, 0, "qwind1", __LINE__);
    if (n) {
        for (int id = 0; id < GUI_PROPERTY_IDS; id++) {
            if (staged_given[id]) continue;
            word v = gui_other_value(n, id);
            if (v) gfx_read_value(cls, id, v, &staged);
        }
    }
    int given = gui_class_pending_coord();
    int own = given >= 0 ? given : n ? (gui_effective_coord(n) < 0 ? CM_INHERIT : gui_effective_coord(n)) : CM_INHERIT;
    // a new Coord keeps the place: the values not given with it are
    // checked as rewritten into it, and rewritten once the check passes
    int from = n ? gui_effective_coord(n) : -1, to = coord_for(parent, own);
    bool moved = n && given >= 0 && from >= 0 && from != to;
    if (moved) {
        static const int ids[] = {gfx_id(u"Points"), GID_SIZE, gfx_id(u"Radius")};
        const bool which[3] = {!staged_given[ids[0]], !staged_given[ids[1]], !staged_given[ids[2]]};
        gfx_change_coord_data(cls, parent, from, to, which, &staged);
    }
    gfx_frame f;
    frame_of(parent, coord_for(parent, own), &f);
    int count = gfx_draw(cls, staged, f, 0, 0, true, false);
    if (!n) return;
    if (moved) gfx_change_coord(n, from, to);
    slot* s = slot_of(n);
    s->live = true;
    s->serial = gui_head(n)[H_SERIAL];
    s->data = staged;
    s->count = count;
    if (s->region) DeleteObject(s->region), s->region = 0;
    remeasure(n);
    // raised to the top layer: painted over its siblings at once
    static const int ontop_id = gfx_id(u"OnTop");
    shown(n, parent, to, ontop_id >= 0 && staged_given[ontop_id] && s->data.ontop == 2);
}

void gfx_created(int n) {
    slot* s = slot_of(n);
    if (!s) return;
    s->live = true;
    s->serial = gui_head(n)[H_SERIAL];
    s->data = staged;
    if (s->region) DeleteObject(s->region), s->region = 0;
    shown(n, gui_head(n)[H_PARENT], coord_for(gui_head(n)[H_PARENT], gui_effective_coord(n)), true);
}

void gfx_destroyed(int n) {
    if (size_t(n) >= slots.size()) return;
    slot& s = slots[size_t(n)];
    if (s.region) DeleteObject(s.region);
    s = slot{};
    if (int32_t* h = gui_head(n)) invalidate_parent(h[H_PARENT]);
}

pocket* empty_matrix() {
    pocket* p = pocket_alloc_matrix(ET_INT32, 0, 0);
    return p;
}

pocket* pair_value(double a, double b) { return gui_float_pair(a, b); }

pocket* gfx_get(int n, int id) {
    static const int points = gfx_id(u"Points"), radius = gfx_id(u"Radius"), lwidth = gfx_id(u"LWidth"),
                     fstyle = gfx_id(u"FStyle"), valign = gfx_id(u"VAlign"), ontop = gfx_id(u"OnTop");
    int cls = cls_of(n);
    word v = gui_other_value(n, id);
    if (v) {
        // RealPixel values read back as whole pixels
        if ((id == points || id == GID_SIZE || id == radius) && gui_effective_coord(n) == CM_REAL &&
            is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_SIMPLE_ARRAY && gui_count(v)) {
            pocket* p = as_pocket(v);
            uint64_t m = pocket_element_count(p);
            temps_node hold;
            temps_push(&hold, add_ref(p));
            pocket* out = pocket_alloc_shaped(ET_FLOAT64, pocket_rank(p), pocket_shape(p));
            for (uint64_t i = 0; i < m; i++)
                static_cast<double*>(pocket_data(out))[i] = double(round_pixel(gui_num_at(hold.pocket, i)));
            temps_pop(&hold);
            release_slot(&hold.pocket);
            return out;
        }
        return nullptr;
    }
    if (id == points) return empty_matrix();
    if (cls == GC_IMAGE && (id == 165 || id == 166)) return int_scalar_from_i64(-1);
    if (id == fstyle) return int_scalar_from_i64(-1);
    if (id == lwidth) return int_scalar_from_i64(1);
    if (id == valign) return int_scalar_from_i64(4);
    if (id == ontop) return int_scalar_from_i64(0);
    static const int draw_mode = gfx_id(u"DrawMode");
    if (id == draw_mode) return int_scalar_from_i64(R2_COPYPEN);
    if (id == radius) return cls == GC_RECT ? pair_value(0, 0) : int_scalar_from_i64(0);
    if (id == GID_STYLE && cls == GC_MARKER) return int_scalar_from_i64(0);
    // a Poly draws by its FStyle: its Style names nothing until given
    if (id == GID_STYLE) return add_ref(shared_empty_char());
    if (id == GID_SIZE && cls == GC_MARKER) {
        // without a Size a marker is as high as "W" in the default font
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
        SIZE w{0, 0};
        GetTextExtentPoint32W(dc, u"W", 1, &w);
        SelectObject(dc, old);
        DeleteDC(dc);
        double xe = 0, ye = 0;
        gui_pixel_size_to_object(n, w.cx, w.cy, &xe, &ye);
        return float_scalar(std::fabs(ye));
    }
    static const int zero_ids[] = {gfx_id(u"Start"), gfx_id(u"End"), gfx_id(u"ArcMode"), gfx_id(u"LStyle"),
                                   gfx_id(u"HAlign")};
    for (int z : zero_ids)
        if (id == z) return int_scalar_from_i64(0);
    return nullptr;
}

gui_class_hook row_of_class(int cls) {
    gui_class_hook h{};
    h.stage = gfx_stage;
    h.commit = gfx_commit;
    h.created = gfx_created;
    h.get = gfx_get;
    h.destroyed = gfx_destroyed;
    (void)cls;
    return h;
}
gui_class_hook hooks[6], image_hook;

// Each class's stage first notes which class it reads for.
template <int C>
void stage_for(int id, word v) {
    if (id < 0) staged_class = C;
    gfx_stage(id, v);
}

// ---- painting ----

// The children of n that are graphical, in the order they were made; the
// OnTop layer then sorts them (lower layers first, the order kept within one).
std::vector<int> order;

void graphical_children(int n) {
    order.clear();
    // only objects this module has made can be its children here
    for (size_t k = 1; k < slots.size(); k++) {
        if (!slots[k].live) continue;
        int32_t* h = gui_head(int(k));
        if (h && h[H_SERIAL] == slots[k].serial && h[H_PARENT] == n && gfx_is_graphical(h[H_CLASS]))
            order.push_back(int(k));
    }
    std::stable_sort(order.begin(), order.end(), [](int a, int b) {
        int64_t ka = gui_child_order_key(a), kb = gui_child_order_key(b);
        int la = slots[size_t(a)].data.ontop, lb = slots[size_t(b)].data.ontop;
        return la != lb ? la < lb : ka < kb;
    });
}

}  // namespace

void gfx_clip_install();

void gfx_objects_install() {
    gfx_clip_install();
    for (int c = GC_POLY; c <= GC_MARKER; c++) hooks[c - GC_POLY] = row_of_class(c);
    hooks[0].stage = stage_for<GC_POLY>;
    hooks[1].stage = stage_for<GC_ELLIPSE>;
    hooks[2].stage = stage_for<GC_CIRCLE>;
    hooks[3].stage = stage_for<GC_GTEXT>;
    hooks[4].stage = stage_for<GC_RECT>;
    hooks[5].stage = stage_for<GC_MARKER>;
    for (int c = GC_POLY; c <= GC_MARKER; c++) gui_class_hook_set(c, &hooks[c - GC_POLY]);
    image_hook = row_of_class(GC_IMAGE);
    image_hook.stage = stage_for<GC_IMAGE>;
    gui_class_hook_set(GC_IMAGE, &image_hook);
}

void gfx_paint_children(int n, HWND w) { gfx_paint_children_in(n, w, nullptr, nullptr, nullptr); }

void gfx_paint_children_in(int n, HWND w, const RECT* clip, bool (*reaches)(int k, const void* ctx), const void* ctx) {
    graphical_children(n);
    if (order.empty()) return;
    HDC dc = GetDC(w);
    if (!dc) return;
    // a StatusBar's graphics stay out of its fields
    if (!clip && gui_class_of(n) == CC_STATUSBAR) statusbar_fields_clip(n, dc);
    gfx_paint_layer_into(n, dc, clip, -1, reaches, ctx);
    if (!clip) SelectClipRgn(dc, 0);
    ReleaseDC(w, dc);
}

void gfx_paint_layer_into(int n, HDC dc, const RECT* clip, int layer, bool (*reaches)(int k, const void* ctx),
                          const void* ctx) {
    graphical_children(n);
    if (order.empty()) return;
    static std::vector<int> todo;
    todo = order;
    if (clip) {
        HRGN r = CreateRectRgn(clip->left, clip->top, clip->right, clip->bottom);
        SelectClipRgn(dc, r);
        DeleteObject(r);
    }
    for (int k : todo) {
        slot* s = slot_of(k);
        if (!s || !s->live || !visible_of(k) || (layer >= 0 && s->data.ontop != layer)) continue;
        int32_t* h = gui_head(k);
        gfx_frame f;
        frame_of(n, coord_for(n, gui_effective_coord(k)), &f);
        text_font(k, &f);
        if (s->region) DeleteObject(s->region);
        s->region = CreateRectRgn(0, 0, 0, 0);
        // one that surely lies outside the painted part is only measured, for its hits
        HDC into = !reaches || reaches(k, ctx) ? dc : HDC(0);
        // the values were checked when given: a repaint signals nothing
        s->count = gfx_draw(h[H_CLASS], s->data, f, into, s->region, active_of(k), true);
    }
    if (clip) SelectClipRgn(dc, 0);
}

int gfx_layers_of_children(int n) {
    graphical_children(n);
    int mask = 0;
    for (int k : order)
        if (visible_of(k)) mask |= 1 << slots[size_t(k)].data.ontop;
    return mask;
}

HRGN gfx_child_region(int n) {
    slot* s = slot_of(n);
    return s && s->live ? s->region : HRGN(0);
}

int gfx_child_at(int n, int x, int y) {
    graphical_children(n);
    for (size_t i = order.size(); i-- > 0;) {
        int k = order[i];
        if (!visible_of(k)) continue;
        if (slots[size_t(k)].region && PtInRegion(slots[size_t(k)].region, x, y)) return k;
    }
    return 0;
}

int gfx_coord_of(int n) {
    int32_t* h = gui_head(n);
    return h ? coord_for(h[H_PARENT], gui_effective_coord(n)) : CM_PROP;
}

const std::vector<int>& gfx_children_in_order(int n) {
    static std::vector<int> out;
    graphical_children(n);
    out = order;
    return out;
}

bool gfx_measured(int n) {
    slot* s = slot_of(n);
    return s && s->live && (s->region || remeasure(n));
}

void gfx_geometry_changed(int n) {
    slot* s = slot_of(n);
    if (!s || !s->live) return;
    int cls = gui_head(n)[H_CLASS];
    static const int ids[] = {gfx_id(u"Points"), GID_SIZE, gfx_id(u"Radius"), gfx_id(u"LWidth")};
    // only the geometry is read again: names in FStyle and Style keep the objects they gave
    for (int id : ids) {
        gfx_clear_value(id, &s->data);
        if (word v = gui_other_value(n, id)) gfx_read_value(cls, id, v, &s->data);
    }
    if (s->region) DeleteObject(s->region), s->region = 0;
    remeasure(n);
    int parent = gui_head(n)[H_PARENT];
    // a picture keeps what was drawn on it: only windows are drawn again
    if (!gui_head(parent) || gui_head(parent)[H_CLASS] != GFX_BITMAP) shown(n, parent, gfx_coord_of(n));
}

bool gfx_measure(int n, HRGN into) {
    slot* s = slot_of(n);
    if (!s || !s->live || !into) return false;
    gfx_frame f;
    frame_of(gui_head(n)[H_PARENT], gfx_coord_of(n), &f);
    text_font(n, &f);
    s->count = gfx_draw(gui_head(n)[H_CLASS], s->data, f, 0, into, active_of(n), true);
    return true;
}

int gfx_ontop_of(int n) {
    slot* s = slot_of(n);
    return s && s->live ? s->data.ontop : 0;
}

const gfx_data* gfx_values_of(int n) {
    slot* s = slot_of(n);
    return s && s->live ? &s->data : nullptr;
}
