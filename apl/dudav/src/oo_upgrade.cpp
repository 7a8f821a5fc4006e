// The upgrade stages of old class records: each gathers the records of the
// old layout first (a walk of the heap must not allocate), then makes their
// replacements and re-points every reference.
#include "oo_upgrade.h"
#include <cstring>
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "traverse.h"
#include "fnattr.h"

namespace {

// Flag words (low 16 bits) of the old records.
constexpr uint64_t OLD_FIELD_TAG = 0xBA;       // placeholder, sub-kind 11
constexpr uint64_t PROPERTY_TAG = 0xCA;        // placeholder, sub-kind 12
constexpr unsigned FIELD_WORDS = 9, PROPERTY_WORDS = 13;
constexpr int NAME_NODE_WORD = 8;

using test_fn = bool (*)(pocket*);

bool is_old_field(pocket* p) { return (p->flags & 0xFFFF) == OLD_FIELD_TAG; }
bool is_property_record(pocket* p) { return (p->flags & 0xFFFF) == PROPERTY_TAG; }
// A class (not an instance) whose item 6 is not a level list yet.
bool is_class_without_levels(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           (ns_flags(p) & (NSF_CLASS | NSF_INSTANCE | 1)) == NSF_CLASS && !oo_first_level(p);
}

// A counted nested vector of the pockets in use that pass the test, held in
// the node; false when there are none.
bool gather_into(temps_node* h, test_fn test) { return heap_gather_pockets(test, h) != 0; }
word gathered(temps_node* h, uint64_t i) { return static_cast<word*>(pocket_data(as_pocket(h->pocket)))[i]; }
uint64_t gathered_count(temps_node* h) { return pocket_element_count(as_pocket(h->pocket)); }

// The first symbol node whose value is v.
struct node_search {
    word value;
    pocket* found;
};
void find_node(pocket* p, void* a) {
    node_search* s = static_cast<node_search*>(a);
    if (!s->found && pocket_kind_of(p) == KIND_TREE_NODE && pword(p, SN_VALUE) == s->value) s->found = p;
}
pocket* node_holding(word v) {
    node_search s{v, nullptr};
    heap_for_each_pocket(find_node, &s);
    return s.found;
}

void copy_counted(pocket* to, pocket* from, int word_index) {
    word w = pword(from, word_index);
    if (is_pocket_word(w)) add_ref(as_pocket(w));
    pword(to, word_index) = w;
}

// Every holder of the old record (held in `old`) comes to the new one (held
// in `made`); both nodes are the two topmost and go. The temporaries are
// taken off first, or the walk would re-point them as well.
void re_point(temps_node* old, temps_node* made) {
    word o = old->pocket, m = made->pocket;
    temps_pop(made);
    temps_pop(old);
    // nothing allocates from here on
    replace_references_everywhere(o, m);
    release_word(m);
    release_word(o);
}

}  // namespace

