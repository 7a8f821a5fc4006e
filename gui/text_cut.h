// A character value's first units characters as 16-bit text, for drawing
// and for fixed-size records: longer texts are cut, never refused.
#pragma once
#include "pocket.h"

inline int text16_cut(word v, char16_t* out, int units) {
    out[0] = 0;
    if (!is_pocket_word(v) || pocket_kind_of(as_pocket(v)) != KIND_SIMPLE_ARRAY) return 0;
    pocket* p = as_pocket(v);
    uint64_t n = pocket_element_count(p);
    const void* d = pocket_data(p);
    int k = 0;
    for (uint64_t i = 0; i < n && k < units; i++) {
        uint32_t c;
        switch (pocket_type(p)) {
            case ET_CHAR8: case ET_WCHAR8: c = static_cast<const uint8_t*>(d)[i]; break;
            case ET_WCHAR16: c = static_cast<const uint16_t*>(d)[i]; break;
            case ET_WCHAR32: c = static_cast<const uint32_t*>(d)[i]; break;
            default: return 0;
        }
        out[k++] = c < 0x10000 ? char16_t(c) : u'?';
    }
    out[k] = 0;
    return k;
}
