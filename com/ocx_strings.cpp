// Arrays as COM strings: one UTF-16 unit per character or small whole
// number; characters beyond 16 bits go as their surrogate pairs.
#include <cstring>

#include "elemread.h"
#include "error.h"
#include "utf8form.h"
#include "variant_convert.h"

BSTR ocx_prop_from_array(pocket* p) {
    if (!pocket_is_array(p)) signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
    if (pocket_rank(p) > 2) signal_error(ERR_RANK, 0, 0, "ocxprops", __LINE__);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
    uint64_t n = pocket_element_count(p);
    if (element_type_table[pocket_type(p)].class_bits & ETC_NUMERIC) {
        squeeze_array(p);
        // an empty numeric array squeezes to Booleans
        if (!n) signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
    }
    unsigned t = pocket_type(p);
    // room for every character as a pair
    uint64_t units = n;
    if (t == ET_WCHAR32)
        for (uint64_t i = 0; i < n; i++) units += static_cast<const uint32_t*>(pocket_data(p))[i] > 0xFFFF;
    if (units > 0xFFFFFFFFu) signal_error(ERR_LIMIT, 0, 0, "ocxprops", __LINE__);
    int32_t lo = 0, hi = 0;
    switch (t) {
        case ET_INT8: hi = 127; break;
        case ET_INT16: hi = 32767; break;
        case ET_INT32: hi = 65535; break;
        case ET_WCHAR8: case ET_WCHAR16: case ET_WCHAR32: break;
        default: signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
    }
    BSTR b = SysAllocStringLen(nullptr, uint32_t(units));
    if (!b) signal_error(ERR_LIMIT, 0, 0, "ocxprops", __LINE__);
    const void* d = pocket_data(p);
    uint64_t k = 0;
    for (uint64_t i = 0; i < n; i++) {
        // hi is set for the numbers, none for the characters
        int64_t v = hi ? element_int(d, t, i) : int64_t(element_char(d, t, i));
        if (hi && (v < lo || v > hi)) {
            SysFreeString(b);
            signal_error(ERR_DOMAIN, 0, 0, "ocxprops", __LINE__);
        }
        k += utf16_encode_char(uint32_t(v), b + k);
    }
    return b;
}
