// Compression of byte vectors and of whole values (through the array stream)
// with zlib, gzip and LZ4, and the I-beams that offer it.
#pragma once
#include <cstdint>
#include "pocket.h"

// Methods: the library of compressed data.
enum compress_method : int { CM_LZ4 = 1, CM_ZLIB = 2, CM_GZIP = 3 };
// Modes: 0 raw bytes, 1 one vector with the header in front, 2 the two-item form.
enum compress_mode : int { CMODE_RAW = 0, CMODE_HEADER = 1, CMODE_TWO_PART = 2 };

// The 8-byte header in front of compressed bytes.
struct compressed_header {
    uint8_t length;      // 8
    uint8_t mark;        // 201
    uint8_t method;
    uint8_t serialised;  // the bytes are an array stream
    uint8_t size_be[4];  // uncompressed length, big-endian
};
constexpr uint8_t COMPRESSED_MARK = 201;

// Method above 0 compresses the value in `source`; 0 or below decompresses it
// (-method the method of raw data, 0 from the header). `number` is the level
// when compressing and the expected length when decompressing; has_number
// says whether one was given. Both slots must be ones the compactor updates.
void compress_value(word* source, word* result, int method, int mode, bool has_number, int64_t number);
void decompress_value(word* source, word* result, int method, int mode, bool has_number, int64_t number);

// Compresses (method 1-3) or decompresses (0) in the one-vector form under a
// recovery point of its own: 0, or the number of the error, which is not
// passed on. The state indicator and temporaries are as they were.
int compress_value_protected(word* source, word* result, int method);

// The three I-beams.
void ibeam_compress();        // 219
void ibeam_serialise();       // 220
void ibeam_compress_value();  // 2194
void zip_ibeams_install();
