// Parallel execution: worker threads started once and kept for the process,
// waiting between runs; one job split into chunks on whole 64-bit words of its
// narrowest operand; a chunk no worker has taken yet done by the caller; and
// every error, overflow restart and exception of a chunk handed back to the
// interpreter thread after all chunks have finished.
#include "parallel.h"
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <x86intrin.h>
#include <atomic>
#include <climits>
#include <csignal>
#include <csetjmp>
#include <cstring>
#include "accessor.h"
#include "arith.h"
#include "arith_direct.h"
#include "decquad.h"
#include "error.h"
#include "exec.h"
#include "ibeam.h"
#include "root.h"
#include "startup.h"

namespace {

constexpr unsigned MAX_RECORDS = 64;
// Tuned, in time-stamp ticks (about 40 and 200 microseconds): how long an
// idle worker watches for the next run before it sleeps, and how long the
// caller watches for the last chunks before it sleeps. Back-to-back
// primitives then never pay for a wake-up; a worker left idle costs nothing.
constexpr uint64_t WORKER_WATCH_TICKS = 100000;
constexpr uint64_t CALLER_WATCH_TICKS = 500000;

// One record per chunk: record 0 is the caller's (the last chunk), records
// 1 to n−1 go to whichever thread takes them first.
parallel_job records[MAX_RECORDS];
unsigned set_up = 0;  // threads started, plus the caller's record
// Bumped once a run's records are ready: the word the idle workers sleep on.
std::atomic<uint32_t> generation{0};
std::atomic<uint32_t> sleeping_workers{0};
// The highest record not taken yet (records below 1 belong to no one).
std::atomic<int> next_record{0};
// Records 1 to n−1 not finished yet: the word the caller sleeps on.
std::atomic<uint32_t> unfinished{0};
std::atomic<uint32_t> caller_asleep{0};
bool run_active = false;
jmp_buf caller_point;
error_hook_fn saved_hook;
// The record the caller runs, for its recovery point.
volatile int caller_record = 0;
// Each participating thread's own recovery point, and whether it is inside a chunk.
thread_local jmp_buf* own_point = nullptr;
thread_local int in_chunk = 0;
thread_local int is_worker = 0;

long futex(std::atomic<uint32_t>* word, int op, uint32_t value) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}
void futex_wait(std::atomic<uint32_t>* word, uint32_t value) { futex(word, FUTEX_WAIT_PRIVATE, value); }
void futex_wake(std::atomic<uint32_t>* word, int count) { futex(word, FUTEX_WAKE_PRIVATE, uint32_t(count)); }

// Watches until pred() holds or the time is up; answers pred().
template <class P> bool watch(uint64_t ticks, P pred) {
    uint64_t until = __rdtsc() + ticks;
    for (;;) {
        for (int i = 0; i < 32; i++) {
            if (pred()) return true;
            _mm_pause();
        }
        if (__rdtsc() > until) return pred();
    }
}

// Floating-point flags and decimal status of a chunk run on a worker, taken and cleared.
void take_exceptions(parallel_job* job) {
    job->exception |= fp_flags_take();
    job->spare |= dq_status_take();
}

void record_finished() {
    if (unfinished.fetch_sub(1) == 1 && caller_asleep.load()) futex_wake(&unfinished, 1);
}

// A worker takes records until none is left: each chunk starts with clean
// flags, and what it raised stays with its record.
void worker_takes_records(jmp_buf* point) {
    static thread_local volatile int current;
    for (;;) {
        int k = next_record.fetch_sub(1);
        if (k < 1) return;
        current = k;
        parallel_job* r = &records[k];
        fp_flags_take();
        dq_status_take();
        in_chunk = 1;
        if (int code = setjmp(*point); code == 0)
            r->kernel(r);
        else
            records[current].error = uint32_t(code);
        in_chunk = 0;
        take_exceptions(&records[current]);
        record_finished();
    }
}

