// Parallel execution and the floating-point helpers: the split of a job into
// chunks, errors, overflow restarts and exception flags of a chunk handed to
// the caller, the thread-limit I-beams, and the flag taking and rounding.
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>
#include <xmmintrin.h>
#include <cstring>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>
#include "arith.h"
#include "arith_direct.h"
#include "cpufeatures.h"
#include "fpstatus.h"
#include "parallel.h"
#include "startup.h"
#include "tokens.h"
#include "test_support.h"

namespace parallel_test {

namespace {

const bool probed = (processor_features_probe(), true);

struct limit_scope {
    int saved = apl_max_threads;
    explicit limit_scope(int n) { apl_max_threads = n; }
    ~limit_scope() { apl_max_threads = saved; }
};

// Each chunk adds one to its elements, and counts itself.
std::atomic<int> chunk_calls;
void add_one(parallel_job* j) {
    const double* l = static_cast<const double*>(j->left);
    double* z = static_cast<double*>(j->result);
    for (uint64_t i = 0; i < j->count; i++) z[i] += l[i] + 1;
    chunk_calls++;
}

// Every element is done exactly once, whatever the thread count; one thread
// does the job in one piece.
TEST(Parallel, ChunksCoverTheJobOnWholeWords) {
    for (int threads : {1, 3, 4, 100}) {
        limit_scope s(threads);
        std::vector<double> l(100000), z(100000, 0);
        for (size_t i = 0; i < l.size(); i++) l[i] = double(i);
        parallel_job job{add_one, l.data(), 64, l.data(), 64, z.data(), 64, l.size(), 0, 0, 0, 0};
        chunk_calls = 0;
        parallel_run(&job);
        if (threads == 1) EXPECT_EQ(chunk_calls, 1);
        else EXPECT_GE(chunk_calls, threads > 64 ? 64 : threads);
        for (size_t i = 0; i < z.size(); i++) ASSERT_EQ(z[i], double(i) + 1) << threads << " " << i;
    }
}

// Boolean results: chunk boundaries fall on whole 64-bit words of the result.
std::atomic<uint64_t> last_count;
void set_bits(parallel_job* j) {
    uint8_t* z = static_cast<uint8_t*>(j->result);
    for (uint64_t i = 0; i < j->count; i++) z[i / 8] |= uint8_t(0x80 >> (i % 8));
    if (j->count % 64 == 0 || j->count > 320) last_count = j->count;
}

TEST(Parallel, BooleanChunksKeepWholeWords) {
    limit_scope s(3);
    std::vector<double> l(1000);
    std::vector<uint8_t> z(128, 0);
    parallel_job job{set_bits, l.data(), 64, l.data(), 64, z.data(), 1, 1000, 0, 0, 0, 0};
    parallel_run(&job);
    for (int i = 0; i < 125; i++) EXPECT_EQ(z[i], 0xFF) << i;
    EXPECT_EQ(z[125], 0);
}

// Errors: a chunk on a worker that signals, and one that overflows.
void fail_on_last_worker(parallel_job* j) {
    if (j->count && static_cast<const double*>(j->left)[0] == 0) parallel_error_escape(ERR_DOMAIN);
}
void overflow_on_first_chunk(parallel_job* j) {
    if (static_cast<const double*>(j->left)[0] == 0) {
        parallel_overflow_escape();
        ADD_FAILURE() << "the escape returned inside a run";
    }
}
void raise_flags(parallel_job* j) {
    volatile double big = 1e308;
    if (static_cast<const double*>(j->left)[0] == 0) big = big * big;
}

TEST(Parallel, ChunkErrorsReachTheCaller) {
    test_support::fresh_workspace();
    limit_scope s(4);
    std::vector<double> l(4096);
    for (size_t i = 0; i < l.size(); i++) l[i] = double(i);
    parallel_job job{fail_on_last_worker, l.data(), 64, l.data(), 64, l.data(), 64, l.size(), 0, 0, 0, 0};
    error_hook_fn before = one_shot_error_hook;
    EXPECT_SIGNAL(ERR_DOMAIN, parallel_run(&job));
    EXPECT_EQ(one_shot_error_hook, before);

    job.kernel = overflow_on_first_chunk;
    volatile int restarted = 0;
    if (fast_setjmp(overflow_restart_point) == 0)
        parallel_run(&job);
    else
        restarted = 1;
    EXPECT_EQ(restarted, 1);
    EXPECT_EQ(one_shot_error_hook, before);
    // Outside a run the escape does nothing.
    parallel_overflow_escape();

    // A worker's overflow flag becomes the caller's.
    fp_flags_take();
    job.kernel = raise_flags;
    parallel_run(&job);
    EXPECT_EQ(fp_flags_take(), 8u);
}

// Runs back to back, with the limit going up and down between them: every
// run finishes (no wake-up is lost) and every element is written once.
TEST(Parallel, RunsInARowWithChangingLimitsAllFinish) {
    std::vector<double> l(5000), z(5000);
    for (size_t i = 0; i < l.size(); i++) l[i] = double(i);
    const int limits[] = {8, 2, 5, 1, 64, 3};
    for (int run = 0; run < 3000; run++) {
        limit_scope s(limits[run % 6]);
        uint64_t n = 64 + uint64_t(run) % 4900;
        std::fill(z.begin(), z.end(), 0.0);
        parallel_job job{add_one, l.data(), 64, l.data(), 64, z.data(), 64, n, 0, 0, 0, 0};
        parallel_run(&job);
        ASSERT_EQ(z[0], 1) << run;
        ASSERT_EQ(z[n - 1], double(n)) << run;
        ASSERT_EQ(z[n / 2], double(n / 2 + 1)) << run;
    }
}

// A worker's overflow must leave its chunk even while the caller's error
// dispatcher has the shared hook cleared: the escape goes by the thread's
// own state, never back into the restart on a worker thread.
std::atomic<int> escaping, escape_returned;
pthread_t caller_thread;
void escape_while_hook_cleared(parallel_job* j) {
    if (pthread_equal(pthread_self(), caller_thread)) {
        if (j->count == 0) return;
        error_hook_fn hook = one_shot_error_hook;
        one_shot_error_hook = nullptr;
        for (int i = 0; i < 2000 && escaping == 0; i++) usleep(100);
        usleep(2000);
        one_shot_error_hook = hook;
        return;
    }
    escaping++;
    parallel_overflow_escape();
    escape_returned++;
}

TEST(Parallel, AWorkerOverflowLeavesItsChunkWhileTheHookIsCleared) {
    limit_scope s(4);
    caller_thread = pthread_self();
    std::vector<double> l(4096);
    escaping = escape_returned = 0;
    parallel_job job{escape_while_hook_cleared, l.data(), 64, l.data(), 64, l.data(), 64, l.size(), 3, 0, 0, 0};
    volatile int restarted = 0;
    if (fast_setjmp(overflow_restart_point) == 0)
        parallel_run(&job);
    else
        restarted = 1;
    EXPECT_EQ(restarted, 1);
    EXPECT_GE(escaping, 1);
    EXPECT_EQ(escape_returned, 0);
}

// An error signalled in a chunk of the caller's reaches the caller only
// after every chunk a worker started is done, and the next run starts afresh.
// Workers hold their chunk until the caller has failed, so on a busy machine
// they cannot take every chunk before the caller gets one.
std::atomic<int> slow_entered, slow_started, slow_done, caller_signals;
// Tuned: the waits end on the other side's sign; this cap (60 s in 100 us
// turns) only keeps a broken run from hanging, and must outlast any pause a
// loaded machine gives a thread.
constexpr int WAIT_CAP_TURNS = 600000;
void caller_fails_workers_slow(parallel_job*) {
    if (pthread_equal(pthread_self(), caller_thread)) {
        if (caller_signals++ == 0) {
            for (int i = 0; i < WAIT_CAP_TURNS && slow_entered == 0; i++) usleep(100);
            signal_error(ERR_DOMAIN, 0, 0, "parallel_test", 1);
        }
    } else {
        slow_entered++;
        for (int i = 0; i < WAIT_CAP_TURNS && caller_signals == 0; i++) usleep(100);
    }
    slow_started++;
    usleep(20000);
    slow_done++;
}

TEST(Parallel, AnErrorInTheCallersChunkWaitsForTheWorkers) {
    limit_scope s(4);
    caller_thread = pthread_self();
    std::vector<double> l(4096);
    slow_entered = slow_started = slow_done = caller_signals = 0;
    parallel_job job{caller_fails_workers_slow, l.data(), 64, l.data(), 64, l.data(), 64, l.size(), 0, 0, 0, 0};
    EXPECT_SIGNAL(ERR_DOMAIN, parallel_run(&job));
    EXPECT_GE(slow_started, 1);
    EXPECT_EQ(slow_done, slow_started) << "the error came before the workers were done";
    std::vector<double> z(l.size());
    for (size_t i = 0; i < l.size(); i++) l[i] = double(i);
    parallel_job next{add_one, l.data(), 64, l.data(), 64, z.data(), 64, l.size(), 0, 0, 0, 0};
    parallel_run(&next);
    EXPECT_EQ(z[0], 1);
    EXPECT_EQ(z[4095], 4096);
}

// The hand-written float64 kernels on two arrays: an overflow in any slice
// is the DOMAIN ERROR of the whole call, and the elements are those of the
// unsplit call. Many slices on few cores make the caller take some of the
// workers' slices after its own.
TEST(Parallel, KernelOverflowFromAnySliceIsSeen) {
    test_support::fresh_workspace();
    scalar_tables_init();
    const uint64_t n = 1003;
    auto call = [](unsigned code, const std::vector<double>& l, const std::vector<double>& r) {
        auto make = [](const std::vector<double>& v) {
            pocket* p = pocket_alloc(ET_FLOAT64, 1, v.size());
            p->w[0] = v.size();
            memcpy(pocket_data(p), v.data(), v.size() * sizeof(double));
            return p;
        };
        release_register(Rslt);
        test_support::put(REG_LARG, make(l));
        test_support::put(REG_RARG, make(r));
        PFUNCTION = code;
        return test_support::signalled([] { dyadic_scalar_apply(); });
    };
    std::vector<double> l(n), r(n);
    for (uint64_t i = 0; i < n; i++) l[i] = 1 + double(i % 17), r[i] = 0.5 + double(i % 13);
    ASSERT_EQ(call(TK_TIMES, l, r), 0u);
    std::vector<double> serial = test_support::values(test_support::R());
    for (int threads : {4, 64}) {
        limit_scope s(threads);
        parallel_threshold = 64;
        for (int rep = 0; rep < 20; rep++) {
            ASSERT_EQ(call(TK_TIMES, l, r), 0u);
            ASSERT_EQ(test_support::values(test_support::R()), serial);
            for (uint64_t at : {uint64_t(0), uint64_t(100), uint64_t(511), uint64_t(n - 1)}) {
                std::vector<double> big = l;
                big[at] = 1e300;
                fp_flags_take();
                EXPECT_EQ(call(TK_TIMES, big, big), uint32_t(ERR_DOMAIN)) << threads << " " << at;
                EXPECT_EQ(fp_flags_take() & 8, 0u) << "the overflow flag is left clear";
            }
        }
        parallel_threshold = PARALLEL_THRESHOLD_DEFAULT;
    }
    release_register(Rslt);
}

TEST(Parallel, IBeamsSetTheLimits) {
    test_support::fresh_workspace();
    limit_scope s(2);
    uint64_t threshold = parallel_threshold;
    auto call = [](void (*f)(), pocket* arg) {
        release_register(Rarg);
        Rarg.pocket = as_word(arg);
        f();
        release_register(Rarg);
    };
    call(parallel_threads_ibeam, pocket_alloc(ET_INT8, 1, 0));
    EXPECT_EQ(test_support::values(test_support::R())[0], double(processor_count));
    call(parallel_threads_ibeam, scalar_int_array(100));
    EXPECT_EQ(test_support::values(test_support::R())[0], 2);
    EXPECT_EQ(apl_max_threads, 100);
    EXPECT_SIGNAL(ERR_DOMAIN, call(parallel_threads_ibeam, scalar_int_array(0)));
    call(parallel_threshold_ibeam, scalar_int_array(5000));
    EXPECT_EQ(test_support::values(test_support::R())[0], double(threshold));
    EXPECT_EQ(parallel_threshold, 5000u);
    EXPECT_SIGNAL(ERR_DOMAIN, call(parallel_threshold_ibeam, float_scalar(2.5)));
    EXPECT_SIGNAL(ERR_DOMAIN, call(parallel_threshold_ibeam, pocket_alloc(ET_INT8, 1, 0)));
    parallel_threshold = threshold;
    release_register(Rslt);
}

TEST(FpStatus, FlagsAreTakenOnceAndOnlyTheThree) {
    fp_flags_take();
    volatile double big = 1e308, zero = 0, one = 1, tiny = 1e-308;
    volatile double r = big * 10;
    EXPECT_EQ(fp_flags_take(), 8u);
    EXPECT_EQ(fp_flags_take(), 0u);
    r = zero / zero;
    EXPECT_EQ(fp_flags_take(), 1u);
    r = one / zero;
    EXPECT_EQ(fp_flags_take(), 4u);
    r = tiny * tiny;
    EXPECT_EQ(fp_flags_take(), 0u);
    EXPECT_NE(_mm_getcsr() & 0x10, 0u) << "underflow stays set";
    (void)r;
}

TEST(FpStatus, Rounding) {
    struct {
        double x, nearest_even, nearest_up, floor, ceil;
    } rows[] = {
        {2.5, 2, 3, 2, 3},
        {-2.5, -2, -2, -3, -2},
        {-0.5, -0.0, 0, -1, -0.0},
        {0.49999999999999994, 0, 0, 0, 1},
        {4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0, 4503599627370497.0},
    };
    for (auto& t : rows) {
        double n = round_nearest(t.x);
        EXPECT_EQ(n, cpu_has_sse41() ? t.nearest_even : t.nearest_up) << t.x;
        EXPECT_EQ(round_floor(t.x), t.floor) << t.x;
        EXPECT_EQ(round_ceil(t.x), t.ceil) << t.x;
    }
    EXPECT_TRUE(std::signbit(round_ceil(-0.5)));
}

TEST(FpStatus, X87StateRoundTrips) {
    uint16_t cw = 0x027F, got = 0;  // 53-bit precision
    __asm__ __volatile__("fldcw %0" : : "m"(cw));
    fpu_state_save();
    __asm__ __volatile__("fnstcw %0" : "=m"(got));
    EXPECT_EQ(got, 0x037F) << "saving leaves the unit at its defaults";
    fpu_state_restore();
    __asm__ __volatile__("fnstcw %0" : "=m"(got));
    EXPECT_EQ(got, 0x027F);
    uint16_t def = 0x037F;
    __asm__ __volatile__("fldcw %0" : : "m"(def));
}

}  // namespace

}  // namespace parallel_test
