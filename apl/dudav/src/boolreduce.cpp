// Reductions of Boolean arrays by the fourteen functions that map Booleans to
// Booleans or counts, done on the packed bits: groups of consecutive bits for
// the last axis, whole rows combined at once for the other axes.
#include <cstring>
#include <emmintrin.h>
#include "bitcount.h"
#include "reduce.h"
#include "root.h"
#include "tokens.h"

unsigned boolean_run_code = TK_NOR;

namespace {

// Combining rules of the associative families.
enum family { F_OR, F_AND, F_XOR, F_XNOR, F_PLUS };

inline uint64_t low_mask(unsigned len) { return len >= 64 ? ~uint64_t(0) : (uint64_t(1) << len) - 1; }

// `len` (at most 57) bits from bit `start`, right-aligned, first bit highest.
// Only the bytes that hold them are read.
inline uint64_t bits_at(const uint8_t* d, uint64_t start, unsigned len) {
    const uint8_t* p = d + (start >> 3);
    unsigned off = unsigned(start & 7), nb = (off + len + 7) >> 3;
    uint64_t v = 0;
    for (unsigned i = 0; i < nb; i++) v = (v << 8) | p[i];
    return (v >> (nb * 8 - off - len)) & low_mask(len);
}

// `len` bits from bit `start` into dst from its first bit; the bits after
// them in the last byte are cleared.
void bits_copy(uint8_t* dst, const uint8_t* src, uint64_t start, uint64_t len) {
    const uint8_t* p = src + (start >> 3);
    unsigned off = unsigned(start & 7);
    uint64_t whole = len >> 3;
    unsigned rest = unsigned(len & 7);
    if (off == 0) {
        memcpy(dst, p, whole);
        if (rest) dst[whole] = uint8_t(p[whole] & (0xFF00u >> rest));
        return;
    }
    for (uint64_t i = 0; i < whole; i++) dst[i] = uint8_t((p[i] << off) | (p[i + 1] >> (8 - off)));
    if (rest) {
        unsigned b = unsigned(p[whole]) << off;
        if (off + rest > 8) b |= p[whole + 1] >> (8 - off);
        dst[whole] = uint8_t(b & (0xFF00u >> rest));
    }
}

// ORs `len` bits of src (trailing bits clear) into dst at bit `start`.
void bits_put(uint8_t* dst, uint64_t start, const uint8_t* src, uint64_t len) {
    uint8_t* p = dst + (start >> 3);
    unsigned off = unsigned(start & 7);
    uint64_t bytes = (len + 7) >> 3;
    uint64_t last = (off + len - 1) >> 3;  // last destination byte touched
    if (off == 0) {
        for (uint64_t i = 0; i < bytes; i++) p[i] |= src[i];
        return;
    }
    for (uint64_t i = 0; i < bytes; i++) {
        p[i] |= uint8_t(src[i] >> off);
        if (i + 1 <= last) p[i + 1] |= uint8_t(src[i] << (8 - off));
    }
}

pocket* result_without_axis(uint64_t axis, unsigned type) {
    pocket* a = as_pocket(Rarg.pocket);
    unsigned r = pocket_rank(a);
    uint64_t shape[15];
    for (unsigned k = 0, j = 0; k < r; k++)
        if (k != axis) shape[j++] = a->w[k];
    pocket* z = pocket_alloc_shaped(type, r - 1, shape);
    uint64_t words = pocket_block_words(z) - 3 - (r - 1);
    memset(pocket_data(z), 0, words * 8);
    if (Rslt.pocket) release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(z);
    Rslt.accessor = 0;
    return z;
}

const uint8_t* arg_bits() { return static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket))); }

