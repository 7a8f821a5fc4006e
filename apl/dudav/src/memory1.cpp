// The block allocator of the sixteen heaps: heap state and records, next-fit
// allocation with lazy coalescing, freeing, in-place resizing, heap switching,
// growing the committed range, and the walks and statistics over the chain.
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include "heap.h"
#include "heap_poison.h"
#include "evaluator.h"
#include "root.h"
#include "error.h"
#include "config.h"
#include "startup.h"
#include "util.h"
#include "exec.h"
#include "../../../platform/vmem/ws_memory.h"

// A heap is a chain of blocks from start to end, and a block's first word is its length in words:
// positive when free, negative when in use. A zero word at end closes the chain. The pointers stay
// null until heap_init or heap_attach_block sets them.
heap_state g_heap = {WORKSPACE_HEAP, nullptr, nullptr, nullptr, nullptr, nullptr, -128, 127,
                     WORKSPACE_HEAP};
heap_record heap_records[HEAP_RECORDS];

uint64_t g_maxws = uint64_t(16) << 20;  // "16Mb" unless MAXWS says otherwise
uint64_t g_ws_baseaddr = 0;
uint32_t g_debug_flags = 0;
// Counted in words, not in calls: getspace_debug takes the size of each allocation off it and
// starts moving the heap once it is at 0.
int64_t g_alloc_countdown = 0;
uint64_t g_compaction_count = 0, g_collection_count = 0;
// Starts at 1, so a zeroed row of the call-site table in member_site.cpp, whose epoch is 0, does
// not match it.
uint64_t g_code_epoch = 1;
uint64_t g_chain_epoch = 1;
uint64_t g_token_link_epoch = 1;
bool g_compaction_flag = false;
// While this is nonzero, getspace and its search leave a waiting interrupt pending instead of
// signalling it.
int g_alloc_no_interrupt = 0;
// True only while getspace_search calls g_heap.full, and only when the allocation may be
// interrupted.
bool g_compaction_may_stop = false;

// A nonzero answer tells getspace_search to walk the heap once more before it calls g_heap.full.
int (*trim_gui_tables_hook)() = nullptr;
void (*run_deferred_gui_actions_hook)() = nullptr;
int deferred_gui_actions_waiting = 0;
void (*weak_reference_table_sweep_hook)(pocket* table) = nullptr;
int (*mapped_view_contains_hook)(const void* a) = nullptr;

// Root-area save blocks of heaps 4-15: 129 words, temps head, base mark.
static word root_save_blocks[HEAP_COUNT - WORKSPACE_HEAP][ROOT_AREA_WORDS + 2];

static bool records_ready = false;
// Run from a static constructor below, with a flag that makes a second call do nothing. Heaps
// below WORKSPACE_HEAP get no root_save, which is how heap_switch knows that they share the root
// area of the heap they were entered from.
static void records_init() {
    if (records_ready) return;
    records_ready = true;
    for (int i = 0; i < HEAP_COUNT; i++) {
        heap_records[i].region.kind = i < WORKSPACE_HEAP ? REGION_HEAP_BLOCK : REGION_RESERVED;
        heap_records[i].root_save = i >= WORKSPACE_HEAP ? root_save_blocks[i - WORKSPACE_HEAP] : nullptr;
        heap_records[i].cache_lo = -128;
        heap_records[i].cache_hi = 127;
        region_table_add(&heap_records[i].region);
    }
}
namespace { struct records_boot { records_boot() { records_init(); } } records_boot_now; }

// At the closing zero word this returns p itself, so a walk must test *p before it steps.
static inline word* next_block(word* p) {
    int64_t s = int64_t(*p);
    return p + (s < 0 ? -s : s);
}

// ---------------------------------------------------------------- allocation

static word* getspace_search(uint64_t n, bool interruptible);
static void getspace_debug(uint64_t n);

// Cuts n words off the front of a free block of s >= n words. With s = 10 and n = 4, p[4] becomes
// 6, p[0] becomes -4 and the rover moves to p + 4; with s = n the rover lands on the following
// block's header. The other words keep their old contents. lowest_free is not raised, so it may
// point to a block in use, which the search just steps over.
static inline word* take_block(word* p, int64_t s, uint64_t n) {
    heap_unpoison_words(p, uint64_t(s) > n ? n + 1 : n);
    p[2] = 0;              // flags word
    p[n - 1] = 0;          // last word
    if (uint64_t(s) > n) p[n] = word(s - int64_t(n));
    p[0] = word(-int64_t(n));
    g_heap.rover = p + n;
    return p;
}

// The fast path looks at one block, where the rover stands. The comparison is signed, so a block
// in use (negative) and the closing word (zero) both fail it and go to the full search. Fewer than
// 3 words is refused because take_block writes words 0, 2 and n - 1.
static inline word* getspace_common(uint64_t n, bool interruptible) {
    if (n < 3) signal_error(ERR_LIMIT, 0, 0, "memory1", 1350);
    if (__builtin_expect((g_debug_flags & DBG_RELOCATE_COUNTDOWN) || weak_interrupt_waiting(), 0)) {
        if (g_debug_flags & DBG_RELOCATE_COUNTDOWN) getspace_debug(n);
        if (interruptible && !g_alloc_no_interrupt && weak_interrupt_waiting() && interrupts_allowed) {
            *weak_interrupt_pending_flag = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "memory1", 1375);
        }
    }
    // Read only after the debug step above, which may have moved the heap and the rover with it.
    word* p = g_heap.rover;
    int64_t s = int64_t(*p);
    if (__builtin_expect(s >= int64_t(n), 1)) return take_block(p, s, n);
    return getspace_search(n, interruptible);
}

