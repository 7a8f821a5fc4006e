// The inner product f.g: conformability, the empty inner axis, the numeric
// kernels of +.×, the slice-wise product of two scalar functions, and the
// resumable item loop that serves every other operand.
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "evaluator.h"
#include "op.h"
#include "train_fused.h"
#include "products.h"
#include "root.h"
#include "si.h"
#include "tokens.h"


namespace {

// Reference slots of the item loop's frame: 1 the derived function, 2 the
// nested result, 3 the right and 4 the left argument, 5 the running value
// of the reduction. Then the plain words.
enum { IP_OUT, IP_K, IP_STEP, IP_N, IP_COLS, IP_LEFT_ONE, IP_RIGHT_ONE, IP_TOTAL, IP_WANTED, IP_PLAIN };
// The frame is requested with INNER_REFS + IP_PLAIN words, of which this many are references, so a
// new reference slot must be counted here as well.
constexpr unsigned INNER_REFS = 5;
// Names the function whose result is in Rslt when the item loop goes round again; the frame keeps
// it because a call may leave and be resumed later.
enum { STEP_G = 1, STEP_F = 2 };

// A pocket that is not an array counts as one item, so it is extended against the other argument
// just as a one-element array is.
uint64_t items_of(pocket* p) { return pocket_is_array(p) ? shape_product_checked(pocket_rank(p), p->w) : 1; }

// Relies on the codes from TK_PLUS to TK_NOT_EQUAL forming one unbroken range of scalar functions.
bool is_scalar_code(word c) { return c >= TK_PLUS && c <= TK_NOT_EQUAL; }

// ---- two scalar functions on simple arguments ----
// Slice k of the product is L[..;k] ∘.g R[k;..], of the result's shape; the
// slices are reduced with f from the last to the first, so the sum runs as
// the reduction defines it, each step through the ordinary driver.

// Elements index0, index0+step, ... (count of them) of the array in the node,
// in an array of the given shape; a one-element array gives its element each time.
pocket* strided_slice(temps_node* src, uint64_t index0, uint64_t step, unsigned rank, const uint64_t* shape) {
    // Only the type is kept across the allocation; the array's address is fetched again from the
    // node afterwards.
    unsigned t = pocket_type(as_pocket(src->pocket));
    pocket* s = pocket_alloc_shaped(t, rank, shape);
    pocket* a = as_pocket(src->pocket);  // the allocation may have moved it
    uint64_t count = shape_product_checked(rank, shape);
    bool one = items_of(a) == 1;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* z = static_cast<uint8_t*>(pocket_data(s));
    if (t == ET_BOOLEAN) {
        // The loop below only sets bits, so the target must start out as zeros.
        memset(z, 0, (count + 7) / 8);
        for (uint64_t i = 0; i < count; i++) {
            uint64_t at = one ? 0 : index0 + i * step;
            // Bits are packed from the high end of each byte: element 10 is in byte 1 under the
            // mask 0x80 >> 2, which is 0x20.
            if (d[at / 8] & (0x80 >> (at % 8))) z[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
    } else {
        unsigned size = element_type_table[t].bytes;
        for (uint64_t i = 0; i < count; i++) memcpy(z + i * size, d + (one ? 0 : index0 + i * step) * size, size);
    }
    return s;
}

// Returns 1 with the product in Rslt and the arguments and derived function released, or 0 with
// Larg, Rarg and PFUNCTION holding their pockets again so that the caller can try another way. For
// a 2 by 3 left and a 3 by 4 right argument, slice k=2 pairs left elements 2 and 5 with right
// elements 8 to 11; the outer product of these is already 2 by 4, the shape of the result.
int scalar_pair_inner_product(unsigned f, unsigned g, uint64_t n, uint64_t cols, unsigned lead_rank,
                              const uint64_t* lead_shape, unsigned trail_rank, const uint64_t* trail_shape) {
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY) return 0;
    if (pocket_type(lp) >= ACC_TYPES || pocket_type(rp) >= ACC_TYPES || n == 0) return 0;
    // = and ≠ of characters against numbers: the element kernels read both
    // sides as one class, so those pairs go one by one (they are 0 and 1)
    bool lc = element_type_table[pocket_type(lp)].class_bits & ETC_CHAR;
    bool rc = element_type_table[pocket_type(rp)].class_bits & ETC_CHAR;
    if (lc != rc && (g == TK_EQUAL || g == TK_NOT_EQUAL)) return 0;
    // Neighbouring elements of column k on the left are one row apart, that is n elements.
    const uint64_t lstep = items_of(lp) == 1 ? 0 : n;
    // Two halves of 15 extents: either rank may reach 15 by itself, as the caller limits only
    // their sum.
    uint64_t shapes[30];
    memcpy(shapes, lead_shape, lead_rank * sizeof(uint64_t));
    memcpy(shapes + 15, trail_shape, trail_rank * sizeof(uint64_t));
    // The nodes hold the pockets while slices are allocated, since an allocation can move them.
    // The registers are cleared below because ownership has passed to the nodes; leaving them set
    // would give one reference two owners.
    temps_node keep[4];  // left, right, derived function, running value
    temps_push(&keep[0], as_pocket(Larg.pocket));
    temps_push(&keep[1], as_pocket(Rarg.pocket));
    temps_push(&keep[2], as_pocket(PFUNCTION));
    temps_push(&keep[3], nullptr);
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = 0;
    // Reductions run from the right, so the last slice starts the running value. For -.× with n=3
    // and products a, b, c this forms b-c first and then a-(b-c). The unsigned k is tested before
    // it is decremented, so the loop ends after k=0 without wrapping into another turn.
    for (uint64_t k = n; k-- > 0;) {
        Larg.pocket = as_word(strided_slice(&keep[0], k, lstep, lead_rank, shapes));
        // Row k of the right argument is contiguous and starts at element k × cols.
        Rarg.pocket = as_word(strided_slice(&keep[1], k * cols, 1, trail_rank, shapes + 15));
        if (!kernel_outer_product(g)) {
            // Decided by the types alone, so only the first slice can decline.
            release_register(Larg);
            release_register(Rarg);
            // Nodes come off in the reverse order of their pushes; the pockets are then read from
            // the nodes, as their addresses may have changed since.
            temps_pop(&keep[3]);
            temps_pop(&keep[2]);
            temps_pop(&keep[1]);
            temps_pop(&keep[0]);
            Larg.pocket = keep[0].pocket;
            Rarg.pocket = keep[1].pocket;
            PFUNCTION = keep[2].pocket;
            return 0;
        }
        release_register(Larg);
        release_register(Rarg);
        // The first slice has nothing to be combined with and becomes the running value as it
        // stands.
        if (k == n - 1) {
            keep[3].pocket = Rslt.pocket;
        } else {
            // The new slice goes on the left and the running value on the right, which matters for
            // functions that do not commute. Both references are moved, so their old holders are
            // zeroed before the call.
            Larg.pocket = Rslt.pocket;
            Rarg.pocket = keep[3].pocket;
            keep[3].pocket = 0;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            PFUNCTION = f;
            dyadic_scalar_apply();
            PFUNCTION = 0;
            release_register(Larg);
            release_register(Rarg);
            keep[3].pocket = Rslt.pocket;
        }
        // The running value now belongs to keep[3]; Rslt must let go of it before the next outer
        // product stores there.
        Rslt.pocket = 0;
        Rslt.accessor = 0;
    }
    temps_pop(&keep[3]);
    temps_pop(&keep[2]);
    temps_pop(&keep[1]);
    temps_pop(&keep[0]);
    // The running value passes to Rslt uncounted, while the other three nodes still own references
    // that have to be given up.
    Rslt.pocket = keep[3].pocket;
    release_slot(&keep[0].pocket);
    release_slot(&keep[1].pocket);
    release_slot(&keep[2].pocket);
    return 1;
}

// ---- Boolean and equality shortcuts ----
inline uint64_t load_bytes(const uint8_t* p, unsigned bytes) {
    // Starting from zero leaves the bytes that are not loaded clear, and memcpy permits any
    // alignment of p.
    uint64_t w = 0;
    memcpy(&w, p, bytes);
    return w;
}

// Applies G to 64 pairs of bits at once. The inverting cases also set bits where nothing was
// loaded, so a caller with a partial word must mask the result.
template <unsigned G> inline uint64_t bit_op(uint64_t l, uint64_t r) {
    switch (G) {
        case TK_AND: return l & r;
        case TK_OR: return l | r;
        case TK_NOR: return ~(l | r);
        case TK_NAND: return ~(l & r);
        case TK_LESS: return ~l & r;
        case TK_LESS_EQ: return ~l | r;
        case TK_EQUAL: return ~(l ^ r);
        case TK_GREAT_EQ: return l | ~r;
        case TK_GREATER: return l & ~r;
        default: return l ^ r;
    }
}

// Bytes beyond a row's end take no part: whole bytes only, since rows here
// are a multiple of 8 bits long.
template <unsigned G> uint64_t row_count(const uint8_t* row, const uint8_t* vec, uint64_t bytes) {
    uint64_t c = 0, k = 0;
    for (; k + 8 <= bytes; k += 8) c += uint64_t(__builtin_popcountll(bit_op<G>(load_bytes(row + k, 8), load_bytes(vec + k, 8))));
    if (k < bytes) {
        unsigned rest = unsigned(bytes - k);
        // Keeps only the loaded bytes, which are the low ones on a little-endian machine. With 11
        // bytes, one whole word is counted first, rest is 3 and the mask is 0xFFFFFF; without it,
        // NOR would count the 40 clear bits above as ones.
        uint64_t mask = rest == 8 ? ~uint64_t(0) : (uint64_t(1) << (8 * rest)) - 1;
        c += uint64_t(__builtin_popcountll(bit_op<G>(load_bytes(row + k, rest), load_bytes(vec + k, rest)) & mask));
    }
    return c;
}

// Every row is matched against the same vector. The casts cannot overflow, because a count is at
// most n and the caller picked z's type from n.
template <unsigned G> void count_rows(const uint8_t* l, const uint8_t* r, uint64_t rows, uint64_t bytes, pocket* z) {
    unsigned t = pocket_type(z);
    void* d = pocket_data(z);
    for (uint64_t i = 0; i < rows; i++) {
        uint64_t c = row_count<G>(l + i * bytes, r, bytes);
        switch (t) {
            case ET_INT8: static_cast<int8_t*>(d)[i] = int8_t(c); break;
            case ET_INT16: static_cast<int16_t*>(d)[i] = int16_t(c); break;
            case ET_INT32: static_cast<int32_t*>(d)[i] = int32_t(c); break;
            default: static_cast<double*>(d)[i] = double(c); break;
        }
    }
}

// +.g on a Boolean array and a Boolean vector whose length is whole bytes:
// per row, the population count of the row g the vector.
int inner_product_bool_count(unsigned g, uint64_t rows, uint64_t n) {
    // Otherwise rows would not begin on byte boundaries: with n=12 the second row starts in the
    // middle of byte 1.
    if (n % 8) return 0;
    // The narrowest type that can hold a count of n: 120 gives ET_INT8 and 200 gives ET_INT16.
    // Past the int32 range the counts are kept as doubles.
    unsigned t = n <= 127 ? ET_INT8 : n <= 32767 ? ET_INT16 : n <= 2147483647 ? ET_INT32 : ET_FLOAT64;
    pocket* z = pocket_alloc_shaped(t, result_accessor.rank, result_accessor.shape);
    // Data addresses are taken only after z is allocated, since the allocation may move the
    // arguments.
    const uint8_t* l = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    const uint8_t* r = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint64_t bytes = n / 8;
    switch (g) {
        // On single bits, × and ∧ give the same result, so they share one kernel.
        case TK_TIMES:
        case TK_AND: count_rows<TK_AND>(l, r, rows, bytes, z); break;
        case TK_OR: count_rows<TK_OR>(l, r, rows, bytes, z); break;
        case TK_NOR: count_rows<TK_NOR>(l, r, rows, bytes, z); break;
        case TK_NAND: count_rows<TK_NAND>(l, r, rows, bytes, z); break;
        case TK_LESS: count_rows<TK_LESS>(l, r, rows, bytes, z); break;
        case TK_LESS_EQ: count_rows<TK_LESS_EQ>(l, r, rows, bytes, z); break;
        case TK_EQUAL: count_rows<TK_EQUAL>(l, r, rows, bytes, z); break;
        case TK_GREAT_EQ: count_rows<TK_GREAT_EQ>(l, r, rows, bytes, z); break;
        case TK_GREATER: count_rows<TK_GREATER>(l, r, rows, bytes, z); break;
        default: count_rows<TK_NOT_EQUAL>(l, r, rows, bytes, z); break;
    }
    if (t == ET_FLOAT64) squeeze_array(z);
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}

// ∧.= of rows against a vector of the same element type: each row compared
// byte for byte.
int inner_product_equal_rows(uint64_t rows, uint64_t n) {
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(lp);
    // Both inner extents must really be n, so a one-element argument that would be extended is
    // declined, as is a right argument with more than one axis.
    if (t != pocket_type(rp) || pocket_rank(lp) < 1 || pocket_rank(rp) != 1 || rp->w[0] != n || lp->w[pocket_rank(lp) - 1] != n)
        return 0;
    uint64_t bytes;
    if (t == ET_BOOLEAN) {
        if (n % 8) return 0;
        bytes = n / 8;
    } else if ((element_type_table[t].class_bits & ETC_CHAR) || t == ET_INT8 || t == ET_INT16 || t == ET_INT32) {
        bytes = n * element_type_table[t].bytes;
    } else {
        // For the remaining types equal values need not have equal bytes; as doubles, 0 and -0 are
        // equal but differ in their sign bit.
        return 0;
    }
    pocket* z = pocket_alloc_shaped(ET_BOOLEAN, result_accessor.rank, result_accessor.shape);
    const uint8_t* l = static_cast<const uint8_t*>(pocket_data(as_pocket(Larg.pocket)));
    const uint8_t* r = static_cast<const uint8_t*>(pocket_data(as_pocket(Rarg.pocket)));
    uint8_t* d = static_cast<uint8_t*>(pocket_data(z));
    // Only matching rows set a bit below. Ten rows take two bytes, with the last row at mask 0x40
    // of the second.
    memset(d, 0, (rows + 7) / 8);
    for (uint64_t i = 0; i < rows; i++)
        if (memcmp(l + i * bytes, r, bytes) == 0) d[i / 8] |= uint8_t(0x80 >> (i % 8));
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}

// +.= and +.≠ on small integers: counts in int32, row by row, with no
// intermediate array of comparisons.
template <class L, class R, bool EQ>
void count_equal_loop(const L* a, const R* b, int32_t* c, uint64_t rows, uint64_t n, uint64_t cols) {
    // With k outside j, each left element is compared along one contiguous row of the right
    // argument. The counts are added to c, which must therefore be zero on entry.
    for (uint64_t i = 0; i < rows; i++, a += n, c += cols)
        for (uint64_t k = 0; k < n; k++) {
            // Both sides are widened to int32, so elements of different widths are compared by
            // value.
            const int32_t x = a[k];
            const R* br = b + k * cols;
            for (uint64_t j = 0; j < cols; j++) c[j] += EQ ? (x == int32_t(br[j])) : (x != int32_t(br[j]));
        }
}

// Turns the run-time type of the right argument into a template argument. The default case stands
// for ET_INT32, which holds only because the caller has admitted nothing but the three integer
// types.
template <class L, bool EQ>
void count_equal_right(unsigned rt, const L* a, const void* b, int32_t* c, uint64_t rows, uint64_t n, uint64_t cols) {
    switch (rt) {
        case ET_INT8: count_equal_loop<L, int8_t, EQ>(a, static_cast<const int8_t*>(b), c, rows, n, cols); break;
        case ET_INT16: count_equal_loop<L, int16_t, EQ>(a, static_cast<const int16_t*>(b), c, rows, n, cols); break;
        default: count_equal_loop<L, int32_t, EQ>(a, static_cast<const int32_t*>(b), c, rows, n, cols); break;
    }
}

// Settles the left type in the same way and then hands over to count_equal_right, giving nine type
// pairs for each of = and ≠.
template <bool EQ>
void count_equal_left(unsigned lt, unsigned rt, const void* a, const void* b, int32_t* c, uint64_t rows, uint64_t n,
                      uint64_t cols) {
    switch (lt) {
        case ET_INT8: count_equal_right<int8_t, EQ>(rt, static_cast<const int8_t*>(a), b, c, rows, n, cols); break;
        case ET_INT16: count_equal_right<int16_t, EQ>(rt, static_cast<const int16_t*>(a), b, c, rows, n, cols); break;
        default: count_equal_right<int32_t, EQ>(rt, static_cast<const int32_t*>(a), b, c, rows, n, cols); break;
    }
}

bool small_int(unsigned t) { return t == ET_INT8 || t == ET_INT16 || t == ET_INT32; }

int inner_product_count_equal(uint64_t rows, uint64_t n, uint64_t cols, unsigned g) {
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    unsigned lt = pocket_type(lp), rt = pocket_type(rp);
    // An int32 count could overflow for a larger n. One-element arguments are declined because the
    // loop reads rows × n and n × cols elements and does no extension. As an example, 1 2 3 +.= 1
    // 5 3 has n=3 and one row and column, and counts 2.
    if (n > 2147483647 || !small_int(lt) || !small_int(rt) || items_of(lp) <= 1 || items_of(rp) <= 1) return 0;
    pocket* z = pocket_alloc_shaped(ET_INT32, result_accessor.rank, result_accessor.shape);
    int32_t* c = static_cast<int32_t*>(pocket_data(z));
    memset(c, 0, rows * cols * sizeof(int32_t));
    const void* a = pocket_data(as_pocket(Larg.pocket));
    const void* b = pocket_data(as_pocket(Rarg.pocket));
    if (g == TK_EQUAL)
        count_equal_left<true>(lt, rt, a, b, c, rows, n, cols);
    else
        count_equal_left<false>(lt, rt, a, b, c, rows, n, cols);
    release_register(Rslt);
    Rslt.pocket = as_word(z);
    return 1;
}

bool boolean_vector(pocket* p) {
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && pocket_type(p) == ET_BOOLEAN && pocket_rank(p) == 1;
}

// ∧.∧ and ∨.∨ of two Boolean vectors of the inner length: one of the shared scalars.
int inner_product_all_any(unsigned fn, uint64_t n) {
    pocket* vs[2] = {as_pocket(Larg.pocket), as_pocket(Rarg.pocket)};
    // Both vectors must have the full length n; a one-element vector extended to n is left to the
    // other methods.
    if (!boolean_vector(vs[0]) || !boolean_vector(vs[1]) || vs[0]->w[0] != n || vs[1]->w[0] != n) return 0;
    // Set once a single vector decides the result: one zero anywhere makes ∧.∧ 0, and one 1
    // anywhere makes ∨.∨ 1. That is why the two vectors can be examined separately and the second
    // may be skipped.
    bool all = fn == TK_AND, settled = false;
    for (pocket* v : vs) {
        const uint8_t* d = static_cast<const uint8_t*>(pocket_data(v));
        uint64_t ones = 0;
        for (uint64_t i = 0; i < n / 8; i++) ones += uint64_t(__builtin_popcount(d[i]));
        // Bits past the end of the vector must not be counted. For n % 8 = 3 the shift gives
        // 0x1FE0, whose low byte 0xE0 keeps the top three bits.
        if (n % 8) ones += uint64_t(__builtin_popcount(d[n / 8] & uint8_t(0xFF00u >> (n % 8))));
        if (all ? ones != n : ones != 0) {
            settled = true;
            break;
        }
    }
    bool value = all ? !settled : settled;
    release_register(Rslt);
    // The scalar is shared, so Rslt takes a counted reference of its own that can later be
    // released like any other.
    Rslt.pocket = as_word(add_ref(value ? shared_one() : shared_zero()));
    return 1;
}

// ---- the item loop ----
// For each result item (i, j), k runs from n−1 down to 0: v ← L[i;k] g R[k;j],
// then the running value becomes v f running (the first v starts it).
void inner_loop(int returned) {
    // Each turn first files the result of the previous call, if there was one, and then starts the
    // next call. All progress is in the frame and none in local variables, so entering with
    // returned set picks up exactly where a call left off.
    for (;;) {
        // Fetched anew on each turn, because the functions called in between may allocate and move
        // pockets.
        pocket* f = operator_frame_top(TK_DOT);
        if (returned) {
            word step = of_plain(f, IP_STEP);
            // At k = n-1 there is no running value yet, so that first g result skips f and is
            // stored directly as the running value.
            if (step == STEP_G && of_plain(f, IP_K) != of_plain(f, IP_N) - 1) {
                // The product joins the running value through f.
                Larg.pocket = Rslt.pocket;
                Rslt.pocket = 0;
                Rslt.accessor = 0;
                // The running value moves to the right argument without a change of count, so its
                // slot is emptied before f runs.
                Rarg.pocket = of_ref(f, 5);
                of_ref(f, 5) = 0;
                word fn = tp_word(of_ref(f, 1), TP_LEFT);
                // The derived function in slot 1 keeps its own reference; PFUNCTION needs a second
                // one. Primitive codes are not pockets and carry no count.
                if (is_pocket_word(fn)) add_ref(as_pocket(fn));
                PFUNCTION = fn;
                // Written before the call, since this word is what tells a resumed loop which
                // result it has received.
                of_plain(f, IP_STEP) = STEP_F;
                apply_function(0);
                continue;
            }
            release_slot(&of_ref(f, 5));
            of_ref(f, 5) = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            // Position 0 was the last to be folded in, so the item is complete and its reference
            // moves into the nested result. Otherwise k steps down for the next g.
            if (of_plain(f, IP_K) == 0) {
                word* slots = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
                slots[of_plain(f, IP_OUT)] = of_ref(f, 5);
                of_ref(f, 5) = 0;
                if (++of_plain(f, IP_OUT) >= of_plain(f, IP_TOTAL)) break;
                of_plain(f, IP_K) = of_plain(f, IP_N) - 1;
            } else {
                of_plain(f, IP_K)--;
            }
        }
        // From here on, coming round the loop means that a call has delivered its result in Rslt.
        returned = 1;
        uint64_t out = of_plain(f, IP_OUT), k = of_plain(f, IP_K), n = of_plain(f, IP_N), cols = of_plain(f, IP_COLS);
        // Splits the result's ravel index into row and column. With n=3 and cols=4, out=7 gives
        // i=1 and j=3; at k=2 the operands are then left element 1×3+2=5 and right element
        // 2×4+3=11.
        uint64_t i = out / cols, j = out % cols;
        uint64_t li = of_plain(f, IP_LEFT_ONE) ? 0 : i * n + k;
        uint64_t ri = of_plain(f, IP_RIGHT_ONE) ? 0 : k * cols + j;
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), li);
        // Fetching an item can allocate, so the frame's address is renewed before it is used
        // again.
        f = operator_frame_top(TK_DOT);
        array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), ri);
        f = operator_frame_top(TK_DOT);
        word g = tp_word(of_ref(f, 1), TP_RIGHT);
        if (is_pocket_word(g)) add_ref(as_pocket(g));
        PFUNCTION = g;
        of_plain(f, IP_STEP) = STEP_G;
        apply_function(0);
    }
    pocket* f = operator_frame_top(TK_DOT);
    // Puts back the caller's setting, which was replaced by 1 while the items were computed.
    result_expected = uint8_t(of_plain(f, IP_WANTED));
    operator_finish(0);
}

}  // namespace

