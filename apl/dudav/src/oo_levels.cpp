// Class levels: the records that give an object one level per class of its
// hierarchy (class_info item 6, chained through their link words), and the
// setting aside of a class's own levels while a replacement walks the heap.
#include "error.h"
#include "heap.h"
#include "oo.h"
#include "si.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "names.h"
#include "sysvars.h"

namespace {

// An instance with a level that keeps a tree of its own (read on every
// method call, so kept in the flags word).
constexpr uint64_t NSF_LEVEL_TREES = 1ull << 32;

pocket* level_at(word w) {
    if (!is_pocket_word(w)) return nullptr;
    pocket* p = as_pocket(w);
    return pocket_kind_of(p) == KIND_INTERP_RECORD && ((p->flags & 0xFFFF) == OO_LEVEL_TAG) ? p : nullptr;
}

// The level of the list whose class is cls (its own reference), or nullptr.
pocket* level_in(pocket* space, pocket* cls) {
    word ref = pword(cls, NS_OWN_REF);
    for (pocket* l = oo_first_level(space); l; l = oo_level_next(l))
        if (pword(l, LV_CLASS) == ref) return l;
    return nullptr;
}

// The class whose own levels are set aside now, held where the compactor
// sees it, and the error hook that was in force before.
temps_node* set_aside_class = nullptr;
error_hook_fn set_aside_saved_hook = nullptr;

void retag_own_levels(pocket* cls, uint64_t from, uint64_t to) {
    for (word w = class_info_item(cls, CI_LEVELS); is_pocket_word(w); w = pword(as_pocket(w), 3)) {
        pocket* l = as_pocket(w);
        if (pocket_kind_of(l) != KIND_INTERP_RECORD || (l->flags & 0xFFFF) != from) break;
        l->flags = (l->flags & ~uint64_t(0xFFFF)) | to;
    }
}

// An error during the replacement gives the levels their tag back before
// the error goes on its way.
void restore_on_error(uint32_t code) {
    error_hook_fn next = set_aside_saved_hook;
    if (set_aside_class) retag_own_levels(as_pocket(set_aside_class->pocket), OO_SET_ASIDE_TAG, OO_LEVEL_TAG);
    set_aside_class = nullptr;
    set_aside_saved_hook = nullptr;
    if (next) next(code);
}

}  // namespace

pocket* oo_first_level(pocket* space) { return space ? level_at(class_info_item(space, CI_LEVELS)) : nullptr; }

pocket* oo_level_next(pocket* level) { return level_at(pword(level, 3)); }

pocket* oo_level_class(pocket* level) { return space_of_ref(pword(level, LV_CLASS)); }

pocket* oo_next_class_level(pocket* level) {
    for (pocket* l = level; l; l = oo_level_next(l)) {
        pocket* c = oo_level_class(l);
        if (c && !(ns_flags(c) & NSF_INTERFACE)) return l;
    }
    return nullptr;
}

pocket* oo_find_instance_class(pocket* space, pocket* cls) {
    if (!space || !cls || !is_pocket_word(pword(cls, NS_OWN_REF))) return nullptr;
    return level_in(space, cls);
}

void oo_make_level(word* space_hold, word* class_hold) {
    pocket* space = as_pocket(*space_hold);
    pocket* cls = as_pocket(*class_hold);
    // An instance runs under its class's system variables: the class's own
    // block, which its script's statements (⎕IO←0) set. The class's own level
    // keeps the block of the place it was defined in.
    pocket* own = oo_find_instance_class(cls, cls);
    word sysvars = own && space == cls ? pword(own, LV_SYSVARS) : pword(cls, NS_SYSVARS);
    word extra = own && space != cls ? pword(own, LV_EXTRA) : 0;
    if (pocket* there = level_in(space, cls)) {
        store_counted(&pword(there, LV_SYSVARS), sysvars);
        return;
    }
    pocket* l = new_slots_frame(OO_LEVEL_KIND, 4, 4);
    space = as_pocket(*space_hold);
    cls = as_pocket(*class_hold);
    own = oo_find_instance_class(cls, cls);
    sysvars = own && space == cls ? pword(own, LV_SYSVARS) : pword(cls, NS_SYSVARS);
    extra = own && space != cls ? pword(own, LV_EXTRA) : 0;
    store_counted(&pword(l, LV_CLASS), pword(cls, NS_OWN_REF));
    store_counted(&pword(l, LV_TREE), pword(space, NS_TREE));
    store_counted(&pword(l, LV_SYSVARS), sysvars);
    store_counted(&pword(l, LV_EXTRA), extra);
    // the record's one count moves into the list
    word* tail = nullptr;
    for (pocket* p = oo_first_level(space); p; p = oo_level_next(p)) tail = &pword(p, 3);
    if (tail) {
        *tail = as_word(l);
        return;
    }
    temps_node hl;
    temps_push(&hl, l);
    class_info_store(space_hold, CI_LEVELS, hl.pocket);
    temps_pop(&hl);
    release_word(hl.pocket);
}

