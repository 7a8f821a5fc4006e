// The index kernels: one innermost run of a selection, gathered from X into a
// result or scattered from a value into X, one loop per element width and
// index-list width so that no type is tested inside a loop.
#include <cstring>
#include <type_traits>
#include "index.h"
#include "interrupt_poll.h"
#include "root.h"

// Every kernel reads and advances this one context: a gather moves dst_pos on by its run length, a
// scatter moves src_pos unless the value is single. Runs must therefore be called in ravel order
// of the selection, and two selections cannot be interleaved. For both rows of a 2 by 3 matrix,
// two calls of three elements take dst_pos from 0 to 3 to 6.
index_kernel_context index_ctx;

namespace {

// Complex and decimal elements travel as two 64-bit halves, with no arithmetic on their contents.
struct unit16 {
    uint64_t a, b;
};

// The value is sign-extended, then treated as unsigned so that position sums wrap modulo 2^64. The
// selection walk has already taken stride times the origin off base, which can leave base wrapped
// below zero: with origin 1 on a vector, base is -1 and index value 3 lands on position 2.
template <class L>
inline uint64_t at(const void* list, uint64_t i) {
    return uint64_t(int64_t(static_cast<const L*>(list)[i]));
}

// ---- fixed-width elements (1, 2, 4, 8, 16 bytes) ----
template <class E, class L>
void gather_fixed_run(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    const E* s = reinterpret_cast<const E*>(index_ctx.src) + base;
    E* d = reinterpret_cast<E*>(index_ctx.dst) + index_ctx.dst_pos;
    if constexpr (std::is_void_v<L>) {
        // Stride 1 without a list is a contiguous block; otherwise successive elements lie stride
        // apart in X.
        if (stride == 1 && sizeof(E) <= 8) memcpy(d, s, n * sizeof(E));
        else if (stride == 1) for (uint64_t i = 0; i < n; i++) d[i] = s[i];
        else for (uint64_t i = 0; i < n; i++) d[i] = s[stride * i];
    } else {
        const L* v = static_cast<const L*>(list);
        // The stride is tested once outside the loops, so the common last-axis list needs no
        // multiplication per element.
        if (stride == 1) for (uint64_t i = 0; i < n; i++) d[i] = s[uint64_t(int64_t(v[i]))];
        else for (uint64_t i = 0; i < n; i++) d[i] = s[stride * uint64_t(int64_t(v[i]))];
    }
    index_ctx.dst_pos += n;
}

// Positions are not checked here; base and the list must already be within X. Where a list repeats
// a position, the values are stored in run order and the last one stands.
template <class E, class L>
void scatter_fixed(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    E* d = reinterpret_cast<E*>(index_ctx.dst) + base;
    const E* s = reinterpret_cast<const E*>(index_ctx.src);
    if (index_ctx.src_single) {
        E one = s[0];
        if constexpr (std::is_void_v<L>) {
            for (uint64_t i = 0; i < n; i++) d[stride * i] = one;
        } else {
            for (uint64_t i = 0; i < n; i++) d[stride * at<L>(list, i)] = one;
        }
        // A single value is not consumed, so src_pos stays put and the next run reads the same
        // element.
        return;
    }
    s += index_ctx.src_pos;
    if constexpr (std::is_void_v<L>) {
        if (stride == 1 && sizeof(E) <= 8) memcpy(d, s, n * sizeof(E));
        else for (uint64_t i = 0; i < n; i++) d[stride * i] = s[i];
    } else {
        for (uint64_t i = 0; i < n; i++) d[stride * at<L>(list, i)] = s[i];
    }
    index_ctx.src_pos += n;
}

// ---- nested items: references are counted ----
template <class L>
void gather_nested_run(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    const word* s = reinterpret_cast<const word*>(index_ctx.src) + base;
    word* d = reinterpret_cast<word*>(index_ctx.dst) + index_ctx.dst_pos;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t p;
        if constexpr (std::is_void_v<L>) p = stride * i;
        else p = stride * at<L>(list, i);
        word w = s[p];
        // The result's slot holds a reference of its own. What was in the slot is not released,
        // which relies on the result starting out zeroed.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        d[i] = w;
    }
    index_ctx.dst_pos += n;
}

