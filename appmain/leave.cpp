// Leaving the interpreter: the single road by which the process ends, whatever
// the reason (shutdown, start-up failure, command-line error, system error).
#include <cstdio>
#include <cstdlib>
#include "config.h"
#include "leave.h"
#include "app_main.h"

void leave_interpreter_now(unsigned code) {
    if (in_host_process && host_start_failed_hook) host_start_failed_hook(code);
    exit_cleanup();
    if (host_exit_callback && in_host_process) {
        host_exit_callback(code);
    }
    // exit() flushes the C streams; a flush that fails (a reader that went
    // away) is ignored, since nothing more can be told to anyone.
    exit(int(code));
}

void leave_install() { leave_interpreter_hook = leave_interpreter_now; }
