// Finding references inside pockets (one visitor per kind), the breadth-first
// walk over the pocket graph, the collector, the pre-compaction pass, the
// threading compaction and the debug relocation that moves every pocket.
#include <cstring>
#include "heap.h"
#include "destructor_hold.h"
#include "heap_poison.h"
#include "exec.h"
#include "evaluator.h"
#include "root.h"
#include "error.h"
#include "accessor.h"
#include "names.h"

// ------------------------------------------------------------------ visitors

// Length of an in-use block even while a walk borrows the top bits of its
// size word.
static inline uint64_t used_words(const pocket* p) {
    return uint64_t(-int64_t(uint64_t(p->size_words) | 0xC000000000000000ULL));
}

// Set while the root visitor passes words that hold no count (the current item
// of a nested accessor); the heap check reads it.
bool g_visiting_uncounted = false;

namespace {
struct emitter {
    slot_fn f;
    pocket* p;
    uint64_t n;
    int mode;
    void* user;
    inline void operator()(uint64_t i) const {
        if (i < n) {
            word* w = pw(p) + i;
            if (mode || *w >= SMALL_VALUE_LIMIT) f(w, user);
        }
    }
};
inline emitter make_emitter(slot_fn f, word* slot, int mode, void* user) {
    pocket* p = as_pocket(*slot);
    return emitter{f, p, used_words(p), mode, user};
}
}  // namespace

static void visit_none(slot_fn, word*, int, void*) {}

static void visit_root_kind(slot_fn f, word* slot, int mode, void* user) {
    if (*slot != reinterpret_cast<word>(g_root)) system_error(212);
    visit_root_area(f, mode, user);
}

static void visit_tree_node(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    e(3), e(4), e(5);
    if (e.p->flags & 0x80000000u) e(6);
}

static void visit_pocket_list(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    uint64_t n = (e.p->flags >> 4) & 0xFFF;
    for (uint64_t i = 0; i < n; i++) e(3 + i);
}

static void visit_eight_ref(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    e(3), e(4), e(5), e(6), e(8), e(9), e(10), e(11);
    // the source word came with layout 5; an older record's padding is no word
    if (((e.p->flags >> 28) & 0xF) >= 5) e(12);
}

static void visit_assign_ref(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    e(3), e(4), e(5), e(6);
}

static void visit_interp_record(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    pocket* p = e.p;
    e(3);
    unsigned cls = unsigned(p->flags >> 12) & 0xF, sub = unsigned(p->flags >> 4) & 0xFF;
    switch (cls) {
    case 2: e(4), e(5), e(6), e(7); break;
    case 3:
        e(9), e(7), e(6), e(4), e(12), e(11);
        if (p->flags & 0xF0000000u) e(23);
        if (sub == 5 || sub == 6) e(18);
        else if (sub == 8 || sub == 9) e(19), e(18);
        break;
    case 4: {
        uint64_t n = e.n > 4 ? pword(p, 4) : 0;
        for (uint64_t i = 0; i < n && 5 + 3 * i < e.n; i++) e(5 + 3 * i), e(6 + 3 * i);
        break;
    }
    case 5:
    case 9: {
        uint64_t n = e.n > 4 ? pword(p, 4) : 0;
        for (uint64_t i = 0; i < n && 5 + i < e.n; i++) e(5 + i);
        break;
    }
    case 7: e(4); break;
    case 8: e(4), e(5), e(6), e(8), e(9), e(10), e(12), e(13), e(16), e(17), e(18); break;
    default: break;
    }
}

static void visit_variant(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    pocket* p = e.p;
    e(3), e(4);
    switch ((p->flags >> 20) & 0xF) {
    case 1:
        e(5), e(6);
        if (((p->flags >> 24) & 0xF) == 1 && e.n > 8) {
            uint64_t n = pword(p, 8);
            for (uint64_t i = 0; i < n && 9 + i < e.n; i++) e(9 + i);
        }
        break;
    case 2:
    case 4: e(5), e(6); break;
    case 3:
    case 5: e(5); break;
    default: break;
    }
}

static uint64_t element_count(pocket* p) {
    unsigned r = pocket_rank(p);
    uint64_t n = 1;
    for (unsigned i = 0; i < r; i++) n *= p->w[i];
    return n;
}

static void visit_nested(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    uint64_t n = element_count(e.p);
    uint64_t first = 3 + pocket_rank(e.p);
    if (n == 0) n = 1;  // the prototype word
    for (uint64_t i = 0; i < n; i++) e(first + i);
}

static void visit_small_ref(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    switch ((e.p->flags >> 4) & 0xF) {
    case 0:
    case 1: e(3), e(4); break;
    case 2: e(3), e(4), e(5); break;
    case 3: e(3); break;
    default: break;
    }
}

static void visit_token(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    e(3), e(4), e(5);
}

static void visit_placeholder(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    pocket* p = e.p;
    e(3);
    switch ((p->flags >> 4) & 0xFFF) {
    case 0:
        // an external variable's own placeholder keeps its file's name
        if (e.n > 6 && pword(p, 5) == 0) e(6);
        break;
    case 4: case 5: case 6: case 7: case 8: case 18: e(5), e(4); break;
    case 12:
        e(5), e(4), e(6), e(8);
        if ((p->flags >> 16) & 0xFF) e(9), e(10), e(11), e(12);
        break;
    case 13: e(4), e(5); break;
    case 16: case 20: case 27: case 28: e(4); break;
    case 17: e(8), e(4), e(5), e(6); break;
    case 11: case 15: e(4), e(5), e(6); break;
    case 2: case 9: case 10: case 14: case 19: case 23: e(4), e(5), e(6); break;
    case 22: e(5); break;
    case 24: e(6), e(7), e(9), e(10); break;
    case 25: e(4), e(7); break;
    case 26: e(8), e(9), e(10), e(11), e(12); break;
    case 29: e(6), e(7); break;
    default: break;
    }
}

