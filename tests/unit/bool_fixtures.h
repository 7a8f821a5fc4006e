// Fixtures shared by the Boolean kernel tests: random packed arrays and the
// numeric value of any small-type element.
#pragma once
#include <cstring>
#include <random>
#include <vector>
#include "pocket.h"

namespace bool_fixtures {

inline bool bit(const uint8_t* d, uint64_t i) { return (d[i >> 3] >> (7 - (i & 7))) & 1; }

// A Boolean array of the shape with about density percent 1s.
inline pocket* bool_array(std::vector<uint64_t> shape, std::mt19937_64& g, int density) {
    uint64_t n = 1;
    for (auto s : shape) n *= s;
    pocket* p = pocket_alloc_shaped(ET_BOOLEAN, unsigned(shape.size()), shape.data());
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    memset(d, 0, (n + 7) / 8);
    for (uint64_t i = 0; i < n; i++)
        if (int(g() % 100) < density) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
    return p;
}

inline double element(pocket* z, uint64_t i) {
    const void* d = pocket_data(z);
    switch (pocket_type(z)) {
    case ET_BOOLEAN: return bit(static_cast<const uint8_t*>(d), i);
    case ET_INT8: return static_cast<const int8_t*>(d)[i];
    case ET_INT16: return static_cast<const int16_t*>(d)[i];
    case ET_INT32: return static_cast<const int32_t*>(d)[i];
    default: return static_cast<const double*>(d)[i];
    }
}

}  // namespace bool_fixtures
