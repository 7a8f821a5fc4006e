// Picture fills and picture markers of graphical objects, drawn from the
// named Bitmap's, Icon's or Metafile's picture on the layer's surfaces.
// Tiles start at multiples of the picture's size, so that neighbouring
// shapes filled with one picture meet seamlessly.
#include "gfx_pattern.h"

#include <algorithm>
#include <cmath>

#include "../platform/gdi/gdi_icons.h"
#include "../platform/gdi/gdi_shapes.h"
#include "../platform/imaging/dib.h"
#include "gfx_objects.h"
#include "gui_model.h"
#include "image_object.h"
#include "image_objects.h"
#include "picture_draw.h"

namespace {

int class_of(int n) { return n && gui_head(n) ? gui_head(n)[H_CLASS] : -1; }

bool has_mask_colour(int n) {
    static const int id = gfx_id(u"MaskCol");
    word v = id >= 0 ? gui_other_value(n, id) : 0;
    if (!v || !gui_count(v)) return false;
    return !(gui_count(v) == 1 && !gui_is_text(v) && gui_num_at(v, 0) == 0);
}

bool deep_picture(int bitmap) {
    HGLOBAL dib = image_object_dib(bitmap);
    if (!dib) return false;
    dib_layout l;
    bool deep = dib_layout_of(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &l) && l.bpp == 32;
    GlobalUnlock(dib);
    return deep;
}

int rnd(double v) { return int(v < 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5)); }

// The multiple of step at or before v.
int tile_start(int v, int step) { return v - ((v % step) + step) % step; }

}  // namespace

void gfx_pattern_fill(HDC dc, HRGN shape, int object) {
    if (!dc || !shape) return;
    if (class_of(object) == GFX_ICON) {
        // an icon tiles at its own size
        HICON icon = image_object_icon(object);
        if (!icon) return;
        RECT box;
        if (GetRgnBox(shape, &box) == NULLREGION) return;
        int cx = GetSystemMetrics(SM_CXICON), cy = GetSystemMetrics(SM_CYICON);
        if (cx < 1 || cy < 1) return;
        SelectClipRgn(dc, shape);
        for (int y = tile_start(box.top, cy); y < box.bottom; y += cy)
            for (int x = tile_start(box.left, cx); x < box.right; x += cx) DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL);
        SelectClipRgn(dc, 0);
        return;
    }
    if (class_of(object) == GFX_METAFILE) {
        // the metafile's picture over the shape's box, clipped to the shape
        RECT box;
        if (GetRgnBox(shape, &box) == NULLREGION) return;
        SelectClipRgn(dc, shape);
        gfx_draw_picture(dc, box, object, PICTURE_TILE, 0, false);
        SelectClipRgn(dc, 0);
        return;
    }
    if (class_of(object) != GFX_BITMAP) return;
    HBITMAP pic = bitmap_object_surface(object);
    if (!pic) return;
    int w = 0, h = 0;
    gdi_bitmap_pixels(pic, &w, &h);
    if (w == 8 && h == 8 && !has_mask_colour(object)) {
        HBRUSH b = CreatePatternBrush(pic);
        if (b) FillRgn(dc, shape, b), DeleteObject(b);
    } else if (w > 0 && h > 0) {
        // tiled as the picture drawer tiles, its MaskCol left clear
        RECT box;
        if (GetRgnBox(shape, &box) != NULLREGION) {
            SelectClipRgn(dc, shape);
            gfx_draw_picture(dc, box, object, PICTURE_TILE, 0, false);
            SelectClipRgn(dc, 0);
        }
    }
    DeleteObject(pic);
}

bool gfx_picture_marker(HDC dc, int object, double x, double y, double* half_w, double* half_h) {
    if (class_of(object) == GFX_ICON) {
        HICON icon = image_object_icon(object);
        if (!icon) return false;
        *half_w = GetSystemMetrics(SM_CXICON) / 2.0, *half_h = GetSystemMetrics(SM_CYICON) / 2.0;
        if (dc) DrawIconEx(dc, rnd(x - *half_w), rnd(y - *half_h), icon, 0, 0, 0, 0, DI_NORMAL);
        return true;
    }
    if (class_of(object) != GFX_BITMAP) return false;
    HBITMAP pic = bitmap_object_surface(object);
    if (!pic) return false;
    int w = 0, h = 0;
    gdi_bitmap_pixels(pic, &w, &h);
    *half_w = w / 2.0, *half_h = h / 2.0;
    if (dc) {
        HDC src = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(src, pic);
        int cw = std::min(rnd(2 * *half_w), w), ch = std::min(rnd(2 * *half_h), h);
        int at_x = int(x - std::trunc(*half_w)), at_y = int(y - std::trunc(*half_h));
        // a 32-bit picture is blended by its own alpha
        if (deep_picture(object))
            AlphaBlend(dc, at_x, at_y, cw, ch, src, 0, 0, cw, ch, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        else
            BitBlt(dc, at_x, at_y, cw, ch, src, 0, 0, SRCCOPY);
        SelectObject(src, old);
        DeleteDC(src);
    }
    DeleteObject(pic);
    return true;
}
