// obj.Member args in compiled code, obj a name holding an outside object's
// namespace: the member's node found in that namespace's tree (kept while
// the trees and the code stand still) and the call handed to the object's
// module, or the member's function value made as the walk makes it.
#include "bc_member.h"

#include "ap.h"
#include "error.h"
#include "evaluator.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "si.h"
#include "treestamp.h"

bc_member_hooks bc_member_table = {};

// 0: no outcome kept; 1: kept for the statement the walk starts next; 2: for
// the statement running. The depth of the state indicator when it was kept:
// statements started deeper (destructors run at the statement's start) are
// other code's.
uint8_t member_handover = 0;
int64_t member_handover_depth = 0;

void member_handover_begin() {
    member_handover = 1;
    member_handover_depth = si_frame_count;
}

void member_handover_step() {
    // (the statement's own ⋄ list frame may stand above the function's)
    if (si_frame_count > member_handover_depth + 1) return;
    if (member_handover == 1) {
        member_handover = 2;
        return;
    }
    // the statement ended without calling the member: its outcome goes
    member_handover = 0;
    if (bc_member_table.quick_drop) bc_member_table.quick_drop();
}

bool member_handover_take() {
    if (member_handover != 2) return false;
    member_handover = 0;
    return true;
}

namespace {

pocket* held_space(pocket* s) {
    unsigned c = sn_class(s);
    word v = sn_value(s);
    pocket* ns = (c == NC_VARIABLE || c == NC_NAMESPACE) && !(s->flags & SN_PROPERTY_MARKS) && is_pocket_word(v)
                     ? space_of_ref(v)
                     : nullptr;
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & (NSF_NULL | NSF_CAST_VIEW))) return nullptr;
    return is_pocket_word(pword(ns, NS_GUI)) && !is_oo_space(ns) && is_pocket_word(pword(ns, NS_TREE)) ? ns : nullptr;
}

// The last member found, by tree and name node.
struct member_memo {
    pocket *tree, *name, *found;
    uint64_t stamp, epoch;
} memo;

pocket* member_node(pocket* tree, pocket* name) {
    if (memo.tree == tree && memo.name == name && memo.stamp == g_tree_stamp && memo.epoch == g_code_epoch)
        return memo.found;
    pocket* found = lookup_node_name_in_tree(tree, name);
    // a name reached through a link is looked up each time
    memo = member_memo{found && found == last_found_node ? tree : nullptr, name, found, g_tree_stamp, g_code_epoch};
    return found;
}

bool plain_member(pocket* s, pocket* ns) {
    return sn_class(s) == NC_UNDEFINED && !(s->flags & (SN_PROPERTY_MARKS | SN_LOCALISED)) &&
           !is_pocket_word(sn_value(s)) && node_owner_space(s) == ns;
}

[[noreturn]] void class_changed(int line) { signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", line); }

}  // namespace

bool bc_member_site(pocket* node) {
    pocket* ns = held_space(node);
    return ns && bc_member_table.site && bc_member_table.site(ns);
}

int bc_member_load(pocket* obj, pocket* member, bool first) {
    pocket* ns = held_space(obj);
    if (!ns) class_changed(__LINE__);
    pocket* s = member_node(as_pocket(pword(ns, NS_TREE)), member);
    if (s && plain_member(s, ns) && bc_member_table.call)
        if (int done = bc_member_table.call(ns, s, first)) {
            release_register(Rarg);
            return done;
        }
    if (!s) {
        // a member the namespace has not named yet: it gets its node as the
        // walk gives it (the frame's block may move the heap)
        temps_node ho, hm;
        temps_push(&ho, add_ref(obj));
        temps_push(&hm, add_ref(member));
        push_space_frame();
        ns = held_space(as_pocket(ho.pocket));
        if (ns) {
            set_current_space(as_word(ns));
            s = relookup_symbol(as_pocket(hm.pocket));
        }
        pop_space_frame();
        temps_pop(&hm);
        temps_pop(&ho);
        ns = held_space(as_pocket(ho.pocket));
        as_pocket(hm.pocket)->ref_count--;   // name nodes belong to their list
        as_pocket(ho.pocket)->ref_count--;
        if (!ns || !s) class_changed(__LINE__);
    }
    if (!plain_member(s, ns)) class_changed(__LINE__);
    pocket* v = oo_gui_member_value(s);
    if (!v) class_changed(__LINE__);
    if (!is_outside_member_function(as_word(v))) {
        word w = as_word(v);
        release_slot(&w);
        class_changed(__LINE__);
    }
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(v);
    return 0;
}
