// The conversions between picture arrays and packed bitmaps. The arrays are
// read element by element through their types; the bitmaps live outside the
// workspace, so nothing here moves while a result is filled.
#include "image_arrays.h"

#include <cstring>

#include "elemread.h"
#include "error.h"
#include "gui_model.h"
#include "root.h"

namespace {

bool is_matrix(word v) {
    return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_rank(as_pocket(v)) == 2;
}

// Element i as an integer; *ok false for a value that is not integral.
int64_t element(pocket* p, unsigned type, uint64_t i, bool* ok) {
    const void* d = pocket_data(p);
    if (is_integer_type(type)) return element_int(d, type, i);
    if (type == ET_FLOAT64) {
        double x = static_cast<const double*>(d)[i];
        if (x == x && x >= -9.2e18 && x <= 9.2e18 && x == double(int64_t(x))) return int64_t(x);
    }
    *ok = false;
    return 0;
}

bool numeric_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}

void put_bit(uint8_t* row, int x, int v) {
    if (v) row[x >> 3] |= uint8_t(0x80 >> (x & 7));
}

void write_table(uint8_t* dib, int colours, word cmap) {
    uint8_t* t = dib + 40;
    uint64_t rows = 0, cols = 0;
    image_matrix_shape(cmap, &rows, &cols);
    if (rows && cols == 3) {
        pocket* p = as_pocket(cmap);
        unsigned type = pocket_type(p);
        for (uint64_t i = 0; i < rows && i < uint64_t(colours); i++) {
            bool ok = true;
            t[4 * i + 2] = uint8_t(element(p, type, 3 * i, &ok));
            t[4 * i + 1] = uint8_t(element(p, type, 3 * i + 1, &ok));
            t[4 * i] = uint8_t(element(p, type, 3 * i + 2, &ok));
        }
        return;
    }
    // no CMap: the screen's palette, whose first entries are black and white
    // and the rest the standard sixteen colours, then a grey ramp
    static const uint8_t vga[16][3] = {{0, 0, 0}, {255, 255, 255}, {128, 0, 0}, {0, 128, 0}, {128, 128, 0},
                                       {0, 0, 128}, {128, 0, 128}, {0, 128, 128}, {192, 192, 192}, {128, 128, 128},
                                       {255, 0, 0}, {0, 255, 0}, {255, 255, 0}, {0, 0, 255}, {255, 0, 255},
                                       {0, 255, 255}};
    for (int i = 0; i < colours; i++) {
        uint8_t r, g, b;
        if (i < 16) r = vga[i][0], g = vga[i][1], b = vga[i][2];
        else r = g = b = uint8_t(i);
        t[4 * i + 2] = r, t[4 * i + 1] = g, t[4 * i] = b;
    }
}

}  // namespace

void image_matrix_shape(word v, uint64_t* rows, uint64_t* cols) {
    *rows = *cols = 0;
    if (!is_matrix(v)) return;
    *rows = pocket_shape(as_pocket(v))[0];
    *cols = pocket_shape(as_pocket(v))[1];
}

int image_colours_of_index(int64_t m) { return m <= 1 ? 2 : m <= 15 ? 16 : m <= 255 ? 256 : 0; }

int64_t image_check_bits(word bits, bool limit256) {
    if (!is_matrix(bits)) signal_error(ERR_RANK, 0, 0, "grafx", __LINE__);
    pocket* p = as_pocket(bits);
    unsigned type = pocket_type(p);
    if (type == ET_BOOLEAN) return 1;
    if (!numeric_type(type)) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
    uint64_t n = pocket_element_count(p);
    int64_t top = 0;
    for (uint64_t i = 0; i < n; i++) {
        bool ok = true;
        int64_t v = element(p, type, i, &ok);
        if (!ok || v < 0) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
        if (limit256 ? v > 255 : v > 0xFFFFFF) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
        if (v > top) top = v;
    }
    return top;
}

void image_check_cmap(word cmap, int64_t highest) {
    if (!is_matrix(cmap)) signal_error(ERR_RANK, 0, 0, "grafx", __LINE__);
    pocket* p = as_pocket(cmap);
    if (pocket_shape(p)[1] != 3) signal_error(ERR_LENGTH, 0, 0, "grafx", __LINE__);
    unsigned type = pocket_type(p);
    if (pocket_element_count(p) && !numeric_type(type)) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
    // every index of Bits needs its row
    if (highest >= 1 && pocket_shape(p)[0] < uint64_t(highest) + 1) signal_error(ERR_LENGTH, 0, 0, "grafx", __LINE__);
    uint64_t n = pocket_element_count(p);
    for (uint64_t i = 0; i < n; i++) {
        bool ok = true;
        int64_t v = element(p, type, i, &ok);
        // each component's low byte is taken
        if (!ok) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
    }
}

