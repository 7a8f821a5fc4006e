// Selective assignment to a member of a GUI object: its value read once
// through the object into a holder the selection acts on, the merged value
// set back through the object.
#include "selmember.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "oo.h"
#include "root.h"
#include "selassign.h"
#include "selprop.h"

static const char* const SOURCE = "selmember";

bool selmember_named(pocket* space, pocket* text) {
    if (!space || !text || !is_namespace_pocket(space) || !is_pocket_word(pword(space, NS_GUI))) return false;
    return oo_gui.get && oo_gui_member_exists(space, text);
}

bool selmember_target(pocket* space, pocket* node) {
    if (!node || (node->flags & SN_LOCALISED) || is_pocket_word(sn_value(node))) return false;
    return selmember_named(space, node);
}

pocket* selmember_holder(pocket* node) {
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* v = oo_gui_member_value(node);
    if (!v) signal_error(ERR_VALUE, 0, 0, SOURCE, __LINE__);
    pocket* slot = selprop_new_holder(as_pocket(hn.pocket), as_word(v));
    temps_pop(&hn);
    as_pocket(hn.pocket)->ref_count--;  // name nodes belong to their namespace
    return slot;
}

pocket* selmember_of(pocket* holder) {
    pocket* m = selprop_holder_twin(holder);
    return m && sn_class(m) == NC_UNDEFINED && selmember_target(node_owner_space(m), m) ? m : nullptr;
}

void selmember_commit(pocket* member, pocket* holder) {
    temps_node hm, keep;
    temps_push(&hm, add_ref(member));
    temps_push(&keep, nullptr);
    word merged = sn_value(holder);  // its count moves out
    sn_value(holder) = 0;
    sn_set_class(holder, NC_UNDEFINED);
    if (!is_pocket_word(merged)) system_error(11);
    // set as member←value sets it, the value in Rarg
    keep.pocket = Rarg.pocket;
    word accessor = Rarg.accessor;
    Rarg.pocket = merged;
    Rarg.accessor = 0;
    bool done = oo_gui_member_assign(as_pocket(hm.pocket));
    release_register(Rarg);
    Rarg.pocket = keep.pocket;
    Rarg.accessor = accessor;
    temps_pop(&keep);
    temps_pop(&hm);
    as_pocket(hm.pocket)->ref_count--;
    if (!done) signal_error(ERR_VALUE, 0, 0, SOURCE, __LINE__);
}

void selmember_store(pocket* member, pocket* holder) {
    temps_node hm, hh, guard, orig;
    temps_push(&hm, add_ref(member));
    temps_push(&hh, add_ref(holder));
    temps_push(&guard, nullptr);
    temps_push(&orig, nullptr);
    // the store takes the holder's name out of the reference: the guard
    // empties the holder should it fail
    guard.pocket = selprop_holder_guard(holder);
    selassi_store();
    orig.pocket = Rslt.pocket;
    Rslt.pocket = Rslt.accessor = 0;
    selmember_commit(as_pocket(hm.pocket), as_pocket(hh.pocket));
    temps_pop(&orig);
    temps_pop(&guard);
    temps_pop(&hh);
    temps_pop(&hm);
    release_slot(&guard.pocket);
    as_pocket(hh.pocket)->ref_count--;
    as_pocket(hm.pocket)->ref_count--;
    // the assignment's value is the one given
    release_register(Rslt);
    Rslt.pocket = orig.pocket;
}
