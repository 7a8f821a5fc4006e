// Reading and writing icon and cursor files; every directory entry and
// picture size is checked against the bytes present.
#include "icon_file.h"

#include <cstring>

#include "codec.h"

namespace {

uint16_t u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
// Reads low byte first whatever the host, and p need not be aligned. Each byte is widened before
// its shift, because a top byte of 0x80 or more shifted by 24 would overflow a signed int. Callers
// check the length first.
uint32_t u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The block comes back fully opaque, since dib_alloc zeroes the rows and a 0 bit means not
// transparent. Rows start at byte 48: 40 of header, then two table entries of 4 bytes.
HGLOBAL mask_block(int w, int h) {
    HGLOBAL m = dib_alloc(w, h, 1, 2);
    if (!m) return 0;
    auto* d = static_cast<uint8_t*>(GlobalLock(m));
    memset(d + 44, 0xFF, 3);   // entry 1 white
    GlobalUnlock(m);
    return m;
}

// On failure, blocks already stored in out stay there for icon_file_read to free, so out must be
// cleared before the call.
int entry_read(const uint8_t* p, size_t n, icon_picture* out) {
    static const uint8_t png_sig[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (n >= 8 && !memcmp(p, png_sig, 8)) {
        std::vector<uint32_t> px;
        int w, h;
        if (!png_decode(p, n, &px, &w, &h)) return -2;
        out->colour = dib_from_argb(px.data(), w, h, 32);
        out->mask = mask_block(w, h);
        if (!out->colour || !out->mask) return -2;
        auto* m = static_cast<uint8_t*>(GlobalLock(out->mask));
        size_t rb = dib_row_bytes(w, 1);
        // Only pixels of alpha 0 are marked transparent; partly transparent ones count as opaque
        // here. The mask runs bottom-up while px runs top-down, hence h - 1 - y. Pixel x = 10 is
        // bit 0x20 of byte 1 in its row.
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (!(px[size_t(y) * size_t(w) + size_t(x)] >> 24))
                    m[48 + size_t(h - 1 - y) * rb + size_t(x >> 3)] |= uint8_t(0x80 >> (x & 7));
        GlobalUnlock(out->mask);
        return 1;
    }
    if (n < 40) return -2;
    BITMAPINFOHEADER ih;
    memcpy(&ih, p, 40);
    if (ih.biSize < 40 || ih.biSize > n || ih.biHeight <= 0 || ih.biWidth <= 0) return -2;
    // The stored height counts colour and mask rows together, so 64 means a picture 32 high. A
    // height of 1 halves to 0 and is refused.
    int w = ih.biWidth, h = ih.biHeight / 2;
    if (h <= 0) return -2;
    // the colour picture alone: its header with the height halved
    std::vector<uint8_t> colour(p, p + n);
    reinterpret_cast<BITMAPINFOHEADER*>(colour.data())->biHeight = h;
    // The stored size may count the mask rows too, as icon_file_bytes writes it, so it is cleared
    // here and set to the colour rows alone once the block is made.
    reinterpret_cast<BITMAPINFOHEADER*>(colour.data())->biSizeImage = 0;
    dib_layout l;
    if (!dib_layout_of(colour.data(), colour.size(), &l) || l.compression != BI_RGB) return -2;
    size_t xor_end = l.bits_offset + l.row_bytes * size_t(h);
    size_t mask_rb = dib_row_bytes(w, 1);
    out->colour = global_from_bytes(colour.data(), xor_end);
    if (!out->colour) return -2;
    // the colour block's own header: plain 40 bytes
    auto* c = static_cast<BITMAPINFOHEADER*>(GlobalLock(out->colour));
    c->biSizeImage = uint32_t(l.row_bytes * size_t(h));
    GlobalUnlock(out->colour);
    // The mask rows follow the colour rows directly, with no header or table of their own. If too
    // few bytes remain for all of them, mask stays 0 and the picture still counts as read.
    if (n - xor_end >= mask_rb * size_t(h)) {
        out->mask = mask_block(w, h);
        if (!out->mask) return -2;
        auto* m = static_cast<uint8_t*>(GlobalLock(out->mask));
        memcpy(m + 48, p + xor_end, mask_rb * size_t(h));
        GlobalUnlock(out->mask);
    }
    return 1;
}

}  // namespace

void icon_picture_free(icon_picture* p) {
    if (p->colour) GlobalFree(p->colour);
    if (p->mask) GlobalFree(p->mask);
    p->colour = p->mask = 0;
}

int icon_file_read(const uint8_t* p, size_t n, int want_w, int want_h, icon_picture* out) {
    *out = icon_picture{};
    if (n < 6 || u16(p) != 0 || (u16(p + 2) != 1 && u16(p + 2) != 2)) return -2;
    bool cursor = u16(p + 2) == 2;
    size_t count = u16(p + 4);
    if (!count || 6 + 16 * count > n) return -2;
    size_t pick = 0;
    // The first entry of the wanted size wins, whatever its depth. With no match pick stays 0, so
    // the caller gets the first picture, not an error.
    if (want_w > 0 && want_h > 0)
        for (size_t i = 0; i < count; i++) {
            const uint8_t* e = p + 6 + 16 * i;
            // A size byte cannot hold 256, so 0 stands for it.
            int w = e[0] ? e[0] : 256, h = e[1] ? e[1] : 256;
            if (w == want_w && h == want_h) {
                pick = i;
                break;
            }
        }
    const uint8_t* e = p + 6 + 16 * pick;
    size_t size = u32(e + 8), offset = u32(e + 12);
    // Testing offset first keeps n - offset from wrapping below zero.
    if (offset > n || size > n - offset) return -2;
    int r = entry_read(p + offset, size, out);
    if (r < 0) {
        icon_picture_free(out);
        return r;
    }
    if (cursor) out->hot_x = u16(e + 4), out->hot_y = u16(e + 6);
    return 1;
}

int ani_file_read(const uint8_t* p, size_t n, icon_picture* out) {
    *out = icon_picture{};
    if (n < 12 || memcmp(p, "RIFF", 4) || memcmp(p + 8, "ACON", 4)) return -2;
    // The RIFF size leaves out its own 8-byte chunk head. Capping the end at n lets a shortened
    // file be read as far as its chunks are whole.
    size_t end = size_t(u32(p + 4)) + 8 < n ? size_t(u32(p + 4)) + 8 : n;
    // the chunks, and those of a LIST of frames, in order; the first icon wins
    size_t at = 12;
    while (at + 8 <= end) {
        size_t size = u32(p + at + 4);
        if (size > end - at - 8) return -2;
        if (!memcmp(p + at, "LIST", 4) && size >= 4 && !memcmp(p + at + 8, "fram", 4)) {
            size_t k = at + 12, stop = at + 8 + size;
            while (k + 8 <= stop) {
                size_t s = u32(p + k + 4);
                if (s > stop - k - 8) return -2;
                if (!memcmp(p + k, "icon", 4)) return icon_file_read(p + k + 8, s, 0, 0, out);
                // Chunks start on even offsets and the pad byte is not in the size: a chunk of 5
                // bytes advances k by 8 + 5 + 1 = 14.
                k += 8 + s + (s & 1);
            }
        }
        at += 8 + size + (size & 1);
    }
    return -2;
}

std::vector<uint8_t> icon_file_bytes(const uint8_t* dib, size_t n, const uint8_t* mask, size_t mask_n, int type,
                                     int hot_x, int hot_y) {
    std::vector<uint8_t> out;
    dib_layout l;
    if (!dib_layout_of(dib, n, &l) || l.bpp > 8 || l.compression != BI_RGB) return out;
    size_t s = l.bits_offset + l.row_bytes * size_t(l.height);
    // the mask is sized from the picture
    size_t mrb = dib_row_bytes(l.width, 1), mbytes = mrb * size_t(l.height);
    // The 22 bytes are the 6-byte directory head and one 16-byte entry. A 32 × 32 picture of 4
    // bits with 16 colours gives s = 104 + 512 and a mask of 128, 766 bytes in all.
    out.resize(22 + s + mbytes);
    uint8_t* o = out.data();
    auto put16 = [&](size_t at, unsigned v) { o[at] = uint8_t(v), o[at + 1] = uint8_t(v >> 8); };
    auto put32 = [&](size_t at, uint32_t v) { for (int i = 0; i < 4; i++) o[at + i] = uint8_t(v >> (8 * i)); };
    put16(0, 0);
    put16(2, unsigned(type));
    put16(4, 1);
    o[6] = uint8_t(l.width);
    o[7] = uint8_t(l.height);
    o[8] = type == 1 ? 16 : 0;   // icons say 16 colours, whatever their depth
    o[9] = 0;
    put16(10, type == 2 ? unsigned(hot_x) : 0);
    put16(12, type == 2 ? unsigned(hot_y) : 0);
    put32(14, uint32_t(s + mbytes));
    put32(18, 22);
    memcpy(o + 22, dib, s);
    auto* ih = reinterpret_cast<BITMAPINFOHEADER*>(o + 22);
    ih->biSize = 40;
    ih->biHeight = l.height * 2;
    ih->biSizeImage = uint32_t(l.row_bytes * size_t(l.height) + mbytes);
    dib_layout ml;
    // A missing or mismatched mask is no error: its rows keep the zeros from resize, which mean
    // opaque. Rows of a top-down mask are reversed, as the file stores them bottom-up.
    if (mask && dib_layout_of(mask, mask_n, &ml) && ml.bpp == 1 && ml.width == l.width && ml.height == l.height)
        for (int y = 0; y < l.height; y++)
            memcpy(o + 22 + s + size_t(y) * mrb, mask + ml.bits_offset + size_t(ml.top_down ? l.height - 1 - y : y) * ml.row_bytes, mrb);
    return out;
}
