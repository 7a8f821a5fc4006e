// Element-wise work split over the worker threads: + − × ÷ ⌈ = on two
// 1e7-element float64 vectors with one thread and with one per processor, a
// call just below and just at the split limit, and the machine's own memory
// bandwidth for the same three streams (plain threads, no interpreter).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <unistd.h>
#include <cstdlib>
#include <thread>
#include <vector>
#include "arith_direct.h"
#include "startup.h"
#include "tokens.h"

namespace {

int processors() {
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? int(n) : 1;
}

// One thread and one per processor; BENCH_THREADS adds another count (a
// small machine's, say, under taskset).
void thread_counts(benchmark::internal::Benchmark* b) {
    b->ArgName("threads");
    b->Arg(1);
    if (processors() > 1) b->Arg(processors());
    if (const char* extra = getenv("BENCH_THREADS"))
        if (int n = atoi(extra); n > 1 && n != processors()) b->Arg(n);
}

pocket* floats(uint64_t n, uint64_t seed) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    p->w[0] = n;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = double((i * seed) % 1000 + 1) * 0.25;
    return p;
}

void split_run(benchmark::State& st, unsigned code, uint64_t n) {
    bench_workspace();
    int saved = apl_max_threads;
    apl_max_threads = int(st.range(0));
    temps_node a, b;
    temps_push(&a, floats(n, 7));
    temps_push(&b, floats(n, 13));
    for (auto _ : st) {
        PFUNCTION = code;
        bool ok = run_once(st, &a, &b, [code] {
            if (code == TK_UPSTILE) scalar_dyadic_handler();
            else scalarscalar_entry();
        });
        if (!ok) break;
    }
    temps_pop(&b);
    temps_pop(&a);
    release_slot(&b.pocket);
    release_slot(&a.pocket);
    apl_max_threads = saved;
    st.SetItemsProcessed(st.iterations() * int64_t(n));
}

constexpr uint64_t M10 = 10000000;

#define SPLIT_BENCH(NAME, CODE, N)                                                              \
    void BM_##NAME(benchmark::State& st) { split_run(st, CODE, N); }                            \
    BENCHMARK(BM_##NAME)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();

SPLIT_BENCH(SplitPlusFloat_1e7, TK_PLUS, M10)
SPLIT_BENCH(SplitMinusFloat_1e7, TK_MINUS, M10)
SPLIT_BENCH(SplitTimesFloat_1e7, TK_TIMES, M10)
SPLIT_BENCH(SplitDivideFloat_1e7, TK_DIVIDE, M10)
SPLIT_BENCH(SplitMaxFloat_1e7, TK_UPSTILE, M10)
SPLIT_BENCH(SplitEqualFloat_1e7, TK_EQUAL, M10)

// The smallest split call against the largest unsplit one.
void BM_SplitPlusFloat_AtLimit(benchmark::State& st) { split_run(st, TK_PLUS, PARALLEL_THRESHOLD_DEFAULT); }
void BM_SplitPlusFloat_BelowLimit(benchmark::State& st) { split_run(st, TK_PLUS, PARALLEL_THRESHOLD_DEFAULT - 1); }
BENCHMARK(BM_SplitPlusFloat_AtLimit)->Apply(thread_counts)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_SplitPlusFloat_BelowLimit)->Apply(thread_counts)->Unit(benchmark::kMicrosecond)->UseRealTime();

// c = a + b over 1e7 doubles on plain threads, each its contiguous share:
// the bandwidth the split loops are measured against (three streams).
void BM_MemoryBandwidth(benchmark::State& st) {
    const uint64_t n = M10;
    const int t = int(st.range(0));
    std::vector<double> a(n, 1.5), b(n, 2.5), c(n, 0.0);
    auto part = [&](int k) {
        uint64_t from = n * uint64_t(k) / uint64_t(t), to = n * uint64_t(k + 1) / uint64_t(t);
        for (uint64_t i = from; i < to; i++) c[i] = a[i] + b[i];
    };
    for (auto _ : st) {
        std::vector<std::thread> workers;
        for (int k = 1; k < t; k++) workers.emplace_back(part, k);
        part(0);
        for (auto& w : workers) w.join();
        benchmark::DoNotOptimize(c.data());
    }
    st.SetBytesProcessed(st.iterations() * int64_t(3 * n * sizeof(double)));
}
BENCHMARK(BM_MemoryBandwidth)->Apply(thread_counts)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
