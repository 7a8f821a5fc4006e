// Packed-DIB colour services of the development tools.
#include "dib_helpers.h"

#include <cstdio>

#include "../platform/dialogs/dialog_box.h"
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
