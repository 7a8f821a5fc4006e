// The heap consistency check: block chains, references, counts and the
// structural rules of trees and records, each broken rule a system error.
// It runs after every allocation under the relocation debug switch, so every
// rule is checked in a fixed number of linear passes.
#include <csetjmp>
#include <cstdlib>
#include <cstring>
#include "heap.h"
#include "startup.h"
#include "root.h"
#include "error.h"
#include "names.h"
#include "si.h"
#include "constants.h"

extern bool g_visiting_uncounted;  // memory2: the word passed holds no count
constexpr uint64_t WEAK_TABLE_TAG = 0x5EA5;

// While the check runs, bits 32-62 of an in-use block's flags word tally the
// counted references found to it; the upper half of the flags word is
// otherwise always 0. Block starts are kept in a bitmap beside the heap, one
// bit a word: a stale pointer into the middle of a block must be caught, and
// whatever lies there must not be taken for a header and written to.
static constexpr uint64_t TALLY_ONE = uint64_t(1) << 32;
static constexpr uint64_t TALLY_MASK = 0x7FFFFFFF00000000ULL;

static uint64_t* start_bits = nullptr;
static size_t start_bits_words = 0;

// Clears the bitmap for the current heap; false when it cannot be had.
static bool start_bits_ready() {
    size_t need = size_t(g_heap.end - g_heap.start) / 64 + 1;
    if (need > start_bits_words) {
        size_t want = need + need / 2;
        uint64_t* b = static_cast<uint64_t*>(realloc(start_bits, want * 8));
        if (!b) return false;
        start_bits = b;
        start_bits_words = want;
    }
    memset(start_bits, 0, need * 8);
    return true;
}

static inline void set_start(const word* p) {
    size_t i = size_t(p - g_heap.start);
    start_bits[i >> 6] |= uint64_t(1) << (i & 63);
}
static inline bool is_start(word v) {
    size_t i = size_t(reinterpret_cast<const word*>(v) - g_heap.start);
    return (start_bits[i >> 6] >> (i & 63)) & 1;
}

bool g_heap_size_mismatch = false;  // mode 0: an array block not matching its shape

static inline word* next_block(word* p) {
    int64_t s = int64_t(*p);
    return p + (s < 0 ? -s : s);
}

static inline uint64_t used_words(const pocket* p) { return uint64_t(-p->size_words); }

// Walks a chain [start, end) and requires it to land on its end word.
static void check_chain(word* start, word* end) {
    if (!start || !end) return;
    word* p = start;
    while (p < end) {
        if (*p == 0) system_error(5);
        p = next_block(p);
    }
    if (p != end || *end != 0) system_error(5);
}

static inline bool in_current(word v) {
    return v >= reinterpret_cast<word>(g_heap.start) && v < reinterpret_cast<word>(g_heap.end);
}

static void check_reference(word* w, void*) {
    word v = *w;
    if (v < SMALL_VALUE_LIMIT) return;
    pocket* t = as_pocket(v);
    if (in_current(v)) {
        if ((v & 7) || !is_start(v)) system_error(63);  // not the start of an in-use block
        if (used_words(t) < 3 || (t->ref_count & 0x8000000000000000ULL) || pocket_kind_of(t) == KIND_ROOT_AREA)
            system_error(63);
        if (!g_visiting_uncounted) t->flags += TALLY_ONE;
        return;
    }
    if (v & 7) system_error(63);
    int h = heap_of_address(t);
    if (h == 63) system_error(63);
    if (t->size_words >= -2 || pocket_kind_of(t) == KIND_ROOT_AREA) system_error(63);
}

static void check_tree_links(pocket* p) {
    uint64_t n = used_words(p);
    if (n < 5) return;
    bool six = n == 6;
    for (int i = 3; i <= 4; i++) {
        word v = pword(p, i);
        if (v < SMALL_VALUE_LIMIT || !in_current(v)) continue;
        if ((used_words(as_pocket(v)) == 6) != six) system_error(i == 3 ? 160 : 161);
    }
}

// Mode 0: the value word of a symbol node agrees with its name class.
static void check_symbol_value(pocket* p) {
    uint64_t n = used_words(p);
    if (n == 6 || n < 8) return;
    if ((pword(p, 7) & 0xFFFF) == 0xFFFF) return;  // an empty tree head
    unsigned cls = unsigned(p->flags >> 12) & 0xF;
    word v = pword(p, 5);
    if (cls == 0) {
        if (v == 0) return;
        if (v >= SMALL_VALUE_LIMIT && in_current(v)) {
            pocket* t = as_pocket(v);
            // an isolate's value held for an assignment (23)
            if (pocket_kind_of(t) == KIND_PLACEHOLDER && (((t->flags >> 4) & 0xFFF) == 1 || ((t->flags >> 4) & 0xFFF) == 23)) return;
        }
        system_error(64);
    }
    if (cls == 15) {
        if (v) system_error(64);
        return;
    }
    if (!v) system_error(64);
}

static inline bool is_space(word v) {
    if (v < SMALL_VALUE_LIMIT) return false;
    uint64_t f = as_pocket(v)->flags & 0xFFFF;
    return f == NS_RECORD_FLAGS || f == NS_OLD_RECORD_FLAGS;
}