word* getspace(uint64_t n) { return getspace_common(n, true); }

// A block where the rover stands, or nullptr: no search, compaction,
// interrupt or debug relocation, so nothing moves and nothing is signalled.
word* getspace_at_rover(uint64_t n) {
    // A size below 3 gives nullptr here, where getspace signals a limit error.
    if (n < 3 || (g_debug_flags & DBG_RELOCATE_COUNTDOWN)) return nullptr;
    word* p = g_heap.rover;
    int64_t s = int64_t(*p);
    if (s < int64_t(n)) return nullptr;
    return take_block(p, s, n);
}

// An allocation made while the debug step runs comes back to getspace_debug; this flag makes it
// return at once instead of starting a second step.
static bool in_debug_step = false;
static void getspace_debug(uint64_t n) {
    if (g_heap.current != WORKSPACE_HEAP || in_debug_step) return;
    // From 100, an allocation of 30 words leaves 70, and one of 100 or more leaves 0. The call
    // that reaches 0 still returns here; the step runs at the next allocation, and the count is
    // not wound up again in this function.
    if (g_alloc_countdown > 0) {
        g_alloc_countdown = g_alloc_countdown > int64_t(n) ? g_alloc_countdown - int64_t(n) : 0;
        return;
    }
    if (!si_head) return;
    in_debug_step = true;
    // no session text is kept in the heap (root slot 15 stays empty), so the
    // heap check below is all there is to check before the move
    relocation_test();
    precompact_pass();
    heap_check_all(1);
    in_debug_step = false;
}

// Walks from the rover to the end, then from lowest_free to the end, merging free neighbours and
// releasing garbage on the way. If both passes fail it tries the GUI hook, then g_heap.full, and
// walks again. The loop is left only by finding a block or by an error, so g_heap.full must either
// make room or not return.
static word* getspace_search(uint64_t n, bool interruptible) {
    word* p = g_heap.rover;
    bool wrapped = false;
    uint64_t released = 0;
    for (;;) {
        int64_t s = int64_t(*p);
        if (s < 0) {
            pocket* q = reinterpret_cast<pocket*>(p);
            if (q->ref_count == 0 && pocket_kind_of(q) != KIND_ROOT_AREA && held_count(q) == 0) {
                // Garbage that the evaluator let go: release it on the way past.
                q->ref_count = 1;
                // The count of 1 just set is the reference that _relpref drops, and a local slot
                // takes the place of a holder.
                word slot = as_word(q);
                _relpref(&slot);
                released++;
                if (int64_t(*p) > 0) continue;  // freed: look at it again as free space
            }
            // The length is read again rather than taken from s, because the release above ran in
            // between.
            p += -int64_t(*p);
            continue;
        }
        if (s > 0) {
            if (s >= int64_t(n)) return take_block(p, s, n);
            // A free block of 4 followed by one of 6 becomes one of 10 and is looked at again, so
            // a longer run is folded in one block at a time until it is big enough or ends.
            word* nx = p + s;
            if (int64_t(*nx) > 0) {  // lazy coalescing
                *p = word(s + int64_t(*nx));
                continue;
            }
            p = nx;
            continue;
        }
        // s == 0: the end of the heap
        if (!wrapped) {
            wrapped = true;
            p = g_heap.lowest_free;
            continue;
        }
        // Merging may have left the rover inside a larger free block, where there is no header any
        // more. It is put back on a real one before the hook or g_heap.full runs.
        g_heap.rover = g_heap.lowest_free;
        // Blocks released during the pass may lie behind p or next to free ones already passed, so
        // another walk can succeed without a compaction. released is zeroed, so the walk repeats
        // only if it lets go of something more or the hook answers nonzero again.
        if ((trim_gui_tables_hook && trim_gui_tables_hook()) || released) {
            released = 0;
            p = g_heap.lowest_free;
            continue;
        }
        // Only the workspace's own handler may be cut short; the auxiliary heaps' handler ends in
        // a system error.
        bool may_stop = interruptible && !g_alloc_no_interrupt && g_heap.full == heap_ws_full;
        g_compaction_may_stop = may_stop && interrupts_allowed;
        g_heap.full(n);
        g_compaction_may_stop = false;
        // a Ctrl-C that cut the collection short, or came while the heap
        // moved, is taken before anything is allocated
        if (may_stop && weak_interrupt_waiting() && interrupts_allowed) {
            *weak_interrupt_pending_flag = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "memory1", 1376);
        }
        released = 0;
        // The heap may have been moved or extended, so the old p means nothing now.
        p = g_heap.lowest_free;
    }
}

