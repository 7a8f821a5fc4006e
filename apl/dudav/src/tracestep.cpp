// Stepping from the tracer: the armed step and the stop at a line start,
// moving a traced frame's line and quitting a traced frame.
#include "tracestep.h"
#include <algorithm>
#include <cstdint>
#include "dfn.h"
#include "dfntrace.h"
#include "error.h"
#include "exec.h"
#include "frameview.h"
#include "heap.h"
#include "root.h"
#include "si.h"
#include "linemarks.h"
#include "syscmd.h"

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
    trace_step_cancel();
    suppress_error_report = 1;
    // a dfn on top stops as the tracer stops it: its window shown at the
    // line and painted again
    if (is_dfn_frame(frame) && frame == si_top()) dfn_trace_stop(0);
    // suspended before the unwind reaches it: the frame keeps its window
    frame_mark_suspended(frame);
    signal_error(error_code_dfn_unwind, 0, 0, "fncall", __LINE__);
}

// The step may stop in this dfn frame at all.
static bool dfn_may_stop(pocket* frame) {
    if ((dfn_flags(frame) & (DFN_TAIL_POP | DFN_NO_SUSPEND)) || (pword(frame, DW_FLAGS) & DF_INTERNAL)) return false;
    return !(trace_step_kind == TRACE_STEP_OVER && function_depth() > step_depth);
}

void trace_step_hold_result(pocket* frame) {
    // a dyadic operator uses the word; an each round hands its value on
    if (pword(frame, DW_KIND) == 5 || pword(frame, DW_WW) || pword(frame, DW_EACH) || !is_pocket_word(Rslt.pocket) ||
        next_token_register)
        return;
    if (!dfn_may_stop(frame) || !frame_function_name(frame)) return;
    uint64_t closing = dfn_closing_segment(frame);
    // a result from the closing line itself ends the dfn there
    if (!closing || pword(frame, DW_SEGMENT) == closing) return;
    pword(frame, DW_WW) = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    pword(frame, DW_FLAGS) |= DF_HELD_RESULT;
    pword(frame, DW_SEGMENT) = closing;
    trace_step_check(frame);
}

word trace_take_held_result(pocket* frame) {
    if (!(pword(frame, DW_FLAGS) & DF_HELD_RESULT)) return 0;
    pword(frame, DW_FLAGS) &= ~DF_HELD_RESULT;
    word v = pword(frame, DW_WW);
    pword(frame, DW_WW) = 0;
    return v;
}

void trace_step_check_dfn(pocket* frame, uint64_t start) {
    if (!dfn_may_stop(frame)) return;
    // the closing line is a step of its own, with or without code on it
    uint64_t segment = pword(frame, DW_SEGMENT);
    bool closing = dfn_segment_is_closing(frame, segment);
    if (!closing && !dfn_segment_has_code(frame, start, segment)) return;
    // a step stops at the first segment of every line, the closing one
    // included: the frame resumes from the segment it stands before
    // a dfn no window can show (typed in the session) is run through
    if (!frame_function_name(frame)) return;
    trace_step_check(frame);
}

int64_t trace_move_line(word key, int direction) {
    pocket* top = traceable_frame(0);
    if (!top || !key || frame_tracer_key(top) != key || !frame_is_suspended(top)) return -1;
    int64_t line = frame_current_line(top), to;
    if (is_dfn_frame(top)) {
        to = dfn_code_line_near(top, line, direction);
        if (to < 0 && direction < 0) to = dfn_code_line_near(top, INT64_MAX, -1);
        if (to < 0) return line;
    } else {
        int64_t last = frame_line_count(top) - 1;
        to = direction < 0 ? (line <= 1 ? last : line - 1) : std::min(line + 1, last);
        if (to < 1) return line;
    }
    dfn_frame_offset(top, to);
    return frame_current_line(traceable_frame(0));
}

word trace_newest_window_key() {
    for (int64_t i = 0;; i++) {
        pocket* f = traceable_frame(i);
        if (!f) return 0;
        if (word key = frame_tracer_key(f)) return key;
    }
}

void trace_quit_frame(word key) {
    pocket* f = window_frame(key);
    if (!f) return;
    // the frames it was called through, down to its caller
    bool thread_root = false;
    for (pocket* g = frame_link(f); g && !frame_is_function(g); g = frame_link(g)) {
        if (frame_class_of(g) != FC_MISC) continue;
        unsigned k = frame_kind(g);
        if (k == MK_NAMED_CALL) return;
        if (k == MK_THREAD_BOUNDARY || k == MK_THREAD_BOUNDARY2) {
            thread_root = true;
            break;
        }
    }
    trace_step_cancel();
    registers_reset();
    f = si_cut_back(f);
    if (si_top() == f) {
        if (is_dfn_frame(f)) {
            if (profile_pop_hook) profile_pop_hook(f);
            si_pop_misc_frame();
        } else {
            monitor_level_close(f);
            si_profile_unwind();
            release_slot(&next_token_register);
        }
        registers_reset();
        // the caller stands suspended at its line, as after an error there
        si_unwind_to_boundary(0);
    }
    // as → leaves a level: quietly, back at the session (a thread's first
    // function ends its thread)
    signal_error(thread_root ? error_code_debug_cutstack : error_code_reset, 0, 0, "tracestep", __LINE__);
}

void trace_quit_all() {
    trace_step_cancel();
    registers_reset();
    // every suspended and pendent function goes, as with )RESET
    release_thread_context(0);
    abort_to_top_level(-1);
}
