// The interpreter started for the bridge: a .NET program that loaded the
// interpreter's library asks for it to run, and it runs on a thread of its
// own with the bridge library the host hands over. An interpreter already
// running in the process answers at once.
#include "net_library.h"
#include <pthread.h>
#include <sched.h>
#include <atomic>
#include "error.h"
#include "startup.h"
#include "../com/host_entry.h"

namespace {

constexpr size_t BRIDGE_THREAD_STACK = size_t(1) << 20;   // at least 1 MB, as the interpreter's own stacks

std::atomic<uint64_t> bridge_thread_id{0};

// The host's record: word 1 the command text, word 2 the bridge's module.
struct start_record {
    void** host;
    std::atomic<int> status;
};

void* bridge_thread(void* argument) {
    auto* s = static_cast<start_record*>(argument);
    void** host = s->host;
    if (!start_embedded(static_cast<const char16_t*>(host[1]))) {
        s->status = 0;
        return nullptr;
    }
    // the library is the host's: no search by name, no version test
    load_bridge_library(host[2]);
    s->status = 1;   // s lives on the caller's stack: not touched after this
    run_session_loop();
}

}  // namespace

int32_t net_start_interpreter(void** host, pthread_mutex_t* lock) {
    start_record s{host, {1}};
    if (!bridge_thread_id && !startup_finished && host) {
        pthread_mutex_lock(lock);
        if (!bridge_thread_id) {
            s.status = -1;
            pthread_attr_t attr;
            pthread_attr_init(&attr);
            pthread_attr_setstacksize(&attr, BRIDGE_THREAD_STACK);
            pthread_t t;
            if (pthread_create(&t, &attr, bridge_thread, &s) == 0) {
                bridge_thread_id = uint64_t(t);
                pthread_detach(t);
                // the thread says how the start went before the run loop takes it
                while (s.status == -1) sched_yield();
            } else {
                s.status = 0;
            }
            pthread_attr_destroy(&attr);
        }
        pthread_mutex_unlock(lock);
    }
    return s.status == 1;
}
