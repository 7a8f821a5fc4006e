// Classes based on GUI classes: the class that stands for a GUI class, the
// object an instance of such a class gets from its (name value) pairs, and
// the GUI properties read and assigned as members of an object.
#include "oo.h"
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "selprop.h"
#include "text.h"

// Starts with each hook null. Until they are filled in, the member readers and setters below
// return null or false, and a construction is refused with ERR_NONCE. Once create is set,
// is_property is called without a test of its own, so the two must be installed together.
oo_gui_services oo_gui = {};

namespace {

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// "There was an error processing the property at position %i of the right argument"
constexpr int32_t MSG_PROPERTY_AT = 71;

// A class records the GUI class it stands for as a one-item int32 vector
// where an object keeps its (number serial) link.
constexpr uint64_t MARK_ITEMS = 1;

// Says nothing about rank, so a character matrix passes. oo_gui_construct tests the rank
// separately, to answer ERR_RANK rather than ERR_DOMAIN.
bool is_char_text(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    return pocket_kind_of(p) == KIND_SIMPLE_ARRAY && is_simple_char_array(p);
}

// The characters of a name no longer than cap - 1 (any character type).
uint64_t text_of(word v, char32_t* buf, uint64_t cap) { return path_text_of(as_pocket(v), buf, cap); }

// A name the instance or its class chain already defines.
bool defined_member(pocket* inst, const char32_t* t, uint64_t n) {
    // The first step goes from the instance to its class, later ones from class to base class. For
    // an instance of D based on B the spaces searched are the instance, D, then B.
    for (pocket* s = inst; s; s = s == inst ? class_of_space(inst) : base_class_of(s)) {
        word header = pword(s, NS_TREE);
        if (!is_pocket_word(header)) continue;
        pocket* m = symbol_lookup_in_tree(as_pocket(header), t, n, ET_WCHAR32, true);
        // A node can exist for a name that was merely mentioned. Such an undefined one doesn't
        // count, and the search goes on up the chain.
        if (m && sn_class(m) != NC_UNDEFINED) return true;
    }
    return false;
}

}  // namespace

// Makes a new class at each call and returns it with the reference it was created with, which is
// then the caller's to release.
pocket* oo_gui_base_class(int code) {
    // made at the top: in ⎕SE when the code runs there, else in #
    push_space_frame();
    pocket* here = current_space();
    pocket* top = here;
    // Ends on the last space that has no parent, so the session flag is tested on the outermost
    // space and not on the one the code runs in.
    for (pocket* p = here; p; p = space_parent(p)) top = p;
    set_current_space(as_word(top && (ns_flags(top) & NSF_SESSION) ? top : root_namespace()));
    temps_node hc;
    // Held on the temps stack because the allocations that follow may move the heap; hc.pocket is
    // read again at each use instead of being kept in a local.
    temps_push(&hc, new_namespace(nullptr));
    ns_flags(as_pocket(hc.pocket)) |= NSF_CLASS;
    class_info_store(&hc.pocket, CI_BASE, 0);
    // The type must stay int32: oo_gui_class_code accepts exactly one ET_INT32 item, and a mark
    // squeezed to a narrower type would read as no GUI class at all.
    pocket* mark = pocket_alloc_unsqueezable(ET_INT32, 1, MARK_ITEMS);
    static_cast<int32_t*>(pocket_data(mark))[0] = code;
    // store_counted takes a count of its own, so the one from the allocation is dropped below,
    // leaving the class as the mark's only holder.
    store_counted(&pword(as_pocket(hc.pocket), NS_GUI), as_word(mark));
    mark->ref_count--;
    // the class is shown by the GUI class's name
    set_current_space(hc.pocket);
    // Room for 63 characters; a longer class name is cut there. With no class_name hook the class
    // is called Object.
    char32_t name[64];
    uint64_t n = 0;
    const char16_t* s = oo_gui.class_name ? oo_gui.class_name(code) : u"Object";
    while (s && s[n] && n < 63) name[n] = s[n], n++;
    // The class is the current space at this point, so the name node is made inside the class
    // itself and not in the space around it.
    pocket* node = symbol_lookup(name, n, ET_WCHAR32, new_symbol_node, 0);
    store_counted(&pword(as_pocket(hc.pocket), NS_NAME), as_word(node));
    pop_space_frame();
    temps_pop(&hc);
    return as_pocket(hc.pocket);
}