// Narrowest type that holds counts up to n.
unsigned count_type(uint64_t n) {
    return n < 128 ? ET_INT8 : n <= 32767 ? ET_INT16 : n <= 2147483647u ? ET_INT32 : ET_FLOAT64;
}
void store_count(void* data, unsigned type, uint64_t i, uint64_t v) {
    switch (type) {
    case ET_INT8: static_cast<int8_t*>(data)[i] = int8_t(v); break;
    case ET_INT16: static_cast<int16_t*>(data)[i] = int16_t(v); break;
    case ET_INT32: static_cast<int32_t*>(data)[i] = int32_t(v); break;
    default: static_cast<double*>(data)[i] = double(v); break;
    }
}

// Whether any of `bytes` whole bytes has a 1 bit (with `zeros`, a 0 bit):
// 256-byte blocks are OR-ed in four registers and tested once per block, so
// the scan runs at memory speed and still stops soon after a hit.
bool bytes_any(const uint8_t* p, uint64_t bytes, bool zeros) {
    const __m128i flip = zeros ? _mm_set1_epi8(char(0xFF)) : _mm_setzero_si128();
    uint64_t i = 0;
    for (; i + 256 <= bytes; i += 256) {
        __m128i a = _mm_setzero_si128(), b = a, c = a, e = a;
        for (unsigned j = 0; j < 256; j += 64) {
            a = _mm_or_si128(a, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + j))));
            b = _mm_or_si128(b, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + j + 16))));
            c = _mm_or_si128(c, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + j + 32))));
            e = _mm_or_si128(e, _mm_xor_si128(flip, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i + j + 48))));
        }
        __m128i v = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(c, e));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_setzero_si128())) != 0xFFFF) return true;
    }
    uint8_t x = zeros ? 0xFF : 0;
    for (; i < bytes; i++)
        if (uint8_t(p[i] ^ x)) return true;
    return false;
}

// One group of n consecutive bits reduced by an associative family.
inline unsigned group_bit(family f, const uint8_t* d, uint64_t start, uint64_t n) {
    if ((f == F_OR || f == F_AND) && n > 57 && (start & 7) == 0) {
        // a group from a byte boundary: whole bytes, then the bits left
        uint64_t whole = n >> 3;
        unsigned rest = unsigned(n & 7);
        bool zeros = f == F_AND;
        bool hit = bytes_any(d + (start >> 3), whole, zeros);
        if (!hit && rest) {
            uint64_t v = bits_at(d, start + whole * 8, rest);
            hit = zeros ? v != low_mask(rest) : v != 0;
        }
        return zeros ? !hit : hit;
    }
    if (n <= 57) {
        uint64_t v = bits_at(d, start, unsigned(n));
        switch (f) {
        case F_OR: return v != 0;
        case F_AND: return v == low_mask(unsigned(n));
        case F_XOR: return __builtin_popcountll(v) & 1;
        default: return ((n - __builtin_popcountll(v)) & 1) == 0;
        }
    }
    const uint8_t* p = d + (start >> 3);
    unsigned off = unsigned(start & 7);
    switch (f) {
    case F_OR: return bits_leading_run_length(n, p, 1, off) < n;
    case F_AND: return bits_leading_run_length(n, p, 0, off) == n;
    default: {
        uint64_t u = bits_count(reinterpret_cast<const uint64_t*>(d), start, n);
        return f == F_XOR ? (u & 1) : (((n - u) & 1) == 0);
    }
    }
}

// Last axis: groups of n bits, eight results per stored byte.
void last_axis(family f, uint64_t n, uint64_t groups) {
    pocket* z = as_pocket(Rslt.pocket);
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    const uint8_t* d = arg_bits();
    if (f == F_PLUS) {
        unsigned type = pocket_type(z);
        if (groups == 1) {
            store_count(out, type, 0, bits_count(reinterpret_cast<const uint64_t*>(d), 0, n));
            return;
        }
        for (uint64_t k = 0; k < groups; k++) {
            uint64_t u = n <= 57 ? uint64_t(__builtin_popcountll(bits_at(d, k * n, unsigned(n))))
                                 : bits_count(reinterpret_cast<const uint64_t*>(d), k * n, n);
            store_count(out, type, k, u);
        }
        return;
    }
    uint64_t k = 0;
    for (uint64_t byte = 0; k < groups; byte++) {
        unsigned b = 0, m = 0;
        for (; m < 8 && k < groups; m++, k++) b = (b << 1) | group_bit(f, d, k * n, n);
        out[byte] = uint8_t(b << (8 - m));
    }
}

