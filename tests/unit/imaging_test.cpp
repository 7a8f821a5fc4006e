// The imaging layer's readers against malformed and truncated bytes, its run
// expansion, bit-field colours, the codecs' round trips and the encoder lookup.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../platform/imaging/bmp_file.h"
#include "../../platform/imaging/codec.h"
#include "../../platform/imaging/icon_file.h"
#include "../../platform/imaging/scaler.h"
#if __has_include(<jpeglib.h>)
#include <cstdio>
#include <jpeglib.h>
#define IMAGING_TEST_JPEG 1
#endif

namespace imaging_test {

namespace {

// Appends the low bytes of x, lowest first, as these file formats store numbers: put(v, 0x7FFF, 2)
// adds FF 7F. At most 4 bytes may be asked for, since a shift by 32 or more is undefined.
void put(std::vector<uint8_t>& v, uint32_t x, int bytes) {
    for (int i = 0; i < bytes; i++) v.push_back(uint8_t(x >> (8 * i)));
}

// Builds the 40-byte information header. Size, width and height come first, then planes and depth
// as two bytes each, then six 4-byte fields, of which the compression and the number of colours
// used can be set and the others are zero.
std::vector<uint8_t> info_header(int w, int h, int bpp, uint32_t comp, uint32_t used) {
    std::vector<uint8_t> v;
    put(v, 40, 4), put(v, uint32_t(w), 4), put(v, uint32_t(h), 4), put(v, 1, 2), put(v, uint32_t(bpp), 2);
    put(v, comp, 4), put(v, 0, 4), put(v, 0, 4), put(v, 0, 4), put(v, used, 4), put(v, 0, 4);
    return v;
}

// Puts the 14-byte file header in front. With off at 0 the pixels are taken to start right after
// the information header; a caller whose rest begins with a colour table must pass the true
// offset, such as 14 + 40 + 64 = 118 for 16 entries.
std::vector<uint8_t> bmp_file(const std::vector<uint8_t>& info, const std::vector<uint8_t>& rest, uint32_t off = 0) {
    std::vector<uint8_t> v = {'B', 'M'};
    put(v, uint32_t(14 + info.size() + rest.size()), 4), put(v, 0, 4);
    put(v, off ? off : uint32_t(14 + info.size()), 4);
    v.insert(v.end(), info.begin(), info.end());
    v.insert(v.end(), rest.begin(), rest.end());
    return v;
}

// Converts a picture to 32-bit colours with the top row first. The handle stays the caller's to
// free, and a failed conversion is reported without ending the test.
std::vector<uint32_t> pixels_of(HGLOBAL h, int* w = nullptr, int* hh = nullptr) {
    std::vector<uint32_t> px;
    int a, b;
    EXPECT_TRUE(dib_to_argb(static_cast<uint8_t*>(GlobalLock(h)), GlobalSize(h), &px, &a, &b));
    GlobalUnlock(h);
    if (w) *w = a;
    if (hh) *hh = b;
    return px;
}

// A 4-bit run-length picture with runs, an absolute run and a delta.
std::vector<uint8_t> rle4_file() {
    std::vector<uint8_t> rest(64, 0);
    // Table entries are blue, green, red and a spare byte. Entry i gets blue i * 16, so a pixel's
    // index can be read back as its blue value divided by 16.
    for (int i = 0; i < 16; i++) rest[4 * size_t(i)] = uint8_t(i * 16);
    // In order: six pixels alternating 1 and 2, end of line, three literal pixels 3 4 5, a delta
    // of 0 right and 1 up, two pixels of 7, end of picture. The delta keeps the column, so after
    // three pixels the 7s land in columns 3 and 4 of the top row.
    std::vector<uint8_t> runs = {6, 0x12, 0, 0, 0, 3, 0x34, 0x50, 0, 2, 0, 1, 2, 0x77, 0, 1};
    rest.insert(rest.end(), runs.begin(), runs.end());
    return bmp_file(info_header(6, 3, 4, BI_RLE4, 0), rest, 118);
}

}  // namespace

TEST(Imaging, MalformedBitmapsAreRefusedBeforeAnyRead) {
    // Each row breaks one rule. Four 24-bit rows of 4 pixels need 4 * 12 = 48 bytes and get 47; a
    // depth of 1 allows two table entries and the header claims 3; the absolute run announces 4
    // pixels and the stream ends after 2.
    struct row {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"header size 12", bmp_file({12, 0, 0, 0, 1, 0, 1, 0, 1, 0, 24, 0}, {1, 2, 3, 0})},
        {"header past the end", [] {
             // The header claims 200 bytes in a file of 14 + 40 + 4 = 58.
             auto i = info_header(1, 1, 24, 0, 0);
             i[0] = 200;
             return bmp_file(i, {1, 2, 3, 0});
         }()},
        {"rows past the end", bmp_file(info_header(4, 4, 24, 0, 0), std::vector<uint8_t>(47, 1))},
        {"width zero", bmp_file(info_header(0, 1, 24, 0, 0), {1, 2, 3, 0})},
        {"too many pixels", bmp_file(info_header(1 << 20, 1 << 20, 1, 0, 0), std::vector<uint8_t>(8, 0))},
        {"depth 7", bmp_file(info_header(1, 1, 7, 0, 0), std::vector<uint8_t>(64, 0))},
        {"table longer than the depth allows", bmp_file(info_header(1, 1, 1, 0, 3), std::vector<uint8_t>(64, 0))},
        {"run-length at 24 bits", bmp_file(info_header(1, 1, 24, BI_RLE8, 0), std::vector<uint8_t>(8, 0))},
        {"bit fields without their masks", bmp_file(info_header(1, 1, 16, BI_BITFIELDS, 0), {})},
        {"offset past the end", bmp_file(info_header(1, 1, 24, 0, 0), {1, 2, 3, 0}, 999)},
        {"absolute run past the stream", bmp_file(info_header(4, 1, 8, BI_RLE8, 2), {0, 0, 0, 0, 255, 255, 255, 0, 0, 4, 1, 2}, 62)},
        {"no signature", [] {
             auto v = bmp_file(info_header(1, 1, 24, 0, 0), {1, 2, 3, 0});
             v[0] = 'X';
             return v;
         }()},
    };
    for (auto& r : rows) {
        // The handle starts at 0 and must still be 0 after the refusal, so a caller has nothing to
        // free. The general reader must refuse the same bytes.
        HGLOBAL h = 0;
        EXPECT_EQ(bmp_read(r.bytes.data(), r.bytes.size(), &h), -2) << r.what;
        EXPECT_EQ(h, 0u) << r.what;
        EXPECT_EQ(dib_from_image_bytes(r.bytes.data(), r.bytes.size(), true), 0u) << r.what;
    }
}

