// Set-up shared by every benchmark of the one benchmark program: a workspace
// made once, as start-up makes it, and a small fixed random generator.
#pragma once
#include <cstdint>
#include "arith.h"
#include "cpufeatures.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"

// The workspace is cleared once for the whole program: every benchmark file
// shares it, so none may clear it again under another's arrays.
inline void bench_workspace() {
    static bool ready = false;
    if (ready) return;
    g_maxws = uint64_t(3) << 30;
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
