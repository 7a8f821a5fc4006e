// Weak references: small numbers that name namespaces without keeping them
// alive (I-beams 2450-2454). The table holds no counts; a namespace that goes
// clears its entries, so a stale number gives nothing.
#include <cstring>
#include "error.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "weak_references.h"
#include "elemread.h"

namespace {

// The table: a class-5 record whose count word is the capacity n, so that
// only the n targets are references (uncounted); then n flag words (bit 0 in
// use, bit 1 the shared entry of its namespace) and n extra words.
constexpr unsigned WEAK_TABLE_KIND = 0xEA;
constexpr uint64_t WEAK_TABLE_STEP = 10;   // slots added when the table is full
constexpr uint64_t WF_USED = 1, WF_SHARED = 2;

pocket* table() {
    word w = root_slot(RS_WEAK_REFS);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}
uint64_t capacity() { return table() ? frame_count(table()) : 0; }
word* targets() { return frame_payload(table()); }
word* flags() { return targets() + capacity(); }
word* extras() { return flags() + capacity(); }

// A free slot, growing the table by ten when none is left.
uint64_t free_slot() {
    uint64_t n = capacity();
    for (uint64_t k = 0; k < n; k++)
        if (!(flags()[k] & WF_USED)) return k;
    uint64_t m = n + WEAK_TABLE_STEP;
    pocket* t = new_slots_frame(WEAK_TABLE_KIND, 3 * m, m);
    if (n) {
        pocket* old = table();
        word* o = frame_payload(old);
        word* d = frame_payload(t);
        for (uint64_t k = 0; k < n; k++) {
            d[k] = o[k], d[m + k] = o[n + k], d[2 * m + k] = o[2 * n + k];
            o[k] = 0;
        }
    }
    word old = root_slot(RS_WEAK_REFS);
    root_slot(RS_WEAK_REFS) = as_word(t);
    release_word(old);
    return n;
}

pocket* namespace_of(word v) {
    if (!is_pocket_word(v) || !is_namespace_pocket(as_pocket(v))) signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
    return as_pocket(v);
}

// The number in Rarg: a simple whole number.
int64_t number_argument() {
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
    pocket* r = as_pocket(Rarg.pocket);
    if (pocket_kind_of(r) != KIND_SIMPLE_ARRAY || pocket_element_count(r) != 1)
        signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
    int64_t v;
    if (!single_whole_number(r, &v)) signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
    return v;
}

void set_result(pocket* p) {
    release_register(Rslt);
    Rslt.pocket = as_word(p);
}

}  // namespace

uint64_t weak_ref_make(word value, bool shared) {
    pocket* ns = namespace_of(value);
    if (shared && (ns_flags(ns) & NSF_WEAK_REFS))
        for (uint64_t k = 0; k < capacity(); k++)
            if ((flags()[k] & WF_SHARED) && targets()[k] == as_word(ns)) return k + 1;
    // the slot search may make a new table: the namespace is held meanwhile
    temps_node hold;
    temps_push(&hold, add_ref(ns));
    uint64_t k = free_slot();
    temps_pop(&hold);
    ns = as_pocket(hold.pocket);
    ns_flags(ns) |= NSF_WEAK_REFS;
    targets()[k] = hold.pocket;
    flags()[k] = shared ? WF_USED | WF_SHARED : WF_USED;
    extras()[k] = 0;
    release_word(hold.pocket);
    return k + 1;
}

pocket* weak_ref_get(int64_t number, bool signal) {
    if (number < 1 || uint64_t(number) > capacity()) {
        if (signal) signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
        return nullptr;
    }
    word t = targets()[number - 1];
    return is_pocket_word(t) ? as_pocket(t) : nullptr;
}

pocket* weak_ref_release(int64_t number) {
    if (number == 0) return nullptr;
    // a negative number names no slot: it must not reach below the table
    if (number < 0 || uint64_t(number) > capacity()) signal_error(ERR_DOMAIN, 0, 0, "weak_references", __LINE__);
    uint64_t k = uint64_t(number - 1);
    flags()[k] &= ~WF_USED;
    word t = targets()[k];
    targets()[k] = 0;
    return is_pocket_word(t) ? as_pocket(t) : nullptr;
}

void weak_ref_clear_target(pocket* ns) {
    for (uint64_t k = 0; k < capacity(); k++)
        if (targets()[k] == as_word(ns)) targets()[k] = 0;
}

void weak_ref_clear_all() {
    for (uint64_t k = 0; k < capacity(); k++) {
        word t = targets()[k];
        if (is_pocket_word(t)) ns_flags(as_pocket(t)) &= ~NSF_WEAK_REFS;
        targets()[k] = 0;
    }
    release_slot(&root_slot(RS_WEAK_REFS));
}

// The collector found these targets dead (still marked): their entries go.
static void sweep_dead_targets(pocket* t) {
    uint64_t n = frame_count(t);
    word* w = frame_payload(t);
    for (uint64_t k = 0; k < n; k++)
        if (is_pocket_word(w[k]) && (as_pocket(w[k])->ref_count >> 63)) w[k] = 0;
}

// ---- I-beams ----

static void ibeam_make() {   // 2450
    uint64_t n = weak_ref_make(Rarg.pocket, false);
    set_result(int_scalar_from_u64(n));
}

static void ibeam_get() {    // 2451
    pocket* ns = weak_ref_get(number_argument(), true);
    release_register(Rslt);
    if (ns) Rslt.pocket = as_word(add_ref(ns));
}

static void ibeam_release() {   // 2452
    pocket* ns = weak_ref_release(number_argument());
    release_register(Rslt);
    if (ns) Rslt.pocket = as_word(add_ref(ns));
}

static void ibeam_listing() {   // 2453
    uint64_t n = capacity();
    pocket* r = pocket_alloc(ET_NESTED, 1, n);
    if (n == 0) {
        r->w[0] = 0;
        static_cast<word*>(pocket_data(r))[0] = as_word(add_ref(shared_zero()));
    }
    set_result(r);
    for (uint64_t k = 0; k < n; k++) {
        pocket* row = pocket_alloc(ET_NESTED, 1, 4);
        word* d = static_cast<word*>(pocket_data(row));
        static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k] = as_word(row);
        for (int i = 0; i < 4; i++) d[i] = 0;
        for (int i = 0; i < 3; i++) {
            uint64_t v = i == 0 ? k : i == 1 ? flags()[k] : extras()[k] & 0xFFFFFFFF;
            pocket* s = int_scalar_from_u64(v);
            row = as_pocket(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k]);
            static_cast<word*>(pocket_data(row))[i] = as_word(s);
        }
        row = as_pocket(static_cast<word*>(pocket_data(as_pocket(Rslt.pocket)))[k]);
        word t = targets()[k];
        static_cast<word*>(pocket_data(row))[3] = as_word(add_ref(is_pocket_word(t) ? as_pocket(t) : shared_empty_numeric()));
    }
}

static void ibeam_clear() {   // 2454
    weak_ref_clear_all();
    release_register(Rslt);
}

void weak_ref_ibeams_install() {
    ibeam_install(2450, ibeam_make);
    ibeam_install(2451, ibeam_get);
    ibeam_install(2452, ibeam_release);
    ibeam_install(2453, ibeam_listing);
    ibeam_install(2454, ibeam_clear);
    weak_ref_forget_hook = weak_ref_clear_target;
    weak_reference_table_sweep_hook = sweep_dead_targets;
}
