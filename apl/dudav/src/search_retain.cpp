// Kept search tables: a short list in a root slot of (array, table) pairs,
// most recently used first. The list holds a reference to each array, so a
// kept array is never changed in place (any change makes a new array) and a
// table never describes cells its array no longer has.
#include "search_retain.h"
#include "heap.h"
#include "op.h"
#include "root.h"
#include "search.h"
#include "search_pair.h"
#include "search_state.h"
#include "si.h"
#include "tokens.h"

namespace {

constexpr int RS_SEARCH_TABLES = 71;          // root slot of the list
constexpr uint64_t KEPT_TABLES = 4;           // tuned: tables kept at once
constexpr uint64_t LIST_ITEMS = 1 + 2 * KEPT_TABLES;
constexpr int32_t LIST_STAMP = 30;  // a list of another layout is dropped

inline word* items(word w) { return static_cast<word*>(pocket_data(as_pocket(w))); }

// The list, or 0 when there is none (a slot holding anything else, say from
// an older workspace, is dropped).
word list_of() {
    word& c = root_slot(RS_SEARCH_TABLES);
    if (!is_pocket_word(c)) return 0;
    pocket* p = as_pocket(c);
    bool ok = pocket_kind_of(p) == KIND_NESTED_ARRAY && pocket_rank(p) == 1 && p->w[0] == LIST_ITEMS &&
              is_pocket_word(items(c)[0]) && pocket_type(as_pocket(items(c)[0])) == ET_INT32 &&
              static_cast<const int32_t*>(pocket_data(as_pocket(items(c)[0])))[0] == LIST_STAMP;
    if (!ok) {
        release_slot(&c);
        return 0;
    }
    return c;
}

inline bool entry_empty(word list, uint64_t e) { return items(list)[1 + 2 * e] == as_word(shared_zero()); }

void entry_clear(word list, uint64_t e) {
    for (int k = 1; k <= 2; k++) {
        release_slot(&items(list)[2 * e + k]);
        items(list)[2 * e + k] = as_word(add_ref(shared_zero()));
    }
}

// Entries whose array only the list still holds are of no more use.
void drop_orphans(word list) {
    for (uint64_t e = 0; e < KEPT_TABLES; e++)
        if (!entry_empty(list, e) && as_pocket(items(list)[1 + 2 * e])->ref_count <= 1) entry_clear(list, e);
}

// The kind of a kept table (from its first word), or 0.
uint64_t table_kind_of(word t) {
    if (!is_pocket_word(t) || pocket_type(as_pocket(t)) != ET_INT64 || pocket_element_count(as_pocket(t)) == 0) return 0;
    return static_cast<const uint64_t*>(pocket_data(as_pocket(t)))[0] >> 8;
}

// A kept table brought up to date for its grown array by the search that
// built it; 0 when it cannot be.
int table_extend(pocket* table, pocket* grown, uint64_t first_new) {
    uint64_t kind = table_kind_of(as_word(table));
    // a type-pair table is sized for the items it was built from: the next
    // search builds one for the grown array
    if (!kind || search_table_strategy(static_cast<const uint64_t*>(pocket_data(table))[0]) == STRATEGY_TYPE_PAIR)
        return 0;
    switch (kind) {
    case TABLE_KIND_INDEX:
    case TABLE_KIND_MEMBER: return int_table_extend(table, grown, first_new);
    case TABLE_KIND_GENERAL: return general_table_extend(table, grown, first_new);
    case TABLE_KIND_NESTED: return nested_table_extend(table, grown, first_new);
    default: return 0;
    }
}

// A kept table made to forget the items of array it does not keep (keep
// items stay: the first ones, or with from_end clear the last ones); 0 when
// it cannot be.
int table_trim(pocket* table, pocket* array, uint64_t keep, bool from_end) {
    switch (table_kind_of(as_word(table))) {
    case TABLE_KIND_INDEX:
    case TABLE_KIND_MEMBER: return int_table_trim(table, array, keep, from_end);
    case TABLE_KIND_GENERAL: return general_table_trim(table, array, keep, from_end);
    case TABLE_KIND_NESTED: return nested_table_trim(table, array, keep, from_end);
    case TABLE_KIND_PAIR: return pair_table_trim(table, array, keep, from_end);
    default: return 0;
    }
}

}  // namespace

bool search_table_wanted(word array) {
    if (!is_pocket_word(array)) return false;
    if (as_pocket(array)->flags & FLAG_HASH_MARK) return true;
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != TK_JOT || pword(f, 4) < 1) return false;
    word fn = of_ref(f, 1);
    if (!is_token_pocket(fn) || tp_word(fn, TP_CODE) != TK_JOT) return false;
    // ⍳ and ∪ search in their left argument, ∊ ~ ∩ in their right one
    word l = tp_word(fn, TP_LEFT), r = tp_word(fn, TP_RIGHT);
    if (l == array) return r == TK_IOTA || r == TK_DOWN_SHOE;
    return r == array && (l == TK_EPSILON || l == TK_TILDE || l == TK_UP_SHOE);
}

