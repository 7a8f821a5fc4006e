// Program entry: takes the host flags from the build and the command line from
// the program's arguments (a bound program's own payload overrides both), and
// runs the application main.
#include <csignal>
#include <cstdlib>
#include "startup.h"
#include "bound.h"
#include "app_main.h"
#include "../session/host_flags_access.h"

#ifndef TAVREL_HOST_FLAGS
#define TAVREL_HOST_FLAGS 0x2  // console input and output
#endif

int main(int argc, char** argv) {
    // A reader that goes away shows as EPIPE on the write, which the output
    // code turns into a quiet end, instead of a signal that kills the process.
    signal(SIGPIPE, SIG_IGN);
    host_flags_set(TAVREL_HOST_FLAGS);
    int bound = 0;
    uint32_t stored_flags = read_host_flags(&bound);
    static char16_t* line = nullptr;   // static: the exit may come from a stack main cannot see
    if (bound) {
        // there is no session window here: console input and output stay
        host_flags_set(stored_flags | (TAVREL_HOST_FLAGS & HOST_CONSOLE_IO));
        bound_program_running = 1;
        line = read_bound_command_line();
    }
    if (!line) line = command_line_from_args(argc, argv);
    if (!line) return 9;
    interpreter_started = 1;
    int code = app_main(line);
    free(line);
    return code;
}