TEST(Imaging, EveryPrefixOfAPictureFileIsReadOrRefused) {
    // each cut of a valid file is either refused or read within its bytes
    std::vector<uint8_t> whole = rle4_file();
    // Runs from the empty file to the whole one. The bytes are copied into a vector of exactly n,
    // so a read past the cut leaves the vector instead of landing in the rest of the file.
    for (size_t n = 0; n <= whole.size(); n++) {
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
        HGLOBAL h = 0;
        int r = bmp_read(cut.data(), cut.size(), &h);
        EXPECT_TRUE(r == -2 || r == 1) << n;
        if (h) GlobalFree(h);
    }
    // icon files and animated cursors likewise
    std::vector<uint8_t> dib = info_header(4, 4, 1, 0, 0);
    // The two colours of a 1-bit picture, black and white. The 16 bytes added next are its four
    // rows, padded to 4 bytes each.
    put(dib, 0, 4), put(dib, 0xFFFFFF, 4);
    dib.resize(dib.size() + 16, 0x55);
    std::vector<uint8_t> mask(16, 0xF0);
    std::vector<uint8_t> ico = icon_file_bytes(dib.data(), dib.size(), nullptr, 0, 2, 1, 2);
    // The size is 6 bytes of directory header, one 16-byte entry, the picture and a 16-byte mask
    // of four 4-byte rows, which is present although no mask was passed.
    ASSERT_EQ(ico.size(), 22 + dib.size() + 16);
    std::vector<uint8_t> ani = {'R', 'I', 'F', 'F'};
    // Each size covers what follows it in its chunk. The icon file is 22 + 64 + 16 = 102 bytes, so
    // the outer size is 4 + 12 + 8 + 102 = 126 and the inner list's is 4 + 8 + 102 = 114.
    put(ani, uint32_t(4 + 12 + 8 + ico.size()), 4);
    for (char c : std::string("ACONLIST")) ani.push_back(uint8_t(c));
    put(ani, uint32_t(4 + 8 + ico.size()), 4);
    for (char c : std::string("framicon")) ani.push_back(uint8_t(c));
    put(ani, uint32_t(ico.size()), 4);
    ani.insert(ani.end(), ico.begin(), ico.end());
    for (auto* file : {&ico, &ani})
        for (size_t n = 0; n <= file->size(); n++) {
            std::vector<uint8_t> cut(file->begin(), file->begin() + long(n));
            icon_picture p;
            int r = file == &ico ? icon_file_read(cut.data(), cut.size(), 0, 0, &p) : ani_file_read(cut.data(), cut.size(), &p);
            EXPECT_TRUE(r == -2 || r == 1) << n;
            // A shortened file may be read or refused, but the whole one has to be read and give
            // back the hot spot (1, 2) it was built with.
            if (n == file->size()) {
                EXPECT_EQ(r, 1);
                EXPECT_EQ(p.hot_x, 1);
                EXPECT_EQ(p.hot_y, 2);
            }
            // This runs after a refusal too, so a refused read has to leave p in a state that can
            // be freed.
            icon_picture_free(&p);
        }
}

