// Packed-DIB colour services of the development tools.
#include "dib_helpers.h"
#include "../platform/comctl/imagelist_model.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "../platform/dialogs/dialog_box.h"
#include "../platform/gdi/gdi_icons.h"
#include "../platform/imaging/dib.h"
#include "../platform/windows/winapi.h"
#include "visual_styles.h"

namespace {

struct greys {
    COLORREF shadow, face, light, text;
    bool keep_black_white;
};

// The new colour of one BGR triple, or -1 when it stays.
int64_t recoloured(const uint8_t* bgr, const greys& g) {
    uint8_t b = bgr[0], gr = bgr[1], r = bgr[2];
    if (b != gr || gr != r) return -1;
    if (r == 0x80) return g.shadow;
    if (r == 0xC0 || r == 0xBF) return g.face;
    if (g.keep_black_white) return -1;
    if (r == 0xFF) return g.light;
    if (r == 0x00) return g.text;
    return -1;
}

void put(uint8_t* bgr, COLORREF c) {
    bgr[0] = uint8_t(c >> 16);
    bgr[1] = uint8_t(c >> 8);
    bgr[2] = uint8_t(c);
}

// The part a recolouring changes (the colour table, else the pixel rows),
// kept aside to be put back after a drawing.
struct recolour_aside {
    uint8_t* at = nullptr;
    std::vector<uint8_t> saved;
    recolour_aside(uint8_t* dib, size_t bytes, int type) {
        dib_layout l;
        if (!type || !dib_layout_of(dib, bytes, &l)) return;
        at = l.colours ? dib + l.header : dib + l.bits_offset;
        size_t n = l.colours ? size_t(l.colours) * 4 : bytes - l.bits_offset;
        saved.assign(at, at + n);
        dib_recolour_3d(dib, bytes, type);
    }
    ~recolour_aside() {
        if (at) memcpy(at, saved.data(), saved.size());
    }
};

// The header with its table as a BITMAPINFO, and the rows.
const BITMAPINFO* info_of(const uint8_t* dib) { return reinterpret_cast<const BITMAPINFO*>(dib); }

// The standard table of a depth a device bitmap has none of: black and
// white, the 16 VGA colours, or those with a 6 × 6 × 6 cube and greys.
void standard_table(uint8_t* table, int entries) {
    static const uint32_t vga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080, 0x008080, 0xC0C0C0,
                                     0x808080, 0xFF0000, 0x00FF00, 0xFFFF00, 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    std::vector<uint32_t> c;   // 0xRRGGBB
    if (entries == 2) c = {0x000000, 0xFFFFFF};
    else c.assign(vga, vga + 16);
    for (int r = 0; entries == 256 && r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++) c.push_back(uint32_t(r * 51) << 16 | uint32_t(g * 51) << 8 | uint32_t(b * 51));
    for (int k = 0; entries == 256 && c.size() < 256; k++) c.push_back(uint32_t(8 + 10 * k) * 0x010101u);
    for (int i = 0; i < entries; i++) {
        table[4 * i] = uint8_t(c[size_t(i)]), table[4 * i + 1] = uint8_t(c[size_t(i)] >> 8);
        table[4 * i + 2] = uint8_t(c[size_t(i)] >> 16), table[4 * i + 3] = 0;
    }
}

}  // namespace

COLORREF dib_recolour_3d(uint8_t* dib, size_t bytes, int type) {
    if (type == 0) return GetSysColor(COLOR_BTNTEXT);
    greys g{GetSysColor(COLOR_BTNSHADOW), GetSysColor(type == 2 ? COLOR_BTNHIGHLIGHT : COLOR_BTNFACE),
            GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNTEXT), type == 3};
    dib_layout l;
    if (!dib || !dib_layout_of(dib, bytes, &l)) return g.face;
    if (l.colours) {
        uint8_t* table = dib + l.header;
        for (uint32_t i = 0; i < l.colours; i++) {
            int64_t c = recoloured(table + 4 * i, g);
            if (c >= 0) put(table + 4 * i, COLORREF(c));
        }
        return g.face;
    }
    if ((l.bpp != 24 && l.bpp != 32) || l.compression != BI_RGB) return g.face;
    size_t step = size_t(l.bpp / 8);
    for (int y = 0; y < l.height; y++) {
        uint8_t* row = dib + l.bits_offset + size_t(y) * l.row_bytes;
        for (int x = 0; x < l.width; x++) {
            int64_t c = recoloured(row + size_t(x) * step, g);
            if (c >= 0) put(row + size_t(x) * step, COLORREF(c));
        }
    }
    return g.face;
}

