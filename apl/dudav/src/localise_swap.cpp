// The exchange that lets workspace commands see global values: every entry of
// the localisation frames trades places with its name, and back again after.
#include "fncall.h"
#include "names.h"
#include "si.h"
#include "sysvars.h"
#include "trap.h"

namespace {

// The namespace a frame ran in, and what names its level in an instance:
// the function whose level it is, or else the pending class.
struct frame_space {
    word space, fn, object;
};

// A frame that sets the namespace in force for the frames below it, up to
// the next such frame: a defined function's own level, or a space frame
// (which holds the namespace it gives back).
bool sets_space(pocket* f, frame_space* at) {
    if (frame_class_of(f) == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED)) {
        at->space = pword(f, CF_SPACE);
        at->fn = pword(f, CF_FUNCTION);
        at->object = 0;
        return true;
    }
    if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_SPACE) {
        at->space = frame_payload(f)[0];
        at->fn = 0;
        at->object = frame_count(f) > 1 ? frame_payload(f)[1] : 0;
        return true;
    }
    return false;
}

// The system-variable block in force where a frame ran: the current one for
// the running function; another namespace's own; in an instance, the block
// of the level its function belongs to.
pocket* block_of_space(const frame_space& at, bool running) {
    word block = root_slot(RS_SYSVAR_RECORD);
    pocket* ns = running ? nullptr : space_of_ref(at.space);
    if (ns && is_namespace_pocket(ns)) {
        word* holder = (ns_flags(ns) & NSF_INSTANCE) && instance_level_block_hook
                           ? instance_level_block_hook(ns, at.fn, at.object)
                           : nullptr;
        if (holder) block = *holder;
        else if (ns != current_space()) block = pword(ns, NS_SYSVARS);
    }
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

word* (*instance_level_block_hook)(pocket* space, word fn, word object) = nullptr;

void si_swap_localised_values(int direction, bool block_only) {
    // Plain exchanges: nothing here allocates, so the frames stay put.
    if (direction == 0) {
        frame_space at{root_slot(RS_CURRENT_SPACE), 0, 0};
        bool running = true;
        for (pocket* f = si_top(); f; f = frame_link(f)) {
            if (is_locals(f)) swap_frame(f, block_of_space(at, running), block_only);
            if (sets_space(f, &at)) running = false;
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
    frame_space at{};
    pocket* newer_done = nullptr;
    for (pocket* f = prev; f;) {
        pocket* newer = frame_link(f);
        if (!known) {
            at = {root_slot(RS_CURRENT_SPACE), 0, 0};
            setter = nullptr;
            for (pocket* g = newer; g; g = frame_link(g))
                if (sets_space(g, &at)) {
                    setter = g;
                    break;
                }
            known = true;
        }
        if (is_locals(f)) swap_frame(f, block_of_space(at, !setter), block_only);
        if (newer == setter) known = false;
        pword(f, 3) = newer_done ? as_word(newer_done) : 0;
        newer_done = f;
        f = newer;
    }
}