void heap_ws_full(uint64_t n) { compact(int64_t(n), -1); }
// An auxiliary heap is neither compacted nor extended when it runs out.
void aux_heap_full(uint64_t) { system_error(196); }

// ------------------------------------------------------------------ freeing

// The record of another heap whose range holds the address (the current
// heap's record may be stale).
static int record_holding(const void* a) {
    // Goes from the highest record down, so if two ranges overlapped the higher number would win.
    for (int i = HEAP_RECORDS - 1; i >= 0; i--) {
        const heap_record& r = heap_records[i];
        if (i == g_heap.current) continue;
        if (r.start && a >= static_cast<const void*>(r.start) && a < static_cast<const void*>(r.end_plus1))
            return i;
    }
    return -1;
}

// Takes a block whose header is still negative; changing the sign is all that frees it. Neighbours
// are not merged here but by a later search or resize, so a walk that has already read the next
// header can go on. lowest_free is lowered in whichever heap owns the block, current or not.
void heap_free_block(word* block) {
    block[0] = word(-int64_t(block[0]));
    if (block >= g_heap.start && block < g_heap.end) {
        if (block < g_heap.lowest_free) g_heap.lowest_free = block;
        heap_poison_free_block(block, block[0]);
        return;
    }
    int i = record_holding(block);
    if (i >= 0) {
        if (block < heap_records[i].lowest_free) heap_records[i].lowest_free = block;
        heap_poison_free_block(block, block[0]);
        return;
    }
    if (block == g_root) return;
    // A mapped file view's pocket: the view code finds, flushes and unmaps it.
    block[0] = word(-int64_t(block[0]));
    // The sign has been turned back by now, so the hook receives the pocket with its in-use
    // length.
    if (!mapped_view_release_hook) system_error(74);
    mapped_view_release_hook(reinterpret_cast<pocket*>(block), 0);
}

// Aligns the data, not the block: the elements start after 3 header words and one word for each
// axis. It asks for a - 1 words more than needed and gives the surplus back as free blocks. With n
// = 10, a = 4 and data_word % 4 = 3, b is 1 and rest is 2, which makes up the 13 words obtained.
// Such a free block may be a single word, just its header.
word* heap_alloc_aligned(uint64_t n, unsigned rank, unsigned a) {
    if (a < 2) return getspace(n);
    word* p = getspace(n + a - 1);
    uint64_t data_word = (reinterpret_cast<uintptr_t>(p) >> 3) + 3 + rank;
    uint64_t b = (a - data_word % a) % a;
    if (b) p[0] = word(b);                    // free block in front
    if (b && p < g_heap.lowest_free) g_heap.lowest_free = p;
    word* q = p + b;
    q[0] = word(-int64_t(n));
    q[2] = 0;
    q[n - 1] = 0;
    uint64_t rest = a - 1 - b;
    if (rest) {
        q[n] = word(rest);                    // free block behind
        if (q + n < g_heap.lowest_free) g_heap.lowest_free = q + n;
        heap_poison_free_block(q + n, rest);
    }
    if (b) heap_poison_free_block(p, b);
    return q;
}

// ------------------------------------------------------------------ resizing

// Bookkeeping of the heap that owns an address, switching only when needed.
static void move_pointers_off(word* run, word* to) {
    // 63 is the answer of heap_of_address for an address it cannot place; the current heap's
    // pointers are then the ones checked.
    int h = heap_of_address(run);
    if (h == g_heap.current || h == 63) {
        if (g_heap.rover == run) g_heap.rover = to;
        if (g_heap.lowest_free == run) g_heap.lowest_free = to;
        return;
    }
    if (h >= 0 && h < HEAP_RECORDS) {
        if (heap_records[h].rover == run) heap_records[h].rover = to;
        if (heap_records[h].lowest_free == run) heap_records[h].lowest_free = to;
    }
}

// Merges the free blocks that follow a block; returns their total length.
static uint64_t coalesce_free_run(word* after) {
    // Gives 0 when the next block is in use or is the closing word. Free blocks of 5 and 3 before
    // a block in use become one of 8, and 8 is returned.
    int64_t s = int64_t(*after);
    if (s <= 0) return 0;
    for (;;) {
        word* nx = after + s;
        int64_t t = int64_t(*nx);
        if (t <= 0) break;
        // The rover or hint may sit on the block being swallowed.
        move_pointers_off(nx, after);
        s += t;
        *after = word(s);
    }
    return uint64_t(s);
}

// Takes k words from the front of the free run at `run` (of length len).
static void take_from_run(word* run, uint64_t len, uint64_t k) {
    // Needs k <= len. When words remain, the one after the taken part becomes their header, so it
    // is unpoisoned too; otherwise the rover and the hint move on to the block behind the run.
    heap_unpoison_words(run, len > k ? k + 1 : k);
    word* rest = run + k;
    if (len > k) rest[0] = word(len - k);
    move_pointers_off(run, len > k ? rest : run + len);
}

