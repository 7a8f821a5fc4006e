// The dot operator: the choice between the outer product (∘.f) and the inner
// product (f.g), and the outer product's kernel path and resumable item loop.
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "evaluator.h"
#include "op.h"
#include "products.h"
#include "root.h"
#include "si.h"
#include "tokens.h"


namespace {

// Plain words of the item loop's frame (after four reference slots: the
// derived function, the nested result, the right and the left argument).
enum { OP_LEFT_INDEX, OP_RIGHT_INDEX, OP_OUT_INDEX, OP_LEFT_COUNT, OP_RIGHT_COUNT, OP_TOTAL, OP_KERNEL, OP_STATE, OP_PLAIN };
constexpr unsigned OUTER_REFS = 4;

uint64_t items_of(pocket* p) { return pocket_is_array(p) ? shape_product_checked(pocket_rank(p), p->w) : 1; }

// One pass of the loop. `stored` says whether an inner call has just returned
// a value for the current output slot.
void outer_loop(int stored) {
    for (;;) {
        pocket* f = operator_frame_top(TK_DOT);
        if (stored) {
            word* slots = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
            slots[of_plain(f, OP_OUT_INDEX)] = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            uint64_t out = ++of_plain(f, OP_OUT_INDEX);
            if (out >= of_plain(f, OP_TOTAL)) break;
            if (++of_plain(f, OP_RIGHT_INDEX) == of_plain(f, OP_RIGHT_COUNT)) {
                of_plain(f, OP_RIGHT_INDEX) = 0;
                of_plain(f, OP_LEFT_INDEX)++;
            }
        }
        stored = 1;
        array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), of_plain(f, OP_LEFT_INDEX));
        f = operator_frame_top(TK_DOT);
        array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), of_plain(f, OP_RIGHT_INDEX));
        f = operator_frame_top(TK_DOT);
        word g = tp_word(of_ref(f, 1), TP_RIGHT);
        if (is_pocket_word(g)) add_ref(as_pocket(g));
        PFUNCTION = g;
        apply_function(0);
    }
    operator_finish(0);
}

void outer_product_apply(int resuming) {
    if (resuming) {
        if (empty_items_making(of_plain(operator_frame_top(TK_DOT), OP_STATE))) {
            empty_operand_items(TK_DOT, OP_STATE, true);
            outer_loop(0);
        } else {
            outer_loop(1);
        }
        return;
    }
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, "op", 3687);
    enclose_space_ref(&Larg.pocket);
    enclose_space_ref(&Rarg.pocket);
    pocket* lp = as_pocket(Larg.pocket);
    pocket* rp = as_pocket(Rarg.pocket);
    unsigned lr = pocket_is_array(lp) ? pocket_rank(lp) : 0, rr = pocket_is_array(rp) ? pocket_rank(rp) : 0;
    if (lr + rr > 15) signal_error(ERR_LIMIT, 46, 0, "op", 3696);
    uint64_t left_count = items_of(lp), right_count = items_of(rp);
    word g = tp_word(PFUNCTION, TP_RIGHT);
    if (g >= TK_PLUS && g <= TK_NOT_EQUAL && kernel_outer_product(unsigned(g))) {
        operator_finish(1);
        return;
    }
    lp = as_pocket(Larg.pocket);
    rp = as_pocket(Rarg.pocket);
    result_accessor.rank = lr + rr;
    if (lr) memcpy(result_accessor.shape, lp->w, lr * sizeof(uint64_t));
    if (rr) memcpy(result_accessor.shape + lr, rp->w, rr * sizeof(uint64_t));
    uint64_t total = shape_product_checked(lr + rr, result_accessor.shape);
    result_accessor.count = total;
    operator_result_begin(TK_DOT, OUTER_REFS + OP_PLAIN, OUTER_REFS);
    pocket* f = operator_frame_top(TK_DOT);
    // An empty result runs the function once, on the prototypes.
    of_plain(f, OP_LEFT_INDEX) = 0;
    of_plain(f, OP_RIGHT_INDEX) = 0;
    of_plain(f, OP_OUT_INDEX) = 0;
    of_plain(f, OP_LEFT_COUNT) = total ? left_count : 1;
    of_plain(f, OP_RIGHT_COUNT) = total ? right_count : 1;
    of_plain(f, OP_TOTAL) = total ? total : 1;
    of_plain(f, OP_KERNEL) = 0;
    of_plain(f, OP_STATE) = 0;
    if (!total) empty_operand_items(TK_DOT, OP_STATE, false);
    outer_loop(0);
}

}  // namespace

void dot_apply(int resuming) {
    word derived = resuming ? of_ref(si_top(), 1) : PFUNCTION;
    if (tp_word(derived, TP_LEFT) == TK_JOT)
        outer_product_apply(resuming);
    else
        inner_product_apply(resuming);
}
