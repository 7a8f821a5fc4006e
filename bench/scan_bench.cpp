// Scans through the operator body, as the evaluator runs f\ Y: + on 1e7
// int32 and float64 vectors, ∨ and ≠ on 1e8 random bits.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <csetjmp>
#include <cstdint>
#include "error.h"
#include "heap.h"
#include "op.h"
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {

// Values 1..1000, the same as the comparison script makes.
pocket* int32_values(uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    p->w[0] = n;
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t((i * 7) % 1000 + 1);
    return p;
}

pocket* float_values(uint64_t n) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    p->w[0] = n;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = double((i * 7) % 1000 + 1) * 0.25;
    return p;
}

void run(benchmark::State& st, unsigned operand, pocket* (*make)()) {
    bench_workspace();
    temps_node a;
    temps_push(&a, make());
    for (auto _ : st) {
        startup_finished = 0;
        last_signalled_error = 0;
        temps_node* mark = g_temps_head;
        if (setjmp(startup_recovery_point) != 0) {
            g_temps_head = mark;
            bench_clear_registers();
            st.SkipWithError("the scan signalled an error");
            break;
        }
        pocket* f = token_pocket_new(TK_SLOPE);
        pword(f, TP_LEFT) = operand;
        PFUNCTION = as_word(f);
        Rarg.pocket = as_word(add_ref(as_pocket(a.pocket)));
        scan_apply(0, TK_SLOPE, -1);
        benchmark::DoNotOptimize(Rslt.pocket);
        bench_clear_registers();
    }
    temps_pop(&a);
    release_slot(&a.pocket);
}

constexpr uint64_t M10 = 10000000, M100 = 100000000;
pocket* f64() { return float_values(M10); }
pocket* i32() { return int32_values(M10); }
pocket* b8() { return bench_random_bits(M100, 88172645463325252ull); }

#define SCAN_BENCH(NAME, OPERAND, MAKE)                                  \
    void BM_##NAME(benchmark::State& st) { run(st, OPERAND, MAKE); }     \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)->UseRealTime();

SCAN_BENCH(ScanSumInt32_1e7, TK_PLUS, i32)
SCAN_BENCH(ScanSumFloat_1e7, TK_PLUS, f64)
SCAN_BENCH(ScanOrBool_1e8, TK_OR, b8)
SCAN_BENCH(ScanNotEqualBool_1e8, TK_NOT_EQUAL, b8)

}  // namespace