int dib_palette_entries(int bit_count) {
    switch (bit_count) {
        case 0: case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

int palette_entries_for_depth(int depth) {
    switch (depth) {
        case 2: return 4;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

int palette_entries_rounded(int count) {
    if (count < 2) return 2;
    if (count <= 15) return 16;
    if (count <= 255) return 256;
    return 0;
}

int bits_for_palette_entries(int entries) {
    if (entries >= 0 && entries <= 2) return 1;
    if (entries == 8 || entries == 16) return 4;
    if (entries == 256) return 8;
    return 0;
}

int row_pad_bytes(int width, int bit_count) {
    size_t whole = (size_t(width) * size_t(bit_count) + 7) / 8;
    return int(dib_row_bytes(width, bit_count) - whole);
}

int palette_find_or_add(uint32_t* table, int* count, int red, int green, int blue) {
    uint32_t want = uint32_t(blue & 0xFF) | uint32_t(green & 0xFF) << 8 | uint32_t(red & 0xFF) << 16;
    for (int i = 0; i < *count; i++)
        if ((table[i] & 0xFFFFFF) == want) return i;
    if (*count >= 256) return -1;
    table[*count] = want;
    return (*count)++;
}

int dib_get_colours(const uint8_t* dib, size_t bytes, COLORREF* out) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l)) return 0;
    int n = int(l.colours < 256 ? l.colours : 256);
    const uint8_t* t = dib + l.header;
    for (int i = 0; i < n; i++) out[i] = RGB(t[4 * i + 2], t[4 * i + 1], t[4 * i]);
    return n;
}

int dib_set_colours(uint8_t* dib, size_t bytes, const COLORREF* colours) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l)) return 0;
    int n = int(l.colours < 256 ? l.colours : 256);
    for (int i = 0; i < n; i++) {
        uint8_t* e = dib + l.header + 4 * size_t(i);
        put(e, colours[i]);
        e[3] = 0;
    }
    return n;
}

void dib_set_colour(uint8_t* dib, size_t bytes, int index, COLORREF colour) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l) || index < 0 || uint32_t(index) >= l.colours) return;
    uint8_t* e = dib + l.header + 4 * size_t(index);
    put(e, colour);
    e[3] = 0;
}

int64_t dib_pixel_colour(const uint8_t* dib, size_t bytes, int column, int row) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l) || (l.bpp != 4 && l.bpp != 8) || l.compression != BI_RGB) return -1;
    if (column < 0 || row < 0 || column >= l.width || row >= l.height) return -1;
    int stored = l.top_down ? row : l.height - 1 - row;
    const uint8_t* line = dib + l.bits_offset + size_t(stored) * l.row_bytes;
    unsigned index = l.bpp == 8 ? line[column] : (line[column / 2] >> (column % 2 ? 0 : 4)) & 15;
    if (index >= l.colours) return -1;
    const uint8_t* e = dib + l.header + 4 * size_t(index);
    return int64_t(RGB(e[2], e[1], e[0]));
}

bool file_is_icon(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return false;
    uint8_t head[6] = {0, 0, 0, 0, 0, 0};
    size_t got = fread(head, 1, 6, f);
    fclose(f);
    return got == 6 && head[2] == 1 && head[3] == 0;
}

size_t dib_image_size(const uint8_t* dib, size_t bytes) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l)) return 0;
    uint32_t stated = reinterpret_cast<const BITMAPINFOHEADER*>(dib)->biSizeImage;
    return stated ? stated : size_t(l.height) * l.row_bytes;
}

HGLOBAL dib_from_rgba(int width, int height, const uint8_t* rows, bool premultiply) {
    HGLOBAL h = dib_alloc(width, height, 32, 0);
    if (!h) return 0;
    uint8_t* d = static_cast<uint8_t*>(GlobalLock(h));
    uint8_t* bits = d + 40;
    size_t row = size_t(width) * 4;
    for (int y = 0; y < height; y++) {
        const uint8_t* from = rows + size_t(y) * row;
        uint8_t* to = bits + size_t(height - 1 - y) * row;   // bottom row first
        for (int x = 0; x < width; x++) {
            const uint8_t* p = from + 4 * x;
            uint8_t* q = to + 4 * x;
            for (int c = 0; c < 3; c++) q[c] = premultiply ? uint8_t(p[c] * p[3] / 255) : p[c];
            q[3] = p[3];
        }
    }
    GlobalUnlock(h);
    return h;
}

bool alpha_bitmaps_usable() {
    HDC screen = GetDC(0);
    int bits = GetDeviceCaps(screen, BITSPIXEL);
    ReleaseDC(0, screen);
    return gui_styles_active() && bits >= 32;
}