void upgrade_field_placeholders() {
    temps_node hl;
    if (!gather_into(&hl, is_old_field)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        word w = gathered(&hl, i);
        if (!is_pocket_word(w) || !is_old_field(as_pocket(w))) continue;
        temps_node hold, hnew;
        temps_push(&hold, add_ref(as_pocket(w)));
        temps_push(&hnew, oo_placeholder_new(PH_FIELD_DEF, FIELD_WORDS));
        pocket* old = as_pocket(hold.pocket);
        pocket* def = as_pocket(hnew.pocket);
        for (int k = 3; k <= 6; k++) copy_counted(def, old, k);
        pword(def, 7) = pword(old, 7);
        if (pocket* node = node_holding(hold.pocket)) pword(def, NAME_NODE_WORD) = as_word(add_ref(node));
        re_point(&hold, &hnew);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

void upgrade_field_links() {
    temps_node hl;
    if (!gather_into(&hl, is_old_field)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        pocket* p = as_pocket(gathered(&hl, i));
        if (pword(p, 5) && is_pocket_word(pword(p, 3))) store_counted(&pword(p, 5), pword(p, 3));
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

void upgrade_property_records() {
    temps_node hl;
    if (!gather_into(&hl, is_property_record)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        word w = gathered(&hl, i);
        if (!is_pocket_word(w)) continue;
        temps_node hold, hnew;
        temps_push(&hold, add_ref(as_pocket(w)));
        // a record no name holds is left as it is
        pocket* node = node_holding(hold.pocket);
        if (!node) {
            temps_pop(&hold);
            release_word(hold.pocket);
            continue;
        }
        temps_node hnode;
        temps_push(&hnode, add_ref(node));
        temps_push(&hnew, oo_placeholder_new(PH_PROPERTY, PROPERTY_WORDS));
        pocket* old = as_pocket(hold.pocket);
        pocket* def = as_pocket(hnew.pocket);
        for (int k = 4; k <= 6; k++) copy_counted(def, old, k);
        pword(def, NAME_NODE_WORD) = hnode.pocket;   // the count moves in
        word made = hnew.pocket;
        temps_pop(&hnew);
        temps_pop(&hnode);
        temps_push(&hnew, as_pocket(made));
        re_point(&hold, &hnew);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

namespace {

word* info_items(pocket* cls) {
    pocket* ci = class_info_of(cls);
    return ci && pocket_element_count(ci) >= CI_ITEMS ? static_cast<word*>(pocket_data(ci)) : nullptr;
}

// The first item of the first entry of a list item, or 0.
word first_of_first(word list) {
    auto nested = [](word v) {
        return is_pocket_word(v) && pocket_is_array(as_pocket(v)) && pocket_type(as_pocket(v)) == ET_NESTED &&
               pocket_element_count(as_pocket(v));
    };
    if (!nested(list)) return 0;
    word e = static_cast<word*>(pocket_data(as_pocket(list)))[0];
    if (!nested(e)) return 0;
    return static_cast<word*>(pocket_data(as_pocket(e)))[0];
}

bool is_text(word w) {
    // a namespace record's type bits say nothing
    if (!is_pocket_word(w) || !pocket_is_array(as_pocket(w))) return false;
    unsigned t = pocket_type(as_pocket(w));
    return t == ET_WCHAR8 || t == ET_WCHAR16 || t == ET_WCHAR32;
}

// A class of the layout that kept its implementations in item 5 and its
// properties in item 9: the two items trade places (no allocation).
void swap_entry_items(pocket* p, void*) {
    if (pocket_kind_of(p) != KIND_INTERP_RECORD || !is_namespace_pocket(p) || p->ref_count == 0) return;
    uint64_t f = ns_flags(p);
    if ((f & 1) || (f & NSF_INSTANCE) || !(f & (NSF_CLASS | NSF_INTERFACE))) return;
    word* it = info_items(p);
    if (!it) return;
    word five = first_of_first(it[CI_PROPERTIES]), nine = first_of_first(it[CI_IMPLEMENTATIONS]);
    bool old = (five && is_space_value(five)) || is_text(nine);
    if (!old) return;
    word w = it[CI_PROPERTIES];
    it[CI_PROPERTIES] = it[CI_IMPLEMENTATIONS];
    it[CI_IMPLEMENTATIONS] = w;
}

bool is_override_node(pocket* n) {
    return (n->flags & SN_OVERRIDE) && sn_class(n) == NC_FUNCTION && is_pocket_word(sn_value(n));
}

// An Override function node of the class that no entry of its item 9 names.
pocket* unrecorded_override(pocket* cls) {
    word header = pword(cls, NS_TREE);
    if (!is_pocket_word(header)) return nullptr;
    word* it = info_items(cls);
    if (!it) return nullptr;
    for (pocket* n = symtree_next_in(as_pocket(header), nullptr); n; n = symtree_next_in(as_pocket(header), n)) {
        if (!is_override_node(n)) continue;
        word list = it[CI_IMPLEMENTATIONS];
        uint64_t k = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        bool named = false;
        for (uint64_t i = 0; i < k && !named; i++) {
            word e = static_cast<word*>(pocket_data(as_pocket(list)))[i];
            named = same_name(as_pocket(static_cast<word*>(pocket_data(as_pocket(e)))[2]), n);
        }
        if (!named) return n;
    }
    return nullptr;
}

// The j-th class down the chain below cls whose own function named like
// the node is Overridable, or nullptr.
pocket* override_target(pocket* cls, pocket* node, uint64_t j) {
    uint64_t n = 0;
    unsigned type = (node->flags & SN_WIDE) ? ET_WCHAR16 : ET_WCHAR8;
    if (type == ET_WCHAR16) {
        while (sn_name(node)[n]) n++;
    } else {
        while (reinterpret_cast<const uint8_t*>(sn_name(node))[n]) n++;
    }
    for (pocket* c = base_class_of(cls); c; c = base_class_of(c)) {
        word h = pword(c, NS_TREE);
        if (!is_pocket_word(h)) continue;
        pocket* m = symbol_lookup_in_tree(as_pocket(h), sn_name(node), n, type, true);
        pocket* a = m && sn_class(m) == NC_FUNCTION ? function_attributes_of(m) : nullptr;
        if (a && (pword(a, FS_FLAGS) & MF_OVERRIDABLE) && !j--) return c;
    }
    return nullptr;
}

bool is_class_with_unrecorded_override(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           (ns_flags(p) & (NSF_CLASS | NSF_INSTANCE | 1)) == NSF_CLASS && unrecorded_override(p);
}

}  // namespace

void upgrade_class_entries() {
    heap_for_each_pocket(swap_entry_items, nullptr);
    temps_node hl;
    if (!gather_into(&hl, is_class_with_unrecorded_override)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        temps_node hc;
        temps_push(&hc, add_ref(as_pocket(gathered(&hl, i))));
        // each pass records one node; a node no base accepts is recorded as
        // replacing nothing (an entry of a null target), so that it is passed
        for (pocket* n; (n = unrecorded_override(as_pocket(hc.pocket)));) {
            temps_node hn, hname, hlist;
            temps_push(&hn, add_ref(n));
            temps_push(&hname, symbol_name_vector(n));
            temps_push(&hlist, nullptr);
            uint64_t count = 0;
            while (override_target(as_pocket(hc.pocket), as_pocket(hn.pocket), count)) count++;
            uint64_t made = count ? count : 1;
            hlist.pocket = as_word(pocket_alloc(ET_NESTED, 1, made));
            for (uint64_t j = 0; j < made; j++) {
                pocket* e = pocket_alloc(ET_NESTED, 1, 3);
                word* d = static_cast<word*>(pocket_data(e));
                // found again after the allocation: the heap may have moved
                pocket* t = count ? override_target(as_pocket(hc.pocket), as_pocket(hn.pocket), j) : nullptr;
                d[0] = t ? as_word(add_ref(t)) : 0;
                d[1] = as_word(add_ref(as_pocket(hname.pocket)));
                d[2] = as_word(add_ref(as_pocket(hname.pocket)));
                static_cast<word*>(pocket_data(as_pocket(hlist.pocket)))[j] = as_word(e);
            }
            // appended to the class's entries
            word old = info_items(as_pocket(hc.pocket))[CI_IMPLEMENTATIONS];
            uint64_t k = is_pocket_word(old) ? pocket_element_count(as_pocket(old)) : 0;
            uint64_t add = pocket_element_count(as_pocket(hlist.pocket));
            pocket* joined = pocket_alloc(ET_NESTED, 1, k + add);
            old = info_items(as_pocket(hc.pocket))[CI_IMPLEMENTATIONS];
            for (uint64_t j = 0; j < k; j++)
                static_cast<word*>(pocket_data(joined))[j] =
                    as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(old)))[j])));
            for (uint64_t j = 0; j < add; j++)
                static_cast<word*>(pocket_data(joined))[k + j] =
                    as_word(add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(hlist.pocket)))[j])));
            temps_node hj;
            temps_push(&hj, joined);
            class_info_store(&hc.pocket, CI_IMPLEMENTATIONS, hj.pocket);
            temps_pop(&hj);
            release_word(hj.pocket);
            temps_pop(&hlist);
            release_word(hlist.pocket);
            temps_pop(&hname);
            release_word(hname.pocket);
            temps_pop(&hn);
            release_word(hn.pocket);
        }
        temps_pop(&hc);
        release_word(hc.pocket);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