static void visit_pair_record(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    if (((e.p->flags >> 8) & 0xFF) != 6 || e.n <= 3) return;
    uint64_t n = pword(e.p, 3) + 2;
    for (uint64_t i = 0; i < n; i++) e(5 + 2 * i);
}

// Entry table: entries from word 4; each entry starts with a 32-bit type
// field, its reference word is the entry's second word.
static void visit_entry_table(slot_fn f, word* slot, int mode, void* user) {
    emitter e = make_emitter(f, slot, mode, user);
    pocket* p = e.p;
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    if (cls > 4 || e.n <= 4) return;
    uint64_t entry_words = (cls == 0 || cls == 3) ? 5 : 6;
    uint64_t entries = pword(p, 3) & 0xFFFF;
    uint64_t wanted = (p->flags >> 16) & 0xFFFF;
    for (uint64_t i = 0; i < entries && wanted; i++) {
        uint64_t b = 4 + i * entry_words;
        if (b + 1 >= e.n) break;
        if (uint32_t(pword(p, b)) == 6) e(b + 1), wanted--;
    }
}

visitor_fn pocket_visitors[16] = {
    visit_root_kind,   visit_tree_node,   visit_pocket_list, visit_eight_ref,
    visit_assign_ref,  visit_interp_record, visit_variant,   visit_nested,
    visit_small_ref,   visit_token,       visit_placeholder, visit_none,
    visit_pair_record, visit_entry_table, visit_none,        visit_none,
};

static inline void run_visitor(slot_fn f, pocket* p, int mode, void* user) {
    word tmp = as_word(p);
    pocket_visitors[pocket_kind_of(p)](f, &tmp, mode, user);
}

static inline void emit_root(slot_fn f, word* w, int mode, void* user) {
    if (mode || *w >= SMALL_VALUE_LIMIT) f(w, user);
}

static inline void emit_nested_item(slot_fn f, word acc, int mode, void* user) {
    if (!acc) return;
    accessor* a = reinterpret_cast<accessor*>(acc);
    if (a->target_type != ET_NESTED) return;
    g_visiting_uncounted = true;
    emit_root(f, &a->value.item, mode, user);
    g_visiting_uncounted = false;
}

// The temporaries of the APL threads that are switched out are live too: the
// thread code lists their chains.
bool (*saved_temps_chain_hook)(int i, temps_node** head) = nullptr;
template <class F>
static void each_temps_node(F f) {
    for (temps_node* t = g_temps_head; t; t = t->link) f(t);
    if (!saved_temps_chain_hook) return;
    temps_node* h = nullptr;
    for (int i = 0; saved_temps_chain_hook(i, &h); i++)
        for (temps_node* t = h; t; t = t->link) f(t);
}

void visit_root_area(slot_fn f, int mode, void* user) {
    for (int i = 11; i >= 1; i--) {
        emit_root(f, &reg(i).pocket, mode, user);
        emit_nested_item(f, reg(i).accessor, mode, user);
    }
    emit_root(f, &g_root[RW_HELD], mode, user);
    emit_root(f, &root_slot(RS_HOLDER28), mode, user);
    each_temps_node([&](temps_node* t) {
        if (t->pocket < SMALL_VALUE_LIMIT) return;
        f(&t->pocket, user);
        emit_nested_item(f, t->accessor, mode, user);
    });
    emit_root(f, &g_root[RW_TOKEN_VECTOR], mode, user);
    emit_root(f, &g_root[RW_SI_HEAD], mode, user);
    emit_root(f, &g_root[RW_ZERO], mode, user);
    emit_root(f, &g_root[RW_ONE], mode, user);
    emit_root(f, &g_root[RW_EMPTY_NUM], mode, user);
    emit_root(f, &g_root[RW_HELD2], mode, user);
    emit_root(f, &g_root[RW_INT_CACHE], mode, user);
    // The name-table, next-token and axis registers live beside the root area
    // but hold counted pockets that frames move in and out.
    emit_root(f, &name_table_register, mode, user);
    emit_root(f, &next_token_register, mode, user);
    emit_root(f, &axis_register, mode, user);
    emit_root(f, &g_root[RW_PFUNCTION], mode, user);
    emit_root(f, &g_root[RW_OPERAND], mode, user);
    for (int k = -1; k <= 10; k++) emit_root(f, &root_slot(k), mode, user);
    for (int k = 13; k >= 11; k--) emit_root(f, &root_slot(k), mode, user);
    for (int k = 21; k >= 14; k--) emit_root(f, &root_slot(k), mode, user);
    static const int singles[] = {23, 22, 24, 25, 26, 27};
    for (int k : singles) emit_root(f, &root_slot(k), mode, user);
    for (int k = 29; k <= 32; k++) emit_root(f, &root_slot(k), mode, user);
    for (int k = 35; k <= 48; k++) emit_root(f, &root_slot(k), mode, user);
    for (int k = 50; k <= 78; k++) emit_root(f, &root_slot(k), mode, user);
}

void walk_references_of(slot_fn f, pocket* p, void* user) { run_visitor(f, p, 0, user); }

static inline word* next_block(word* p) {
    int64_t s = int64_t(*p);
    return p + (s < 0 ? -s : s);
}

