// The upgrade stages of old class records: each gathers the records of the
// old layout first (a walk of the heap must not allocate), then makes their
// replacements and re-points every reference.
#include "oo_upgrade.h"
#include <cstring>
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "traverse.h"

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

void upgrade_class_levels() {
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
