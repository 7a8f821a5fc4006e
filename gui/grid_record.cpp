// The Grid's record: link words, data fields and extra values kept among the
// object's values, its upgrade from older layouts, and its access.
#include "grid_record.h"

#include <cstring>

#include "gui_model.h"
#include "names.h"

namespace {

constexpr int32_t DEFAULT_ROW_HEIGHT = 24;   // tuned: the layer's default font (16) plus 8

uint64_t items_of(pocket* p) { return pocket_element_count(p); }
word* items(pocket* p) { return static_cast<word*>(pocket_data(p)); }

// Fields not named here start at 0. grid_field_get repeats these defaults for an object without a
// record, so a value changed here must change there too.
pocket* data_new() {
    pocket* d = pocket_alloc_unsqueezable(ET_INT32, 1, GD_COUNT);
    int32_t* f = static_cast<int32_t*>(pocket_data(d));
    memset(f, 0, sizeof(int32_t) * GD_COUNT);
    f[GD_VSCROLL] = -1;
    f[GD_HSCROLL] = -1;
    f[GD_ROW_HEIGHT] = DEFAULT_ROW_HEIGHT;
    f[GD_TREE_STYLE] = 3;
    f[GD_CELL_SELECT] = 0x1;
    return d;
}

pocket* nested_zeros(uint64_t n) {
    pocket* p = pocket_alloc(ET_NESTED, 1, n);
    // Cleared before anything else can run, because a word that is no pocket is read as empty
    // throughout, and old items are passed to release_word when replaced.
    for (uint64_t i = 0; i < n; i++) items(p)[i] = 0;
    return p;
}

// The record of object n as kept, not counted; nullptr when none.
pocket* record_of(int n) {
    word v = gui_other_value(n, GRID_RECORD_KEY);
    // Anything under the key that is not a nested array counts as no record, so grid_record stores
    // a new one in its place.
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY ? as_pocket(v) : nullptr;
}

// A copy of a nested vector whose items are shared (counted).
pocket* shallow_copy(pocket* p) {
    temps_node t;
    // The allocation below may move the heap, so p is held in the temps with an extra count and
    // read back from the slot; the count is given back at the end.
    temps_push(&t, add_ref(p));
    uint64_t n = items_of(p);
    pocket* c = nested_zeros(n);
    p = as_pocket(t.pocket);
    for (uint64_t i = 0; i < n; i++) {
        word w = items(p)[i];
        // Both vectors now hold each item, so its count goes up. A nested item is therefore still
        // shared after the copy and needs a copy of its own before a store into it.
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items(c)[i] = w;
    }
    temps_pop(&t);
    release_slot(&t.pocket);
    return c;
}

pocket* int32_copy(pocket* p) {
    uint64_t n = items_of(p);
    temps_node t;
    temps_push(&t, add_ref(p));
    pocket* c = pocket_alloc_unsqueezable(ET_INT32, 1, n);
    memcpy(pocket_data(c), pocket_data(as_pocket(t.pocket)), n * sizeof(int32_t));
    temps_pop(&t);
    release_slot(&t.pocket);
    return c;
}

// The state pair made when absent, unshared for a store.
pocket* state_of(int n) {
    pocket* r = grid_record(n);
    word s = items(r)[GL_STATE];
    if (!is_pocket_word(s)) {
        temps_node links;
        temps_push(&links, nested_zeros(3));
        pocket* nums = pocket_alloc_unsqueezable(ET_INT64, 1, 4);
        memset(pocket_data(nums), 0, 4 * sizeof(int64_t));
        temps_node hold;
        temps_push(&hold, nums);
        pocket* pair = nested_zeros(2);
        // The counts held in the two slots pass to the pair, so the slots are popped without a
        // release.
        items(pair)[0] = links.pocket;
        items(pair)[1] = hold.pocket;
        temps_pop(&hold);
        temps_pop(&links);
        // The allocations may have moved the record, so it is fetched again. The cell held no
        // pocket, so there is nothing to release.
        r = grid_record(n);
        items(r)[GL_STATE] = as_word(pair);
        return pair;
    }
    if (as_pocket(s)->ref_count > 1) {
        pocket* c = shallow_copy(as_pocket(s));
        r = grid_record(n);
        word* cell = &items(r)[GL_STATE];
        release_word(*cell);
        *cell = as_word(c);
        s = as_word(c);
    }
    word nums = items(as_pocket(s))[1];
    // When the pair was copied just above, the old and new pairs both hold the numbers, so their
    // count is at least 2 and this step copies them too. The link words in item 0 stay shared.
    if (as_pocket(nums)->ref_count > 1) {
        temps_node hold;
        temps_push(&hold, add_ref(as_pocket(s)));
        pocket* c = pocket_alloc_unsqueezable(ET_INT64, 1, 4);
        memcpy(pocket_data(c), pocket_data(as_pocket(items(as_pocket(hold.pocket))[1])), 4 * sizeof(int64_t));
        word* cell = &items(as_pocket(hold.pocket))[1];
        release_word(*cell);
        *cell = as_word(c);
        temps_pop(&hold);
        // The pair's address after the allocation is taken from the slot while the extra count
        // still holds it.
        s = hold.pocket;
        release_slot(&hold.pocket);
    }
    return as_pocket(s);
}

}  // namespace

