// Widening namespace records of older images: a record whose payload count
// is not 8 (its flag word right after its payloads) becomes a 14-word record
// and every holder of the old one comes to the new.
#include "oo_upgrade.h"
#include <cstring>
#include "constants.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "traverse.h"

namespace {

constexpr uint64_t PAYLOADS = 8;

// An old record's flag word lies inside its block, after its payloads.
bool is_narrow_space(pocket* p) {
    if (pocket_kind_of(p) != KIND_INTERP_RECORD || !is_namespace_pocket(p)) return false;
    uint64_t len = pocket_block_words(p);
    if (len <= uint64_t(NS_COUNT)) return false;
    uint64_t n = pword(p, NS_COUNT);
    return n != PAYLOADS && n < len - uint64_t(NS_TREE);
}

pocket* wide_record() {
    word* b = getspace(NS_WORDS);
    b[1] = 1;
    b[2] = NS_RECORD_FLAGS;
    memset(b + 3, 0, (NS_WORDS - 3) * sizeof(word));
    b[NS_COUNT] = PAYLOADS;
    return reinterpret_cast<pocket*>(b);
}

// Moves the old record's link, payloads and flags into the new one; payloads
// past the eighth stay behind and go with the old record.
void move_contents(pocket* from, pocket* to) {
    uint64_t n = pword(from, NS_COUNT);
    pword(to, NS_PARENT) = pword(from, NS_PARENT);
    pword(from, NS_PARENT) = 0;
    for (uint64_t i = 0; i < n && i < PAYLOADS; i++) {
        pword(to, NS_TREE + i) = pword(from, NS_TREE + i);
        pword(from, NS_TREE + i) = 0;
    }
    ns_flags(to) = pword(from, NS_TREE + n);
}

}  // namespace

void upgrade_namespace_records() {
    temps_node hl;
    if (!heap_gather_pockets(is_narrow_space, &hl)) return;
    uint64_t count = pocket_element_count(as_pocket(hl.pocket));
    for (uint64_t i = 0; i < count; i++) {
        temps_node hold, hnew;
        temps_push(&hold, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[i])));
        temps_push(&hnew, wide_record());
        pocket* old = as_pocket(hold.pocket);
        move_contents(old, as_pocket(hnew.pocket));
        word o = hold.pocket, m = hnew.pocket;
        // the temporaries come off first, or the walk would re-point them too
        temps_pop(&hnew);
        temps_pop(&hold);
        // nothing allocates from here on: the root area (registers and
        // slots), then every pocket, the gathered list's entry included
        replace_references_everywhere(o, m);
        release_word(m);
        old = as_pocket(o);
        // holds nothing now; the namespace rule would read a flag word it
        // does not have, so the block is given back as it stands
        uint64_t extra = pword(old, NS_COUNT);
        for (uint64_t k = PAYLOADS; k < extra; k++) release_slot(&pword(old, NS_TREE + k));
        if (old->ref_count == 1) heap_free_block(pw(old));
        else old->ref_count--;
    }
    temps_pop(&hl);
    release_word(hl.pocket);
    // the shared constants are ordered by their words, which the moves changed
    constant_resort();
}
