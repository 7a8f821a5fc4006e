// Traditional defined operators: a derived function whose operator is a
// function record runs that record with its operands bound to the header's
// operand names as locals of the call.
#include "defop.h"
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "ibeam.h"
#include "op.h"
#include "si.h"

// The marker frame keeps the derived function (and so its operands) for the
// length of the call; its resumption only pops it.
constexpr unsigned MARKER_KIND = 5;

void defined_operator_call() {
    // 900⌶ in the body asks how the derived function entered last was called
    defined_operator_monadic_call = !is_pocket_word(Larg.pocket);
    pocket* f = operator_frame_push(MARKER_KIND, 1, 0);
    of_ref(f, 1) = PFUNCTION;  // the reference moves in
    word op = tp_word(PFUNCTION, TP_CODE);
    PFUNCTION = as_word(add_ref(as_pocket(op)));
    call_defined_function(0);
}

word defined_operator_operand(int side) {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != MARKER_KIND) system_error(11);
    word d = of_ref(f, 1);
    if (!is_token_pocket(d)) system_error(11);
    word v = tp_word(d, side == 0 ? TP_LEFT : TP_RIGHT);
    // a derived function operand stays one function value inside the body
    if (is_token_pocket(v)) as_pocket(v)->flags |= TP_CLOSED_FLAG;
    // a primitive goes into the name inside a wrapper
    if (v && !is_pocket_word(v)) {
        pocket* w = token_pocket_new(0);
        pword(w, TP_LEFT) = v;
        return as_word(w);
    }
    return counted_word(v);
}

int defined_operator_token(pocket* op) {
    release_slot(&next_token_register);
    next_token_register = as_word(add_ref(op));
    // a dyadic operator takes its right operand now; a monadic one waits in a
    // derived function for its left operand
    if (record_header_flags(op) & HF_RIGHT_OPERAND)
        return is_pocket_word(Larg.pocket) || PFUNCTION ? bind_dyadic_operator() : STEP_FUNCTION;
    pocket* p = token_pocket_new_from(&next_token_register);
    next_token_register = as_word(p);
    return STEP_FUNCTION;
}
