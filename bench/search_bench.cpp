// Index-of and membership of 1e6 int32 probes (half present) in 1e6 int32
// keys, with keys spread over 0..1e9 and with keys 0..1e6−1.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "pocket.h"
#include "root.h"
#include "startup.h"
#include <thread>
#include "search.h"

namespace {

constexpr uint64_t search_n = 1000000;          // keys, and probes
constexpr uint64_t spread_range = 1000000000;  // the spread keys lie below this

// Distinct keys: i×step+offset shuffled, so that probes can be drawn absent.
pocket* keys_vector(uint64_t step) {
    pocket* p = pocket_alloc(ET_INT32, 1, search_n);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < search_n; i++) d[i] = int32_t(i * step);
    uint64_t s = 88172645463325252ull;
    for (uint64_t i = search_n - 1; i > 0; i--) {
        uint64_t j = bench_random(s) % (i + 1);
        int32_t t = d[i];
        d[i] = d[j], d[j] = t;
    }
    return p;
}

// Half the probes are keys, half are not (odd offsets of spread keys, or
// values above the dense range).
pocket* probes_vector(uint64_t step) {
    pocket* p = pocket_alloc(ET_INT32, 1, search_n);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    uint64_t s = 2463534242ull;
    for (uint64_t i = 0; i < search_n; i++) {
        uint64_t k = bench_random(s) % search_n;
        bool present = bench_random(s) & 1;
        d[i] = int32_t(present ? k * step : step > 1 ? k * step + 1 : search_n + k);
    }
    return p;
}

template <void (*prim)(), uint64_t step, bool member>
void search_case(benchmark::State& st) {
    bench_workspace();
    // the interpreter's default: one thread per processor
    int saved_threads = apl_max_threads;
    apl_max_threads = int(std::thread::hardware_concurrency());
    temps_node k, p;
    temps_push(&k, keys_vector(step));
    temps_push(&p, probes_vector(step));
    for (auto _ : st) {
        bool ok = member ? run_once(st, &p, &k, prim) : run_once(st, &k, &p, prim);
        if (!ok) break;
    }
    temps_pop(&p);
    temps_pop(&k);
    release_slot(&p.pocket);
    release_slot(&k.pocket);
    apl_max_threads = saved_threads;
    st.SetItemsProcessed(st.iterations() * int64_t(search_n));
}

constexpr uint64_t spread_step = spread_range / search_n;

void BM_IndexOfSpread(benchmark::State& st) { search_case<prim_index_of, spread_step, false>(st); }
void BM_IndexOfDense(benchmark::State& st) { search_case<prim_index_of, 1, false>(st); }
void BM_MemberSpread(benchmark::State& st) { search_case<prim_membership, spread_step, true>(st); }
void BM_MemberDense(benchmark::State& st) { search_case<prim_membership, 1, true>(st); }
BENCHMARK(BM_IndexOfSpread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IndexOfDense)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberSpread)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemberDense)->Unit(benchmark::kMillisecond);

}  // namespace
