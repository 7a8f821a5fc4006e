// The exchange that lets workspace commands see global values: every entry of
// the localisation frames trades places with its name, and back again after.
#include "fncall.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"
#include "trap.h"

namespace {

// A frame that sets the namespace in force for the frames below it, up to
// the next such frame: a defined function's own level, or a space frame
// (which holds the namespace it gives back).
bool sets_space(pocket* f, word* space) {
    if (frame_class_of(f) == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED)) {
        *space = pword(f, CF_SPACE);
        return true;
    }
    if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_SPACE) {
        *space = frame_payload(f)[0];
        return true;
    }
    return false;
}

// The system-variable block of the namespace a frame ran in. A function of
// another namespace localised that namespace's block, not the current one's.
pocket* block_of_space(word space) {
    word block = root_slot(RS_SYSVAR_RECORD);
    pocket* ns = space_of_ref(space);
    if (ns && ns != current_space() && is_namespace_pocket(ns)) block = pword(ns, NS_SYSVARS);
    return is_pocket_word(block) ? as_pocket(block) : nullptr;
}

word* block_cell(pocket* block, int id) {
    int item = sysvar_block_item(id);
    if (!block || item < 0 || pocket_rank(block) != 1 || uint64_t(item) >= pocket_shape(block)[0]) return nullptr;
    return static_cast<word*>(pocket_data(block)) + item;
}

bool is_locals(pocket* f) { return frame_class_of(f) == FC_LOCALS && frame_kind(f) == 0; }

// Exchanges every entry of a localisation frame with its name: each
// exchange is its own inverse, so a second pass in reverse frame order
// undoes the first exactly, also for a name localised at several levels.
void swap_frame(pocket* frame, pocket* block, bool block_only) {
    uint64_t n = frame_count(frame);
    for (uint64_t k = n; k-- > 0;) {
        word* e = local_entry(frame, k);
        if (!e[0]) continue;
        pocket* node = as_pocket(e[0]);
        if (sn_class(node) == NC_SYSTEM) {
            int id = int(sn_sysvar_id(node));
            bool in_block = sysvar_home(id) == 2;
            word* cell = in_block ? block_cell(block, id) : sysvar_slot_quiet(id);
            if (!cell || id == SV_DMX || (block_only && !in_block)) continue;
            // a localised ⎕TRAP saved the pair (outer ⎕TRAP, ⎕DMX): only the
            // ⎕TRAP is exchanged, the ⎕DMX stays with the thread
            word* saved = &e[1];
            if (id == SV_TRAP && trap_is_pair(*saved)) saved = static_cast<word*>(pocket_data(as_pocket(*saved)));
            word t = *cell;
            *cell = *saved;
            *saved = t;
            continue;
        }
        word t = sn_value(node);
        sn_value(node) = e[1];
        e[1] = t;
        uint64_t state = e[2];
        uint64_t now = local_state_of(node);
        local_state_restore(node, state);
        e[2] = (state & ~(LOCAL_STATE_CLASS_MASK | LOCAL_STATE_LOCALISED | LOCAL_STATE_ATTR30)) | now;
    }
}

}  // namespace

void si_swap_localised_values(int direction, bool block_only) {
    // Plain exchanges: nothing here allocates, so the frames stay put.
    if (direction == 0) {
        word space = root_slot(RS_CURRENT_SPACE);
        for (pocket* f = si_top(); f; f = frame_link(f)) {
            if (is_locals(f)) swap_frame(f, block_of_space(space), block_only);
            sets_space(f, &space);
        }
        return;
    }
    // Oldest first: the chain links each frame to the older one, so it is
    // turned round in place, walked from the oldest and turned back on the way.
    pocket* prev = nullptr;
    for (pocket* f = si_top(); f;) {
        pocket* older = frame_link(f);
        pword(f, 3) = prev ? as_word(prev) : 0;
        prev = f;
        f = older;
    }
    // A frame's namespace is set by the nearest newer frame that sets one
    // (the current namespace when none does): found once for each run of
    // frames up to that frame, so the walk stays linear.
    pocket* setter = nullptr;
    bool known = false;
    word space = 0;
    pocket* newer_done = nullptr;
    for (pocket* f = prev; f;) {
        pocket* newer = frame_link(f);
        if (!known) {
            space = root_slot(RS_CURRENT_SPACE);
            setter = nullptr;
            for (pocket* g = newer; g; g = frame_link(g))
                if (sets_space(g, &space)) {
                    setter = g;
                    break;
                }
            known = true;
        }
        if (is_locals(f)) swap_frame(f, block_of_space(space), block_only);
        if (newer == setter) known = false;
        pword(f, 3) = newer_done ? as_word(newer_done) : 0;
        newer_done = f;
        f = newer;
    }
}
