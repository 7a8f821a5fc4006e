// Image objects' pictures: their Picture values read into items, each
// item's natural size, and picture objects drawn through the picture
// drawers (Bitmaps keyed by MaskCol, Icons through their masks, Metafiles played).
#include "image_object.h"

#include "error.h"
#include "gui_colours.h"
#include "gui_model.h"
#include "image_objects.h"
#include "picture_draw.h"
#include "../platform/gdi/gdi_icons.h"
#include "../platform/resources/resources.h"

// Turns a Picture value into a list of items and later measures and draws them.
// image_pictures_read makes one gfx_picture per item, and the size and drawing functions take such
// an item back. An item is a standard icon, kind 0 to 3, or an object, kind 4, remembered by
// number and serial, so that an object which went away in between is noticed at use. Objects are
// drawn by gfx_draw_picture, which plays a Metafile through this hook; while the hook is null a
// Metafile counts as having no picture.
void (*metafile_draw_in_rect_hook)(int k, HDC dc, RECT r) = nullptr;

namespace {

constexpr int GC_BITMAP = 25, GC_ICON = 26, GC_METAFILE = 32;
constexpr int ID_MASKCOL = 385;
constexpr int METAFILE_NATURAL = 100;   // a Metafile's own size in an Image, each way

[[noreturn]] void fail(int code, int line) { signal_error(code, 0, 0, "grafx", line); }

bool is_nested(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }

bool is_num(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC);
}

// The number is truncated and cut to 16 bits before the range test, so 2.9 gives kind 2 and 65537
// wraps to 1. A code outside 0 to 3 leaves the item at its default kind.
gfx_picture of_number(double x) {
    gfx_picture p;
    auto code = int16_t(int64_t(x));
    if (code >= 0 && code <= 3) p.kind = code;
    return p;
}

// A name or a reference: the object it names now, else nothing.
gfx_picture of_object(word v) {
    gfx_picture p;
    if (int k = gui_object_of_value(v)) p.kind = 4, p.object = k, p.serial = gui_head(k)[H_SERIAL];
    return p;
}

// The object an item names while it is still the same object; 0 otherwise.
int live_object(const gfx_picture& p) {
    // Object numbers are used again, so the number alone could lead to a newer object; the serial
    // must match too.
    if (p.kind != 4) return 0;
    int32_t* h = gui_head(p.object);
    return h && h[H_SERIAL] == p.serial ? p.object : 0;
}

bool dib_size(HGLOBAL dib, int* w, int* h) {
    if (!dib) return false;
    dib_layout l;
    bool ok = dib_layout_of(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &l);
    GlobalUnlock(dib);
    // Written only on success, so the caller's values survive a block that cannot be read.
    if (ok) *w = l.width, *h = l.height;
    return ok;
}

}  // namespace

// An empty numeric value leaves the list empty with has_picture still true. An error comes in
// mid-list, when the items before the bad one are already in d.
void image_pictures_read(word v, gfx_data* d) {
    d->has_picture = true;
    d->pictures.clear();
    if (is_nested(v)) {
        if (pocket_rank(as_pocket(v)) > 1) fail(ERR_RANK, __LINE__);
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) {
            word item = gui_items(v)[i];
            if (is_nested(item)) fail(ERR_DOMAIN, __LINE__);
            if (is_num(item)) {
                if (gui_count(item) != 1) fail(ERR_LENGTH, __LINE__);
                d->pictures.push_back(of_number(gui_num_at(item, 0)));
            } else {
                // An item that names nothing still gets its entry, so positions in the list match
                // those in the value.
                d->pictures.push_back(of_object(item));
            }
        }
        return;
    }
    if (is_num(v)) {
        if (pocket_rank(as_pocket(v)) > 1) fail(ERR_RANK, __LINE__);
        for (uint64_t i = 0, n = gui_count(v); i < n; i++) d->pictures.push_back(of_number(gui_num_at(v, i)));
        return;
    }
    d->pictures.push_back(of_object(v));
}

bool image_picture_size(const gfx_picture& p, int* w, int* h) {
    if (p.kind >= 0 && p.kind <= 3) {
        *w = GetSystemMetrics(SM_CXICON), *h = GetSystemMetrics(SM_CYICON);
        return true;
    }
    int k = live_object(p);
    switch (k ? gui_class_of(k) : -1) {
        case GC_ICON: *w = GetSystemMetrics(SM_CXICON), *h = GetSystemMetrics(SM_CYICON); return true;
        case GC_BITMAP:
            // A Bitmap without a readable picture still counts as a picture, 0 by 0.
            if (!dib_size(image_object_dib(k), w, h)) *w = *h = 0;
            return true;
        case GC_METAFILE: *w = *h = METAFILE_NATURAL; return true;
        default: return false;
    }
}

void image_picture_item(const gfx_picture& p, HDC dc, RECT r, int parent) {
    if (p.kind >= 0 && p.kind <= 3) {
        static const unsigned ids[4] = {IDI_ASTERISK, IDI_EXCLAMATION, IDI_HAND, IDI_QUESTION};
        // LoadIconW gives a shared icon, which is not destroyed here; zero width and height
        // without DI_DEFAULTSIZE draw it at its real size.
        if (HICON icon = LoadIconW(0, MAKEINTRESOURCEW(ids[p.kind])))
            DrawIconEx(dc, r.left, r.top, icon, 0, 0, 0, 0, DI_NORMAL);
        return;
    }
    int k = live_object(p);
    if (!k) return;
    int cls = gui_class_of(k), w = 0, h = 0;
    if (!image_picture_size(p, &w, &h)) return;
    // an Icon at its own size is drawn as it is, anything else scaled to the rectangle
    bool own = cls == GC_ICON && r.right - r.left == w && r.bottom - r.top == h;
    // No brush for a Metafile or an unscaled Icon, so no background is filled in behind them.
    HBRUSH brush = cls == GC_METAFILE || own ? 0 : gui_background_brush(parent, 0);
    gfx_draw_picture(dc, r, k, own ? PICTURE_NORMAL : PICTURE_SCALE, brush, false);
    if (brush) DeleteObject(brush);
}

int gfx_draw_picture(HDC dc, RECT r, int k, int mode, HBRUSH brush, bool printer) {
    (void)printer;   // the picture drawers are device-independent already
    switch (gui_class_of(k)) {
        case GC_BITMAP: {
            HGLOBAL dib = image_object_dib(k);
            if (!dib) return 0;
            // CLR_INVALID means no key colour, and stays when MaskCol is absent or empty.
            COLORREF key = CLR_INVALID;
            if (word v = gui_other_value(k, ID_MASKCOL); v && gui_count(v)) gui_colour_from_value(v, &key);
            if (!picture_draw_bitmap(dc, r, dib, mode, brush, key) && brush && dc) FillRect(dc, &r, brush);
            return 1;
        }
        case GC_ICON: {
            HGLOBAL dib = image_object_dib(k);
            if (!dib) return 0;
            picture_draw_icon(dc, r, dib, image_object_mask(k), mode, brush);
            return 1;
        }
        case GC_METAFILE:
            if (!metafile_draw_in_rect_hook) return 0;
            if (brush && dc) FillRect(dc, &r, brush);
            if (dc && !(mode & PICTURE_NOTHING)) metafile_draw_in_rect_hook(k, dc, r);
            return 1;
        default: return 0;
    }
}
