// The case-mapping search above 256 and the ten array routines by direction
// and by source and destination width.
#include "casemap.h"

uint32_t case_pair_lookup(const case_pair* pairs, unsigned count, uint32_t c) {
    unsigned lo = 0, hi = count;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (pairs[mid].from == c) return pairs[mid].to;
        if (pairs[mid].from < c) lo = mid + 1;
        else hi = mid;
    }
    return c;
}

namespace {

template <class S, class D, bool UP> int map_run(const void* source, void* destination, uint64_t n) {
    const S* s = static_cast<const S*>(source);
    D* d = static_cast<D*>(destination);
    constexpr uint32_t largest = D(~D(0));
    int wide = 0;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t c = s[i];
        uint32_t m;
        if (c < 0x80) m = UP ? (c - 'a' < 26 ? c - 32 : c) : (c - 'A' < 26 ? c + 32 : c);
        else m = UP ? char_to_upper(c) : char_to_lower(c);
        if (m > largest) {
            wide = 1;
            m = c;
        }
        d[i] = D(m);
    }
    return wide;
}

template <bool UP> constexpr case_map_kernel row[5] = {
    map_run<uint8_t, uint8_t, UP>, map_run<uint16_t, uint16_t, UP>, map_run<uint32_t, uint32_t, UP>,
    map_run<uint8_t, uint16_t, UP>, map_run<uint16_t, uint32_t, UP>,
};

}  // namespace

const case_map_kernel case_map_kernels[2][5] = {
    {row<false>[0], row<false>[1], row<false>[2], row<false>[3], row<false>[4]},
    {row<true>[0], row<true>[1], row<true>[2], row<true>[3], row<true>[4]},
};