// Mode 0: the owner cell of a symbol node holds a namespace reference or nothing.
static void check_owner_cell(pocket* p) {
    uint64_t n = used_words(p);
    if (n == 6 || n < 7 || !(p->flags & 0x80000000u)) return;
    word v = pword(p, 6);
    if (v && (v < SMALL_VALUE_LIMIT || ((as_pocket(v)->flags >> 4) & 0xFF) != 0x0F)) system_error(165);
}

struct space_tally { int roots, sessions; };

static void check_space_record(pocket* q, int mode, space_tally* t) {
    uint64_t tag = q->flags & 0xFFFF;
    if (tag == NS_REF_FLAGS && used_words(q) > uint64_t(REF_TARGET)) {
        word target = pword(q, REF_TARGET);
        if (!target) {
            if (mode == 0 && !root_slot(RS_OBJECT_TREE)) system_error(164);
        } else if (!is_space(target)) {
            system_error(95);
        }
    } else if (tag == NS_RECORD_FLAGS && used_words(q) > uint64_t(NS_FLAGS)) {
        uint64_t f = pword(q, NS_FLAGS);
        if (f & NSF_ROOT) t->roots++;
        if (f & NSF_SESSION) t->sessions++;
        if (g_debug_flags & DBG_CHECK_NS_PARENTS) {
            word parent = pword(q, NS_PARENT);
            if (parent >= SMALL_VALUE_LIMIT && pocket_kind_of(as_pocket(parent)) == KIND_SIMPLE_ARRAY)
                system_error(97);
        }
    }
}

static void check_array_size(pocket* p) {
    if (p->flags & FLAG_MAPPED) return;
    unsigned r = pocket_rank(p);
    if (used_words(p) < 3 + r) {
        g_heap_size_mismatch = true;
        return;
    }
    uint64_t n = 1;
    for (unsigned i = 0; i < r; i++) {
        if (p->w[i] && n > ~uint64_t(0) / p->w[i]) {
            g_heap_size_mismatch = true;
            return;
        }
        n *= p->w[i];
    }
    uint64_t b = element_type_table[pocket_type(p)].log2_bits;
    uint64_t data = b < 6 ? (n >> (6 - b)) + ((n & ((uint64_t(1) << (6 - b)) - 1)) != 0) : n << (b - 6);
    uint64_t need = data + r + 3 + (pocket_type(p) == ET_NESTED && n == 0);
    if (need > used_words(p)) g_heap_size_mismatch = true;
}

// References of the blocks of heaps 8-15 stay inside their own heap.
static void check_private_heaps() {
    struct bounds { word lo, hi; };
    for (int i = 8; i < HEAP_COUNT; i++) {
        const heap_record& r = heap_records[i];
        word* s = i == g_heap.current ? g_heap.start : r.start;
        word* e = i == g_heap.current ? g_heap.end : (r.end_plus1 ? r.end_plus1 - 1 : nullptr);
        if (!s || !e) continue;
        check_chain(s, e);
        bounds b{reinterpret_cast<word>(s), reinterpret_cast<word>(e)};
        for (word* p = s; *p; p = next_block(p)) {
            if (int64_t(*p) >= 0) continue;
            walk_references_of(
                [](word* w, void* u) {
                    bounds* bb = static_cast<bounds*>(u);
                    if (*w >= SMALL_VALUE_LIMIT && (*w < bb->lo || *w >= bb->hi)) system_error(94);
                },
                reinterpret_cast<pocket*>(p), &b);
        }
    }
}

static void check_other_chains() {
    static const int order[] = {15, 14, 13, 12, 11, 10, 9, 8, 6, 5, 4, 3, 2, 1, 0};
    for (int i : order) {
        if (i == g_heap.current) {
            check_chain(g_heap.start, g_heap.end);
            continue;
        }
        const heap_record& r = heap_records[i];
        if (r.start && r.end_plus1) check_chain(r.start, r.end_plus1 - 1);
    }
    if (int64_t(g_root[0]) != -128) system_error(5);
}

static void check_heap0_records() {
    const heap_record& r = heap_records[0];
    word* s = g_heap.current == 0 ? g_heap.start : r.start;
    if (!s) return;
    for (word* p = s; *p; p = next_block(p)) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        if (pocket_kind_of(q) != KIND_INTERP_RECORD) continue;
        if (((q->flags >> 12) & 0xF) != 5) system_error(215);
        unsigned sub = unsigned(q->flags >> 4) & 0xFF;
        if (sub != 0x20 && sub != 0x15) system_error(216);
    }
}

// Mode 0: the state indicator holds as many frames as the push and pop code
// counted, the session base being the one it starts from. A chain longer than
// the heap has blocks is a loop, which no count can match.
static void check_frame_count() {
    if (g_heap.root_owner != WORKSPACE_HEAP || si_head < SMALL_VALUE_LIMIT || !g_heap.start) return;
    uint64_t limit = uint64_t(g_heap.end - g_heap.start) / 3 + 1;
    uint64_t above_base = 0;
    // an APL thread counts its own frames, down to its boundary
    for (pocket* f = si_top(); f && frame_link(f); f = frame_link(f)) {
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == MK_THREAD_BOUNDARY) break;
        if (++above_base > limit) system_error(87);
    }
    if (si_frame_count != int64_t(above_base + 1)) system_error(87);
}

