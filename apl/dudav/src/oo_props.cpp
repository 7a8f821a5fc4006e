// Brackets and squad on numbered and keyed properties: the items are handed
// to the property's bracket getter, so that only the selected elements (or
// the given keys) reach its get function.
#include "oo.h"
#include "arrutil.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "root.h"
#include "selprop.h"
#include "si.h"
#include "tokens.h"
#include "util.h"

namespace {

// The frames of a bracket being read: index item frames over the bracket's
// own frame. Inside a dotted chain they lie beneath its space and chain frames.
// A target alone in parentheses before the brackets, (n)[…]: its group's
// frame keeps the first item and the bracket as the pending function.
pocket* bracket_group(bool in_chain) {
    pocket* f = si_top();
    if (in_chain) f = f ? frame_link(f) : nullptr, f = f ? frame_link(f) : nullptr;
    if (f && frame_tag(f) == frame_tag_of(FC_EVAL, 1) && pword(f, EF_PFUNCTION) == TK_AXIS) return f;
    return nullptr;
}

pocket* items_top(bool in_chain) {
    if (pocket* g = bracket_group(in_chain)) return frame_link(g);
    pocket* f = si_top();
    if (in_chain) f = f ? frame_link(f) : nullptr, f = f ? frame_link(f) : nullptr;
    return f;
}

pocket* bracket_frame_below_items(pocket* f) {
    while (f && frame_class_of(f) == FC_INDEX_ITEM) f = frame_link(f);
    return f && frame_tag(f) == frame_tag_of(FC_EVAL, 2) ? f : nullptr;
}

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// The bracket items as (origin mask items), counted.
// The first item: the right argument register, or inside a chain the slot
// of the chain frame (on top) that keeps it; read anew after allocations.
word first_item(bool in_chain) {
    if (pocket* g = bracket_group(in_chain)) return pword(g, EF_RARG);
    return in_chain ? frame_payload(si_top())[1] : Rarg.pocket;
}

pocket* bracket_stash(bool in_chain, int origin) {
    uint64_t n = 1;
    for (pocket* f = items_top(in_chain); f && frame_class_of(f) == FC_INDEX_ITEM; f = frame_link(f)) n++;
    temps_node hk, hm, ho;
    temps_push(&hk, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) items(hk.pocket)[i] = as_word(add_ref(shared_empty_numeric()));
    temps_push(&hm, pocket_alloc(ET_BOOLEAN, 1, n));
    temps_push(&ho, int_scalar_from_i64(origin));
    uint8_t* bits = static_cast<uint8_t*>(pocket_data(as_pocket(hm.pocket)));
    for (uint64_t i = 0; i < (n + 7) / 8; i++) bits[i] = 0;
    // the first item is the value on the bracket's left, the others wait in
    // the item frames, nearest first; an elided item is an empty one. The
    // items stay where they are: the bracket drops them when it is applied.
    word* k = items(hk.pocket);
    uint64_t at = 0;
    auto take = [&](word v) {
        if (is_pocket_word(v)) {
            release_word(k[at]);
            k[at] = as_word(add_ref(as_pocket(v)));
            bits[at / 8] |= uint8_t(0x80 >> (at % 8));
        }
        at++;
    };
    take(first_item(in_chain));
    for (pocket* f = items_top(in_chain); f && frame_class_of(f) == FC_INDEX_ITEM; f = frame_link(f))
        take(pword(f, 4));
    pocket* stash = pocket_alloc(ET_NESTED, 1, 3);
    items(as_word(stash))[0] = ho.pocket;
    items(as_word(stash))[1] = hm.pocket;
    items(as_word(stash))[2] = hk.pocket;  // the three counts move in
    temps_pop(&ho);
    temps_pop(&hm);
    temps_pop(&hk);
    return stash;
}

const char16_t stash_name[] = u"⍙⍙IX";

// Stores the stash (its count moves in) under the stash name of the current space.
void store_stash(pocket* stash) {
    temps_node hs;
    temps_push(&hs, stash);
    pocket* slot = symbol_lookup(stash_name, 4, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&sn_value(slot), hs.pocket);
    sn_set_class(slot, NC_VARIABLE);
    temps_pop(&hs);
    release_word(hs.pocket);
}

// Stores the stash in the tree of the class's level of the space, where the
// property's bracket getter (bound in that class) runs and reads it.
void store_stash_at_level(pocket* space, pocket* cls, pocket* stash) {
    pocket* tree = space && cls ? oo_level_tree(space, cls) : nullptr;
    if (!tree) {
        store_stash(stash);
        return;
    }
    // counted on both sides, as any swap of the lookup tree (nothing here
    // allocates before the stash is held)
    temps_node ht;
    temps_push(&ht, nullptr);
    store_counted(&ht.pocket, root_slot(RS_CURRENT_TREE));
    store_counted(&root_slot(RS_CURRENT_TREE), as_word(tree));
    store_stash(stash);  // its count moves in
    store_counted(&root_slot(RS_CURRENT_TREE), ht.pocket);
    temps_pop(&ht);
    release_word(ht.pocket);
}

}  // namespace

