// Reading and writing .BMP files. The reader trusts no field: the pixels are
// taken where the file header's offset puts them, and every size is checked
// against the bytes present.
#include "bmp_file.h"

#include <cstring>

int bmp_read(const uint8_t* p, size_t n, HGLOBAL* out) {
    *out = 0;
    if (n < 14 + 40 || p[0] != 'B' || p[1] != 'M') return -2;
    BITMAPFILEHEADER fh;
    memcpy(&fh, p, 14);
    BITMAPINFOHEADER ih;
    memcpy(&ih, p + 14, 40);
    if (ih.biSize < 40 || ih.biSize > n - 14) return -2;
    size_t head = ih.biSize;
    dib_layout l;
    size_t colours = ih.biBitCount <= 8 ? (ih.biClrUsed ? ih.biClrUsed : dib_default_colours(ih.biBitCount)) : 0;
    if (ih.biBitCount <= 8 && colours > dib_default_colours(ih.biBitCount)) return -2;
    bool fields = ih.biCompression == BI_BITFIELDS;
    size_t extra = fields && head < 52 ? 12 : 0;
    size_t table_end = 14 + head + colours * 4 + extra;
    if (table_end > n) return -2;
    size_t off = fh.bfOffBits ? fh.bfOffBits : table_end;
    if (off < 14 + head || off > n) return -2;
    size_t pixels = n - off;
    // the block: a 40-byte header, the table, the masks, the pixels
    size_t size = 40 + colours * 4 + (fields ? 12 : 0) + pixels;
    HGLOBAL h = GlobalAlloc(GHND, size);
    if (!h) return -2;
    auto* d = static_cast<uint8_t*>(GlobalLock(h));
    memcpy(d, &ih, 40);
    reinterpret_cast<BITMAPINFOHEADER*>(d)->biSize = 40;
    // the table follows the header whatever the offset says
    size_t table_bytes = colours * 4;
    if (14 + head + table_bytes <= n) memcpy(d + 40, p + 14 + head, table_bytes);
    if (fields) memcpy(d + 40 + table_bytes, p + 14 + (head >= 52 ? 40 : head + table_bytes), 12);
    memcpy(d + 40 + table_bytes + (fields ? 12 : 0), p + off, pixels);
    GlobalUnlock(h);
    d = static_cast<uint8_t*>(GlobalLock(h));
    bool ok = dib_layout_of(d, size, &l);
    GlobalUnlock(h);
    if (!ok) {
        GlobalFree(h);
        return -2;
    }
    if (l.compression == BI_RLE8 || l.compression == BI_RLE4) {
        HGLOBAL x = dib_decompress(static_cast<uint8_t*>(GlobalLock(h)), size);
        GlobalUnlock(h);
        GlobalFree(h);
        if (!x) return -2;
        h = x;
    }
    *out = h;
    return 1;
}

std::vector<uint8_t> bmp_file_bytes(const uint8_t* dib, size_t n) {
    std::vector<uint8_t> out(14 + n);
    dib_layout l;
    uint32_t table = dib_layout_of(dib, n, &l) ? l.colours : 0;
    BITMAPFILEHEADER fh{0x4D42, uint32_t(n + 14), 0, 0, uint32_t(54 + 4 * table)};
    if (l.compression == BI_BITFIELDS) fh.bfOffBits += 12;
    memcpy(out.data(), &fh, 14);
    memcpy(out.data() + 14, dib, n);
    return out;
}
