// Allocation, release and accessor reading: the paths every primitive runs.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "pocket.h"
#include "root.h"
#include "heap.h"
#include "accessor.h"

namespace {


void BM_AllocReleaseScalar(benchmark::State& st) {
    bench_workspace();
    for (auto _ : st) {
        word w = as_word(float_scalar(1.5));
        release_slot(&w);
    }
}
BENCHMARK(BM_AllocReleaseScalar);

void BM_AllocReleaseVector(benchmark::State& st) {
    bench_workspace();
    uint64_t n = uint64_t(st.range(0));
    for (auto _ : st) {
        word w = as_word(pocket_alloc(ET_INT32, 1, n));
        release_slot(&w);
    }
}
BENCHMARK(BM_AllocReleaseVector)->Arg(1)->Arg(100)->Arg(10000);

// Many live blocks of mixed sizes freed out of order: the next-fit walk and
// the lazy coalescing carry the cost here.
void BM_MixedChurn(benchmark::State& st) {
    bench_workspace();
    constexpr int live = 1024;
    static word slots[live];
    unsigned seed = 1;
    for (auto _ : st) {
        for (int i = 0; i < live; i++) {
            seed = seed * 1103515245u + 12345u;
            if (slots[i]) release_slot(&slots[i]);
            slots[i] = as_word(pocket_alloc(ET_FLOAT64, 1, (seed >> 16) % 200));
        }
    }
    for (auto& s : slots) if (s) release_slot(&s);
    st.SetItemsProcessed(st.iterations() * live);
}
BENCHMARK(BM_MixedChurn);

// Reading int32 data as float64 through the right-argument accessor.
void BM_AccessorRead(benchmark::State& st) {
    bench_workspace();
    uint64_t n = 1000000;
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t(i);
    Rarg.pocket = as_word(p);
    for (auto _ : st) {
        acc_init_target(&right_accessor, &Rarg.pocket, ET_FLOAT64);
        double sum = 0;
        for (uint64_t i = 0; i < n; i++) {
            right_accessor.routine(&right_accessor);
            sum += right_accessor.value.f64;
        }
        benchmark::DoNotOptimize(sum);
    }
    release_register(Rarg);
    st.SetItemsProcessed(st.iterations() * int64_t(n));
}
BENCHMARK(BM_AccessorRead);

}  // namespace
