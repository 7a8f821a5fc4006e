// The contents of a dead plain instance (one level, no destructor, no GUI
// part, its tree's nodes its own, each holding a plain value) let go directly,
// without the general walk; anything else is left to the general release.
#include "heap.h"
#include "names.h"
#include "namecache.h"
#include "oo.h"
#include "root.h"
#include "treestamp.h"

bool oo_has_base_levels(pocket* space);

namespace {

// A value whose release frees at most its own block and runs nothing.
bool plain_value(word v) {
    return !is_pocket_word(v) || (as_pocket(v)->flags & (0xF | FLAG_MAPPED)) == KIND_SIMPLE_ARRAY;
}

pocket* sole_level(pocket* info, word tree) {
    word* item = static_cast<word*>(pocket_data(info));
    word w = item[CI_LEVELS];
    if (!is_pocket_word(w)) return nullptr;
    pocket* l = as_pocket(w);
    if (pocket_kind_of(l) != KIND_INTERP_RECORD || (l->flags & 0xFFFF) != OO_LEVEL_TAG || l->ref_count != 1 ||
        pword(l, 3) != 0 || pword(l, 4) != 4 || pword(l, LV_TREE) != tree)
        return nullptr;
    return l;
}

// The contents of an instance record alone hold one another, each node of a
// plain value: true for a live instance (its own reference still pointing at
// it) or a dead one (the reference cut).
bool plain_contents(pocket* ns, bool live) {
    uint64_t f = ns_flags(ns);
    if ((f & (NSF_INSTANCE | NSF_CAST_VIEW | NSF_NEEDS_DESTRUCTOR | NSF_WEAK_REFS)) != NSF_INSTANCE ||
        oo_has_base_levels(ns) || pword(ns, NS_GUI) || pword(ns, NS_DISPLAY) || pword(ns, NS_QUEUE_LINK) ||
        pword(ns, NS_COUNT) != 8)
        return false;
    word iw = pword(ns, NS_CLASS), tw = pword(ns, NS_TREE), rw = pword(ns, NS_OWN_REF);
    if (!is_pocket_word(iw) || !is_pocket_word(tw) || !is_pocket_word(rw)) return false;
    pocket* info = as_pocket(iw);
    if ((info->flags & 0xFFF) != (KIND_NESTED_ARRAY | (1u << 4) | (ET_NESTED << 8)) || info->ref_count != 1 ||
        info->w[0] != CI_ITEMS || pocket_block_words(info) < 4 + CI_ITEMS)
        return false;
    word* item = static_cast<word*>(pocket_data(info));
    word others = 0;
    for (int i = 0; i < CI_ITEMS; i++)
        if (i != CI_CLASS && i != CI_LEVELS) others |= item[i];
    if (others) return false;
    pocket* level = sole_level(info, tw);
    pocket* header = as_pocket(tw);
    pocket* ref = as_pocket(rw);
    // the header is held by the record, the level and its own link; its nodes by
    // their tree only, each with a plain value and no owner but the instance
    uint64_t ref_flags = live ? NS_REF_FLAGS : NS_REF_FLAGS & ~uint64_t(0xFF0);
    if (pocket_kind_of(header) != KIND_TREE_NODE || !sn_is_header(header) || header->ref_count != 2 + sn_own_links(header) ||
        sn_value(header) || !level || !(header->flags & SN_HAS_OWNER) || pword(header, SN_OWNER) != rw ||
        (ref->flags & 0xFFFF) != ref_flags || pword(ref, REF_TARGET) != (live ? as_word(ns) : 0))
        return false;
    uint64_t owned = 2;  // the record's own word and the header's owner word
    for (pocket* n = symtree_next_in(header, nullptr); n; n = symtree_next_in(header, n)) {
        if (n->ref_count > sn_own_links(n) || !plain_value(sn_value(n))) return false;
        if (n->flags & SN_HAS_OWNER) {
            if (pword(n, SN_OWNER) != rw) return false;
            owned++;
        }
    }
    return ref->ref_count == owned;
}

}  // namespace

// A live instance whose contents a release would let go by the road below.
bool oo_plain_instance_contents(pocket* ns) { return plain_contents(ns, true); }

// Called from the drain for a dead namespace record (its count gone, its own
// reference cut): true when its contents were let go here.
bool oo_release_plain_instance(pocket* ns) {
    if (!plain_contents(ns, false)) return false;
    pocket* info = as_pocket(pword(ns, NS_CLASS));
    word* item = static_cast<word*>(pocket_data(info));
    word tw = pword(ns, NS_TREE);
    pocket* level = sole_level(info, tw);
    pocket* header = as_pocket(tw);
    pocket* ref = as_pocket(pword(ns, NS_OWN_REF));

    // nothing of the contents can reach anything else from here on
    name_cache_flush();
    g_tree_stamp++;
    pocket* n = symtree_next_in(header, nullptr);
    while (n) {
        pocket* next = symtree_next_in(header, n);
        release_child(&sn_value(n));
        heap_free_block(pw(n));
        n = next;
    }
    heap_free_block(pw(header));
    heap_free_block(pw(ref));
    pword(ns, NS_TREE) = pword(ns, NS_OWN_REF) = pword(ns, NS_CLASS) = 0;
    pword(level, LV_TREE) = 0;
    release_child(&pword(level, LV_CLASS));
    release_child(&pword(level, LV_SYSVARS));
    release_child(&pword(level, LV_EXTRA));
    heap_free_block(pw(level));
    release_child(&item[CI_CLASS]);
    heap_free_block(pw(info));
    release_child(&pword(ns, NS_PARENT));
    release_child(&pword(ns, NS_SYSVARS));
    release_child(&pword(ns, NS_NAME));
    return true;
}
