// Stop, trace and monitor marks on the lines of defined functions: ⎕STOP,
// ⎕TRACE, ⎕MONITOR and ⎕LOCK, and the counters monitored lines gather.
#pragma once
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
// The common step: with Larg, the marked lines become exactly Larg's line
// numbers (others ignored); then, when a result is wanted or there was no
// Larg, Rslt is the ascending int32 vector of the marked lines.
void line_marks_apply(int mark, pocket* node);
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

// ---- system functions ----
void quad_stop_monadic();
void quad_stop_dyadic();
void quad_trace_monadic();
void quad_trace_dyadic();
void quad_monitor_monadic();
void quad_monitor_dyadic();
void quad_lock_monadic();
void quad_lock_dyadic();