pocket* grid_record_new() {
    temps_node data;
    temps_push(&data, data_new());
    temps_node extras;
    temps_push(&extras, nested_zeros(GX_COUNT));
    // Items 0 to 49 are the links, item 50 the data fields and item 51 the extras.
    pocket* r = nested_zeros(GRID_LINKS + 2);
    items(r)[GRID_LINKS] = data.pocket;
    items(r)[GRID_LINKS + 1] = extras.pocket;
    temps_pop(&extras);
    temps_pop(&data);
    return r;
}

uint64_t grid_record_link_count(pocket* record) {
    uint64_t n = items_of(record);
    // The data fields and extras are the last two items, so 52 items mean 50 links. Fewer than two
    // give 0 instead of wrapping the unsigned difference.
    return n >= 2 ? n - 2 : 0;
}

pocket* grid_upgrade_record(pocket* record) {
    uint64_t links = grid_record_link_count(record);
    if (links == GRID_LINKS) return add_ref(record);
    temps_node old;
    temps_push(&old, add_ref(record));
    temps_node fresh;
    temps_push(&fresh, grid_record_new());
    pocket* o = as_pocket(old.pocket);
    pocket* r = as_pocket(fresh.pocket);
    // A shorter record leaves the later links at zero; a longer one loses those past GRID_LINKS.
    uint64_t keep = links < uint64_t(GRID_LINKS) ? links : uint64_t(GRID_LINKS);
    for (uint64_t i = 0; i < keep; i++) {
        word w = items(o)[i];
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items(r)[i] = w;
    }
    // the data fields and extras come over, as long as the old ones reach
    bool framed = items_of(o) >= 2;
    // The old data fields follow the old links, not GRID_LINKS: with 40 links they are item 40 and
    // the extras item 41.
    word od = framed ? items(o)[links] : 0, ox = framed ? items(o)[links + 1] : 0;
    if (is_pocket_word(od) && pocket_type(as_pocket(od)) == ET_INT32) {
        uint64_t m = items_of(as_pocket(od));
        int32_t* f = static_cast<int32_t*>(pocket_data(as_pocket(items(r)[GRID_LINKS])));
        // The smaller count is copied, so fields the old vector lacks keep their defaults from
        // data_new.
        memcpy(f, pocket_data(as_pocket(od)), (m < uint64_t(GD_COUNT) ? m : uint64_t(GD_COUNT)) * sizeof(int32_t));
        if (links < 34) {
            // before tree rows: tree lines and glyphs on parents, 3-D row titles
            f[GD_TREE_STYLE] = 3;
            // This must follow the copy, which would overwrite it. Old flags of 0x100 become
            // 0x280; other bits are kept.
            f[GD_FLAGS] = (f[GD_FLAGS] | 0x200 | 0x80) & ~0x100;
        }
    }
    if (is_pocket_word(ox)) {
        word* cell = &items(r)[GRID_LINKS + 1];
        release_word(*cell);
        *cell = as_word(add_ref(as_pocket(ox)));
    }
    // an older undo list is not replayed
    word s = items(r)[GL_STATE];
    if (is_pocket_word(s) && pocket_kind_of(as_pocket(s)) == KIND_NESTED_ARRAY && items_of(as_pocket(s)) == 2) {
        // The old record still holds this pair and its links, so both levels are copied before the
        // undo item is cleared; otherwise the old record would lose its list too.
        pocket* c = shallow_copy(as_pocket(s));
        r = as_pocket(fresh.pocket);
        word* sc = &items(r)[GL_STATE];
        release_word(*sc);
        *sc = as_word(c);
        word l = items(c)[0];
        if (is_pocket_word(l)) {
            temps_node hold;
            temps_push(&hold, add_ref(c));
            pocket* lc = shallow_copy(as_pocket(l));
            c = as_pocket(hold.pocket);
            release_word(items(lc)[GS_UNDO]);
            items(lc)[GS_UNDO] = 0;
            word* lcell = &items(c)[0];
            release_word(*lcell);
            *lcell = as_word(lc);
            temps_pop(&hold);
            release_slot(&hold.pocket);
        }
    }
    temps_pop(&fresh);
    temps_pop(&old);
    release_slot(&old.pocket);
    return as_pocket(fresh.pocket);
}

