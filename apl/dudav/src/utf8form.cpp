// The UTF-8 sequence table and the byte-buffer decoder.
#include "utf8form.h"

// Decoding widens ASCII runs directly and hands other bytes to utf8_decode_char, which masks and
// range-checks the value with row length - 1.
const utf8_sequence_row utf8_sequence_table[7] = {
    {0x80, 0x00, 0, 0x7F, 0},
    {0xE0, 0xC0, 6, 0x7FF, 0x80},
    {0xF0, 0xE0, 12, 0xFFFF, 0x800},
    {0xF8, 0xF0, 18, 0x1FFFFF, 0x10000},
    {0xFC, 0xF8, 24, 0x3FFFFFF, 0x200000},
    {0xFE, 0xFC, 30, 0x7FFFFFFF, 0x4000000},
    {0, 0, 0, 0, 0},
};

// out needs room for n codes; on -1 those before *bad are already written.
int64_t utf8_decode_bytes(const uint8_t* in, uint64_t n, uint32_t* out, uint64_t* bad) {
    uint64_t p = 0, k = 0;
    while (p < n) {
        // ASCII runs go eight bytes at a time
        while (p + 8 <= n) {
            uint64_t w;
            __builtin_memcpy(&w, in + p, 8);
            if (w & 0x8080808080808080ull) break;
            for (unsigned j = 0; j < 8; j++) out[k + j] = in[p + j];
            p += 8, k += 8;
        }
        // A run can end exactly at n, where utf8_decode_char would still read a lead byte.
        if (p >= n) break;
        uint32_t c;
        unsigned len = utf8_decode_char(in + p, n - p, &c);
        if (!len) {
            if (bad) *bad = p;
            return -1;
        }
        out[k++] = c;
        p += len;
    }
    return int64_t(k);
}
