// Grade up of 1e6-item vectors on the registers, one thread per processor: random float64 (radix on
// 8-byte keys) and integers 0..999 (counting).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include <cstring>
#include "grade.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "startup.h"
#include <thread>

namespace {

// Both benchmarks go through grade_up_of, which builds one argument, holds it in a temps node and
// times grade_up_handler on it through run_once. The generators start from fixed seeds, so every
// run grades the same data. The thread limit is changed for the run and restored afterwards.
constexpr uint64_t grade_n = 1000000;

pocket* random_floats(uint64_t n) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    double* d = static_cast<double*>(pocket_data(p));
    uint64_t s = 88172645463325252ull;
    // The top 53 bits divided by 2 to the power 53 give an exact double from 0 up to but not
    // including 1.
    for (uint64_t i = 0; i < n; i++) d[i] = double(bench_random(s) >> 11) / 9007199254740992.0;
    return p;
}

pocket* random_small_ints(uint64_t n) {
    pocket* p = pocket_alloc(ET_INT16, 1, n);
    int16_t* d = static_cast<int16_t*>(pocket_data(p));
    uint64_t s = 2463534242ull;
    for (uint64_t i = 0; i < n; i++) d[i] = int16_t(bench_random(s) % 1000);
    return p;
}

template <class Make> void grade_up_of(benchmark::State& st, Make make) {
    // Must precede the saving of apl_max_threads, because its first call sets that variable.
    bench_workspace();
    // the interpreter's default: one thread per processor
    int saved_threads = apl_max_threads;
    apl_max_threads = int(std::thread::hardware_concurrency());
    temps_node x;
    temps_push(&x, make(grade_n));
    for (auto _ : st) {
        if (!run_once(st, nullptr, &x, [] { grade_up_handler(); })) break;
    }
    // An error only breaks the loop, so the argument and the thread limit are still put back.
    temps_pop(&x);
    release_slot(&x.pocket);
    apl_max_threads = saved_threads;
    st.SetItemsProcessed(st.iterations() * int64_t(grade_n));
}

void BM_GradeUpFloat_1e6(benchmark::State& st) { grade_up_of(st, random_floats); }
BENCHMARK(BM_GradeUpFloat_1e6)->Unit(benchmark::kMillisecond);

void BM_GradeUpInt1000_1e6(benchmark::State& st) { grade_up_of(st, random_small_ints); }
BENCHMARK(BM_GradeUpInt1000_1e6)->Unit(benchmark::kMillisecond);

}  // namespace