void for_each_reference(slot_fn f, void* user) {
    visit_root_area(f, 0, user);
    if (!g_heap.start) return;
    for (word* p = g_heap.start; *p; p = next_block(p))
        if (int64_t(*p) < 0) run_visitor(f, reinterpret_cast<pocket*>(p), 0, user);
}

// ---------------------------------------------------------------- pocket walk

// The queue runs through the count words of the visited pockets; each count
// waits in the upper half of its pocket's flags word (always 0 otherwise), and
// a cleared top bit of the size word marks a pocket as visited.
namespace {
struct walk_ctx {
    word (*f)(pocket*, void*);
    void* user;
    pocket* tail;
    uint64_t visited;
};
}  // namespace

static constexpr uint64_t SIZE_TOP = 0x8000000000000000ULL;

static void walk_visit(word* w, void* u) {
    walk_ctx* c = static_cast<walk_ctx*>(u);
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    if (v & 2) {  // tagged by the caller: skip this once
        *w = v & ~word(2);
        return;
    }
    pocket* q = as_pocket(v);
    if (q->size_words >= 0) return;  // visited (or not a live pocket)
    if (!c->f(q, c->user)) return;
    if (q->ref_count >> 32) system_error(4);
    q->flags |= q->ref_count << 32;
    q->ref_count = 0;
    c->tail->ref_count = v;
    c->tail = q;
    q->size_words = int64_t(uint64_t(q->size_words) & ~SIZE_TOP);
    c->visited++;
}

word pocket_walk(pocket* root, word (*f)(pocket* p, void* user), int mode, void* user) {
    if (!f(root, user)) return 0;
    word saved = root->ref_count;
    root->ref_count = 0;
    root->size_words = int64_t(uint64_t(root->size_words) & ~SIZE_TOP);
    walk_ctx c{f, user, root, 1};
    for (pocket* q = root; q; q = as_pocket(q->ref_count)) run_visitor(walk_visit, q, 0, &c);
    // Second pass: counts back from the flags words, size words restored.
    pocket* q = as_pocket(root->ref_count);
    while (q) {
        pocket* nx = as_pocket(q->ref_count);
        q->ref_count = q->flags >> 32;
        q->flags &= 0xFFFFFFFFu;
        q->size_words = int64_t(uint64_t(q->size_words) | 0xC000000000000000ULL);
        q = nx;
    }
    root->size_words = int64_t(uint64_t(root->size_words) | 0xC000000000000000ULL);
    root->ref_count = saved;
    (void)mode;
    return c.visited;
}

// ---------------------------------------------------------------- collection

static constexpr uint64_t COUNT_MARK = 0x8000000000000000ULL;
static uint64_t marked_left;

// Heaps 0-7 other than the current one: their pockets carry no marks but may
// lead back into the current heap, so the walk goes through them.
static bool in_other_low_heap(const word* b) {
    for (int i = 0; i < 8; i++) {
        const heap_record& r = heap_records[i];
        if (i != g_heap.current && r.start && b >= r.start && b < r.end_plus1) return true;
    }
    return false;
}

// A collection that may be cut short polls for an interrupt as it walks;
// once cut, the walk enters nothing more and every mark is cleared after it.
static bool collect_may_stop = false, collect_stopped = false;
static uint64_t collect_steps = 0;
constexpr uint64_t COLLECT_POLL_MASK = (uint64_t(1) << 16) - 1;  // tuned: blocks between polls
static inline bool collect_cut() {
    if (!collect_may_stop) return false;
    if (!collect_stopped && !(++collect_steps & COLLECT_POLL_MASK) && weak_interrupt_waiting()) collect_stopped = true;
    return collect_stopped;
}

static word collect_unmark(pocket* q, void*) {
    if (collect_cut()) return 0;
    word* b = pw(q);
    if (b == g_root) return 1;
    if (b >= g_heap.start && b < g_heap.end) {
        // An unmarked pocket was reached by an earlier walk, or is one whose
        // contents the collector must not follow (the weak-reference table).
        if (!(q->ref_count & COUNT_MARK)) return 0;
        q->ref_count &= ~COUNT_MARK;
        marked_left--;
        return 1;
    }
    // Pockets of heaps 8-15, and pockets outside every heap, are not entered.
    return in_other_low_heap(b);
}

// Marks every in-use block; with `free_garbage`, count-0 unheld blocks are
// released first.
static void collect_mark(bool free_garbage) {
    marked_left = 0;
    for (word* p = g_heap.start; *p; p = next_block(p)) {
        if (int64_t(*p) >= 0) continue;
        if (collect_cut()) return;
        pocket* q = reinterpret_cast<pocket*>(p);
        if (free_garbage && q->ref_count == 0 && held_count(q) == 0) {
            q->ref_count = 1;
            word slot = as_word(q);
            _relpref(&slot);
            if (int64_t(*p) >= 0) continue;
        }
        q->ref_count |= COUNT_MARK;
        marked_left++;
    }
}

static void collect_unmark_all() {
    for (word* p = g_heap.start; *p; p = next_block(p))
        if (int64_t(*p) < 0) reinterpret_cast<pocket*>(p)->ref_count &= ~COUNT_MARK;
}

