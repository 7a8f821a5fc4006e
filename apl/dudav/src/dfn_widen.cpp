// Widening the dfn records of an older image: a first walk gives each short
// record a full-size replacement, kept in the old record's first reference
// word; a second walk turns every reference to an old record to its
// replacement, and the old record goes with its last reference.
#include "dfn_widen.h"
#include <cstring>
#include "dfn.h"
#include "heap.h"
#include "root.h"

namespace {

constexpr uint64_t TRAILING_WORDS = DFN_WORDS - DW_CODE - DFN_REF_WORDS;

bool is_short_dfn(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_INTERP_RECORD && frame_tag(p) == TAG_DFN && pocket_block_words(p) > 4 &&
           pword(p, DW_REFS) < DFN_REF_WORDS;
}

// The replacement of one short record; answers where the walk goes on.
word* dfn_record_widen(word* b) {
    if (!is_short_dfn(as_word(reinterpret_cast<pocket*>(b)))) return b + pocket_block_words(reinterpret_cast<pocket*>(b));
    temps_node old;
    temps_push(&old, reinterpret_cast<pocket*>(b));
    word* nb = getspace(DFN_WORDS);
    temps_pop(&old);
    pocket* r = as_pocket(old.pocket);  // the allocation may have moved it
    pocket* w = reinterpret_cast<pocket*>(nb);
    memset(nb + 1, 0, (DFN_WORDS - 1) * sizeof(word));
    w->ref_count = 1;
    w->flags = r->flags & 0xFFFFFFFFu;
    uint64_t n = pword(r, DW_REFS), len = pocket_block_words(r);
    // the link and the references move: no count changes
    pword(w, DW_LINK) = pword(r, DW_LINK);
    pword(r, DW_LINK) = 0;
    pword(w, DW_REFS) = DFN_REF_WORDS;
    for (uint64_t i = 0; i < n; i++) {
        pword(w, int(DW_CODE + i)) = pword(r, int(DW_CODE + i));
        pword(r, int(DW_CODE + i)) = 0;
    }
    // the plain words followed the shorter run of references
    uint64_t trailing = len - DW_CODE - n;
    if (trailing > TRAILING_WORDS) trailing = TRAILING_WORDS;
    memcpy(&pword(w, int(DW_CODE + DFN_REF_WORDS)), &pword(r, int(DW_CODE + n)), trailing * sizeof(word));
    // the old record holds the new one until every reference has moved
    if (n == 0) pword(r, DW_REFS) = n = 1;
    pword(r, DW_CODE) = as_word(w);
    return pw(r) + len;
}

void dfn_record_forward(word* slot, void*) {
    if (!is_short_dfn(*slot)) return;
    pocket* w = as_pocket(pword(as_pocket(*slot), DW_CODE));
    add_ref(w);
    _relpref(slot);
    *slot = as_word(w);
}

}  // namespace

void dfn_records_widen() {
    for (word* b = g_heap.start; *b;) {
        if (int64_t(*b) >= 0) b += *b;
        else b = dfn_record_widen(b);
    }
    for_each_reference(dfn_record_forward, nullptr);
}