static void upgrade_class_levels_only();

void upgrade_class_levels() {
    upgrade_class_levels_only();
    upgrade_class_entries();
}

static void upgrade_class_levels_only() {
    temps_node hl;
    if (!gather_into(&hl, is_class_without_levels)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        temps_node hc;
        temps_push(&hc, add_ref(as_pocket(gathered(&hl, i))));
        // an older, shorter information vector is widened first
        pocket* ci = class_info_of(as_pocket(hc.pocket));
        if (ci && pocket_element_count(ci) < CI_ITEMS) {
            pocket* wide = pocket_alloc(ET_NESTED, 1, CI_ITEMS);
            ci = class_info_of(as_pocket(hc.pocket));
            uint64_t n = pocket_element_count(ci);
            for (uint64_t k = 0; k < CI_ITEMS; k++) {
                word w = k < n ? static_cast<word*>(pocket_data(ci))[k] : 0;
                if (is_pocket_word(w)) add_ref(as_pocket(w));
                static_cast<word*>(pocket_data(wide))[k] = w;
            }
            store_counted(&pword(as_pocket(hc.pocket), NS_CLASS), as_word(wide));
            wide->ref_count--;
        }
        // the old field list goes; the class's names stay in its own tree,
        // which its own level shares
        class_info_store(&hc.pocket, CI_LEVELS, 0);
        oo_make_own_level(&hc.pocket);
        temps_pop(&hc);
        release_word(hc.pocket);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}
