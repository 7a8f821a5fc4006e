// The rank operator with a scalar operand, as the evaluator runs M +⍤1 0 ⊢ V:
// a 1e6×10 float64 matrix and a vector of 1e6, one number for each row.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include "op.h"
#include "tokens.h"

namespace {

constexpr uint64_t ROWS = 1000000, COLS = 10;

// The elements are quarters from 0 to 249.75, which float64 holds exactly. The pattern repeats
// after 1000 elements, that is, after 100 rows of 10.
pocket* float_matrix() {
    pocket* p = pocket_alloc_matrix(ET_FLOAT64, ROWS, COLS);
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < ROWS * COLS; i++) d[i] = double(i % 1000) * 0.25;
    return p;
}

// One number for each matrix row, cycling through 0.5, 1.5 up to 6.5; the length must equal ROWS
// for the rows and numbers to pair off.
pocket* float_vector() {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, ROWS);
    p->w[0] = ROWS;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < ROWS; i++) d[i] = double(i % 7) + 0.5;
    return p;
}

// The right operand 1 0.
pocket* spec_one_zero() {
    pocket* p = pocket_alloc(ET_INT8, 1, 2);
    p->w[0] = 2;
    int8_t* d = static_cast<int8_t*>(pocket_data(p));
    d[0] = 1;
    d[1] = 0;
    return p;
}

void BM_RankPlusRowsFloat_1e6x10(benchmark::State& st) {
    bench_workspace();
    temps_node m, v, k;
    temps_push(&m, float_matrix());
    temps_push(&v, float_vector());
    temps_push(&k, spec_one_zero());
    for (auto _ : st) {
        bool ok = run_once(st, &m, &v, [&] {
            // A new function token is built for each call, with + on its left and the rank vector
            // on its right. The added reference belongs to the token, so k keeps its own until it
            // is released after the loop.
            pocket* f = token_pocket_new(TK_RANK);
            pword(f, TP_LEFT) = TK_PLUS;
            pword(f, TP_RIGHT) = as_word(add_ref(as_pocket(k.pocket)));
            PFUNCTION = as_word(f);
            rank_apply(0);
        });
        if (!ok) break;
    }
    // The nodes live in this stack frame, so they are unlinked, last pushed first, before their
    // pockets are released and the function returns.
    temps_pop(&k);
    temps_pop(&v);
    temps_pop(&m);
    release_slot(&k.pocket);
    release_slot(&v.pocket);
    release_slot(&m.pocket);
}
BENCHMARK(BM_RankPlusRowsFloat_1e6x10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
