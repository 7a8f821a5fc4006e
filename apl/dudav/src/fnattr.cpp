// Function attribute records and signature chains: building them, finding
// them on a function, keeping each signature once, and bringing records of
// the older layout (lists straight in the attributes record) to holders.
#include "fnattr.h"
#include <cstring>
#include "fnbody.h"
#include "heap.h"
#include "match.h"
#include "names.h"
#include "si.h"

namespace {

// The first count of the slots hold counted words, the rest plain ones: a signature list of n
// entries has 3n slots, 2n of them counted.
pocket* record_of(unsigned kind, uint64_t slots, uint64_t count) {
    return new_slots_frame(kind, slots, count);
}

// Bits 12 to 15 of the flags must be 5 and bits 4 to 11 the kind; the low four bits are ignored.
// Kind 0x23 thus matches flags of 0x5230 to 0x523F.
bool is_record(word w, unsigned kind) {
    if (!is_pocket_word(w)) return false;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_INTERP_RECORD && ((p->flags >> 12) & 0xF) == 5 && ((p->flags >> 4) & 0xFF) == kind;
}

// Two signature lists of the same entries and flags.
bool lists_equal(word a, word b) {
    // Covers a shared list and two absent ones; if just one is absent, the next test fails.
    if (a == b) return true;
    if (!is_record(a, RK_SIGNATURE_LIST) || !is_record(b, RK_SIGNATURE_LIST)) return false;
    pocket* x = as_pocket(a);
    pocket* y = as_pocket(b);
    uint64_t n = signature_list_count(x);
    if (n != signature_list_count(y)) return false;
    // The counted words may be different pockets with equal contents, while the n plain words
    // after them must be identical. For n = 2, words 0 to 3 are matched as arrays and words 4 and
    // 5 compared directly.
    for (uint64_t i = 0; i < 2 * n; i++) {
        word u = pword(x, SL_FIRST + i), v = pword(y, SL_FIRST + i);
        if (u == v) continue;
        if (!is_pocket_word(u) || !is_pocket_word(v) || !arrays_match(as_pocket(u), as_pocket(v))) return false;
    }
    for (uint64_t i = 0; i < n; i++)
        if (pword(x, SL_FIRST + 2 * n + i) != pword(y, SL_FIRST + 2 * n + i)) return false;
    return true;
}

// Two holders of the same lists and the same exported name (if any).
bool holders_equal(pocket* a, pocket* b) {
    // SH_NEXT is left out of the comparison, so a holder's place in a chain does not matter.
    word u = pword(a, SH_SPARE), v = pword(b, SH_SPARE);
    bool names = u == v || (is_pocket_word(u) && is_pocket_word(v) && arrays_match(as_pocket(u), as_pocket(v)));
    return names && lists_equal(pword(a, SH_RESULT), pword(b, SH_RESULT)) &&
           lists_equal(pword(a, SH_PARAMETERS), pword(b, SH_PARAMETERS));
}

// True while FS_SLOT2 holds a list directly. Conversion puts a holder there, so a converted record
// no longer qualifies and converting again does nothing.
bool old_layout(pocket* fn) {
    if (!is_function_record(fn) || !(fn->flags & FR_HAS_ATTRIBUTES_WORD)) return false;
    word a = pword(fn, FR_ATTRIBUTES);
    return is_record(a, RK_FUNCTION_ATTRIBUTES) && is_record(pword(as_pocket(a), FS_SLOT2), RK_SIGNATURE_LIST);
}

}  // namespace

pocket* alloc_four_slot_record(unsigned kind) {
    // four counted slots, then the attribute flags and a spare word
    pocket* r = record_of(kind, FS_WORDS - MISC_HEADER_WORDS, 4);
    return r;
}
pocket* alloc_function_attributes() { return alloc_four_slot_record(RK_FUNCTION_ATTRIBUTES); }

pocket* alloc_signature_list(uint64_t n) { return record_of(RK_SIGNATURE_LIST, 3 * n, 2 * n); }

pocket* new_signature_holder() { return record_of(RK_SIGNATURE_HOLDER, SH_WORDS - MISC_HEADER_WORDS, 3); }