template <class L>
void scatter_nested(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    word* d = reinterpret_cast<word*>(index_ctx.dst) + base;
    const word* s = reinterpret_cast<const word*>(index_ctx.src);
    if (!index_ctx.src_single) s += index_ctx.src_pos;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t p;
        if constexpr (std::is_void_v<L>) p = stride * i;
        else p = stride * at<L>(list, i);
        word w = index_ctx.src_single ? s[0] : s[i];
        // The new item is counted before the old one is released: if both are the same pocket with
        // a count of one, the reverse order would free it while it is being stored.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        word old = d[p];
        d[p] = w;
        // The release comes after the slot is overwritten, so X never holds a word whose pocket
        // may be gone.
        if (is_pocket_word(old)) release_slot(&old);
    }
    if (!index_ctx.src_single) index_ctx.src_pos += n;
}

// ---- Boolean: bits numbered from the leftmost bit of each byte ----
inline int get_bit(const uint8_t* s, uint64_t p) { return (s[p >> 3] >> (7 - (p & 7))) & 1; }
inline void put_bit(uint8_t* d, uint64_t p, int b) {
    // Position 10 is byte 1, mask 0x20: the third bit from the left.
    uint8_t m = uint8_t(0x80 >> (p & 7));
    if (b) d[p >> 3] |= m;
    else d[p >> 3] &= uint8_t(~m);
}

template <class L>
void gather_bool_run(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    if (!n) return;
    const uint8_t* s = index_ctx.src;
    uint8_t* d = index_ctx.dst;
    // For Booleans dst_pos counts bits, so a run may start inside a byte. At q = 10 the mask
    // 0xFF00 >> 2 keeps the top two bits (0xC0) of byte 1.
    uint64_t q = index_ctx.dst_pos;
    // the bits already written in the partial byte are kept
    unsigned acc = (q & 7) ? d[q >> 3] & (0xFF00u >> (q & 7)) & 0xFF : 0;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t p;
        if constexpr (std::is_void_v<L>) p = base + stride * i;
        else p = base + stride * at<L>(list, i);
        acc |= unsigned(get_bit(s, p)) << (7 - (q & 7));
        // q has already moved on, so the byte just completed is the one before it: reaching 16
        // stores byte 1.
        if ((++q & 7) == 0) {
            d[(q >> 3) - 1] = uint8_t(acc);
            acc = 0;
        }
    }
    // The unfinished byte is stored with zeros on its right; the next run reads it back and
    // continues from there.
    if (q & 7) d[q >> 3] = uint8_t(acc);
    index_ctx.dst_pos = q;
}

template <class L>
void scatter_bool(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    uint8_t* d = index_ctx.dst;
    const uint8_t* s = index_ctx.src;
    int single = index_ctx.src_single;
    int one = single ? get_bit(s, 0) : 0;
    uint64_t sp = index_ctx.src_pos;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t p;
        if constexpr (std::is_void_v<L>) p = base + stride * i;
        else p = base + stride * at<L>(list, i);
        // Neighbouring bits of X share the byte, so each store changes one bit and keeps the other
        // seven.
        put_bit(d, p, single ? one : get_bit(s, sp + i));
    }
    if (!single) index_ctx.src_pos += n;
}

// A long gather goes in pieces with an interrupt check between them: its
// result is new (a nested one made with every item zero), so it may go half
// made. A scatter changes the array in place and runs whole.
template <class L, class Run>
inline void polled_gather(Run run, uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    // The end test sits after the call, so a run of length zero still makes one call with k = 0,
    // and no poll follows the last piece.
    for (uint64_t off = 0;;) {
        uint64_t k = n - off < POLL_ELEMENTS ? n - off : POLL_ELEMENTS;
        // An elided run moves its base on by stride times off, while a list run keeps its base and
        // moves the list pointer, as the list values are the positions. The result position needs
        // no adjusting, because each piece advances dst_pos itself.
        if constexpr (std::is_void_v<L>) run(base + stride * off, stride, list, k);
        else run(base, stride, static_cast<const L*>(list) + off, k);
        off += k;
        if (off >= n) break;
        interrupt_poll("index", __LINE__);
    }
}