// The walk from the root area with the words the collector must not follow
// detached for its duration. The GUI object table is walked whole: it is the
// one holder of the object records (a namespace names its object by number),
// and its row list holds records by count as the object vector does.
static void collect_walk(bool sweep_weak) {
    word session_word = 0, weak = 0;
    pocket* st = root_slot(RS_SESSION_TEXT) >= SMALL_VALUE_LIMIT ? as_pocket(root_slot(RS_SESSION_TEXT)) : nullptr;
    if (st && used_words(st) > 3) session_word = pword(st, 3), pword(st, 3) = 0;
    weak = root_slot(RS_WEAK_REFS);
    if (weak >= SMALL_VALUE_LIMIT) {
        pocket* wt = as_pocket(weak);
        if (wt->ref_count & COUNT_MARK) wt->ref_count &= ~COUNT_MARK, marked_left--;
        root_slot(RS_WEAK_REFS) = 0;
    }
    if (!collect_stopped) pocket_walk(reinterpret_cast<pocket*>(g_root), collect_unmark, 0, nullptr);
    if (weak >= SMALL_VALUE_LIMIT) {
        // a cut walk's marks say nothing of what lives
        if (sweep_weak && !collect_stopped && weak_reference_table_sweep_hook)
            weak_reference_table_sweep_hook(as_pocket(weak));
        root_slot(RS_WEAK_REFS) = weak;
    }
    if (st && used_words(st) > 3) pword(st, 3) = session_word;
}

// A dead block's reference: a live target in this heap is released; a dead
// one (still marked) only loses the count, since it is freed with the rest and
// its release rule must not run on a half-dismantled graph; a target in
// another heap loses the count.
static void release_reference_of_dead(word* w, void*) {
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* t = as_pocket(v);
    if (pw(t) >= g_heap.start && pw(t) < g_heap.end && !(t->ref_count & COUNT_MARK)) {
        _relpref(w);
    } else {
        *w = 0;
        t->ref_count--;
    }
}

// False when an interrupt cut the collection short before anything dead
// was released: nothing is marked then (what the marking released on its way
// was garbage already).
static bool heap_collect_stoppable(bool may_stop) {
    int h = g_heap.current;
    if (h < 4 || h > 6 || !g_heap.start) return true;
    collect_may_stop = may_stop, collect_stopped = false, collect_steps = 0;
    collect_mark(true);
    collect_walk(true);
    collect_may_stop = false;
    if (collect_stopped) {
        collect_stopped = false;
        collect_unmark_all();
        g_code_epoch++;
        return false;
    }
    if (marked_left) {
        // The GUI table holds each object's record by a counted reference
        // and a namespace names its object by number and serial, never by
        // pointer: the walk has reached every record the table lists, so no
        // object needs keeping here and no entry is left pointing at garbage.
        // Unreachable instances with destructors are queued, not freed.
        bool queued = false;
        for (word* p = g_heap.start; *p && !destructors_held; p = next_block(p)) {
            if (int64_t(*p) >= 0) continue;
            pocket* q = reinterpret_cast<pocket*>(p);
            if (!(q->ref_count & COUNT_MARK) || !is_namespace_pocket(q) || used_words(q) < uint64_t(NS_WORDS)) continue;
            // An instance (not a class) whose destructor has not been queued yet.
            if ((ns_flags(q) & (NSF_NEEDS_DESTRUCTOR | NSF_DESTRUCTOR_QUEUED | NSF_CLASS)) != NSF_NEEDS_DESTRUCTOR)
                continue;
            ns_flags(q) |= NSF_DESTRUCTOR_QUEUED;
            pword(q, NS_QUEUE_LINK) = root_slot(RS_DESTRUCTOR_QUEUE);
            root_slot(RS_DESTRUCTOR_QUEUE) = as_word(q);
            q->ref_count++;
            queued = true;
        }
        if (queued && root_slot(RS_DESTRUCTOR_QUEUE) >= SMALL_VALUE_LIMIT)
            pocket_walk(as_pocket(root_slot(RS_DESTRUCTOR_QUEUE)), collect_unmark, 0, nullptr);
        if (marked_left) {
            // Release what the dead blocks hold, then free the blocks.
            for (word* p = g_heap.start; *p; p = next_block(p)) {
                if (int64_t(*p) >= 0) continue;
                pocket* q = reinterpret_cast<pocket*>(p);
                if (q->ref_count & COUNT_MARK) run_visitor(release_reference_of_dead, q, 0, nullptr);
            }
            for (word* p = g_heap.start; *p; p = next_block(p)) {
                if (int64_t(*p) >= 0) continue;
                pocket* q = reinterpret_cast<pocket*>(p);
                if (q->ref_count & COUNT_MARK) {
                    q->ref_count = 0;
                    heap_free_block(p);
                }
            }
            // the deletions queued for objects whose namespaces went wait for
            // the next line check: a collection runs inside allocations
        }
    }
    g_collection_count++;
    g_code_epoch++;
    return true;
}

void heap_collect() { heap_collect_stoppable(false); }

uint64_t collect_count() {
    if (!g_heap.start) return 0;
    collect_mark(false);
    collect_walk(false);
    uint64_t n = marked_left;
    collect_unmark_all();
    return n;
}

// ------------------------------------------------------ pre-compaction pass

static void hold_if_simple(word v) {
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* p = as_pocket(v);
    if (p->size_words < 0 && pocket_kind_of(p) == KIND_SIMPLE_ARRAY) p->flags |= FLAG_HELD;
}

static void hold_nested_item(word acc) {
    if (!acc) return;
    accessor* a = reinterpret_cast<accessor*>(acc);
    if (a->target_type == ET_NESTED) hold_if_simple(a->value.item);
}

static void hold_frame_ref(word* w, void*) { hold_if_simple(*w); }