int oo_bracket_assign_pending = 0;

bool oo_bracket_group_on_top(bool in_chain) { return bracket_group(in_chain) != nullptr; }

word oo_property_bracket(pocket* node, bool in_chain, int origin) {
    word getter = oo_property_entry_item(node, 4);
    if (!is_pocket_word(getter) || !bracket_frame_below_items(items_top(in_chain))) return 0;
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* stash = bracket_stash(in_chain, origin);
    node = as_pocket(hn.pocket);
    store_stash_at_level(node_owner_space(node), oo_node_level_class(node), stash);
    pword(bracket_frame_below_items(items_top(in_chain)), EF_UNSET) |= OO_BRACKET_DONE_CELL;
    temps_pop(&hn);
    node = as_pocket(hn.pocket);
    node->ref_count--;
    return oo_property_entry_item(node, 4);
}

pocket* oo_bracket_items(bool in_chain, int origin) {
    return bracket_frame_below_items(items_top(in_chain)) ? bracket_stash(in_chain, origin) : nullptr;
}

void oo_bracket_done(bool in_chain) {
    if (pocket* f = bracket_frame_below_items(items_top(in_chain))) pword(f, EF_UNSET) |= OO_BRACKET_DONE_CELL;
}

word oo_keyed_selection_keys(bool in_chain, int origin) {
    if (!bracket_frame_below_items(items_top(in_chain))) return 0;
    pocket* stash = bracket_stash(in_chain, origin);
    // the bracket then passes the positions of get's whole value on
    pword(bracket_frame_below_items(items_top(in_chain)), EF_UNSET) |= OO_BRACKET_DONE_CELL;
    return as_word(stash);
}

namespace {
word default_entry(pocket* ns, pocket** cls = nullptr);
}

// The property node, in the instance, of the default property of the
// instance a name holds; nullptr when there is none to assign through brackets.
static pocket* default_property_node(pocket* symbol) {
    unsigned c = sn_class(symbol);
    if (c != NC_NAMESPACE && c != NC_SPACE_LIKE) return nullptr;
    pocket* ns = space_of_ref(sn_value(symbol));
    if (!ns || !is_instance_space(ns)) return nullptr;
    pocket* cls = nullptr;
    word e = default_entry(ns, &cls);
    if (!e || !is_pocket_word(items(e)[5])) return nullptr;
    pocket* name = as_pocket(items(e)[0]);
    // a base class's default property lives at that class's level
    pocket* tree = oo_level_tree(ns, cls);
    word header = tree ? as_word(tree) : pword(ns, NS_TREE);
    if (!is_pocket_word(header)) return nullptr;
    pocket* m = symbol_lookup_in_tree(as_pocket(header), pocket_data(name), pocket_element_count(name),
                                      pocket_type(name), true);
    return m && is_property_node(m) ? m : nullptr;
}

pocket* oo_default_property_node(pocket* symbol) { return default_property_node(symbol); }

void oo_enter_object_of(pocket* node) {
    temps_node hn;
    temps_push(&hn, add_ref(node));
    push_space_frame();
    set_current_space(as_word(node_owner_space(as_pocket(hn.pocket))));
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
}