template <class E, class L>
void gather_fixed(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    polled_gather<L>(gather_fixed_run<E, L>, base, stride, list, n);
}
template <class L>
void gather_nested(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    polled_gather<L>(gather_nested_run<L>, base, stride, list, n);
}
template <class L>
void gather_bool(uint64_t base, uint64_t stride, const void* list, uint64_t n) {
    polled_gather<L>(gather_bool_run<L>, base, stride, list, n);
}

// The order of the five entries is the row number: elided, then int8 to int64 lists. It must agree
// with the row chosen when the index list is converted.
#define KROW(fn) {fn<void>, fn<int8_t>, fn<int16_t>, fn<int32_t>, fn<int64_t>}
#define FROW(fn, E) {fn<E, void>, fn<E, int8_t>, fn<E, int16_t>, fn<E, int32_t>, fn<E, int64_t>}

}  // namespace

// Kernels per element type (columns) for each row; rats has none.
static constexpr index_kernel no_kernel = nullptr;

// Types of equal width share a kernel because only bit patterns move; float64 and int64 both use
// the 8-byte one. A scatter thus needs its value converted to X's element type beforehand. Nested
// items stand apart for their reference counts and Booleans for their packing. A type not listed
// gets a null entry, which must not be called.
static constexpr index_kernel column(int set, int row, unsigned type) {
    index_kernel g1[5] = FROW(gather_fixed, uint8_t), g2[5] = FROW(gather_fixed, uint16_t),
                 g4[5] = FROW(gather_fixed, uint32_t), g8[5] = FROW(gather_fixed, uint64_t),
                 g16[5] = FROW(gather_fixed, unit16), gn[5] = KROW(gather_nested), gb[5] = KROW(gather_bool);
    index_kernel s1[5] = FROW(scatter_fixed, uint8_t), s2[5] = FROW(scatter_fixed, uint16_t),
                 s4[5] = FROW(scatter_fixed, uint32_t), s8[5] = FROW(scatter_fixed, uint64_t),
                 s16[5] = FROW(scatter_fixed, unit16), sn[5] = KROW(scatter_nested), sb[5] = KROW(scatter_bool);
    bool g = set == INDEX_GATHER;
    switch (type) {
        case ET_CHAR8: case ET_INT8: case ET_WCHAR8: return g ? g1[row] : s1[row];
        case ET_BOOLEAN: return g ? gb[row] : sb[row];
        case ET_INT16: case ET_WCHAR16: return g ? g2[row] : s2[row];
        case ET_INT32: case ET_WCHAR32: return g ? g4[row] : s4[row];
        case ET_FLOAT64: case ET_INT64: return g ? g8[row] : s8[row];
        case ET_NESTED: return g ? gn[row] : sn[row];
        case ET_CMPX: case ET_DECF_DPD: return g ? g16[row] : s16[row];
        default: return no_kernel;
    }
}

// Columns are indexed by the numeric element type, so the list must run from 0 to 13 in order and
// grow with the table's last dimension.
#define COLS(s, r)                                                                                        \
    {column(s, r, 0), column(s, r, 1), column(s, r, 2), column(s, r, 3), column(s, r, 4), column(s, r, 5), \
     column(s, r, 6), column(s, r, 7), column(s, r, 8), column(s, r, 9), column(s, r, 10), column(s, r, 11), \
     column(s, r, 12), column(s, r, 13)}
#define ROWS(s) {COLS(s, 0), COLS(s, 1), COLS(s, 2), COLS(s, 3), COLS(s, 4)}

// Scatter comes first because INDEX_SCATTER is 0 and INDEX_GATHER is 1.
const index_kernel index_kernel_table[2][5][14] = {ROWS(INDEX_SCATTER), ROWS(INDEX_GATHER)};
