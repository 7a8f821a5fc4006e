// Choose and reach indexing (a bracket holding one nested index) and pick
// (dyadic ⊃), which share the check of one index vector against an array.
// An index out of range is always INDEX ERROR here, in every state of the
// interpreter: a wrong index never quietly selects the first element.
#include <cstring>
#include "error.h"
#include "heap.h"
#include "index.h"
#include "structural.h"
#include "arrutil.h"
#include "util.h"

static const char* const SOURCE = "index";
constexpr unsigned MAX_RANK = 15;

static inline bool is_array_word(word v) { return is_pocket_word(v) && pocket_is_array(as_pocket(v)); }

static uint64_t count_of(pocket* p) {
    if (!pocket_is_array(p)) return 1;
    uint64_t n = 1;
    for (unsigned k = 0; k < pocket_rank(p); k++) n *= p->w[k];
    return n;
}

// The index vector iv against the array cur: 1 when its rank or length does
// not fit (the caller decides what that means), else 0 with the ravel offset.
// Nested elements: 1 when nested_is_mismatch, else DOMAIN ERROR (reach).
static int index_vector_check(pocket* cur, pocket* iv, uint64_t* offset, int nested_rule) {
    if (!pocket_is_array(iv) || pocket_rank(iv) > 1) return 1;
    unsigned r = pocket_is_array(cur) ? pocket_rank(cur) : 0;
    uint64_t m = count_of(iv);
    if (m != r) return 1;
    if (pocket_kind_of(iv) == KIND_NESTED_ARRAY && m) {
        if (nested_rule == 1) return 1;
        if (nested_rule == 2) signal_error(ERR_DOMAIN, 0, 0, SOURCE, 2161);
    }
    uint64_t org = uint64_t(int64_t(selection_origin));
    uint64_t off = 0;
    for (uint64_t k = 0; k < m; k++) {
        uint64_t n = cur->w[k];
        uint64_t v = index_element_value(iv, k) - org;
        if (v >= n) signal_error(ERR_INDEX, 0, 0, SOURCE, 2365);
        off = off * n + v;
    }
    *offset = off;
    return 0;
}

// ---- choose ----
// 1 when an item does not fit X's rank (nothing is left behind then).
static int choose_try() {
    pocket* X = as_pocket(Larg.pocket);
    pocket* I = as_pocket(Rarg.pocket);
    unsigned t = pocket_type(X);
    uint64_t n = count_of(I);
    const word* items = static_cast<const word*>(pocket_data(I));
    if (n == 0) {
        word proto = items[0];
        if (!is_array_word(proto) || pocket_rank(as_pocket(proto)) != 1) signal_error(ERR_INDEX, 0, 0, SOURCE, 2097);
        if (as_pocket(proto)->w[0] != pocket_rank(X)) return 1;
    } else {
        // every item is checked before anything is built
        for (uint64_t i = 0; i < n; i++) {
            uint64_t off;
            if (!is_pocket_word(items[i]) || index_vector_check(X, as_pocket(items[i]), &off, 1)) return 1;
        }
    }
    pocket* r = pocket_alloc_shaped(t, pocket_rank(I), I->w);
    temps_node hold;
    temps_push(&hold, r);
    if (t == ET_NESTED) memset(pocket_data(r), 0, (n ? n : 1) * sizeof(word));
    X = as_pocket(Larg.pocket);
    I = as_pocket(Rarg.pocket);
    items = static_cast<const word*>(pocket_data(I));
    index_ctx.src = static_cast<const uint8_t*>(pocket_data(X));
    index_ctx.dst = static_cast<uint8_t*>(pocket_data(r));
    index_ctx.dst_pos = 0;
    index_kernel one = index_kernel_table[INDEX_GATHER][0][t];
    for (uint64_t i = 0; i < n; i++) {
        uint64_t off = 0;
        index_vector_check(X, as_pocket(items[i]), &off, 1);
        one(off, 1, nullptr, 1);
    }
    if (n == 0 && t == ET_NESTED) {
        release_register(Rarg);
        Rarg.pocket = Larg.pocket;
        Larg.pocket = 0;
        Larg.accessor = 0;
        array_prototype();
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[0] = Rslt.pocket;
        Rslt.pocket = 0;
    }
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
    nested_content_kind(&Rslt.pocket);
    return 0;
}

void choose_or_reach() {
    if (choose_try()) reach_index();
}

