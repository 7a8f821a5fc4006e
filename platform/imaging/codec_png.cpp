// PNG through libpng: decoding by its simplified reader, encoding rows of a
// packed bitmap as they lie (palette pictures keep their table).
#include "codec.h"

#ifdef TAVREL_HAVE_PNG
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstring>

bool png_codec_present() { return true; }

bool png_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height) {
    png_image image;
    memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, p, n)) return false;
    if (int64_t(image.width) * image.height > DIB_MAX_PIXELS || !image.width || !image.height) {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_BGRA;   // as one little-endian word: 0xAARRGGBB
    pixels->resize(size_t(image.width) * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    *width = int(image.width);
    *height = int(image.height);
    return true;
}

namespace {

void write_bytes(png_structp png, png_bytep data, size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

void flush_bytes(png_structp) {}

// The encoding itself; libpng leaves by a long jump on failure, so this frame
// holds nothing with a destructor.
bool encode(const uint8_t* dib, const dib_layout& l, const uint8_t* const* rows, std::vector<uint8_t>* out,
            bool rgba_alpha) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return false;
    png_infop info = png_create_info_struct(png);
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, info ? &info : nullptr);
        return false;
    }
    png_set_write_fn(png, out, write_bytes, flush_bytes);
    // tuned: one fixed filter, as the adaptive choice costs more than it
    // saves; colour rows go as differences from the left, coded as runs,
    // which is several times faster than full matching and no larger on
    // pictures made by programs; palette rows go as they are
    bool colour = l.bpp > 8;
    png_set_filter(png, 0, colour ? PNG_FILTER_SUB : PNG_FILTER_NONE);
    if (colour) png_set_compression_strategy(png, Z_RLE);
    png_set_compression_level(png, 6);
    png_set_compression_buffer_size(png, 1 << 20);
    if (l.bpp <= 8) {
        png_color table[256];
        for (uint32_t i = 0; i < l.colours; i++) {
            const uint8_t* e = dib + l.header + 4 * i;
            table[i] = {e[2], e[1], e[0]};
        }
        png_set_IHDR(png, info, l.width, l.height, l.bpp, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_PLTE(png, info, table, int(l.colours));
        png_write_info(png, info);
    } else {
        png_set_IHDR(png, info, l.width, l.height, 8, rgba_alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                     PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_set_bgr(png);
        if (l.bpp == 32 && !rgba_alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);
    }
    png_write_rows(png, const_cast<png_bytepp>(rows), png_uint_32(l.height));
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

}  // namespace

std::vector<uint8_t> png_encode_dib(const uint8_t* dib, size_t n) {
    std::vector<uint8_t> out;
    dib_layout l;
    if (!dib_layout_of(dib, n, &l) || l.compression == BI_RLE8 || l.compression == BI_RLE4) return out;
    // 16-bit and bit-field pictures go through 24-bit rows
    std::vector<uint8_t> wide;
    dib_layout use = l;
    const uint8_t* base = dib;
    bool alpha = false;
    if (l.bpp == 16 || l.compression == BI_BITFIELDS || l.bpp == 32) {
        std::vector<uint32_t> px;
        int w, h;
        if (!dib_to_argb(dib, n, &px, &w, &h, &alpha)) return out;
        if (l.bpp != 32 || l.compression == BI_BITFIELDS || !alpha) {
            // opaque: three bytes a pixel
            HGLOBAL g = dib_from_argb(px.data(), w, h, 24);
            if (!g) return out;
            auto* b = static_cast<uint8_t*>(GlobalLock(g));
            wide.assign(b, b + GlobalSize(g));
            GlobalUnlock(g);
            GlobalFree(g);
            alpha = false;
        } else {
            HGLOBAL g = dib_from_argb(px.data(), w, h, 32);
            if (!g) return out;
            auto* b = static_cast<uint8_t*>(GlobalLock(g));
            wide.assign(b, b + GlobalSize(g));
            GlobalUnlock(g);
            GlobalFree(g);
        }
        if (!dib_layout_of(wide.data(), wide.size(), &use)) return out;
        base = wide.data();
    }
    std::vector<const uint8_t*> rows(size_t(use.height));
    for (int r = 0; r < use.height; r++)
        rows[size_t(r)] = base + use.bits_offset + size_t(use.top_down ? r : use.height - 1 - r) * use.row_bytes;
    out.reserve(use.row_bytes * size_t(use.height) / 2 + 1024);
    if (!encode(base, use, rows.data(), &out, alpha)) out.clear();
    return out;
}

#else

bool png_codec_present() { return false; }
bool png_decode(const uint8_t*, size_t, std::vector<uint32_t>*, int*, int*) { return false; }
std::vector<uint8_t> png_encode_dib(const uint8_t*, size_t) { return {}; }

#endif