// Makes the pocket in slot n words longer, zeroes the new words and returns the first of them. The
// shape is left to the caller. A pocket with other holders is copied and only this slot gets the
// longer one. Afterwards use the slot, not an old pointer.
word* pocket_resize(word* slot, uint64_t n) {
    pocket* p = as_pocket(*slot);
    uint64_t old = pocket_block_words(p);
    if (p->ref_count == 1) {
        word* after = pw(p) + old;
        uint64_t run = coalesce_free_run(after);
        // The run must be longer than n, so a header's worth is left behind: with n = 4 a run of 6
        // leaves a free block of 2, while a run of exactly 4 goes to the copying path.
        if (run > n) {
            take_from_run(after, run, n);
            memset(after, 0, n * 8);
            p->size_words = -int64_t(old + n);
            return after;
        }
    }
    int h = heap_of_address(p);
    int back = -1;
    // The copy must lie in the same heap as the original, so that heap is made current for the
    // allocation and the former one is restored straight after.
    if (h != g_heap.current && h < HEAP_COUNT) back = heap_switch(h);
    unsigned align = pocket_kind_of(p) == KIND_SIMPLE_ARRAY
                         ? element_type_table[pocket_type(p)].align_words : 1;
    word* q = heap_alloc_aligned(old + n, pocket_is_array(p) ? pocket_rank(p) : 0, align);
    if (back >= 0) heap_switch(back);
    p = as_pocket(*slot);  // the allocation may have moved it
    memcpy(q + 1, pw(p) + 1, (old - 1) * 8);
    memset(q + old, 0, n * 8);
    pocket* np = reinterpret_cast<pocket*>(q);
    // Old and new block now both hold the same references, so each pocket referred to is counted
    // once more. This must come before release_slot, which may free the old block and drop its
    // counts.
    walk_references_of([](word* r, void*) { if (is_pocket_word(*r)) as_pocket(*r)->ref_count++; },
                       np, nullptr);
    ptrdiff_t delta = reinterpret_cast<char*>(q) - reinterpret_cast<char*>(p);
    // A register's cursor and its accessor follow the data.
    for (int i = 1; i <= 11; i++) {
        reg_slot& r = reg(i);
        if (slot != &r.pocket) continue;
        if (r.cursor) r.cursor += delta;
        if (r.accessor) {
            word* acc = reinterpret_cast<word*>(r.accessor);
            // The upper bound is inclusive, because a position may stand just past the last word
            // of the old block.
            word lo = as_word(p), hi = lo + old * 8;
            if (acc[2] >= lo && acc[2] <= hi) acc[2] += delta;
            if (acc[3] >= lo && acc[3] <= hi) acc[3] += delta;
        }
    }
    // Carried across release_slot and written back after it, so the register keeps the accessor
    // that was just shifted.
    word keep_acc = 0;
    for (int i = 2; i <= 11; i++)
        if (slot == &reg(i).pocket) { keep_acc = reg(i).accessor; }
    release_slot(slot);
    // The copied words brought the old block's count along; the slot is the new block's single
    // holder.
    np->ref_count = 1;
    *slot = as_word(np);
    for (int i = 2; i <= 11; i++)
        if (slot == &reg(i).pocket) reg(i).accessor = keep_acc;
    return q + old;
}

// Returns 1 when the block already has, or can take from the free space behind it, room for count
// elements. On 0 the pocket is unchanged and the caller needs another way. The shape words are not
// updated in either case.
int pocket_grow_in_place(pocket* p, unsigned type, unsigned rank, uint64_t count) {
    if (p->ref_count != 1) return 0;
    uint64_t m = pocket_size_words(type, rank, count);
    uint64_t have = pocket_block_words(p);
    if (have >= m) return 1;
    word* after = pw(p) + have;
    uint64_t run = coalesce_free_run(after);
    if (have + run < m) return 0;
    uint64_t k = m - have;
    take_from_run(after, run, k);
    // A walker would follow stale words in a nested array as pockets. For other types the new
    // elements hold whatever was there.
    if (type == ET_NESTED) memset(after, 0, k * 8);
    p->size_words = -int64_t(m);
    return 1;
}

// The tail gets a negative header first, since heap_free_block expects a block in use: 10 words
// cut to 6 leave -6 in front and -4 behind, which freeing turns into 4. References in the cut
// words are not released here.
void pocket_truncate_words(word* block, uint64_t n) {
    uint64_t have = pocket_block_words(reinterpret_cast<pocket*>(block));
    if (n >= have) return;
    block[0] = word(-int64_t(n));
    word* tail = block + n;
    tail[0] = word(-int64_t(have - n));
    heap_free_block(tail);
}

void pocket_shrink_to(pocket* p, uint64_t count) {
    uint64_t m = pocket_size_words(pocket_type(p), pocket_rank(p), count);
    pocket_truncate_words(pw(p), m);
    p->w[0] = count;
}

// A rank below 2 counts as one column. Cutting a 5 by 3 matrix to 2 rows keeps room for its first
// 6 elements.
void pocket_shrink_rows(pocket* p, uint64_t rows) {
    uint64_t cols = pocket_rank(p) >= 2 ? p->w[1] : 1;
    uint64_t m = pocket_size_words(pocket_type(p), pocket_rank(p), checked_multiply(rows, cols));
    pocket_truncate_words(pw(p), m);
    p->w[0] = rows;
}

