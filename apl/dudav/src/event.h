// Interpreter events: the places that start, clear, load or end the
// interpreter raise an event, and one hook per module reacts to it.
#pragma once
#include <cstdint>

enum interpreter_event : uint32_t {
    EVENT_STARTUP = 0,
    EVENT_ENDING = 1,
    // codes 2 to 5 are never raised: nothing copies the interpreter's process
    // (a child the shell commands start runs another program at once)
    EVENT_DISCARD_WORKSPACE = 6,
    EVENT_NEW_WORKSPACE = 7,
    EVENT_WORKSPACE_CONVERTED = 8,
    EVENT_WORKSPACE_READ = 9,
    EVENT_SESSION_FILE = 10,
    EVENT_NEXT_LINE = 11,
    EVENT_WAIT_OUTSIDE = 12,
    EVENT_DEFERRED_NOTICE = 13,
};

// Positions of the hook table, in the order the hooks run (events 1 and 6
// run them from the last position to the first).
enum event_hook_position : unsigned {
    EH_BRIDGE, EH_TRANSLATE_TABLES, EH_SHARED_VARIABLES, EH_COMPONENT_FILES, EH_NATIVE_FILES,
    EH_INTERPRETER_MAIN, EH_WINDOW_MANAGER, EH_SCREEN_MANAGER, EH_EXTERNALISE, EH_AUX_PROCESSOR,
    EH_THREADS, EH_APPLICATION, EH_MAPPED_ARRAYS, EH_MENU, EH_DATA_TABLES, EH_DOTNET,
    EH_FOREIGN_CALLS, EH_TURNAROUND, EH_PARALLEL, EH_TCP, EH_TOOLTIP, EH_WS_STATISTICS,
    EH_REMOTE_PROTOCOL, EVENT_HOOK_COUNT
};

using event_hook_fn = void (*)(uint32_t code);
// One routine per module; a module that is not part of the build keeps the
// empty routine. A module puts its routine in its position when it starts.
extern event_hook_fn event_hook_table[EVENT_HOOK_COUNT];

// Puts mine at the head of a position several modules share, to call
// *previous after itself. Installing again while mine is anywhere in that
// chain changes nothing, so starting twice never makes the chain a loop.
void event_hook_chain(int position, event_hook_fn mine, event_hook_fn* previous);

// Runs every hook with the code. An error in one hook does not stop the
// others; the first error is signalled again once all have run.
void run_event_hooks(uint32_t code);
