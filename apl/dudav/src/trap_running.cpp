// The ⎕TRAP specifications whose actions are running, one for each level an
// action runs on, so that an action's own error skips the one that ran it.
#include "trap_running.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"

namespace {

// Levels deep of actions running one inside another that are kept (tuned:
// a deeper one is not kept, and its own error may catch itself again).
constexpr uint64_t RUNNING_MAX = 64;
// The depth on the state indicator of each kept level; the specifications
// are the items of the list in RS_TRAP_RUNNING, in the same order.
uint64_t running_depth[RUNNING_MAX];
uint64_t running_count = 0;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

pocket* running_list() {
    word v = root_slot(RS_TRAP_RUNNING);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_element_count(p) != RUNNING_MAX) return nullptr;
    return p;
}

// Where a line the session or an action runs stands: the level
// si_unwind_to_boundary stops at.
bool is_stopping_level(pocket* f) {
    if (is_dfn_frame(f)) return dfn_flags(f) & DFN_SUSPENDED;
    switch (frame_class_of(f)) {
    case FC_BASE: return true;
    case FC_CONTEXT: return frame_kind(f) == CK_IMMEDIATE || frame_kind(f) == CK_SUSPENDED;
    case FC_MISC:
        return frame_kind(f) == MK_CALL_IN || frame_kind(f) == MK_THREAD_BOUNDARY ||
               frame_kind(f) == MK_THREAD_BOUNDARY2;
    default: return false;
    }
}

uint64_t depth_of(pocket* f) {
    uint64_t d = 0;
    for (; f; f = frame_link(f)) d++;
    return d;
}

void put(pocket* list, uint64_t i, word value) {
    word old = items_of(list)[i];
    items_of(list)[i] = value;
    release_word(old);
}

}  // namespace

void trap_matched_note(pocket* spec) {
    word old = root_slot(RS_TRAP_MATCHED);
    root_slot(RS_TRAP_MATCHED) = as_word(add_ref(spec));
    release_word(old);
}

void trap_matched_forget() { release_slot(&root_slot(RS_TRAP_MATCHED)); }

void trap_running_start() {
    word spec = root_slot(RS_TRAP_MATCHED);
    if (!is_pocket_word(spec)) return;
    if (!running_list()) {
        running_count = 0;
        pocket* list = pocket_alloc(ET_NESTED, 1, RUNNING_MAX);
        for (uint64_t i = 0; i < RUNNING_MAX; i++) items_of(list)[i] = as_word(add_ref(shared_empty_numeric()));
        word old = root_slot(RS_TRAP_RUNNING);
        root_slot(RS_TRAP_RUNNING) = as_word(list);
        release_word(old);
    }
    pocket* list = running_list();
    uint64_t d = depth_of(si_top());
    // the levels at this depth and above are gone or are this one again
    while (running_count && running_depth[running_count - 1] >= d) {
        running_count--;
        put(list, running_count, as_word(add_ref(shared_empty_numeric())));
    }
    spec = root_slot(RS_TRAP_MATCHED);
    root_slot(RS_TRAP_MATCHED) = 0;
    if (running_count == RUNNING_MAX) {
        release_word(spec);
        return;
    }
    running_depth[running_count] = d;
    put(list, running_count++, spec);
}

pocket* trap_running_here() {
    pocket* list = running_list();
    if (!list || !running_count) return nullptr;
    pocket* f = si_top();
    while (f && !is_stopping_level(f)) f = frame_link(f);
    if (!f) return nullptr;
    uint64_t d = depth_of(f);
    for (uint64_t i = running_count; i-- > 0;)
        if (running_depth[i] == d) return as_pocket(items_of(list)[i]);
    return nullptr;
}

void trap_actions_over() {
    running_count = 0;
    release_slot(&root_slot(RS_TRAP_RUNNING));
    release_slot(&root_slot(RS_TRAP_MATCHED));
}
