// Packed device-independent bitmaps: a 40-byte information header, the
// colour table, optional bit-field masks and the pixel rows, bottom row first,
// each padded to 4 bytes. Every reader of outside bytes checks them here first.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "../globalmem/globalmem.h"

constexpr uint32_t BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;

#pragma pack(push, 2)
struct BITMAPINFOHEADER {
    uint32_t biSize;
    int32_t biWidth, biHeight;
    uint16_t biPlanes, biBitCount;
    uint32_t biCompression, biSizeImage;
    int32_t biXPelsPerMeter, biYPelsPerMeter;
    uint32_t biClrUsed, biClrImportant;
};
struct BITMAPFILEHEADER {
    uint16_t bfType;
    uint32_t bfSize;
    uint16_t bfReserved1, bfReserved2;
    uint32_t bfOffBits;
};
#pragma pack(pop)
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPFILEHEADER) == 14);

constexpr int64_t DIB_MAX_PIXELS = int64_t(1) << 28;   // tuned: the largest picture made or read

// Where the parts of a packed bitmap lie, checked against its length.
struct dib_layout {
    int width = 0, height = 0;   // height without its sign
    bool top_down = false;
    int bpp = 0;
    uint32_t compression = BI_RGB;
    uint32_t colours = 0;        // entries of the colour table
    size_t header = 0;           // information header size
    size_t bits_offset = 0;      // from the block's start
    size_t row_bytes = 0;
    size_t pixel_bytes = 0;      // bytes present for the pixels (compressed: the stream)
    uint32_t masks[3] = {0, 0, 0};   // red, green, blue for 16 and 32 bits
};

size_t dib_row_bytes(int width, int bpp);
// The table length a depth implies when the header gives none.
uint32_t dib_default_colours(int bpp);
// False when the block is malformed: sizes past its end, a depth or
// compression it cannot have, a table longer than the depth allows.
bool dib_layout_of(const uint8_t* p, size_t n, dib_layout* out);
// A new zeroed block (height rows bottom-up) with its header filled in; 0
// when too large or out of memory.
HGLOBAL dib_alloc(int width, int height, int bpp, uint32_t colours);
// A copy of a compressed picture expanded to plain rows of the same depth,
// its runs bounded by the picture; 0 when malformed.
HGLOBAL dib_decompress(const uint8_t* p, size_t n);
// The picture as 0xAARRGGBB pixels, top row first. A 32-bit picture whose
// alpha bytes are all 0 is opaque; *alpha tells whether any pixel is not.
bool dib_to_argb(const uint8_t* p, size_t n, std::vector<uint32_t>* out, int* width, int* height,
                 bool* alpha = nullptr);
// A block of 24 or 32 bits from 0xAARRGGBB pixels, top row first.
HGLOBAL dib_from_argb(const uint32_t* pixels, int width, int height, int bpp);
// A copy of a global block; 0 when out of memory.
HGLOBAL global_copy(HGLOBAL h);
// A new block holding these bytes.
HGLOBAL global_from_bytes(const void* p, size_t n);
// An 8-bit copy of a 16-, 24- or 32-bit picture whose distinct colours (in
// order of first appearance) are 256 or fewer; 0 when there are more or for
// other depths. A 5-bit channel c becomes c × 8 + c ÷ 4.
HGLOBAL dib_reduce_to_8bit(const uint8_t* p, size_t n);
