// Parallel execution: worker threads started once and kept for the process,
// waiting between runs; one job cut into chunks on whole 64-bit words of its
// narrowest operand, taken by whichever thread is free (the caller first, from
// the end); and every error, overflow restart and exception of a chunk handed
// back to the interpreter thread after all chunks have finished.
#include "parallel.h"
#include <linux/futex.h>
#include <pthread.h>
#include <sched.h>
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

constexpr unsigned MAX_THREADS = 64;
// Tuned: chunks per thread. A thread the system holds back (a busy or small
// machine) then delays the run by one short chunk at most, while the others,
// the caller included, take the rest.
constexpr uint64_t CHUNKS_PER_THREAD = 4;
// Tuned, in time-stamp ticks (about 40 and 200 microseconds): how long an
// idle worker watches for the next run before it sleeps, and how long the
// caller watches for the last chunks before it sleeps. Back-to-back
// primitives then never pay for a wake-up; a worker left idle costs nothing.
constexpr uint64_t WORKER_WATCH_TICKS = 100000;
constexpr uint64_t CALLER_WATCH_TICKS = 500000;

// The run's job and its cut: chunks 1 … m−1 of g elements from the front,
// chunk 0 (the first taken, by the caller) the rest at the end.
parallel_job run_job;
uint64_t chunk_length;
unsigned set_up = 0;  // threads started, plus the caller
// Bumped once a run is ready: the word the idle workers sleep on.
std::atomic<uint32_t> generation{0};
std::atomic<uint32_t> sleeping_workers{0};
// Chunks handed out: the chunk count in the high half, the next chunk in the
// low half. A taker learns from the one word whether its chunk exists, and a
// chunk it took keeps the run (and the job it reads) alive until it is done.
std::atomic<uint64_t> chunk_claims{0};
// Chunks not finished yet: the word the caller sleeps on.
std::atomic<uint32_t> unfinished{0};
std::atomic<uint32_t> caller_asleep{0};
// The failing chunk nearest the end (lowest number) and its error, as
// (chunk << 32 | error); all ones when none failed.
std::atomic<uint64_t> failure{~uint64_t(0)};
// Floating-point flags and decimal status the workers' chunks raised.
std::atomic<uint32_t> worker_flags{0}, worker_status{0};
bool run_active = false;
jmp_buf caller_point;
error_hook_fn saved_hook;
// Each participating thread's own recovery point, whether it is inside a
// chunk, and which chunk (for the recovery point).
thread_local jmp_buf* own_point = nullptr;
thread_local int in_chunk = 0;
thread_local int is_worker = 0;
thread_local volatile uint32_t current_chunk = 0;

long futex(std::atomic<uint32_t>* word, int op, uint32_t value) {
    return syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), op, value, nullptr, nullptr, 0);
}
void futex_wait(std::atomic<uint32_t>* word, uint32_t value) { futex(word, FUTEX_WAIT_PRIVATE, value); }
void futex_wake(std::atomic<uint32_t>* word, int count) { futex(word, FUTEX_WAKE_PRIVATE, uint32_t(count)); }

// Watches until pred() holds or the time is up; answers pred(). It yields
// now and then, so a thread it shares a processor with is not held up.
template <class P> bool watch(uint64_t ticks, P pred) {
    uint64_t until = __rdtsc() + ticks;
    for (;;) {
        for (int i = 0; i < 32; i++) {
            if (pred()) return true;
            _mm_pause();
        }
        if (__rdtsc() > until) return pred();
        sched_yield();
    }
}

inline const uint8_t* advance(const void* p, uint64_t bits, uint64_t v) {
    return static_cast<const uint8_t*>(p) + (bits == 1 ? v / 8 : v * (bits / 8));
}

// The job record of chunk k of m.
void chunk_job(uint32_t k, uint32_t m, parallel_job* c) {
    const parallel_job& job = run_job;
    uint64_t g = chunk_length;
    uint64_t v = k == 0 ? uint64_t(m - 1) * g : uint64_t(m - 1 - k) * g;
    *c = job;
    c->left = advance(job.left, job.left_bits, v);
    c->right = advance(job.right, job.right_bits, v);
    c->result = const_cast<uint8_t*>(advance(job.result, job.result_bits, v));
    c->count = k == 0 ? job.count - v : g;
    c->error = c->exception = c->spare = 0;
}

// Chunks failing after one nearer the end need not run: that one's error wins.
inline bool worth_running(uint32_t k) { return (failure.load(std::memory_order_relaxed) >> 32) > k; }

void chunk_failed(uint32_t k, uint32_t code) {
    uint64_t mine = uint64_t(k) << 32 | code, seen = failure.load();
    while (mine < seen && !failure.compare_exchange_weak(seen, mine)) {
    }
}

