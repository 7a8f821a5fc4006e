// Image lists by handle and the drag image.
#include "imagelist_model.h"

#include <vector>

#include "../handles/handles.h"
#include "../windows/controls.h"

namespace {

// One list behind an HIMAGELIST. It owns its bitmaps, and pictures and masks must stay the same
// length, since one index is used for both.
struct image_list {
    int cx, cy;
    unsigned flags;
    std::vector<HBITMAP> pictures;
    std::vector<std::vector<bool>> masks;  // per picture, row by row: transparent; empty when opaque
};

image_list* list_of(HIMAGELIST h) { return static_cast<image_list*>(handle_record(h, HK_IMAGELIST)); }

// A copy of a w×h block of the source at x.
HBITMAP copy_block(HBITMAP source, int x, int w, int h) {
    HDC from = CreateCompatibleDC(0), to = CreateCompatibleDC(0);
    HBITMAP out = CreateCompatibleBitmap(0, w, h);
    HGDIOBJ a = SelectObject(from, source), b = SelectObject(to, out);
    BitBlt(to, 0, 0, w, h, from, x, 0, SRCCOPY);
    SelectObject(from, a);
    SelectObject(to, b);
    DeleteDC(from);
    DeleteDC(to);
    return out;
}

// The state of the single drag, shared by all the drag functions. The picture is the drag's own
// copy, freed by ImageList_EndDrag; the default values mean that nothing is dragged.
struct drag_image {
    bool dragging = false, shown = false;
    HWND lock = 0;
    POINT point{0, 0};  // the hot spot's place in the lock window
    POINT hotspot{0, 0};
    int cx = 0, cy = 0;
    HBITMAP picture = 0;
};
drag_image drag;

}  // namespace

HIMAGELIST ImageList_Create(int cx, int cy, unsigned flags, int initial, int) {
    if (cx <= 0 || cy <= 0 || initial < 0) return 0;
    image_list* l = new image_list{cx, cy, flags, {}};
    l->pictures.reserve(size_t(initial));
    HIMAGELIST h = handle_new(HK_IMAGELIST, l);
    // Without a handle nothing else can reach the record, so it is freed here.
    if (!h) delete l;
    return h;
}

int ImageList_Destroy(HIMAGELIST h) {
    image_list* l = list_of(h);
    if (!l) return 0;
    // A bitmap handed out by imagelist_bitmap dies here with its list.
    for (HBITMAP b : l->pictures) DeleteObject(b);
    handle_free(h);
    delete l;
    return 1;
}

int ImageList_GetImageCount(HIMAGELIST h) {
    image_list* l = list_of(h);
    return l ? int(l->pictures.size()) : 0;
}

int ImageList_GetIconSize(HIMAGELIST h, int* cx, int* cy) {
    image_list* l = list_of(h);
    if (!l || !cx || !cy) return 0;
    *cx = l->cx;
    *cy = l->cy;
    return 1;
}

int ImageList_Add(HIMAGELIST h, HBITMAP image, HBITMAP) {
    image_list* l = list_of(h);
    BITMAP info{};
    if (!l || !image || !GetObjectW(image, sizeof info, &info) || info.bmWidth < l->cx) return -1;
    int first = int(l->pictures.size());
    // Only whole pictures are taken: a strip 50 pixels wide in a list of 16 gives three, at x 0,
    // 16 and 32, and its last 2 pixels are dropped.
    for (int x = 0; x + l->cx <= info.bmWidth; x += l->cx) {
        l->pictures.push_back(copy_block(image, x, l->cx, l->cy));
        // An empty mask means opaque and keeps masks in step with pictures.
        l->masks.emplace_back();
    }
    return first;
}

int ImageList_AddMasked(HIMAGELIST h, HBITMAP image, COLORREF transparent) {
    int first = ImageList_Add(h, image, 0);
    image_list* l = list_of(h);
    // The test of first must come before l is used, as l is null for a bad handle. A list made
    // without ILC_MASK keeps the new pictures opaque.
    if (first < 0 || !(l->flags & ILC_MASK)) return first;
    HDC dc = CreateCompatibleDC(0);
    // Earlier pictures keep their masks; the scan starts at the first one just added.
    for (size_t i = size_t(first); i < l->pictures.size(); i++) {
        HGDIOBJ old = SelectObject(dc, l->pictures[i]);
        std::vector<bool>& m = l->masks[i];
        m.assign(size_t(l->cx) * size_t(l->cy), false);
        for (int y = 0; y < l->cy; y++)
            for (int x = 0; x < l->cx; x++) m[size_t(y) * size_t(l->cx) + size_t(x)] = GetPixel(dc, x, y) == transparent;
        SelectObject(dc, old);
    }
    DeleteDC(dc);
    return first;
}

