// The ⎕TRAP specifications whose actions are running in the running thread,
// one for each level an action runs on, so that an action's own error skips
// the one that ran it.
#include "trap_running.h"
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"

namespace {

// Levels deep of actions running one inside another that are kept (tuned:
// a deeper one is not kept, and its own error may catch itself again).
constexpr uint64_t RUNNING_MAX = 64;

// The record is all in the heap, in RS_TRAP_RUNNING, so that a thread switch
// moves it with the thread: a nested vector whose first item is a 64-bit
// integer vector (the count of levels kept, then the depth of each on the
// state indicator) and whose other items are the specifications, in the
// same order.
constexpr uint64_t AT_COUNT = 0;
constexpr uint64_t AT_DEPTHS = 1;
constexpr uint64_t NUMBERS = AT_DEPTHS + RUNNING_MAX;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

pocket* running_list() {
    word v = root_slot(RS_TRAP_RUNNING);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_element_count(p) != 1 + RUNNING_MAX) return nullptr;
    pocket* n = as_pocket(items_of(p)[0]);
    if (pocket_kind_of(n) != KIND_SIMPLE_ARRAY || pocket_type(n) != ET_INT64 || pocket_element_count(n) != NUMBERS)
        return nullptr;
    return p;
}

int64_t* numbers_of(pocket* list) { return static_cast<int64_t*>(pocket_data(as_pocket(items_of(list)[0]))); }

pocket* new_list() {
    temps_node numbers;
    temps_push(&numbers, pocket_alloc(ET_INT64, 1, NUMBERS));
    int64_t* n = static_cast<int64_t*>(pocket_data(as_pocket(numbers.pocket)));
    for (uint64_t i = 0; i < NUMBERS; i++) n[i] = 0;
    pocket* list = pocket_alloc(ET_NESTED, 1, 1 + RUNNING_MAX);
    items_of(list)[0] = numbers.pocket;  // the list takes the node's count
    temps_pop(&numbers);
    for (uint64_t i = 1; i <= RUNNING_MAX; i++) items_of(list)[i] = as_word(add_ref(shared_empty_numeric()));
    return list;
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

// The depth counts the thread's own frames only: below its boundary lie its
// spawner's, which change while it is switched out.
uint64_t depth_of(pocket* f) {
    uint64_t d = 0;
    for (; f; f = frame_link(f)) {
        d++;
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) break;
    }
    return d;
}

void put(pocket* list, uint64_t i, word value) {
    word old = items_of(list)[1 + i];
    items_of(list)[1 + i] = value;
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
        pocket* list = new_list();
        word old = root_slot(RS_TRAP_RUNNING);
        root_slot(RS_TRAP_RUNNING) = as_word(list);
        release_word(old);
    }
    // nothing below allocates: the list stays where it is
    pocket* list = running_list();
    int64_t* n = numbers_of(list);
    int64_t d = int64_t(depth_of(si_top()));
    // the levels at this depth and above are gone or are this one again
    while (n[AT_COUNT] && n[AT_DEPTHS + n[AT_COUNT] - 1] >= d) {
        n[AT_COUNT]--;
        put(list, uint64_t(n[AT_COUNT]), as_word(add_ref(shared_empty_numeric())));
    }
    spec = root_slot(RS_TRAP_MATCHED);
    root_slot(RS_TRAP_MATCHED) = 0;
    if (uint64_t(n[AT_COUNT]) == RUNNING_MAX) {
        release_word(spec);
        return;
    }
    n[AT_DEPTHS + n[AT_COUNT]] = d;
    put(list, uint64_t(n[AT_COUNT]++), spec);
}

pocket* trap_running_here() {
    pocket* list = running_list();
    if (!list || !numbers_of(list)[AT_COUNT]) return nullptr;
    pocket* f = si_top();
    while (f && !is_stopping_level(f)) f = frame_link(f);
    if (!f) return nullptr;
    int64_t d = int64_t(depth_of(f));
    int64_t* n = numbers_of(list);
    for (int64_t i = n[AT_COUNT]; i-- > 0;)
        if (n[AT_DEPTHS + i] == d) return as_pocket(items_of(list)[1 + i]);
    return nullptr;
}

void trap_actions_over() {
    release_slot(&root_slot(RS_TRAP_RUNNING));
    release_slot(&root_slot(RS_TRAP_MATCHED));
}
