// GIF through giflib: the first image of a file decoded onto its screen, and
// pictures encoded with their own table or one made by quantising.
#include "codec.h"

#ifdef TAVREL_HAVE_GIF
#include <gif_lib.h>

#include <cstring>

// Decodes and encodes GIF with both ends in memory: the callbacks find their byte source or output
// vector in UserData. Decoding paints the file's first image onto a buffer the size of its screen.
// Encoding brings a packed bitmap to one index byte a pixel and a table, through
// dib_reduce_to_8bit or giflib's quantiser when the picture is deeper than 8 bits, then writes a
// single image. Without TAVREL_HAVE_GIF the same functions exist but report failure or give no
// bytes.
bool gif_codec_present() { return true; }

namespace {

// A cursor over the caller's bytes, which it does not own. at never passes n, so n - at cannot
// wrap.
struct reader {
    const uint8_t* p;
    size_t n, at;
};

// Gives fewer bytes than wanted at the end of the data, which giflib takes as a read error: with n
// 10 and at 8, a request for 4 copies 2.
int read_bytes(GifFileType* g, GifByteType* buf, int want) {
    auto* r = static_cast<reader*>(g->UserData);
    size_t k = want < 0 ? 0 : size_t(want);
    if (k > r->n - r->at) k = r->n - r->at;
    memcpy(buf, r->p + r->at, k);
    r->at += k;
    return int(k);
}

int write_bytes(GifFileType* g, const GifByteType* buf, int n) {
    static_cast<std::vector<uint8_t>*>(g->UserData)->insert(static_cast<std::vector<uint8_t>*>(g->UserData)->end(),
                                                            buf, buf + n);
    return n;
}

}  // namespace

bool gif_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height) {
    reader r{p, n, 0};
    int err = 0;
    GifFileType* g = DGifOpen(&r, read_bytes, &err);
    if (!g) return false;
    // The whole file is read first; the screen size is checked before a pixel buffer is sized from
    // it.
    if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1 || g->SWidth <= 0 || g->SHeight <= 0 ||
        int64_t(g->SWidth) * g->SHeight > DIB_MAX_PIXELS) {
        DGifCloseFile(g, &err);
        return false;
    }
    SavedImage& im = g->SavedImages[0];
    // The image's own table goes before the screen's.
    ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
    if (!map) {
        DGifCloseFile(g, &err);
        return false;
    }
    GraphicsControlBlock gcb;
    // Set beforehand because a file without a graphics control block leaves gcb untouched.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, 0, &gcb);
    int sw = g->SWidth, sh = g->SHeight;
    // Pixels the image does not cover stay clear if it has a transparent index, else opaque black.
    pixels->assign(size_t(sw) * size_t(sh), gcb.TransparentColor != NO_TRANSPARENT_COLOR ? 0u : 0xFF000000u);
    const GifImageDesc& d = im.ImageDesc;
    for (int y = 0; y < d.Height; y++)
        for (int x = 0; x < d.Width; x++) {
            int X = d.Left + x, Y = d.Top + y;
            // The image may reach past its screen: at Left 90 and Width 20 on a screen 100 wide,
            // columns from x = 10 are dropped.
            if (X < 0 || Y < 0 || X >= sw || Y >= sh) continue;
            int k = im.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
            if (k == gcb.TransparentColor || k >= map->ColorCount) continue;
            const GifColorType& c = map->Colors[k];
            (*pixels)[size_t(Y) * size_t(sw) + size_t(X)] = 0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue;
        }
    *width = sw;
    *height = sh;
    // im, map and d point into g, so nothing may read them after this.
    DGifCloseFile(g, &err);
    return true;
}

std::vector<uint8_t> gif_encode_dib(const uint8_t* dib, size_t n) {
    std::vector<uint8_t> out;
    dib_layout l;
    if (!dib_layout_of(dib, n, &l)) return out;
    int w = l.width, h = l.height;
    std::vector<uint8_t> index(size_t(w) * size_t(h));
    GifColorType colours[256];
    int count = 0;
    // deeper pictures of 256 colours or fewer keep them exactly
    HGLOBAL exact = l.bpp > 8 ? dib_reduce_to_8bit(dib, n) : 0;
    if (exact) {
        // Two GlobalLock calls raise the count twice, hence the two unlocks. The copy lets the
        // block be freed before encoding, and being 8-bit it does not come back into this branch.
        std::vector<uint8_t> copy(static_cast<uint8_t*>(GlobalLock(exact)),
                                  static_cast<uint8_t*>(GlobalLock(exact)) + GlobalSize(exact));
        GlobalUnlock(exact);
        GlobalUnlock(exact);
        GlobalFree(exact);
        return gif_encode_dib(copy.data(), copy.size());
    }
    // A run-length bitmap goes to the other branch, where dib_to_argb refuses it and the result is
    // empty.
    if (l.bpp <= 8 && l.compression == BI_RGB) {
        count = int(l.colours);
        for (int i = 0; i < count; i++) {
            const uint8_t* e = dib + l.header + 4 * i;
            colours[i] = {e[2], e[1], e[0]};
        }
        for (int y = 0; y < h; y++) {
            const uint8_t* s = dib + l.bits_offset + size_t(l.top_down ? y : h - 1 - y) * l.row_bytes;
            uint8_t* d = index.data() + size_t(y) * size_t(w);
            for (int x = 0; x < w; x++)
                d[x] = l.bpp == 8 ? s[x] : l.bpp == 4 ? ((x & 1) ? s[x >> 1] & 15 : s[x >> 1] >> 4)
                                                      : (s[x >> 3] >> (7 - (x & 7))) & 1;
        }
    } else {
        std::vector<uint32_t> px;
        if (!dib_to_argb(dib, n, &px, &w, &h)) return out;
        std::vector<GifByteType> R(px.size()), G(px.size()), B(px.size());
        for (size_t i = 0; i < px.size(); i++) R[i] = uint8_t(px[i] >> 16), G[i] = uint8_t(px[i] >> 8), B[i] = uint8_t(px[i]);
        count = 256;
        if (GifQuantizeBuffer(unsigned(w), unsigned(h), &count, R.data(), G.data(), B.data(), index.data(), colours) !=
            GIF_OK)
            return out;
    }
    // giflib takes only tables whose size is a power of two: 5 colours give 8 entries, the last
    // three black.
    int size = 2;
    while (size < count) size *= 2;
    ColorMapObject* map = GifMakeMapObject(size, nullptr);
    if (!map) return out;
    for (int i = 0; i < size; i++) map->Colors[i] = i < count ? colours[i] : GifColorType{0, 0, 0};
    int err = 0;
    GifFileType* g = EGifOpen(&out, write_bytes, &err);
    bool ok = g && EGifPutScreenDesc(g, w, h, map->BitsPerPixel, 0, map) == GIF_OK &&
              EGifPutImageDesc(g, 0, 0, w, h, false, nullptr) == GIF_OK;
    for (int y = 0; ok && y < h; y++) ok = EGifPutLine(g, index.data() + size_t(y) * size_t(w), w) == GIF_OK;
    // Closing writes the trailer and frees g, so it runs even after a failure, and its own failure
    // spoils the file.
    if (g && EGifCloseFile(g, &err) != GIF_OK) ok = false;
    GifFreeMapObject(map);
    if (!ok) out.clear();
    return out;
}

#else

bool gif_codec_present() { return false; }
bool gif_decode(const uint8_t*, size_t, std::vector<uint32_t>*, int*, int*) { return false; }
std::vector<uint8_t> gif_encode_dib(const uint8_t*, size_t) { return {}; }

#endif
