// Parallel execution: worker threads started lazily and kept for the process,
// one job split into chunks on whole 64-bit words of its narrowest operand,
// and every error, overflow restart and exception of a chunk handed back to
// the interpreter thread after all chunks have finished.
#include "parallel.h"
#include <pthread.h>
#include <semaphore.h>
#include <xmmintrin.h>
#include <cerrno>
#include <csignal>
#include <csetjmp>
#include <cstring>
#include <new>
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

// A worker's wake semaphore lives apart from its record: a forgotten worker
// keeps waiting on its own, and a new one never reuses it.
struct worker_record {
    sem_t* wake;
    parallel_job job;
};

worker_record records[MAX_RECORDS];
unsigned set_up = 0;
sem_t* done = nullptr;
jmp_buf caller_point;
error_hook_fn saved_hook;
// Each participating thread's own recovery point, and whether it runs a chunk
// as a worker.
thread_local jmp_buf* own_point = nullptr;
thread_local int in_worker_chunk = 0;

sem_t* semaphore_new() {
    sem_t* s = new (std::nothrow) sem_t;
    if (!s) return nullptr;
    if (sem_init(s, 0, 0) != 0) {
        delete s;
        return nullptr;
    }
    return s;
}

void post(sem_t* s) {
    while (sem_post(s) != 0) {
    }
}
void wait(sem_t* s) {
    while (sem_wait(s) != 0) {
    }
}

// Floating-point flags and decimal status of this thread's chunk, taken and cleared.
void take_exceptions(parallel_job* job) {
    job->exception |= fp_flags_take();
    job->spare |= dq_status_take();
}

void* worker_loop(void* arg) {
    worker_record* r = static_cast<worker_record*>(arg);
    sem_t* wake = r->wake;
    jmp_buf point;
    own_point = &point;
    for (;;) {
        wait(wake);
        fp_flags_take();
        dq_status_take();
        in_worker_chunk = 1;
        if (int code = setjmp(point); code == 0)
            r->job.kernel(&r->job);
        else
            r->job.error = uint32_t(code);
        in_worker_chunk = 0;
        take_exceptions(&r->job);
        post(done);
    }
    return nullptr;
}

// Starts the workers of records [set_up, n); stops at the first that cannot
// be started, so a run never waits for a chunk no thread will do.
void set_up_records(unsigned n) {
    if (set_up == 0) {
        memset(records, 0, sizeof records);
        if (!done && !(done = semaphore_new())) system_error(710);
        set_up = 1;
    }
    while (set_up < n) {
        worker_record* r = &records[set_up];
        if (!r->wake && !(r->wake = semaphore_new())) system_error(710);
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
        int failed = pthread_create(&t, &attr, worker_loop, r);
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
        parallel_job& c = records[i].job;
        uint64_t v = uint64_t(n - 1 - i) * g;
        c = *job;
        c.left = advance(job->left, job->left_bits, v);
        c.right = advance(job->right, job->right_bits, v);
        c.result = const_cast<uint8_t*>(advance(job->result, job->result_bits, v));
        c.count = g;
        c.error = c.exception = c.spare = 0;
    }
    records[0].job.count = job->count - uint64_t(n - 1) * g;
}

}  // namespace

int parallel_in_worker() { return in_worker_chunk; }
unsigned parallel_records_set_up() { return set_up; }

void parallel_error_escape(uint32_t n) {
    // The dispatcher cleared the hook: other chunks still failing need it.
    one_shot_error_hook = parallel_error_escape;
    longjmp(*own_point, n ? int(n) : int(ERR_INTERNAL));
}

void parallel_overflow_escape() {
    if (one_shot_error_hook != parallel_error_escape || !own_point) return;
    fp_flags_take();
    dq_status_take();
    // Straight to the chunk's recovery point: nothing shared is touched on the way.
    longjmp(*own_point, int(error_code_parallel_abandon));
}

void parallel_run(parallel_job* job) {
    unsigned limit = apl_max_threads < 1 ? 1u : unsigned(apl_max_threads);
    unsigned n = limit < MAX_RECORDS ? limit : MAX_RECORDS;
    set_up_records(n);
    if (set_up < n) n = set_up;
    split(job, n);

    volatile unsigned workers = n - 1;
    saved_hook = one_shot_error_hook;
    own_point = &caller_point;
    if (int code = setjmp(caller_point); code == 0) {
        one_shot_error_hook = parallel_error_escape;
        for (unsigned i = workers; i >= 1; i--) post(records[i].wake);
        records[0].job.kernel(&records[0].job);
    } else {
        records[0].job.error = uint32_t(code);
    }
    for (unsigned i = 0; i < workers; i++) wait(done);
    one_shot_error_hook = saved_hook;
    own_point = nullptr;

    // The workers' flags and decimal status become this thread's own, so the
    // caller's usual checks see them.
    uint32_t flags = 0, status = 0;
    for (unsigned i = 1; i <= workers; i++) {
        flags |= records[i].job.exception;
        status |= records[i].job.spare;
    }
    if (flags) _mm_setcsr(_mm_getcsr() | (flags & 0x0D));
    if (status) dq_context()->status |= status;
    for (unsigned i = 0; i <= workers; i++) {
        uint32_t code = records[i].job.error;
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