void precompact_pass() {
    if (g_heap.current != WORKSPACE_HEAP || !g_heap.start) return;
    for (int i = 1; i <= 11; i++) {
        hold_if_simple(reg(i).pocket);
        hold_nested_item(reg(i).accessor);
    }
    // A temporaries node or a state-indicator frame may keep a cursor into its
    // array: such an array keeps its element type too.
    each_temps_node([](temps_node* t) {
        hold_if_simple(t->pocket);
        hold_nested_item(t->accessor);
    });
    hold_if_simple(held_value);
    hold_if_simple(root_slot(RS_HOLDER28));
    uint64_t guard = 0;
    for (word f = si_head; f >= SMALL_VALUE_LIMIT && guard < (uint64_t(1) << 32); guard++) {
        pocket* fr = as_pocket(f);
        if (fr->size_words >= 0 || pocket_kind_of(fr) != KIND_INTERP_RECORD) break;
        unsigned cls = unsigned(fr->flags >> 12) & 0xF;
        if (cls == 7 && used_words(fr) > 4) hold_if_simple(pword(fr, 4));
        run_visitor(hold_frame_ref, fr, 0, nullptr);
        f = pword(fr, 3);
    }
    for (word* p = g_heap.start; *p; p = next_block(p)) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        unsigned k = pocket_kind_of(q);
        if (k == KIND_SIMPLE_ARRAY) {
            if (q->flags & FLAG_HELD) q->flags &= ~FLAG_HELD;
            else if (q->ref_count == 0) heap_free_block(p);
            else if (!(q->flags & (FLAG_NO_SQUEEZE | FLAG_SQUEEZED))) squeeze_array(q);
        } else if (k == KIND_PLACEHOLDER && ((q->flags >> 4) & 0xFFF) == 0 && used_words(q) > 3) {
            word v = pword(q, 3);
            if (v < SMALL_VALUE_LIMIT) pword(q, 3) = 0;
            else if (held_count(as_pocket(v)) == 0) _relpref(&pword(q, 3));
        }
    }
}

// ---------------------------------------------------------- derived pointers

// Cursor and data words of registers, temporaries nodes and their accessors
// are made offsets from their pocket while pockets move. An offset carries the
// top bit so that an accessor reached twice is converted once.
static constexpr word REL = 0x8000000000000000ULL;

static inline void to_relative(word* w, word lo, word hi) {
    if (*w && !(*w & REL) && *w >= lo && *w <= hi) *w = (*w - lo) | REL;
}
static inline void to_absolute(word* w, word base) {
    if (*w & REL) *w = base + (*w & ~REL);
}

static void derived_one(word pk, word* cursor, word acc, bool relative) {
    if (pk < SMALL_VALUE_LIMIT) return;
    accessor* a = reinterpret_cast<accessor*>(acc);
    word* ac = a ? reinterpret_cast<word*>(&a->cursor) : nullptr;
    word* ad = a ? reinterpret_cast<word*>(&a->data) : nullptr;
    if (relative) {
        word hi = pk + used_words(as_pocket(pk)) * 8;
        to_relative(cursor, pk, hi);
        if (a) to_relative(ac, pk, hi), to_relative(ad, pk, hi);
    } else {
        to_absolute(cursor, pk);
        if (a) to_absolute(ac, pk), to_absolute(ad, pk);
    }
}

static void derived_pointers_adjust(bool relative) {
    for (int i = 1; i <= 11; i++) derived_one(reg(i).pocket, &reg(i).cursor, reg(i).accessor, relative);
    each_temps_node([&](temps_node* t) { derived_one(t->pocket, &t->cursor, t->accessor, relative); });
}

// ------------------------------------------------------------------ compact

static inline unsigned align_of_block(const pocket* q) {
    if (pocket_kind_of(q) != KIND_SIMPLE_ARRAY || (q->flags & FLAG_MAPPED)) return 1;
    return element_type_table[pocket_type(q)].align_words;
}

// The padding recorded on an aligned array during a compaction. Other kinds
// use these flag bits for their own purposes.
static inline uint64_t padding_of(const pocket* q) { return (q->flags & FLAG_PAD_MASK) >> FLAG_PAD_SHIFT; }

// Padding words that put the data of a block placed at `at` on its boundary.
static inline uint64_t padding_at(const pocket* q, const word* at, unsigned a) {
    uint64_t data_word = (reinterpret_cast<uintptr_t>(at) >> 3) + 3 + pocket_rank(q);
    return (a - 1) & (0 - data_word);
}

static word* compact_region_start(bool full) {
    for (word* x = g_heap.start; *x; x = next_block(x)) {
        int64_t n = int64_t(*x);
        if (n > 0) {
            word* nx = x + n;
            if (int64_t(*nx) < 0) {
                pocket* q = reinterpret_cast<pocket*>(nx);
                unsigned a = align_of_block(q);
                // A free block that is exactly the padding its neighbour needs stays.
                if (a > 1 && uint64_t(n) < a && padding_at(q, x, a) == uint64_t(n)) continue;
            }
            return x;
        }
        pocket* q = reinterpret_cast<pocket*>(x);
        unsigned a = align_of_block(q);
        if (full && a > 1 && padding_at(q, x, a) != 0) return x;
    }
    return g_heap.end;
}

namespace {
struct compact_ctx {
    word lo, hi;   // the region [p0, end)
    word* x;       // block being processed
    word y;        // its new place
};
}  // namespace

static inline void thread_word(word* w, word target) {
    pocket* t = as_pocket(target);
    *w = t->ref_count;
    t->ref_count = reinterpret_cast<word>(w) | 1;
}

