// Matrix divide on a 500 × 500 float64 system: one right-hand side, and the
// inverse. The matrix is the same pseudo-random one the numpy comparison makes.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include "matalg.h"
#include "pocket.h"
#include "root.h"

namespace {

// Element k is the top 53 bits of splitmix64 of k, as a fraction in [0, 1).
pocket* hashed_values(unsigned rank, uint64_t rows, uint64_t cols, uint64_t offset) {
    uint64_t n = rank == 2 ? rows * cols : rows;
    pocket* p = pocket_alloc(ET_FLOAT64, rank, n);
    p->w[0] = rows;
    if (rank == 2) p->w[1] = cols;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t k = 0; k < n; k++) {
        uint64_t z = (k + offset + 1) * 0x9E3779B97F4A7C15ull;
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        z ^= z >> 31;
        d[k] = double(z >> 11) / 9007199254740992.0;
    }
    return p;
}

void run(benchmark::State& st, bool with_left) {
    bench_workspace();
    temps_node a, b;
    temps_push(&a, hashed_values(2, 500, 500, 0));
    temps_push(&b, hashed_values(1, 500, 1, 250000));
    for (auto _ : st)
        if (!run_once(st, with_left ? &b : nullptr, &a, [] { matrix_divide(); })) break;
    temps_pop(&b);
    release_slot(&b.pocket);
    temps_pop(&a);
    release_slot(&a.pocket);
}

void BM_MatrixSolveFloat_500(benchmark::State& st) { run(st, true); }
void BM_MatrixInverseFloat_500(benchmark::State& st) { run(st, false); }
BENCHMARK(BM_MatrixSolveFloat_500)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MatrixInverseFloat_500)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