// The bracket's items wait in the owner's stash and its frames go; the name
// in Larg becomes the target, whose store takes the items (a setter's or an
// outside object's). Always true.
static bool bracket_items_to_target(int origin) {
    temps_node hs;
    temps_push(&hs, bracket_stash(false, origin));
    // the items are taken: the bracket's frames go
    release_register(Rarg);
    while (si_top() && frame_class_of(si_top()) == FC_INDEX_ITEM) {
        pocket* f = si_unlink_top();
        word v = pword(f, 4);
        heap_free_block(pw(f));
        release_word(v);
    }
    push_space_frame();
    set_current_space(as_word(node_owner_space(as_pocket(Larg.pocket))));
    temps_pop(&hs);
    store_stash(as_pocket(hs.pocket));
    pop_space_frame();
    // the name itself is the target: the assignment calls the setter
    release_register(Rslt);
    Rslt.pocket = Larg.pocket;
    Larg.pocket = 0;
    Larg.accessor = 0;
    oo_bracket_assign_pending = 1;
    return true;
}

bool oo_property_bracket_target() {
    word lw = Larg.pocket;
    if (!is_pocket_word(lw) || pocket_kind_of(as_pocket(lw)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(lw);
    if (!is_property_node(node)) {
        // brackets on an instance assign its default property
        pocket* p = default_property_node(node);
        if (!p) return false;
        add_ref(p);
        release_register(Larg);
        Larg.pocket = as_word(p);
        node = p;
    }
    if (!is_pocket_word(oo_property_entry_item(node, 5))) return false;
    return bracket_items_to_target(index_origin());
}

bool oo_gui_bracket_target(int origin) {
    word lw = Larg.pocket;
    if (!is_pocket_word(lw) || pocket_kind_of(as_pocket(lw)) != KIND_TREE_NODE) return false;
    pocket* node = as_pocket(lw);
    // a name that holds an outside object: the object's own indexer stores
    if (oo_outside_default_index_set && sn_class(node) == NC_NAMESPACE && !(node->flags & SN_LOCALISED) &&
        is_space_value(sn_value(node))) {
        pocket* ns = space_of_ref(sn_value(node));
        if (!ns || !is_namespace_pocket(ns) || !is_pocket_word(pword(ns, NS_GUI)) ||
            !oo_outside_default_index_set(ns, 0))
            return false;
        return bracket_items_to_target(origin);
    }
    if (!oo_gui.index_set) return false;
    if (sn_class(node) != NC_UNDEFINED || is_pocket_word(sn_value(node)) || (node->flags & SN_LOCALISED))
        return false;
    pocket* owner = node_owner_space(node);
    if (!owner || !is_namespace_pocket(owner) || !is_pocket_word(pword(owner, NS_GUI))) return false;
    if (!oo_gui.index_set(owner, node, 0)) return false;
    return bracket_items_to_target(origin);
}

word oo_take_bracket_stash(pocket* space) {
    word header = pword(space, NS_TREE);
    if (!is_pocket_word(header)) return 0;
    pocket* slot = symbol_lookup_in_tree(as_pocket(header), stash_name, 4, ET_WCHAR16, true);
    if (!slot || !is_pocket_word(sn_value(slot))) return 0;
    word v = sn_value(slot);  // its count moves out
    sn_value(slot) = 0;
    sn_set_class(slot, NC_UNDEFINED);
    return v;
}

void oo_put_bracket_stash(pocket* space, word stash) {
    temps_node hs, hp;
    temps_push(&hs, as_pocket(stash));
    temps_push(&hp, add_ref(space));
    push_space_frame();
    set_current_space(hp.pocket);
    temps_pop(&hp);
    release_word(hp.pocket);
    temps_pop(&hs);
    store_stash(as_pocket(hs.pocket));
    pop_space_frame();
}

namespace {

// The entry of the default property along the class chain of the instance.
word default_entry(pocket* ns, pocket** cls) {
    for (pocket* c = class_of_space(ns); c; c = base_class_of(c)) {
        if (cls) *cls = c;
        word list = class_info_item(c, CI_PROPERTIES);
        uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        for (uint64_t i = 0; i < n; i++) {
            word e = items(list)[i];
            if (pocket_element_count(as_pocket(e)) > 8 && is_pocket_word(items(e)[8])) return e;
        }
    }
    return 0;
}

}  // namespace

// The object waits under a name of the current space for the getter that
// reads through it; value is counted by the caller.
// Compiled code has no bracket frame: selected tells it whether the getter
// selects (numbered and keyed) or reads the whole value.
static word default_bracket_of(word value, unsigned name_class, bool* selected = nullptr) {
    pocket* ns = space_of_ref(value);
    if (!ns || !is_instance_space(ns) || (!selected && !bracket_frame_below_items(si_top()))) return 0;
    word e = default_entry(ns);
    if (!e) return 0;
    temps_node hv, hns;
    temps_push(&hv, add_ref(as_pocket(value)));
    temps_push(&hns, add_ref(ns));
    int64_t kind = (oo_first_int(items(e)[3]) >> 24) & 3;
    if (kind == 1 || kind == 2) {
        // the items wait in the object for the bracket getter, which selects
        pocket* stash = bracket_stash(false, index_origin());
        // at the level of the class that has the default property, where its getter runs
        pocket* cls = nullptr;
        default_entry(as_pocket(hns.pocket), &cls);  // read after the allocation
        store_stash_at_level(as_pocket(hns.pocket), cls, stash);
        if (!selected) pword(bracket_frame_below_items(si_top()), EF_UNSET) |= OO_BRACKET_DONE_CELL;
    }
    if (selected) *selected = kind == 1 || kind == 2;
    static const char16_t name[] = u"⍙⍙DI";
    pocket* slot = symbol_lookup(name, 4, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&sn_value(slot), hv.pocket);
    sn_set_class(slot, name_class);
    temps_pop(&hns);
    release_word(hns.pocket);
    temps_pop(&hv);
    release_word(hv.pocket);
    e = default_entry(space_of_ref(sn_value(slot)));
    return e ? items(e)[8] : 0;
}

word oo_default_bracket(pocket* symbol) {
    return default_bracket_of(sn_value(symbol), sn_class(symbol));
}

word oo_default_bracket_compiled(word value, bool* selected) {
    // an array is no space: its flags word is not there to read
    pocket* ns = is_space_value(value) ? space_of_ref(value) : nullptr;
    if (!ns || !is_instance_space(ns)) return 0;
    return default_bracket_of(value, ns_flags(ns) & NSF_CLASS ? NC_SPACE_LIKE : NC_NAMESPACE, selected);
}

word oo_default_bracket_value(word* slot) {
    word v = *slot;
    if (!is_space_value(v)) return 0;
    pocket* ns = space_of_ref(v);
    if (!ns || !is_instance_space(ns)) return 0;
    pocket* f = bracket_frame_below_items(si_top());
    // a target's brackets, or ones a getter has applied already
    if (!f || (pword(f, EF_UNSET) & (2 | OO_BRACKET_DONE_CELL))) return 0;
    word g = default_bracket_of(v, ns_flags(ns) & NSF_CLASS ? NC_SPACE_LIKE : NC_NAMESPACE);
    if (g) release_slot(slot);
    return g;
}

namespace {

// The items of I, the squad's indices, in the bracket getter's form (origin
// mask items). A keyed property's items go to the keys the axes name, the
// others elided. A numbered one's go in order with a fourth item, (axes
// error): its getter places them once the shape is known, the axes it has
// not elided, and signals the error (INDEX for an axis, LENGTH without)
// when one lies beyond its rank.
pocket* squad_stash(const uint64_t* axes, uint64_t naxes, bool axis, bool numbered) {
    pocket* I = as_pocket(Larg.pocket);
    uint64_t given = pocket_is_array(I) ? pocket_element_count(I) : 1;
    uint64_t n = given;
    if (axis && !numbered)
        for (uint64_t k = n = 0; k < naxes; k++) n = axes[k] + 1 > n ? axes[k] + 1 : n;
    temps_node hk, hm, ho, hq, item;
    temps_push(&hk, pocket_alloc(ET_NESTED, 1, n));
    for (uint64_t i = 0; i < n; i++) items(hk.pocket)[i] = as_word(add_ref(shared_empty_numeric()));
    temps_push(&hm, pocket_alloc(ET_BOOLEAN, 1, n));
    uint8_t* bits = static_cast<uint8_t*>(pocket_data(as_pocket(hm.pocket)));
    for (uint64_t i = 0; i < (n + 7) / 8; i++) bits[i] = 0;
    temps_push(&ho, int_scalar_from_i64(index_origin()));
    temps_push(&hq, nullptr);
    temps_push(&item, nullptr);
    for (uint64_t k = 0; k < given; k++) {
        array_item_at(&item.pocket, as_pocket(Larg.pocket), k);
        uint64_t at = axis && !numbered ? axes[k] : k;
        word* slot = &items(hk.pocket)[at];
        release_word(*slot);
        *slot = item.pocket;
        item.pocket = 0;
        bits = static_cast<uint8_t*>(pocket_data(as_pocket(hm.pocket)));
        bits[at / 8] |= uint8_t(0x80 >> (at % 8));
    }
    if (numbered) {
        temps_node ha, he;
        temps_push(&ha, pocket_alloc(ET_INT32, 1, given));
        int32_t* a = static_cast<int32_t*>(pocket_data(as_pocket(ha.pocket)));
        for (uint64_t k = 0; k < given; k++) a[k] = int32_t(axis ? axes[k] : k);
        temps_push(&he, int_scalar_from_i64(axis ? 3 : 5));
        pocket* q = pocket_alloc(ET_NESTED, 1, 2);
        items(as_word(q))[0] = ha.pocket;
        items(as_word(q))[1] = he.pocket;
        temps_pop(&he);
        temps_pop(&ha);
        hq.pocket = as_word(q);
    }
    pocket* stash = pocket_alloc(ET_NESTED, 1, numbered ? 4 : 3);
    items(as_word(stash))[0] = ho.pocket;
    items(as_word(stash))[1] = hm.pocket;
    items(as_word(stash))[2] = hk.pocket;  // the counts move in
    if (numbered) items(as_word(stash))[3] = hq.pocket;
    temps_pop(&item);
    temps_pop(&hq);
    temps_pop(&ho);
    temps_pop(&hm);
    temps_pop(&hk);
    return stash;
}

}  // namespace

bool oo_has_default_property(word value) {
    pocket* ns = is_space_value(value) ? space_of_ref(value) : nullptr;
    return ns && is_instance_space(ns) && default_entry(ns);
}

int oo_squad_default(const uint64_t* axes, uint64_t naxes, bool axis) {
    pocket* ns = space_of_ref(Rarg.pocket);
    if (!ns || !is_instance_space(ns)) return 0;
    word e = default_entry(ns);
    if (!e) return 0;
    int64_t kind = (oo_first_int(items(e)[3]) >> 24) & 3;
    bool indexed = is_pocket_word(Larg.pocket);
    // a keyed property is read only for keys
    if (kind == 2 && !indexed) signal_error(ERR_NONCE, 0, 0, "index", 2392);
    bool selects = indexed && kind != 0;
    if (!is_pocket_word(items(e)[selects ? 7 : 6])) signal_error(ERR_VALUE, 0, 0, "index", 2392);
    temps_node hns, hs;
    temps_push(&hns, add_ref(ns));
    temps_push(&hs, selects ? squad_stash(axes, naxes, axis, kind == 1) : add_ref(shared_empty_numeric()));
    // the getter counts in the object's origin, the items moved from the caller's
    push_space_frame();
    set_current_space(hns.pocket);
    // the getter that selects, or the reader of the whole value
    e = default_entry(as_pocket(hns.pocket));
    word fn = items(e)[selects ? 7 : 6];
    add_ref(as_pocket(fn));
    temps_pop(&hs);
    temps_pop(&hns);
    word r = selprop_call_accessor(fn, hns.pocket, hs.pocket);
    pop_space_frame();
    if (!is_pocket_word(r)) signal_error(ERR_VALUE, 0, 0, "index", 2392);
    if (!selects) {
        release_register(Rarg);
        Rarg.pocket = r;
        return 1;
    }
    release_register(Rslt);
    Rslt.pocket = r;
    release_register(Larg);
    release_register(Rarg);
    return 2;
}