void oo_make_own_level(word* class_hold) {
    temps_node hc;
    temps_push(&hc, add_ref(as_pocket(*class_hold)));
    oo_make_level(&hc.pocket, &hc.pocket);
    // the block in force is the parent's: its own level's when it has one
    pocket* cls = as_pocket(hc.pocket);
    pocket* parent = space_parent(cls);
    if (parent) {
        pocket* pl = oo_find_instance_class(parent, parent);
        store_counted(&pword(oo_find_instance_class(cls, cls), LV_SYSVARS),
                      pl ? pword(pl, LV_SYSVARS) : pword(parent, NS_SYSVARS));
    }
    temps_pop(&hc);
    release_word(hc.pocket);
}

// The one level of a new instance of a class without base or interfaces,
// made without the general walk (every ⎕NEW of such a class comes here).
// The class is held at *class_hold; the instance's class_info may be
// missing (then made here, naming the class) but must hold no level yet.
bool oo_make_sole_level(word* instance_hold, word* class_hold) {
    pocket* ci = class_info_of(as_pocket(*class_hold));
    if (!ci || pocket_element_count(ci) < CI_ITEMS) return false;
    word* c_item = static_cast<word*>(pocket_data(ci));
    if (is_pocket_word(c_item[CI_BASE]) || is_pocket_word(c_item[CI_INTERFACES]) ||
        is_pocket_word(class_info_item(as_pocket(*instance_hold), CI_LEVELS)))
        return false;
    if (!class_info_of(as_pocket(*instance_hold))) {
        pocket* ii = pocket_alloc(ET_NESTED, 1, CI_ITEMS);
        static_cast<word*>(pocket_data(ii))[CI_CLASS] = as_word(add_ref(as_pocket(*class_hold)));
        pword(as_pocket(*instance_hold), NS_CLASS) = as_word(ii);  // the count moves in
    }
    pocket* l = new_slots_frame(OO_LEVEL_KIND, 4, 4);
    pocket* inst = as_pocket(*instance_hold);
    pocket* cls = as_pocket(*class_hold);
    // as oo_make_level: the class's block, and its own level's extra word;
    // a class's own level is mostly the first of its list
    pocket* own = oo_first_level(cls);
    if (own && (!is_pocket_word(pword(cls, NS_OWN_REF)) || pword(own, LV_CLASS) != pword(cls, NS_OWN_REF)))
        own = oo_find_instance_class(cls, cls);
    store_counted(&pword(l, LV_CLASS), pword(cls, NS_OWN_REF));
    store_counted(&pword(l, LV_TREE), pword(inst, NS_TREE));
    store_counted(&pword(l, LV_SYSVARS), pword(cls, NS_SYSVARS));
    store_counted(&pword(l, LV_EXTRA), own ? pword(own, LV_EXTRA) : 0);
    // no allocation since: the record's one count moves into the list
    static_cast<word*>(pocket_data(class_info_of(inst)))[CI_LEVELS] = as_word(l);
    ns_flags(inst) &= ~NSF_LEVEL_TREES;
    return true;
}

static bool one_level_made(word* instance_hold) {
    pocket* cls = class_of_space(as_pocket(*instance_hold));
    if (!cls) return false;
    temps_node hc;
    temps_push(&hc, add_ref(cls));
    bool made = oo_make_sole_level(instance_hold, &hc.pocket);
    temps_pop(&hc);
    release_word(hc.pocket);
    return made;
}

