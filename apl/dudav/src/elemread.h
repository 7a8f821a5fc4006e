// One element of integer or character data read as a plain value, whatever
// its storage width.
#pragma once
#include <cstdint>
#include "pocket.h"

// Boolean or one of the integer widths: the types element_int reads as they are.
inline bool is_integer_type(unsigned t) {
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64;
}

// Boolean, int8, int16, int32 or int64 data (anything else reads as int64).
inline int64_t element_int(const void* d, unsigned t, uint64_t i) {
    switch (t) {
    case ET_BOOLEAN: return (static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1;
    case ET_INT8: return static_cast<const int8_t*>(d)[i];
    case ET_INT16: return static_cast<const int16_t*>(d)[i];
    case ET_INT32: return static_cast<const int32_t*>(d)[i];
    default: return static_cast<const int64_t*>(d)[i];
    }
}

// Element i of Boolean, integer or float64 data as a number; other for any
// other type.
inline double element_double(const void* d, unsigned t, uint64_t i, double other) {
    switch (t) {
    case ET_BOOLEAN: return (static_cast<const uint8_t*>(d)[i >> 3] >> (7 - (i & 7))) & 1;
    case ET_INT8: return static_cast<const int8_t*>(d)[i];
    case ET_INT16: return static_cast<const int16_t*>(d)[i];
    case ET_INT32: return static_cast<const int32_t*>(d)[i];
    case ET_INT64: return double(static_cast<const int64_t*>(d)[i]);
    case ET_FLOAT64: return static_cast<const double*>(d)[i];
    default: return other;
    }
}

// The code of a character of any width.
inline uint32_t element_char(const void* d, unsigned t, uint64_t i) {
    switch (t) {
    case ET_CHAR8:
    case ET_WCHAR8: return static_cast<const uint8_t*>(d)[i];
    case ET_WCHAR16: return static_cast<const uint16_t*>(d)[i];
    default: return static_cast<const uint32_t*>(d)[i];
    }
}

// Character k of a simple character array.
inline uint32_t pocket_char(pocket* p, uint64_t k) { return element_char(pocket_data(p), pocket_type(p), k); }

// The value of a one-element simple numeric array when it is a whole number
// (a float64 only when it holds one exactly); false otherwise.
inline bool single_whole_number(pocket* p, int64_t* out) {
    if (!pocket_is_array(p) || pocket_element_count(p) != 1) return false;
    unsigned t = pocket_type(p);
    if (t == ET_FLOAT64) {
        double v = *static_cast<const double*>(pocket_data(p));
        // outside the 64-bit range the conversion itself is undefined
        if (!(v >= -0x1p63 && v < 0x1p63) || v != double(int64_t(v))) return false;
        *out = int64_t(v);
        return true;
    }
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64) return false;
    *out = element_int(pocket_data(p), t, 0);
    return true;
}