// Root area and blocks below the region: every word into the region is threaded.
static void thread_outside(word* w, void* u) {
    compact_ctx* c = static_cast<compact_ctx*>(u);
    word v = *w;
    if (v >= c->lo && v < c->hi && !(v & 7)) {
        word& expected = root_slot(RS_THREAD_COUNT);
        if (expected) expected--;
        thread_word(w, v);
    }
}

// Forward pass: a word below its target is threaded now.
static void thread_forward(word* w, void* u) {
    compact_ctx* c = static_cast<compact_ctx*>(u);
    word v = *w;
    if (v >= c->lo && v < c->hi && !(v & 7) && reinterpret_cast<word>(w) < v) thread_word(w, v);
}

// Backward pass: untagged words into the region point at or below their own
// block; those below are threaded, one to the block itself is rewritten.
static void thread_backward(word* w, void* u) {
    compact_ctx* c = static_cast<compact_ctx*>(u);
    word v = *w;
    if (v < c->lo || v >= c->hi || (v & 7)) return;
    if (v == reinterpret_cast<word>(c->x)) *w = c->y | 1;
    else thread_word(w, v);
}

static void unthread(pocket* t, word y, word lo, word hi) {
    word cnt = t->ref_count;
    while (cnt & 1) {
        word* w = reinterpret_cast<word*>(cnt & ~word(1));
        cnt = *w;
        word wa = reinterpret_cast<word>(w);
        *w = y | ((wa >= lo && wa <= hi) ? 1 : 0);
    }
    t->ref_count = cnt;
}

namespace {
struct untag_ctx { word lo, hi; };
}
static void untag_word(word* w, void* u) {
    untag_ctx* c = static_cast<untag_ctx*>(u);
    word v = *w;
    if ((v & 1) && (v & ~word(1)) >= c->lo && (v & ~word(1)) < c->hi) *w = v & ~word(1);
}

static void count_uncounted(word* w, void* u) {
    compact_ctx* c = static_cast<compact_ctx*>(u);
    if (g_visiting_uncounted && *w >= c->lo && *w < c->hi) root_slot(RS_THREAD_COUNT)++;
}

// The free block that ends the heap, or null when the heap ends in a pocket.
// Only a final free block can give room to padding: every block below it is
// lifted, so no block ever has to move up past one still waiting to slide.
static word* final_free_block(word* from) {
    word* last = nullptr;
    for (word* x = from; *x; x = next_block(x)) last = x;
    return last && int64_t(*last) > 0 ? last : nullptr;
}

// Slides the region [p0, end) down. Returns the new top, or null when the room
// that alignment padding needs cannot be had (nothing has moved then).
static word* compact_region(word* p0, int64_t margin) {
    word* end = g_heap.end;
    // Dry run: merge free runs and find how far ahead of the free space the
    // padding gets; that much room must exist before anything is rewritten.
    int64_t d = 0, min_d = 0;
    for (word* x = p0; *x; x = next_block(x)) {
        int64_t n = int64_t(*x);
        if (n > 0) {
            word* nx;
            while (int64_t(*(nx = x + n)) > 0) n += int64_t(*nx);
            *x = word(n);
            d += n;
            continue;
        }
        pocket* q = reinterpret_cast<pocket*>(x);
        unsigned a = align_of_block(q);
        if (a > 1) {
            d -= int64_t(padding_at(q, x - d, a));
            if (d < min_d) min_d = d;
        }
    }
    uint64_t h = uint64_t(-min_d);
    if (h) {
        word* z = final_free_block(p0);
        uint64_t zs = z ? *z : 0;
        if (zs < h) {
            if (!heap_extend(h - zs, margin)) return nullptr;
            end = g_heap.end;
            // The extension opens a free block at the old end: merge it into z.
            if (z) *z += *(z + zs);
            else z = final_free_block(p0);
            if (!z || *z < h) return nullptr;
        }
    }
    compact_ctx c{reinterpret_cast<word>(p0), reinterpret_cast<word>(end), nullptr, 0};

    // Counting pass: counts doubled so bit 0 can flag a thread link.
    word& expected = root_slot(RS_THREAD_COUNT);
    expected = 0;
    for (word* x = p0; *x; x = next_block(x)) {
        if (int64_t(*x) > 0) continue;
        pocket* q = reinterpret_cast<pocket*>(x);
        expected += q->ref_count;
        if (q->ref_count == 0) expected += held_count(q);
        q->ref_count <<= 1;
    }
    visit_root_area(count_uncounted, 1, &c);
    // Entries of the weak-reference table hold no count: with a table the
    // scan below the region cannot stop early.
    if (root_slot(RS_WEAK_REFS) >= SMALL_VALUE_LIMIT) expected = ~word(0) >> 1;

    // References from outside the region.
    visit_root_area(thread_outside, 1, &c);
    for (word* x = g_heap.start; x < p0 && expected; x = next_block(x))
        if (int64_t(*x) < 0) run_visitor(thread_outside, reinterpret_cast<pocket*>(x), 1, &c);

    // Forward pass: new places; each size word takes the previous block's, so
    // that the chain can be walked backward.
    d = 0;
    word prev_size = 0;
    word* last = nullptr;
    for (word* x = p0; *x;) {
        word sz = *x;
        int64_t n = int64_t(sz);
        word* nx = x + (n < 0 ? -n : n);
        if (n < 0) {
            pocket* q = reinterpret_cast<pocket*>(x);
            run_visitor(thread_forward, q, 1, &c);
            unsigned a = align_of_block(q);
            if (a > 1) {
                uint64_t o = padding_at(q, x - d, a);
                q->flags = (q->flags & ~FLAG_PAD_MASK) | (o << FLAG_PAD_SHIFT);
                d -= int64_t(o);
            }
        } else {
            d += n;
        }
        *x = prev_size;
        prev_size = sz;
        last = x;
        x = nx;
    }

    // Backward pass: every chain is unthreaded to the new place; words that
    // point down are threaded for the blocks still to come.
    word cur = prev_size;
    for (word* x = last; x;) {
        word before = *x;
        *x = cur;
        int64_t n = int64_t(cur);
        if (n < 0) {
            pocket* q = reinterpret_cast<pocket*>(x);
            word y = reinterpret_cast<word>(x - d);
            unthread(q, y, c.lo, c.hi);
            c.x = x;
            c.y = y;
            run_visitor(thread_backward, q, 1, &c);
            if (align_of_block(q) > 1) d += int64_t(padding_of(q));
        } else {
            d -= n;
        }
        if (x == p0) break;
        cur = before;
        int64_t pn = int64_t(before);
        x -= (pn < 0 ? -pn : pn);
    }

    // Room for the padding: the blocks up to the last free block move up.
    if (h) {
        word* z = final_free_block(p0);
        uint64_t zs = *z;
        memmove(p0 + h, p0, uint64_t(z - p0) * 8);
        p0[0] = h;
        if (zs > h) (z + h)[0] = zs - h;
    }

    // Slide.
    word* out = p0;
    for (word* x = p0; *x;) {
        int64_t n = int64_t(*x);
        if (n > 0) {
            x += n;
            continue;
        }
        uint64_t len = uint64_t(-n);
        pocket* q = reinterpret_cast<pocket*>(x);
        uint64_t pad = 0;
        if (align_of_block(q) > 1) {
            pad = padding_of(q);
            q->flags &= ~FLAG_PAD_MASK;
        }
        if (pad) {
            out[0] = pad;
            out += pad;
        }
        if (out != x) memmove(out, x, len * 8);
        out += len;
        x += len;
    }

    // Counts halved; tags off the rewritten words.
    untag_ctx u{reinterpret_cast<word>(p0), reinterpret_cast<word>(out)};
    for (word* x = p0; x < out; x = next_block(x)) {
        if (int64_t(*x) > 0) continue;
        pocket* q = reinterpret_cast<pocket*>(x);
        q->ref_count >>= 1;
        run_visitor(untag_word, q, 1, &u);
    }
    expected = 0;
    return out;
}

