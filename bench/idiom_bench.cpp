// Idioms called as the evaluator calls them: +/∧\ on 1e7 bits, {⍵[⍋⍵]} on
// 1e6 float64 and 1e7 int8, B/⍳⍴B on 1e7 bits of three densities, ⌊0.5+ on
// 1e7 float64, ⊃⌽ and ⊢/ on 1e3 and 1e7 elements (the same time for both),
// and ⍪/ of 1e4 small matrices.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <cstdint>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "idiom.h"
#include "pocket.h"
#include "root.h"
#include "tokens.h"

namespace {

// Makers build the arguments, run holds them in temps nodes and times idiom_call on them through
// run_once, and IDIOM_BENCH ties an idiom number to its makers and registers the result. Makers
// are passed as functions, not as pockets, so that they allocate only after bench_workspace has
// set up the heap.
constexpr uint64_t K1 = 1000, M1 = 1000000, M10 = 10000000;

void run(benchmark::State& st, unsigned idiom, pocket* (*make_left)(), pocket* (*make_right)()) {
    bench_workspace();
    temps_node l, r;
    // The left argument is in the temps list before the right one is made, so it stays tracked if
    // that allocation moves it. With no left maker the node holds null, and run_once is given no
    // left node at all.
    temps_push(&l, make_left ? make_left() : nullptr);
    temps_push(&r, make_right());
    for (auto _ : st) {
        bool ok = run_once(st, make_left ? &l : nullptr, &r, [idiom] {
            // Set inside the timed call because run_once zeroes PFUNCTION each time it clears the
            // registers.
            PFUNCTION = TK_IDIOM_BASE + idiom;
            idiom_call(idiom, 0);
        });
        if (!ok) break;
    }
    temps_pop(&r);
    temps_pop(&l);
    release_slot(&r.pocket);
    release_slot(&l.pocket);
}

pocket* ones_1e7() {
    pocket* p = pocket_alloc(ET_BOOLEAN, 1, M10);
    // 1e7 bits fill exactly 1,250,000 bytes, so no partial byte is left over. With every bit set,
    // the leading run of ones spans the whole vector.
    memset(pocket_data(p), 0xFF, M10 / 8);
    return p;
}

// n bits, one in `per` of them set (xorshift, as numpy's script draws them)
pocket* bits(uint64_t n, uint64_t per_mille) {
    // per_mille is a chance in a thousand: 1 sets about 10,000 of 1e7 bits, 500 about half.
    pocket* p = pocket_alloc(ET_BOOLEAN, 1, n);
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    // The loop below only sets bits, so the bytes must start at zero.
    memset(d, 0, (n + 7) / 8);
    uint64_t s = 88172645463325252ull;
    // The first item is the highest bit of its byte: item 10 is bit 0x20 of byte 1.
    for (uint64_t i = 0; i < n; i++)
        if (bench_random(s) % 1000 < per_mille) d[i >> 3] |= uint8_t(0x80 >> (i & 7));
    return p;
}
// Serves as both arguments below; the seed restarts in each call, so the two separate pockets hold
// equal bits.
pocket* sparse() { return bits(M10, 1); }
pocket* half() { return bits(M10, 500); }
pocket* dense() { return bits(M10, 990); }

pocket* random_floats_1e6() {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, M1);
    double* d = static_cast<double*>(pocket_data(p));
    uint64_t s = 88172645463325252ull;
    for (uint64_t i = 0; i < M1; i++) d[i] = double(bench_random(s) >> 11) / 9007199254740992.0;
    return p;
}

pocket* random_int8_1e7() {
    pocket* p = pocket_alloc(ET_INT8, 1, M10);
    int8_t* d = static_cast<int8_t*>(pocket_data(p));
    uint64_t s = 88172645463325252ull;
    // Keeps eight bits of the draw, so values cover the full range -128 to 127.
    for (uint64_t i = 0; i < M10; i++) d[i] = int8_t(bench_random(s) >> 24);
    return p;
}

pocket* floats_1e7() {
    pocket* p = bench_float_values(M10);
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < M10; i++) d[i] += 0.1;  // not whole: no narrower type
    return p;
}
pocket* floats_1e3() { return bench_float_values(K1); }
pocket* ints_1e7() { return bench_int32_values(M10); }

// 1e4 matrices of 3 rows and 4 int32 columns, for ⍪/ (np.concatenate)
pocket* matrices_1e4() {
    constexpr uint64_t n = 10000;
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_NESTED, 1, n));
    // The slots are zeroed before any matrix is allocated, so the half-built vector in the temps
    // list never holds leftover words as pockets.
    memset(pocket_data(as_pocket(hold.pocket)), 0, n * sizeof(word));
    for (uint64_t i = 0; i < n; i++) {
        uint64_t shape[2] = {3, 4};
        pocket* m = pocket_alloc_shaped(ET_INT32, 2, shape);
        int32_t* d = static_cast<int32_t*>(pocket_data(m));
        // Matrix i holds 12i to 12i + 11, ending at 119,999.
        for (int k = 0; k < 12; k++) d[k] = int32_t(i * 12 + uint64_t(k));
        // The outer vector's address is fetched again for each store, since allocating the matrix
        // may have moved it.
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i] = as_word(m);
    }
    temps_pop(&hold);
    // Nothing allocates after the pop, so the address in the node is still current; the caller
    // takes over the reference.
    return as_pocket(hold.pocket);
}

#define IDIOM_BENCH(NAME, IDIOM, LEFT, RIGHT)                                  \
    void BM_##NAME(benchmark::State& st) { run(st, IDIOM, LEFT, RIGHT); }     \
    BENCHMARK(BM_##NAME)->Unit(benchmark::kMillisecond)->UseRealTime();

IDIOM_BENCH(IdiomLeadingOnes_1e7, 21, nullptr, ones_1e7)
IDIOM_BENCH(IdiomSortFloat_1e6, 43, nullptr, random_floats_1e6)
IDIOM_BENCH(IdiomSortInt8_1e7, 43, nullptr, random_int8_1e7)
IDIOM_BENCH(IdiomWhereSparse_1e7, 2, sparse, sparse)
IDIOM_BENCH(IdiomWhereHalf_1e7, 2, half, half)
IDIOM_BENCH(IdiomWhereDense_1e7, 2, dense, dense)
IDIOM_BENCH(IdiomRound_1e7, 58, nullptr, floats_1e7)
IDIOM_BENCH(IdiomFirstReverse_1e3, 13, nullptr, floats_1e3)
IDIOM_BENCH(IdiomFirstReverse_1e7, 13, nullptr, floats_1e7)
IDIOM_BENCH(IdiomRightSlash_1e3, 53, nullptr, floats_1e3)
IDIOM_BENCH(IdiomRightSlash_1e7, 53, nullptr, ints_1e7)
IDIOM_BENCH(IdiomJoinRows_1e4, 48, nullptr, matrices_1e4)

}  // namespace
