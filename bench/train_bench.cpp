// The train phrases and the N-wise sum, as the evaluator runs them: 100 +/ on
// 1e7 int32, (≢∪) on 1e7 int32 of few and of many values, (+/=) and (⍳∘1 =)
// on two 1e7 int32 vectors that first agree at their last item.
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

constexpr uint64_t M10 = 10000000;

pocket* train_new(word left, word middle) {
    pocket* t = token_pocket_new(middle);
    t->flags |= TP_TRAIN_FLAG;
    pword(t, TP_LEFT) = left;
    return t;
}

// (f g) with f the derived function of the operator on the operand
word derived(word op, word operand, word right) {
    pocket* d = token_pocket_new(op);
    pword(d, TP_LEFT) = operand;
    pword(d, TP_RIGHT) = right;
    return as_word(d);
}

// Values below 1000, as the numpy scripts make them.
pocket* few() { return bench_int32_values(M10); }
// Values up to 1e9 drawn by the shared generator (the numpy script reads the
// same values from the same formula).
pocket* many() {
    pocket* p = pocket_alloc(ET_INT32, 1, M10);
    p->w[0] = M10;
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < M10; i++) d[i] = int32_t((i * 2654435761u) % 1000000000u);
    return p;
}
// few() plus one, but for the last item: the two agree there only.
pocket* shifted() {
    pocket* p = few();
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i + 1 < M10; i++) d[i] += 1;
    return p;
}

void run_train(benchmark::State& st, pocket* (*left)(), pocket* (*right)(), word (*make)()) {
    bench_workspace();
    temps_node a, b;
    temps_push(&b, right());
    if (left) temps_push(&a, left());
    for (auto _ : st) {
        bool ok = run_once(st, left ? &a : nullptr, &b, [make] {
            PFUNCTION = make();
            train_apply(0);
        });
        if (!ok) break;
    }
    if (left) {
        temps_pop(&a);
        release_slot(&a.pocket);
    }
    temps_pop(&b);
    release_slot(&b.pocket);
}

word unique_count_train() { return as_word(train_new(TK_NOT_MATCH, TK_DOWN_SHOE)); }
word count_equal_train() { return as_word(train_new(derived(TK_SLASH, TK_PLUS, 0), TK_EQUAL)); }
word first_equal_train() {
    return as_word(train_new(derived(TK_JOT, TK_IOTA, as_word(add_ref(shared_one()))), TK_EQUAL));
}

void BM_UniqueCountFew_1e7(benchmark::State& st) { run_train(st, nullptr, few, unique_count_train); }
void BM_UniqueCountMany_1e7(benchmark::State& st) { run_train(st, nullptr, many, unique_count_train); }
void BM_CountEqual_1e7(benchmark::State& st) { run_train(st, few, shifted, count_equal_train); }
void BM_FirstEqual_1e7(benchmark::State& st) { run_train(st, few, shifted, first_equal_train); }
BENCHMARK(BM_UniqueCountFew_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UniqueCountMany_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CountEqual_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FirstEqual_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_NwiseSumInt32_1e7(benchmark::State& st) {
    bench_workspace();
    temps_node a, n;
    temps_push(&a, few());
    temps_push(&n, scalar_int_array(100));
    for (auto _ : st) {
        bool ok = run_once(st, &n, &a, [] {
            PFUNCTION = derived(TK_SLASH, TK_PLUS, 0);
            reduce_apply(0, TK_SLASH, -1);
        });
        if (!ok) break;
    }
    temps_pop(&n);
    release_slot(&n.pocket);
    temps_pop(&a);
    release_slot(&a.pocket);
}
BENCHMARK(BM_NwiseSumInt32_1e7)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