void compact(int64_t request, int64_t margin) {
    bool may_stop = g_compaction_may_stop && request > 0;
    g_compaction_may_stop = false;
    // a Ctrl-C already waiting is taken by the allocation at once
    if (may_stop && weak_interrupt_waiting()) return;
    int* flag = weak_interrupt_pending_flag;
    int saved_interrupt = flag ? *flag : 0;
    if (flag) *flag = 0;
    g_compaction_count++;
    g_code_epoch++;
    g_compaction_flag = true;
    if (!g_heap.start) {
        if (flag && saved_interrupt) *flag = saved_interrupt;
        return;
    }
    heap_poison_hold();
    if (request != -1) {
        precompact_pass();
        if (trim_gui_tables_hook) trim_gui_tables_hook();
    }
    release_slot(&root_slot(RS_DFN_CACHE));
    release_slot(&root_slot(RS_DFN_FRAME_CACHE));
    bool collected = heap_collect_stoppable(may_stop);
    if (may_stop && (!collected || weak_interrupt_waiting())) {
        // Ctrl-C before the move began: the heap stays where it is and the
        // allocation that asked for room takes the interrupt. The move itself
        // is never cut: once its threading begins, counts and references are
        // chains that only its last pass makes whole again.
        heap_poison_release();
        if (flag && saved_interrupt) *flag = saved_interrupt;
        return;
    }
    derived_pointers_adjust(true);

    word* old_end = g_heap.end;
    word* p0 = compact_region_start(request == -1);
    word* top = old_end;
    bool failed = false;
    if (p0 != old_end) {
        g_heap.lowest_free = p0;
        top = compact_region(p0, margin);
        if (!top) {
            // Nothing has moved; the free runs merged on the way are whole blocks.
            failed = true;
            g_heap.rover = p0;
            g_heap.lowest_free = g_heap.start;
        }
        old_end = g_heap.end;
    }
    if (!failed) {
        g_heap.lowest_free = g_heap.rover = top;
        if (top < old_end) top[0] = word(old_end - top);
    }
    derived_pointers_adjust(false);

    if (failed) {
        heap_poison_release();
        signal_error(ERR_WS_FULL, 0, 0, "memory2", request > 0 ? 477 : 482);
    }
    if (request > 0) {
        uint64_t freed = uint64_t(old_end - top);
        g_heap.end = top;
        top[0] = 0;
        uint64_t want = uint64_t(request) > freed ? uint64_t(request) : freed;
        // A heap that stays mostly live after compacting grows in proportion
        // to what lives, so a working set that keeps growing costs a number
        // of compactions that grows with its logarithm, not with its size.
        constexpr uint64_t ROOM_PER_LIVE_WORD = 3;   // tuned
        uint64_t live = uint64_t(top - g_heap.start);
        if (margin < 0) {
            uint64_t m = heap_default_margin(want);
            if (freed < live && want + m < live * ROOM_PER_LIVE_WORD) m = live * ROOM_PER_LIVE_WORD - want;
            margin = int64_t(m);
        }
        uint64_t got = heap_extend(want, margin);
        if (got < uint64_t(request)) {
            heap_poison_release();
            signal_error(ERR_WS_FULL, 0, 0, "memory2", 477);
        }
    } else {
        g_heap.end = top;
        top[0] = 0;
        heap_extend(0, margin);
    }
    heap_poison_release();
    // a Ctrl-C that came while the heap moved stays pending
    if (flag && saved_interrupt) *flag = saved_interrupt;
    if (g_debug_flags & DBG_RELOCATE_COUNTDOWN) heap_check_all(1);
}