void oo_build_instance_levels(word* instance_hold) {
    if (one_level_made(instance_hold)) return;
    // a list made again (a class fixed anew) keeps the trees, and with them
    // the field values, of the levels it had
    temps_node hold_old;
    temps_push(&hold_old, nullptr);
    store_counted(&hold_old.pocket, class_info_item(as_pocket(*instance_hold), CI_LEVELS));
    class_info_store(instance_hold, CI_LEVELS, 0);
    temps_node hc;
    temps_push(&hc, nullptr);
    for (int depth = 0;; depth++) {
        pocket* c = class_of_space(as_pocket(*instance_hold));
        for (int d = 0; c && d < depth; d++) c = base_class_of(c);
        if (!c) break;
        store_counted(&hc.pocket, as_word(c));
        // the interfaces it implements first, in list order
        word list = class_info_item(c, CI_INTERFACES);
        uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        for (uint64_t i = 0; i < n; i++) {
            list = class_info_item(as_pocket(hc.pocket), CI_INTERFACES);
            temps_node hi;
            temps_push(&hi, add_ref(as_pocket(static_cast<word*>(pocket_data(as_pocket(list)))[i])));
            oo_make_level(instance_hold, &hi.pocket);
            temps_pop(&hi);
            release_word(hi.pocket);
        }
        oo_make_level(instance_hold, &hc.pocket);
    }
    temps_pop(&hc);
    release_word(hc.pocket);
    // every class below the instance's own keeps its names in a tree of its
    // own, so that same-named private members of two classes stay two
    pocket* own = class_of_space(as_pocket(*instance_hold));
    word own_ref = own ? pword(own, NS_OWN_REF) : 0;
    ns_flags(as_pocket(*instance_hold)) &= ~NSF_LEVEL_TREES;
    for (pocket* l = oo_first_level(as_pocket(*instance_hold)); l; l = oo_level_next(l)) {
        pocket* c = oo_level_class(l);
        if (!c || pword(l, LV_CLASS) == own_ref || (ns_flags(c) & NSF_INTERFACE)) continue;
        ns_flags(as_pocket(*instance_hold)) |= NSF_LEVEL_TREES;
        word tree = 0;
        for (word w = hold_old.pocket; is_pocket_word(w) && !tree; w = pword(as_pocket(w), 3)) {
            pocket* o = as_pocket(w);
            if (pocket_kind_of(o) != KIND_INTERP_RECORD || (o->flags & 0xFFFF) != OO_LEVEL_TAG) break;
            if (pword(o, LV_CLASS) == pword(l, LV_CLASS) && pword(o, LV_TREE) != pword(as_pocket(*instance_hold), NS_TREE))
                tree = pword(o, LV_TREE);
        }
        if (tree) {
            store_counted(&pword(l, LV_TREE), tree);
            continue;
        }
        temps_node hl;
        temps_push(&hl, add_ref(l));
        pocket* h = new_tree_header();
        l = as_pocket(hl.pocket);
        word ref = pword(as_pocket(*instance_hold), NS_OWN_REF);
        if (is_pocket_word(ref)) {
            pword(h, SN_OWNER) = ref;
            as_pocket(ref)->ref_count++;
        }
        word old = pword(l, LV_TREE);
        pword(l, LV_TREE) = as_word(h);  // the new header's count moves in
        release_word(old);
        temps_pop(&hl);
        l->ref_count--;
    }
    temps_pop(&hold_old);
    release_word(hold_old.pocket);
}

pocket* oo_level_tree(pocket* space, pocket* cls) {
    pocket* l = space && cls ? level_in(space, cls) : nullptr;
    word t = l ? pword(l, LV_TREE) : 0;
    return is_pocket_word(t) ? as_pocket(t) : nullptr;
}

