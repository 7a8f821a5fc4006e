// Bit counts, run lengths and bit expansion on Boolean data. Each count has a
// population-count form and a bit-parallel form; one feature bit chooses.
#include "bitcount.h"
#include <immintrin.h>
#include <cstring>
#include "cpufeatures.h"

namespace {

// Two element orders meet here: loaded words have their elements out of order across bytes, which
// whole-word counts can ignore, while partial words are byte-swapped so that shifts drop leading
// or trailing elements. The counting templates take the hardware choice as a compile-time flag,
// and the public entries bits_count and fused_any pick the instance once per call. Run lengths and
// bit expansion at the end stand apart from that choice; the former looks up its final position in
// a byte table.
constexpr uint64_t M1 = 0x5555555555555555ull, M2 = 0x3333333333333333ull, M4 = 0x0F0F0F0F0F0F0F0Full,
                   M8 = 0x00FF00FF00FF00FFull;

// Per-byte counts of one word (each byte 0 … 8).
inline uint64_t byte_counts(uint64_t x) {
    // Pairs, then nibbles, then bytes are summed in place: a lone 0xFF byte becomes 0xAA, then
    // 0x44, then 8.
    x = x - ((x >> 1) & M1);
    x = (x & M2) + ((x >> 2) & M2);
    return (x + (x >> 4)) & M4;
}
inline uint64_t swar_count(uint64_t x) {
    x = byte_counts(x);
    x += x >> 8;
    x += x >> 16;
    x += x >> 32;
    // The sum is at most 64, so the low byte holds it whole; the higher bytes keep partial sums
    // and must be masked off.
    return x & 0xFF;
}
// The instruction itself, so the count inlines into loops built for any processor.
inline uint64_t hw_count(uint64_t x) {
    uint64_t r;
    __asm__("popcntq %1, %0" : "=r"(r) : "r"(x));
    return r;
}

// Copying through memcpy lets callers pass addresses that are only byte-aligned.
inline uint64_t load_word(const void* p) {
    uint64_t w;
    memcpy(&w, p, 8);
    return w;
}

template <bool HW> inline uint64_t count_word(uint64_t x) { return HW ? hw_count(x) : swar_count(x); }

template <bool HW> inline uint64_t whole_words(const uint64_t* p, uint64_t n) {
    uint64_t total = 0;
    if constexpr (HW) {
        for (uint64_t i = 0; i < n; i++) total += hw_count(p[i]);
    } else {
        while (n) {
            uint64_t batch = bits_batch_words(n), acc = 0;
            // Each byte lane reaches at most 8 × 31 = 248: no carry between lanes.
            for (uint64_t i = 0; i < batch; i++) acc += byte_counts(p[i]);
            // Lanes are widened to 16 bits before being added together, because a full batch can
            // total 31 × 64 = 1984, far beyond one byte.
            acc = (acc & M8) + ((acc >> 8) & M8);
            acc += acc >> 16;
            acc += acc >> 32;
            total += acc & 0xFFFF;
            p += batch;
            n -= batch;
        }
    }
    return total;
}

// Splits the range into a partial first word, whole words and a partial last word. With s = 60 and
// c = 10, the first word gives 4 elements and the top 6 bits of the next swapped word give the
// rest.
template <bool HW> inline uint64_t range(const uint64_t* p, unsigned s, uint64_t c) {
    uint64_t total = 0;
    if (s) {
        uint64_t first = bits_word_msb_first(p[0]) << s;
        // The range ends inside the first word. Zero is answered separately because a shift by 64
        // is undefined.
        if (c <= 64 - s) return c == 0 ? 0 : count_word<HW>(first >> (64 - c));
        total = count_word<HW>(first);
        c -= 64 - s;
        p++;
    }
    total += whole_words<HW>(p, c / 64);
    // The test also keeps the word after the range from being read when the count ends on a word
    // boundary.
    if (c % 64) total += count_word<HW>(bits_word_msb_first(p[c / 64]) >> (64 - c % 64));
    return total;
}

uint64_t range_hw(const uint64_t* p, unsigned s, uint64_t c) {
    return range<true>(p, s, c);
}

inline uint64_t fused_word(unsigned code, uint64_t a, uint64_t b) {
    switch (code) {
    case 15: return a | b;
    case 16: return a & b;
    case 17: return ~(a | b);
    case 18: return ~(a & b);
    case 19: return ~a & b;
    case 20: return ~a | b;
    case 21: return ~(a ^ b);
    case 22: return a | ~b;
    case 23: return a & ~b;
    default: return a ^ b;  // 24
    }
}

// The function is chosen once per call; the listed or the first n words, then the tail.
template <bool HW>
uint64_t fused(unsigned code, uint64_t n, const uint8_t* l, const uint8_t* r, unsigned t, uint64_t k,
               const uint64_t* indices) {
    uint64_t total = 0;
    // A non-null index list replaces n by k as the loop bound, but n still locates the tail word
    // below.
    uint64_t words = indices ? k : n;
    for (uint64_t i = 0; i < words; i++) {
        uint64_t w = indices ? indices[i] : i;
        total += count_word<HW>(fused_word(code, load_word(l + 8 * w), load_word(r + 8 * w)));
    }
    if (t) {
        // The functions with a NOT make 1s after the last element: shifted out.
        uint64_t x = fused_word(code, load_word(l + 8 * n), load_word(r + 8 * n));
        // After the swap the last t elements are the lowest bits, so with t = 60 only the first 4
        // elements are counted. The shift must stay below 64.
        total += count_word<HW>(bits_word_msb_first(x) >> t);
    }
    return total;
}

uint64_t fused_hw(unsigned code, uint64_t n, const uint8_t* l, const uint8_t* r, unsigned t, uint64_t k,
                  const uint64_t* indices) {
    return fused<true>(code, n, l, r, t, k, indices);
}

uint64_t fused_any(unsigned code, uint64_t n, const void* left, const void* right, unsigned tail_shift, uint64_t k,
                   const uint64_t* indices) {
    code &= 0xFF;
    // This check is what lets fused_word treat its default case as code 24.
    if (code < 15 || code > 24) return 0;
    const uint8_t* l = static_cast<const uint8_t*>(left);
    const uint8_t* r = static_cast<const uint8_t*>(right);
    if (cpu_has_popcount()) return fused_hw(code, n, l, r, tail_shift, k, indices);
    return fused<false>(code, n, l, r, tail_shift, k, indices);
}

// Zero gives 8, since the mask runs out before a 1 is found.
constexpr uint8_t leading_zeros_of(unsigned b) {
    uint8_t n = 0;
    for (unsigned m = 0x80; m && !(b & m); m >>= 1) n++;
    return n;
}

}  // namespace

