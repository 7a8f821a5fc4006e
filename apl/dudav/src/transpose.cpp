// Transpose (⍉, both valences): moves argument axes to result axes; axes sent
// to one result axis select a diagonal. Trailing axes left in place are
// copied as contiguous runs.
#include <cmath>
#include <cstring>
#include "match.h"
#include "elemread.h"
#include "error.h"
#include "interrupt_poll.h"
#include "root.h"
#include "structural.h"
#include "util.h"

static const char* const SOURCE = "transpose";
// Sizes every per-axis array here, including those on the stack, so a higher rank limit elsewhere
// needs this raised with it.
constexpr unsigned MAX_RANK = 15;

// Hands the argument's reference over to the result without touching its count. Rarg is cleared so
// that a later release doesn't drop the same reference again.
static void move_rarg_to_rslt() {
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;
    Rarg.pocket = 0;
    Rarg.accessor = 0;
}

// One element of the left argument as an integer; DOMAIN ERROR when it is
// not a whole number in the 16-bit range.
static int64_t axis_value_at(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    if (t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16) return element_int(d, t, i);
    if (t != ET_INT32 && t != ET_INT64 && t != ET_FLOAT64) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
    double x = element_double(d, t, i, 0);
    double r = std::nearbyint(x);
    // Accepts a value within a relative 1e-14 of a whole number, and the negated form makes NaN
    // fail. An infinity gets past this test because x equals r, and the range check that follows
    // refuses it.
    if (!(std::fabs(x - r) <= 1e-14 * std::fabs(x)) && x != r) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
    if (r < -32768 || r > 32767) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
    return int64_t(r);
}

void prim_transpose() {
    selassi_hook_begin();
    word rv = Rarg.pocket;
    // Anything that isn't an array counts as rank 0, so a left argument must then have no items.
    unsigned rank = is_pocket_word(rv) && pocket_is_array(as_pocket(rv)) ? pocket_rank(as_pocket(rv)) : 0;
    uint32_t axes[MAX_RANK];
    if (Larg.pocket) {
        pocket* l = as_pocket(Larg.pocket);
        if (!pocket_is_array(l) || pocket_kind_of(l) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
        // The items are counted over all axes, so the left argument's own shape doesn't matter. A
        // scalar counts as one item and suits a vector on the right.
        uint64_t n = 1;
        for (unsigned k = 0; k < pocket_rank(l); k++) n *= l->w[k];
        if (n != rank) signal_error(ERR_LENGTH, 0, 0, SOURCE, 152);
        // Characters are refused only when there are some: an empty character vector passes for a
        // right argument of rank 0.
        if (n && (element_type_table[pocket_type(l)].class_bits & ETC_CHAR))
            signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
        int64_t io = index_origin();
        for (unsigned i = 0; i < rank; i++) {
            int64_t v = axis_value_at(l, i) - io;
            // Below the index origin is a DOMAIN ERROR, while an axis beyond the argument's rank
            // is a RANK ERROR. After both checks each entry is a valid index into the plan's
            // arrays.
            if (v < 0) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 160);
            if (v >= int64_t(rank)) signal_error(ERR_RANK, 0, 0, SOURCE, 161);
            axes[i] = uint32_t(v);
        }
    } else {
        // With no left argument the axes are reversed: rank 3 gives 2 1 0.
        for (unsigned i = 0; i < rank; i++) axes[i] = rank - 1 - i;
    }
    transpose_core(axes);
}

// ---- walkers ----
struct walk_plan {
    unsigned depth;                  // walked result axes
    uint64_t length[MAX_RANK];       // result lengths
    uint64_t stride[MAX_RANK];       // source step per walked axis, in elements
    uint64_t block;                  // elements copied as one run
};

// Copies the walked positions in result order, each a run of plan.block
// elements of sizeof(T) bytes.
// A simple result takes interrupts between runs; the items of a nested one
// are counted only once all are in place, so it never does.
template <typename T>
static void walk_copy(const walk_plan& plan, const T* src, T* dst, bool poll = true) {
    uint64_t idx[MAX_RANK] = {};
    // Needs a depth of at least 1, or this would wrap. `transpose_core` returns early when every
    // axis stays in place, so at least one walked axis remains.
    unsigned last = plan.depth - 1;
    uint64_t inner_len = plan.length[last], inner_stride = plan.stride[last], b = plan.block;
    uint64_t base = 0, since = 0;
    for (;;) {
        if (poll && (since += inner_len * b) >= POLL_ELEMENTS) since = 0, interrupt_poll(SOURCE, __LINE__);
        uint64_t pos = base;
        if (b == 1) {
            for (uint64_t i = 0; i < inner_len; i++, pos += inner_stride) *dst++ = src[pos];
        } else {
            for (uint64_t i = 0; i < inner_len; i++, pos += inner_stride, dst += b)
                memcpy(dst, src + pos, b * sizeof(T));
        }
        // odometer over the outer walked axes
        int k = int(last) - 1;
        while (k >= 0 && ++idx[k] == plan.length[k]) idx[k] = 0, k--;
        // Once the outermost counter has rolled over, the walk is done. k is signed so that a
        // single walked axis starts at -1 and returns after one pass.
        if (k < 0) return;
        base = 0;
        for (unsigned j = 0; j < last; j++) base += idx[j] * plan.stride[j];
    }
}

