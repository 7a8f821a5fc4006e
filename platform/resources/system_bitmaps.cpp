// System bitmaps made on each load from the layer's own pictures.
#include "system_bitmaps.h"

namespace {

// Rows of 16 bits, first pixel in the top bit, set bits white.
HBITMAP combo_arrow() {
    uint8_t rows[OBM_COMBO_HEIGHT * 2];
    for (int y = 0; y < OBM_COMBO_HEIGHT; y++) {
        unsigned bits = 0;
        for (int x = 0; x < 16; x++)
            if (x < y || x >= OBM_COMBO_WIDTH - y) bits |= 0x8000u >> x;   // outside the triangle
        rows[y * 2] = uint8_t(bits >> 8);
        rows[y * 2 + 1] = uint8_t(bits);
    }
    return CreateBitmap(OBM_COMBO_WIDTH, OBM_COMBO_HEIGHT, 1, 1, rows);
}

}  // namespace

HBITMAP system_bitmap_make(unsigned id) { return id == OBM_COMBO ? combo_arrow() : 0; }
