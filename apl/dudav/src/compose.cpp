// Compose ∘ in its three forms (f∘g, f∘B, A∘g) and commute ⍨: derived
// functions whose bodies are at most two inner calls.
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

namespace {

// Reference slots: the derived function, ⍺ parked while g runs (f∘g).
// Plain words: step, the caller's result-wanted flag.
enum { CR_DERIVED = 1, CR_LEFT, CR_REFS = CR_LEFT };
enum { CP_STEP, CP_WANTED, CP_PLAIN };
constexpr word STEP_AFTER_G = 4, STEP_FINAL = 5;

// The last call, with its function in PFUNCTION and its arguments in place.
// A dfn runs as a tail call with the frame gone, unless an each beneath
// runs its items through this frame.
void final_call() {
    pocket* f = operator_frame_top(TK_JOT);
    pocket* below = frame_link(f);
    bool each_below = below && frame_class_of(below) == FC_MISC && frame_kind(below) == TK_EACH;
    if (is_dfn_pocket(PFUNCTION) && !each_below) {
        operator_frame_pop();
        apply_function(0);
        return;
    }
    of_plain(f, CP_STEP) = STEP_FINAL;
    apply_function(0);
    operator_frame_pop();
}

void after_g() {
    pocket* f = operator_frame_top(TK_JOT);
    result_to_right_arg();
    Larg.pocket = of_ref(f, CR_LEFT);  // the reference moves back
    of_ref(f, CR_LEFT) = 0;
    Larg.accessor = 0;
    PFUNCTION = counted_word(tp_word(of_ref(f, CR_DERIVED), TP_LEFT));
    result_expected = uint8_t(of_plain(f, CP_WANTED));
    final_call();
}

}  // namespace

void compose_apply(int resuming) {
    if (resuming) {
        pocket* f = operator_frame_top(TK_JOT);
        if (of_plain(f, CP_STEP) == STEP_AFTER_G)
            after_g();
        else
            operator_frame_pop();
        return;
    }
    word d = PFUNCTION;
    int form = 2 * operand_is_value(tp_word(d, TP_LEFT), 0) + operand_is_value(tp_word(d, TP_RIGHT), 0);
    bool dyadic = is_pocket_word(Larg.pocket);
    if (form == 3) signal_error(ERR_SYNTAX, 0, 0, "op", 3369);
    if (form == 1 && dyadic) signal_error(ERR_SYNTAX, 0, 24, "op", 3353);
    if (form == 2 && dyadic) signal_error(ERR_SYNTAX, 0, 24, "op", 3362);
    pocket* f = operator_frame_push(TK_JOT, CR_REFS, CP_PLAIN);
    of_ref(f, CR_DERIVED) = PFUNCTION;  // the reference moves in
    PFUNCTION = 0;
    d = of_ref(f, CR_DERIVED);
    switch (form) {
        case 0:
            // ⍺ f∘g ⍵ is ⍺ f (g ⍵)
            of_ref(f, CR_LEFT) = Larg.pocket;
            Larg.pocket = 0;
            Larg.accessor = 0;
            of_plain(f, CP_WANTED) = result_expected;
            result_expected = 1;
            of_plain(f, CP_STEP) = STEP_AFTER_G;
            PFUNCTION = counted_word(tp_word(d, TP_RIGHT));
            apply_function(0);
            after_g();
            return;
        case 1:
            // f∘B ⍵ is ⍵ f B
            Larg.pocket = Rarg.pocket;
            Larg.accessor = 0;
            Rarg.pocket = counted_word(tp_word(d, TP_RIGHT));
            Rarg.accessor = 0;
            PFUNCTION = counted_word(tp_word(d, TP_LEFT));
            break;
        default:
            // A∘g ⍵ is A g ⍵
            Larg.pocket = counted_word(tp_word(d, TP_LEFT));
            Larg.accessor = 0;
            PFUNCTION = counted_word(tp_word(d, TP_RIGHT));
            break;
    }
    final_call();
}

// ⍺ f⍨ ⍵ is ⍵ f ⍺ and f⍨ ⍵ is ⍵ f ⍵; f runs in the caller's place.
void commute_apply(int resuming) {
    if (resuming) {
        operator_frame_pop();
        return;
    }
    if (is_pocket_word(Larg.pocket)) {
        word l = Larg.pocket;
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = l;
    } else {
        Larg.pocket = counted_word(Rarg.pocket);
    }
    Larg.accessor = Rarg.accessor = 0;
    word fn = counted_word(tp_word(PFUNCTION, TP_LEFT));
    release_slot(&PFUNCTION);
    PFUNCTION = fn;
    apply_function(0);
}
