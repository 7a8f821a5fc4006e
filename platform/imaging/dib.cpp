// The packed bitmap format: its layout checks, allocation, run-length
// expansion and conversion to and from 32-bit pixels.
#include "dib.h"

#include <cstring>

namespace {

// Checks, builds and converts packed bitmaps: header, colour table or masks, then rows padded to
// four bytes. dib_layout_of is the gate: the functions that read a bitmap call it first and take
// their offsets and sizes from its result. dib_alloc makes the blocks that decompression, packing
// and 8-bit reduction fill. Pixel vectors run top row first while the blocks made here are stored
// bottom row first, so conversions flip rows. Returned handles are unlocked and belong to the
// caller.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// One colour component of a pixel: its bits, how far they sit from bit 0, and the largest value
// they hold.
struct channel {
    uint32_t mask;
    int shift;
    uint32_t max;
};

// Finds the lowest set bit, then counts the ones in a row above it: 0x7C00 gives shift 10 and max
// 31. A zero mask returns early, as the shift loop would find no bit to stop at.
channel channel_of(uint32_t mask) {
    channel c{mask, 0, 0};
    if (!mask) return c;
    while (!((mask >> c.shift) & 1)) c.shift++;
    int ones = 0;
    while (c.shift + ones < 32 && ((mask >> (c.shift + ones)) & 1)) ones++;
    // Shifting a 32-bit value by 32 is undefined, so a full mask is handled apart.
    c.max = ones >= 32 ? 0xFFFFFFFFu : (uint32_t(1) << ones) - 1;
    return c;
}

// A mask of zero gives 0 for its component.
uint32_t component(uint32_t v, const channel& c) {
    if (!c.mask) return 0;
    // Scales to 0..255, rounding down: 16 of 31 gives 131. The product is 64-bit because a wide
    // mask times 255 overflows 32 bits.
    return uint32_t(uint64_t((v & c.mask) >> c.shift) * 255 / c.max);
}

}  // namespace

// Rounds a row up to whole 32-bit words: 5 pixels at 24 bits are 120 bits, so 16 bytes.
size_t dib_row_bytes(int width, int bpp) { return ((size_t(width) * size_t(bpp) + 31) / 32) * 4; }

uint32_t dib_default_colours(int bpp) { return bpp == 1 ? 2 : bpp == 4 ? 16 : bpp == 8 ? 256 : 0; }

// Writes *out only on success, so a caller must not use the layout after false. Fields are read
// byte by byte, so p needs no alignment.
bool dib_layout_of(const uint8_t* p, size_t n, dib_layout* out) {
    if (!p || n < 40) return false;
    dib_layout l;
    l.header = u32(p);
    if (l.header < 40 || l.header > n) return false;
    int32_t w = int32_t(u32(p + 4)), h = int32_t(u32(p + 8));
    // INT32_MIN has no positive counterpart, so it is refused before the height is negated.
    if (w <= 0 || h == 0 || h == INT32_MIN) return false;
    l.width = w;
    // A negative height marks rows stored top first; from here on height is positive.
    l.top_down = h < 0;
    l.height = h < 0 ? -h : h;
    if (int64_t(l.width) * l.height > DIB_MAX_PIXELS) return false;
    l.bpp = p[14] | p[15] << 8;
    l.compression = u32(p + 16);
    uint32_t used = u32(p + 32);
    switch (l.bpp) {
        case 1: case 4: case 8: case 16: case 24: case 32: break;
        default: return false;
    }
    switch (l.compression) {
        case BI_RGB: break;
        // Run-length data must match its depth and be stored bottom row first, which
        // dib_decompress relies on.
        case BI_RLE8: if (l.bpp != 8 || l.top_down) return false; break;
        case BI_RLE4: if (l.bpp != 4 || l.top_down) return false; break;
        case BI_BITFIELDS: if (l.bpp != 16 && l.bpp != 32) return false; break;
        default: return false;
    }
    if (l.bpp <= 8) {
        // A count of 0 means the full table. The upper limit keeps a table within 256 entries, the
        // size of the readers' arrays.
        if (used > dib_default_colours(l.bpp)) return false;
        l.colours = used ? used : dib_default_colours(l.bpp);
    }
    size_t at = l.header + size_t(l.colours) * 4;
    if (l.compression == BI_BITFIELDS) {
        // a header of 52 bytes or more holds the masks itself
        size_t m = l.header >= 52 ? 40 : at;
        if (m + 12 > n) return false;
        for (int i = 0; i < 3; i++) l.masks[i] = u32(p + m + 4 * i);
        // Masks after a 40-byte header push the pixels to offset 52; masks inside the header take
        // no extra room.
        if (l.header < 52) at += 12;
    } else if (l.bpp == 16) {
        // Plain 16-bit pixels are five bits each of red, green and blue, with the top bit unused.
        l.masks[0] = 0x7C00, l.masks[1] = 0x03E0, l.masks[2] = 0x001F;
    }
    if (at > n) return false;
    l.bits_offset = at;
    l.row_bytes = dib_row_bytes(l.width, l.bpp);
    l.pixel_bytes = n - at;
    // Only uncompressed rows have a known size: 3 by 2 pixels at 24 bits need two rows of 12
    // bytes. Run-length data is bounded while it is expanded.
    if (l.compression != BI_RLE8 && l.compression != BI_RLE4 && l.row_bytes * size_t(l.height) > l.pixel_bytes)
        return false;
    *out = l;
    return true;
}

