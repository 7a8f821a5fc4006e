// Lines of a multi-line dfn as the tracer, → and the refix see them: the
// segment a line starts with, the evaluator's position from a frame, the
// opening brace, the lines tracing stops at, and the tracer's stop.
#pragma once
#include <cstdint>
#include "pocket.h"

// The keyword that ends the first segment of line `line` of the dfn frame's
// own segments: what DW_SEGMENT holds while that segment runs. 0 when no
// segment of the frame starts that line. SYNTAX ERROR on a broken link.
uint64_t dfn_line_segment(pocket* frame, int64_t line);
// The keyword `segment` ends the frame's closing segment (the one that
// holds its closing brace).
bool dfn_segment_is_closing(pocket* frame, uint64_t segment);
// The segment from keyword `start` to keyword `end` holds more than white
// space and comments.
bool dfn_segment_has_code(pocket* frame, uint64_t start, uint64_t end);
// The nearest line past `line` in the direction (−1, +1) where a segment of
// the frame's own with code starts; −1 when there is none.
int64_t dfn_code_line_near(pocket* frame, int64_t line, int direction);
// Moves a function frame to line `line`, or a dfn frame with lines to its
// first segment there (the line-move callback of the skip rule and the refix).
void dfn_frame_offset(pocket* frame, int64_t line);
// The evaluator's position from the dfn frame on top: its code and names
// become current and the cursor stands before the end of its segment (the
// closing segment when the frame has none); its suspended mark goes.
void dfn_resume_line();
// The position of the opening brace of the dfn record's code, searched from
// the last line (in one line only); NONCE ERROR when there is none.
uint64_t dfn_find_guard(pocket* record);
uint64_t dfn_find_guard_in_line(pocket* record, unsigned line);
// Rarg -> Rslt: the lines tracing stops at in the dfn in Rarg (an int16
// vector ending with its last line), or the shared empty vector.
void dfn_trace_lines();

// The tracer's skip rule: bit 0 passes empty lines, bit 1 comment lines
// ("SkipLines"); read once, and again when trace_skip_option_changed reads
// the options afresh (the session's options reload calls it).
int trace_skip_setting();
void trace_skip_option_changed();
// From line `line` of the dfn frame, passes over the lines the setting skips
// and calls move for the line it stops at (when it moved); returns that line.
using frame_line_move_fn = void (*)(pocket* frame, int64_t line);
int64_t trace_skip_lines(pocket* frame, int64_t line, int setting, frame_line_move_fn move);

// The tracer stops in a traced multi-line dfn (the frame on top): with
// resume, the position is taken up again and the window repainted; otherwise
// the frame is suspended, its line shown, and error 32772 ends the step.
void dfn_trace_stop(int resume);

// Window services the stop calls; the tracer fills them (tracer_install),
// a null entry is passed over. The development environment has no main
// window of its own to bring forward: the window activated is the one shown.
struct dfn_trace_window_services {
    void (*window_table_invalidate)(word key);
    void (*wm_activate_window)(word key);
    void (*tracer_show_line)(word key, int64_t line);
};
extern dfn_trace_window_services dfn_trace_windows;
// The profiler books the time so far to line `from` and starts `to`.
extern void (*profile_line_move_hook)(pocket* frame, int64_t from, int64_t to);