void image_check_mask(word mask) {
    if (!is_matrix(mask)) signal_error(ERR_RANK, 0, 0, "grafx", __LINE__);
    pocket* p = as_pocket(mask);
    unsigned type = pocket_type(p);
    if (type == ET_BOOLEAN) return;
    if (!numeric_type(type)) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
    uint64_t n = pocket_element_count(p);
    for (uint64_t i = 0; i < n; i++) {
        bool ok = true;
        int64_t v = element(p, type, i, &ok);
        if (!ok || (v != 0 && v != 1)) signal_error(ERR_DOMAIN, 0, 0, "grafx", __LINE__);
    }
}

HGLOBAL image_dib_from_bits(word bits, word cmap, int colours) {
    if (colours != 0 && colours != 2 && colours != 16 && colours != 256)
        signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    uint64_t rows, cols;
    image_matrix_shape(bits, &rows, &cols);
    if (!rows || !cols || rows > 0x7FFFFFFF || cols > 0x7FFFFFFF) return 0;
    pocket* p = as_pocket(bits);
    unsigned type = pocket_type(p);
    // a Boolean picture of two colours is copied as bits; other values of
    // a two-colour count take four bits a pixel
    if (colours == 2 && type != ET_BOOLEAN) colours = 16;
    int bpp = colours == 0 ? 32 : colours == 2 ? 1 : colours == 16 ? 4 : 8;
    HGLOBAL h = dib_alloc(int(cols), int(rows), bpp, uint32_t(colours));
    if (!h) return 0;
    auto* dib = static_cast<uint8_t*>(GlobalLock(h));
    write_table(dib, colours, cmap);
    size_t rb = dib_row_bytes(int(cols), bpp);
    uint8_t* base = dib + 40 + size_t(colours) * 4;
    for (uint64_t r = 0; r < rows; r++) {
        uint8_t* row = base + size_t(rows - 1 - r) * rb;
        uint64_t at = r * cols;
        for (uint64_t x = 0; x < cols; x++) {
            bool ok = true;
            int64_t v = element(p, type, at + x, &ok);
            switch (bpp) {
                case 1: put_bit(row, int(x), int(v & 1)); break;
                case 4: row[x >> 1] |= uint8_t((x & 1) ? (v & 15) : (v & 15) << 4); break;
                case 8: row[x] = uint8_t(v); break;
                default: memcpy(row + 4 * x, &v, 4); break;
            }
        }
    }
    GlobalUnlock(h);
    return h;
}

HGLOBAL image_dib_from_cbits(word cbits) {
    uint64_t rows, cols;
    image_matrix_shape(cbits, &rows, &cols);
    pocket* p = is_pocket_word(cbits) ? as_pocket(cbits) : nullptr;
    unsigned type = p ? pocket_type(p) : ET_NESTED;
    if (type != ET_BOOLEAN && type != ET_INT8 && type != ET_INT16 && type != ET_INT32) {
        // integral floats stand for integers
        bool integral = type == ET_FLOAT64 || type == ET_INT64;
        for (uint64_t i = 0; integral && i < rows * cols; i++) element(p, type, i, &integral);
        if (!integral) signal_error(ERR_DOMAIN, 0, 0, "bitmaps", __LINE__);
    }
    if (!rows || !cols || rows > 0x7FFFFFFF || cols > 0x7FFFFFFF) return 0;
    HGLOBAL h = dib_alloc(int(cols), int(rows), 24, 0);
    if (!h) return 0;
    auto* dib = static_cast<uint8_t*>(GlobalLock(h));
    size_t rb = dib_row_bytes(int(cols), 24);
    for (uint64_t r = 0; r < rows; r++) {
        uint8_t* row = dib + 40 + size_t(rows - 1 - r) * rb;
        uint64_t at = r * cols;
        if (type == ET_INT32) {
            const int32_t* s = static_cast<const int32_t*>(pocket_data(p)) + at;
            for (uint64_t x = 0; x < cols; x++) {
                uint32_t v = uint32_t(s[x]);
                row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16);
            }
            continue;
        }
        for (uint64_t x = 0; x < cols; x++) {
            bool ok = true;
            auto v = uint32_t(element(p, type, at + x, &ok));
            row[3 * x] = uint8_t(v), row[3 * x + 1] = uint8_t(v >> 8), row[3 * x + 2] = uint8_t(v >> 16);
        }
    }
    GlobalUnlock(h);
    return h;
}

pocket* image_bits_of_dib(const uint8_t* dib, size_t n) {
    dib_layout l;
    if (!dib_layout_of(dib, n, &l) || l.bpp > 8 || l.compression != BI_RGB) return nullptr;
    unsigned type = l.bpp == 1 ? ET_BOOLEAN : l.bpp == 4 ? ET_INT8 : ET_INT16;
    pocket* p = pocket_alloc_matrix(type, uint64_t(l.height), uint64_t(l.width));
    p->flags |= FLAG_NO_SQUEEZE;   // the element type tells the depth
    void* d = pocket_data(p);
    uint64_t w = uint64_t(l.width);
    if (l.bpp == 1) memset(d, 0, (uint64_t(l.height) * w + 7) / 8);
    for (int r = 0; r < l.height; r++) {
        const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? r : l.height - 1 - r) * l.row_bytes;
        uint64_t at = uint64_t(r) * w;
        switch (l.bpp) {
            case 1: {
                auto* o = static_cast<uint8_t*>(d);
                for (uint64_t x = 0; x < w; x++)
                    if ((s[x >> 3] >> (7 - (x & 7))) & 1) o[(at + x) >> 3] |= uint8_t(0x80 >> ((at + x) & 7));
                break;
            }
            case 4: {
                auto* o = static_cast<int8_t*>(d) + at;
                for (uint64_t x = 0; x < w; x++) o[x] = int8_t((x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4);
                break;
            }
            default: {
                auto* o = static_cast<int16_t*>(d) + at;
                for (uint64_t x = 0; x < w; x++) o[x] = s[x];
                break;
            }
        }
    }
    return p;
}

