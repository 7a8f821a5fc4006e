// The Threads window's commands and its pop-up menu: pause and resume, switch
// the session to a thread, pause or resume all, refresh, interrupt, the two
// switches of "Threads\Flags", the restart of paused threads and the
// thread's uninterruptible mark.
#pragma once
#include <cstdint>
#include "dock.h"

enum : unsigned {
    THREADS_CMD_PAUSE = 256, THREADS_CMD_SWITCH = 257, THREADS_CMD_PAUSE_ALL = 258, THREADS_CMD_RESUME_ALL = 259,
    THREADS_CMD_REFRESH = 260, THREADS_CMD_STOP = 261, THREADS_CMD_FLAG0 = 262, THREADS_CMD_FLAG1 = 263,
    THREADS_CMD_SELECTED = 264, THREADS_CMD_RESTART = 265, THREADS_CMD_MARK = 266,
};

// Carries a command out on the thread; false when it is none of them.
bool threads_command(unsigned command, uint32_t thread);
// The thread of the list's selected row; −1 when none is selected.
int64_t threads_selected_thread();
// A menu holding the thread commands (the Debugger's bar among them): every
// item enabled, then checked and greyed as things stand.
void threads_menu_update(HMENU m);
// The pop-up with its items checked and greyed as things stand (the caller
// destroys it).
HMENU threads_popup_menu();