// Gives a block with its header filled in and its table and pixels zero, which callers rely on for
// row padding and skipped pixels. 0 when the size is out of range or memory runs out.
HGLOBAL dib_alloc(int width, int height, int bpp, uint32_t colours) {
    if (width <= 0 || height <= 0 || int64_t(width) * height > DIB_MAX_PIXELS) return 0;
    size_t rows = dib_row_bytes(width, bpp) * size_t(height);
    HGLOBAL h = GlobalAlloc(GHND, 40 + size_t(colours) * 4 + rows);
    if (!h) return 0;
    auto* b = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
    b->biSize = 40;
    b->biWidth = width;
    b->biHeight = height;
    b->biPlanes = 1;
    b->biBitCount = uint16_t(bpp);
    b->biCompression = BI_RGB;
    b->biSizeImage = uint32_t(rows);
    // A full table is written as 0, which dib_layout_of reads back as the default: 8 bits with 256
    // colours stores 0, with 16 colours stores 16.
    b->biClrUsed = colours != dib_default_colours(bpp) ? colours : 0;
    GlobalUnlock(h);
    return h;
}

// Expands RLE4 or RLE8 to plain rows of the same depth and table. Damaged escapes give 0; a stream
// that merely stops early gives the picture so far.
HGLOBAL dib_decompress(const uint8_t* p, size_t n) {
    dib_layout l;
    if (!dib_layout_of(p, n, &l)) return 0;
    if (l.compression != BI_RLE8 && l.compression != BI_RLE4) return 0;
    HGLOBAL h = dib_alloc(l.width, l.height, l.bpp, l.colours);
    if (!h) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(h));
    // The source header may be longer than 40 bytes; the new one is exactly 40.
    memcpy(d + 40, p + l.header, size_t(l.colours) * 4);
    uint8_t* rows = d + 40 + size_t(l.colours) * 4;
    const uint8_t* s = p + l.bits_offset;
    const uint8_t* end = s + l.pixel_bytes;
    bool four = l.compression == BI_RLE4;
    int x = 0, y = 0;   // y counts stored rows, bottom first
    // Writes one pixel and steps right. The bounds test is needed because a delta can move x or y
    // past the picture.
    auto put = [&](int v) {
        if (x >= l.width || y >= l.height) return;   // runs past the edge are dropped
        uint8_t* row = rows + size_t(y) * l.row_bytes;
        // Two pixels share a byte, the even one in the high half. Merging with OR works because
        // the block starts zeroed and the position never moves back within a row.
        if (four) row[x / 2] |= uint8_t((x & 1) ? (v & 15) : (v & 15) << 4);
        else row[x] = uint8_t(v);
        x++;
    };
    bool ok = true, done = false;
    while (!done && y < l.height) {
        if (end - s < 2) break;   // an unterminated stream ends the picture
        int count = s[0], value = s[1];
        s += 2;
        if (count) {
            // An encoded run; for RLE4 the two halves alternate, so count 5 with value 0x12 gives
            // 1, 2, 1, 2, 1.
            for (int i = 0; i < count && x < l.width; i++) put(four ? ((i & 1) ? value & 15 : value >> 4) : value);
            continue;
        }
        switch (value) {
            // A count of 0 is an escape: 0 ends the row, 1 ends the picture, 2 moves right and up
            // by the next two bytes.
            case 0: x = 0, y++; break;
            case 1: done = true; break;
            case 2:
                if (end - s < 2) { ok = false, done = true; break; }
                // Skipped pixels stay at index 0.
                x += s[0], y += s[1];
                s += 2;
                break;
            default: {
                // absolute run of `value` pixels, padded to a 16-bit boundary
                size_t bytes = four ? (size_t(value) + 1) / 2 : size_t(value);
                size_t padded = (bytes + 1) & ~size_t(1);
                // The pixel bytes must be present in full, though the padding may be missing at
                // the end of the data. Five RLE4 pixels take 3 bytes, 4 with padding.
                if (size_t(end - s) < bytes) { ok = false, done = true; break; }
                // The source is consumed whole even where put drops pixels past the edge.
                for (int i = 0; i < value; i++) put(four ? ((i & 1) ? s[i / 2] & 15 : s[i / 2] >> 4) : s[i]);
                s += padded <= size_t(end - s) ? padded : bytes;
                break;
            }
        }
    }
    GlobalUnlock(h);
    if (!ok) {
        GlobalFree(h);
        return 0;
    }
    return h;
}

