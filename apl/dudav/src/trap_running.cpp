// The ⎕TRAP specifications whose actions have run in the running thread on
// each level that stopped for an action, so that an action's error skips
// every specification that has acted on that level since it stopped.
#include "trap_running.h"
#include <algorithm>
#include "heap.h"
#include "names.h"
#include "root.h"
#include "si.h"

namespace {

// Room the record starts with; it doubles when full (tuned).
constexpr uint64_t RUNNING_FIRST = 16;

// The record is all in the heap, in RS_TRAP_RUNNING, so that a thread switch
// moves it with the thread: a nested vector whose first item is a 64-bit
// integer vector (the count of entries, the depth of the level the error
// being searched was raised on, where that level's entries begin and end,
// then the depth on the state indicator of each entry's level) and whose
// other items are the entries' specifications, in the same order: by depth.
// Within a depth they are in the order of their words, so that a search
// finds one by halving.
constexpr uint64_t AT_COUNT = 0;
constexpr uint64_t AT_RAISED = 1;
constexpr uint64_t AT_FROM = 2;
constexpr uint64_t AT_TO = 3;
constexpr uint64_t AT_DEPTHS = 4;

word* items_of(pocket* p) { return static_cast<word*>(pocket_data(p)); }

pocket* running_list() {
    word v = root_slot(RS_TRAP_RUNNING);
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    if (pocket_kind_of(p) != KIND_NESTED_ARRAY || pocket_rank(p) != 1 || pocket_element_count(p) < 2) return nullptr;
    pocket* n = as_pocket(items_of(p)[0]);
    if (pocket_kind_of(n) != KIND_SIMPLE_ARRAY || pocket_type(n) != ET_INT64 ||
        pocket_element_count(n) != pocket_element_count(p) + AT_DEPTHS - 1)
        return nullptr;
    return p;
}

uint64_t room_of(pocket* list) { return pocket_element_count(list) - 1; }

int64_t* numbers_of(pocket* list) { return static_cast<int64_t*>(pocket_data(as_pocket(items_of(list)[0]))); }

// The record with room for one entry more (allocates: read pointers again).
pocket* list_with_room() {
    pocket* list = running_list();
    uint64_t room = list ? room_of(list) : 0;
    if (list && uint64_t(numbers_of(list)[AT_COUNT]) < room) return list;
    uint64_t wider = room ? 2 * room : RUNNING_FIRST;
    temps_node numbers;
    temps_push(&numbers, pocket_alloc(ET_INT64, 1, AT_DEPTHS + wider));
    int64_t* n = static_cast<int64_t*>(pocket_data(as_pocket(numbers.pocket)));
    for (uint64_t i = 0; i < AT_DEPTHS + wider; i++) n[i] = 0;
    pocket* fresh = pocket_alloc(ET_NESTED, 1, 1 + wider);
    items_of(fresh)[0] = numbers.pocket;  // the record takes the node's count
    temps_pop(&numbers);
    for (uint64_t i = 1; i <= wider; i++) items_of(fresh)[i] = as_word(add_ref(shared_empty_numeric()));
    list = running_list();
    if (list) {
        const int64_t* from = numbers_of(list);
        int64_t* to = numbers_of(fresh);
        for (uint64_t i = 0; i < AT_DEPTHS + room; i++) to[i] = from[i];
        // the entries move over; the old record gets the empty fills
        for (uint64_t i = 1; i <= room; i++) {
            word t = items_of(list)[i];
            items_of(list)[i] = items_of(fresh)[i];
            items_of(fresh)[i] = t;
        }
    }
    word old = root_slot(RS_TRAP_RUNNING);
    root_slot(RS_TRAP_RUNNING) = as_word(fresh);
    release_word(old);
    return running_list();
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

// The depth of the top level is the count of the running thread's frames,
// which the push and pop code keeps (below the thread's boundary lie its
// spawner's, which change while it is switched out); a level below the top
// is that many frames down.
int64_t top_depth() { return si_frame_count; }

void put(pocket* list, int64_t i, word value) {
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
    if (!is_pocket_word(root_slot(RS_TRAP_MATCHED))) return;
    pocket* list = list_with_room();
    // nothing below allocates: the record stays where it is
    int64_t* n = numbers_of(list);
    int64_t d = top_depth();
    // The levels above this one are gone. This one keeps what acted on it
    // only when the error came from an action on it: then it has not run
    // since it stopped. Otherwise it stopped afresh just now.
    int64_t keep = n[AT_RAISED] == d ? d : d - 1;
    while (n[AT_COUNT] && n[AT_DEPTHS + n[AT_COUNT] - 1] > keep) {
        n[AT_COUNT]--;
        put(list, n[AT_COUNT], as_word(add_ref(shared_empty_numeric())));
    }
    n[AT_RAISED] = 0;
    word spec = root_slot(RS_TRAP_MATCHED);
    root_slot(RS_TRAP_MATCHED) = 0;
    n[AT_DEPTHS + n[AT_COUNT]] = d;
    put(list, n[AT_COUNT]++, spec);
    // the new entry goes to its place among its level's
    word* items = items_of(list) + 1;
    for (int64_t i = n[AT_COUNT] - 1; i > 0 && n[AT_DEPTHS + i - 1] == d && items[i - 1] > items[i]; i--)
        std::swap(items[i - 1], items[i]);
}

void trap_running_search_begins() {
    pocket* list = running_list();
    if (!list) return;
    pocket* f = si_top();
    int64_t down = 0;
    for (; f && !is_stopping_level(f); f = frame_link(f)) down++;
    int64_t* n = numbers_of(list);
    int64_t d = f ? top_depth() - down : 0;
    n[AT_RAISED] = d;
    int64_t to = n[AT_COUNT];
    while (to > 0 && n[AT_DEPTHS + to - 1] > d) to--;
    int64_t from = to;
    while (from > 0 && n[AT_DEPTHS + from - 1] == d) from--;
    n[AT_FROM] = from;
    n[AT_TO] = to;
    // A compaction since the entries were put in order may have changed the
    // order of their words; the search itself allocates nothing, so the
    // order made here holds until it ends.
    word* first = items_of(list) + 1 + from;
    word* last = items_of(list) + 1 + to;
    word* sorted = std::is_sorted_until(first, last);
    if (sorted + 1 == last) std::rotate(std::upper_bound(first, sorted, *sorted), sorted, last);
    else if (sorted != last) std::sort(first, last);
}

bool trap_running_skips(pocket* spec) {
    pocket* list = running_list();
    if (!list) return false;
    const int64_t* n = numbers_of(list);
    if (!n[AT_RAISED]) return false;
    const word* items = items_of(list) + 1;
    return std::binary_search(items + n[AT_FROM], items + n[AT_TO], as_word(spec));
}

void trap_actions_over() {
    release_slot(&root_slot(RS_TRAP_RUNNING));
    release_slot(&root_slot(RS_TRAP_MATCHED));
}
