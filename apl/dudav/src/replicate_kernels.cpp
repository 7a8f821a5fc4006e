// Boolean compress without reading the selection one element at a time: the
// driver picks a kernel by cell width, byte kernels turn one mask byte (eight
// selectors) into the selected cells, bit kernels serve Boolean data.
#include <cstring>
#include "cpufeatures.h"
#include "interrupt_poll.h"
#include "replicate.h"
#include "root.h"

// Compresses by a Boolean vector, eight selectors at a time, writing straight into the already
// allocated Rslt. The driver relies on F, A and C in replicate_state and on the counts in the
// accessors, and it returns 0 before writing anything when a case does not suit it. Data whose
// cells fill whole bytes goes through the byte kernels, which restart the mask at every frame.
// Boolean data with narrower or uneven cells is one continuous bit stream, so its kernels first
// repeat Larg until the pattern lines up with byte boundaries. Bit 0x80 of a byte is the first
// element throughout.
static const char* const SOURCE = "compress";

// ---- bit services ----
uint64_t bits_count_prefix(const uint8_t* p, uint64_t n) {
    uint64_t total = 0, words = n / 64;
    for (uint64_t i = 0; i < words; i++) {
        uint64_t v;
        memcpy(&v, p + 8 * i, 8);
        total += uint64_t(__builtin_popcountll(v));
    }
    for (uint64_t i = words * 8; i < n / 8; i++) total += uint64_t(__builtin_popcount(p[i]));
    // Bits past n in the last byte are masked off, as they need not be zero: n % 8 = 3 leaves the
    // mask 0xE0. That byte is not touched when n is a multiple of 8.
    if (n % 8) total += uint64_t(__builtin_popcount(unsigned(p[n / 8]) & (0xFF00u >> (n % 8)) & 0xFF));
    return total;
}

static inline unsigned bit_at(const uint8_t* s, uint64_t i) { return (s[i >> 3] >> (7 - (i & 7))) & 1; }
static inline void put_bit(uint8_t* d, uint64_t i, unsigned b) {
    uint8_t m = uint8_t(0x80 >> (i & 7));
    d[i >> 3] = b ? uint8_t(d[i >> 3] | m) : uint8_t(d[i >> 3] & ~m);
}

// Single bits bring the destination to a byte boundary, whole bytes follow, and single bits
// finish. Destination bits outside the n written keep their values, which lets callers append to a
// partly filled byte.
void bits_copy_range(uint8_t* d, uint64_t dp, const uint8_t* s, uint64_t sp, uint64_t n) {
    for (; n && (dp & 7); n--) put_bit(d, dp++, bit_at(s, sp++));
    uint64_t bytes = n >> 3;
    uint8_t* dd = d + (dp >> 3);
    const uint8_t* ss = s + (sp >> 3);
    unsigned shift = unsigned(sp & 7);
    if (shift == 0) {
        memmove(dd, ss, bytes);
    } else {
        // the last byte's second half lies inside the source run
        for (uint64_t k = 0; k < bytes; k++) dd[k] = uint8_t(ss[k] << shift | ss[k + 1] >> (8 - shift));
    }
    dp += bytes * 8;
    sp += bytes * 8;
    for (n &= 7; n; n--) put_bit(d, dp++, bit_at(s, sp++));
}

// ---- selection tables ----
// For each mask byte: the positions (0 = first cell) of its selected cells,
// four bits each, and how many there are.
struct selection_table {
    uint32_t positions[256];
    uint8_t count[256];
    // Mask 0xA0 selects cells 0 and 2, giving positions 0x20, lowest digit first, and count 2.
    // Eight positions of four bits just fill the 32-bit entry.
    constexpr selection_table() : positions{}, count{} {
        for (unsigned m = 0; m < 256; m++) {
            unsigned k = 0;
            for (unsigned j = 0; j < 8; j++)
                if (m & (0x80 >> j)) positions[m] |= j << (4 * k++);
            count[m] = uint8_t(k);
        }
    }
};
static constexpr selection_table selection{};

