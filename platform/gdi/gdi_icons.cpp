// Icon records: copies of the colour and mask pixels with the hot spot. The
// four standard icons (application, hand, question, exclamation and its
// asterisk twin) are drawn once here as simple 32 × 32 pictures.
#include "gdi_icons.h"

#include <map>
#include <string>
#include <vector>

#include "../resources/resources.h"

namespace {

// Both vectors hold w × h entries in the same row order, so one index y * w + x serves for the
// colour and the mask of a pixel.
struct icon_rec {
    bool cursor;
    int w, h;
    uint32_t hot_x, hot_y;
    std::vector<uint32_t> colour;   // 0xAARRGGBB, top row first
    std::vector<uint8_t> clear;     // 1 where the screen shows through
};
std::map<HANDLE, icon_rec> icons;   // by handle, made here (their handles carry no record)
std::map<HANDLE, icon_rec> standard;   // pictures of the resources module's standard icons

// The picture is drawn at the first request for a handle and kept in the map, whose entries do not
// move, so the returned pointer stays good while others are added. A handle whose resource name is
// none of those below gives null.
const icon_rec* standard_picture(HICON h) {
    auto it = standard.find(h);
    if (it != standard.end()) return &it->second;
    std::u16string name = platform_resource_name(h);
    uint32_t fill;
    if (name == u"#32512" || name == u"#32517") fill = 0xFF3060C0;        // application
    else if (name == u"#32513") fill = 0xFFD02020;                         // hand
    else if (name == u"#32514" || name == u"#32516") fill = 0xFF2050E0;    // question, asterisk
    else if (name == u"#32515") fill = 0xFFF0C020;                         // exclamation
    else return nullptr;
    // Starts black and wholly clear, with the hot spot in the middle; the loop then makes only the
    // disc's pixels opaque.
    icon_rec r{false, 32, 32, 16, 16, std::vector<uint32_t>(1024, 0xFF000000), std::vector<uint8_t>(1024, 1)};
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            // The centre lies between pixels 15 and 16, so distances are doubled to stay whole
            // numbers: a radius of 15 becomes 30. In row 15 dy is -1; x = 1 gives 841 + 1, within
            // 900, and x = 0 gives 961 + 1, outside, so the row runs from 1 to 30.
            int dx = 2 * x - 31, dy = 2 * y - 31;
            if (dx * dx + dy * dy <= 30 * 30) r.colour[size_t(y * 32 + x)] = fill, r.clear[size_t(y * 32 + x)] = 0;
        }
    return &(standard[h] = r);
}

const icon_rec* record_of(HICON h) {
    auto it = icons.find(h);
    return it != icons.end() ? &it->second : standard_picture(h);
}

HBITMAP bitmap_of(const std::vector<uint32_t>& px, int w, int h) { return CreateBitmap(w, h, 1, 32, px.data()); }

}  // namespace

// The mask is required and sets the size; a colour bitmap must match it exactly, or no icon is
// made.
HICON CreateIconIndirect(const ICONINFO* info) {
    if (!info || !info->hbmMask) return 0;
    int mw, mh;
    const std::vector<uint32_t>* mask = gdi_bitmap_pixels(info->hbmMask, &mw, &mh);
    if (!mask) return 0;
    icon_rec r{!info->fIcon, mw, mh, info->xHotspot, info->yHotspot, {}, {}};
    if (info->hbmColor) {
        int cw, ch;
        const std::vector<uint32_t>* c = gdi_bitmap_pixels(info->hbmColor, &cw, &ch);
        if (!c || cw != mw || ch != mh) return 0;
        r.colour = *c;
    } else {
        // monochrome: the upper half is the mask, the lower half the picture
        if (mh < 2) return 0;
        // A 32 × 64 mask gives a 32 × 32 icon whose picture is entries 1024 to 2047. An odd last
        // row belongs to neither half.
        r.h = mh / 2;
        r.colour.assign(mask->begin() + long(size_t(r.w) * size_t(r.h)), mask->begin() + long(size_t(r.w) * size_t(2 * r.h)));
    }
    r.clear.resize(size_t(r.w) * size_t(r.h));
    // Anything but black in the mask is clear, whatever its top byte. The loop runs over the
    // icon's size, so for a monochrome icon it reads the upper half alone.
    for (size_t i = 0; i < r.clear.size(); i++) r.clear[i] = ((*mask)[i] & 0xFFFFFF) != 0;
    HANDLE h = handle_new(r.cursor ? HK_CURSOR : HK_ICON, nullptr);
    if (h) icons[h] = r;
    return h;
}

int GetIconInfo(HICON icon, ICONINFO* info) {
    const icon_rec* r = record_of(icon);
    if (!r || !info) return 0;
    std::vector<uint32_t> mask(r->clear.size());
    // The reverse of the reading in CreateIconIndirect: white for clear, black for opaque, so an
    // icon made from these bitmaps has the same mask.
    for (size_t i = 0; i < mask.size(); i++) mask[i] = r->clear[i] ? 0xFFFFFFFF : 0xFF000000;
    info->fIcon = !r->cursor;
    info->xHotspot = r->hot_x, info->yHotspot = r->hot_y;
    info->hbmMask = bitmap_of(mask, r->w, r->h);
    info->hbmColor = bitmap_of(r->colour, r->w, r->h);
    return 1;
}

int DrawIconEx(HDC dc, int x, int y, HICON icon, int w, int h, unsigned, HBRUSH brush, unsigned flags) {
    const icon_rec* r = record_of(icon);
    if (!r || !dc) return 0;
    if (w <= 0) w = r->w;
    if (h <= 0) h = r->h;
    if (brush) {
        RECT box{x, y, x + w, y + h};
        FillRect(dc, &box, brush);
    }
    for (int row = 0; row < h; row++)
        for (int col = 0; col < w; col++) {
            // Nearest source pixel: 32 columns drawn 64 wide take source column 2 for col 5, and
            // drawn 16 wide take column 10. The products are 64-bit so that large targets do not
            // overflow, and col < w keeps the result below r->w.
            size_t i = size_t(int64_t(row) * r->h / h) * size_t(r->w) + size_t(int64_t(col) * r->w / w);
            bool clear = r->clear[i];
            // With DI_IMAGE a clear pixel is left alone and shows the screen or the brush's fill.
            // DI_MASK paints black and white just when it comes without DI_IMAGE, so DI_NORMAL
            // draws the masked picture.
            if ((flags & DI_IMAGE) && !clear) {
                uint32_t p = r->colour[i];
                SetPixel(dc, x + col, y + row, RGB(int(p >> 16 & 255), int(p >> 8 & 255), int(p & 255)));
            } else if ((flags & DI_MASK) && !(flags & DI_IMAGE)) {
                SetPixel(dc, x + col, y + row, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
            }
        }
    return 1;
}

// False for a handle that is not in the map, the standard icons included, and then nothing is
// freed.
bool gdi_icon_destroy(HANDLE icon) {
    auto it = icons.find(icon);
    if (it == icons.end()) return false;
    icons.erase(it);
    handle_free(icon);
    return true;
}
