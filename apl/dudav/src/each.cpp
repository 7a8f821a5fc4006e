// The each operator: scalar operands applied whole, and the resumable loop
// that applies any other operand item by item (or pair by pair).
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

// Reference slots: 1 the derived function, 2 the nested result, 3 the right
// and 4 the left argument (0 when monadic). Plain words follow.
enum { EP_INDEX, EP_COUNT, EP_STATE, EP_PLAIN };
constexpr unsigned EACH_REFS = 4;
constexpr word STATE_CALLED = 1;

bool has_empty_axis(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (!pocket_is_array(p)) return false;
    for (unsigned k = 0; k < pocket_rank(p); k++)
        if (p->w[k] == 0) return true;
    return false;
}

// Scalar functions whose monadic form is itself scalar, so it already works
// item by item at every depth.
bool monadic_scalar(word c) { return c >= TK_PLUS && c <= TK_TILDE; }

void each_loop(int returned) {
    for (;;) {
        pocket* f = operator_frame_top(TK_EACH);
        if (returned) {
            word* slots = static_cast<word*>(pocket_data(as_pocket(of_ref(f, 2))));
            slots[of_plain(f, EP_INDEX)] = Rslt.pocket;  // none leaves the slot empty
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            if (++of_plain(f, EP_INDEX) >= of_plain(f, EP_COUNT)) break;
        }
        returned = 1;
        uint64_t i = of_plain(f, EP_INDEX);
        if (of_ref(f, 4)) {
            array_item_at(&Larg.pocket, as_pocket(of_ref(f, 4)), i);
            f = operator_frame_top(TK_EACH);
        }
        array_item_at(&Rarg.pocket, as_pocket(of_ref(f, 3)), i);
        f = operator_frame_top(TK_EACH);
        word g = tp_word(of_ref(f, 1), TP_LEFT);
        if (is_pocket_word(g)) add_ref(as_pocket(g));
        PFUNCTION = g;
        of_plain(f, EP_STATE) = STATE_CALLED;
        apply_function(0);
    }
    operator_finish(0);
}

}  // namespace

void each_apply(int resuming) {
    if (resuming) {
        each_loop(1);
        return;
    }
    word g = tp_word(PFUNCTION, TP_LEFT);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (is_pocket_word(Rarg.pocket) && pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_ASSIGN_REF)
        signal_error(ERR_NONCE, 0, 0, "each", __LINE__);  // selective assignment through each: not built
    bool scalar = dyadic ? (g >= TK_PLUS && g <= TK_NOT_EQUAL && g != TK_TILDE) : monadic_scalar(g);
    if (scalar && !has_empty_axis(Larg.pocket) && !has_empty_axis(Rarg.pocket)) {
        release_slot(&PFUNCTION);
        PFUNCTION = g;
        apply_function(0);
        return;
    }
    if (dyadic) {
        enclose_space_ref(&Larg.pocket);
        if (pocket_kind_of(as_pocket(Larg.pocket)) == KIND_ASSIGN_REF) signal_error(ERR_DOMAIN, 0, 0, "op", 1155);
    }
    enclose_space_ref(&Rarg.pocket);
    if (dyadic) {
        acc_init(&left_accessor, &Larg.pocket, 0);
        acc_init(&right_accessor, &Rarg.pocket, 0);
        scalar_args_conform();
        Larg.accessor = Rarg.accessor = 0;
    } else {
        pocket* r = as_pocket(Rarg.pocket);
        unsigned rank = pocket_is_array(r) ? pocket_rank(r) : 0;
        result_accessor.rank = rank;
        memcpy(result_accessor.shape, r->w, rank * sizeof(uint64_t));
        result_accessor.count = shape_product_checked(rank, result_accessor.shape);
    }
    uint64_t n = result_accessor.count;
    operator_result_begin(0, TK_EACH, EACH_REFS + EP_PLAIN, EACH_REFS);
    pocket* f = operator_frame_top(TK_EACH);
    of_plain(f, EP_INDEX) = 0;
    // An empty result runs the operand once, on the prototypes.
    of_plain(f, EP_COUNT) = n ? n : 1;
    of_plain(f, EP_STATE) = 0;
    each_loop(0);
}
