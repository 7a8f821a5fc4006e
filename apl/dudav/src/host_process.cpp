// The host-process flags and the interpreter thread's identity.
#include "host_process.h"

#include <pthread.h>

int in_host_process = 0;
host_exit_fn host_exit_callback = nullptr;
void (*host_start_failed_hook)(unsigned code) = nullptr;
int preview_mode = 0;

static pthread_t interpreter_thread;
// No pthread_t value is reserved for "none", so this flag marks whether interpreter_thread holds
// one.
static bool interpreter_thread_known = false;

void interpreter_thread_mark() {
    interpreter_thread = pthread_self();
    interpreter_thread_known = true;
}

int is_interpreter_thread() {
    // Tested first: before the mark, every thread gets 0.
    return interpreter_thread_known && pthread_equal(pthread_self(), interpreter_thread);
}
