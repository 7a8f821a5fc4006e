// Source references of defined functions and scripted namespaces: the slot
// each keeps, the record in it, link vectors, and the pass after a load that
// gives the functions of an older image the lines they have in their script.
#include "source_ref.h"
#include <cstring>
#include "exec.h"
#include "file_links.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "oo_outline.h"
#include "si.h"

namespace {

word* vector_items(pocket* v) { return static_cast<word*>(pocket_data(v)); }

bool nested_vector(word v) { return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY; }

// An integer held as a simple scalar or one-item array; other when none.
int64_t int_of(word v, int64_t other) {
    if (!is_pocket_word(v)) return other;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_SIMPLE_ARRAY || pocket_element_count(p) != 1) return other;
    return oo_first_int(v, other);
}

// A line number as the record keeps it: 32 bits, none below 0.
uint32_t line_of(int64_t v) { return v < 0 ? 0 : v > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(v); }

}  // namespace

// Returns the address of the word itself, so that callers can replace it. The address points into
// a pocket and must be fetched again after anything that may move pockets.
word* source_slot(pocket* item) {
    if (!item) return nullptr;
    if (is_function_record(item)) {
        // only the current layout has the word
        if (record_layout_version(item) < FR_VERSION || pocket_block_words(item) <= uint64_t(FR_SOURCE)) return nullptr;
        return &pword(item, FR_SOURCE);
    }
    if (is_namespace_pocket(item)) {
        // The class information may be shorter than the slot's index, so its length is tested
        // before the address is formed.
        pocket* ci = class_info_of(item);
        if (!ci || pocket_kind_of(ci) != KIND_NESTED_ARRAY || pocket_element_count(ci) <= uint64_t(CI_SOURCE))
            return nullptr;
        return &vector_items(ci)[CI_SOURCE];
    }
    return nullptr;
}

bool has_aux_attribute(pocket* item) {
    word* s = source_slot(item);
    return s && *s;
}

word source_slot_value(pocket* item) {
    word* s = source_slot(item);
    return s ? *s : 0;
}

// Two layouts are read, a record first and then a namespace's nested vector. The returned source
// is not counted for the caller, who must add a reference to keep it.
word source_ref_get(pocket* item, uint32_t* first, uint32_t* count) {
    *first = *count = 0;
    word v = source_slot_value(item);
    if (is_source_ref(v)) {
        pocket* r = as_pocket(v);
        *first = uint32_t(pword(r, SRC_REF_FIRST));
        *count = uint32_t(pword(r, SRC_REF_COUNT));
        return pword(r, SRC_REF_SOURCE);
    }
    // a namespace's (lines first count outline)
    if (nested_vector(v) && pocket_element_count(as_pocket(v)) >= 3) {
        word* it = vector_items(as_pocket(v));
        int64_t f = int_of(it[1], 0), n = int_of(it[2], 0);
        // Items 12 and 5 give first 12 and count 5. Without a positive count both stay 0, which
        // means the whole source, and the source is still returned.
        if (n > 0) *first = line_of(f), *count = line_of(n);
        return it[0];
    }
    return 0;
}

pocket* source_ref_new(word* source, uint32_t first, uint32_t count) {
    pocket* r = new_slots_frame(SOURCE_REF_KIND, SOURCE_REF_WORDS - MISC_HEADER_WORDS, 1);
    // Read after the allocation, which may move pockets; this is why the source comes as a slot
    // and not as a value.
    word s = *source;
    if (is_pocket_word(s)) add_ref(as_pocket(s));
    pword(r, SRC_REF_SOURCE) = s;
    pword(r, SRC_REF_FIRST) = first;
    pword(r, SRC_REF_COUNT) = count;
    return r;
}

void slot_store_counted(word* slot, word value) { store_counted(slot, value); }

void source_ref_set(word* item_slot, word* source, uint32_t first, uint32_t count) {
    pocket* r = source_ref_new(source, first, count);
    // Looked up after the record is made, for the same reason: an address taken earlier could be
    // out of date.
    word* s = is_pocket_word(*item_slot) ? source_slot(as_pocket(*item_slot)) : nullptr;
    if (!s) {
        release_word(as_word(r));
        return;
    }
    // The old content is released last, when the slot already holds the new record.
    word old = *s;
    *s = as_word(r);  // the new record's count moves in
    release_word(old);
}

