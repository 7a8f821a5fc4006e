// The ⎕TRAP specifications whose actions are running (trap_running.cpp): each
// thread has its own, moved with it at a switch (RS_TRAP_RUNNING, RS_TRAP_MATCHED).
#pragma once
#include <cstdint>
#include "pocket.h"

// The search found spec and takes its action: kept until the action starts.
void trap_matched_note(pocket* spec);
void trap_matched_forget();
// The action of the noted specification starts on the top level.
void trap_running_start();
// A search starts: it notes the level the error was raised on and answers
// its depth on the state indicator (0 when there is none).
int64_t trap_running_search_begins();
// Every value the search met below that level has acted there, and it is to
// try the value saved in frame, depth deep: should an action start from here,
// the next search on the level may go on from frame.
void trap_running_resume_note(pocket* frame, int64_t depth, int64_t level);
// The search stands on the level (depth level): the frame it may go on
// from, its depth in *depth; nullptr when it is to walk on.
pocket* trap_running_resume(int64_t level, int64_t* depth);
// spec has acted on that level since the level stopped: it is not taken
// again there, or a failing action would catch itself for ever.
bool trap_running_skips(pocket* spec);
// The session is back for a line of its own: every action of the running
// thread is over.
void trap_actions_over();
