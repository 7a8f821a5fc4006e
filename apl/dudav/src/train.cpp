// Trains: the atop (f g) and the forks (f g h) and (A g h), run as a step
// machine in one operator frame so that tines which are dfns resume it.
#include "error.h"
#include "evaluator.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "train_fused.h"

namespace {

constexpr unsigned TRAIN_KIND = 210;
// Reference slots: the train, the saved right and left arguments, the value
// of the right tine (forks of functions only). Plain words: step, the
// caller's result-wanted flag.
enum { TR_TRAIN = 1, TR_RIGHT, TR_LEFT, TR_TINE, TR_REFS = TR_TINE };
enum { TS_STEP, TS_WANTED, TS_PLAIN };

// Puts the tine in word i of the train into PFUNCTION and applies it; a dfn
// leaves through the machine, which resumes the frame at the next step.
void apply_tine(int i, word step) {
    pocket* f = operator_frame_top(TRAIN_KIND);
    of_plain(f, TS_STEP) = step;
    PFUNCTION = counted_word(tp_word(of_ref(f, TR_TRAIN), i));
    apply_function(0);
}

void save_wanted() {
    pocket* f = operator_frame_top(TRAIN_KIND);
    of_plain(f, TS_WANTED) = result_expected;
    result_expected = 1;
}

void restore_wanted() { result_expected = uint8_t(of_plain(operator_frame_top(TRAIN_KIND), TS_WANTED)); }

// (f g): ⍺ f g ⍵ is f (⍺ g ⍵).
bool atop_step(word step) {
    switch (step) {
        case 0:
            save_wanted();
            apply_tine(TP_CODE, 1);
            return false;
        case 1:
            result_to_right_arg();
            restore_wanted();
            apply_tine(TP_LEFT, 2);
            return false;
        default: operator_frame_pop();
    }
    return true;
}

// (A g h): ⍺ (A g h) ⍵ is A g (⍺ h ⍵).
bool array_fork_step(word step) {
    switch (step) {
        case 0:
            save_wanted();
            apply_tine(TP_RIGHT, 1);
            return false;
        case 1: {
            result_to_right_arg();
            pocket* f = operator_frame_top(TRAIN_KIND);
            Larg.pocket = counted_word(tp_word(of_ref(f, TR_TRAIN), TP_LEFT));
            Larg.accessor = 0;
            restore_wanted();
            apply_tine(TP_CODE, 2);
            return false;
        }
        default: operator_frame_pop();
    }
    return true;
}

// (f g h): right tine first, then the left, then the middle on their values.
bool fork_step(word step) {
    pocket* f = operator_frame_top(TRAIN_KIND);
    switch (step) {
        case 0:
            of_ref(f, TR_RIGHT) = counted_word(Rarg.pocket);
            of_ref(f, TR_LEFT) = counted_word(Larg.pocket);
            save_wanted();
            apply_tine(TP_RIGHT, 1);
            return false;
        case 1:
            of_ref(f, TR_TINE) = Rslt.pocket;  // the reference moves in
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            Larg.pocket = counted_word(of_ref(f, TR_LEFT));
            Rarg.pocket = counted_word(of_ref(f, TR_RIGHT));
            Larg.accessor = Rarg.accessor = 0;
            apply_tine(TP_LEFT, 2);
            return false;
        case 2:
            release_register(Larg);
            Larg.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            release_register(Rarg);
            Rarg.pocket = counted_word(of_ref(f, TR_TINE));
            restore_wanted();
            apply_tine(TP_CODE, 3);
            return false;
        default: operator_frame_pop();
    }
    return true;
}

// The phrases with kernels of their own, offered in a fixed order before the
// tines run: true when one gave the value.
bool fused_phrase(word t) {
    bool dyadic = is_pocket_word(Larg.pocket);
    if (tp_word(t, TP_RIGHT) == 0) {
        if (!dyadic) return unique_count(t);
        return random_fill_train(t) || fused_first_index(t, 2) || train_comparison_reduce(t, 2) ||
               partition_train_shortcut(t);
    }
    if (!dyadic || !operand_is_value(tp_word(t, TP_LEFT), 0)) return false;
    return fused_first_index(t, 3) || train_comparison_reduce(t, 3);
}

}  // namespace

void train_apply(int resuming) {
    if (!resuming) {
        if (fused_phrase(PFUNCTION)) {
            release_slot(&PFUNCTION);
            return;
        }
        pocket* f = operator_frame_push(TRAIN_KIND, TR_REFS, TS_PLAIN);
        of_ref(f, TR_TRAIN) = PFUNCTION;  // the reference moves in
        PFUNCTION = 0;
        of_plain(f, TS_STEP) = 0;
    }
    // primitive tines return here at once; each round takes the next step
    for (;;) {
        pocket* f = operator_frame_top(TRAIN_KIND);
        word step = of_plain(f, TS_STEP);
        word t = of_ref(f, TR_TRAIN);
        bool done;
        if (tp_word(t, TP_RIGHT) == 0)
            done = atop_step(step);
        else if (operand_is_value(tp_word(t, TP_LEFT), 0))
            done = array_fork_step(step);
        else
            done = fork_step(step);
        if (done) return;
    }
}
