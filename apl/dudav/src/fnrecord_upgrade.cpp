// Function records of the layout before the source word, as older saved
// images hold them, brought to the current layout after a load.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "source_ref.h"
#include "traverse.h"

namespace {

bool is_old_record(pocket* p) {
    return is_function_record(p) && record_layout_version(p) == FR_OLD_VERSION &&
           pocket_block_words(p) >= uint64_t(FR_OLD_WORDS);
}

// The old records and their replacements, ordered by old address, for the
// one pass that re-points every reference.
struct forward {
    word from, to;
};
struct forwards {
    forward* list;
    uint64_t n;
};
int by_from(const void* a, const void* b) {
    word x = static_cast<const forward*>(a)->from, y = static_cast<const forward*>(b)->from;
    return x < y ? -1 : x > y;
}
void forward_slot(word* ref, void* user) {
    forwards* f = static_cast<forwards*>(user);
    word v = *ref;
    if (!is_pocket_word(v)) return;
    uint64_t lo = 0, hi = f->n;
    while (lo < hi) {
        uint64_t mid = (lo + hi) / 2;
        if (f->list[mid].from < v) lo = mid + 1;
        else hi = mid;
    }
    if (lo == f->n || f->list[lo].from != v) return;
    *ref = f->list[lo].to;
    as_pocket(f->list[lo].to)->ref_count++;
    as_pocket(v)->ref_count--;
}
void forward_in_pocket(pocket* p, void* user) {
    // records that hold no counts of their own, as every re-pointing walk
    if (pocket_kind_of(p) == KIND_INTERP_RECORD && ((p->flags >> 12) & 0xF) == 8) return;
    walk_references_of(forward_slot, p, user);
}

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

}  // namespace

void function_records_upgrade() {
    // gathered first: a walk of the heap must not allocate
    temps_node hl, hm;
    uint64_t n = heap_gather_pockets(is_old_record, &hl);
    if (!n) return;
    temps_push(&hm, pocket_alloc(ET_NESTED, 1, n));
    memset(pocket_data(as_pocket(hm.pocket)), 0, n * sizeof(word));
    for (uint64_t i = 0; i < n; i++) {
        if (!is_pocket_word(items(hl.pocket)[i])) continue;
        word* b = getspace(FR_WORDS);
        pocket* old = as_pocket(items(hl.pocket)[i]);
        b[1] = 1;
        // the version becomes the current one; a record of an older image
        // may have lines in its namespace's script, which the pass after
        // the load looks up
        b[2] = (b[2] & FLAG_PAD_MASK) | (old->flags & ~(FLAG_PAD_MASK | (uint64_t(0xF) << 28))) |
               (uint64_t(FR_VERSION) << 28) | FR_SOURCE_IN_SCRIPT;
        for (int k = 3; k < FR_OLD_WORDS; k++) {
            word v = pword(old, k);
            if (k != FR_FIX_TIME && is_pocket_word(v)) add_ref(as_pocket(v));
            b[k] = v;
        }
        b[FR_SOURCE] = 0;
        items(hm.pocket)[i] = reinterpret_cast<word>(b);  // its count moves in
    }
    // from here on nothing allocates in the heap: one pass re-points every
    // reference to an old record, the lists' own included
    forwards f{static_cast<forward*>(malloc(n * sizeof(forward))), 0};
    if (!f.list) system_error(86);
    for (uint64_t i = 0; i < n; i++) {
        word o = items(hl.pocket)[i], m = items(hm.pocket)[i];
        if (!is_pocket_word(o) || !is_pocket_word(m)) continue;
        add_ref(as_pocket(o));  // kept until the pass has let go of it
        f.list[f.n++] = {o, m};
    }
    qsort(f.list, f.n, sizeof(forward), by_from);
    heap_for_each_pocket(forward_in_pocket, &f);
    visit_root_area(forward_slot, 0, &f);
    for (uint64_t i = 0; i < f.n; i++) release_word(f.list[i].from);
    free(f.list);
    temps_pop(&hm);
    release_word(hm.pocket);
    temps_pop(&hl);
    release_word(hl.pocket);
}