// Other axes: for every outer cell the n rows of `inner` bits are combined
// into one result row. Rows that start on a byte are read in place; others
// are first copied to a byte-aligned row.
void other_axis(family f, uint64_t n, uint64_t outer, uint64_t inner) {
    uint64_t row_bytes = (inner + 7) / 8;
    uint64_t row_words = (row_bytes + 7) / 8;
    // scratch: accumulator row, aligned row copy, and for + the byte counters
    uint64_t counter_words = f == F_PLUS ? row_words * 8 : 0;
    uint64_t total_words = 2 * row_words + counter_words + (f == F_PLUS ? inner : 0);
    temps_node scratch;
    temps_push(&scratch, pocket_alloc(ET_INT64, 1, total_words));
    pocket* z = as_pocket(Rslt.pocket);
    unsigned ztype = pocket_type(z);
    // No allocation from here on: plain addresses stay valid.
    uint64_t* acc = static_cast<uint64_t*>(pocket_data(as_pocket(scratch.pocket)));
    uint64_t* row = acc + row_words;
    uint64_t* counters = row + row_words;              // 8 byte-counters per word
    uint64_t* totals = counters + counter_words;       // one total per column
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    const uint8_t* d = arg_bits();
    static const struct bit_bytes {
        uint64_t w[256];
        constexpr bit_bytes() : w{} {
            for (unsigned b = 0; b < 256; b++)
                for (unsigned k = 0; k < 8; k++) w[b] |= uint64_t((b >> (7 - k)) & 1) << (8 * k);
        }
    } spread;
    for (uint64_t o = 0; o < outer; o++) {
        uint64_t base = o * n * inner;
        auto row_at = [&](uint64_t k) -> const uint64_t* {
            uint64_t start = base + k * inner;
            if ((start & 7) == 0 && (inner & 7) == 0 && f != F_PLUS) {
                memcpy(row, d + start / 8, row_bytes);
            } else {
                bits_copy(reinterpret_cast<uint8_t*>(row), d, start, inner);
            }
            return row;
        };
        if (f == F_PLUS) {
            memset(totals, 0, inner * 8);
            uint64_t k = 0;
            while (k < n) {
                uint64_t batch = n - k < 255 ? n - k : 255;  // a byte counter never passes 255
                memset(counters, 0, counter_words * 8);
                for (uint64_t j = 0; j < batch; j++, k++) {
                    const uint8_t* r = reinterpret_cast<const uint8_t*>(row_at(k));
                    for (uint64_t b = 0; b < row_bytes; b++) counters[b] += spread.w[r[b]];
                }
                const uint8_t* c = reinterpret_cast<const uint8_t*>(counters);
                for (uint64_t j = 0; j < inner; j++) totals[j] += c[j];
            }
            for (uint64_t j = 0; j < inner; j++) store_count(out, ztype, o * inner + j, totals[j]);
            continue;
        }
        memcpy(acc, row_at(n - 1), row_words * 8);
        if (f == F_XNOR)
            for (uint64_t w = 0; w < row_words; w++) acc[w] = ~acc[w];
        for (uint64_t k = n - 1; k-- > 0;) {
            const uint64_t* r = row_at(k);
            switch (f) {
            case F_OR: for (uint64_t w = 0; w < row_words; w++) acc[w] |= r[w]; break;
            case F_AND: for (uint64_t w = 0; w < row_words; w++) acc[w] &= r[w]; break;
            case F_XOR: for (uint64_t w = 0; w < row_words; w++) acc[w] ^= r[w]; break;
            default: for (uint64_t w = 0; w < row_words; w++) acc[w] ^= ~r[w]; break;
            }
        }
        // acc now holds the parity of 0s for =: the result is its complement
        if (f == F_XNOR)
            for (uint64_t w = 0; w < row_words; w++) acc[w] = ~acc[w];
        uint8_t* a = reinterpret_cast<uint8_t*>(acc);
        if (inner & 7) a[row_bytes - 1] &= uint8_t(0xFF00u >> (inner & 7));
        bits_put(out, o * inner, a, inner);
    }
    temps_pop(&scratch);
    release_slot(&scratch.pocket);
}