// ---- reach ----
// The item at off of cur (held in slot) replaces it.
static void step_into(word* slot, uint64_t off) {
    pocket* cur = as_pocket(*slot);
    word item = 0;
    if (!pocket_is_array(cur)) {
        item = as_word(add_ref(cur));
    } else if (count_of(cur) == 0 && pocket_kind_of(cur) == KIND_SIMPLE_ARRAY) {
        array_item_at(&item, cur, 0);
    } else {
        array_item_at(&item, cur, off);
    }
    release_slot(slot);
    *slot = item;
}

void reach_index() {
    pocket* I = as_pocket(Rarg.pocket);
    uint64_t n = count_of(I);
    pocket* r = pocket_alloc_shaped(ET_NESTED, pocket_rank(I), I->w);
    temps_node hold, cur, path;
    temps_push(&hold, r);
    memset(pocket_data(r), 0, (n ? n : 1) * sizeof(word));
    temps_push(&cur, nullptr);
    temps_push(&path, nullptr);
    for (uint64_t i = 0; i < n; i++) {
        word pw_ = static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[i];
        release_slot(&path.pocket);
        path.pocket = as_word(add_ref(as_pocket(pw_)));
        pocket* P = as_pocket(path.pocket);
        if (pocket_is_array(P) && pocket_rank(P) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2154);
        release_slot(&cur.pocket);
        cur.pocket = as_word(add_ref(as_pocket(Larg.pocket)));
        uint64_t steps = count_of(P);
        for (uint64_t s = 0; s < steps; s++) {
            // one step's index vector: an element of the path, as an item
            word iv = 0;
            array_item_at(&iv, as_pocket(path.pocket), s);
            temps_node ivh;
            temps_push(&ivh, as_pocket(iv));
            pocket* v = as_pocket(ivh.pocket);
            if (pocket_kind_of(v) == KIND_NESTED_ARRAY && count_of(v) && pocket_rank(v) == 0)
                signal_error(ERR_DOMAIN, 0, 0, SOURCE, 2161);
            uint64_t off = 0;
            if (index_vector_check(as_pocket(cur.pocket), v, &off, 2)) signal_error(ERR_RANK, 0, 0, SOURCE, 2136);
            temps_pop(&ivh);
            release_slot(&ivh.pocket);
            step_into(&cur.pocket, off);
        }
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[i] = cur.pocket;
        cur.pocket = 0;
    }
    if (n == 0) {
        // the prototype of an empty reach is X's
        release_register(Rarg);
        Rarg.pocket = as_word(add_ref(as_pocket(Larg.pocket)));
        array_prototype();
        static_cast<word*>(pocket_data(as_pocket(hold.pocket)))[0] = Rslt.pocket;
        Rslt.pocket = 0;
    }
    release_slot(&path.pocket);
    release_slot(&cur.pocket);
    temps_pop(&path);
    temps_pop(&cur);
    temps_pop(&hold);
    release_register(Rslt);
    Rslt.pocket = hold.pocket;
}

// ---- pick ----
void dyadic_pick() { pick(); }

void pick() {
    selection_origin = index_origin();
    pocket* I = as_pocket(Larg.pocket);
    release_register(Rslt);
    Rslt.pocket = Rarg.pocket;  // the current value
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    uint64_t org = uint64_t(int64_t(selection_origin));
    if (!pocket_is_array(I) || pocket_kind_of(I) == KIND_SIMPLE_ARRAY) {
        if (pocket_is_array(I) && pocket_rank(I) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2216);
        uint64_t n = count_of(I);
        for (uint64_t i = 0; i < n; i++) {
            pocket* cur = as_pocket(Rslt.pocket);
            if (!pocket_is_array(cur) || pocket_rank(cur) != 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2232);
            uint64_t k = index_element_value(as_pocket(Larg.pocket), i) - org;
            if (k >= cur->w[0]) signal_error(ERR_INDEX, 0, 0, SOURCE, 2243);
            step_into(&Rslt.pocket, k);
        }
        return;
    }
    if (pocket_rank(I) > 1) signal_error(ERR_RANK, 0, 0, SOURCE, 2265);
    uint64_t n = count_of(I);
    for (uint64_t i = 0; i < n; i++) {
        word iv = 0;
        array_item_at(&iv, as_pocket(Larg.pocket), i);
        temps_node ivh;
        temps_push(&ivh, as_pocket(iv));
        uint64_t off = 0;
        if (index_vector_check(as_pocket(Rslt.pocket), as_pocket(ivh.pocket), &off, 0))
            signal_error(ERR_RANK, 0, 0, SOURCE, 2258);
        temps_pop(&ivh);
        release_slot(&ivh.pocket);
        step_into(&Rslt.pocket, off);
    }
}