void chunk_finished() {
    if (unfinished.fetch_sub(1) == 1 && caller_asleep.load()) futex_wake(&unfinished, 1);
}

// Takes the next chunk: its number, or false when none is left.
inline bool take_chunk(uint32_t* k, uint32_t* m) {
    uint64_t v = chunk_claims.fetch_add(1);
    *k = uint32_t(v);
    *m = uint32_t(v >> 32);
    return *k < *m;
}

// A worker takes chunks until none is left. Each starts with clean flags;
// what it raised is handed over before the chunk counts as finished.
void worker_takes_chunks(jmp_buf* point) {
    uint32_t k, m;
    while (take_chunk(&k, &m)) {
        current_chunk = k;
        if (worth_running(k)) {
            parallel_job c;
            chunk_job(k, m, &c);
            fp_flags_take();
            dq_status_take();
            in_chunk = 1;
            if (int code = setjmp(*point); code != 0) chunk_failed(current_chunk, uint32_t(code));
            else c.kernel(&c);
            in_chunk = 0;
            if (uint32_t f = fp_flags_take()) worker_flags.fetch_or(f);
            if (uint32_t s = dq_status_take()) worker_status.fetch_or(s);
        }
        chunk_finished();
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
        worker_takes_chunks(&point);
    }
    return nullptr;
}

// Starts worker threads until n threads are set up; stops at the first that
// cannot be started (the caller then takes more of the chunks).
void set_up_threads(unsigned n) {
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

// Chunks of g elements, whole words of the narrowest operand; the count of
// chunks m is the count of threads times CHUNKS_PER_THREAD, or as many as
// there are whole words. With one chunk the caller does the whole job.
uint32_t cut(const parallel_job* job, unsigned threads) {
    uint64_t e = job->left_bits;
    if (job->right_bits < e) e = job->right_bits;
    if (job->result_bits < e) e = job->result_bits;
    if (e == 0) e = 8;
    uint64_t most = e >= 64 ? job->count : job->count * e / 64;
    uint64_t m = threads == 1 ? 1 : threads * CHUNKS_PER_THREAD;
    if (m > most) m = most;
    if (m < 1) m = 1;
    uint64_t g = ((job->count * e / m) & ~uint64_t(63)) / e;
    if (g == 0) m = 1;
    run_job = *job;
    chunk_length = g;
    return uint32_t(m);
}

}  // namespace

int parallel_in_chunk() { return in_chunk; }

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
    unsigned n = limit < MAX_THREADS ? limit : MAX_THREADS;
    set_up_threads(n);
    if (set_up < n) n = set_up;
    uint32_t m = cut(job, n);

    run_active = true;
    failure.store(~uint64_t(0));
    unfinished.store(m);
    chunk_claims.store(uint64_t(m) << 32);  // publishes the job: chunk 0 is next
    if (m > 1) {
        generation.fetch_add(1);
        unsigned helpers = n - 1 < m - 1 ? n - 1 : m - 1;
        if (sleeping_workers.load()) futex_wake(&generation, int(helpers));
    }
    saved_hook = one_shot_error_hook;
    own_point = &caller_point;
    in_chunk = 1;
    if (int code = setjmp(caller_point); code != 0) {
        one_shot_error_hook = parallel_error_escape;
        chunk_failed(current_chunk, uint32_t(code));
        chunk_finished();
    } else {
        one_shot_error_hook = parallel_error_escape;
    }
    // The caller takes chunks like any worker (chunk 0 first, as it starts
    // before them): a worker that wakes late never holds the run up. Its
    // flags stay its own, where the run hands the workers' as well.
    for (uint32_t k, mm; take_chunk(&k, &mm);) {
        current_chunk = k;
        if (worth_running(k)) {
            parallel_job c;
            chunk_job(k, mm, &c);
            c.kernel(&c);
        }
        chunk_finished();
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
    if (uint32_t flags = worker_flags.exchange(0)) _mm_setcsr(_mm_getcsr() | (flags & 0x0D));
    if (uint32_t status = worker_status.exchange(0)) dq_context()->status |= status;
    uint64_t f = failure.load();
    if (f == ~uint64_t(0)) return;
    uint32_t code = uint32_t(f);
    if (code == error_code_parallel_abandon) scalar_overflow_restart();
    signal_error(code, 0, 0, "parallel", 356);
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
    set_result(float_scalar(double(previous)));
}

static const bool parallel_ibeams_installed =
    (ibeam_install(1111, parallel_threads_ibeam), ibeam_install(1112, parallel_threshold_ibeam), true);
