// Nearest-pixel stretching of packed bitmaps and of 32-bit pixel buffers.
#include "scaler.h"

#include <cstring>
#include <vector>

namespace {

// The leftmost pixel sits in the highest bits of its byte: at 4 bits, x = 0 is the upper half and
// x = 1 the lower.
int index_at(const uint8_t* row, int x, int bpp) {
    switch (bpp) {
        case 1: return (row[x >> 3] >> (7 - (x & 7))) & 1;
        case 4: return (x & 1) ? row[x >> 1] & 15 : row[x >> 1] >> 4;
        default: return row[x];
    }
}

// Depths 1 and 4 only OR bits in, so the row must start zeroed, as dib_alloc leaves it, and each
// pixel may be put only once.
void index_put(uint8_t* row, int x, int bpp, int v) {
    switch (bpp) {
        case 1: if (v) row[x >> 3] |= uint8_t(0x80 >> (x & 7)); break;
        case 4: row[x >> 1] |= uint8_t((x & 1) ? v : v << 4); break;
        default: row[x] = uint8_t(v); break;
    }
}

// The source pixel for destination pixel i of n over m source pixels.
int source_of(int i, int n, int m) { return int(int64_t(i) * m / n); }

}  // namespace

// Positions round down: 2 pixels stretched to 5 are read as 0, 0, 0, 1, 1, and 5 shrunk to 2 as 0,
// 2. The last index stays below the source size. The buffers must not overlap, since source pixels
// are read again after writing starts.
void argb_scale(const uint32_t* src, int sw, int sh, uint32_t* dst, int dw, int dh) {
    for (int y = 0; y < dh; y++) {
        const uint32_t* s = src + size_t(source_of(y, dh, sh)) * size_t(sw);
        uint32_t* d = dst + size_t(y) * size_t(dw);
        for (int x = 0; x < dw; x++) d[x] = s[source_of(x, dw, sw)];
    }
}

HGLOBAL dib_scale(const uint8_t* dib, size_t n, int width, int height) {
    dib_layout l;
    if (!dib_layout_of(dib, n, &l) || l.compression == BI_RLE8 || l.compression == BI_RLE4) return 0;
    // The product is taken in 64 bits, as two large int sizes would overflow before the
    // comparison.
    if (width <= 0 || height <= 0 || int64_t(width) * height > DIB_MAX_PIXELS) return 0;
    if (l.bpp <= 8) {
        HGLOBAL h = dib_alloc(width, height, l.bpp, l.colours);
        if (!h) return 0;
        auto* d = static_cast<uint8_t*>(GlobalLock(h));
        // Indices are copied unchanged, so the new block needs the same table in the same order.
        memcpy(d + 40, dib + l.header, size_t(l.colours) * 4);
        size_t rb = dib_row_bytes(width, l.bpp);
        uint8_t* rows = d + 40 + size_t(l.colours) * 4;
        for (int y = 0; y < height; y++) {
            // rows counted from the top on both sides
            int sy = source_of(y, height, l.height);
            const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? sy : l.height - 1 - sy) * l.row_bytes;
            uint8_t* o = rows + size_t(height - 1 - y) * rb;
            for (int x = 0; x < width; x++) index_put(o, x, l.bpp, index_at(s, source_of(x, width, l.width), l.bpp));
        }
        GlobalUnlock(h);
        return h;
    }
    std::vector<uint32_t> px, out(size_t(width) * size_t(height));
    int w, h;
    if (!dib_to_argb(dib, n, &px, &w, &h)) return 0;
    argb_scale(px.data(), w, h, out.data(), width, height);
    // Only plain 32-bit pictures stay at 32 bits; 32-bit ones with bit-field masks leave as 24.
    bool keep32 = l.bpp == 32 && l.compression == BI_RGB;
    if (keep32) {
        // alpha bytes as they were: all zero stays all zero
        bool any = false;
        for (int y = 0; y < l.height && !any; y++) {
            const uint8_t* s = dib + l.bits_offset + size_t(y) * l.row_bytes;
            for (int x = 0; x < l.width && !any; x++) any = s[4 * x + 3] != 0;
        }
        // dib_to_argb makes a picture with all-zero alpha opaque, so the alpha it filled in is
        // cleared again before the block is built.
        if (!any)
            for (uint32_t& v : out) v &= 0xFFFFFF;
    }
    return dib_from_argb(out.data(), width, height, keep32 ? 32 : 24);
}
