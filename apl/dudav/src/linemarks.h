// Stop, trace and monitor marks on the lines of defined functions: ⎕STOP,
// ⎕TRACE, ⎕MONITOR and ⎕LOCK, and the counters monitored lines gather.
#pragma once
#include <cstddef>
#include <cstdint>
#include "pocket.h"
#include "root.h"

// Mark indexes (the bit of each in a line-table entry is 1 << index).
enum line_mark : int { MARK_STOP = 0, MARK_TRACE = 1, MARK_MONITOR = 2 };

// Rarg names a function or operator: its name node (DOMAIN, RANK ERROR).
pocket* marks_name_node();
// The same for a Rarg already known to be a simple character array of rank
// 0 or 1: nullptr when it names no function or operator.
pocket* marks_name_node_or_null();
// The function record or named dfn record of a node that may carry marks of
// this kind: a traditional function not locked against them, or, for stops
// only, a dfn with lines of its own. nullptr when it may not.
pocket* marks_target(pocket* node, int mark);
// The code body holding the line marks of a function or dfn record.
pocket* marks_body(pocket* fn);
// A dfn notes in its flags whether any of its lines has a mark: its quick
// roads stay off while one has.
void line_marks_note_dfn(pocket* fn);
// The common step: with Larg, the marked lines become exactly Larg's line
// numbers (others ignored); then, when a result is wanted or there was no
// Larg, Rslt is the ascending int32 vector of the marked lines.
void line_marks_apply(int mark, pocket* node);
// The environment's Stop command: the named function's stops become the
// line list (the shared 1 when count is 0) as ⎕STOP sets them, with the
// registers kept; an error (a name that is no function or operator) is
// swallowed, heap and temporaries as they were. 1 when applied, else 0.
int stop_request_apply(const char32_t* name, size_t n, const int32_t* lines, size_t count);
// ---- whole functions, as the editor and the environment set them ----
// One line's three marks from an editor mask byte (0x40 stop, 0x20 trace,
// 0x80 monitor) on a function or dfn record; a line past the end is left.
void line_marks_by_mask(pocket* fn, unsigned line, uint8_t mask);
// Larg: one mask byte for each of the first lines of the named function; the
// monitor table (or a dfn's note of marks) then restarts.
void line_marks_set_all(pocket* node);
// Every line monitored / none / as now: each with a fresh monitor table.
void monitor_all(pocket* node);
void monitor_none(pocket* node);
void monitor_reset(pocket* node);
// Clears every mark and drops every monitor table in the workspace; counts
// are {trace marks, stop marks, monitor marks, monitor tables}.
void clear_all_line_marks(uint64_t counts[4]);
// The monotonic clock as ticks per second and ticks so far; 0 on failure.
double performance_frequency();
double performance_count();
// ---- monitor counters ----
// The table of the function in the held name node restarts: dropped, and
// for n above 0 a zero n-by-4 table.
void monitor_table_reset(temps_node* node, uint64_t n);
// The times of a monitored line begin (header: the whole call) in the top
// function frame.
void monitor_line_start(pocket* frame, bool whole_call);
// A line of the frame's function ended (line 0: the call): its counters
// take the time since its start; the start is cleared.
void monitor_line_end(pocket* frame, unsigned line);
// A function level cut back from the state indicator: its running line and
// its call take their times so far.
void monitor_level_close(pocket* frame);

// ---- system functions ----
void quad_stop_monadic();
void quad_stop_dyadic();
void quad_trace_monadic();
void quad_trace_dyadic();
void quad_monitor_monadic();
void quad_monitor_dyadic();
void quad_lock_monadic();
void quad_lock_dyadic();