void* worker_loop(void* arg) {
    uint32_t seen = uint32_t(reinterpret_cast<uintptr_t>(arg));
    jmp_buf point;
    own_point = &point;
    is_worker = 1;
    for (;;) {
        if (!watch(WORKER_WATCH_TICKS, [&] { return generation.load(std::memory_order_acquire) != seen; })) {
            sleeping_workers.fetch_add(1);
            while (generation.load() == seen) futex_wait(&generation, seen);
            sleeping_workers.fetch_sub(1);
        }
        seen = generation.load(std::memory_order_acquire);
        worker_takes_records(&point);
    }
    return nullptr;
}

// Starts worker threads until n records are set up; stops at the first that
// cannot be started, so a run never counts on a thread that does not exist.
void set_up_records(unsigned n) {
    if (set_up == 0) set_up = 1;
    while (set_up < n) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
        // Ctrl-C and SIGTERM are for the interpreter thread, whose waits they
        // must end: a worker starts with them held back.
        sigset_t held, before;
        sigemptyset(&held);
        sigaddset(&held, SIGINT);
        sigaddset(&held, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &held, &before);
        pthread_t t;
        void* start = reinterpret_cast<void*>(uintptr_t(generation.load()));
        int failed = pthread_create(&t, &attr, worker_loop, start);
        pthread_sigmask(SIG_SETMASK, &before, nullptr);
        pthread_attr_destroy(&attr);
        if (failed) break;
        set_up++;
    }
}

inline const uint8_t* advance(const void* p, uint64_t bits, uint64_t v) {
    return static_cast<const uint8_t*>(p) + (bits == 1 ? v / 8 : v * (bits / 8));
}

// Chunks of g elements (whole words of the narrowest operand) to records
// n−1 … 1 from the front; the caller's record 0 takes the rest at the end.
void split(const parallel_job* job, unsigned n) {
    uint64_t e = job->left_bits;
    if (job->right_bits < e) e = job->right_bits;
    if (job->result_bits < e) e = job->result_bits;
    if (e == 0) e = 8;
    uint64_t g = ((job->count * e / n) & ~uint64_t(63)) / e;
    for (unsigned i = n; i-- > 0;) {
        parallel_job& c = records[i];
        uint64_t v = uint64_t(n - 1 - i) * g;
        c = *job;
        c.left = advance(job->left, job->left_bits, v);
        c.right = advance(job->right, job->right_bits, v);
        c.result = const_cast<uint8_t*>(advance(job->result, job->result_bits, v));
        c.count = g;
        c.error = c.exception = c.spare = 0;
    }
    records[0].count = job->count - uint64_t(n - 1) * g;
}

}  // namespace

int parallel_in_chunk() { return in_chunk; }
unsigned parallel_records_set_up() { return set_up; }

void parallel_error_escape(uint32_t n) {
    // The dispatcher cleared the hook: a later chunk of the caller's may need
    // it again. Workers never reach the dispatcher, nor write the hook.
    if (!is_worker) one_shot_error_hook = parallel_error_escape;
    longjmp(*own_point, n ? int(n) : int(ERR_INTERNAL));
}

void parallel_overflow_escape() {
    // Decided by this thread's own state: the shared hook may be cleared by
    // the caller's dispatcher while a worker is still inside its chunk.
    if (!in_chunk || !own_point) return;
    fp_flags_take();
    dq_status_take();
    // Straight to the chunk's recovery point: nothing shared is touched on the way.
    longjmp(*own_point, int(error_code_parallel_abandon));
}

