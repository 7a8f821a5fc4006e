// The ⎕TRAP specifications whose actions are running (trap_running.cpp): each
// thread has its own, moved with it at a switch (RS_TRAP_RUNNING, RS_TRAP_MATCHED).
#pragma once
#include "pocket.h"

// The search found spec and takes its action: kept until the action starts.
void trap_matched_note(pocket* spec);
void trap_matched_forget();
// The action of the noted specification starts on the top level.
void trap_running_start();
// A search starts: it notes the level the error was raised on.
void trap_running_search_begins();
// spec has acted on that level since the level stopped: it is not taken
// again there, or a failing action would catch itself for ever.
bool trap_running_skips(pocket* spec);
// The session is back for a line of its own: every action of the running
// thread is over.
void trap_actions_over();