// Works out the inner length and the result shape, then tries the specialised methods in turn, and
// falls back on the item loop. A method that declines must leave both arguments usable for the
// next. When resuming, the frame already holds everything and the setup must not be repeated.
void inner_product_apply(int resuming) {
    if (resuming) {
        inner_loop(1);
        return;
    }
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "op", 3871);
    word fn = tp_word(PFUNCTION, TP_LEFT), g = tp_word(PFUNCTION, TP_RIGHT);
    // Done before lp and rp are taken, because it may replace the pocket in the register.
    enclose_space_ref(&Larg.pocket);
    enclose_space_ref(&Rarg.pocket);
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    unsigned lr = pocket_is_array(lp) ? pocket_rank(lp) : 0, rr = pocket_is_array(rp) ? pocket_rank(rp) : 0;
    uint64_t lcount = items_of(lp), rcount = items_of(rp);
    uint64_t rows = 1, cols = 1;
    // The last extent on the left meets the first on the right; a scalar supplies 1.
    uint64_t l = lr ? lp->w[lr - 1] : 1, m = rr ? rp->w[0] : 1;
    uint64_t n;
    // Where the lengths differ, a one-element argument of any rank is extended to the other's
    // length: 5 +.× a 3 by 4 matrix has l=1 and m=3, so n becomes 3. Two longer arguments of
    // different lengths are a LENGTH ERROR.
    if (l == m)
        n = l;
    else if (lcount == 1)
        n = m;
    else if (rcount == 1)
        n = l;
    else
        signal_error(ERR_LENGTH, 0, 0, "op", 3880);
    // A scalar has no axis to drop; the test keeps the unsigned subtraction from wrapping.
    unsigned lead = lr ? lr - 1 : 0, trail = rr ? rr - 1 : 0;
    if (lead + trail > 15) signal_error(ERR_LIMIT, 46, 0, "op", 3882);
    result_accessor.rank = lead + trail;
    // The result has the left shape without its last axis followed by the right shape without its
    // first. A 2 by 3 and a 3 by 4 argument give shape 2 4, with rows=2 and cols=4.
    for (unsigned k = 0; k < lead; k++) rows *= (result_accessor.shape[k] = lp->w[k]);
    for (unsigned k = 0; k < trail; k++) cols *= (result_accessor.shape[lead + k] = rp->w[k + 1]);
    result_accessor.count = shape_product_checked(lead + trail, result_accessor.shape);
    bool nested = pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY;

    // With nothing along the inner axis, g is never called and the result depends on f's identity
    // alone, such as 0 for +.
    if (n == 0 && !nested && g <= TK_NOT_EQUAL) {
        reduction_identity_result(fn);
        return;
    }
    if (!nested) {
        bool both_boolean = pocket_type(lp) == ET_BOOLEAN && pocket_type(rp) == ET_BOOLEAN;
        // Requiring l = m rules out extension, so each packed row really has n bits to set against
        // the vector.
        bool rows_by_vector = both_boolean && lr >= 1 && rr == 1 && l == m;
        bool done = false;
        if (fn == TK_PLUS && (g == TK_TIMES || (g >= TK_OR && g <= TK_NOT_EQUAL)) &&
            rows_by_vector)
            done = inner_product_bool_count(unsigned(g), rows, n);
        if (!done && fn == TK_PLUS && g == TK_TIMES) done = inner_product_numeric(rows, n, cols);
        if (!done && fn == TK_PLUS && (g == TK_EQUAL || g == TK_NOT_EQUAL) && !both_boolean)
            done = inner_product_count_equal(rows, n, cols, unsigned(g));
        if (!done && ((fn == TK_AND && g == TK_AND) || (fn == TK_OR && g == TK_OR)))
            done = inner_product_all_any(unsigned(fn), n);
        if (!done && fn == TK_AND && g == TK_EQUAL) done = inner_product_equal_rows(rows, n);
        if (done) {
            operator_finish(1);
            return;
        }
    }
    // +.g ∨.g ∧.g of vectors and scalars, g a comparison: counted or tested
    // in one pass, with no Boolean vector between
    if (!nested && lr <= 1 && rr <= 1 && (fn == TK_PLUS || fn == TK_OR || fn == TK_AND) && g >= TK_LESS &&
        g <= TK_NOT_EQUAL && pocket_type(lp) != ET_FLOAT64 && pocket_type(rp) != ET_FLOAT64 &&
        fused_comparison_reduce(unsigned(fn), unsigned(g))) {
        operator_finish(1);
        return;
    }
    // An empty result is kept away from the slices, because the item loop has to run the functions
    // on prototypes for it.
    if (is_scalar_code(fn) && is_scalar_code(g) && !nested && result_accessor.count) {
        uint64_t lead_shape[15], trail_shape[15];
        memcpy(lead_shape, result_accessor.shape, lead * sizeof(uint64_t));
        memcpy(trail_shape, result_accessor.shape + lead, trail * sizeof(uint64_t));
        if (scalar_pair_inner_product(unsigned(fn), unsigned(g), n, cols, lead, lead_shape, trail, trail_shape)) return;
        // restore the result shape the slices overwrote
        result_accessor.rank = lead + trail;
        memcpy(result_accessor.shape, lead_shape, lead * sizeof(uint64_t));
        memcpy(result_accessor.shape + lead, trail_shape, trail * sizeof(uint64_t));
        result_accessor.count = rows * cols;
    }
    // Catches the empty inner axis for nested arguments and for other functions g. The item loop
    // must not see n=0, as its starting index n-1 would wrap to a huge number.
    if (n == 0) {
        reduction_identity_result(fn);
        return;
    }
    uint64_t total = result_accessor.count;
    operator_result_begin(TK_DOT, INNER_REFS + IP_PLAIN, INNER_REFS);
    pocket* f = operator_frame_top(TK_DOT);
    of_plain(f, IP_OUT) = 0;
    of_plain(f, IP_K) = n - 1;
    // Neither step is pending yet; inner_loop(0) makes the first call to g without looking at this
    // word.
    of_plain(f, IP_STEP) = 0;
    of_plain(f, IP_N) = n;
    // With no columns the loop still runs once and divides by this word, so it must not be 0.
    of_plain(f, IP_COLS) = cols ? cols : 1;
    of_plain(f, IP_LEFT_ONE) = lcount == 1;
    of_plain(f, IP_RIGHT_ONE) = rcount == 1;
    // An empty result runs the functions once, on the prototypes.
    of_plain(f, IP_TOTAL) = total ? total : 1;
    // The caller's wish is saved and 1 put in its place, since the loop needs a result from every
    // call of f and g even when the final value is not wanted.
    of_plain(f, IP_WANTED) = result_expected;
    result_expected = 1;
    inner_loop(0);
}