#define LZ4(b) leading_zeros_of(b), leading_zeros_of(b + 1), leading_zeros_of(b + 2), leading_zeros_of(b + 3)
#define LZ16(b) LZ4(b), LZ4(b + 4), LZ4(b + 8), LZ4(b + 12)
#define LZ64(b) LZ16(b), LZ16(b + 16), LZ16(b + 32), LZ16(b + 48)
const uint8_t leading_zero_table[256] = {LZ64(0), LZ64(64), LZ64(128), LZ64(192)};

// Executes the population-count instruction without testing for it, so the caller must know that
// the processor has it.
uint64_t bits_count_range(const uint64_t* words, unsigned offset, uint64_t count) {
    return range_hw(words, offset, count);
}

uint64_t bits_count_range_bytes(const uint64_t* words, unsigned offset, uint64_t count) {
    return range<false>(words, offset, count);
}

uint64_t bits_count(const uint64_t* words, uint64_t start, uint64_t count) {
    // Start 130, for example, becomes word 2 with offset 2, which keeps the offset within the 0 …
    // 63 that range expects.
    const uint64_t* p = words + start / 64;
    unsigned s = unsigned(start % 64);
    return cpu_has_popcount() ? range_hw(p, s, count) : range<false>(p, s, count);
}

uint64_t bits_count_fused(unsigned code, uint64_t n, const void* left, const void* right, unsigned tail_shift) {
    return fused_any(code, n, left, right, tail_shift, 0, nullptr);
}

uint64_t bits_count_fused_indexed(unsigned code, uint64_t n, const void* left, const void* right,
                                  unsigned tail_shift, uint64_t k, const uint64_t* indices) {
    // A null pointer would make fused count all n words, so a null list is replaced by a real
    // address; with k = 0 only the tail is then counted.
    static const uint64_t no_index = 0;
    return fused_any(code, n, left, right, tail_shift, k, indices ? indices : &no_index);
}

uint64_t bits_leading_run_length(uint64_t limit, const uint8_t* p, int match_zeros, unsigned offset) {
    // Counting ones complements every byte, so the search is always for the first 1.
    const uint8_t flip = match_zeros ? 0 : 0xFF;
    const uint64_t wflip = match_zeros ? 0 : ~uint64_t(0);
    uint64_t d = 0;
    if (offset) {
        // The cast back to 8 bits discards the elements before the offset. For ones in 0xF0 from
        // offset 2, the complement 0x0F becomes 0x3C, whose 2 leading zeros are the run length.
        unsigned b = uint8_t(uint8_t(p[0] ^ flip) << offset);
        if (b) {
            uint64_t z = leading_zero_table[b];
            return z < limit ? z : limit;
        }
        d = 8 - offset;
        if (d >= limit) return limit;
        p++;
    }
    uint64_t rest = limit - d;
    uint64_t words = rest / 64;
    uint64_t w = 0;
    // A raw word equal to wflip consists wholly of matching elements, so byte order does not
    // matter here.
    for (; w < words; w++, p += 8)
        if (load_word(p) != wflip) break;
    // After a mismatching word the answer lies within its 8 bytes; otherwise only the bytes that
    // hold the remaining elements are read.
    uint64_t bytes = w < words ? 8 : (rest % 64 + 7) / 8;
    uint64_t run = d + 64 * w;
    for (uint64_t i = 0; i < bytes; i++, p++) {
        uint8_t b = uint8_t(p[0] ^ flip);
        if (b) {
            run += leading_zero_table[b];
            return run < limit ? run : limit;
        }
        run += 8;
    }
    // The last byte may hold matching bits beyond the limit, so the sum is capped.
    return run < limit ? run : limit;
}

__attribute__((target("bmi2"))) uint64_t bits_expand_to_bytes(uint8_t* dst, const uint8_t* src, uint64_t count) {
    for (; count >= 8; count -= 8, dst += 8, src++) {
        // Each source bit lands in the lowest bit of its own byte, with the least significant one
        // first; the swap then restores element order, so 0xC0 yields 1, 1 and six 0s.
        uint64_t spread = _pdep_u64(*src, 0x0101010101010101ull);
        uint64_t w = __builtin_bswap64(spread);  // the most significant bit to the lowest byte
        memcpy(dst, &w, 8);
    }
    return count;
}