// Reads and writes selected cells alone, so clearing the unused bits of the last mask is enough to
// keep it inside both arrays. W is a constant, so each copy has a fixed size.
template <unsigned W> static inline uint8_t* compress_fixed(unsigned mask, uint8_t* out, const uint8_t* src) {
    if (mask == 0) return out;
    if (mask == 0xFF) {
        memcpy(out, src, 8 * W);
        return out + 8 * W;
    }
    uint32_t pos = selection.positions[mask];
    unsigned n = selection.count[mask];
    for (unsigned k = 0; k < n; k++, pos >>= 4) memcpy(out + k * W, src + (pos & 15) * W, W);
    return out + n * W;
}

uint8_t* compress_cells_1(unsigned mask, uint8_t* out, const uint8_t* src) { return compress_fixed<1>(mask, out, src); }
uint8_t* compress_cells_2(unsigned mask, uint8_t* out, const uint8_t* src) { return compress_fixed<2>(mask, out, src); }
uint8_t* compress_cells_4(unsigned mask, uint8_t* out, const uint8_t* src) { return compress_fixed<4>(mask, out, src); }
uint8_t* compress_cells_8(unsigned mask, uint8_t* out, const uint8_t* src) { return compress_fixed<8>(mask, out, src); }

uint8_t* compress_cells_wide(unsigned mask, uint8_t* out, const uint8_t* src, uint64_t width) {
    // one block per run of consecutive selected cells
    unsigned j = 0;
    // Shifting the mask to the top of the word lets a leading-zero count measure each gap, and the
    // same count on the complement each run. Neither count ever sees zero: the loop ends with the
    // mask, and the complement has its low 24 bits set. Mask 0x6C skips one cell, copies cells 1
    // and 2, skips cell 3, then copies 4 and 5.
    while (mask & 0xFF) {
        unsigned lead = unsigned(__builtin_clz(mask << 24));  // unselected cells before the run
        mask = (mask << lead) & 0xFF;
        j += lead;
        unsigned run = unsigned(__builtin_clz(~(mask << 24)));
        memcpy(out, src + j * width, run * width);
        out += run * width;
        j += run;
        mask = (mask << run) & 0xFF;
    }
    return out;
}

uint8_t* compress_items(unsigned mask, uint8_t* out, const uint8_t* src) {
    uint8_t* end = compress_fixed<sizeof(word)>(mask, out, src);
    // The words were copied raw, so every pocket now has one more holder; words that are not
    // pockets carry no count.
    for (uint8_t* p = out; p < end; p += sizeof(word)) {
        word item;
        memcpy(&item, p, sizeof item);
        if (is_pocket_word(item)) as_pocket(item)->ref_count++;
    }
    return end;
}

// ---- bit kernels ----
pocket* mask_repeat(uint64_t n) {
    pocket* q = pocket_alloc(ET_BOOLEAN, 1, n);
    q->w[0] = n;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(q));
    // Clears the bits beyond n in the last byte, which the bit copies leave as they find them.
    memset(d, 0, (n + 7) / 8);
    const uint8_t* s = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    uint64_t k = replicate_state.A;
    bits_copy_range(d, 0, s, 0, k);
    // Doubles the filled part each time, cutting the last step short: A = 3 and n = 8 copies 3
    // bits, then 3, then 2. A must be at least 1, or k would never grow, and no more than n.
    for (; k < n; k *= 2) bits_copy_range(d, k, d, 0, k < n - k ? k : n - k);
    return q;
}

// The selector bits laid over a period of whole bytes: a Larg whose frames
// realign on byte boundaries only every lcm(A, 8) bits is repeated to that
// length (or to the whole stream when shorter). Held in the node until done.
static uint64_t selector_period(temps_node* hold, uint64_t total) {
    const uint64_t A = replicate_state.A;
    // The greatest common divisor of A and 8, indexed by A % 8. For A = 12 it is 4, so the period
    // is 12 × 8 / 4 = 24 bits, three whole bytes.
    static const uint8_t divisor[8] = {8, 1, 2, 1, 4, 1, 2, 1};
    uint64_t p = A * 8 / divisor[A % 8];
    if (replicate_state.F < 2) {
        // Pushed even with nothing to hold, so that selector_release can pop in either case; the
        // null pocket also tells selector_bytes to use Larg.
        temps_push(hold, nullptr);
        return total;  // the single frame: Larg's own bits
    }
    uint64_t n = p < total ? p : total;
    temps_push(hold, mask_repeat(n));
    return n;
}