// Gives top-first 0xAARRGGBB pixels. Run-length bitmaps are refused and must go through
// dib_decompress first. alpha may be null; it is set true only for a plain 32-bit picture with
// some pixel not fully opaque.
bool dib_to_argb(const uint8_t* p, size_t n, std::vector<uint32_t>* out, int* width, int* height, bool* alpha) {
    dib_layout l;
    if (!dib_layout_of(p, n, &l) || l.compression == BI_RLE8 || l.compression == BI_RLE4) return false;
    out->resize(size_t(l.width) * size_t(l.height));
    *width = l.width;
    *height = l.height;
    uint32_t table[256];
    // An index past a short table gives opaque black instead of an unset value.
    for (uint32_t i = 0; i < 256; i++) table[i] = 0xFF000000;
    // The fourth byte of a table entry is dropped and replaced by full alpha.
    for (uint32_t i = 0; i < l.colours && i < 256; i++) table[i] = 0xFF000000 | (u32(p + l.header + 4 * i) & 0xFFFFFF);
    channel c[3] = {channel_of(l.masks[0]), channel_of(l.masks[1]), channel_of(l.masks[2])};
    bool any_alpha = false;
    for (int r = 0; r < l.height; r++) {
        // Row r counts from the top, so in a bottom-up picture of height 3 row 0 is stored row 2.
        const uint8_t* s = p + l.bits_offset + size_t(l.top_down ? r : l.height - 1 - r) * l.row_bytes;
        uint32_t* d = out->data() + size_t(r) * size_t(l.width);
        switch (l.bpp) {
            case 1:
                for (int x = 0; x < l.width; x++) d[x] = table[(s[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                for (int x = 0; x < l.width; x++) d[x] = table[(x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4];
                break;
            case 8:
                for (int x = 0; x < l.width; x++) d[x] = table[s[x]];
                break;
            case 16:
                for (int x = 0; x < l.width; x++) {
                    uint32_t v = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8;
                    d[x] = 0xFF000000 | component(v, c[0]) << 16 | component(v, c[1]) << 8 | component(v, c[2]);
                }
                break;
            case 24:
                for (int x = 0; x < l.width; x++)
                    d[x] = 0xFF000000 | uint32_t(s[3 * x + 2]) << 16 | uint32_t(s[3 * x + 1]) << 8 | s[3 * x];
                break;
            default:
                if (l.compression == BI_BITFIELDS) {
                    for (int x = 0; x < l.width; x++) {
                        uint32_t v = u32(s + 4 * x);
                        d[x] = 0xFF000000 | component(v, c[0]) << 16 | component(v, c[1]) << 8 | component(v, c[2]);
                    }
                } else {
                    // Stored bytes B, G, R, A already form the wanted word on a little-endian
                    // machine; alpha is settled once all rows are seen.
                    memcpy(d, s, size_t(l.width) * 4);
                    for (int x = 0; x < l.width; x++) any_alpha |= (d[x] >> 24) != 0;
                }
                break;
        }
    }
    // all alpha bytes 0, as a picture made from colours has them: opaque
    bool translucent = false;
    if (l.bpp == 32 && l.compression == BI_RGB) {
        // One nonzero alpha byte makes the whole channel count, so pixels with alpha 0 then stay
        // transparent.
        if (!any_alpha)
            for (uint32_t& v : *out) v |= 0xFF000000;
        else
            for (uint32_t v : *out) translucent |= (v >> 24) != 0xFF;
    }
    if (alpha) *alpha = translucent;
    return true;
}

// Packs top-first pixels bottom row first. bpp must be 24 or 32: there is no table, so the pixels
// start at byte 40. At 24 bits alpha is lost.
HGLOBAL dib_from_argb(const uint32_t* pixels, int width, int height, int bpp) {
    HGLOBAL h = dib_alloc(width, height, bpp, 0);
    if (!h) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(h)) + 40;
    size_t rb = dib_row_bytes(width, bpp);
    for (int r = 0; r < height; r++) {
        const uint32_t* s = pixels + size_t(height - 1 - r) * size_t(width);
        uint8_t* row = d + size_t(r) * rb;
        if (bpp == 32) {
            memcpy(row, s, size_t(width) * 4);
        } else {
            for (int x = 0; x < width; x++) {
                row[3 * x] = uint8_t(s[x]);
                row[3 * x + 1] = uint8_t(s[x] >> 8);
                row[3 * x + 2] = uint8_t(s[x] >> 16);
            }
        }
    }
    GlobalUnlock(h);
    return h;
}

HGLOBAL global_from_bytes(const void* p, size_t n) {
    // Empty input still gets a live handle, and GlobalSize then tells 1.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n ? n : 1);
    if (!h) return 0;
    if (n) memcpy(GlobalLock(h), p, n), GlobalUnlock(h);
    return h;
}

// A dead handle and a block of size 0 both give 0. The source stays locked while its bytes are
// copied.
HGLOBAL global_copy(HGLOBAL h) {
    size_t n = GlobalSize(h);
    if (!n) return 0;
    HGLOBAL c = global_from_bytes(GlobalLock(h), n);
    GlobalUnlock(h);
    return c;
}

// Makes an 8-bit bitmap with exactly the colours of a 16, 24 or 32-bit one, alpha ignored. 0 when
// there are more than 256 colours, which gif_encode_dib takes as the sign to quantise.
HGLOBAL dib_reduce_to_8bit(const uint8_t* p, size_t n) {
    std::vector<uint32_t> px;
    int w, h;
    dib_layout l;
    if (!dib_layout_of(p, n, &l) || (l.bpp != 16 && l.bpp != 24 && l.bpp != 32)) return 0;
    if (!dib_to_argb(p, n, &px, &w, &h)) return 0;
    // Replaces the colours dib_to_argb worked out, as its division rounds differently: 16 of 31 is
    // 131 there but 132 here.
    if (l.bpp == 16) {
        // a 5-bit channel repeats its top three bits below it, so 31 is 255
        channel c[3] = {channel_of(l.masks[0]), channel_of(l.masks[1]), channel_of(l.masks[2])};
        for (int r = 0; r < h; r++) {
            const uint8_t* s = p + l.bits_offset + size_t(l.top_down ? r : h - 1 - r) * l.row_bytes;
            for (int x = 0; x < w; x++) {
                uint32_t v = uint32_t(s[2 * x]) | uint32_t(s[2 * x + 1]) << 8, out = 0;
                for (int k = 0; k < 3; k++) {
                    uint32_t q = (v & c[k].mask) >> c[k].shift;
                    // Red goes in first and ends in bits 16 to 23. Channels not five bits wide
                    // keep the plain scaling.
                    out = out << 8 | (c[k].max == 31 ? q * 8 + q / 4 : component(v, c[k]));
                }
                px[size_t(r) * size_t(w) + size_t(x)] = 0xFF000000 | out;
            }
        }
    }
    uint32_t table[256];
    int count = 0;
    // a small open-addressed set of the colours seen, with their index
    constexpr int SLOTS = 1024;   // tuned: four times the largest table
    uint32_t key[SLOTS];
    // -1 marks a free slot, so key is read only where at has been set.
    int16_t at[SLOTS];
    for (int i = 0; i < SLOTS; i++) at[i] = -1;
    std::vector<uint8_t> index(px.size());
    for (size_t i = 0; i < px.size(); i++) {
        uint32_t c = px[i] & 0xFFFFFF;
        // The shift leaves the top 10 bits, 0 to 1023, so it must change together with SLOTS.
        uint32_t s = (c * 2654435761u) >> 22;
        while (at[s] >= 0 && key[s] != c) s = (s + 1) & (SLOTS - 1);
        if (at[s] < 0) {
            // The 257th colour gives up. At most 256 slots of 1024 are taken, so the probe above
            // is sure to reach a match or a free slot.
            if (count == 256) return 0;
            key[s] = c;
            at[s] = int16_t(count);
            table[count++] = c;
        }
        index[i] = uint8_t(at[s]);
    }
    // The table has 256 entries whatever count is, which fixes the pixels at 40 + 1024; unused
    // entries stay black.
    HGLOBAL g = dib_alloc(w, h, 8, 256);
    if (!g) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(g));
    for (int i = 0; i < count; i++) memcpy(d + 40 + 4 * i, &table[i], 4), d[40 + 4 * i + 3] = 0;
    size_t rb = dib_row_bytes(w, 8);
    // index runs top row first, so its first row goes to the last stored one.
    for (int y = 0; y < h; y++) memcpy(d + 40 + 1024 + size_t(h - 1 - y) * rb, index.data() + size_t(y) * size_t(w), size_t(w));
    GlobalUnlock(g);
    return g;
}