// Bits are numbered from the high end of each byte: position 10 is in byte 1, shifted down by 5.
static inline int bit_at(const uint8_t* d, uint64_t p) { return (d[p >> 3] >> (7 - (p & 7))) & 1; }

static void walk_bits(const walk_plan& plan, const uint8_t* src, uint8_t* dst) {
    uint64_t idx[MAX_RANK] = {};
    unsigned last = plan.depth - 1;
    uint64_t out = 0;
    uint8_t acc = 0;
    uint64_t base = 0, since = 0;
    for (;;) {
        if ((since += plan.length[last] * plan.block) >= POLL_ELEMENTS) since = 0, interrupt_poll(SOURCE, __LINE__);
        uint64_t pos = base;
        for (uint64_t i = 0; i < plan.length[last]; i++, pos += plan.stride[last]) {
            for (uint64_t e = 0; e < plan.block; e++) {
                // Bits go one at a time even within a block, since a run may start in the middle
                // of a byte on either side.
                acc = uint8_t(acc << 1 | bit_at(src, pos + e));
                if ((++out & 7) == 0) dst[(out >> 3) - 1] = acc, acc = 0;
            }
        }
        int k = int(last) - 1;
        while (k >= 0 && ++idx[k] == plan.length[k]) idx[k] = 0, k--;
        if (k < 0) break;
        base = 0;
        for (unsigned j = 0; j < last; j++) base += idx[j] * plan.stride[j];
    }
    // Left-aligns an unfinished last byte and leaves its unused low bits 0. Three pending bits 101
    // are shifted up by 5 and stored as 0xA0.
    if (out & 7) dst[out >> 3] = uint8_t(acc << (8 - (out & 7)));
}

// A Boolean matrix whose lengths are multiples of 8 goes by 8×8 bit blocks.
static void boolean_matrix_transpose(const uint8_t* src, uint8_t* dst, uint64_t rows, uint64_t cols) {
    // Lengths that are multiples of 8 make each row whole bytes, in the source and in the result.
    // Block (i, j) goes to block (j, i). For 16 rows and 8 columns, block (1, 0) reads bytes 8 to
    // 15 and writes bytes 1, 3, 5 and so on to 15.
    uint64_t rb = rows / 8, cb = cols / 8;
    for (uint64_t i = 0; i < rb; i++) {
        interrupt_poll(SOURCE, __LINE__);
        for (uint64_t j = 0; j < cb; j++) {
            uint64_t x = 0;
            for (int r = 0; r < 8; r++) x = x << 8 | src[(i * 8 + r) * cb + j];
            // transpose the 8×8 bit block held in x (row r in byte 7-r)
            uint64_t t;
            // Three rounds of exchanges across the diagonal: single bits in 2×2 squares, then 2×2
            // squares in 4×4, then the 4×4 quarters. Each xor trick swaps two groups of bits in
            // place.
            t = (x ^ (x >> 7)) & 0x00AA00AA00AA00AAull; x ^= t ^ (t << 7);
            t = (x ^ (x >> 14)) & 0x0000CCCC0000CCCCull; x ^= t ^ (t << 14);
            t = (x ^ (x >> 28)) & 0x00000000F0F0F0F0ull; x ^= t ^ (t << 28);
            for (int r = 0; r < 8; r++) dst[(j * 8 + r) * rb + i] = uint8_t(x >> (56 - 8 * r));
        }
    }
}

// Serves only to move 16-byte elements whole, with no interpretation of their contents.
struct two_words { uint64_t a, b; };