void parallel_run(parallel_job* job) {
    // A run inside a chunk (never made by the callers, but cheap to allow)
    // is that chunk's own work.
    if (run_active || in_chunk) {
        job->kernel(job);
        return;
    }
    unsigned limit = apl_max_threads < 1 ? 1u : unsigned(apl_max_threads);
    unsigned n = limit < MAX_RECORDS ? limit : MAX_RECORDS;
    set_up_records(n);
    if (set_up < n) n = set_up;
    split(job, n);

    run_active = true;
    unfinished.store(n - 1);
    next_record.store(int(n) - 1);
    if (n > 1) {
        generation.fetch_add(1);
        if (sleeping_workers.load()) futex_wake(&generation, int(n - 1));
    }
    saved_hook = one_shot_error_hook;
    own_point = &caller_point;
    caller_record = 0;
    if (int code = setjmp(caller_point); code == 0) {
        one_shot_error_hook = parallel_error_escape;
        in_chunk = 1;
        records[0].kernel(&records[0]);
    } else {
        records[caller_record].error = uint32_t(code);
        if (caller_record != 0) unfinished.fetch_sub(1);
    }
    // Records no worker has taken yet are the caller's too: a worker that
    // wakes late (a busy machine) never holds the run up.
    for (;;) {
        int k = next_record.fetch_sub(1);
        if (k < 1) break;
        caller_record = k;
        records[k].kernel(&records[k]);
        unfinished.fetch_sub(1);
    }
    in_chunk = 0;
    if (!watch(CALLER_WATCH_TICKS, [] { return unfinished.load(std::memory_order_acquire) == 0; })) {
        caller_asleep.store(1);
        for (uint32_t u; (u = unfinished.load()) != 0;) futex_wait(&unfinished, u);
        caller_asleep.store(0);
    }
    one_shot_error_hook = saved_hook;
    own_point = nullptr;
    run_active = false;

    // The workers' flags and decimal status become this thread's own, so the
    // caller's usual checks see them.
    uint32_t flags = 0, status = 0;
    for (unsigned i = 1; i < n; i++) {
        flags |= records[i].exception;
        status |= records[i].spare;
    }
    if (flags) _mm_setcsr(_mm_getcsr() | (flags & 0x0D));
    if (status) dq_context()->status |= status;
    for (unsigned i = 0; i < n; i++) {
        uint32_t code = records[i].error;
        if (code == 0) continue;
        if (code == error_code_parallel_abandon) scalar_overflow_restart();
        signal_error(code, 0, 0, "parallel", 356);
    }
}

void parallel_event_hook(int type) {
    if (type == 4) set_up = 0;
}

// ---- I-beams ----
static void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

void parallel_threads_ibeam() {
    acc_init(&right_accessor, &Rarg.pocket, 0);
    if (right_accessor.rank == 1 && right_accessor.count == 0) {
        set_result(scalar_int_array(int32_t(processor_count)));
        return;
    }
    acc_set_target(&right_accessor, &Rarg.pocket, ET_INT32, 0);
    if (right_accessor.count > 1) right_accessor.routine(&right_accessor);
    int32_t v = right_accessor.value.i32;
    if (v < 1) signal_error(ERR_DOMAIN, 0, 0, "parallel", 395);
    int32_t previous = apl_max_threads;
    apl_max_threads = v;
    set_result(scalar_int_array(previous));
}

void parallel_threshold_ibeam() {
    acc_init(&right_accessor, &Rarg.pocket, 0);
    acc_set_target(&right_accessor, &Rarg.pocket, ET_FLOAT64, 0);
    if (right_accessor.count > 1) right_accessor.routine(&right_accessor);
    double x = right_accessor.value.f64;
    uint64_t u = 0;
    if (!(x >= 1) || float_to_unsigned64(x, &u) != 0 || double(u) != x)
        signal_error(ERR_DOMAIN, 0, 0, "parallel", 413);
    uint64_t previous = parallel_threshold;
    parallel_threshold = u;
    apl_min_parallel = u > 2147483647 ? 2147483647 : int(u);
    set_result(float_scalar(double(previous)));
}

static const bool parallel_ibeams_installed =
    (ibeam_install(1111, parallel_threads_ibeam), ibeam_install(1112, parallel_threshold_ibeam), true);
