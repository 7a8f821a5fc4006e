// .ICO and .CUR files (and the first frame of an .ANI): a directory of
// pictures, each a packed bitmap of twice the height (colours, then the
// transparency mask) or a PNG file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib.h"

struct icon_picture {
    HGLOBAL colour = 0;   // packed bitmap
    HGLOBAL mask = 0;     // 1-bit packed bitmap, 1 = transparent; 0 when opaque
    int hot_x = 0, hot_y = 0;
};

// The picture of the given size (0 0: the first); 1, or -2 when malformed.
int icon_file_read(const uint8_t* p, size_t n, int want_w, int want_h, icon_picture* out);
// The first icon or cursor of an animated cursor's frames; 1 or -2.
int ani_file_read(const uint8_t* p, size_t n, icon_picture* out);
// The file of one picture: an indexed packed bitmap (1, 4 or 8 bits) and
// its mask rows (a 1-bit packed bitmap of the same size, or 0 for opaque).
// Type 1 icon, 2 cursor with its hot spot.
std::vector<uint8_t> icon_file_bytes(const uint8_t* dib, size_t n, const uint8_t* mask, size_t mask_n, int type,
                                     int hot_x, int hot_y);
void icon_picture_free(icon_picture* p);
