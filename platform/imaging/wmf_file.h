// Placeable .WMF files: the 22-byte header with the picture's box and units
// per inch before a metafile's bits, read with every size checked, and written.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int WMF_SCREEN_DPI = 96;   // pixels per inch of the screen the sizes are taken for

struct wmf_picture {
    std::vector<uint8_t> bits;   // the metafile's bits
    int width = 10000, height = 10000;   // 0.01 mm
    int px_width = 0, px_height = 0;     // on the screen; 0 when the file gives no box
};
// 1 read; -2 malformed (a placeable header cut short or with units per
// inch 0, or bits whose type word is not below 3).
int wmf_parse(const uint8_t* bytes, size_t n, wmf_picture* out);
// The file of a metafile's bits whose size is w × h in 0.01 mm.
std::vector<uint8_t> wmf_file_bytes(const uint8_t* bits, size_t n, int w, int h);
