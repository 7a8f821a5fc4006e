// Structural primitives on 1e7-element int32 vectors, called straight on the
// registers: indexing, compress, catenate and reverse.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <csetjmp>
#include <cstdint>
#include "catenate.h"
#include "error.h"
#include "heap.h"
#include "index.h"
#include "pocket.h"
#include "replicate.h"
#include "root.h"
#include "structural.h"
#include "take.h"

namespace {

// Times four array primitives on arguments built once, before the timed loop starts. Each
// benchmark calls bench_workspace first, then holds its arguments in temps_node slots whose
// addresses go to run_once on each iteration. A false answer from run_once ends the loop early,
// and the cleanup below it still runs. Nodes are popped in the reverse order of their pushes, and
// a slot is released only after its node is popped.
constexpr uint64_t big_n = 10000000;   // elements of the argument vectors
constexpr uint64_t index_n = 1000000;  // indices in the selection



pocket* int32_ramp(uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t(i);
    return p;
}

// The remainder keeps each value in 0 to below - 1, and the fixed seed makes the selection the
// same from run to run.
pocket* random_indices(uint64_t n, uint64_t below) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    uint64_t s = 88172645463325252ull;
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t(bench_random(s) % below);
    return p;
}

void BM_IndexInt32(benchmark::State& st) {
    bench_workspace();
    temps_node x, i;
    temps_push(&x, int32_ramp(big_n));
    temps_push(&i, random_indices(index_n, big_n));
    for (auto _ : st) {
        if (!run_once(st, &x, &i, [] {
                // The indices count from 0, so the origin must be 0 as well; with origin 1 an
                // index of 0 would lie outside the vector.
                selection_origin = 0;
                index_select();
            }))
            break;
    }
    temps_pop(&i);
    temps_pop(&x);
    release_slot(&i.pocket);
    release_slot(&x.pocket);
    // The rate is per index selected, 1000000 an iteration, not per element of x.
    st.SetItemsProcessed(st.iterations() * int64_t(index_n));
}
BENCHMARK(BM_IndexInt32)->Unit(benchmark::kMillisecond);

void BM_CompressInt32(benchmark::State& st) {
    bench_workspace();
    temps_node m, x;
    temps_push(&m, bench_random_bits(big_n, 2463534242ull));
    temps_push(&x, int32_ramp(big_n));
    for (auto _ : st) {
        if (!run_once(st, &m, &x, [] { replicate_last_handler(); })) break;
    }
    temps_pop(&x);
    temps_pop(&m);
    release_slot(&x.pocket);
    release_slot(&m.pocket);
    // The rate is per element examined, whether its mask bit keeps it or not.
    st.SetItemsProcessed(st.iterations() * int64_t(big_n));
}
BENCHMARK(BM_CompressInt32)->Unit(benchmark::kMillisecond);

void BM_CatenateInt32(benchmark::State& st) {
    bench_workspace();
    temps_node a, b;
    temps_push(&a, int32_ramp(big_n));
    temps_push(&b, int32_ramp(big_n));
    for (auto _ : st) {
        if (!run_once(st, &a, &b, [] { prim_catenate(); })) break;
    }
    temps_pop(&b);
    temps_pop(&a);
    release_slot(&b.pocket);
    release_slot(&a.pocket);
    // Both arguments count: 2 * 10000000 makes 20000000 items an iteration.
    st.SetItemsProcessed(st.iterations() * int64_t(2 * big_n));
}
BENCHMARK(BM_CatenateInt32)->Unit(benchmark::kMillisecond);

void BM_ReverseInt32(benchmark::State& st) {
    bench_workspace();
    temps_node x;
    temps_push(&x, int32_ramp(big_n));
    for (auto _ : st) {
        // Reverse has no left argument, hence the null.
        if (!run_once(st, nullptr, &x, [] { reverse_last(); })) break;
    }
    temps_pop(&x);
    release_slot(&x.pocket);
    st.SetItemsProcessed(st.iterations() * int64_t(big_n));
}
BENCHMARK(BM_ReverseInt32)->Unit(benchmark::kMillisecond);

}  // namespace
