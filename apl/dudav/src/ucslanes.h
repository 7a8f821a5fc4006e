// Blocks of 16 elements that the UTF-8 conversions of ⎕UCS test and convert
// at once: ASCII runs, byte counts and the bounds of a byte vector.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace ucs_lanes {

constexpr unsigned LANES = 16;  // tuned: one block; a multiple of 8

template <class T> struct block_of {
    typedef T type __attribute__((vector_size(LANES * sizeof(T))));
};
template <class T> using block = typename block_of<T>::type;
// One 16-byte register of T: comparisons wider than the vector unit are
// taken apart element by element.
template <class T> struct reg_of {
    typedef T type __attribute__((vector_size(16)));
};
template <class T> using reg = typename reg_of<T>::type;

// Filled through a reference: wide vectors are not returned by value.
template <class T> inline void load(block<T>& v, const T* s) { memcpy(&v, s, sizeof v); }

// True when some element of the block at s, taken unsigned, is 0x80 or more.
template <class T> inline bool any_beyond_ascii(const T* s) {
    constexpr uint64_t high = sizeof(T) == 1 ? 0x8080808080808080ull
                            : sizeof(T) == 2 ? 0xFF80FF80FF80FF80ull : 0xFFFFFF80FFFFFF80ull;
    uint64_t w[LANES * sizeof(T) / 8];
    memcpy(w, s, sizeof w);
    uint64_t any = 0;
    for (unsigned k = 0; k < sizeof w / 8; k++) any |= w[k];
    return (any & high) != 0;
}

// The block at s converted element by element into d.
template <class S, class D> inline void convert(const S* s, D* d) {
    block<S> a;
    load(a, s);
    block<D> v = __builtin_convertvector(a, block<D>);
    memcpy(d, &v, sizeof v);
}

// The extra bytes beyond one that the n characters at s take in UTF-8
// (characters of at most 16 bits).
template <class T> uint64_t utf8_extra(const T* s, uint64_t n) {
    static_assert(sizeof(T) <= 2);
    using S = std::make_signed_t<T>;
    // unsigned order tested with signed comparisons, which every vector unit has
    constexpr T sign = T(T(1) << (8 * sizeof(T) - 1));
    constexpr S above_7f = S(T(0x7F ^ sign)), above_7ff = S(T(0x7FF ^ sign));
    constexpr unsigned lanes = 16 / sizeof(T);
    uint64_t total = 0, i = 0;
    while (i + lanes <= n) {
        // lane counts stay small: flushed every 64 registers
        reg<S> count = {};
        for (unsigned b = 0; b < 64 && i + lanes <= n; b++, i += lanes) {
            reg<T> v;
            memcpy(&v, s + i, sizeof v);
            reg<S> x = reinterpret_cast<reg<S>>(v ^ sign);
            count -= x > above_7f;
            if constexpr (sizeof(T) == 2) count -= x > above_7ff;
        }
        for (unsigned k = 0; k < lanes; k++) total += uint64_t(count[k]);
    }
    for (; i < n; i++) total += (s[i] >= 0x80) + (sizeof(T) == 2 && s[i] >= 0x800);
    return total;
}

// The smallest and largest of n ≥ 1 values.
template <class T> void bounds(const T* s, uint64_t n, int32_t* lo, int32_t* hi) {
    T l = s[0], h = s[0];
    uint64_t i = 0;
    if (n >= LANES) {
        block<T> bl, bh, v;
        load(bl, s);
        bh = bl;
        for (; i + LANES <= n; i += LANES) {
            load(v, s + i);
            bl = v < bl ? v : bl;
            bh = v > bh ? v : bh;
        }
        for (unsigned k = 0; k < LANES; k++) {
            l = bl[k] < l ? bl[k] : l;
            h = bh[k] > h ? bh[k] : h;
        }
    }
    for (; i < n; i++) {
        l = s[i] < l ? s[i] : l;
        h = s[i] > h ? s[i] : h;
    }
    *lo = l, *hi = h;
}

}  // namespace ucs_lanes