void source_ref_copy(pocket* from, pocket* to) {
    word* a = source_slot(from);
    word* b = source_slot(to);
    // Leaving early when both are the same slot avoids pointless counting. Otherwise both items
    // share one record, and an empty source slot empties the target.
    if (!a || !b || a == b) return;
    slot_store_counted(b, *a);
}

void drop_aux_attribute(pocket* item) {
    word* s = source_slot(item);
    if (!s) return;
    word old = *s;
    *s = 0;
    release_word(old);
}

pocket* file_link_of(word source) {
    if (!nested_vector(source) || pocket_element_count(as_pocket(source)) < 1) return nullptr;
    word w = vector_items(as_pocket(source))[0];
    return is_pocket_word(w) && is_file_link(as_pocket(w)) ? as_pocket(w) : nullptr;
}

// Item 4 sits at index 3, so a shorter vector is left as it is, without an error.
void link_set_item4(word* vector_slot, word value) {
    if (!nested_vector(*vector_slot) || pocket_element_count(as_pocket(*vector_slot)) <= 3) return;
    store_counted(&vector_items(as_pocket(*vector_slot))[3], value);
}

word link_item4(word vector) {
    if (!nested_vector(vector) || pocket_element_count(as_pocket(vector)) <= 3) return 0;
    return vector_items(as_pocket(vector))[3];
}

bool link_lines(word vector, int64_t* first, int64_t* last) {
    if (!nested_vector(vector)) return false;
    uint64_t n = pocket_element_count(as_pocket(vector));
    if (n < 5) return false;
    word* it = vector_items(as_pocket(vector));
    *first = int_of(it[4], 0);
    // With exactly 5 items *last is not written, so the caller should set it beforehand; when the
    // result is false neither output is touched.
    if (n >= 6) *last = int_of(it[5], 0);
    return true;
}

void link_wrap(word* slot) {
    // The vector is allocated before the slot is read, so a value moved by the allocation is still
    // found, and its items are cleared before the value goes in.
    pocket* v = pocket_alloc(ET_NESTED, 1, 6);
    memset(pocket_data(v), 0, 6 * sizeof(word));
    vector_items(v)[0] = *slot;  // the slot's count moves in
    *slot = as_word(v);
}

// ---- the pass after a load ----
namespace {

bool marked(pocket* p) { return is_function_record(p) && (p->flags & FR_SOURCE_IN_SCRIPT); }

// The lines of the script of the namespace the function's name lives in.
word script_lines_of(pocket* fn) {
    pocket* node = function_value_node_hook ? function_value_node_hook(fn) : nullptr;
    pocket* ns = node ? node_owner_space(node) : nullptr;
    if (!ns || !is_namespace_pocket(ns)) return 0;
    uint32_t f, n;
    word lines = source_ref_get(ns, &f, &n);
    return nested_vector(lines) ? lines : 0;
}

}  // namespace

void source_refs_convert() {
    temps_node hl;
    // The marked functions are gathered into a held vector first, so the loop can allocate records
    // without disturbing a walk of the heap.
    uint64_t n = heap_gather_pockets(marked, &hl);
    if (!n) return;
    for (uint64_t i = 0; i < n; i++) {
        word w = vector_items(as_pocket(hl.pocket))[i];
        if (!is_pocket_word(w)) continue;
        temps_node hf, hs;
        temps_push(&hf, add_ref(as_pocket(w)));
        pocket* fn = as_pocket(hf.pocket);
        // Cleared before the attempt, so a function whose lines are not found is not looked at
        // again after the next load.
        fn->flags &= ~FR_SOURCE_IN_SCRIPT;
        uint32_t first = 0, count = 0;
        word lines = script_lines_of(fn);
        // A function that already has a source keeps it; the outline is searched only for one with
        // an empty slot and a script to search.
        if (lines && !source_slot_value(fn) && outline_function_lines(fn, &first, &count)) {
            // Function and lines are both held in temporaries while the record is allocated, and
            // source_ref_set gets those held slots. They are popped in reverse order, each before
            // its reference is released.
            temps_push(&hs, add_ref(as_pocket(lines)));
            source_ref_set(&hf.pocket, &hs.pocket, first, count);
            temps_pop(&hs);
            release_word(hs.pocket);
        }
        temps_pop(&hf);
        release_word(hf.pocket);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}