bool grid_is(int n) { return gui_class_of(n) == GRID_CLASS; }

pocket* grid_record(int n) {
    pocket* r = record_of(n);
    if (!r) {
        gui_other_store(n, GRID_RECORD_KEY, grid_record_new());
        return record_of(n);
    }
    if (grid_record_link_count(r) != GRID_LINKS) {
        // Only this path stores an upgraded record. The read-only functions leave an old layout in
        // place and find its items through its own link count.
        gui_other_store(n, GRID_RECORD_KEY, grid_upgrade_record(r));
        r = record_of(n);
    }
    // a copied object shares the record until it changes
    if (r->ref_count > 1) {
        gui_other_store(n, GRID_RECORD_KEY, shallow_copy(r));
        r = record_of(n);
    }
    word d = items(r)[GRID_LINKS];
    // A record copied just above still shares its data vector, so grid_field_set would change both
    // objects without this copy. Links and extras stay shared; state_of and grid_extra_set copy
    // theirs when needed.
    if (as_pocket(d)->ref_count > 1) {
        pocket* c = int32_copy(as_pocket(d));
        r = record_of(n);
        release_word(items(r)[GRID_LINKS]);
        items(r)[GRID_LINKS] = as_word(c);
    }
    return r;
}

word grid_link(int n, int k) {
    pocket* r = record_of(n);
    // The cast turns a negative k into a huge number, so it fails the range test as well. The word
    // returned is not counted for the caller.
    if (!r || uint64_t(k) >= grid_record_link_count(r)) return 0;
    word w = items(r)[k];
    return is_pocket_word(w) ? w : 0;
}

void grid_link_set(int n, int k, pocket* counted) {
    temps_node v;
    // grid_record may allocate and move the new value, so it waits in the temps. Its count then
    // passes to the cell.
    temps_push(&v, counted);
    pocket* r = grid_record(n);
    temps_pop(&v);
    word* cell = &items(r)[k];
    word old = *cell;
    *cell = v.pocket;
    release_word(old);
}

