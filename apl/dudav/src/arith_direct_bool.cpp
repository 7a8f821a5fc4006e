// Direct loops of the ten two-argument Boolean functions on packed bits, a
// 64-bit word at a time; they serve the logical functions and the Boolean
// records of × ⌈ ⌊ | and the comparisons.
#include "arith_direct.h"

namespace {

enum class bfn { and_, or_, nand, nor, less, le, eq, ge, gt, ne };

template <bfn F, class W> inline W apply(W l, W r) {
    switch (F) {
    case bfn::and_: return W(l & r);
    case bfn::or_: return W(l | r);
    case bfn::nand: return W(~(l & r));
    case bfn::nor: return W(~(l | r));
    case bfn::less: return W(~l & r);
    case bfn::le: return W(~l | r);
    case bfn::eq: return W(~(l ^ r));
    case bfn::ge: return W(l | ~r);
    case bfn::gt: return W(l & ~r);
    case bfn::ne: return W(l ^ r);
    }
    return 0;
}

inline uint64_t load_word(const uint8_t* p) {
    uint64_t v;
    memcpy(&v, p, 8);
    return v;
}
inline void store_word(uint8_t* p, uint64_t v) { memcpy(p, &v, 8); }
inline bool bit_at(const uint8_t* p, uint64_t i) { return (p[i / 8] >> (7 - i % 8)) & 1; }

// Bits after the last element up to the end of its 64-bit word become 0:
// the word loops compute the padding too, and a result keeps it clean.
inline void clear_padding(uint8_t* z, uint64_t end_bit) {
    uint64_t byte = end_bit / 8;
    if (end_bit % 8) z[byte++] &= uint8_t(0xFF00u >> (end_bit % 8));
    while (byte % 8) z[byte++] = 0;
}

template <bfn F> void bool_direct() {
    const uint8_t* l = static_cast<const uint8_t*>(left_operand.data);
    const uint8_t* r = static_cast<const uint8_t*>(right_operand.data);
    uint8_t* z = direct_result_data();
    const uint64_t n = direct_count;
    const uint32_t la = left_operand.is_array, ra = right_operand.is_array;
    if (n == 0) return;
    if (left_offset == 0 && result_offset == 0) {
        uint64_t words = n / 64 + (n % 64 != 0);
        if (la == ra) {
            for (uint64_t i = 0; i < words; i++) store_word(z + 8 * i, apply<F>(load_word(l + 8 * i), load_word(r + 8 * i)));
        } else if (ra) {
            // the single bit, spread over a word, against the array's words
            const uint64_t s = (l[0] & 0x80) ? ~uint64_t(0) : 0;
            for (uint64_t i = 0; i < words; i++) store_word(z + 8 * i, apply<F>(s, load_word(r + 8 * i)));
        } else {
            const uint64_t s = (r[0] & 0x80) ? ~uint64_t(0) : 0;
            for (uint64_t i = 0; i < words; i++) store_word(z + 8 * i, apply<F>(load_word(l + 8 * i), s));
        }
        clear_padding(z, n);
        return;
    }
    const uint64_t off = result_offset;
    if (!la && ra) {
        // A row of an outer product: the right bits, complemented or made
        // constant by the left bit, shifted into place a byte at a time.
        const uint8_t s = bit_at(l, left_offset) ? 0xFF : 0;
        const unsigned sh = unsigned(off % 8);
        const uint64_t src_bytes = n / 8 + (n % 8 != 0);
        uint8_t* d = z + off / 8;
        const uint64_t out_bytes = (sh + n + 7) / 8;
        auto src = [&](uint64_t k) -> unsigned { return k < src_bytes ? uint8_t(apply<F>(s, r[k])) : 0u; };
        if (sh == 0) {
            for (uint64_t k = 0; k < out_bytes; k++) d[k] = uint8_t(src(k));
        } else {
            const uint8_t keep = uint8_t(0xFF00u >> sh);
            d[0] = uint8_t((d[0] & keep) | (src(0) >> sh));
            for (uint64_t k = 1; k < out_bytes; k++) d[k] = uint8_t((src(k - 1) << (8 - sh)) | (src(k) >> sh));
        }
        uint64_t end = off + n;
        if (end % 8) z[end / 8] &= uint8_t(0xFF00u >> (end % 8));
        return;
    }
    // Any other placement: bit by bit.
    for (uint64_t i = 0; i < n; i++) {
        bool a = bit_at(l, left_offset + i * la), b = bit_at(r, i * ra);
        bool v = apply<F>(uint8_t(a), uint8_t(b)) & 1;
        uint64_t k = off + i;
        if (v)
            z[k / 8] |= uint8_t(0x80 >> (k % 8));
        else
            z[k / 8] &= uint8_t(~(0x80 >> (k % 8)));
    }
    uint64_t end = off + n;
    if (end % 8) z[end / 8] &= uint8_t(0xFF00u >> (end % 8));
}

}  // namespace

void direct_and_bool() { bool_direct<bfn::and_>(); }
void direct_or_bool() { bool_direct<bfn::or_>(); }
void direct_nand_bool() { bool_direct<bfn::nand>(); }
void direct_nor_bool() { bool_direct<bfn::nor>(); }
void direct_less_bool() { bool_direct<bfn::less>(); }
void direct_le_bool() { bool_direct<bfn::le>(); }
void direct_eq_bool() { bool_direct<bfn::eq>(); }
void direct_ge_bool() { bool_direct<bfn::ge>(); }
void direct_gt_bool() { bool_direct<bfn::gt>(); }
void direct_ne_bool() { bool_direct<bfn::ne>(); }