// The code cls itself is marked with, or -1. The class flag and the single item tell a mark from
// an object's two-item link in the same slot. Zero is a valid code, so callers must test for a
// negative result.
int oo_gui_class_code(pocket* cls) {
    if (!cls || !is_namespace_pocket(cls) || !(ns_flags(cls) & NSF_CLASS)) return -1;
    word g = pword(cls, NS_GUI);
    if (!is_pocket_word(g) || pocket_kind_of(as_pocket(g)) != KIND_SIMPLE_ARRAY ||
        pocket_type(as_pocket(g)) != ET_INT32 || pocket_element_count(as_pocket(g)) != MARK_ITEMS)
        return -1;
    return static_cast<int32_t*>(pocket_data(as_pocket(g)))[0];
}

// The nearest mark wins, starting with cls itself: if D is based on B and only B is marked, with
// 5, D gives 5. The guard ends the walk after 256 classes, so a chain that loops can't hang it.
int oo_gui_base_code(pocket* cls) {
    int guard = 0;
    for (pocket* c = cls; c && guard < 256; c = base_class_of(c), guard++) {
        int k = oo_gui_class_code(c);
        if (k >= 0) return k;
    }
    return -1;
}

// The argument is a list of (name value) pairs; those naming a property of
// the GUI class (and no member of the class) make the object, any other is
// refused once the object is made.
void oo_gui_construct(word instance, word arg, word owner, int code) {
    if (!oo_gui.create) signal_error(ERR_NONCE, 0, 0, "oo_ctors", __LINE__);
    temps_node hi, ha, ho, hl;
    temps_push(&hi, add_ref(as_pocket(instance)));
    temps_push(&ha, is_pocket_word(arg) ? add_ref(as_pocket(arg)) : nullptr);
    temps_push(&ho, is_pocket_word(owner) ? add_ref(as_pocket(owner)) : nullptr);
    // An argument that is no pocket counts as an empty list: both passes are skipped and the
    // object is made without any properties.
    uint64_t n = is_pocket_word(arg) ? pocket_element_count(as_pocket(arg)) : 0;
    if (n) {
        pocket* a = as_pocket(arg);
        if (pocket_kind_of(a) != KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 777);
        if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "oo_gui", __LINE__);
        // This pass only checks. A malformed pair anywhere in the list raises its error before
        // create runs, so no object is left half specified.
        for (uint64_t i = 0; i < n; i++) {
            word pair = items_of(arg)[i];
            // a pair's place counts as in the list the object is made from, its class at 0
            int at = i < uint64_t(INT32_MAX) ? int(i + 1) : INT32_MAX;
            if (!is_pocket_word(pair) || pocket_kind_of(as_pocket(pair)) != KIND_NESTED_ARRAY)
                signal_error(ERR_DOMAIN, MSG_PROPERTY_AT, 0, "oo_ctors", 798, at);
            if (pocket_rank(as_pocket(pair)) != 1) signal_error(ERR_RANK, MSG_PROPERTY_AT, 0, "oo_ctors", 799, at);
            // Must come before the name is read: only a pair known to have two items has an item 0
            // to look at.
            if (pocket_element_count(as_pocket(pair)) != 2)
                signal_error(ERR_LENGTH, MSG_PROPERTY_AT, 0, "oo_ctors", 800, at);
            word name = items_of(pair)[0];
            if (!is_char_text(name)) signal_error(ERR_DOMAIN, MSG_PROPERTY_AT, 0, "oo_ctors", 804, at);
            // A scalar is let through, so a name of one character needs no ravel.
            if (pocket_rank(as_pocket(name)) > 1) signal_error(ERR_RANK, MSG_PROPERTY_AT, 0, "oo_ctors", 805, at);
        }
    }
    // the pairs that go to the object, in their order
    bool aside = false;
    int aside_at = 0;   // the first pair set aside, placed as the checks above place one
    uint64_t m = 0;
    static char32_t t[256];
    // Counts the pairs to pass on, so that the list can be allocated at its exact size. If the
    // second of three pairs names no property, m ends as 2 and aside_at as 2; create gets pairs 1
    // and 3, and the error then points at position 2.
    for (uint64_t i = 0; i < n; i++) {
        word name = items_of(items_of(ha.pocket)[i])[0];
        uint64_t k = pocket_element_count(as_pocket(name));
        bool takes = k < 256;
        if (takes) {
            k = text_of(name, t, 256);
            // A member defined by the instance or its classes hides a GUI property of the same
            // name, so its pair is set aside like an unknown one.
            takes = oo_gui.is_property(code, t, k) && !defined_member(as_pocket(hi.pocket), t, k);
        }
        if (takes) m++;
        else if (!aside) aside = true, aside_at = i < uint64_t(INT32_MAX) ? int(i + 1) : INT32_MAX;
    }
    temps_push(&hl, pocket_alloc(ET_NESTED, 1, m));
    uint64_t j = 0;
    // Repeats the choice of the counting pass, and the two tests must stay alike. The bound on j
    // keeps the writes inside the list of m items.
    for (uint64_t i = 0; i < n && j < m; i++) {
        word pair = items_of(ha.pocket)[i];
        word name = items_of(pair)[0];
        uint64_t k = pocket_element_count(as_pocket(name));
        if (k >= 256) continue;
        k = text_of(name, t, 256);
        if (!oo_gui.is_property(code, t, k) || defined_member(as_pocket(hi.pocket), t, k)) continue;
        items_of(hl.pocket)[j++] = as_word(add_ref(as_pocket(pair)));
    }
    // An empty nested array still has one item, its prototype, so slot 0 is filled even when no
    // pair is passed on.
    if (!m) items_of(hl.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
    oo_gui.create(as_pocket(hi.pocket), code, hl.pocket, ho.pocket ? space_of_ref(ho.pocket) : nullptr);
    if (aside) signal_error(ERR_DOMAIN, MSG_PROPERTY_AT, 0, "oo_ctors", 877, aside_at);
    // The nodes form a stack and come off in the reverse order of their pushes.
    temps_pop(&hl);
    release_word(hl.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
    temps_pop(&ha);
    release_word(ha.pocket);
    temps_pop(&hi);
    release_word(hi.pocket);
}

// Without a has hook the question is answered by reading the value and releasing it, so asking
// then costs a full read of the property.
bool oo_gui_member_exists(pocket* ns, pocket* symbol) {
    if (!oo_gui.get || !ns || !is_pocket_word(pword(ns, NS_GUI))) return false;
    if (oo_gui.has) return oo_gui.has(ns, symbol);
    pocket* v = oo_gui.get(ns, symbol);
    if (!v) return false;
    word w = as_word(v);
    release_word(w);
    return true;
}

// The GUI object is asked only for a name that is not localised and has no value of its own; a
// value held in the workspace comes first. The result is counted.
pocket* oo_gui_member_value(pocket* symbol) {
    if (!oo_gui.get || (symbol->flags & SN_LOCALISED) || is_pocket_word(sn_value(symbol))) return nullptr;
    pocket* owner = node_owner_space(symbol);
    if (!owner || !is_namespace_pocket(owner) || !is_pocket_word(pword(owner, NS_GUI))) return nullptr;
    return oo_gui.get(owner, symbol);
}

pocket* oo_gui_member_bracket(pocket* symbol, bool in_chain, int origin) {
    if (!oo_gui.index || (symbol->flags & SN_LOCALISED) || is_pocket_word(sn_value(symbol))) return nullptr;
    pocket* owner = node_owner_space(symbol);
    if (!owner || !is_namespace_pocket(owner) || !is_pocket_word(pword(owner, NS_GUI))) return nullptr;
    temps_node hs, ho, items;
    temps_push(&hs, add_ref(symbol));
    temps_push(&ho, add_ref(owner));
    temps_push(&items, oo_bracket_items(in_chain, origin));
    pocket* v = is_pocket_word(items.pocket)
                    ? oo_gui.index(as_pocket(ho.pocket), as_pocket(hs.pocket), items.pocket)
                    : nullptr;
    // Called only when the object gave a value. After a null result the brackets have not been
    // reported as dealt with.
    if (v) oo_bracket_done(in_chain);
    temps_pop(&items);
    release_word(items.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
    return v;
}

void (*oo_net_base_construct)(word instance, word arg, word base) = nullptr;

// Takes the address of a held slot rather than the namespace, because allocating may move the
// heap; the pocket is fetched again through it before create.
void oo_attach_net_type_object(word* space_hold) {
    int code = oo_gui.class_code ? oo_gui.class_code(U"NetType", 7) : -1;
    if (code < 0 || !oo_gui.create) return;
    pocket* ns = as_pocket(*space_hold);
    // one that has it already keeps it
    word g = pword(ns, NS_GUI);
    // Two items are an object's link. A class's one-item mark doesn't match and so doesn't stop
    // the object from being made.
    if (is_pocket_word(g) && pocket_kind_of(as_pocket(g)) == KIND_SIMPLE_ARRAY && pocket_element_count(as_pocket(g)) == 2)
        return;
    temps_node ph;
    temps_push(&ph, pocket_alloc(ET_NESTED, 1, 0));
    static_cast<word*>(pocket_data(as_pocket(ph.pocket)))[0] = as_word(add_ref(shared_empty_numeric()));
    ns = as_pocket(*space_hold);
    oo_gui.create(ns, code, ph.pocket, space_parent(ns));
    temps_pop(&ph);
    release_word(ph.pocket);
}

pocket* (*oo_outside_default_index)(pocket* ns, word items) = nullptr;

// Here the name holds a reference to a GUI object and the brackets index that object itself,
// whereas oo_gui_member_bracket indexes a member found through the name's owner.
pocket* oo_gui_default_bracket(pocket* symbol, bool in_chain, int origin) {
    if (!oo_outside_default_index || (symbol->flags & SN_LOCALISED) || !is_space_value(sn_value(symbol)))
        return nullptr;
    pocket* ns = space_of_ref(sn_value(symbol));
    if (!ns || !is_namespace_pocket(ns) || !is_pocket_word(pword(ns, NS_GUI))) return nullptr;
    temps_node ho, items;
    temps_push(&ho, add_ref(ns));
    temps_push(&items, oo_bracket_items(in_chain, origin));
    pocket* v = is_pocket_word(items.pocket) ? oo_outside_default_index(as_pocket(ho.pocket), items.pocket) : nullptr;
    if (v) oo_bracket_done(in_chain);
    temps_pop(&items);
    release_word(items.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
    return v;
}

// The same for a reference that has no name. It is never in a chain, and oo_bracket_done is not
// called.
pocket* oo_gui_value_bracket(word ref, int origin) {
    if (!oo_outside_default_index || !is_space_value(ref)) return nullptr;
    pocket* ns = space_of_ref(ref);
    if (!ns || !is_namespace_pocket(ns) || !is_pocket_word(pword(ns, NS_GUI))) return nullptr;
    temps_node ho, items;
    temps_push(&ho, add_ref(ns));
    temps_push(&items, oo_bracket_items(false, origin));
    pocket* v = is_pocket_word(items.pocket) ? oo_outside_default_index(as_pocket(ho.pocket), items.pocket) : nullptr;
    temps_pop(&items);
    release_word(items.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
    return v;
}

bool (*oo_outside_default_index_set)(pocket* ns, word items) = nullptr;

// False is returned only before the pending flag is cleared, leaving the store untouched for
// another handler. Past that point the store belongs to this function and ends in true or in
// ERR_VALUE.
bool oo_gui_default_assign(pocket* node) {
    if (!oo_bracket_assign_pending || !oo_outside_default_index_set || !is_space_value(sn_value(node)))
        return false;
    pocket* ns = space_of_ref(sn_value(node));
    pocket* owner = node_owner_space(node);
    if (!ns || !owner || !is_namespace_pocket(ns) || !is_pocket_word(pword(ns, NS_GUI))) return false;
    oo_bracket_assign_pending = 0;
    temps_node hn, hs;
    temps_push(&hn, add_ref(ns));
    temps_push(&hs, nullptr);
    // The stash is taken from the space that owns the name, not from the object the name refers
    // to.
    hs.pocket = oo_take_bracket_stash(owner);
    bool done = is_pocket_word(hs.pocket) && oo_outside_default_index_set(as_pocket(hn.pocket), hs.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
    temps_pop(&hn);
    release_word(hn.pocket);
    if (!done) signal_error(ERR_VALUE, 0, 0, "oo_gui", __LINE__);
    return true;
}

// The outside object an assignment target's brackets reach: the object a
// name holds (its default indexer), or a member of a GUI object's namespace.
static pocket* outside_target_object(pocket* node, bool* member) {
    if (node->flags & SN_LOCALISED) return nullptr;
    // A name holding a space is settled here: if that space has no GUI link the result is null,
    // and the member case below is not tried.
    if (oo_outside_default_index && sn_class(node) == NC_NAMESPACE && is_space_value(sn_value(node))) {
        pocket* ns = space_of_ref(sn_value(node));
        *member = false;
        return ns && is_namespace_pocket(ns) && is_pocket_word(pword(ns, NS_GUI)) ? ns : nullptr;
    }
    if (!oo_gui.index || sn_class(node) != NC_UNDEFINED || is_pocket_word(sn_value(node))) return nullptr;
    pocket* owner = node_owner_space(node);
    *member = true;
    return owner && is_namespace_pocket(owner) && is_pocket_word(pword(owner, NS_GUI)) ? owner : nullptr;
}

bool oo_gui_outside_target(pocket* node) {
    bool member;
    return outside_target_object(node, &member) != nullptr;
}

pocket* oo_gui_outside_target_read(pocket* node, word items) {
    bool member = false;
    pocket* ns = outside_target_object(node, &member);
    if (!ns) signal_error(ERR_SYNTAX, 0, 0, "oo_gui", __LINE__);
    temps_node hn, ho, hi;
    temps_push(&hn, add_ref(node));
    temps_push(&ho, add_ref(ns));
    temps_push(&hi, add_ref(as_pocket(items)));
    // A member read passes the name node along so the object knows which member is indexed; the
    // default indexer needs only the object and the items.
    pocket* v = member ? oo_gui.index(as_pocket(ho.pocket), as_pocket(hn.pocket), hi.pocket)
                       : oo_outside_default_index(as_pocket(ho.pocket), hi.pocket);
    temps_pop(&hi);
    release_word(hi.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
    // A null from the default indexer is an error here, but a null for a member goes back to the
    // caller.
    if (!v && !member) signal_error(ERR_DOMAIN, 0, 0, "oo_gui", __LINE__);
    return v;
}

// False means the name is no GUI member, or that the set hook answered false for a plain
// assignment. A bracketed store taken on below never gives false: it succeeds or raises ERR_VALUE.
bool oo_gui_member_assign(pocket* node) {
    if (!oo_gui.set || (node->flags & SN_LOCALISED) || is_pocket_word(sn_value(node))) return false;
    pocket* owner = node_owner_space(node);
    if (!owner || !is_namespace_pocket(owner) || !is_pocket_word(pword(owner, NS_GUI))) return false;
    if (oo_bracket_assign_pending && oo_gui.index_set) {
        // a store through brackets: the object hears the items with the value
        oo_bracket_assign_pending = 0;
        temps_node hn, ho, hs;
        temps_push(&hn, add_ref(node));
        temps_push(&ho, add_ref(owner));
        temps_push(&hs, nullptr);
        hs.pocket = oo_take_bracket_stash(owner);
        bool done = is_pocket_word(hs.pocket) &&
                    oo_gui.index_set(as_pocket(ho.pocket), as_pocket(hn.pocket), hs.pocket);
        temps_pop(&hs);
        release_word(hs.pocket);
        temps_pop(&ho);
        release_word(ho.pocket);
        temps_pop(&hn);
        as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
        if (!done) signal_error(ERR_VALUE, 0, 0, "oo_gui", __LINE__);
        return true;
    }
    return oo_gui.set(owner, node);
}
