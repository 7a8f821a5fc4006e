// The clipboard's picture formats made from one another, and their release.
#include "clipboard_pictures.h"

#include <cstring>
#include <vector>

#include "../gdi/gdi_dib.h"
#include "../gdi/gdi_metafile.h"

// Converts between a packed bitmap and a device bitmap, and frees format data that needs more than
// a global free. The caller passes functions for presence and data, so the sources come through
// the clipboard's own lookup. A packed bitmap is made indexed if the palette on the clipboard
// covers every pixel, and with 24 bits otherwise.
bool clipboard_picture_synthesizable(unsigned format, bool (*present)(unsigned)) {
    return (format == CF_DIB && present(CF_BITMAP)) || (format == CF_BITMAP && present(CF_DIB));
}

HGLOBAL clipboard_picture_make(unsigned format, HGLOBAL (*data)(unsigned)) {
    if (format == CF_BITMAP) {
        HGLOBAL dib = data(CF_DIB);
        std::vector<uint32_t> px;
        int w, h;
        bool ok = dib && dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &px, &w, &h);
        if (dib) GlobalUnlock(dib);
        return ok ? CreateBitmap(w, h, 1, 32, px.data()) : 0;
    }
    if (format != CF_DIB) return 0;
    int w, h;
    const std::vector<uint32_t>* px = gdi_bitmap_pixels(data(CF_BITMAP), &w, &h);
    if (!px) return 0;
    // with a palette holding every colour: an indexed picture of its table
    if (HPALETTE pal = data(CF_PALETTE)) {
        unsigned n = GetPaletteEntries(pal, 0, 0, nullptr);
        std::vector<PALETTEENTRY> e(n ? n : 1);
        GetPaletteEntries(pal, 0, n, e.data());
        // The depth is rounded up: 20 colours take 8 bits and a table of 256, of which 20 are
        // filled. Above 256 colours no indexed picture is tried.
        int bpp = n <= 2 ? 1 : n <= 16 ? 4 : n <= 256 ? 8 : 0;
        if (bpp) {
            HGLOBAL d = dib_alloc(w, h, bpp, bpp == 1 ? 2 : bpp == 4 ? 16 : 256);
            auto* b = d ? static_cast<uint8_t*>(GlobalLock(d)) : nullptr;
            bool all = b != nullptr;
            if (b) {
                // The colour table starts after the 40-byte header, four bytes an entry in the
                // order blue, green, red.
                for (unsigned i = 0; i < n; i++) b[40 + 4 * i] = e[i].peBlue, b[41 + 4 * i] = e[i].peGreen, b[42 + 4 * i] = e[i].peRed;
                size_t rb = dib_row_bytes(w, bpp), table = size_t(bpp == 1 ? 2 : bpp == 4 ? 16 : 256) * 4;
                for (int y = 0; y < h && all; y++)
                    for (int x = 0; x < w && all; x++) {
                        uint32_t p = (*px)[size_t(y) * size_t(w) + size_t(x)];
                        // Alpha is not compared, and of equal palette colours the lowest index is
                        // used.
                        unsigned k = 0;
                        while (k < n && !(e[k].peRed == (p >> 16 & 255) && e[k].peGreen == (p >> 8 & 255) && e[k].peBlue == (p & 255))) k++;
                        if (k == n) {
                            all = false;
                            break;
                        }
                        // Rows are stored bottom up: y = 0 goes to row h - 1.
                        uint8_t* row = b + 40 + table + size_t(h - 1 - y) * rb;
                        // Pixels are ORed in, which needs the block to start zeroed. The leftmost
                        // pixel takes the highest bits: at 1 bit, x = 10 sets bit 5 of byte 1.
                        if (bpp == 1) row[x >> 3] |= uint8_t(k << (7 - (x & 7)));
                        else if (bpp == 4) row[x >> 1] |= uint8_t((x & 1) ? k : k << 4);
                        else row[x] = uint8_t(k);
                    }
                GlobalUnlock(d);
            }
            if (all) return d;
            // One colour outside the palette discards the whole indexed picture.
            if (d) GlobalFree(d);
        }
    }
    return dib_from_argb(px->data(), w, h, 24);
}

bool clipboard_picture_release(unsigned format, HGLOBAL data) {
    if (format == CF_METAFILEPICT) {
        // the metafile in the block goes with it; the block is the caller's to free
        if (GlobalSize(data) >= sizeof(METAFILEPICT)) {
            METAFILEPICT pict;
            memcpy(&pict, GlobalLock(data), sizeof pict);
            GlobalUnlock(data);
            DeleteMetaFile(pict.hMF);
        }
        return false;
    }
    if (format != CF_BITMAP && format != CF_PALETTE) return false;
    // These handles are graphics objects, and true tells the caller not to free them again.
    DeleteObject(data);
    return true;
}