// Adds n to the length as well, so it suits vectors whose elements take one word each. The slot is
// read again because the resize may have replaced the pocket.
word* vector_append_words(word* slot, uint64_t n) {
    word* w = pocket_resize(slot, n);
    as_pocket(*slot)->w[0] += n;
    return w;
}

// ---------------------------------------------------------------- switching

static void save_state_to(heap_record& r) {
    r.rover = g_heap.rover;
    r.lowest_free = g_heap.lowest_free;
    r.start = g_heap.start;
    // A record's end lies one past the closing word, while g_heap.end points at that word;
    // load_state_from takes the one off again.
    r.end_plus1 = g_heap.end ? g_heap.end + 1 : nullptr;
    r.full = g_heap.full;
    r.cache_lo = g_heap.cache_lo;
    r.cache_hi = g_heap.cache_hi;
}

static void load_state_from(const heap_record& r) {
    g_heap.rover = r.rover;
    g_heap.lowest_free = r.lowest_free;
    g_heap.start = r.start;
    g_heap.end = r.end_plus1 ? r.end_plus1 - 1 : nullptr;
    g_heap.full = r.full;
    g_heap.cache_lo = r.cache_lo;
    g_heap.cache_hi = r.cache_hi;
}

static void save_root_area(word* save) {
    memcpy(save, g_root, ROOT_AREA_WORDS * 8);
    save[ROOT_AREA_WORDS] = reinterpret_cast<word>(g_temps_head);
    save[ROOT_AREA_WORDS + 1] = reinterpret_cast<word>(g_temps_base_mark);
}

static void load_root_area(const word* save) {
    memcpy(g_root, save, ROOT_AREA_WORDS * 8);
    g_temps_head = reinterpret_cast<temps_node*>(save[ROOT_AREA_WORDS]);
    g_temps_base_mark = reinterpret_cast<temps_node*>(save[ROOT_AREA_WORDS + 1]);
}

// Brings the current heap's record and the root owner's save block up to date without switching,
// for code that reads them directly.
void heap_save_state() {
    save_state_to(heap_records[g_heap.current]);
    word* save = heap_records[g_heap.root_owner].root_save;
    if (save) save_root_area(save);
}

// Returns the heap left, so a caller can switch back. The root area is swapped only when the
// target has its own save block and is not already the owner: going from 4 to 2 leaves the root
// area of 4 in place, coming back to 4 copies nothing, but going from 2 to 5 saves it for 4 and
// loads that of 5.
int heap_switch(int n) {
    int old = g_heap.current;
    if (n < 0 || n >= HEAP_COUNT || old < 0 || old >= HEAP_COUNT) system_error(86);
    save_state_to(heap_records[old]);
    if (heap_records[n].root_save && g_heap.root_owner != n) {
        word* save = heap_records[g_heap.root_owner].root_save;
        if (save) save_root_area(save);
        load_root_area(heap_records[n].root_save);
        g_heap.root_owner = n;
    }
    load_state_from(heap_records[n]);
    g_heap.current = n;
    return old;
}

static bool temps_chain_holds(temps_node* head, const void* a) {
    for (temps_node* t = head; t; t = t->link)
        if (static_cast<const void*>(t) == a) return true;
    return false;
}

// The live state is asked first, because the current heap's record may be stale and is skipped
// below. The root area and its temps nodes lie outside the heap ranges and belong to root_owner,
// which can differ from the current heap. The temps chains of other heaps are found through their
// save blocks, mapped views count as workspace, and 63 means nowhere.
int heap_of_address(const void* a) {
    if (g_heap.start && a >= static_cast<const void*>(g_heap.start) && a < static_cast<const void*>(g_heap.end))
        return g_heap.current;
    if (in_root_area(a) || temps_chain_holds(g_temps_head, a)) return g_heap.root_owner;
    for (int i = HEAP_RECORDS - 1; i >= 0; i--) {
        if (i == g_heap.current) continue;
        const heap_record& r = heap_records[i];
        if (r.start && a >= static_cast<const void*>(r.start) && a < static_cast<const void*>(r.end_plus1))
            return i;
        if (i != g_heap.root_owner && r.root_save &&
            temps_chain_holds(reinterpret_cast<temps_node*>(r.root_save[ROOT_AREA_WORDS]), a))
            return i;
    }
    if (mapped_view_contains_hook && mapped_view_contains_hook(a)) return WORKSPACE_HEAP;
    return 63;
}

int current_heap_number() { return g_heap.current; }
bool heap_is_workspace() { return g_heap.current == WORKSPACE_HEAP; }
bool in_workspace_heap(const void* a) {
    // g_heap describes the workspace only while it is current; otherwise its record, filled in by
    // the switch away from it, is used.
    if (g_heap.current == WORKSPACE_HEAP)
        return g_heap.start && a >= static_cast<const void*>(g_heap.start) && a < static_cast<const void*>(g_heap.end);
    const heap_record& r = heap_records[WORKSPACE_HEAP];
    return r.start && a >= static_cast<const void*>(r.start) && a < static_cast<const void*>(r.end_plus1);
}
bool in_root_area(const void* a) {
    return a >= static_cast<const void*>(g_root) && a < static_cast<const void*>(g_root + ROOT_LIVE_WORDS);
}

// ---------------------------------------------------------- obtaining memory

