// The ⎕TRAP specifications whose actions have run in the running thread on
// each level that stopped for an action, so that an action's error skips
// every specification that has acted on that level since it stopped; and the
// frame below which the next search on that level may start.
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
// integer vector (the numbers below, then the depth on the state indicator of
// each entry's level) and whose other items are the entries' specifications,
// in the same order: by depth. A depth's entries stand in runs, each in the
// order of its words: one run for each bit of their count, the longest
// first, as long as its bit; so an entry goes in by merging the runs it
// completes, and a search halves each run.
constexpr uint64_t AT_COUNT = 0;
constexpr uint64_t AT_RAISED = 1;   // the depth of the level the error searched was raised on
constexpr uint64_t AT_FROM = 2;     // where that level's entries begin and end
constexpr uint64_t AT_TO = 3;
constexpr uint64_t AT_ORDERED = 4;  // one more than the compaction count the runs were ordered at
// The frame the next search on level AT_RESUME_LEVEL may go on from, past
// the frames between that level and it, whose values have all acted there:
// its address, its depth, the compaction count and reshape serial it was seen
// at (it is good while neither moves and the SI stays at least that deep).
constexpr uint64_t AT_RESUME_FRAME = 5;
constexpr uint64_t AT_RESUME_DEPTH = 6;
constexpr uint64_t AT_RESUME_LEVEL = 7;
constexpr uint64_t AT_RESUME_MOVES = 8;
constexpr uint64_t AT_RESUME_SHAPE = 9;
constexpr uint64_t AT_DEPTHS = 10;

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

// Calls f(first, length) for each run of a depth's count entries.
template <class F>
void each_run(word* first, int64_t count, F f) {
    for (int b = 62; b >= 0; b--) {
        int64_t len = int64_t(1) << b;
        if (!(count & len)) continue;
        f(first, len);
        first += len;
    }
}

// A compaction changes the order of the words: each run is put in order
// again the first time the record is used after one.
void order_after_moves(pocket* list) {
    int64_t* n = numbers_of(list);
    if (uint64_t(n[AT_ORDERED]) == g_compaction_count + 1) return;
    word* items = items_of(list) + 1;
    for (int64_t at = 0; at < n[AT_COUNT];) {
        int64_t end = at;
        while (end < n[AT_COUNT] && n[AT_DEPTHS + end] == n[AT_DEPTHS + at]) end++;
        each_run(items + at, end - at, [](word* first, int64_t len) { std::sort(first, first + len); });
        at = end;
    }
    n[AT_ORDERED] = int64_t(g_compaction_count + 1);
}

// Where the entries of depth d begin and end (the depths only grow).
void depth_range(const int64_t* n, int64_t d, int64_t* from, int64_t* to) {
    const int64_t* depths = n + AT_DEPTHS;
    *from = std::lower_bound(depths, depths + n[AT_COUNT], d) - depths;
    *to = std::upper_bound(depths + *from, depths + n[AT_COUNT], d) - depths;
}

// Noted by this search, taken into the record when its action starts.
struct resume_note {
    pocket* frame;
    int64_t depth, level;
    uint64_t moves, shape;
};
resume_note noted{};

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
    int64_t from, to;
    depth_range(n, d, &from, &to);
    word* items = items_of(list) + 1 + from;
    if (uint64_t(n[AT_ORDERED]) != g_compaction_count + 1) {
        order_after_moves(list);
    } else {
        // the new entry completes the runs shorter than the lowest bit of the count
        int64_t len = to - from;
        for (int64_t run = 1; !(len & run); run *= 2)
            std::inplace_merge(items + len - 2 * run, items + len - run, items + len);
    }
    // what this search noted holds for the next on this level
    n[AT_RESUME_FRAME] = 0;
    if (noted.frame && noted.level <= keep) {
        n[AT_RESUME_FRAME] = int64_t(reinterpret_cast<word>(noted.frame));
        n[AT_RESUME_DEPTH] = noted.depth;
        n[AT_RESUME_LEVEL] = noted.level;
        n[AT_RESUME_MOVES] = int64_t(noted.moves);
        n[AT_RESUME_SHAPE] = int64_t(noted.shape);
    }
    noted = resume_note{};
}

int64_t trap_running_search_begins() {
    noted = resume_note{};
    pocket* f = si_top();
    int64_t down = 0;
    for (; f && !is_stopping_level(f); f = frame_link(f)) down++;
    int64_t d = f ? top_depth() - down : 0;
    pocket* list = running_list();
    if (!list) return d;
    int64_t* n = numbers_of(list);
    n[AT_RAISED] = d;
    depth_range(n, d, &n[AT_FROM], &n[AT_TO]);
    // the search itself allocates nothing: the order made here holds until it ends
    order_after_moves(list);
    return d;
}

void trap_running_resume_note(pocket* frame, int64_t depth, int64_t level) {
    noted = resume_note{frame, depth, level, g_compaction_count, si_reshapes};
    si_least_count = si_frame_count;
}

pocket* trap_running_resume(int64_t level, int64_t* depth) {
    pocket* list = running_list();
    if (!list) return nullptr;
    const int64_t* n = numbers_of(list);
    if (!n[AT_RESUME_FRAME] || n[AT_RAISED] != level || n[AT_RESUME_LEVEL] != level) return nullptr;
    // the frames from the level down are the ones the note was made on
    if (uint64_t(n[AT_RESUME_MOVES]) != g_compaction_count || uint64_t(n[AT_RESUME_SHAPE]) != si_reshapes ||
        si_least_count < level)
        return nullptr;
    *depth = n[AT_RESUME_DEPTH];
    return reinterpret_cast<pocket*>(word(n[AT_RESUME_FRAME]));
}

bool trap_running_skips(pocket* spec) {
    pocket* list = running_list();
    if (!list) return false;
    const int64_t* n = numbers_of(list);
    if (!n[AT_RAISED]) return false;
    bool found = false;
    each_run(items_of(list) + 1 + n[AT_FROM], n[AT_TO] - n[AT_FROM], [&](word* first, int64_t len) {
        found = found || std::binary_search(first, first + len, as_word(spec));
    });
    return found;
}

void trap_actions_over() {
    release_slot(&root_slot(RS_TRAP_RUNNING));
    release_slot(&root_slot(RS_TRAP_MATCHED));
}