TEST(Imaging, RunLengthPicturesExpandWithinThePicture) {
    std::vector<uint8_t> f = rle4_file();
    HGLOBAL h;
    ASSERT_EQ(bmp_read(f.data(), f.size(), &h), 1);
    int w, hh;
    std::vector<uint32_t> px = pixels_of(h, &w, &hh);
    ASSERT_EQ(w, 6);
    ASSERT_EQ(hh, 3);
    // bottom row: 1 2 1 2 1 2; middle: 3 4 5 then a delta to the top row's
    // third pixel: 7 7 there
    auto idx = [&](int x, int y) { return int((px[size_t(y) * 6 + size_t(x)] & 0xFF) / 16); };
    // The file stores its rows from the bottom up, so the first run ends up at y = 2. Pixels that
    // no run reaches keep index 0.
    std::vector<int> bottom, middle, top;
    for (int x = 0; x < 6; x++) bottom.push_back(idx(x, 2)), middle.push_back(idx(x, 1)), top.push_back(idx(x, 0));
    EXPECT_EQ(bottom, (std::vector<int>{1, 2, 1, 2, 1, 2}));
    EXPECT_EQ(middle, (std::vector<int>{3, 4, 5, 0, 0, 0}));
    EXPECT_EQ(top, (std::vector<int>{0, 0, 0, 7, 7, 0}));
    GlobalFree(h);
}

TEST(Imaging, SixteenBitColoursScaleEachMaskToTheFullRange) {
    std::vector<uint8_t> rows;
    // Without masks a 16-bit pixel has 5 bits per colour, blue lowest: 0x7FFF is white, 0x0400 is
    // red 1 and 0x001F is full blue. The fourth value pads the 6-byte row to 8 bytes.
    put(rows, 0x7FFF, 2), put(rows, 0x0400, 2), put(rows, 0x001F, 2), put(rows, 0, 2);
    std::vector<uint8_t> f = bmp_file(info_header(3, 1, 16, 0, 0), rows);
    HGLOBAL h;
    ASSERT_EQ(bmp_read(f.data(), f.size(), &h), 1);
    std::vector<uint32_t> px = pixels_of(h);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(px[1] & 0xFFFFFF, 0x080000u);   // red 1 of 31: 255 ÷ 31 = 8
    EXPECT_EQ(px[2] & 0xFFFFFF, 0x0000FFu);
    GlobalFree(h);
}

TEST(Imaging, PngKeepsAlphaAndPremultipliesOnlyWhenAsked) {
    // The first pixel has alpha 128 over 200, 100, 50. Multiplied by 128 / 255 these become 100,
    // 50, 25, hence 0x80643219. The second is opaque, so both readings leave it unchanged.
    uint32_t src[2] = {0x80C86432, 0xFF0A141E};
    HGLOBAL d = dib_from_argb(src, 2, 1, 32);
    std::vector<uint8_t> png = png_encode_dib(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d));
    GlobalUnlock(d);
    GlobalFree(d);
    ASSERT_FALSE(png.empty());
    HGLOBAL straight = dib_from_image_bytes(png.data(), png.size(), false);
    HGLOBAL pre = dib_from_image_bytes(png.data(), png.size(), true);
    ASSERT_TRUE(straight && pre);
    EXPECT_EQ(pixels_of(straight), (std::vector<uint32_t>{0x80C86432, 0xFF0A141E}));
    EXPECT_EQ(pixels_of(pre), (std::vector<uint32_t>{0x80643219, 0xFF0A141E}));
    GlobalFree(straight);
    GlobalFree(pre);
}

TEST(Imaging, GifOfManyColoursIsQuantisedAndOfFewKeptExactly) {
    std::vector<uint32_t> many(64 * 64), few(8 * 2);
    // 4099 is odd, so the 4096 products differ in their low 24 bits and no two pixels share a
    // colour, far more than the 256 a GIF colour table can hold. The second picture has 16
    // colours, which fit.
    for (size_t i = 0; i < many.size(); i++) many[i] = 0xFF000000 | uint32_t(i * 4099);
    for (size_t i = 0; i < few.size(); i++) few[i] = 0xFF000000 | uint32_t(i * 0x10305);
    for (auto* px : {&many, &few}) {
        int w = px == &many ? 64 : 8, h = int(px->size()) / w;
        HGLOBAL d = dib_from_argb(px->data(), w, h, 24);
        std::vector<uint8_t> gif = gif_encode_dib(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d));
        GlobalUnlock(d);
        GlobalFree(d);
        // In a build without the GIF codec the encoder is still called, but its result is not
        // examined.
        if (!gif_codec_present()) continue;
        ASSERT_EQ(memcmp(gif.data(), "GIF8", 4), 0);
        HGLOBAL back = dib_from_image_bytes(gif.data(), gif.size(), true);
        ASSERT_TRUE(back);
        int bw, bh;
        std::vector<uint32_t> got = pixels_of(back, &bw, &bh);
        EXPECT_EQ(bw, w);
        EXPECT_EQ(bh, h);
        // Exact colours can be asked of the small picture alone; for the large one the size is all
        // that must survive.
        if (px == &few) EXPECT_EQ(got, few);
        GlobalFree(back);
    }
}

