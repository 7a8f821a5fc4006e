// Text in native buffers: strict UTF-8 and UTF-16 to code points and back.
#pragma once
#include <cstddef>
#include <cstdint>

// Decodes n bytes into code points (out may be null to count). Over-long
// forms, surrogates, values above U+10FFFF and cut sequences are refused:
// -1. Otherwise the number of code points.
int64_t na_utf8_decode(const uint8_t* in, size_t n, uint32_t* out);
// Bytes of code point c in UTF-8 (0 when it has none: a surrogate or above
// U+10FFFF); writes them when out is not null.
unsigned na_utf8_encode(uint32_t c, uint8_t* out);
// Joins n UTF-16 units into code points: a high surrogate takes the unit
// after it only when that is a low surrogate inside the count; any other
// surrogate stays a code point of its own. Returns the number made.
size_t na_utf16_decode(const uint16_t* in, size_t n, uint32_t* out);
// Units of c in UTF-16 (1 or 2; 0 above U+10FFFF); writes them when out is not null.
unsigned na_utf16_encode(uint32_t c, uint16_t* out);