// ---------------------------------------------------------- debug relocation

// Merges the free blocks after the free block x into it. The rover or the
// hint may sit on a block that is swallowed: they move to x, or the next
// allocation would read a stale size word inside the merged block.
static void merge_free_run(word* x) {
    word* nx;
    while (int64_t(*(nx = x + *x)) > 0) {
        if (g_heap.rover == nx) g_heap.rover = x;
        if (g_heap.lowest_free == nx) g_heap.lowest_free = x;
        *x += *nx;
    }
}

namespace {
struct move_ctx { word lo, hi; int64_t delta; };
}
static void move_reference(word* w, void* u) {
    move_ctx* c = static_cast<move_ctx*>(u);
    if (*w >= c->lo && *w < c->hi) *w += c->delta;
}

static inline void move_derived(word* w, word lo, word hi, int64_t delta) {
    if (*w >= lo && *w <= hi) *w += delta;
}

static void move_derived_of(word pk, word* cursor, word acc, word lo, word hi, int64_t delta) {
    if (pk < lo || pk >= hi) return;  // its pocket does not move
    word plo = pk, phi = pk + used_words(as_pocket(pk)) * 8;
    move_derived(cursor, plo, phi, delta);
    if (acc) {
        accessor* a = reinterpret_cast<accessor*>(acc);
        move_derived(reinterpret_cast<word*>(&a->cursor), plo, phi, delta);
        move_derived(reinterpret_cast<word*>(&a->data), plo, phi, delta);
    }
}

// Moves every block above the shared empty vector, alternately two words up
// and back down, so that any pointer the heap does not know about goes stale
// at once.
static void relocation_step();
void relocation_test() {
    heap_poison_hold();
    relocation_step();
    heap_poison_release();
}

static void relocation_step() {
    if (!si_head || !g_heap.start || g_root[RW_EMPTY_NUM] < SMALL_VALUE_LIMIT) return;
    word* e = reinterpret_cast<word*>(g_root[RW_EMPTY_NUM]);
    if (e < g_heap.start || e >= g_heap.end || int64_t(*e) >= 0) return;
    word* b0 = next_block(e);
    if (*b0 == 0) return;
    // Merge the free run at the bottom, then make sure the heap ends in a free
    // block so that every pocket takes part.
    if (int64_t(*b0) > 0) merge_free_run(b0);
    word* z = nullptr;
    word* last = nullptr;
    for (word* x = b0; *x; x = next_block(x)) {
        last = x;
        if (int64_t(*x) > 0) {
            merge_free_run(x);
            if (*x >= 2) z = x;
        }
    }
    if (last != z) {
        // The heap ends with a pocket: a little more room at the end.
        if (heap_extend(2, 0)) {
            for (word* x = b0; *x; x = next_block(x)) {
                if (int64_t(*x) > 0) {
                    merge_free_run(x);
                    if (*x >= 2) z = x;
                }
            }
        }
    }
    if (!z) return;
    word* from;
    int64_t delta;
    if (int64_t(*b0) >= 23 && z != b0) {
        uint64_t k = *b0 & ~uint64_t(1);
        from = b0 + *b0;
        delta = -int64_t(k);
    } else if (z != b0) {
        from = b0;
        delta = 2;
    } else {
        return;
    }
    word lo = reinterpret_cast<word>(from), hi = reinterpret_cast<word>(z);
    if (lo == hi) return;
    // Derived pointers first, while the pockets still lie where they were.
    for (int i = 1; i <= 11; i++) move_derived_of(reg(i).pocket, &reg(i).cursor, reg(i).accessor, lo, hi, delta * 8);
    each_temps_node([&](temps_node* t) { move_derived_of(t->pocket, &t->cursor, t->accessor, lo, hi, delta * 8); });
    uint64_t zs = *z;
    memmove(from + delta, from, uint64_t(z - from) * 8);
    if (delta > 0) {
        b0[0] = 2;
        if (zs > 2) (z + 2)[0] = zs - 2;
    } else {
        uint64_t k = uint64_t(-delta);
        uint64_t left = uint64_t(from - b0) - k;  // 0 or 1 word stays at the bottom
        if (left) b0[0] = left;
        (z - k)[0] = zs + k;
    }
    move_ctx c{lo, hi, delta * 8};
    for_each_reference(move_reference, &c);
    word zlo = lo, zhi = hi + 8;  // the rover may sit on z itself
    if (reinterpret_cast<word>(g_heap.rover) >= zlo && reinterpret_cast<word>(g_heap.rover) < zhi)
        g_heap.rover += delta;
    if (reinterpret_cast<word>(g_heap.lowest_free) >= zlo && reinterpret_cast<word>(g_heap.lowest_free) < zhi)
        g_heap.lowest_free += delta;
    if (g_heap.lowest_free > b0) g_heap.lowest_free = b0;
    g_compaction_count++;
    g_code_epoch++;
    g_compaction_flag = true;
}
