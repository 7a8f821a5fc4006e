// Wrapped calls: C code hands an APL function to the machine under a return
// frame and regains control through its own recovery point when it returns.
#include "wrapcall.h"
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "op.h"
#include "root.h"
#include "si.h"

namespace {

// Reference slot 1 the wrapper; plain word 0 the caller code.
enum { WR_WRAPPER = 1, WR_REFS = WR_WRAPPER };
enum { WP_CALLER, WP_PLAIN };

fast_jmp_buf caller_points[4];

int caller_index(unsigned caller) {
    switch (caller) {
        case CALLER_OLE_EVENT: return 0;
        case CALLER_GUI_EVENT: return 1;
        case CALLER_BRIDGE: return 2;
        case CALLER_NATIVE_CALLBACK: return 3;
        default: return -1;
    }
}

// The wrapped function has returned: drop the wrapper and go back to the C
// caller, which pops the frame itself.
void back_to_caller() {
    pocket* f = operator_frame_top(WRAP_RUN_FROM_C);
    release_slot(&of_ref(f, WR_WRAPPER));
    int i = caller_index(unsigned(of_plain(f, WP_CALLER)));
    if (i >= 0) fast_longjmp(caller_points[i], -1);
}

}  // namespace

void wrapped_call_start(word function) {
    pocket* f = si_top();
    release_slot(&of_ref(f, 1));
    of_ref(f, 1) = PFUNCTION;  // the reference moves in
    PFUNCTION = function;
    apply_function(0);
}

void return_to_caller(int resuming) {
    if (!resuming) {
        word fn = counted_word(tp_word(PFUNCTION, TP_LEFT));
        wrapped_call_start(fn);
    }
    back_to_caller();
}

int run_now_protected(unsigned caller) {
    int i = caller_index(caller);
    if (i < 0) system_error(11);
    // the machine's own resume points come back when the function is done
    fast_jmp_buf saved_resume;
    jmp_buf saved_top;
    memcpy(saved_resume, executor_resume, sizeof saved_resume);
    memcpy(saved_top, top_level_recovery_point, sizeof saved_top);
    // PFUNCTION holds the function while the wrapper is made, and the wrapper
    // while the frame is made: both allocations may move them
    temps_node wrapper;
    temps_push(&wrapper, token_pocket_new(WRAP_RUN_FROM_C));
    tp_word(wrapper.pocket, TP_LEFT) = PFUNCTION;  // the reference moves in
    PFUNCTION = wrapper.pocket;
    temps_pop(&wrapper);
    pocket* f = operator_frame_push(WRAP_RUN_FROM_C, WR_REFS, WP_PLAIN);
    of_plain(f, WP_CALLER) = caller;
    if (fast_setjmp(caller_points[i]) == 0) immediate_execute(0, EXEC_OPERATOR_START);
    memcpy(executor_resume, saved_resume, sizeof saved_resume);
    memcpy(top_level_recovery_point, saved_top, sizeof saved_top);
    operator_frame_pop();
    return 0;
}
