// The workspace statistics I-beams: 2000 reads (and sets) the counters and
// limits of the workspace heap, 2002 compacts it with a chosen margin.
#include <cmath>
#include "heap.h"
#include "root.h"
#include "error.h"
#include "exec.h"
#include "evaluator.h"
#include "elemread.h"

// Element i of a simple numeric array as a double; false for other types.
static bool number_at(pocket* p, uint64_t i, double* out) {
    // Flags, counters and limits may come in any of these numeric types, so all are read through
    // one double; characters and nested arrays leave `out` unset.
    unsigned t = pocket_type(p);
    if (t != ET_BOOLEAN && t != ET_INT8 && t != ET_INT16 && t != ET_INT32 && t != ET_INT64 && t != ET_FLOAT64)
        return false;
    *out = element_double(pocket_data(p), t, i, 0);
    return true;
}

static bool simple_numeric(word v) {
    // A word below the limit is not a pocket address, so this test must come before as_pocket's
    // result is read.
    if (v < SMALL_VALUE_LIMIT) return false;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY) return false;
    unsigned t = pocket_type(p);
    return t == ET_BOOLEAN || t == ET_INT8 || t == ET_INT16 || t == ET_INT32 || t == ET_INT64 || t == ET_FLOAT64;
}

static uint64_t heap_bytes() { return uint64_t(g_heap.end - g_heap.start) * 8; }

// Codes that are fractional, outside 0 to 16, or without a case (5, for example) answer -1 instead
// of an error, so one bad code does not spoil the other elements.
static double statistic(double code) {
    if (code != std::floor(code) || code < 0 || code > 16) return -1;
    switch (int(code)) {
    case 0: return double(g_maxws) - double(heap_usage_bytes());
    case 1: return double(heap_usage_bytes());
    case 2: return double(g_compaction_count);
    case 3: return double(g_collection_count);
    case 4: return double(collect_count());
    case 9: case 10: {
        uint64_t f, u;
        heap_block_counts(&f, &u);
        return double(code == 9 ? f : u);
    }
    // Heap pointers step in 8-byte words, hence the factor 8 for bytes.
    case 12: return double(uint64_t(g_heap.lowest_free - g_heap.start) * 8);
    case 13: return double(heap_bytes());
    case 14: return double(root_slot(RS_HIGH_WATER) - reinterpret_cast<word>(g_heap.start));
    case 15: return double(root_slot(RS_WS_LOWER));
    case 16: return double(root_slot(RS_WS_UPPER) ? root_slot(RS_WS_UPPER) : g_maxws);
    default: return -1;
    }
}

// Counters can only be set to 0; the two limits take a byte count. Settings made for earlier
// elements stay in force when a later one signals an error.
static void set_statistic(double code, double v) {
    if (code != std::floor(code) || v != std::floor(v)) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1057);
    switch (int64_t(code)) {
    case 2:
        if (v != 0) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1063);
        g_compaction_count = 0;
        return;
    case 3:
        if (v != 0) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1069);
        g_collection_count = 0;
        return;
    // These codes accept a 0 and change nothing.
    case 5: case 6: case 8: case 11: case 17:
        if (v != 0) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1075);
        return;
    case 14:
        if (v != 0) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1090);
        // The mark restarts at the present heap end, so code 14 then reads the same as code 13
        // until the slot changes.
        root_slot(RS_HIGH_WATER) = reinterpret_cast<word>(g_heap.end);
        return;
    case 15:
        // The lower limit must not exceed the present heap size, and the upper one below must not
        // be less than it, so at each setting the heap lies within the new limit.
        if (v < 0 || v > double(heap_bytes())) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1100);
        root_slot(RS_WS_LOWER) = uint64_t(v);
        return;
    case 16:
        if (v < 0) signal_error(ERR_LIMIT, 0, 0, "memory3", 1114);
        if (v == 0) {
            root_slot(RS_WS_UPPER) = g_maxws;
            return;
        }
        if (v < double(heap_bytes()) || v > double(g_maxws)) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1123);
        root_slot(RS_WS_UPPER) = uint64_t(v);
        return;
    default: signal_error(ERR_DOMAIN, 0, 0, "memory3", 1057);
    }
}

void workspace_statistics() {
    if (!simple_numeric(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1057);
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "memory3", 1043);
    uint64_t n = pocket_element_count(r);
    if (Larg.pocket >= SMALL_VALUE_LIMIT) {
        if (!simple_numeric(Larg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1057);
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, "memory3", 1047);
        uint64_t m = pocket_element_count(l);
        // A single left value serves every code: 0 against 2 3 resets both counters.
        if (m != 1 && m != n) signal_error(ERR_LENGTH, 0, 0, "memory3", 1048);
        for (uint64_t i = 0; i < n; i++) {
            double code, v;
            number_at(r, i, &code);
            number_at(l, m == 1 ? 0 : i, &v);
            set_statistic(code, v);
        }
        release_slot(&Rslt.pocket);
        Rslt.pocket = as_word(add_ref(shared_empty_numeric()));
        return;
    }
    pocket* res = pocket_alloc(ET_FLOAT64, pocket_rank(r), n);
    r = as_pocket(Rarg.pocket);  // the allocation may have moved it
    // Only a vector has a length word to fill; for a scalar, w[0] is not a length.
    if (pocket_rank(r) == 1) res->w[0] = n;
    // The result is held before code 4 counts what is unreachable.
    release_slot(&Rslt.pocket);
    Rslt.pocket = as_word(res);
    r = as_pocket(Rarg.pocket);
    double* out = static_cast<double*>(pocket_data(res));
    for (uint64_t i = 0; i < n; i++) {
        double code;
        number_at(r, i, &code);
        out[i] = statistic(code);
    }
}

void workspace_compact_to() {
    if (!simple_numeric(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1220);
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_element_count(r) != 1) signal_error(ERR_LENGTH, 0, 0, "memory3", 1216);
    double bytes;
    number_at(r, 0, &bytes);
    if (bytes < 0) signal_error(ERR_DOMAIN, 0, 0, "memory3", 1220);
    // Bytes round up to words: 4096 gives 512 and 4097 gives 513. Huge values are capped first,
    // because converting a double beyond the integer range is undefined.
    int64_t margin = bytes >= 9.2e18 ? INT64_MAX / 8 : int64_t((uint64_t(bytes) + 7) / 8);
    // A request of 0 bytes is passed on as one word.
    if (margin == 0) margin = 1;
    compact(0, margin);
    // the walk's own flag says whether the statement uses the value
    if (result_wanted || result_expected || execute_wants_shy_result()) {
        pocket* res = pocket_alloc(ET_FLOAT64, 0, 1);
        *static_cast<double*>(pocket_data(res)) = double(heap_bytes());
        release_slot(&Rslt.pocket);
        Rslt.pocket = as_word(res);
    }
}
