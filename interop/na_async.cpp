// Asynchronous native calls: one worker thread per APL thread carries out
// the native call while the interpreter lets the other APL threads run.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <pthread.h>
#include "error.h"
#include "idlewait.h"
#include "na_call.h"
#include "thread.h"

namespace {

constexpr const char* SRC = "quadna";
constexpr int MAX_WORKERS = 64;                  // tuned: APL threads with a worker at once
constexpr size_t WORKER_STACK = size_t(1) << 20; // room for ordinary native code
constexpr int WAIT_NATIVE_CALL = 25;             // the thread list's wait reason for ⎕NA
constexpr uint64_t WAIT_STEP_MS = 1000;          // tuned: a wait ends at the latest then and is taken again

enum worker_state : int { WS_IDLE, WS_REQUESTED, WS_DONE };

}  // namespace

struct na_worker {
    uint32_t apl_thread;
    pthread_t thread;
    pthread_mutex_t lock;
    pthread_cond_t wake;
    std::atomic<int> state;
    const na_program* program;
    void* result;
    void** args;
    const uint64_t (*words)[2];
    int outcome;
    int error_value;
};

namespace {

na_worker* workers[MAX_WORKERS];

void* worker_main(void* arg) {
    auto* w = static_cast<na_worker*>(arg);
    for (;;) {
        pthread_mutex_lock(&w->lock);
        while (w->state.load() != WS_REQUESTED) pthread_cond_wait(&w->wake, &w->lock);
        pthread_mutex_unlock(&w->lock);
        errno = w->error_value;
        int outcome = na_call_guarded(w->program, w->result, w->args, w->words);
        w->error_value = errno;
        w->outcome = outcome;
        pthread_mutex_lock(&w->lock);
        w->state.store(WS_DONE);
        pthread_cond_broadcast(&w->wake);
        pthread_mutex_unlock(&w->lock);
        wait_semaphore_post(wake_semaphore());
    }
    return nullptr;
}

bool call_done(void* user) { return static_cast<na_worker*>(user)->state.load() == WS_DONE; }

}  // namespace

na_worker* na_worker_for_thread() {
    uint32_t self = current_thread_number();
    int free_row = -1;
    for (int i = 0; i < MAX_WORKERS; i++) {
        if (workers[i] && workers[i]->apl_thread == self) return workers[i];
        if (!workers[i] && free_row < 0) free_row = i;
    }
    // a worker whose APL thread has ended serves the next one
    for (int i = 0; i < MAX_WORKERS && free_row < 0; i++)
        if (workers[i]->state.load() == WS_IDLE && !thread_number_live(workers[i]->apl_thread)) {
            workers[i]->apl_thread = self;
            return workers[i];
        }
    if (free_row < 0) signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    auto* w = static_cast<na_worker*>(calloc(1, sizeof(na_worker)));
    if (!w) signal_error(ERR_LIMIT, 3, 0, SRC, __LINE__);
    w->apl_thread = self;
    w->state.store(WS_IDLE);
    pthread_mutex_init(&w->lock, nullptr);
    pthread_cond_init(&w->wake, nullptr);
    pthread_attr_t attr;
    pthread_attr_init(&attr);
    pthread_attr_setstacksize(&attr, WORKER_STACK);
    int failed = pthread_create(&w->thread, &attr, worker_main, w);
    pthread_attr_destroy(&attr);
    if (failed) {
        pthread_mutex_destroy(&w->lock);
        pthread_cond_destroy(&w->wake);
        free(w);
        signal_error(ERR_LIMIT, 0, 0, SRC, __LINE__);
    }
    workers[free_row] = w;
    return w;
}

int na_call_async(na_worker* w, const na_program* p, void* result, void** args, const uint64_t (*words)[2]) {
    w->program = p;
    w->result = result;
    w->args = args;
    w->words = words;
    w->error_value = na_last_error;
    pthread_mutex_lock(&w->lock);
    w->state.store(WS_REQUESTED);
    pthread_cond_broadcast(&w->wake);
    pthread_mutex_unlock(&w->lock);
    while (thread_wait(WAIT_NATIVE_CALL, call_done, w, monotonic_ms() + WAIT_STEP_MS) != 1) {
    }
    w->state.store(WS_IDLE);
    na_last_error = w->error_value;
    return w->outcome;
}

void na_worker_settle(na_worker* w) {
    pthread_mutex_lock(&w->lock);
    while (w->state.load() == WS_REQUESTED) pthread_cond_wait(&w->wake, &w->lock);
    w->state.store(WS_IDLE);
    pthread_mutex_unlock(&w->lock);
}
