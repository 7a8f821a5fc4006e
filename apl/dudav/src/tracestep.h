// The tracer's steps: a function resumed from its trace window stops again,
// without a report, before the next line it (or a function it calls) runs.
#pragma once
#include <cstdint>
#include "pocket.h"

enum trace_step_kind : int {
    TRACE_STEP_NONE = 0,
    TRACE_STEP_OVER = 1,  // the next line of the stepped function or of a caller
    TRACE_STEP_INTO = 2,  // the next line of any defined function
};
extern int trace_step_kind;

// Arms a step from the frames on the stack now (the stepped function on top).
void trace_step_begin(int kind);
void trace_step_cancel();
// The line loop's test before a line of the frame on top starts: when the
// step ends here the frame is suspended at that line and the machine goes
// back to the session (never returns then).
void trace_step_check(pocket* frame);
