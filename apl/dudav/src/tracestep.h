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
// The same test in a multi-line dfn (the frame on top) as the segment that
// starts at keyword `start` is about to run: a step stops only where a line
// of code starts and the frame can stand suspended.
void trace_step_check_dfn(pocket* frame, uint64_t start);

// A stepped dfn whose result came from a line before its closing line
// stops at the closing line with the value held in its frame: in the ⍵⍵
// word, which only a dyadic operator uses; DW_FLAGS says it is there.
constexpr uint64_t DF_HELD_RESULT = 0x8000;
// The keyword that ends the frame's closing segment.
uint64_t dfn_closing_segment(pocket* frame);
// The result in Rslt of the dfn frame on top, from its segment that just
// ended: when the armed step stops at the closing line, the value goes into
// the frame, the frame stands suspended there and the machine goes back to
// the session (no return); otherwise nothing happens.
void trace_step_hold_result(pocket* frame);
// The value a suspended frame holds for its return (taken out: the caller
// owns it), 0 when none.
word trace_take_held_result(pocket* frame);

// BK (−1) and FD (+1) in the trace window with the key: the frame moves to
// its previous line (from the first, to its last) or its next line (never
// past the last). → the new line, or −1 when the frame is not on top.
int64_t trace_move_line(word key, int direction);
// QT, AB and EP in the trace window with the key: the traced frame and what
// it called leave the stack, its caller stands suspended at the line that
// called it, and the machine goes back to the session (no return then).
// Returns (a beep) when the frame is gone or was called by name from the
// interpreter.
void trace_quit_frame(word key);
// AB in a trace window of an edit-only start: the whole stack is cut back
// and the machine goes back to the session (no return).
[[noreturn]] void trace_quit_all();
// The key of the newest frame that has a trace window (0: none).
word trace_newest_window_key();