static void workspace_memory_failure(uint64_t bytes) {
    char16_t size[64];
    format_memory_size(size, bytes);
    char text[200];
    size_t k = 0;
    for (size_t i = 0; size[i] && k < 60; i++) text[k++] = char(size[i]);
    text[k] = 0;
    fprintf(stderr, "There is insufficient free contiguous memory to obtain a %s workspace.\r\n\r\n", text);
    exit(1);
}

// The workspace's own range, kept for the life of the process even while a
// test or a loader has another block attached as heap 4.
static memory_region ws_region;
static bool provider_commit_to(heap_record& r, word* end_word);
namespace { struct ws_region_boot { ws_region_boot() { region_table_add(&ws_region); } } ws_region_boot_now; }

static void obtain_workspace_block() {
    heap_record& r = heap_records[WORKSPACE_HEAP];
    uint64_t want = g_maxws & ~uint64_t(7);
    // Each failed try asks for a 64th less: from 16 MB the steps are 256 KB, so the second try is
    // for 15.75 MB. It gives up rather than go below 512 KB.
    uint64_t step = g_maxws / 64;
    memory_region m = {REGION_RESERVED};
    uint64_t got = want;
    while (!region_reserve(&m, got)) {
        if (step == 0 || got < step || got - step < 0x80000) workspace_memory_failure(g_maxws);
        got -= step;
    }
    word* base = reinterpret_cast<word*>(m.base);
    if (got != want) {
        // No question box here: the smaller size is taken and said so.
        char16_t a[64], b[64];
        format_memory_size(a, want);
        format_memory_size(b, got);
        char ta[64], tb[64];
        size_t i;
        for (i = 0; a[i] && i < 63; i++) ta[i] = char(a[i]);
        ta[i] = 0;
        for (i = 0; b[i] && i < 63; i++) tb[i] = char(b[i]);
        tb[i] = 0;
        fprintf(stderr, "There is insufficient free contiguous memory to obtain a %s workspace.\r\n"
                        "Tavrel can obtain a %s workspace.\r\n\r\n", ta, tb);
        // The limits and margins computed later follow the size really obtained.
        g_maxws = got;
    }
    if (reinterpret_cast<uintptr_t>(base) < 256) system_error(101);
    if (reinterpret_cast<uintptr_t>(base) & 3) system_error(102);
    m.begin = m.base;
    m.end = m.base + (got & ~uint64_t(7));
    ws_region = m;
    r.region = m;
    r.start = base;
    r.end_plus1 = base + (got >> 3);
}

void root_area_clear() {
    memset(g_root, 0, ROOT_AREA_WORDS * 8);
    // The root area looks like a block in use of 128 words, and the zero word after those ends a
    // walk that starts at it.
    g_root[0] = word(-128);
}

void heap_init() {
    heap_record& r = heap_records[WORKSPACE_HEAP];
    // The range is reserved once; later calls start the workspace afresh in the same addresses.
    if (!ws_region.base) obtain_workspace_block();
    if (r.region.base != ws_region.base) {
        // A block attached in between: go back to the workspace's own range,
        // committed afresh from its start.
        r.region = ws_region;
        r.region.committed = 0;
    }
    word* ws_block = reinterpret_cast<word*>(ws_region.base);
    if (r.region.committed == 0 && !provider_commit_to(r, ws_block)) workspace_memory_failure(g_maxws);
    root_area_clear();
    // The context registers beside the root area go with it: what they held
    // is gone with the heap, and the walkers would follow them.
    name_table_register = next_token_register = axis_register = 0;
    g_heap.start = reinterpret_cast<word*>(r.region.base);
    // A heap of no length: start, end, rover and hint all stand on one zero word, which
    // heap_extend can then turn into the header of a free block.
    g_heap.rover = g_heap.lowest_free = g_heap.end = g_heap.start;
    heap_unpoison_words(g_heap.start, 1);
    g_heap.start[0] = 0;
    g_heap.full = heap_ws_full;
    if (g_heap.current == WORKSPACE_HEAP) root_slot(RS_HIGH_WATER) = as_word(reinterpret_cast<pocket*>(g_heap.start));
    heap_extend(0, -1);
    // The extension served to commit memory and raise the high-water mark; the heap is then made
    // empty again. The first allocation therefore meets the closing word and goes through
    // g_heap.full.
    g_heap.end = g_heap.rover = g_heap.lowest_free = g_heap.start;
    g_heap.start[0] = 0;
}

// The limit is g_maxws, or heap 6's own limit when it has one, and never more than the region
// behind the heap.
static uint64_t heap_size_limit_bytes() {
    const heap_record& r = heap_records[g_heap.current];
    uint64_t limit = g_heap.current == 6 && r.size_limit ? r.size_limit : g_maxws;
    uint64_t bytes = r.region.kind == REGION_RESERVED ? r.region.reserved : uint64_t(r.region.end - r.region.base);
    if (r.region.base && bytes < limit) limit = bytes;
    return limit;
}