int32_t grid_field_get(int n, int field) {
    pocket* r = record_of(n);
    if (!r) {
        switch (field) {
            case GD_VSCROLL: case GD_HSCROLL: return -1;
            case GD_ROW_HEIGHT: return DEFAULT_ROW_HEIGHT;
            case GD_TREE_STYLE: return 3;
            case GD_CELL_SELECT: return 1;
            default: return 0;
        }
    }
    word d = items(r)[grid_record_link_count(r)];
    // A shorter data vector from an older layout gives 0 for a field it lacks: with 12 fields,
    // GD_TITLE_HEIGHT (12) reads as 0.
    if (!is_pocket_word(d) || items_of(as_pocket(d)) <= uint64_t(field)) return 0;
    return static_cast<int32_t*>(pocket_data(as_pocket(d)))[field];
}

void grid_field_set(int n, int field, int32_t v) {
    pocket* r = grid_record(n);
    static_cast<int32_t*>(pocket_data(as_pocket(items(r)[GRID_LINKS])))[field] = v;
}

word grid_extra(int n, int k) {
    pocket* r = record_of(n);
    if (!r) return 0;
    word x = items(r)[grid_record_link_count(r) + 1];
    if (!is_pocket_word(x) || items_of(as_pocket(x)) <= uint64_t(k)) return 0;
    word w = items(as_pocket(x))[k];
    return is_pocket_word(w) ? w : 0;
}

void grid_extra_set(int n, int k, pocket* counted) {
    temps_node v;
    temps_push(&v, counted);
    pocket* r = grid_record(n);
    word x = items(r)[GRID_LINKS + 1];
    // Missing, shared or short extras are replaced by a full vector of nine, so item k exists and
    // the store shows in this record alone.
    if (!is_pocket_word(x) || as_pocket(x)->ref_count > 1 || items_of(as_pocket(x)) < GX_COUNT) {
        pocket* c = nested_zeros(GX_COUNT);
        r = grid_record(n);
        x = items(r)[GRID_LINKS + 1];
        uint64_t m = is_pocket_word(x) ? items_of(as_pocket(x)) : 0;
        for (uint64_t i = 0; i < m && i < GX_COUNT; i++) {
            word w = items(as_pocket(x))[i];
            // Counted before the old vector is released below, which could otherwise free the
            // items just copied.
            if (is_pocket_word(w)) add_ref(as_pocket(w));
            items(c)[i] = w;
        }
        release_word(items(r)[GRID_LINKS + 1]);
        items(r)[GRID_LINKS + 1] = as_word(c);
        x = as_word(c);
    }
    temps_pop(&v);
    word* cell = &items(as_pocket(x))[k];
    word old = *cell;
    *cell = v.pocket;
    release_word(old);
}

int64_t grid_state_get(int n, int slot) {
    word s = grid_link(n, GL_STATE);
    // The layout is checked at each level because the link may hold something other than a state
    // pair; reading never creates the state.
    if (!s || pocket_kind_of(as_pocket(s)) != KIND_NESTED_ARRAY || items_of(as_pocket(s)) != 2) return 0;
    word nums = items(as_pocket(s))[1];
    if (!is_pocket_word(nums) || pocket_type(as_pocket(nums)) != ET_INT64 || items_of(as_pocket(nums)) < 4) return 0;
    return static_cast<int64_t*>(pocket_data(as_pocket(nums)))[slot];
}

void grid_state_set(int n, int slot, int64_t v) {
    pocket* s = state_of(n);
    static_cast<int64_t*>(pocket_data(as_pocket(items(s)[1])))[slot] = v;
}

void grid_shape(int n, int64_t* rows, int64_t* cols) {
    word v = grid_link(n, GL_VALUES);
    *rows = *cols = 0;
    // Only a matrix has a shape here: 3 by 5 Values give 3 rows and 5 columns, while a vector or
    // unset Values leave both 0.
    if (!v || pocket_rank(as_pocket(v)) != 2) return;
    *rows = int64_t(pocket_shape(as_pocket(v))[0]);
    *cols = int64_t(pocket_shape(as_pocket(v))[1]);
}
