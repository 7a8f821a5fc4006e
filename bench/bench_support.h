// Set-up shared by every benchmark of the one benchmark program: a workspace
// made once, as start-up makes it, a small fixed random generator, and one
// call of a primitive on held arguments.
#pragma once
#include <benchmark/benchmark.h>
#include <csetjmp>
#include <cstdint>
#include <cstring>
#include "arith.h"
#include "cpufeatures.h"
#include "error.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"
#include "startup.h"
#include <cstdlib>
#include <unistd.h>

// The workspace is cleared once for the whole program: every benchmark file
// shares it, so none may clear it again under another's arrays.
inline void bench_workspace() {
    static bool ready = false;
    if (ready) return;
    g_maxws = uint64_t(3) << 30;
    // as start-up sets it: every processor may work
    long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    processor_count = apl_max_threads = cpus > 0 ? int(cpus) : 1;
    if (const char* t = getenv("APL_MAX_THREADS")) apl_max_threads = atoi(t) > 0 ? atoi(t) : 1;
    clear_ws_heap();
    scalar_tables_init();
    vector_kernel_thresholds_set();
    ready = true;
}

// xorshift: every run draws the same values
inline uint64_t bench_random(uint64_t& s) {
    s ^= s << 13;
    s ^= s >> 7;
    s ^= s << 17;
    return s;
}

// n random bits (the same for the same seed), spare bits of the last byte clear.
inline pocket* bench_random_bits(uint64_t n, uint64_t seed) {
    pocket* p = pocket_alloc(ET_BOOLEAN, 1, n);
    p->w[0] = n;
    uint8_t* d = static_cast<uint8_t*>(pocket_data(p));
    for (uint64_t i = 0; i < (n + 7) / 8; i++) d[i] = uint8_t(bench_random(seed) >> 24);
    if (n % 8) d[n / 8] &= uint8_t(0xFF00 >> (n % 8));
    return p;
}

// Values 1..1000 (and a quarter of them as float64), the same as the numpy
// comparison scripts make.
inline pocket* bench_int32_values(uint64_t n) {
    pocket* p = pocket_alloc(ET_INT32, 1, n);
    p->w[0] = n;
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = int32_t((i * 7) % 1000 + 1);
    return p;
}

inline pocket* bench_float_values(uint64_t n) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, n);
    p->w[0] = n;
    double* d = static_cast<double*>(pocket_data(p));
    for (uint64_t i = 0; i < n; i++) d[i] = double((i * 7) % 1000 + 1) * 0.25;
    return p;
}

// The argument and result registers emptied after a call or an error.
inline void bench_clear_registers() {
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    if (PFUNCTION >= SMALL_VALUE_LIMIT) release_slot(&PFUNCTION);
    PFUNCTION = 0;
}

// Sets the argument registers from the held pockets (an extra reference each,
// so no primitive may reuse an argument in place), runs op and frees its
// result. The pockets are read from the temps nodes every time: they move
// when the heap compacts.
template <class F>
bool run_once(benchmark::State& st, temps_node* left, temps_node* right, F op) {
    startup_finished = 0;
    last_signalled_error = 0;
    temps_node* mark = g_temps_head;
    if (setjmp(startup_recovery_point) != 0) {
        g_temps_head = mark;
        bench_clear_registers();
        st.SkipWithError("primitive signalled an error");
        return false;
    }
    if (left) Larg.pocket = as_word(add_ref(as_pocket(left->pocket)));
    if (right) Rarg.pocket = as_word(add_ref(as_pocket(right->pocket)));
    op();
    g_temps_head = mark;
    benchmark::DoNotOptimize(Rslt.pocket);
    bench_clear_registers();
    return true;
}
