// Scans through the operator body, as the evaluator runs f\ Y: + on 1e7
// int32 and float64 vectors, ∨ and ≠ on 1e8 random bits.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include "error.h"
#include "heap.h"
#include "op.h"
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {

// Times the scan of one vector with the given operand. The vector is made once, after the
// workspace is set up, and the same one serves the whole loop.
void run(benchmark::State& st, unsigned operand, pocket* (*make)()) {
    bench_workspace();
    temps_node a;
    temps_push(&a, make());
    for (auto _ : st) {
        // A scan has no left argument, hence the null. The function token carrying the operand is
        // built anew in each call, so its small cost is part of the work passed to run_once.
        bool ok = run_once(st, nullptr, &a, [operand] {
            pocket* f = token_pocket_new(TK_SLOPE);
            pword(f, TP_LEFT) = operand;
            PFUNCTION = as_word(f);
            scan_apply(0, TK_SLOPE, -1);
        });
        if (!ok) break;
    }
    temps_pop(&a);
    release_slot(&a.pocket);
}

constexpr uint64_t M10 = 10000000, M100 = 100000000;
pocket* f64() { return bench_float_values(M10); }
pocket* i32() { return bench_int32_values(M10); }
pocket* b8() { return bench_random_bits(M100, 88172645463325252ull); }

// MAKE is the name of a function, not a call, so the vector is built when the benchmark runs and
// not at registration.
#define SCAN_BENCH(NAME, OPERAND, MAKE)                                  \
    void BM_##NAME(benchmark::State& st) { run(st, OPERAND, MAKE); }     \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)->UseRealTime();

SCAN_BENCH(ScanSumInt32_1e7, TK_PLUS, i32)
SCAN_BENCH(ScanSumFloat_1e7, TK_PLUS, f64)
SCAN_BENCH(ScanOrBool_1e8, TK_OR, b8)
SCAN_BENCH(ScanNotEqualBool_1e8, TK_NOT_EQUAL, b8)

}  // namespace
