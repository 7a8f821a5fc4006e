// Packed rows to and from device bitmaps, stretching blits and palettes.
// Stretching drops or repeats pixels; pictures reach the destination through
// a bitmap of the stretched pixels and BitBlt, so clipping and the raster
// operation are BitBlt's.
#include "gdi_dib.h"

#include <cstring>
#include <map>
#include <vector>

#include "../imaging/scaler.h"
#include "gdi_shapes.h"

namespace {

// Converts between packed picture rows and device bitmaps, stretches pictures, and keeps a palette
// per DC. Packed rows go through packed() and dib_to_argb into an array of 32-bit pixels;
// draw_stretched then resamples that array and blit_pixels draws it through a temporary bitmap.
// StretchBlt joins the same path after reading its source with GetPixel, while GetDIBits goes the
// other way and encodes bitmap pixels row by row. Palettes are handle records noted per DC in a
// shared map; they do not affect drawing here, but a selected one cannot be deleted.
struct palette_rec {
    std::vector<PALETTEENTRY> entries;
};
std::map<HDC, HPALETTE> selected_palette;
// Remembered so that SetStretchBltMode can answer the previous mode; the stretching code does not
// consult it.
std::map<HDC, int> stretch_mode;

// Colour table length: depths above 8 have none, and a zero biClrUsed means the full table, so 4
// bits gives 1 << 4 = 16 entries.
size_t table_entries(const BITMAPINFOHEADER& h) {
    if (h.biBitCount > 8) return 0;
    return h.biClrUsed ? h.biClrUsed : size_t(1) << h.biBitCount;
}

// The header, table and rows as one packed block, for the imaging readers.
std::vector<uint8_t> packed(const BITMAPINFO* info, const void* bits, size_t rows_bytes) {
    const BITMAPINFOHEADER& h = info->bmiHeader;
    size_t table = table_entries(h) * 4 + (h.biCompression == BI_BITFIELDS ? 12 : 0);
    std::vector<uint8_t> v(40 + table + rows_bytes);
    memcpy(v.data(), &h, 40);
    // Only the first 40 header bytes are copied and the table follows them directly, so a longer
    // header's size must be cut to 40 or a reader would look for the table too far on. The source
    // table is still found at the original biSize.
    reinterpret_cast<BITMAPINFOHEADER*>(v.data())->biSize = 40;
    memcpy(v.data() + 40, reinterpret_cast<const uint8_t*>(info) + h.biSize, table);
    memcpy(v.data() + 40 + table, bits, rows_bytes);
    return v;
}

// Pixels drawn through a bitmap of them and BitBlt.
int blit_pixels(HDC dst, int x, int y, const uint32_t* px, int w, int h, uint32_t rop) {
    HBITMAP b = CreateBitmap(w, h, 1, 32, px);
    if (!b) return 0;
    HDC m = CreateCompatibleDC(dst);
    HGDIOBJ old = SelectObject(m, b);
    int r = BitBlt(dst, x, y, w, h, m, 0, 0, rop);
    // The bitmap has to leave the DC first, since DeleteObject refuses an object that is still
    // selected.
    SelectObject(m, old);
    DeleteDC(m);
    DeleteObject(b);
    return r;
}

// The source rectangle stretched (mirrored for negative sizes) into w × h.
std::vector<uint32_t> stretched(const uint32_t* src, int width, int height, int sx, int sy, int sw, int sh, int w,
                                int h) {
    // Sizes w and h must be positive here; draw_stretched sees to that. A negative sw or sh means
    // the rectangle extends left of sx or above sy.
    std::vector<uint32_t> out(size_t(w) * size_t(h));
    int aw = sw < 0 ? -sw : sw, ah = sh < 0 ? -sh : sh;
    for (int r = 0; r < h; r++) {
        int yy = int(int64_t(r) * ah / h);
        int py = sh < 0 ? sy - 1 - yy : sy + yy;
        for (int c = 0; c < w; c++) {
            // Rounds down in 64 bits so the product cannot overflow. Two source columns over four
            // give 0, 0, 1, 1; four over two give 0 and 2.
            int xx = int(int64_t(c) * aw / w);
            int px = sw < 0 ? sx - 1 - xx : sx + xx;
            // A position outside the source gives pixel 0, which is still drawn through the raster
            // operation rather than skipped.
            out[size_t(r) * size_t(w) + size_t(c)] =
                px >= 0 && py >= 0 && px < width && py < height ? src[size_t(py) * size_t(width) + size_t(px)] : 0;
        }
    }
    return out;
}

int draw_stretched(HDC dst, int x, int y, int w, int h, const uint32_t* src, int width, int height, int sx, int sy,
                   int sw, int sh, uint32_t rop) {
    if (!w || !h || !sw || !sh) return 0;
    // a negative destination size mirrors as well
    if (w < 0) x += w, w = -w, sx += sw, sw = -sw;
    // Moves the origin to the other edge and flips the source in step; y must take h before h
    // changes sign. With y 10, h -4, sy 0, sh 8 this becomes y 6, h 4, sy 8, sh -8, which reads
    // rows from 7 upwards. If both heights are negative the two mirrorings cancel.
    if (h < 0) y += h, h = -h, sy += sh, sh = -sh;
    std::vector<uint32_t> px = stretched(src, width, height, sx, sy, sw, sh, w, h);
    return blit_pixels(dst, x, y, px.data(), w, h, rop);
}

// Smallest squared distance over red, green and blue; alpha is ignored. On a tie the lower index
// wins, and an empty table gives 0.
int nearest(const RGBQUAD* table, size_t n, uint32_t p) {
    int best = 0;
    long best_d = -1;
    for (size_t i = 0; i < n; i++) {
        long dr = long(table[i].rgbRed) - long(p >> 16 & 255), dg = long(table[i].rgbGreen) - long(p >> 8 & 255),
             db = long(table[i].rgbBlue) - long(p & 255);
        long d = dr * dr + dg * dg + db * db;
        if (best_d < 0 || d < best_d) best_d = d, best = int(i);
    }
    return best;
}

// Answers 0 for a handle that is no palette and for one still selected into a DC, so the handles
// in selected_palette keep a live record.
int delete_palette(HGDIOBJ obj) {
    auto* p = static_cast<palette_rec*>(handle_record(obj, HK_PALETTE));
    if (!p) return 0;
    for (auto& s : selected_palette)
        if (s.second == obj) return 0;
    delete p;
    handle_free(obj);
    return 1;
}

// Initialising this constant installs delete_palette as the drawing layer's hook, which is how
// DeleteObject reaches palettes.
const bool hook_set = (gdi_delete_other_hook = delete_palette, true);

}  // namespace

