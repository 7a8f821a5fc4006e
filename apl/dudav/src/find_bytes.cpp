// The byte form of ⍷: every start of a pattern of bytes in each row of the
// text, found by comparing its first and last (and middle) byte at 32 or 64
// positions at once.
#include <immintrin.h>
#include <cstring>
#include "error.h"
#include "find.h"
#include "interrupt_poll.h"
#include "root.h"

namespace {

static const char SRC[] = "find";

inline void mark(uint8_t* out, uint64_t i) { out[i >> 3] |= uint8_t(0x80 >> (i & 7)); }

// The pattern's inner bytes at t: a short pattern's compare is inline, as a
// library call would cost more than the compare.
inline bool inner_equal(const uint8_t* t, const uint8_t* p, uint64_t m) {
    for (uint64_t k = 1; k + 1 < m; k++)
        if (t[k] != p[k]) return false;
    return true;
}

// Positions from pos on, one at a time: the row's tail and the plain road.
inline void plain_from(const uint8_t* p, uint64_t m, const uint8_t* t, uint64_t L, uint64_t pos, uint8_t* out,
                       uint64_t base) {
    for (; pos + m <= L; pos++)
        if (t[pos] == p[0] && t[pos + m - 1] == p[m - 1] && inner_equal(t + pos, p, m))
            mark(out, base + pos);
}

// Tuned: vectors between interrupt checks.
constexpr uint64_t POLL_VECTORS = 1 << 14;

template <class Mask>
inline void candidates(Mask bits, const uint8_t* p, uint64_t m, const uint8_t* t, uint64_t pos, uint8_t* out,
                       uint64_t base) {
    while (bits) {
        uint64_t k = uint64_t(__builtin_ctzll(uint64_t(bits)));
        bits &= bits - 1;
        if (inner_equal(t + pos + k, p, m)) mark(out, base + pos + k);
    }
}

// A row that starts on a byte of the result takes 32 positions at once with
// no branch on what it finds: the first, middle and last bytes are compared
// (all of a pattern of up to 3 bytes), each group of 8 lanes is put in the
// result's bit order (first position in the high bit) and the 4 bytes stored;
// only a longer pattern checks its inner bytes at the candidates. Matches
// are about as frequent as vectors in text, and a branch on each one missed.
__attribute__((target("avx2"))) void row_whole_bytes(const uint8_t* p, uint64_t m, const uint8_t* t, uint64_t L,
                                                     uint8_t* out, uint64_t& polls) {
    const __m256i first = _mm256_set1_epi8(char(p[0])), last = _mm256_set1_epi8(char(p[m - 1]));
    const __m256i middle = _mm256_set1_epi8(char(p[m / 2]));
    const __m256i reverse8 = _mm256_setr_epi8(7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8,  //
                                              7, 6, 5, 4, 3, 2, 1, 0, 15, 14, 13, 12, 11, 10, 9, 8);
    uint64_t pos = 0;
    for (; pos + m + 31 <= L; pos += 32) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pos));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pos + m - 1));
        __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pos + m / 2));
        __m256i hit = _mm256_and_si256(_mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last)),
                                       _mm256_cmpeq_epi8(c, middle));
        uint32_t bits = uint32_t(_mm256_movemask_epi8(_mm256_shuffle_epi8(hit, reverse8)));
        if (m > 3)
            for (uint32_t left = bits; left; left &= left - 1) {
                uint32_t b8 = uint32_t(__builtin_ctz(left));
                if (!inner_equal(t + pos + (b8 ^ 7), p, m)) bits &= ~(uint32_t(1) << b8);
            }
        memcpy(out + pos / 8, &bits, 4);
        if (++polls % POLL_VECTORS == 0 && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
    }
    plain_from(p, m, t, L, pos, out, 0);
}

__attribute__((target("avx2"))) void rows_avx2(const uint8_t* p, uint64_t m, const uint8_t* text, uint64_t rows,
                                               uint64_t L, uint8_t* out) {
    const __m256i first = _mm256_set1_epi8(char(p[0])), last = _mm256_set1_epi8(char(p[m - 1]));
    uint64_t polls = 0;
    for (uint64_t r = 0; r < rows; r++) {
        const uint8_t* t = text + r * L;
        if (r * L % 8 == 0) {
            row_whole_bytes(p, m, t, L, out + r * L / 8, polls);
            continue;
        }
        uint64_t pos = 0;
        for (; pos + m + 31 <= L; pos += 32) {
            __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pos));
            __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + pos + m - 1));
            uint32_t bits = uint32_t(_mm256_movemask_epi8(
                _mm256_and_si256(_mm256_cmpeq_epi8(a, first), _mm256_cmpeq_epi8(b, last))));
            if (bits) candidates(bits, p, m, t, pos, out, r * L);
            if (++polls % POLL_VECTORS == 0 && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
        }
        plain_from(p, m, t, L, pos, out, r * L);
    }
}

__attribute__((target("avx512bw"))) void rows_avx512(const uint8_t* p, uint64_t m, const uint8_t* text,
                                                     uint64_t rows, uint64_t L, uint8_t* out) {
    const __m512i first = _mm512_set1_epi8(char(p[0])), last = _mm512_set1_epi8(char(p[m - 1]));
    uint64_t polls = 0;
    for (uint64_t r = 0; r < rows; r++) {
        const uint8_t* t = text + r * L;
        uint64_t pos = 0;
        for (; pos + m + 63 <= L; pos += 64) {
            __m512i a = _mm512_loadu_si512(t + pos);
            __m512i b = _mm512_loadu_si512(t + pos + m - 1);
            uint64_t bits = _mm512_mask_cmpeq_epi8_mask(_mm512_cmpeq_epi8_mask(a, first), b, last);
            if (bits) candidates(bits, p, m, t, pos, out, r * L);
            if (++polls % POLL_VECTORS == 0 && weak_interrupt_waiting()) take_weak_interrupt(SRC, __LINE__);
        }
        plain_from(p, m, t, L, pos, out, r * L);
    }
}

}  // namespace

int find_bytes_road() {
    static const int road = __builtin_cpu_supports("avx512bw") ? 2 : __builtin_cpu_supports("avx2") ? 1 : 0;
    return road;
}

void find_bytes(int road, const uint8_t* p, uint64_t m, const uint8_t* text, uint64_t rows, uint64_t L,
                uint8_t* out) {
    if (m == 0 || m > L) return;
    if (road >= 2 && __builtin_cpu_supports("avx512bw")) return rows_avx512(p, m, text, rows, L, out);
    if (road >= 1 && __builtin_cpu_supports("avx2")) return rows_avx2(p, m, text, rows, L, out);
    for (uint64_t r = 0; r < rows; r++) {
        plain_from(p, m, text + r * L, L, 0, out, r * L);
        interrupt_poll(SRC, __LINE__);
    }
}
