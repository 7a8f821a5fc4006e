// Text to number: ⎕VFI on 1e6 blank-separated numbers, and the tokeniser on
// a line of 1000 numeric literals.
#include <benchmark/benchmark.h>
#include "bench_support.h"
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include <string>
#include "error.h"
#include "heap.h"
#include "names.h"
#include "pocket.h"
#include "quadvfi.h"
#include "root.h"
#include "tokens.h"

namespace {

// Numbers like 1234.567 and ¯98.001, every third negative; the comparison
// script makes the same values with "-" for the minus.
std::u32string numbers_text(uint64_t n) {
    std::u32string t;
    for (uint64_t i = 0; i < n; i++) {
        uint64_t v = (i * 7919) % 1000003;
        if (i) t += U' ';
        if (i % 3 == 2) t += U'¯';
        std::string s = std::to_string(v / 1000) + "." + std::to_string(1000 + v % 1000).substr(1);
        t.append(s.begin(), s.end());
    }
    return t;
}

pocket* text_array(unsigned type, const std::u32string& t) {
    pocket* p = pocket_alloc(type, 1, t.size());
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (size_t i = 0; i < t.size(); i++) {
        if (type == ET_WCHAR32) memcpy(d + 4 * i, &t[i], 4);
        else d[i] = uint8_t(t[i]);
    }
    return p;
}

// One timed call of f per iteration with the text in Rarg.
void run_on_text(benchmark::State& st, pocket* text, uint64_t items, void (*f)()) {
    bench_workspace();
    temps_node hold;
    temps_push(&hold, text);
    for (auto _ : st) {
        startup_finished = 0;
        if (setjmp(startup_recovery_point) != 0) {
            bench_clear_registers();
            st.SkipWithError("the call signalled an error");
            break;
        }
        Rarg.pocket = as_word(add_ref(as_pocket(hold.pocket)));
        f();
        benchmark::DoNotOptimize(Rslt.pocket);
        bench_clear_registers();
    }
    temps_pop(&hold);
    release_slot(&hold.pocket);
    st.SetItemsProcessed(st.iterations() * int64_t(items));
}

void BM_VfiBlank_1e6(benchmark::State& st) {
    bench_workspace();
    run_on_text(st, text_array(ET_WCHAR8, numbers_text(1000000)), 1000000, quad_vfi_monadic);
}
BENCHMARK(BM_VfiBlank_1e6)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TokeniseNumbers_1e3(benchmark::State& st) {
    bench_workspace();
    run_on_text(st, text_array(ET_WCHAR32, numbers_text(1000)), 1000, [] {
        discard_line_name_table();
        tokenise_line();
    });
}
BENCHMARK(BM_TokeniseNumbers_1e3)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