// Row size and count come from the bitmap, not from the header's width and height; of the height
// only the sign matters, as it gives the row order.
int GetDIBits(HDC, HBITMAP bmp, unsigned start, unsigned lines, void* bits, BITMAPINFO* info, unsigned) {
    int w, h;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(bmp, &w, &h);
    if (!px || !info || info->bmiHeader.biSize < 40) return 0;
    BITMAPINFOHEADER& hd = info->bmiHeader;
    // A zero bit count asks for a description: the header becomes a bottom-up 32-bit one, and if
    // bits are given too the rows are written in that format.
    if (hd.biBitCount == 0) {
        hd.biWidth = w, hd.biHeight = h, hd.biPlanes = 1, hd.biBitCount = 32, hd.biCompression = BI_RGB;
    }
    int bpp = hd.biBitCount;
    if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
    size_t rb = dib_row_bytes(w, bpp);
    hd.biSizeImage = uint32_t(rb * size_t(h));
    if (!bits) return h;
    bool top_down = hd.biHeight < 0;
    const RGBQUAD* table = info->bmiColors;
    size_t n = table_entries(hd);
    unsigned done = 0;
    for (unsigned k = 0; k < lines && start + k < unsigned(h); k++) {
        unsigned row = start + k;   // in the buffer's order
        // Buffer rows of a bottom-up picture count from the bottom: with h 10, row 2 is bitmap row
        // 7.
        int y = top_down ? int(row) : h - 1 - int(row);
        const uint32_t* s = px->data() + size_t(y) * size_t(w);
        uint8_t* d = static_cast<uint8_t*>(bits) + size_t(k) * rb;
        // The 1 and 4 bit cases only OR bits in, so the row must start at zero; this also clears
        // the padding.
        memset(d, 0, rb);
        for (int x = 0; x < w; x++) {
            uint32_t p = s[x];
            switch (bpp) {
                // The leftmost pixel is the highest bit: x = 9 sets 0x40 in byte 1.
                case 1: if (nearest(table, n, p)) d[x >> 3] |= uint8_t(0x80 >> (x & 7)); break;
                case 4: d[x >> 1] |= uint8_t((x & 1) ? nearest(table, n, p) : nearest(table, n, p) << 4); break;
                case 8: d[x] = uint8_t(nearest(table, n, p)); break;
                case 16: {
                    // Keeps the top five bits of each channel: 0xFF8040 gives 31, 16 and 8, hence
                    // 0x7E08, stored low byte first.
                    uint32_t v = (p >> 19 & 31) << 10 | (p >> 11 & 31) << 5 | (p >> 3 & 31);
                    d[2 * x] = uint8_t(v), d[2 * x + 1] = uint8_t(v >> 8);
                    break;
                }
                case 24: d[3 * x] = uint8_t(p), d[3 * x + 1] = uint8_t(p >> 8), d[3 * x + 2] = uint8_t(p >> 16); break;
                default: memcpy(d + 4 * x, &p, 4); break;
            }
        }
        done++;
    }
    return int(done);
}