// The address points into the function record, so it must be fetched again after anything that may
// allocate.
word* function_attributes_slot(pocket* node) {
    if (!node || pocket_kind_of(node) != KIND_TREE_NODE || sn_class(node) != NC_FUNCTION) return nullptr;
    word v = sn_value(node);
    if (!is_pocket_word(v)) return nullptr;
    pocket* fn = as_pocket(v);
    if (!is_function_record(fn) || !(fn->flags & FR_HAS_ATTRIBUTES_WORD)) return nullptr;
    return &pword(fn, FR_ATTRIBUTES);
}

// The pointer is borrowed: no count is added for the caller.
pocket* function_attributes_of(pocket* node) {
    word* s = function_attributes_slot(node);
    return s && is_pocket_word(*s) ? as_pocket(*s) : nullptr;
}

// A value that is not a pocket clears the slot; a node without an attributes word is left as it
// is.
void function_attributes_set(pocket* node, word value) {
    if (word* s = function_attributes_slot(node)) store_counted(s, is_pocket_word(value) ? value : 0);
}

// Creates an empty holder if the slot is empty, but never the attributes record itself: without
// one the result is null. Whatever pocket FS_SLOT2 has is returned as a holder, so a record of the
// older layout must be converted first.
pocket* first_signature_holder(pocket* node) {
    pocket* a = function_attributes_of(node);
    if (!a) return nullptr;
    if (is_pocket_word(pword(a, FS_SLOT2))) return as_pocket(pword(a, FS_SLOT2));
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* h = new_signature_holder();
    // The new holder's allocation may have moved the record, so it is found again through the held
    // node.
    a = function_attributes_of(as_pocket(hn.pocket));
    temps_pop(&hn);
    release_word(hn.pocket);
    if (!a) {
        release_word(as_word(h));
        return nullptr;
    }
    pword(a, FS_SLOT2) = as_word(h);   // the new count moves in
    return h;
}

// Returns the chain's own holder if an equal one is there, leaving the caller's unlinked; callers
// must go on with the result. A new one goes to the front: C added to A, B gives C, A, B.
pocket* add_signature_holder(word* chain, pocket* holder) {
    for (word w = *chain; is_pocket_word(w); w = pword(as_pocket(w), SH_NEXT)) {
        pocket* h = as_pocket(w);
        if (h == holder || holders_equal(h, holder)) return h;
    }
    // The chain gets a count of its own and the caller keeps his. Any earlier successor of the
    // holder is dropped, but only after the new links stand.
    add_ref(holder);
    word old = pword(holder, SH_NEXT);
    pword(holder, SH_NEXT) = *chain;   // the chain's count moves in
    *chain = as_word(holder);
    release_word(old);
    return holder;
}

// The record may move while the holder is allocated, so the caller must use the returned pointer
// in place of the one passed in.
pocket* convert_signature_attributes(pocket* p) {
    if (!old_layout(p)) return p;
    temps_node hp;
    temps_push(&hp, add_ref(p));
    pocket* h = new_signature_holder();
    pocket* a = as_pocket(pword(as_pocket(hp.pocket), FR_ATTRIBUTES));
    // the lists move into the holder with their counts
    pword(h, SH_PARAMETERS) = pword(a, FS_SLOT2);
    pword(h, SH_RESULT) = pword(a, FS_SLOT1);
    // FS_SLOT1 is cleared and FS_SLOT2 overwritten without a release, since the holder now owns
    // those counts.
    pword(a, FS_SLOT1) = 0;
    pword(a, FS_SLOT2) = as_word(h);
    word third = pword(a, FS_SLOT3);
    pword(a, FS_SLOT3) = 0;
    release_word(third);
    temps_pop(&hp);
    p = as_pocket(hp.pocket);
    // A plain decrement will do, as the caller's count keeps this from reaching zero.
    p->ref_count--;   // the walk's count; the caller still holds the pocket
    return p;
}

void heap_convert_signatures() {
    temps_node hl;
    uint64_t n = heap_gather_pockets(old_layout, &hl);
    if (!n) return;
    for (uint64_t i = 0; i < n; i++) {
        // The list is read through its slot on each turn, because a conversion allocates and may
        // move it. Where two functions share an attributes record, the first conversion serves
        // both, as the second finds the new layout.
        word w = static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[i];
        if (is_pocket_word(w)) convert_signature_attributes(as_pocket(w));
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}