static const uint8_t* selector_bytes(temps_node* hold) {
    word v = hold->pocket ? hold->pocket : Larg.pocket;
    return static_cast<const uint8_t*>(pocket_data(as_pocket(v)));
}

static void selector_release(temps_node* hold) {
    temps_pop(hold);
    release_slot(&hold->pocket);
}

// The selected bits of data by sel, packed to the top of a byte in order.
__attribute__((target("bmi2"))) static unsigned gather_pext(unsigned data, unsigned sel) {
    // The instruction packs the chosen bits at the low end, so they are shifted up: data 0xB2 with
    // sel 0xC2 picks 1, 0, 1, giving 5 and then 0xA0. May be called only where the processor has
    // BMI2.
    return __builtin_ia32_pext_si(data, sel) << (8 - __builtin_popcount(sel));
}
// Gives the same byte as gather_pext using the selection table, for processors without that
// instruction.
static unsigned gather_plain(unsigned data, unsigned sel) {
    unsigned out = 0, k = 0;
    uint32_t pos = selection.positions[sel];
    for (unsigned n = selection.count[sel]; k < n; k++, pos >>= 4) out |= ((data >> (7 - (pos & 15))) & 1) << (7 - k);
    return out;
}

void compress_bits() {
    const uint64_t total = replicate_state.F * replicate_state.A;
    temps_node hold;
    uint64_t period = selector_period(&hold, total);
    const uint8_t* sel = selector_bytes(&hold);
    const uint8_t* data = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const uint64_t period_bytes = (period + 7) / 8, bytes = (total + 7) / 8;
    const bool pext = cpu_has_bmi2();
    uint64_t acc = 0;
    unsigned pending = 0;
    for (uint64_t i = 0, j = 0; i < bytes; i++) {
        unsigned s = sel[j];
        // The last byte may hold selectors past the end of the stream, and taking them would write
        // extra bits.
        if (i == bytes - 1 && total % 8) s &= 0xFF00u >> (total % 8);
        // Wrapping by bytes is exact because a period shorter than the stream is a multiple of 8
        // bits.
        if (++j == period_bytes) j = 0;
        if (!s) continue;
        unsigned g = pext ? gather_pext(data[i], s) : gather_plain(data[i], s);
        // acc holds the unwritten bits at its top, pending of them and never more than 7 here. At
        // most 8 join them, so a single byte written per round is enough to get below 8 again.
        acc |= uint64_t(g) << (56 - pending);
        pending += unsigned(__builtin_popcount(s));
        if (pending >= 8) {
            *out++ = uint8_t(acc >> 56);
            acc <<= 8;
            pending -= 8;
        }
    }
    if (pending) *out = uint8_t(acc >> 56);
    selector_release(&hold);
}

void compress_bit_cells() {
    const uint64_t C = replicate_state.C;
    const uint64_t total = replicate_state.F * replicate_state.A;  // cells
    temps_node hold;
    uint64_t period = selector_period(&hold, total);
    const uint8_t* sel = selector_bytes(&hold);
    const uint8_t* data = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
    const uint64_t period_bytes = (period + 7) / 8, bytes = (total + 7) / 8;
    uint64_t dp = 0;
    for (uint64_t i = 0, j = 0; i < bytes; i++) {
        unsigned s = sel[j];
        if (i == bytes - 1 && total % 8) s &= 0xFF00u >> (total % 8);
        if (++j == period_bytes) j = 0;
        unsigned cell = 0;
        while (s) {
            unsigned lead = unsigned(__builtin_clz(s << 24));
            s = (s << lead) & 0xFF;
            cell += lead;
            unsigned run = unsigned(__builtin_clz(~(s << 24)));
            // Selector i * 8 + cell stands for a cell of C bits, so both the source position and
            // the run length scale by C.
            bits_copy_range(out, dp, data, (i * 8 + cell) * C, run * C);
            dp += run * C;
            cell += run;
            s = (s << run) & 0xFF;
        }
    }
    uint64_t used = dp % 8;
    // Zeroes what follows the last result bit in its byte; with used = 5 the mask is 0xF8.
    if (used) out[dp / 8] &= uint8_t(0xFF00u >> used);
    selector_release(&hold);
}