int SetDIBits(HDC dc, HBITMAP bmp, unsigned start, unsigned lines, const void* bits, const BITMAPINFO* info,
              unsigned) {
    int w, h;
    if (!gdi_bitmap_pixels(bmp, &w, &h) || !info || !bits) return 0;
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    int iw = hd.biWidth, ih = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
    // The byte count taken from bits is worked out from width and depth, which holds only for
    // uncompressed rows.
    if (iw <= 0 || ih <= 0 || hd.biCompression != BI_RGB) return 0;
    // the lines given as a picture of their own, placed where they belong
    unsigned count = lines < unsigned(ih) - start ? lines : unsigned(ih) - start;
    // A start past the last row makes the subtraction above wrap round; it is rejected here before
    // count is used.
    if (start >= unsigned(ih) || !count) return 0;
    BITMAPINFOHEADER part = hd;
    part.biHeight = hd.biHeight < 0 ? -int(count) : int(count);
    std::vector<uint8_t> one = packed(reinterpret_cast<const BITMAPINFO*>(&hd), bits,
                                      dib_row_bytes(iw, hd.biBitCount) * count);
    // packed() copied the header with the full height; this one has just the given lines, with the
    // sign kept so that the row order stays the same.
    memcpy(one.data(), &part, 40);
    reinterpret_cast<BITMAPINFOHEADER*>(one.data())->biSize = 40;
    std::vector<uint32_t> px;
    int pw, ph;
    if (!dib_to_argb(one.data(), one.size(), &px, &pw, &ph)) return 0;
    // For bottom-up rows the first line given is the lowest: height 10, start 2 and 3 lines land
    // on rows 5 to 7.
    int top = hd.biHeight < 0 ? int(start) : ih - int(start) - int(count);
    HDC m = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(m, bmp);
    int r = old ? blit_pixels(m, 0, top, px.data(), pw < w ? pw : w, ph, SRCCOPY) : 0;
    if (old) SelectObject(m, old);
    DeleteDC(m);
    return r ? int(count) : 0;
}

int StretchDIBits(HDC dc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* info, unsigned, uint32_t rop) {
    if (!info || !bits) return 0;
    const BITMAPINFOHEADER& hd = info->bmiHeader;
    int ih = hd.biHeight < 0 ? -hd.biHeight : hd.biHeight;
    if (hd.biWidth <= 0 || ih <= 0) return 0;
    std::vector<uint8_t> one = packed(info, bits, dib_row_bytes(hd.biWidth, hd.biBitCount) * size_t(ih));
    std::vector<uint32_t> px;
    int pw, ph;
    if (!dib_to_argb(one.data(), one.size(), &px, &pw, &ph)) return 0;
    // Answers the whole picture's row count, whatever part of it sh selected.
    return draw_stretched(dc, x, y, w, h, px.data(), pw, ph, sx, sy, sw, sh, rop) ? ph : 0;
}

int SetStretchBltMode(HDC dc, int mode) {
    int old = stretch_mode.count(dc) ? stretch_mode[dc] : BLACKONWHITE;
    stretch_mode[dc] = mode;
    return old;
}

int StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, uint32_t rop) {
    // Equal positive sizes need no resampling and go straight to BitBlt.
    if (w == sw && h == sh && w > 0 && h > 0) return BitBlt(dst, x, y, w, h, src, sx, sy, rop);
    // the source read pixel by pixel: any DC, any clip
    int aw = sw < 0 ? -sw : sw, ah = sh < 0 ? -sh : sh;
    int left = sw < 0 ? sx + sw : sx, top = sh < 0 ? sy + sh : sy;
    if (!aw || !ah) return 0;
    // The source is copied out completely before anything is drawn, so source and destination may
    // overlap.
    std::vector<uint32_t> area(size_t(aw) * size_t(ah));
    for (int r = 0; r < ah; r++)
        for (int c = 0; c < aw; c++) {
            // GetPixel answers 0x00BBGGRR while surfaces hold red in the high byte, so red and
            // blue change places. Unreadable pixels become 0.
            COLORREF v = GetPixel(src, left + c, top + r);
            area[size_t(r) * size_t(aw) + size_t(c)] =
                v == CLR_INVALID ? 0 : (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
        }
    // The origin is made relative to the copied area. With sx 10 and sw -4, left is 6 and the
    // origin 4, so columns 3 down to 0 are read.
    return draw_stretched(dst, x, y, w, h, area.data(), aw, ah, sx - left, sy - top, sw, sh, rop);
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, uint32_t init, const void* bits,
                       const BITMAPINFO* info, unsigned usage) {
    if (!header) return 0;
    int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    HBITMAP b = CreateCompatibleBitmap(dc, header->biWidth, h);
    if (!b || !(init & CBM_INIT)) return b;
    // The bitmap's size comes from header but the rows are read by info. If filling fails, the new
    // bitmap is deleted so the caller is not left owning it.
    if (!bits || !info || !SetDIBits(dc, b, 0, unsigned(h), bits, info, usage)) {
        DeleteObject(b);
        return 0;
    }
    return b;
}

HBRUSH CreateDIBPatternBrushPt(const void* packed, unsigned) {
    if (!packed) return 0;
    const auto* p = static_cast<const uint8_t*>(packed);
    const auto* hd = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    dib_layout l;
    // the block's length is not given: as long as its header says
    size_t table = size_t(hd->biBitCount <= 8 ? (hd->biClrUsed ? hd->biClrUsed : 1u << hd->biBitCount) : 0) * 4 +
                   (hd->biCompression == BI_BITFIELDS && hd->biSize < 52 ? 12 : 0);
    int rows = hd->biHeight < 0 ? -hd->biHeight : hd->biHeight;
    if (hd->biSize < 40 || hd->biWidth <= 0 || rows <= 0 || hd->biBitCount > 32) return 0;
    // For an 8 × 8 picture at 8 bits with biClrUsed 0 and a 40-byte header: 40 + 1024 + 64 = 1128
    // bytes, all of which must be readable.
    size_t n = hd->biSize + table + dib_row_bytes(hd->biWidth, hd->biBitCount) * size_t(rows);
    if (!dib_layout_of(p, n, &l)) return 0;
    std::vector<uint32_t> px;
    int w, ht;
    if (!dib_to_argb(p, n, &px, &w, &ht)) return 0;
    HBITMAP b = CreateBitmap(w, ht, 1, 32, px.data());
    HBRUSH brush = b ? CreatePatternBrush(b) : 0;
    if (b) DeleteObject(b);
    return brush;
}

HPALETTE CreatePalette(const LOGPALETTE* lp) {
    if (!lp || !lp->palNumEntries) return 0;
    auto* p = new palette_rec;
    // Copies the entries, so lp may go afterwards; it must really hold palNumEntries of them,
    // although the struct declares one.
    p->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
    (void)hook_set;
    return handle_new(HK_PALETTE, p);
}

unsigned GetPaletteEntries(HPALETTE pal, unsigned start, unsigned n, PALETTEENTRY* out) {
    auto* p = static_cast<palette_rec*>(handle_record(pal, HK_PALETTE));
    if (!p) return 0;
    if (!out) return unsigned(p->entries.size());
    unsigned k = 0;
    // Stops at the end of the palette: 16 entries, start 12 and n 10 copy 4.
    for (; k < n && start + k < p->entries.size(); k++) out[k] = p->entries[start + k];
    return k;
}

HPALETTE SelectPalette(HDC dc, HPALETTE pal, int) {
    if (pal && !handle_record(pal, HK_PALETTE)) return 0;
    // 0 means that no palette had been selected, but it is also the answer for a bad handle, which
    // leaves the selection as it was.
    HPALETTE old = selected_palette.count(dc) ? selected_palette[dc] : 0;
    // the default palette is no record: the DC lets go of the one it held
    if (pal) selected_palette[dc] = pal;
    else selected_palette.erase(dc);
    return old;
}

unsigned RealizePalette(HDC dc) {
    auto it = selected_palette.find(dc);
    return it == selected_palette.end() ? 0 : GetPaletteEntries(it->second, 0, 0, nullptr);
}

