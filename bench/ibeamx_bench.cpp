// The tuning kernels of the extended I-beams that stand beside numpy: the
// counting sort and grade (9086, 9087) and the hash kernel (9062, mode 0) on
// 1e6 int32 values taking 1000 distinct values, and the Boolean running sum
// (9014) on 1e7 random bits.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "ibeamx.h"

namespace {

constexpr uint64_t M1 = 1000000, M10 = 10000000;

// 1e6 random values from 0 to 999 (numpy draws its own of the same range).
pocket* thousand_values() {
    pocket* p = pocket_alloc(ET_INT32, 1, M1);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    uint64_t s = 88172645463325252ull;
    for (uint64_t i = 0; i < M1; i++) d[i] = int32_t(bench_random(s) % 1000);
    return p;
}

template <class F> void run(benchmark::State& st, pocket* (*make)(), bool mode_zero, F kernel) {
    bench_workspace();
    temps_node a, l;
    temps_push(&a, make());
    temps_push(&l, add_ref(shared_zero()));
    for (auto _ : st)
        if (!run_once(st, mode_zero ? &l : nullptr, &a, kernel)) break;
    temps_pop(&l);
    release_slot(&l.pocket);
    temps_pop(&a);
    release_slot(&a.pocket);
}

pocket* bits() { return bench_random_bits(M10, 88172645463325252ull); }

void BM_IbeamCountingSort_1e6(benchmark::State& st) { run(st, thousand_values, false, kx_counting_sort); }
void BM_IbeamCountingGrade_1e6(benchmark::State& st) { run(st, thousand_values, false, kx_counting_grade); }
void BM_IbeamHashIndex_1e6(benchmark::State& st) { run(st, thousand_values, true, kx_hash_int32); }
void BM_IbeamBoolRunningSum_1e7(benchmark::State& st) { run(st, bits, false, kx_bool_running_sum); }

BENCHMARK(BM_IbeamCountingSort_1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IbeamCountingGrade_1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IbeamHashIndex_1e6)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_IbeamBoolRunningSum_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
