// Dyadic scalar functions on large vectors, through the handlers the
// evaluator calls: + × ÷ ⌈ = on float64 and int32 vectors of 1e6 and 1e7
// elements, vector with scalar, and ∧ on 1e7 bits.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <csetjmp>
#include <cstdint>
#include "arith.h"
#include "error.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {



// Values 1..1000 (so × on int32 stays within 32 bits and ÷ never meets 0),
// the same on both sides of the comparison script.
pocket* int32_values(uint64_t n, uint64_t seed) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    p->w[0] = n;
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t((i * seed) % 1000 + 1);
    return p;
}

pocket* float_values(uint64_t n, uint64_t seed) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    p->w[0] = n;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = double((i * seed) % 1000 + 1) * 0.25;
    return p;
}

// The handler the evaluator calls for each function's dyadic use.
void run_handler(unsigned code) {
    PFUNCTION = code;
    if (code == TK_UPSTILE) scalar_dyadic_handler();
    else scalarscalar_entry();
}

// One timed call per iteration; arguments get an extra reference each so no
// call may reuse one in place, as numpy makes a new array too.
void run(benchmark::State& st, unsigned code, pocket* (*make_left)(), pocket* (*make_right)(), uint64_t n) {
    bench_workspace();
    temps_node a, b;
    temps_push(&a, make_left());
    temps_push(&b, make_right());
    for (auto _ : st) {
        startup_finished = 0;
        last_signalled_error = 0;
        temps_node* mark = g_temps_head;
        if (setjmp(startup_recovery_point) != 0) {
            g_temps_head = mark;
            bench_clear_registers();
            st.SkipWithError("the function signalled an error");
            break;
        }
        Larg.pocket = as_word(add_ref(as_pocket(a.pocket)));
        Rarg.pocket = as_word(add_ref(as_pocket(b.pocket)));
        run_handler(code);
        benchmark::DoNotOptimize(Rslt.pocket);
        bench_clear_registers();
    }
    temps_pop(&b);
    temps_pop(&a);
    release_slot(&b.pocket);
    release_slot(&a.pocket);
    st.SetItemsProcessed(st.iterations() * int64_t(n));
}

constexpr uint64_t M1 = 1000000, M10 = 10000000;

template <uint64_t N> pocket* int_left() { return int32_values(N, 7); }
template <uint64_t N> pocket* int_right() { return int32_values(N, 13); }
template <uint64_t N> pocket* float_left() { return float_values(N, 7); }
template <uint64_t N> pocket* float_right() { return float_values(N, 13); }
template <uint64_t N> pocket* bits_left() { return bench_random_bits(N, 2463534242ull); }
template <uint64_t N> pocket* bits_right() { return bench_random_bits(N, 88172645463325252ull); }
pocket* int_scalar() { return scalar_int_array(3); }
pocket* float_scalar3() { return float_scalar(2.5); }

#define SCALAR_BENCH(NAME, CODE, L, R, N)                                        \
    void BM_##NAME(benchmark::State& st) { run(st, CODE, L, R, N); }             \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)->UseRealTime();

#define BOTH_SIZES(NAME, CODE, L, R)                         \
    SCALAR_BENCH(NAME##_1e6, CODE, L<M1>, R<M1>, M1)         \
    SCALAR_BENCH(NAME##_1e7, CODE, L<M10>, R<M10>, M10)

BOTH_SIZES(PlusFloat, TK_PLUS, float_left, float_right)
BOTH_SIZES(TimesFloat, TK_TIMES, float_left, float_right)
BOTH_SIZES(DivideFloat, TK_DIVIDE, float_left, float_right)
BOTH_SIZES(MaxFloat, TK_UPSTILE, float_left, float_right)
BOTH_SIZES(EqualFloat, TK_EQUAL, float_left, float_right)
BOTH_SIZES(PlusInt32, TK_PLUS, int_left, int_right)
BOTH_SIZES(TimesInt32, TK_TIMES, int_left, int_right)
BOTH_SIZES(DivideInt32, TK_DIVIDE, int_left, int_right)
BOTH_SIZES(MaxInt32, TK_UPSTILE, int_left, int_right)
BOTH_SIZES(EqualInt32, TK_EQUAL, int_left, int_right)
SCALAR_BENCH(PlusFloatScalar_1e7, TK_PLUS, float_left<M10>, float_scalar3, M10)
SCALAR_BENCH(PlusInt32Scalar_1e7, TK_PLUS, int_left<M10>, int_scalar, M10)
SCALAR_BENCH(AndBool_1e7, TK_AND, bits_left<M10>, bits_right<M10>, M10)

}  // namespace
