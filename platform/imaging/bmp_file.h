// .BMP files: the file header in front of a packed bitmap.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "dib.h"

// The packed bitmap of a .BMP file's bytes (compressed pictures expanded):
// 1, or -2 when the bytes are no well-formed .BMP file.
int bmp_read(const uint8_t* p, size_t n, HGLOBAL* out);
// The file's bytes: the file header and the block unchanged.
std::vector<uint8_t> bmp_file_bytes(const uint8_t* dib, size_t n);
