// JPEG decoding through libjpeg, straight into 0xAARRGGBB words.
#include "codec.h"

#ifdef TAVREL_HAVE_JPEG
#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>

// Decodes JPEG from memory into the caller's vector. jpeg_decode only forwards to decode, where a
// libjpeg error calls leave, which jumps back to the setjmp point and ends in a plain false.
// Without TAVREL_HAVE_JPEG the functions report the codec absent and decode nothing.
bool jpeg_codec_present() { return true; }

namespace {

// mgr must stay the first member: libjpeg keeps a pointer to it, and leave casts that pointer back
// to reach the jump buffer.
struct error_exit {
    jpeg_error_mgr mgr;
    jmp_buf back;
};

void leave(j_common_ptr c) { longjmp(reinterpret_cast<error_exit*>(c->err)->back, 1); }
// Keeps libjpeg's messages off stderr.
void quiet(j_common_ptr) {}

// libjpeg leaves by a long jump on failure: nothing here has a destructor,
// the pixels go into the caller's buffer once their size is known.
bool decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height) {
    jpeg_decompress_struct d;
    error_exit e;
    d.err = jpeg_std_error(&e.mgr);
    e.mgr.error_exit = leave;
    e.mgr.output_message = quiet;
    if (setjmp(e.back)) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, p, (unsigned long)n);
    if (jpeg_read_header(&d, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    // Has to be set between reading the header and starting. The bytes B, G, R, A read as one
    // little-endian word 0xAARRGGBB, with alpha 255.
    d.out_color_space = JCS_EXT_BGRA;
    jpeg_start_decompress(&d);
    if (int64_t(d.output_width) * d.output_height > DIB_MAX_PIXELS) {
        jpeg_destroy_decompress(&d);
        return false;
    }
    pixels->resize(size_t(d.output_width) * d.output_height);
    while (d.output_scanline < d.output_height) {
        // Each row is decoded in place; output_scanline moves on with every row read.
        JSAMPROW row = reinterpret_cast<JSAMPROW>(pixels->data() + size_t(d.output_scanline) * d.output_width);
        jpeg_read_scanlines(&d, &row, 1);
    }
    *width = int(d.output_width);
    *height = int(d.output_height);
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return true;
}

}  // namespace

bool jpeg_decode(const uint8_t* p, size_t n, std::vector<uint32_t>* pixels, int* width, int* height) {
    return decode(p, n, pixels, width, height);
}

#else

bool jpeg_codec_present() { return false; }
bool jpeg_decode(const uint8_t*, size_t, std::vector<uint32_t>*, int*, int*) { return false; }

#endif
