// The power operator ⍣: f applied a counted number of times (its inverse for
// a negative count), or until the test g holds between a new value and its
// predecessor. The loop lives in an operator frame so that a dfn operand
// resumes it without C recursion.
#include "accessor.h"
#include "dfn.h"
#include "dfnscalar.h"
#include "error.h"
#include "evaluator.h"
#include "interrupt_poll.h"
#include "inverse.h"
#include "op.h"
#include "root.h"
#include "si.h"

namespace {

// Count form: reference slots the derived function and ⍺; plain words the
// remaining count and the caller's result-wanted flag.
// Test form: reference slots the derived function, the newest value, the
// previous value and ⍺.
enum { PW_DERIVED = 1, PW_LEFT, PW_COUNT_REFS = PW_LEFT };
enum { PW_NEWEST = 2, PW_PREVIOUS, PW_TEST_LEFT, PW_TEST_REFS = PW_TEST_LEFT };
enum { PP_STEP, PP_COUNT, PP_WANTED, PP_PLAIN };
constexpr word STEP_COUNT = 1, STEP_APPLY = 2, STEP_TEST = 3;

[[noreturn]] void no_value() { signal_error(ERR_VALUE, 22, 0, "op", 3434); }

// The count operand read as a 32-bit integer through Rarg's own accessor
// (⍵ is parked meanwhile), so no register stays bound to this frame.
int32_t read_count(word x) {
    pocket* p = as_pocket(x);
    if (pocket_is_array(p) && pocket_rank(p) > 0) signal_error(ERR_RANK, 0, 0, "op", 3481);
    temps_node parked;
    temps_push(&parked, nullptr);
    parked.pocket = Rarg.pocket;
    Rarg.pocket = counted_word(x);
    Rarg.accessor = 0;
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
    int32_t n = right_accessor.value.i32;
    release_register(Rarg);
    Rarg.pocket = parked.pocket;
    temps_pop(&parked);
    return n;
}

void count_loop(int returned) {
    for (;;) {
        if (returned) {
            if (result_expected == 1 && !is_pocket_word(Rslt.pocket)) no_value();
            // a call that returned has released its arguments already
            if (Larg.pocket) release_register(Larg);
            if (Rarg.pocket) release_register(Rarg);
            interrupt_poll("op", 3580);
        }
        returned = 1;
        pocket* f = operator_frame_top(TK_POWER_OP);
        word c = of_plain(f, PP_COUNT);
        if (c == 0) {
            operator_frame_pop();
            return;
        }
        of_plain(f, PP_COUNT) = c - 1;
        result_to_right_arg();
        Larg.pocket = counted_word(of_ref(f, PW_LEFT));
        Larg.accessor = 0;
        PFUNCTION = counted_word(tp_word(of_ref(f, PW_DERIVED), TP_LEFT));
        result_expected = c == 1 ? uint8_t(of_plain(f, PP_WANTED)) : 1;
        // a small integer dfn runs here without leaving through the machine
        if (is_dfn_pocket(PFUNCTION) && dfn_scalar_try()) continue;
        apply_function(0);
    }
}

void count_form(word x) {
    if (x == as_word(shared_zero())) {
        release_register(Larg);
        release_slot(&PFUNCTION);
        move_register_to_result(Rarg);
        return;
    }
    if (x == as_word(shared_one())) {
        word fn = counted_word(tp_word(PFUNCTION, TP_LEFT));
        release_slot(&PFUNCTION);
        PFUNCTION = fn;
        apply_function(0);
        return;
    }
    int32_t n = read_count(x);
    if (n < 0) {
        // f⍣-n applies f's inverse n times
        word req = inverse_request_new(counted_word(tp_word(PFUNCTION, TP_LEFT)), is_pocket_word(Larg.pocket) ? 2 : 1);
        temps_node hold;
        temps_push(&hold, nullptr);
        hold.pocket = req;
        if (n == -1) {
            temps_pop(&hold);
            release_slot(&PFUNCTION);
            PFUNCTION = hold.pocket;
            apply_function(0);
            return;
        }
        pocket* d = token_pocket_new(TK_POWER_OP);
        temps_pop(&hold);
        d->flags |= TP_CLOSED_FLAG;
        pword(d, TP_LEFT) = hold.pocket;
        release_slot(&PFUNCTION);
        PFUNCTION = as_word(d);
        n = n == INT32_MIN ? INT32_MAX : -n;
    }
    pocket* f = operator_frame_push(TK_POWER_OP, PW_COUNT_REFS, PP_PLAIN);
    of_plain(f, PP_STEP) = STEP_COUNT;
    of_plain(f, PP_COUNT) = word(n);
    of_plain(f, PP_WANTED) = result_expected;
    of_ref(f, PW_DERIVED) = PFUNCTION;  // the references move in
    PFUNCTION = 0;
    of_ref(f, PW_LEFT) = Larg.pocket;
    Larg.pocket = 0;
    Larg.accessor = 0;
    move_register_to_result(Rarg);
    count_loop(0);
}

void test_loop(word step) {
    for (;;) {
        pocket* f = operator_frame_top(TK_POWER_OP);
        if (step == STEP_APPLY) {
            // f gave the new value: g compares it with the previous one
            if (!is_pocket_word(Rslt.pocket)) no_value();
            release_register(Larg);
            release_register(Rarg);
            release_slot(&PFUNCTION);
            of_ref(f, PW_NEWEST) = counted_word(Rslt.pocket);
            Larg.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            Rarg.pocket = counted_word(of_ref(f, PW_PREVIOUS));
            PFUNCTION = counted_word(tp_word(of_ref(f, PW_DERIVED), TP_RIGHT));
            of_plain(f, PP_STEP) = STEP_TEST;
        } else {
            if (!is_pocket_word(Rslt.pocket)) no_value();
            release_register(Larg);
            release_register(Rarg);
            release_slot(&PFUNCTION);
            result_to_right_arg();
            pocket* t = as_pocket(Rarg.pocket);
            if (pocket_element_count(t) != 1) signal_error(ERR_LENGTH, 0, 0, "op", 3568);
            acc_init_target(&right_accessor, &Rarg.pocket, ET_BOOLEAN);
            int holds = right_accessor.value.u8;
            release_register(Rarg);
            f = operator_frame_top(TK_POWER_OP);
            if (holds) {
                release_register(Rslt);
                Rslt.pocket = of_ref(f, PW_NEWEST);
                of_ref(f, PW_NEWEST) = 0;
                result_expected = uint8_t(of_plain(f, PP_WANTED));
                operator_frame_pop();
                return;
            }
            interrupt_poll("op", 3580);
            release_slot(&of_ref(f, PW_PREVIOUS));
            of_ref(f, PW_PREVIOUS) = of_ref(f, PW_NEWEST);
            of_ref(f, PW_NEWEST) = 0;
            Larg.pocket = counted_word(of_ref(f, PW_TEST_LEFT));
            Rarg.pocket = counted_word(of_ref(f, PW_PREVIOUS));
            Larg.accessor = Rarg.accessor = 0;
            PFUNCTION = counted_word(tp_word(of_ref(f, PW_DERIVED), TP_LEFT));
            of_plain(f, PP_STEP) = STEP_APPLY;
        }
        step = of_plain(f, PP_STEP);
        apply_function(0);
    }
}

void test_form() {
    pocket* f = operator_frame_push(TK_POWER_OP, PW_TEST_REFS, PP_PLAIN);
    of_plain(f, PP_WANTED) = result_expected;
    result_expected = 1;
    of_ref(f, PW_DERIVED) = PFUNCTION;  // the references move in
    PFUNCTION = 0;
    of_ref(f, PW_TEST_LEFT) = Larg.pocket;
    of_ref(f, PW_PREVIOUS) = Rarg.pocket;
    Larg.pocket = Rarg.pocket = 0;
    Larg.accessor = Rarg.accessor = 0;
    Larg.pocket = counted_word(of_ref(f, PW_TEST_LEFT));
    Rarg.pocket = counted_word(of_ref(f, PW_PREVIOUS));
    PFUNCTION = counted_word(tp_word(of_ref(f, PW_DERIVED), TP_LEFT));
    of_plain(f, PP_STEP) = STEP_APPLY;
    apply_function(0);
    test_loop(STEP_APPLY);
}

}  // namespace

void power_apply(int resuming) {
    if (resuming && inverse_frame_on_top()) return inverse_dispatch(1, 0);
    if (!resuming && inverse_request_kind(PFUNCTION)) return inverse_dispatch(0, inverse_request_kind(PFUNCTION));
    if (resuming) {
        pocket* f = operator_frame_top(TK_POWER_OP);
        if (of_plain(f, PP_STEP) == STEP_COUNT)
            count_loop(1);
        else
            test_loop(of_plain(f, PP_STEP));
        return;
    }
    word x = tp_word(PFUNCTION, TP_RIGHT);
    if (operand_is_value(x, 0))
        count_form(x);
    else
        test_form();
}