void heap_check_all(int mode) {
    check_private_heaps();
    check_other_chains();
    for (int i = 1; i <= 11; i++)
        if (reg(i).accessor && reg(i).pocket < SMALL_VALUE_LIMIT) system_error(65);
    if (!g_heap.start) return;
    g_heap_size_mismatch = false;
    bool workspace = g_heap.current == WORKSPACE_HEAP;

    space_tally spaces{0, 0};
    // Pass 1: the block starts.
    if (!start_bits_ready()) system_error(178);
    for (word* p = g_heap.start; *p; p = next_block(p))
        if (int64_t(*p) < 0) set_start(p);

    // Pass 2: every reference, tallied on its target.
    visit_root_area(check_reference, 0, nullptr);
    for (word* p = g_heap.start; *p; p = next_block(p)) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        // the weak-reference table's entries hold no counts
        g_visiting_uncounted = (q->flags & 0xFFFF) == WEAK_TABLE_TAG;
        walk_references_of(check_reference, q, nullptr);
        g_visiting_uncounted = false;
        switch (pocket_kind_of(q)) {
        case KIND_TREE_NODE:
            check_tree_links(q);
            if (mode == 0) check_symbol_value(q), check_owner_cell(q);
            break;
        case KIND_SIMPLE_ARRAY:
            if (q->flags & FLAG_HELD) system_error(1);
            [[fallthrough]];
        case KIND_NESTED_ARRAY:
            check_array_size(q);
            break;
        case KIND_INTERP_RECORD:
            if (workspace && ((q->flags >> 12) & 0xF) == 5 && q->ref_count == 0) system_error(38);
            check_space_record(q, mode, &spaces);
            break;
        default: break;
        }
    }

    if (spaces.roots > 1 || spaces.sessions > 1) system_error(96);
    // Pass 3: counts balance; marks off.
    for (word* p = g_heap.start; *p; p = next_block(p)) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        uint64_t found = (q->flags & TALLY_MASK) >> 32;
        q->flags &= 0xFFFFFFFFu;
        if (found == q->ref_count) continue;
        // A count of 0 is allowed where the holders (registers, slot 28,
        // held_value) are the only references.
        if (q->ref_count == 0 && held_count(q) == found) continue;
        // Release floors keep some records above their references.
        unsigned k = pocket_kind_of(q);
        if (k == KIND_INTERP_RECORD || k == KIND_TREE_NODE || k == KIND_PLACEHOLDER || k == KIND_SMALL_REF) {
            if (q->ref_count >= found) continue;
        }
        // Unheld count-0 garbage that the allocator has not met yet.
        if (q->ref_count == 0 && found == 0) continue;
        for (word* r = p; *r; r = next_block(r))
            if (int64_t(*r) < 0) reinterpret_cast<pocket*>(r)->flags &= 0xFFFFFFFFu;
        system_error(4);
    }
    if (mode == 0) check_frame_count();
    // a session object belongs to a session: never in console or run-time mode
    if (session_object_number_hook && session_object_number_hook() != 0 && is_noninteractive()) system_error(139);
    if (mode == 0) check_heap0_records();
    constant_table_check();
}

int (*session_object_number_hook)() = nullptr;

static jmp_buf check_recovery;
static void (*check_saved_hook)(int);
static void check_failed(int code) {
    system_error_hook = check_saved_hook;
    // The passes borrow the upper half of the flags words: give it back.
    if (g_heap.start)
        for (word* p = g_heap.start; *p; p = next_block(p))
            if (int64_t(*p) < 0) reinterpret_cast<pocket*>(p)->flags &= 0xFFFFFFFFu;
    longjmp(check_recovery, code ? code : -1);
}

int heap_check_guarded() {
    check_saved_hook = system_error_hook;
    int code = setjmp(check_recovery);
    if (code) return code;
    system_error_hook = check_failed;
    heap_check_all(0);
    system_error_hook = check_saved_hook;
    return 0;
}

// A namespace reference whose target is no namespace: collect (which drops
// what only dead pockets held) until none is left.
void heap_scan_namespaces(int depth) {
    if (!g_heap.start) return;
    for (;;) {
        bool broken = false;
        for (word* p = g_heap.start; *p && !broken; p = next_block(p)) {
            if (int64_t(*p) >= 0) continue;
            pocket* q = reinterpret_cast<pocket*>(p);
            if ((q->flags & 0xFFFF) != NS_REF_FLAGS || used_words(q) <= uint64_t(REF_TARGET)) continue;
            word t = pword(q, REF_TARGET);
            if (t >= SMALL_VALUE_LIMIT && !is_space(t)) broken = true;
        }
        if (!broken) break;
        if (depth > 4) system_error(95);
        heap_collect();
        if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
        heap_collect();
        depth++;
    }
}
