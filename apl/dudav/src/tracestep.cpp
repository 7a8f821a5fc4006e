// Stepping from the tracer: the armed step and the stop at a line start.
#include "tracestep.h"
#include "error.h"
#include "frameview.h"
#include "si.h"

int trace_step_kind = TRACE_STEP_NONE;
// Function frames on the stack when the step was armed: stepping over stops
// only where no more than these are left.
static int64_t step_depth = 0;

static int64_t function_depth() {
    int64_t d = 0;
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_is_function(f)) d++;
    return d;
}

void trace_step_begin(int kind) {
    trace_step_kind = kind;
    step_depth = function_depth();
}

void trace_step_cancel() { trace_step_kind = TRACE_STEP_NONE; }

void trace_step_check(pocket* frame) {
    if (trace_step_kind == TRACE_STEP_OVER && function_depth() > step_depth) return;
    trace_step_kind = TRACE_STEP_NONE;
    // suspended before the unwind reaches it: the frame keeps its window
    frame_mark_suspended(frame);
    suppress_error_report = 1;
    signal_error(error_code_dfn_unwind, 0, 0, "fncall", __LINE__);
}
