// The core's entries to the parameter lookup and to leaving the interpreter:
// the session and platform code fill the hooks at start-up.
#include <cstdio>
#include <cstdlib>
#include "config.h"
#include "memregion.h"
#include "outstream.h"

config_value_fn config_value_hook = nullptr;
leave_interpreter_fn leave_interpreter_hook = nullptr;

const char16_t* config_value(const char16_t* name) {
    return config_value_hook ? config_value_hook(name) : nullptr;
}

void leave_interpreter(unsigned code) {
    if (leave_interpreter_hook) leave_interpreter_hook(code);
    // No hook, or a host callback that came back: end the process here.
    fflush(nullptr);
    // the reset sequences of the streams output went to come last
    close_streams();
    // nothing reads the heap from here on
    region_release_all();
    _Exit(int(code));
}
