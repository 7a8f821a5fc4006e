// The inner product f.g: conformability, the empty inner axis, the numeric
// kernels of +.×, the slice-wise product of two scalar functions, and the
// resumable item loop that serves every other operand.
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "evaluator.h"
#include "op.h"
#include "products.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

void inner_product_apply(int resuming);

namespace {

// Reference slots of the item loop's frame: 1 the derived function, 2 the
// nested result, 3 the right and 4 the left argument, 5 the running value
// of the reduction. Then the plain words.
enum { IP_OUT, IP_K, IP_STEP, IP_N, IP_COLS, IP_LEFT_ONE, IP_RIGHT_ONE, IP_TOTAL, IP_WANTED, IP_PLAIN };
constexpr unsigned INNER_REFS = 5;
enum { STEP_G = 1, STEP_F = 2 };

uint64_t items_of(pocket* p) { return pocket_is_array(p) ? shape_product_checked(pocket_rank(p), p->w) : 1; }

bool is_scalar_code(word c) { return c >= TK_PLUS && c <= TK_NOT_EQUAL; }

// ---- two scalar functions on simple arguments ----
// Slice k of the product is L[..;k] ∘.g R[k;..], of the result's shape; the
// slices are reduced with f from the last to the first, so the sum runs as
// the reduction defines it, each step through the ordinary driver.

// Elements index0, index0+step, ... (count of them) of the array in the node,
// in an array of the given shape; a one-element array gives its element each time.
pocket* strided_slice(temps_node* src, uint64_t index0, uint64_t step, unsigned rank, const uint64_t* shape) {
    unsigned t = pocket_type(as_pocket(src->pocket));
    pocket* s = pocket_alloc_shaped(t, rank, shape);
    pocket* a = as_pocket(src->pocket);  // the allocation may have moved it
    uint64_t count = shape_product_checked(rank, shape);
    bool one = items_of(a) == 1;
    const uint8_t* d = static_cast<const uint8_t*>(pocket_data(a));
    uint8_t* z = static_cast<uint8_t*>(pocket_data(s));
    if (t == ET_BOOLEAN) {
        memset(z, 0, (count + 7) / 8);
        for (uint64_t i = 0; i < count; i++) {
            uint64_t at = one ? 0 : index0 + i * step;
            if (d[at / 8] & (0x80 >> (at % 8))) z[i / 8] |= uint8_t(0x80 >> (i % 8));
        }
    } else {
        unsigned size = element_type_table[t].bytes;
        for (uint64_t i = 0; i < count; i++) memcpy(z + i * size, d + (one ? 0 : index0 + i * step) * size, size);
    }
    return s;
}

int scalar_pair_inner_product(unsigned f, unsigned g, uint64_t n, uint64_t cols, unsigned lead_rank,
                              const uint64_t* lead_shape, unsigned trail_rank, const uint64_t* trail_shape) {
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    if (pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY) return 0;
    if (pocket_type(lp) >= ACC_TYPES || pocket_type(rp) >= ACC_TYPES || n == 0) return 0;
    const uint64_t lstep = items_of(lp) == 1 ? 0 : n;
    uint64_t shapes[30];
    memcpy(shapes, lead_shape, lead_rank * sizeof(uint64_t));
    memcpy(shapes + 15, trail_shape, trail_rank * sizeof(uint64_t));
    temps_node keep[4];  // left, right, derived function, running value
    temps_push(&keep[0], as_pocket(Larg.pocket));
    temps_push(&keep[1], as_pocket(Rarg.pocket));
    temps_push(&keep[2], as_pocket(PFUNCTION));
    temps_push(&keep[3], nullptr);
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    PFUNCTION = 0;
    for (uint64_t k = n; k-- > 0;) {
        Larg.pocket = as_word(strided_slice(&keep[0], k, lstep, lead_rank, shapes));
        Rarg.pocket = as_word(strided_slice(&keep[1], k * cols, 1, trail_rank, shapes + 15));
        if (!kernel_outer_product(g)) {
            // Decided by the types alone, so only the first slice can decline.
            release_register(Larg);
            release_register(Rarg);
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
        if (k == n - 1) {
            keep[3].pocket = Rslt.pocket;
        } else {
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
        Rslt.pocket = 0;
        Rslt.accessor = 0;
    }
    temps_pop(&keep[3]);
    temps_pop(&keep[2]);
    temps_pop(&keep[1]);
    temps_pop(&keep[0]);
    Rslt.pocket = keep[3].pocket;
    release_slot(&keep[0].pocket);
    release_slot(&keep[1].pocket);
    release_slot(&keep[2].pocket);
    return 1;
}

// ---- the item loop ----
// For each result item (i, j), k runs from n−1 down to 0: v ← L[i;k] g R[k;j],
// then the running value becomes v f running (the first v starts it).
void inner_loop(int returned) {
    for (;;) {
        pocket* f = operator_frame_top(TK_DOT);
        if (returned) {
            word step = of_plain(f, IP_STEP);
            if (step == STEP_G && of_plain(f, IP_K) != of_plain(f, IP_N) - 1) {
                // The product joins the running value through f.
                Larg.pocket = Rslt.pocket;
                Rslt.pocket = 0;
                Rslt.accessor = 0;
                Rarg.pocket = of_ref(f, 5);
                of_ref(f, 5) = 0;
                word fn = tp_word(of_ref(f, 1), TP_LEFT);
                if (is_pocket_word(fn)) add_ref(as_pocket(fn));
                PFUNCTION = fn;
                of_plain(f, IP_STEP) = STEP_F;
                apply_function(0);
                continue;
            }
            release_slot(&of_ref(f, 5));
            of_ref(f, 5) = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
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
        returned = 1;
        uint64_t out = of_plain(f, IP_OUT), k = of_plain(f, IP_K), n = of_plain(f, IP_N), cols = of_plain(f, IP_COLS);
        uint64_t i = out / cols, j = out % cols;
        uint64_t li = of_plain(f, IP_LEFT_ONE) ? 0 : i * n + k;
        uint64_t ri = of_plain(f, IP_RIGHT_ONE) ? 0 : k * cols + j;
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), li);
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
    result_expected = uint8_t(of_plain(f, IP_WANTED));
    operator_finish(0);
}

}  // namespace

void inner_product_apply(int resuming) {
    if (resuming) {
        inner_loop(1);
        return;
    }
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "op", 3871);
    word fn = tp_word(PFUNCTION, TP_LEFT), g = tp_word(PFUNCTION, TP_RIGHT);
    enclose_space_ref(&Larg.pocket);
    enclose_space_ref(&Rarg.pocket);
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    unsigned lr = pocket_is_array(lp) ? pocket_rank(lp) : 0, rr = pocket_is_array(rp) ? pocket_rank(rp) : 0;
    uint64_t lcount = items_of(lp), rcount = items_of(rp);
    uint64_t rows = 1, cols = 1;
    uint64_t l = lr ? lp->w[lr - 1] : 1, m = rr ? rp->w[0] : 1;
    uint64_t n;
    if (l == m)
        n = l;
    else if (lcount == 1)
        n = m;
    else if (rcount == 1)
        n = l;
    else
        signal_error(ERR_LENGTH, 0, 0, "op", 3880);
    unsigned lead = lr ? lr - 1 : 0, trail = rr ? rr - 1 : 0;
    if (lead + trail > 15) signal_error(ERR_LIMIT, 46, 0, "op", 3882);
    result_accessor.rank = lead + trail;
    for (unsigned k = 0; k < lead; k++) rows *= (result_accessor.shape[k] = lp->w[k]);
    for (unsigned k = 0; k < trail; k++) cols *= (result_accessor.shape[lead + k] = rp->w[k + 1]);
    result_accessor.count = shape_product_checked(lead + trail, result_accessor.shape);
    bool nested = pocket_kind_of(lp) != KIND_SIMPLE_ARRAY || pocket_kind_of(rp) != KIND_SIMPLE_ARRAY;

    if (n == 0 && !nested && g <= TK_NOT_EQUAL) {
        reduction_identity_result(fn);
        return;
    }
    if (fn == TK_PLUS && g == TK_TIMES && inner_product_numeric(rows, n, cols)) {
        operator_finish(1);
        return;
    }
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
    if (n == 0) {
        reduction_identity_result(fn);
        return;
    }
    uint64_t total = result_accessor.count;
    operator_result_begin(0, TK_DOT, INNER_REFS + IP_PLAIN, INNER_REFS);
    pocket* f = operator_frame_top(TK_DOT);
    of_plain(f, IP_OUT) = 0;
    of_plain(f, IP_K) = n - 1;
    of_plain(f, IP_STEP) = 0;
    of_plain(f, IP_N) = n;
    of_plain(f, IP_COLS) = cols ? cols : 1;
    of_plain(f, IP_LEFT_ONE) = lcount == 1;
    of_plain(f, IP_RIGHT_ONE) = rcount == 1;
    // An empty result runs the functions once, on the prototypes.
    of_plain(f, IP_TOTAL) = total ? total : 1;
    of_plain(f, IP_WANTED) = result_expected;
    result_expected = 1;
    inner_loop(0);
}