// Commits the workspace range so that the words up to `end_word` (inclusive)
// are usable; pages above it are given back.
static bool provider_commit_to(heap_record& r, word* end_word) {
    memory_region& m = r.region;
    if (m.kind != REGION_RESERVED) return m.base != nullptr;  // the whole block is there
    if (!m.base) return false;
    size_t g = ws_commit_granule();
    // end_word + 1, because the closing word itself must be usable.
    size_t need = size_t(reinterpret_cast<uint8_t*>(end_word + 1) - m.base);
    // Rounds up to whole granules, which works only for a power of two: with a granule of 4096,
    // 5000 bytes become 8192.
    size_t want = (need + g - 1) & ~(g - 1);
    if (want > m.reserved) want = m.reserved;
    return want == m.committed || region_commit(&m, want) != nullptr;
}

static inline uint64_t add_saturated(uint64_t a, uint64_t b) { return a + b < a ? UINT64_MAX : a + b; }

// Words of room kept beyond a request, from how far the heap is in use.
uint64_t heap_default_margin(uint64_t need) {
    // Use is judged by the rover's distance from the start, not by counting blocks. With a g_maxws
    // of 16 MB the margin is 32768 words while fewer than 131072 are in use, and 131072 words from
    // there on.
    uint64_t u = add_saturated(uint64_t(g_heap.rover - g_heap.start), need);
    return u < g_maxws / 128 ? g_maxws / 512 : g_maxws / 128;
}

// Returns the words added, or 0 when nothing could be. A negative margin asks for the default one.
// A request beyond the limit is cut to what the limit allows, so the caller must still check that
// its block fits.
uint64_t heap_extend(uint64_t need, int64_t margin) {
    if (need == 0 && margin == 0) return 0;
    if (!g_heap.start) return 0;
    uint64_t limit = heap_size_limit_bytes();
    // Word offsets from the heap's start: an impossible request must come out
    // as too large, never as a pointer past the end of the address space.
    uint64_t end_w = uint64_t(g_heap.end - g_heap.start);
    if (margin < 0) margin = int64_t(heap_default_margin(need));
    uint64_t minimum = add_saturated(end_w, need);
    uint64_t desired = add_saturated(minimum, uint64_t(margin));
    bool workspace = g_heap.root_owner == WORKSPACE_HEAP && g_heap.current == WORKSPACE_HEAP;
    if (workspace) {
        // The bounds are in bytes: the lower is rounded up to words and the upper down. A need
        // above the upper bound fails, while a margin above it is only trimmed.
        uint64_t lower = root_slot(RS_WS_LOWER), upper = root_slot(RS_WS_UPPER);
        if (lower) {
            uint64_t floor_end = add_saturated(lower, 7) / 8;
            if (minimum < floor_end) minimum = floor_end;
            if (desired < floor_end) desired = floor_end;
        }
        if (upper) {
            uint64_t top = upper / 8;
            if (minimum > top) return 0;
            if (desired > top) desired = top;
        }
    }
    // One word is held back for the closing zero.
    uint64_t cap = (limit - 8) / 8;
    if (minimum < end_w || minimum > cap) minimum = cap;
    if (desired < end_w || desired > cap) desired = cap;
    heap_record& r = heap_records[g_heap.current];
    word* new_end = g_heap.start + desired;
    if (!provider_commit_to(r, new_end)) {
        // If the margin cannot be had, the bare minimum is tried before giving up.
        new_end = g_heap.start + minimum;
        if (!provider_commit_to(r, new_end)) return 0;
    }
    if (workspace && as_word(reinterpret_cast<pocket*>(new_end)) > root_slot(RS_HIGH_WATER))
        root_slot(RS_HIGH_WATER) = as_word(reinterpret_cast<pocket*>(new_end));
    uint64_t added = new_end > g_heap.end ? uint64_t(new_end - g_heap.end) : 0;
    if (added) {
        heap_unpoison_words(g_heap.end, added);
        // With the end at word 100 and the new end at 150, word 100 becomes the header of a free
        // block of 50 and word 150 the closing zero. A free block just before it is not joined
        // here; the search does that.
        g_heap.end[0] = added;   // the old terminating word opens a free block
        heap_poison_free_block(g_heap.end, added);
    }
    heap_unpoison_words(new_end, 1);
    new_end[0] = 0;
    g_heap.end = new_end;
    r.end_plus1 = new_end + 1;
    return added;
}

// The block must have n + 1 words: n become one free block and the last is the closing zero.
void heap_attach_block(word* block, uint64_t n) {
    g_heap.start = g_heap.rover = g_heap.lowest_free = block;
    heap_unpoison_words(block, n + 1);
    block[0] = n;
    heap_poison_free_block(block, n);
    g_heap.end = block + n;
    g_heap.end[0] = 0;
    g_heap.full = g_heap.current == WORKSPACE_HEAP ? heap_ws_full : aux_heap_full;
    heap_record& r = heap_records[g_heap.current];
    // the block is the caller's: the record only describes it
    r.region = memory_region{};
    r.region.base = r.region.begin = reinterpret_cast<uint8_t*>(block);
    r.region.end = reinterpret_cast<uint8_t*>(block + n + 1);
    r.region.reserved = r.region.committed = (n + 1) * 8;
    r.end_plus1 = g_heap.end + 1;
    r.start = block;
    root_area_clear();
    g_temps_base_mark = nullptr;
}