// Takes the right argument from Rarg and leaves the result in Rslt. `axes` holds one origin-0
// result axis per argument axis, each less than the rank, and is not checked for that here.
void transpose_core(const uint32_t* axes) {
    word av = Rarg.pocket;
    if (!is_pocket_word(av) || !pocket_is_array(as_pocket(av))) return move_rarg_to_rslt();
    pocket* a = as_pocket(av);
    unsigned rank = pocket_rank(a);
    unsigned type = pocket_type(a);
    uint64_t alen[MAX_RANK];
    for (unsigned k = 0; k < rank; k++) alen[k] = a->w[k];

    walk_plan plan{};
    uint32_t seen = 0;
    for (unsigned i = 0; i < rank; i++) {
        uint32_t j = axes[i];
        // Axes sent to one result axis form a diagonal, as long as the shortest of them: shape 3 5
        // with axes 0 0 gives length 3.
        if (!(seen >> j & 1)) plan.length[j] = alen[i];
        else if (alen[i] < plan.length[j]) plan.length[j] = alen[i];
        seen |= 1u << j;
    }
    // Counts the result axes in use without a gap from 0. Axes 0 2 2 set bits 0 and 2, so n is 1
    // and the bit left above it signals the error.
    unsigned n = unsigned(__builtin_ctz(~seen));
    if (seen >> n) signal_error(ERR_RANK, 0, 0, SOURCE, 221);

    uint64_t block = 1;
    unsigned trailing = 0;
    // If the last axis stays in place, the gap check has already forced the axes to be a
    // permutation, so the block never includes a diagonal. Shape 2 3 4 with axes 1 0 2 gives
    // blocks of 4.
    for (unsigned k = rank; k-- > 0 && axes[k] == k;) block *= alen[k], trailing++;
    if (trailing == rank) return move_rarg_to_rslt();

    uint64_t in_count = 1, out_count = 1;
    for (unsigned k = 0; k < rank; k++) in_count *= alen[k];
    for (unsigned j = 0; j < n; j++) out_count *= plan.length[j];

    pocket* r = pocket_alloc_shaped(type, n, plan.length);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
    a = as_pocket(Rarg.pocket);  // the allocation may have moved the argument

    // An empty nested array still keeps a prototype in its first slot, and the result needs its
    // own reference to it. Leaving here also guarantees the walkers nonzero lengths.
    if (in_count == 0) {
        if (type == ET_NESTED) {
            word item = static_cast<word*>(pocket_data(a))[0];
            if (is_pocket_word(item)) add_ref(as_pocket(item));
            static_cast<word*>(pocket_data(r))[0] = item;
        }
        return;
    }
    // Equal counts mean the same elements in another order, so the mark still holds. A diagonal
    // may have left out the elements that needed the type's width.
    if (out_count == in_count) r->flags |= a->flags & FLAG_SQUEEZED;

    if (type == ET_BOOLEAN && rank == 2 && axes[0] == 1 && axes[1] == 0 && alen[0] % 8 == 0 && alen[1] % 8 == 0) {
        boolean_matrix_transpose(static_cast<const uint8_t*>(pocket_data(a)), static_cast<uint8_t*>(pocket_data(r)),
                                 alen[0], alen[1]);
        return;
    }

    plan.depth = n - trailing;
    plan.block = block;
    uint64_t s = block;
    for (unsigned k = rank - trailing; k-- > 0;) {
        // Adding, not assigning, is what makes diagonals work, and relies on the plan starting
        // zeroed. A 3×3 matrix with axes 0 0 gets 1 from its columns and 3 from its rows: a step
        // of 4 along the diagonal.
        plan.stride[axes[k]] += s;
        s *= alen[k];
    }
    const void* src = pocket_data(a);
    void* dst = pocket_data(r);
    // Elements are moved by width alone, so types of one size share a walker; Booleans need their
    // own because they are packed.
    switch (type) {
    case ET_BOOLEAN: walk_bits(plan, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst)); break;
    case ET_CHAR8: case ET_INT8: case ET_WCHAR8:
        walk_copy(plan, static_cast<const uint8_t*>(src), static_cast<uint8_t*>(dst)); break;
    case ET_INT16: case ET_WCHAR16:
        walk_copy(plan, static_cast<const uint16_t*>(src), static_cast<uint16_t*>(dst)); break;
    case ET_INT32: case ET_WCHAR32:
        walk_copy(plan, static_cast<const uint32_t*>(src), static_cast<uint32_t*>(dst)); break;
    case ET_CMPX: case ET_DECF_DPD:
        walk_copy(plan, static_cast<const two_words*>(src), static_cast<two_words*>(dst)); break;
    default:  // 8-byte elements and items
        walk_copy(plan, static_cast<const uint64_t*>(src), static_cast<uint64_t*>(dst), type != ET_NESTED);
        if (type == ET_NESTED) {
            word* items = static_cast<word*>(dst);
            // The walk copied the item words without counting them. Each pocket now gets the
            // reference that the result holds, once per place it appears.
            for (uint64_t i = 0; i < out_count; i++)
                if (is_pocket_word(items[i])) add_ref(as_pocket(items[i]));
            if (out_count < in_count) nested_content_kind(&Rslt.pocket);
        }
    }
}