void reduce_family(family f, uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) {
    if (f == F_PLUS) {
        unsigned type = (inner == 1 && n < 49) ? ET_INT32 : count_type(n);
        result_without_axis(axis, type);
    } else {
        result_without_axis(axis, ET_BOOLEAN);
    }
    if (inner == 1)
        last_axis(f, n, outer);
    else
        other_axis(f, n, outer, inner);
}

// The six non-associative functions: (count zeros?, rule) by code.
struct run_rule {
    uint8_t zeros, rule;
};
run_rule rule_of(unsigned code) {
    switch (code) {
    case TK_NOR: return {1, 0};
    case TK_NAND: return {0, 1};
    case TK_LESS: return {1, 2};
    case TK_LESS_EQ: return {0, 3};
    case TK_GREAT_EQ: return {1, 1};
    default: return {0, 0};  // >
    }
}

}  // namespace

// Reduced from the right, each of these depends only on the length r of the
// leading run of 0s or 1s of its group.
void bool_reduce_by_run(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) {
    run_rule rr = rule_of(boolean_run_code);
    pocket* z = result_without_axis(axis, ET_BOOLEAN);
    uint8_t* out = static_cast<uint8_t*>(pocket_data(z));
    const uint8_t* d = arg_bits();
    uint64_t k = 0;
    for (uint64_t byte = 0; k < outer; byte++) {
        unsigned b = 0, m = 0;
        for (; m < 8 && k < outer; m++, k++) {
            uint64_t s = k * n;
            uint64_t r = bits_leading_run_length(n, d + (s >> 3), rr.zeros, unsigned(s & 7));
            unsigned bit;
            switch (rr.rule) {
            case 2: bit = r == n - 1; break;
            case 3: bit = r != n - 1; break;
            default: bit = r < n - 1 ? (r & 1) != rr.rule : (r & 1) != rr.zeros; break;
            }
            b = (b << 1) | bit;
        }
        out[byte] = uint8_t(b << (8 - m));
    }
}

void bool_reduce_or(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { reduce_family(F_OR, axis, n, outer, inner); }
void bool_reduce_and(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { reduce_family(F_AND, axis, n, outer, inner); }
void bool_reduce_plus(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { reduce_family(F_PLUS, axis, n, outer, inner); }
void bool_reduce_equal(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { reduce_family(F_XNOR, axis, n, outer, inner); }
void bool_reduce_not_equal(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { reduce_family(F_XOR, axis, n, outer, inner); }
// The and-reduction forms by group length share one chooser.
void bool_reduce_short(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { bool_reduce_and(axis, n, outer, inner); }
void bool_reduce_bytes(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { bool_reduce_and(axis, n, outer, inner); }
void bool_reduce_word(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { bool_reduce_and(axis, n, outer, inner); }
void bool_reduce_long(uint64_t axis, uint64_t n, uint64_t outer, uint64_t inner) { bool_reduce_and(axis, n, outer, inner); }

bool bool_reduce_layout_ok(unsigned code, uint64_t outer, uint64_t inner) {
    if (code == TK_NOR || code == TK_NAND || (code >= TK_LESS && code <= TK_GREATER && code != TK_EQUAL))
        return inner == 1;
    return true;  // the row kernels take any inner length and any number of outer cells
}
