// The ⎕TRAP specifications whose actions are running (trap_running.cpp): each
// thread has its own, moved with it at a switch (RS_TRAP_RUNNING, RS_TRAP_MATCHED).
#pragma once
#include "pocket.h"

// The search found spec and takes its action: kept until the action starts.
void trap_matched_note(pocket* spec);
void trap_matched_forget();
// The action of the noted specification starts on the top level.
void trap_running_start();
// The specification whose action runs on the level a line stands at now, or
// nullptr: its own error is not caught by it again.
pocket* trap_running_here();
// The session is back for a line of its own: every action of the running
// thread is over.
void trap_actions_over();
