// The upgrade stages of old class records: each gathers the records of the
// old layout first (a walk of the heap must not allocate), then makes their
// replacements and re-points every reference.
#include "oo_upgrade.h"
#include "oo_generated.h"
#include <cstring>
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "traverse.h"
#include "fnattr.h"
#include "oo_entries.h"
#include "fnbody.h"

namespace {

// Flag words (low 16 bits) of the old records.
constexpr uint64_t OLD_FIELD_TAG = 0xBA;       // placeholder, sub-kind 11
constexpr uint64_t PROPERTY_TAG = 0xCA;        // placeholder, sub-kind 12
constexpr unsigned FIELD_WORDS = 9, PROPERTY_WORDS = 13;
constexpr int NAME_NODE_WORD = 8;

using test_fn = bool (*)(pocket*);

bool is_old_field(pocket* p) { return (p->flags & 0xFFFF) == OLD_FIELD_TAG; }
// The old record is shorter than a property definition, so a definition of
// the current layout is never taken for one.
bool is_property_record(pocket* p) {
    return (p->flags & 0xFFFF) == PROPERTY_TAG && pocket_block_words(p) < PROPERTY_WORDS;
}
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
        temps_push(&hnew, alloc_ref_pocket(FIELD_WORDS, PH_FIELD_DEF));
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
        temps_push(&hnew, alloc_ref_pocket(PROPERTY_WORDS, PH_PROPERTY));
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
    return (n->flags & SN_OVERRIDE) && sn_class(n) == NC_FUNCTION && is_pocket_word(sn_value(n)) &&
           is_function_record(as_pocket(sn_value(n)));
}