pocket* oo_level_node(pocket* space, pocket* cls, pocket* like, bool insert) {
    pocket* tree = oo_level_tree(space, cls);
    if (!tree) tree = as_pocket(pword(space, NS_TREE));
    if (!insert) return lookup_node_name_in_tree(tree, like);
    // the lookup tree is this level's for the insertion; counted on both
    // sides, so an error midway leaves the counts whole
    temps_node hs;
    temps_push(&hs, nullptr);
    store_counted(&hs.pocket, root_slot(RS_CURRENT_TREE));
    store_counted(&root_slot(RS_CURRENT_TREE), as_word(tree));
    pocket* m = lookup_node_name(new_symbol_node, like);
    store_counted(&root_slot(RS_CURRENT_TREE), hs.pocket);
    temps_pop(&hs);
    release_word(hs.pocket);
    return m;
}

// An instance whose class has a base: it has more than one level.
bool oo_has_base_levels(pocket* space) { return space && (ns_flags(space) & NSF_LEVEL_TREES); }

pocket* oo_node_level_class(pocket* node) {
    pocket* space = node_owner_space(node);
    if (!space || !oo_has_base_levels(space)) return class_of_space(space);
    // the level whose tree holds this very node
    for (pocket* l = oo_next_class_level(oo_first_level(space)); l; l = oo_next_class_level(oo_level_next(l))) {
        word tree = pword(l, LV_TREE);
        if (is_pocket_word(tree) && lookup_node_name_in_tree(as_pocket(tree), node) == node) return oo_level_class(l);
    }
    return class_of_space(space);
}

// ---- the level in force while code runs in an instance ----
// Each level runs under its own class's system variables: the most derived
// level under the instance's own block, every other under its level's.

namespace {

// The class whose level a function's code runs at in the space: the class
// that defines it when that class keeps a tree of its own there.
pocket* running_level(pocket* space, pocket* fn, pocket** tree, pocket** level = nullptr) {
    *tree = nullptr;
    if (level) *level = nullptr;
    if (!function_value_node_hook || !is_function_record(fn)) return nullptr;
    pocket* node = function_value_node_hook(fn);
    pocket* owner = node ? node_owner_space(node) : nullptr;
    if (!owner || owner == space || !(ns_flags(owner) & NSF_CLASS)) return nullptr;
    pocket* l = level_in(space, owner);
    if (!l || pword(l, LV_TREE) == pword(space, NS_TREE)) return nullptr;
    *tree = as_pocket(pword(l, LV_TREE));
    if (level) *level = l;
    return owner;
}

void set_lookup_tree(word tree) {
    if (root_slot(RS_CURRENT_TREE) != tree) store_counted(&root_slot(RS_CURRENT_TREE), tree);
}

void set_block(word block) {
    if (is_pocket_word(block) && root_slot(RS_SYSVAR_RECORD) != block) store_counted(&root_slot(RS_SYSVAR_RECORD), block);
}

// The level of the pending class in an instance, or nullptr.
pocket* pending_level(pocket* space, word pending) {
    if (!is_pocket_word(pending)) return nullptr;
    pocket* c = space_of_ref(pending);
    return c && is_namespace_pocket(c) && (ns_flags(c) & NSF_CLASS) ? level_in(space, c) : nullptr;
}

// Where the block of a level is held: a level that shares the instance's
// tree shares its block too.
word* block_holder(pocket* space, pocket* l) {
    if (!l || pword(l, LV_TREE) == pword(space, NS_TREE)) return &pword(space, NS_SYSVARS);
    return &pword(l, LV_SYSVARS);
}

// A call's localisation frame that saved system variables puts them back
// into the block they were taken from: the block of the level being left
// stays in force until that frame is gone.
bool block_change_deferred = false;

bool frame_saves_system_variables(pocket* f) {
    if (!f || frame_class_of(f) != FC_LOCALS || frame_kind(f) != 0) return false;
    for (uint64_t k = 0; k < frame_count(f); k++) {
        word n = local_entry(f, k)[0];
        if (is_pocket_word(n) && sn_class(as_pocket(n)) == NC_SYSTEM) return true;
    }
    return false;
}

// The pending class names the level whose tree is the lookup tree and
// whose block is in force.
void process_pending_level() {
    block_change_deferred = false;
    pocket* space = current_space();
    if (!space || !(ns_flags(space) & NSF_INSTANCE)) return;
    pocket* l = pending_level(space, root_slot(RS_PENDING_INSTANCE));
    set_lookup_tree(l ? pword(l, LV_TREE) : pword(space, NS_TREE));
    word block = *block_holder(space, l);
    if (block == root_slot(RS_SYSVAR_RECORD)) return;
    if (frame_saves_system_variables(si_top())) {
        block_change_deferred = true;
        return;
    }
    set_block(block);
}

void locals_released() {
    if (block_change_deferred) process_pending_level();
}

// A function starts in an instance: before its names are localised the
// lookup tree and block become its level's (phase 0); once its frame holds
// the caller's pending class, its own class becomes the pending one (phase 1).
void call_level(pocket* fn, int phase) {
    pocket* space = current_space();
    // an instance of a class without a base has one level: its own tree
    if (!oo_has_base_levels(space)) {
        if (phase == 0) set_lookup_tree(pword(space, NS_TREE));
        return;
    }
    pocket *tree, *level;
    pocket* cls = running_level(space, fn, &tree, &level);
    if (phase == 0) {
        block_change_deferred = false;
        set_lookup_tree(tree ? as_word(tree) : pword(space, NS_TREE));
        set_block(*block_holder(space, level));
        return;
    }
    word want = cls ? pword(cls, NS_OWN_REF) : 0;
    if (root_slot(RS_PENDING_INSTANCE) != want) store_counted(&root_slot(RS_PENDING_INSTANCE), want);
}

// The holder that takes a block made unshared: the pending level's in an
// instance, else the current namespace's.
word* attach_holder() {
    pocket* space = current_space();
    if (!space) return nullptr;
    if (!(ns_flags(space) & NSF_INSTANCE)) return &pword(space, NS_SYSVARS);
    return block_holder(space, pending_level(space, root_slot(RS_PENDING_INSTANCE)));
}

// The holder of the block in force while fn (or code with the pending
// class) runs in the space: what the exchange of localised values needs for
// a frame below the running one.
word* level_block_of(pocket* space, word fn, word pending) {
    if (!oo_has_base_levels(space)) return nullptr;
    pocket *tree, *level = nullptr;
    if (is_pocket_word(fn)) running_level(space, as_pocket(fn), &tree, &level);
    else level = pending_level(space, pending);
    return block_holder(space, level);
}

int install_level_hooks() {
    oo_process_pending_instance_hook = process_pending_level;
    oo_call_level_hook = call_level;
    locals_released_hook = locals_released;
    sysvar_attach_holder_hook = attach_holder;
    instance_level_block_hook = level_block_of;
    return 0;
}
const int level_hooks_installed = install_level_hooks();

}  // namespace

