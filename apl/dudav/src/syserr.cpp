// The system-error report: a broken internal invariant is reported on
// standard error and the interpreter leaves with exit code 3.
#include <cerrno>
#include <cstdio>
#include "config.h"
#include "error.h"

void (*system_error_hook)(int code) = nullptr;
static int system_error_depth = 0;   // a failure while reporting one ends at once
static int detail_value = 0;
static int detail_given = 0;

void system_error_detail(int code, int value) {
    detail_value = value;
    detail_given = 1;
    system_error(code);
}

void raise_external_exception() {
    system_error_depth = 0;
    signal_error(91, 0, 0, "pockutil", 1107);
}

void system_error(int code) {
    int detail = detail_given ? detail_value : errno;
    detail_given = 0;
    if (system_error_hook) system_error_hook(code);
    if (system_error_depth++) leave_interpreter(3);
    fprintf(stderr, "SYSTEM ERROR\nSyserror: %i code: %i\n  Rirorez was not created.\n", code, detail);
    fflush(stderr);
    pending_exit_code = 3;
    signal_error(error_code_exit, 0, 0, "pockutil", 1191);
}
