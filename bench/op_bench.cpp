// Reductions through the operator body, as the evaluator runs f/ Y: + and ⌈
// on 1e7-element float64 and int32 vectors, + on 1e7 bits and ∨ on 1e8 bits;
// and the exact sum of 1e7 int64 that +/ takes (a type no session makes, so
// the sum itself is timed).
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <csetjmp>
#include <cstdint>
#include "arith.h"
#include "cpufeatures.h"
#include "error.h"
#include "heap.h"
#include "op.h"
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {



// Random bits; with `sparse` all zero but the last, so ∨/ must read them all.
pocket* bits(uint64_t n, bool sparse) {
    pocket* p = bench_random_bits(n, 88172645463325252ull);
    if (sparse) {
        uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
        memset(d, 0, (n + 7) / 8);
        d[(n - 1) / 8] = uint8_t(0x80 >> ((n - 1) % 8));
    }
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
            st.SkipWithError("the reduction signalled an error");
            break;
        }
        pocket* f = token_pocket_new(TK_SLASH);
        pword(f, TP_LEFT) = operand;
        PFUNCTION = as_word(f);
        Rarg.pocket = as_word(add_ref(as_pocket(a.pocket)));
        reduce_apply(0, TK_SLASH, -1);
        benchmark::DoNotOptimize(Rslt.pocket);
        bench_clear_registers();
    }
    temps_pop(&a);
    release_slot(&a.pocket);
}

constexpr uint64_t M10 = 10000000, M100 = 100000000;
pocket* f64() { return bench_float_values(M10); }
pocket* i32() { return bench_int32_values(M10); }
pocket* i64() {
    pocket* p = pocket_alloc(ET_INT64, 1, M10);
    p->w[0] = M10;
    int64_t* d = static_cast<int64_t*>(pocket_data(p));
    for (uint64_t k = 0; k < M10; k++) d[k] = int64_t((k * 2654435761u) % 10000);
    return p;
}
pocket* b7() { return bits(M10, false); }
pocket* b8() { return bits(M100, true); }

#define OP_BENCH(NAME, OPERAND, MAKE)                                    \
    void BM_##NAME(benchmark::State& st) { run(st, OPERAND, MAKE); }     \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)->UseRealTime();

OP_BENCH(ReduceSumFloat_1e7, TK_PLUS, f64)
OP_BENCH(ReduceMaxFloat_1e7, TK_UPSTILE, f64)
OP_BENCH(ReduceSumInt32_1e7, TK_PLUS, i32)
OP_BENCH(ReduceMaxInt32_1e7, TK_UPSTILE, i32)
OP_BENCH(ReduceSumBool_1e7, TK_PLUS, b7)
OP_BENCH(ReduceOrBool_1e8, TK_OR, b8)

void BM_SumInt64_1e7(benchmark::State& st) {
    bench_workspace();
    temps_node a;
    temps_push(&a, i64());
    alignas(16) uint8_t cell[16];
    for (auto _ : st) {
        benchmark::DoNotOptimize(vector_sum(ET_INT64, M10, pocket_data(as_pocket(a.pocket)), cell));
        benchmark::DoNotOptimize(cell);
    }
    temps_pop(&a);
    release_slot(&a.pocket);
}
BENCHMARK(BM_SumInt64_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