word search_table_find(word array, uint64_t kind) {
    word list = list_of();
    if (!list) return 0;
    drop_orphans(list);
    for (uint64_t e = 0; e < KEPT_TABLES; e++) {
        if (items(list)[1 + 2 * e] != array) continue;
        word t = items(list)[2 + 2 * e];
        if (table_kind_of(t) != kind) continue;
        // most recently used first
        word a = items(list)[1 + 2 * e];
        for (uint64_t k = e; k > 0; k--) {
            items(list)[1 + 2 * k] = items(list)[2 * k - 1];
            items(list)[2 + 2 * k] = items(list)[2 * k];
        }
        items(list)[1] = a;
        items(list)[2] = t;
        return t;
    }
    return 0;
}

bool search_table_held(word array) {
    word list = list_of();
    if (!list) return false;
    drop_orphans(list);
    for (uint64_t e = 0; e < KEPT_TABLES; e++)
        if (items(list)[1 + 2 * e] == array) return true;
    return false;
}

void search_table_keep(word* array_slot, word* table_slot) {
    word list = list_of();
    if (!list) {
        pocket* stamp = pocket_alloc_unsqueezable(ET_INT32, 0, 1);
        *static_cast<int32_t*>(pocket_data(stamp)) = LIST_STAMP;
        temps_node hold;
        temps_push(&hold, stamp);
        pocket* l = pocket_alloc(ET_NESTED, 1, LIST_ITEMS);
        temps_pop(&hold);
        word* c = static_cast<word*>(pocket_data(l));
        c[0] = hold.pocket;
        for (uint64_t k = 1; k < LIST_ITEMS; k++) c[k] = as_word(add_ref(shared_zero()));
        root_slot(RS_SEARCH_TABLES) = as_word(l);
        list = as_word(l);
    }
    drop_orphans(list);
    uint64_t kind = table_kind_of(*table_slot);
    for (uint64_t e = 0; e < KEPT_TABLES; e++)
        if (!entry_empty(list, e) && items(list)[1 + 2 * e] == *array_slot && table_kind_of(items(list)[2 + 2 * e]) == kind)
            entry_clear(list, e);
    // the last entry goes; the others move down one
    release_slot(&items(list)[2 * KEPT_TABLES - 1]);
    release_slot(&items(list)[2 * KEPT_TABLES]);
    for (uint64_t k = KEPT_TABLES - 1; k > 0; k--) {
        items(list)[1 + 2 * k] = items(list)[2 * k - 1];
        items(list)[2 + 2 * k] = items(list)[2 * k];
    }
    items(list)[1] = as_word(add_ref(as_pocket(*array_slot)));
    items(list)[2] = *table_slot;
    *table_slot = 0;
}

void search_table_extend(word* old_slot, word* grown_slot, uint64_t first_new) {
    word list = list_of();
    if (!list || !is_pocket_word(*grown_slot)) return;
    for (uint64_t e = 0; e < KEPT_TABLES; e++) {
        if (entry_empty(list, e) || items(list)[1 + 2 * e] != *old_slot) continue;
        word* table = &items(list)[2 + 2 * e];
        // a table shared with anyone else is not changed in place
        if (!is_pocket_word(*table) || as_pocket(*table)->ref_count != 1 ||
            !table_extend(as_pocket(*table), as_pocket(*grown_slot), first_new)) {
            entry_clear(list, e);
            continue;
        }
        release_slot(&items(list)[1 + 2 * e]);
        items(list)[1 + 2 * e] = as_word(add_ref(as_pocket(*grown_slot)));
    }
}

void search_table_trim(word* old_slot, word* kept_slot, uint64_t keep, bool counted, bool from_end) {
    word list = list_of();
    if (!list || *kept_slot == *old_slot) return;
    bool moved = is_pocket_word(*kept_slot);
    for (uint64_t e = 0; e < KEPT_TABLES; e++) {
        if (entry_empty(list, e) || items(list)[1 + 2 * e] != *old_slot) continue;
        word* table = &items(list)[2 + 2 * e];
        if (!moved || !counted || !is_pocket_word(*table) || as_pocket(*table)->ref_count != 1 ||
            !table_trim(as_pocket(*table), as_pocket(*old_slot), keep, from_end)) {
            entry_clear(list, e);
            continue;
        }
        release_slot(&items(list)[1 + 2 * e]);
        items(list)[1 + 2 * e] = as_word(add_ref(as_pocket(*kept_slot)));
    }
}

void search_tables_drop_all() { release_slot(&root_slot(RS_SEARCH_TABLES)); }