// ---- the driver ----
int compress_kernels(int axis) {
    replicate_counts& s = replicate_state;
    pocket* left = as_pocket(Larg.pocket);
    pocket* right = as_pocket(Rarg.pocket);
    const uint64_t result_count = result_accessor.count;
    // Declines one-item selections stretched over a longer axis and right arguments of extent 1
    // that are themselves stretched, since the kernels need one selector per cell.
    if (pocket_type(left) != ET_BOOLEAN || pocket_rank(left) != 1 || !pocket_is_array(right) ||
        pocket_rank(right) == 0 || result_count == 0 || left->w[0] != s.A)
        return 0;
    const unsigned type = pocket_type(right);
    const uint64_t count = right_accessor.count;
    uint64_t width;
    if (type == ET_BOOLEAN) {
        // Equal counts mean that every cell is selected, so the data is copied whole.
        if (result_count == count) {
            memcpy(pocket_data(as_pocket(Rslt.pocket)), pocket_data(right), (count + 7) / 8);
            return 1;
        }
        if (s.C == 1) {
            compress_bits();
            return 1;
        }
        if (s.C % 8) {
            compress_bit_cells();
            return 1;
        }
        width = s.C / 8;
    } else {
        width = s.C * element_type_table[type].bytes;
    }
    // The item kernel handles single words only, so wider nested cells go back to the caller's
    // copiers.
    if (type == ET_NESTED && s.C != 1) return 0;
    // Nested data is left out because a plain block copy would not count the new references to its
    // items.
    if (type != ET_NESTED && result_count == count) {
        memcpy(pocket_data(as_pocket(Rslt.pocket)), pocket_data(right), count * element_type_table[type].bytes);
        return 1;
    }
    // The last mask byte's bits beyond A are masked as it is read: Larg may
    // be shared, so it is never changed.
    const uint8_t* mask = static_cast<const uint8_t*>(pocket_data(left));
    const uint64_t mask_bytes = (s.A + 7) / 8;
    const unsigned last_mask = s.A % 8 ? (0xFF00u >> (s.A % 8)) & 0xFF : 0xFF;
    const uint8_t* src = static_cast<const uint8_t*>(pocket_data(right));
    uint8_t* out = static_cast<uint8_t*>(pocket_data(as_pocket(Rslt.pocket)));
    // The last mask byte of a frame covers fewer than eight cells when A is not a multiple of 8,
    // so src must not advance by the full eight. With A = 10, last_mask is 0xC0 and back is 6
    // cells, making the final step 2 cells.
    const uint64_t back = s.A % 8 ? (8 - s.A % 8) * width : 0;
    (void)axis;
// CALL is pasted in as an expression and evaluated anew for each mask byte, so it must use the
// names m, out and src. out runs on across frames, while the mask starts again from its first
// byte.
#define COMPRESS_LOOP(CALL)                                                    \
    for (uint64_t f = 0; f < s.F; f++) {                                       \
        interrupt_poll_every(f + 1, SOURCE, __LINE__);                         \
        for (uint64_t b = 0; b + 1 < mask_bytes; b++, src += 8 * width) {      \
            interrupt_poll_every(b + 1, SOURCE, __LINE__);                     \
            unsigned m = mask[b];                                              \
            out = CALL;                                                        \
        }                                                                      \
        {                                                                      \
            unsigned m = mask[mask_bytes - 1] & last_mask;                     \
            out = CALL;                                                        \
            src += 8 * width - back;                                           \
        }                                                                      \
    }
    if (type == ET_NESTED) {
        COMPRESS_LOOP(compress_items(m, out, src))
    } else {
        // Choosing the width outside the loops means the test is made once rather than for each
        // mask byte.
        switch (width) {
        case 1: COMPRESS_LOOP(compress_cells_1(m, out, src)) break;
        case 2: COMPRESS_LOOP(compress_cells_2(m, out, src)) break;
        case 4: COMPRESS_LOOP(compress_cells_4(m, out, src)) break;
        case 8: COMPRESS_LOOP(compress_cells_8(m, out, src)) break;
        default: COMPRESS_LOOP(compress_cells_wide(m, out, src, width)) break;
        }
    }
#undef COMPRESS_LOOP
    return 1;
}