#ifdef IMAGING_TEST_JPEG
TEST(Imaging, JpegDecodesToOpaqueColours) {
    // an 8×8 picture of one colour, made by the library itself
    jpeg_compress_struct c;
    jpeg_error_mgr e;
    // The error handler has to be in place before jpeg_create_compress, which may already report
    // through it.
    c.err = jpeg_std_error(&e);
    jpeg_create_compress(&c);
    // A null pointer with size 0 makes the library allocate the output itself. The block belongs
    // to the caller, who frees it with free once the decoding is done.
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &out, &size);
    // These fields come before jpeg_set_defaults, which chooses its settings from the input colour
    // space.
    c.image_width = 8, c.image_height = 8, c.input_components = 3, c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    unsigned char row[24];
    for (int x = 0; x < 8; x++) row[3 * x] = 200, row[3 * x + 1] = 40, row[3 * x + 2] = 90;
    // The library advances next_scanline by the rows it has taken, so the loop ends after eight.
    // The same 24-byte row serves for all of them.
    while (c.next_scanline < 8) {
        JSAMPROW r = row;
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    HGLOBAL d = dib_from_image_bytes(out, size, true);
    free(out);
    ASSERT_TRUE(d);
    int w, h;
    std::vector<uint32_t> px = pixels_of(d, &w, &h);
    EXPECT_EQ(w, 8);
    EXPECT_EQ(h, 8);
    // Pixel 27 is row 3, column 3 of the 8 by 8 picture. JPEG is lossy, so each colour may be off
    // by up to 4, while alpha must be exactly 255.
    uint32_t p = px[27];
    EXPECT_EQ(p >> 24, 0xFFu);
    EXPECT_NEAR(int(p >> 16 & 255), 200, 4);
    EXPECT_NEAR(int(p >> 8 & 255), 40, 4);
    EXPECT_NEAR(int(p & 255), 90, 4);
    GlobalFree(d);
    // a cut JPEG is no picture, without a read past its end
    std::vector<uint8_t> junk = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
    EXPECT_EQ(dib_from_image_bytes(junk.data(), junk.size(), true), 0u);
}
#endif

TEST(Imaging, EncodersAreLookedUpOnce) {
    image_encoder_lookup();
    // The count is read after the first call and must be 1 even if the lookup already ran earlier
    // in the process. Later calls must not raise it, whether or not the codecs are present.
    int first = image_encoder_lookups();
    image_encoder_lookup();
    image_encoder_lookup();
    EXPECT_EQ(image_encoder_lookups(), first);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(image_encoder_png.found, png_codec_present());
    EXPECT_EQ(image_encoder_gif.found, gif_codec_present());
}

TEST(Imaging, ScalingIndexedPicturesKeepsDepthAndTable) {
    HGLOBAL d = dib_alloc(2, 1, 4, 16);
    auto* b = static_cast<uint8_t*>(GlobalLock(d));
    // The table starts at byte 40 with 4 bytes per entry, and red is the third byte of an entry:
    // 40 + 12 + 2 = 54.
    b[40 + 4 * 3 + 2] = 255;   // entry 3 red
    // The pixels follow the 16 entries of 4 bytes. The high half of the byte is the left pixel, so
    // 0x30 is index 3, then index 0.
    b[40 + 64] = 0x30;
    HGLOBAL s = dib_scale(b, GlobalSize(d), 4, 2);
    GlobalUnlock(d);
    GlobalFree(d);
    ASSERT_TRUE(s);
    dib_layout l;
    ASSERT_TRUE(dib_layout_of(static_cast<uint8_t*>(GlobalLock(s)), GlobalSize(s), &l));
    GlobalUnlock(s);
    EXPECT_EQ(l.bpp, 4);
    EXPECT_EQ(l.colours, 16u);
    std::vector<uint32_t> px = pixels_of(s);
    // Doubling both sides turns each source pixel into a 2 by 2 block, so both rows read red, red,
    // black, black with no blended colours between.
    EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFF0000, 0xFFFF0000, 0xFF000000, 0xFF000000, 0xFFFF0000, 0xFFFF0000,
                                         0xFF000000, 0xFF000000}));
    GlobalFree(s);
}

}  // namespace imaging_test