HBITMAP imagelist_bitmap(HIMAGELIST h, int index) {
    image_list* l = list_of(h);
    return l && index >= 0 && size_t(index) < l->pictures.size() ? l->pictures[size_t(index)] : 0;
}

int imagelist_draw_clipped(HIMAGELIST h, int index, HDC dc, int x, int y, const RECT& within) {
    HBITMAP b = imagelist_bitmap(h, index);
    if (!b) return 0;
    image_list* l = list_of(h);
    HDC src = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(src, b);
    // A bitmap was found, so the list exists and the index is in range for masks as well.
    const std::vector<bool>& m = l->masks[size_t(index)];
    for (int py = 0; py < l->cy; py++) {
        int ty = y + py;
        if (ty < within.top || ty >= within.bottom) continue;
        for (int px = 0; px < l->cx; px++) {
            int tx = x + px;
            if (tx < within.left || tx >= within.right) continue;
            if (!m.empty() && m[size_t(py) * size_t(l->cx) + size_t(px)]) continue;
            SetPixel(dc, tx, ty, GetPixel(src, px, py));
        }
    }
    SelectObject(src, old);
    DeleteDC(src);
    return 1;
}

int ImageList_Draw(HIMAGELIST h, int index, HDC dc, int x, int y, unsigned) {
    image_list* l = list_of(h);
    if (!l) return 0;
    // The rectangle is the picture's own area, so nothing is clipped.
    return imagelist_draw_clipped(h, index, dc, x, y, RECT{x, y, x + l->cx, y + l->cy});
}

int ImageList_BeginDrag(HIMAGELIST h, int index, int hot_x, int hot_y) {
    HBITMAP b = imagelist_bitmap(h, index);
    if (!b) return 0;
    // An earlier drag is ended, and its picture freed, only once the new index has proved good; a
    // bad index leaves the current drag alone.
    ImageList_EndDrag();
    image_list* l = list_of(h);
    drag.dragging = true;
    drag.hotspot = POINT{hot_x, hot_y};
    drag.cx = l->cx;
    drag.cy = l->cy;
    drag.picture = copy_block(b, 0, l->cx, l->cy);
    return 1;
}

int ImageList_DragEnter(HWND lock, int x, int y) {
    if (!drag.dragging) return 0;
    drag.lock = lock;
    drag.point = POINT{x, y};
    drag.shown = true;
    return 1;
}

int ImageList_DragMove(int x, int y) {
    if (!drag.dragging) return 0;
    drag.point = POINT{x, y};
    return 1;
}

int ImageList_DragShowNolock(int show) {
    if (!drag.dragging) return 0;
    drag.shown = show != 0;
    return 1;
}

int ImageList_DragLeave(HWND) {
    if (!drag.dragging) return 0;
    // The drag itself goes on with its picture, so a later ImageList_DragEnter can show it over
    // another window.
    drag.shown = false;
    drag.lock = 0;
    return 1;
}

void ImageList_EndDrag() {
    if (drag.picture) DeleteObject(drag.picture);
    drag = drag_image{};
}

HIMAGELIST imagelist_of_label(HWND w, const RECT& r, const char16_t* text, int n) {
    int cx = r.right - r.left, cy = r.bottom - r.top;
    HIMAGELIST h = ImageList_Create(cx, cy, ILC_COLORDDB | ILC_MASK, 1, 0);
    // ImageList_Create also refuses an empty rectangle, so no bitmap of zero size is asked for
    // below.
    if (!h) return 0;
    HDC dc = CreateCompatibleDC(0);
    HBITMAP b = CreateCompatibleBitmap(0, cx, cy);
    HGDIOBJ old = SelectObject(dc, b);
    HGDIOBJ old_font = 0;
    // A window that answers 0 has no font of its own, and the text is drawn in the context's
    // default one.
    if (HFONT f = HFONT(SendMessageW(w, WM_GETFONT, 0, 0))) old_font = SelectObject(dc, f);
    RECT all{0, 0, cx, cy};
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &all, back);
    DeleteObject(back);
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    if (text && n > 0) TextOutW(dc, 2, 1, text, n);
    if (old_font) SelectObject(dc, old_font);
    // The bitmap must leave this context before ImageList_Add selects it into another, since GDI
    // lets a bitmap be in one context at a time. ImageList_Add copies it, so the original is
    // deleted afterwards.
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Add(h, b, 0);
    DeleteObject(b);
    return h;
}

imagelist_drag_info imagelist_drag_state() {
    // The corner is the point less the hot spot: a point of 100, 50 with hot spot 4, 6 puts the
    // picture at 96, 44.
    return imagelist_drag_info{drag.dragging, drag.shown, drag.lock,
                               POINT{drag.point.x - drag.hotspot.x, drag.point.y - drag.hotspot.y},
                               drag.hotspot, drag.cx, drag.cy, drag.picture};
}
