// Placeable .WMF files read and written: the header's key, box, units per
// inch and checksum, and the metafile bits after it.
#include "wmf_file.h"

namespace {

constexpr uint32_t PLACEABLE_KEY = 0x9AC6CDD7;
constexpr size_t PLACEABLE_BYTES = 22;
constexpr int WRITE_UNITS = 575;   // units per inch of the files written

uint16_t word_at(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
void put_word(std::vector<uint8_t>* v, uint16_t w) { v->push_back(uint8_t(w)), v->push_back(uint8_t(w >> 8)); }

}  // namespace

int wmf_parse(const uint8_t* b, size_t n, wmf_picture* out) {
    *out = wmf_picture{};
    size_t start = 0;
    // Without the key the bytes are taken as bare metafile bits: start stays 0, the size keeps its
    // 10000 default and the pixel size stays 0.
    if (n >= 4 && (uint32_t(word_at(b)) | uint32_t(word_at(b + 2)) << 16) == PLACEABLE_KEY) {
        if (n < PLACEABLE_BYTES) return -2;
        int left = int16_t(word_at(b + 6)), top = int16_t(word_at(b + 8)), right = int16_t(word_at(b + 10)),
            bottom = int16_t(word_at(b + 12)), units = word_at(b + 14);
        if (units == 0) return -2;
        // An inch is 2540 hundredths of a millimetre. A box 1150 wide at 575 units per inch gives
        // a width of 5080 and 192 pixels.
        out->width = (right - left) * 2540 / units, out->height = (bottom - top) * 2540 / units;
        out->px_width = (right - left) * WMF_SCREEN_DPI / units, out->px_height = (bottom - top) * WMF_SCREEN_DPI / units;
        start = PLACEABLE_BYTES;
    }
    // The subtraction cannot wrap, because start is 22 only after n was found to be at least that.
    if (n - start < 2 || word_at(b + start) >= 3) return -2;
    out->bits.assign(b + start, b + n);
    return 1;
}

std::vector<uint8_t> wmf_file_bytes(const uint8_t* bits, size_t n, int w, int h) {
    std::vector<uint8_t> f;
    // The box starts at 0, 0, so its right and bottom are the size in units. Division rounds down:
    // a width of 1000 is written as 226 and reads back as 998.
    uint16_t words[10] = {uint16_t(PLACEABLE_KEY & 0xFFFF), uint16_t(PLACEABLE_KEY >> 16), 0, 0, 0,
                          uint16_t(int64_t(w) * WRITE_UNITS / 2540), uint16_t(int64_t(h) * WRITE_UNITS / 2540),
                          WRITE_UNITS, 0, 0};
    // The checksum is the XOR of the ten words before it, and brings the header to 22 bytes.
    uint16_t sum = 0;
    for (uint16_t x : words) put_word(&f, x), sum ^= x;
    put_word(&f, sum);
    f.insert(f.end(), bits, bits + n);
    return f;
}