const char16_t* themed_bitmap_name(const char16_t* name, bool alpha_usable) {
    if (!alpha_usable || !name || uintptr_t(name) < 0x10000) return name;   // a number stays a number
    auto same = [](const char16_t* a, const char* b) {
        for (; *a && *b; a++, b++) {
            char16_t c = *a >= u'a' && *a <= u'z' ? char16_t(*a - 32) : *a;
            if (c != char16_t(*b)) return false;
        }
        return !*a && !*b;
    };
    if (same(name, "TB_NORMAL") || same(name, "TB_HOT") || same(name, "TB_INACTIVE")) return u"TB_NORMAL_THEME";
    if (same(name, "BM_TRACE")) return u"BM_TRACE_THEME";
    return name;
}

void bitmap_bits_normalise(BITMAP* bm) {
    int bits = bm->bmPlanes != 1 ? bm->bmPlanes : bm->bmBitsPixel;
    if (bits <= 1) bits = 1;
    else if (bits <= 4) bits = 4;
    else if (bits <= 8) bits = 8;
    bm->bmBitsPixel = uint16_t(bits);
    bm->bmPlanes = 1;
}

HGLOBAL dib_from_bitmap(HDC dc, HBITMAP bmp) {
    BITMAP bm;
    if (GetObjectW(bmp, int(sizeof bm), &bm) != int(sizeof bm)) return 0;
    bitmap_bits_normalise(&bm);
    return dib_from_bitmap_info(dc, bmp, &bm);
}

HGLOBAL dib_from_bitmap_info(HDC dc, HBITMAP bmp, const BITMAP* bm) {
    int bits = bm->bmBitsPixel;
    int entries = dib_palette_entries(bits);
    HGLOBAL h = dib_alloc(bm->bmWidth, bm->bmHeight, bits, uint32_t(entries));
    if (!h) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(h));
    standard_table(d + 40, entries);
    HDC use = dc ? dc : GetDC(0);
    auto* info = reinterpret_cast<BITMAPINFO*>(d);
    int lines = GetDIBits(use, bmp, 0, unsigned(bm->bmHeight), d + 40 + 4 * size_t(entries), info, DIB_RGB_COLORS);
    if (!dc) ReleaseDC(0, use);
    GlobalUnlock(h);
    if (lines != bm->bmHeight) {
        GlobalFree(h);
        return 0;
    }
    return h;
}

HPALETTE dib_create_palette(const uint8_t* dib, size_t bytes) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l) || !l.colours) return 0;
    std::vector<uint8_t> block(4 + 4 * size_t(l.colours));
    auto* lp = reinterpret_cast<LOGPALETTE*>(block.data());
    lp->palVersion = 0x300;
    lp->palNumEntries = uint16_t(l.colours);
    const uint8_t* t = dib + l.header;
    for (uint32_t i = 0; i < l.colours; i++) lp->palPalEntry[i] = {t[4 * i + 2], t[4 * i + 1], t[4 * i], 0};
    return CreatePalette(lp);
}

bool dib_to_ddb(HDC dc, const uint8_t* dib, size_t bytes, HBITMAP* bitmap, HPALETTE* palette) {
    dib_layout l;
    if (bitmap) *bitmap = 0;
    if (palette) *palette = 0;
    if (!dib_layout_of(dib, bytes, &l)) return !bitmap;
    HDC use = dc ? dc : GetDC(0);
    HPALETTE made = palette ? dib_create_palette(dib, bytes) : 0;
    if (palette) *palette = made;
    bool ok = true;
    if (bitmap) {
        HPALETTE old = 0;
        if (made) {
            old = SelectPalette(use, made, 0);
            RealizePalette(use);
        }
        auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(dib);
        *bitmap = CreateDIBitmap(use, hd, hd->biWidth || hd->biHeight ? CBM_INIT : 0, dib + l.bits_offset,
                                 info_of(dib), DIB_RGB_COLORS);
        ok = *bitmap != 0;
        if (made) SelectPalette(use, old, 0);
    }
    if (!dc) ReleaseDC(0, use);
    return ok;
}

bool dib_to_ddb_recoloured(HDC dc, const uint8_t* dib, size_t bytes, HBITMAP* bitmap, int recolour) {
    if (!recolour) return dib_to_ddb(dc, dib, bytes, bitmap, nullptr);
    std::vector<uint8_t> copy(dib, dib + bytes);
    dib_recolour_3d(copy.data(), copy.size(), recolour);
    return dib_to_ddb(dc, copy.data(), copy.size(), bitmap, nullptr);
}