pocket* oo_field_definitions(pocket* cls) {
    temps_node hc;
    temps_push(&hc, add_ref(cls));
    auto is_def = [](pocket* n) {
        word v = sn_value(n);
        return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
               placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
    };
    uint64_t n = 0;
    pocket* header = as_pocket(pword(cls, NS_TREE));
    for (pocket* p = symtree_next_in(header, nullptr); p; p = symtree_next_in(header, p)) n += is_def(p);
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    header = as_pocket(pword(as_pocket(hc.pocket), NS_TREE));
    uint64_t k = 0;
    for (pocket* p = symtree_next_in(header, nullptr); p && k < n; p = symtree_next_in(header, p))
        if (is_def(p)) static_cast<word*>(pocket_data(v))[k++] = as_word(add_ref(p));
    temps_pop(&hc);
    release_word(hc.pocket);
    return v;
}

void oo_set_levels_aside(temps_node* class_hold) {
    retag_own_levels(as_pocket(class_hold->pocket), OO_LEVEL_TAG, OO_SET_ASIDE_TAG);
    set_aside_class = class_hold;
    set_aside_saved_hook = one_shot_error_hook;
    one_shot_error_hook = restore_on_error;
}

void oo_restore_levels() {
    if (!set_aside_class) return;
    retag_own_levels(as_pocket(set_aside_class->pocket), OO_SET_ASIDE_TAG, OO_LEVEL_TAG);
    set_aside_class = nullptr;
    one_shot_error_hook = set_aside_saved_hook;
    set_aside_saved_hook = nullptr;
}