// Returns the block to its owner, or null if there was none. The record's region is left as it
// was, which lets heap_init see that the workspace range has to be put back.
word* heap_detach() {
    word* s = g_heap.start;
    if (s) heap_unpoison_words(s, uint64_t(g_heap.end - s) + 1);  // the block goes back to its owner
    g_heap.start = g_heap.end = g_heap.rover = g_heap.lowest_free = nullptr;
    g_heap.full = nullptr;
    heap_record& r = heap_records[g_heap.current];
    r.start = r.end_plus1 = r.rover = r.lowest_free = nullptr;
    r.full = nullptr;
    return s;
}

// ---------------------------------------------------------------- statistics

void heap_block_counts(uint64_t* free_blocks, uint64_t* used_blocks) {
    // Free neighbours that no search has merged yet count separately.
    uint64_t f = 0, u = 0;
    if (g_heap.start)
        for (word* p = g_heap.start; *p; p = next_block(p)) (int64_t(*p) < 0 ? u : f)++;
    if (free_blocks) *free_blocks = f;
    if (used_blocks) *used_blocks = u;
}

uint64_t heap_usage_bytes() {
    uint64_t w = 0;
    if (g_heap.start)
        for (word* p = g_heap.start; *p; p = next_block(p))
            if (int64_t(*p) < 0) w += uint64_t(-int64_t(*p));
    return w * 8;
}

uint64_t heap_words_left() {
    // Measured against the size limit, so it includes memory not yet committed and says nothing
    // about the largest single block.
    uint64_t used = heap_usage_bytes() / 8, total = heap_size_limit_bytes() / 8;
    return total > used ? total - used : 0;
}

void heap_for_each_block(void (*cb)(word* block)) {
    if (!g_heap.start) return;
    for (word* p = g_heap.start; *p;) {
        word* nx = next_block(p);  // read first: the callback may free the block
        cb(p);
        p = nx;
    }
}

void heap_for_each_pocket(void (*cb)(pocket* p, void* arg), void* arg) {
    if (!g_heap.start) return;
    for (word* p = g_heap.start; *p;) {
        word* nx = next_block(p);
        if (int64_t(*p) < 0) cb(reinterpret_cast<pocket*>(p), arg);
        p = nx;
    }
}

namespace {
struct gathering {
    bool (*want)(pocket*);
    word* list;
    uint64_t n, at;
};
}  // namespace

// Counts, allocates a list, then fills it. The temps node holds the list and each entry holds a
// reference to its pocket. The result is the first count; if fewer match on the second walk, the
// last entries stay zero.
uint64_t heap_gather_pockets(bool (*want)(pocket* p), temps_node* hold) {
    gathering g{want, nullptr, 0, 0};
    heap_for_each_pocket([](pocket* p, void* a) {
        auto* g = static_cast<gathering*>(a);
        if (g->want(p)) g->n++;
    }, &g);
    if (!g.n) return 0;
    temps_push(hold, pocket_alloc(ET_NESTED, 1, g.n));
    // Taken after the allocation, which may move the heap or release garbage.
    g.list = static_cast<word*>(pocket_data(as_pocket(hold->pocket)));
    memset(g.list, 0, g.n * sizeof(word));
    heap_for_each_pocket([](pocket* p, void* a) {
        auto* g = static_cast<gathering*>(a);
        // The list is itself a pocket in the heap by now and might match, so the index is checked
        // against the room counted.
        if (g->at < g->n && g->want(p)) g->list[g->at++] = as_word(add_ref(p));
    }, &g);
    return g.n;
}

void heap_fill_free() {
    if (!g_heap.lowest_free) return;
    for (word* p = g_heap.lowest_free; *p; p = next_block(p))
        if (int64_t(*p) > 1) {
            heap_unpoison_words(p + 1, *p - 1);
            memset(p + 1, 0xAA, (*p - 1) * 8);
            heap_poison_free_block(p, *p);
        }
}

#ifdef HEAP_POISONING
int heap_poison_held = 0;

void heap_poison_hold() {
    // Holds nest: only the first lifts the poison and only the last release puts it back.
    if (heap_poison_held++ || !g_heap.start) return;
    // Up to the end of the committed range: the pass may grow the heap.
    const heap_record& r = heap_records[g_heap.current];
    word* top = g_heap.end + 1;
    word* block = reinterpret_cast<word*>(r.region.base);
    if (block == g_heap.start) {
        size_t bytes = r.region.kind == REGION_RESERVED ? r.region.committed : r.region.reserved;
        if (block + bytes / 8 > top) top = block + bytes / 8;
    }
    heap_unpoison_words(g_heap.start, uint64_t(top - g_heap.start));
}

void heap_poison_release() {
    if (--heap_poison_held || !g_heap.start) return;
    // Poison is rebuilt from the chain as it stands now, so the chain must be whole again before
    // the last release.
    for (word* p = g_heap.start; *p; p = next_block(p))
        if (int64_t(*p) > 0) heap_poison_free_block(p, *p);
}
#else
// Empty without HEAP_POISONING, so callers need no condition of their own.
void heap_poison_hold() {}
void heap_poison_release() {}
#endif