HBRUSH dib_pattern_brush(uint8_t* dib, size_t bytes, int recolour) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l) || l.width != 8 || l.height != 8) return 0;
    recolour_aside aside(dib, bytes, recolour);
    return CreateDIBPatternBrushPt(dib, DIB_RGB_COLORS);
}

int dib_draw(HDC dc, uint8_t* dib, size_t bytes, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
             int recolour) {
    dib_layout l;
    if (!dib_layout_of(dib, bytes, &l)) return 0;
    recolour_aside aside(dib, bytes, recolour);
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    int r;
    if (l.bpp == 32) {
        // through a bitmap of the destination's size, then blended by its alpha
        HDC m = CreateCompatibleDC(dc);
        HBITMAP b = CreateCompatibleBitmap(dc, w, h);
        HGDIOBJ old = b ? SelectObject(m, b) : 0;
        r = old ? StretchDIBits(m, 0, 0, w, h, sx, sy, sw, sh, dib + l.bits_offset, info_of(dib), DIB_RGB_COLORS,
                                SRCCOPY)
                : 0;
        if (r) AlphaBlend(dc, x, y, w, h, m, 0, 0, w, h, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA});
        if (old) SelectObject(m, old);
        if (b) DeleteObject(b);
        DeleteDC(m);
    } else {
        r = StretchDIBits(dc, x, y, w, h, sx, sy, sw, sh, dib + l.bits_offset, info_of(dib), DIB_RGB_COLORS,
                          SRCCOPY);
    }
    SetStretchBltMode(dc, mode);
    return r;
}

int draw_masked_dib(HDC dc, uint8_t* dib, size_t bytes, int x, int y, int w, int h, int sx, int sy, int sw, int sh,
                    int recolour, int64_t transparent) {
    if (transparent < 0) return dib_draw(dc, dib, bytes, x, y, w, h, sx, sy, sw, sh, recolour);
    dib_layout l;
    HBITMAP b = 0;
    if (!dib_layout_of(dib, bytes, &l) || !dib_to_ddb_recoloured(dc, dib, bytes, &b, recolour) || !b) return 0;
    HIMAGELIST list = ImageList_Create(l.width, l.height, ILC_COLORDDB | ILC_MASK, 1, 0);
    int drawn = 0;
    if (list && ImageList_AddMasked(list, b, COLORREF(transparent)) == 0)
        drawn = imagelist_draw_clipped(list, 0, dc, x - sx, y - sy, RECT{x, y, x + w, y + h});
    if (list) ImageList_Destroy(list);
    DeleteObject(b);
    return drawn;
}

bool dib_normalise(HGLOBAL* handle) {
    if (!handle || !*handle) return false;
    auto* p = static_cast<const uint8_t*>(GlobalLock(*handle));
    dib_layout l;
    bool ok = p && dib_layout_of(p, GlobalSize(*handle), &l);
    size_t n = GlobalSize(*handle);
    HGLOBAL plain = ok && l.compression != BI_RGB ? dib_decompress(p, n) : 0;
    // bit fields go through a device bitmap, read back at their depth
    HBITMAP b = 0;
    if (ok && !plain && l.compression == BI_BITFIELDS && dib_to_ddb(0, p, n, &b, nullptr) && b) {
        BITMAP bm{};
        GetObjectW(b, sizeof bm, &bm);
        bm.bmBitsPixel = uint16_t(l.bpp);
        plain = dib_from_bitmap_info(0, b, &bm);
        DeleteObject(b);
    }
    GlobalUnlock(*handle);
    if (!ok) return false;
    if (l.compression == BI_RGB) return true;
    if (!plain) return false;
    GlobalFree(*handle);
    *handle = plain;
    return true;
}

int blit_alpha(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop,
               bool alpha) {
    if (rop == SRCCOPY && alpha &&
        AlphaBlend(dst, x, y, w, h, src, sx, sy, sw, sh, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}))
        return 1;
    if (w == sw && h == sh) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
    return StretchBlt(dst, x, y, w, h, src, sx, sy, sw, sh, rop);
}

int draw_icon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, 0, DI_NORMAL); }

SIZE icon_size(HICON icon) {
    SIZE s{GetSystemMetrics(SM_CXICON), GetSystemMetrics(SM_CYICON)};
    ICONINFO ii{};
    if (!GetIconInfo(icon, &ii)) return s;
    BITMAP bm;
    if (ii.hbmColor && GetObjectW(ii.hbmColor, int(sizeof bm), &bm) == int(sizeof bm)) s = {bm.bmWidth, bm.bmHeight};
    if (ii.hbmColor) DeleteObject(ii.hbmColor);
    if (ii.hbmMask) DeleteObject(ii.hbmMask);
    return s;
}