// An Override function node of the class that no record of its item 9 names.
pocket* unrecorded_override(pocket* cls) {
    word header = pword(cls, NS_TREE);
    if (!is_pocket_word(header) || !info_items(cls)) return nullptr;
    for (pocket* n = symtree_next_in(as_pocket(header), nullptr); n; n = symtree_next_in(as_pocket(header), n)) {
        if (!is_override_node(n)) continue;
        bool named = false;
        for (pocket* r = oo_impl_first(cls); r && !named; r = oo_impl_next(r)) named = oo_impl_function_is(r, n);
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

// The node of the space's own tree by the name of the node (or the text),
// nullptr when absent; no allocation.
pocket* tree_node(pocket* space, pocket* like) {
    word h = pword(space, NS_TREE);
    if (!is_pocket_word(h)) return nullptr;
    uint64_t n = 0;
    bool wide = like->flags & SN_WIDE;
    while (wide ? sn_name(like)[n] : reinterpret_cast<const uint8_t*>(sn_name(like))[n]) n++;
    return symbol_lookup_in_tree(as_pocket(h), sn_name(like), n, wide ? ET_WCHAR16 : ET_WCHAR8, true);
}
pocket* tree_node_text(pocket* space, word text) {
    word h = space ? pword(space, NS_TREE) : 0;
    if (!is_pocket_word(h) || !is_text(text)) return nullptr;
    pocket* t = as_pocket(text);
    pocket* m = symbol_lookup_in_tree(as_pocket(h), pocket_data(t), pocket_element_count(t), pocket_type(t), true);
    return m && sn_class(m) != NC_UNDEFINED ? m : nullptr;
}

bool is_nested_vector(word w) {
    return is_pocket_word(w) && pocket_is_array(as_pocket(w)) && pocket_type(as_pocket(w)) == ET_NESTED;
}

// A class whose item 9 is still a nested vector of (target member-name
// function-name) entries.
bool is_class_with_entry_vector(pocket* p) {
    if (pocket_kind_of(p) != KIND_INTERP_RECORD || !is_namespace_pocket(p) || p->ref_count == 0) return false;
    uint64_t f = ns_flags(p);
    if ((f & 1) || (f & NSF_INSTANCE) || !(f & (NSF_CLASS | NSF_INTERFACE))) return false;
    word* it = info_items(p);
    return it && is_nested_vector(it[CI_IMPLEMENTATIONS]);
}

// A cast view whose item 5 is still a nested (class instance) pair.
bool is_cast_view_with_pair(pocket* p) {
    if (pocket_kind_of(p) != KIND_INTERP_RECORD || !is_namespace_pocket(p) || p->ref_count == 0) return false;
    if ((ns_flags(p) & (NSF_CAST_VIEW | 1)) != NSF_CAST_VIEW) return false;
    word* it = info_items(p);
    if (!it || !is_nested_vector(it[CI_CAST]) || pocket_element_count(as_pocket(it[CI_CAST])) != 2) return false;
    word* d = static_cast<word*>(pocket_data(as_pocket(it[CI_CAST])));
    return is_pocket_word(d[0]) && is_pocket_word(d[1]);
}

void entries_to_records(temps_node* hc) {
    temps_node hv;
    temps_push(&hv, add_ref(as_pocket(info_items(as_pocket(hc->pocket))[CI_IMPLEMENTATIONS])));
    class_info_store(&hc->pocket, CI_IMPLEMENTATIONS, 0);
    uint64_t n = pocket_element_count(as_pocket(hv.pocket));
    // the vector was oldest first; each record goes in front
    for (uint64_t i = 0; i < n; i++) {
        word e = static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i];
        if (!is_nested_vector(e) || pocket_element_count(as_pocket(e)) != 3) continue;
        word* d = static_cast<word*>(pocket_data(as_pocket(e)));
        pocket* target = is_pocket_word(d[0]) && is_space_value(d[0]) ? space_of_ref(d[0]) : nullptr;
        pocket* fn = tree_node_text(as_pocket(hc->pocket), d[2]);
        if (!fn || !is_pocket_word(sn_value(fn))) continue;   // its function is gone
        // an entry that replaced nothing keeps the function's own node
        pocket* member = target ? tree_node_text(target, d[1]) : fn;
        if (!member) continue;
        oo_impl_add(&hc->pocket, target ? as_word(target) : 0, as_word(member), sn_value(fn));
    }
    temps_pop(&hv);
    release_word(hv.pocket);
}

void pair_to_cast_record(temps_node* hv) {
    temps_node hp;
    temps_push(&hp, add_ref(as_pocket(info_items(as_pocket(hv->pocket))[CI_CAST])));
    word* d = static_cast<word*>(pocket_data(as_pocket(hp.pocket)));
    temps_node hr;
    temps_push(&hr, oo_cast_record_new(d[0], d[1]));
    class_info_store(&hv->pocket, CI_CAST, hr.pocket);
    temps_pop(&hr);
    release_word(hr.pocket);
    temps_pop(&hp);
    release_word(hp.pocket);
}

void upgrade_each(test_fn test, void (*step)(temps_node*)) {
    temps_node hl;
    if (!gather_into(&hl, test)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        temps_node h;
        temps_push(&h, add_ref(as_pocket(gathered(&hl, i))));
        step(&h);
        temps_pop(&h);
        release_word(h.pocket);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

bool is_class_with_unrecorded_override(pocket* p) {
    return pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) &&
           (ns_flags(p) & (NSF_CLASS | NSF_INSTANCE | 1)) == NSF_CLASS && unrecorded_override(p);
}

}  // namespace

void upgrade_class_entries() {
    heap_for_each_pocket(swap_entry_items, nullptr);
    upgrade_each(is_class_with_entry_vector, entries_to_records);
    upgrade_each(is_cast_view_with_pair, pair_to_cast_record);
    temps_node hl;
    if (!gather_into(&hl, is_class_with_unrecorded_override)) return;
    for (uint64_t i = 0; i < gathered_count(&hl); i++) {
        temps_node hc;
        temps_push(&hc, add_ref(as_pocket(gathered(&hl, i))));
        // each pass records one node; a node no base accepts is recorded as
        // replacing nothing (an entry of a null target), so that it is passed
        for (pocket* n; (n = unrecorded_override(as_pocket(hc.pocket)));) {
            temps_node hn;
            temps_push(&hn, add_ref(n));
            uint64_t count = 0;
            while (override_target(as_pocket(hc.pocket), as_pocket(hn.pocket), count)) count++;
            for (uint64_t j = 0; j < (count ? count : 1); j++) {
                // found again for each record: making one may move the heap
                pocket* t = count ? override_target(as_pocket(hc.pocket), as_pocket(hn.pocket), j) : nullptr;
                pocket* member = t ? tree_node(t, as_pocket(hn.pocket)) : as_pocket(hn.pocket);
                oo_impl_add(&hc.pocket, t ? as_word(t) : 0, as_word(member), sn_value(as_pocket(hn.pocket)));
            }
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
    generated_functions_mark_loaded();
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
