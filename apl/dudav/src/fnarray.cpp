// Function arrays: (ns1 ns2).f gathers the f of each namespace into one
// derived function that applies item i of the array to item i of the
// arguments, a single function or argument extending to all.
#include "fnarray.h"
#include <cstring>
#include "arith.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

namespace {

// Reference slots: 1 the derived function, 2 the nested result, 3 the right
// and 4 the left argument (0 when monadic). Plain words follow.
enum { FP_INDEX, FP_COUNT, FP_PLAIN };
constexpr unsigned FNARRAY_REFS = 4;

// An array of operators has taken its operand: the operator in PFUNCTION,
// still open, takes it at the end of its chain of open pockets. The chain
// is copied first, so that the array's own operators stay open for the
// next call, whatever operand it brings.
bool open_pocket(word w) { return is_token_pocket(w) && !(as_pocket(w)->flags & TP_CLOSED_FLAG); }

word* chain_slot(unsigned depth) {
    word* slot = &PFUNCTION;
    for (unsigned k = 0; k < depth; k++) slot = &tp_word(*slot, TP_LEFT);
    return slot;
}

// The operand is the array's own left operand, read afresh after each copy
// (the copies may move it).
void attach_operand() {
    for (unsigned depth = 0;; depth++) {
        word* slot = chain_slot(depth);
        if (!open_pocket(*slot)) {
            if (depth == 0) return;
            release_slot(slot);
            *slot = counted_word(tp_word(of_ref(operator_frame_top(FNARRAY_CODE), 1), TP_LEFT));
            return;
        }
        if (as_pocket(*slot)->ref_count <= 1) continue;
        // the copy allocates: the slot is found again from the register
        temps_node hold;
        temps_push(&hold, token_pocket_new(0));
        slot = chain_slot(depth);
        pocket* p = as_pocket(*slot);
        temps_pop(&hold);
        token_pocket_take_copy(as_pocket(hold.pocket), p);
        *slot = hold.pocket;
    }
}

void fnarray_loop(int returned) {
    for (;;) {
        int64_t at = item_loop_next(FNARRAY_CODE, returned, FP_INDEX, FP_COUNT);
        if (at < 0) break;
        returned = 1;
        uint64_t i = uint64_t(at);
        pocket* f = operator_frame_top(FNARRAY_CODE);
        pocket* fns = as_pocket(tp_word(of_ref(f, 1), TP_RIGHT));
        // a single function serves every item
        word g = static_cast<word*>(pocket_data(fns))[array_element_count(fns) == 1 ? 0 : i];
        PFUNCTION = counted_word(g);
        if (tp_word(of_ref(f, 1), TP_LEFT)) attach_operand();
        apply_function(0);
    }
    operator_finish(0);
}

}  // namespace

word fnarray_new(word* functions) {
    pocket* p = token_pocket_new(FNARRAY_CODE);
    pword(p, TP_RIGHT) = *functions;
    *functions = 0;
    p->flags |= TP_CLOSED_FLAG;
    return as_word(p);
}

void fnarray_apply(int resuming) {
    if (resuming) {
        fnarray_loop(1);
        return;
    }
    bool dyadic = is_pocket_word(Larg.pocket);
    if (dyadic) enclose_space_ref(&Larg.pocket);
    enclose_space_ref(&Rarg.pocket);
    each_result_shape(dyadic);
    // then the functions with the arguments' shape, by the same rule
    pocket* fns = as_pocket(tp_word(PFUNCTION, TP_RIGHT));
    unsigned rank = pocket_rank(fns);
    uint64_t count = array_element_count(fns);
    if (count != 1) {
        if (result_accessor.count != 1) {
            if (rank != result_accessor.rank) signal_error(ERR_RANK, 0, 0, "op", __LINE__);
            for (unsigned k = 0; k < rank; k++)
                if (fns->w[k] != result_accessor.shape[k]) signal_error(ERR_LENGTH, 0, 0, "op", __LINE__);
        }
        result_accessor.rank = rank;
        result_accessor.count = count;
        memcpy(result_accessor.shape, fns->w, rank * sizeof(uint64_t));
    }
    uint64_t n = result_accessor.count;
    operator_result_begin(FNARRAY_CODE, FNARRAY_REFS + FP_PLAIN, FNARRAY_REFS);
    pocket* f = operator_frame_top(FNARRAY_CODE);
    of_plain(f, FP_INDEX) = 0;
    // an empty result runs the first function once, on the prototypes
    of_plain(f, FP_COUNT) = n ? n : 1;
    fnarray_loop(0);
}