pocket* image_cmap_of_dib(const uint8_t* dib, size_t n) {
    dib_layout l;
    uint32_t c = dib_layout_of(dib, n, &l) ? l.colours : 0;
    pocket* p = pocket_alloc_matrix(ET_INT16, c, 3);
    p->flags |= FLAG_NO_SQUEEZE;
    auto* o = static_cast<int16_t*>(pocket_data(p));
    for (uint32_t i = 0; i < c; i++) {
        const uint8_t* e = dib + l.header + 4 * i;
        o[3 * i] = e[2], o[3 * i + 1] = e[1], o[3 * i + 2] = e[0];
    }
    return p;
}

pocket* image_cbits_of_dib(const uint8_t* dib, size_t n) {
    dib_layout l;
    if (!dib_layout_of(dib, n, &l) || l.compression == BI_RLE8 || l.compression == BI_RLE4) return nullptr;
    pocket* p = pocket_alloc_matrix(ET_INT32, uint64_t(l.height), uint64_t(l.width));
    p->flags |= FLAG_NO_SQUEEZE;
    auto* o = static_cast<uint32_t*>(pocket_data(p));
    size_t w = size_t(l.width);
    if ((l.bpp == 24 || l.bpp == 32) && l.compression == BI_RGB) {
        // the common deep pictures straight from their rows
        for (int r = 0; r < l.height; r++) {
            const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? r : l.height - 1 - r) * l.row_bytes;
            uint32_t* d = o + size_t(r) * w;
            if (l.bpp == 32) {
                for (size_t x = 0; x < w; x++) {
                    uint32_t v;
                    memcpy(&v, s + 4 * x, 4);
                    d[x] = v & 0xFFFFFF;
                }
            } else {
                for (size_t x = 0; x < w; x++) d[x] = uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
            }
        }
        return p;
    }
    // the others through their colour tables or masks
    uint32_t table[256];
    for (uint32_t i = 0; i < 256; i++) table[i] = 0;
    for (uint32_t i = 0; i < l.colours && i < 256; i++) {
        const uint8_t* e = dib + l.header + 4 * i;
        table[i] = uint32_t(e[2]) << 16 | uint32_t(e[1]) << 8 | e[0];
    }
    for (int r = 0; r < l.height; r++) {
        const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? r : l.height - 1 - r) * l.row_bytes;
        uint32_t* d = o + size_t(r) * w;
        switch (l.bpp) {
            case 1: for (size_t x = 0; x < w; x++) d[x] = table[(s[x >> 3] >> (7 - (x & 7))) & 1]; break;
            case 4: for (size_t x = 0; x < w; x++) d[x] = table[(x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4]; break;
            case 8: for (size_t x = 0; x < w; x++) d[x] = table[s[x]]; break;
            default: break;
        }
    }
    if (l.bpp == 16 || l.bpp == 32) {
        // bit-field pictures: each mask's shift and largest value, then the pixels
        int shift[3] = {0, 0, 0};
        uint64_t max[3] = {1, 1, 1};
        for (int k = 0; k < 3; k++) {
            uint32_t m = l.masks[k];
            if (!m) continue;
            int ones = 0;
            while (!((m >> shift[k]) & 1)) shift[k]++;
            while (shift[k] + ones < 32 && ((m >> (shift[k] + ones)) & 1)) ones++;
            max[k] = ones >= 32 ? 0xFFFFFFFFull : (uint64_t(1) << ones) - 1;
        }
        for (int r = 0; r < l.height; r++) {
            const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? r : l.height - 1 - r) * l.row_bytes;
            uint32_t* d = o + size_t(r) * w;
            for (size_t x = 0; x < w; x++) {
                uint32_t v = l.bpp == 16 ? uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8
                                         : uint32_t(s[4 * x]) | uint32_t(s[4 * x + 1]) << 8 |
                                               uint32_t(s[4 * x + 2]) << 16 | uint32_t(s[4 * x + 3]) << 24;
                uint32_t rgb = 0;
                for (int k = 0; k < 3; k++)
                    rgb = rgb << 8 | uint32_t(uint64_t((v & l.masks[k]) >> shift[k]) * 255 / max[k] & 255);
                d[x] = rgb;
            }
        }
    }
    return p;
}
