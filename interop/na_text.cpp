// Strict UTF-8 and surrogate-aware UTF-16 for the bytes native code hands
// back: malformed input is refused rather than decoded to a wrong character.
#include "na_text.h"
#include "utf8form.h"

int64_t na_utf8_decode(const uint8_t* in, size_t n, uint32_t* out) {
    int64_t k = 0;
    for (size_t i = 0; i < n;) {
        uint32_t b = in[i++];
        uint32_t c, least;
        int more;
        if (b < 0x80) c = b, more = 0, least = 0;
        else if ((b & 0xE0) == 0xC0) c = b & 0x1F, more = 1, least = 0x80;
        else if ((b & 0xF0) == 0xE0) c = b & 0x0F, more = 2, least = 0x800;
        else if ((b & 0xF8) == 0xF0) c = b & 0x07, more = 3, least = 0x10000;
        else return -1;
        if (size_t(more) > n - i) return -1;
        for (int j = 0; j < more; j++) {
            uint32_t d = in[i++];
            if ((d & 0xC0) != 0x80) return -1;
            c = c << 6 | (d & 0x3F);
        }
        if (c < least || c > 0x10FFFF || (c >= 0xD800 && c < 0xE000)) return -1;
        if (out) out[k] = c;
        k++;
    }
    return k;
}

unsigned na_utf8_encode(uint32_t c, uint8_t* out) {
    if (!utf8_scalar(c)) return 0;
    return out ? utf8_encode_char(c, out) : utf8_length(c);
}

size_t na_utf16_decode(const uint16_t* in, size_t n, uint32_t* out) {
    size_t k = 0;
    for (uint64_t i = 0; i < n;) out[k++] = utf16_next(in, n, &i);
    return k;
}

unsigned na_utf16_encode(uint32_t c, uint16_t* out) {
    if (c > 0x10FFFF) return 0;
    return out ? utf16_encode_char(c, out) : utf16_length(c);
}
