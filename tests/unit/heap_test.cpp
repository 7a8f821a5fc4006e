// The block allocator: next fit with lazy coalescing, growth through the
// WS FULL path, aligned blocks, resizing, heap switching, the interrupt rule
// and the workspace statistics I-beams.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include "heap.h"
#include "startup.h"
#include "root.h"
#include "error.h"
#include "exec.h"
#include "accessor.h"
#include "util.h"
#include "test_support.h"

namespace heap_test {

namespace {

// A block taken as the step after a reserved block takes one: while
// g_alloc_no_interrupt is set, a pending interrupt is not taken.
word* block_without_interrupt(uint64_t n) {
    g_alloc_no_interrupt++;
    word* p = getspace(n);
    g_alloc_no_interrupt--;
    return p;
}

void fresh_heap() {
    if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
    if (g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
    g_temps_head = nullptr;
    g_temps_base_mark = nullptr;
    g_debug_flags = 0;
    startup_finished = 0;
    heap_init();
    root_slot(RS_WS_UPPER) = root_slot(RS_WS_LOWER) = 0;
    // The shared empty numeric vector, as CLEAR WS would make it.
    pocket* e = pocket_alloc(ET_INT8, 1, 0);
    g_root[RW_EMPTY_NUM] = as_word(e);
}

// A block of n words as getspace leaves it, marked in use as a kind-14 record.
word* record(uint64_t n) {
    word* b = getspace(n);
    b[1] = 1;
    b[2] = KIND_CODE_BODY;
    return b;
}

uint64_t chain_blocks() {
    uint64_t n = 0;
    for (word* p = g_heap.start; *p; p += (int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p))) n++;
    return n;
}


using test_support::sys_jb;
using test_support::sys_hook;

class Heap : public ::testing::Test {
protected:
    void SetUp() override { fresh_heap(); }
};

TEST_F(Heap, GrowsThroughWsFullAndSplitsBlocks) {
    EXPECT_SIGNAL(ERR_LIMIT, getspace(2));
    // The context registers are emptied with the heap they pointed into.
    name_table_register = as_word(pocket_alloc(ET_INT8, 1, 0));
    next_token_register = as_word(pocket_alloc(ET_INT8, 1, 0));
    heap_init();
    EXPECT_EQ(name_table_register, 0u);
    EXPECT_EQ(next_token_register, 0u);
    // The heap starts empty: the first request runs the WS FULL handler,
    // which compacts and commits a first part.
    ASSERT_EQ(*g_heap.start, 0u);
    word* a = getspace(3);
    EXPECT_EQ(a, g_heap.start);
    EXPECT_EQ(int64_t(a[0]), -3);
    EXPECT_EQ(a[2], 0u);
    EXPECT_GT(g_heap.end, g_heap.start + 3);
    EXPECT_EQ(*g_heap.end, 0u);

    // n from a free block of n + 1 words leaves a one-word free block that
    // walks step over.
    word* b = record(10);
    word* c = record(4);
    heap_free_block(b);
    g_heap.rover = b;
    word* d = record(9);
    EXPECT_EQ(d, b);
    EXPECT_EQ(b[9], 1u);
    EXPECT_EQ(int64_t(c[0]), -4);
    uint64_t f, u;
    heap_block_counts(&f, &u);
    EXPECT_EQ(f + u, chain_blocks());
    EXPECT_EQ(u, 3u);
}

TEST_F(Heap, AdjacentFreeBlocksSatisfyLargerRequestAndHintFollowsFrees) {
    record(3);
    word* a = record(5);
    word* b = record(6);
    word* c = record(7);
    word* after = record(3);
    g_heap.lowest_free = g_heap.rover;  // nothing below is free
    heap_free_block(c);
    EXPECT_EQ(g_heap.lowest_free, c);
    heap_free_block(a);
    EXPECT_EQ(g_heap.lowest_free, a);  // lower: the hint moves down
    heap_free_block(b);
    EXPECT_EQ(g_heap.lowest_free, a);  // higher: unchanged
    // Fill the tail so the search has to wrap and merge a+b+c (18 words).
    uint64_t tail = uint64_t(g_heap.end - (after + 3));
    if (tail >= 3) record(tail);
    else if (tail) g_heap.rover = g_heap.start;
    word* big = record(17);
    EXPECT_EQ(big, a);
    EXPECT_EQ(big[17], 1u);  // one word left of the merged run
}

TEST_F(Heap, GarbageIsReleasedOnTheWayPast) {
    word* keep = record(4);
    word* dead = record(20);
    dead[1] = 0;  // count 0 and not held: the allocator frees it
    uint64_t tail = uint64_t(g_heap.end - (dead + 20));
    if (tail >= 3) record(tail);
    word* again = record(20);
    EXPECT_EQ(again, dead);
    EXPECT_EQ(int64_t(keep[0]), -4);
}

TEST_F(Heap, AlignedBlocksPutDataOnSixteenBytes) {
    for (int parity = 0; parity < 2; parity++) {
        word* r = record(3 + parity);
        (void)r;
        for (unsigned rank = 0; rank < 2; rank++) {
            word* before = g_heap.rover;
            word* p = heap_alloc_aligned(6, rank, 2);
            EXPECT_EQ((reinterpret_cast<uintptr_t>(p + 3 + rank)) % 16, 0u);
            EXPECT_EQ(int64_t(p[0]), -6);
            if (p != before) {
                EXPECT_EQ(p, before + 1);
                EXPECT_EQ(before[0], 1u);  // one free word in front
            }
        }
    }
    uint64_t f, u;
    heap_block_counts(&f, &u);
    EXPECT_EQ(chain_blocks(), f + u);
}

TEST_F(Heap, ResizeInPlaceOrByMovingKeepsRegisterCursors) {
    pocket* v = pocket_alloc(ET_INT32, 1, 4);
    int32_t* d = static_cast<int32_t*>(pocket_data(v));
    for (int i = 0; i < 4; i++) d[i] = 10 + i;
    Rarg.pocket = as_word(v);
    Rarg.cursor = as_word(v) + 8 * 4 + 4;  // element 1
    // Grows in place into the free space behind it.
    word* w = pocket_resize(&Rarg.pocket, 3);
    EXPECT_EQ(as_pocket(Rarg.pocket), v);
    EXPECT_EQ(w, pw(v) + 6);
    EXPECT_EQ(w[0] | w[1] | w[2], 0u);

    // With a block in the way it moves; the cursor and a bound accessor follow.
    record(3);
    accessor acc{};
    acc.cursor = reinterpret_cast<uint8_t*>(Rarg.cursor);
    acc.data = reinterpret_cast<uint8_t*>(pocket_data(v));
    acc.target_type = ET_INT32;
    Rarg.accessor = reinterpret_cast<word>(&acc);
    w = vector_append_words(&Rarg.pocket, 2);
    pocket* nv = as_pocket(Rarg.pocket);
    EXPECT_NE(nv, v);
    EXPECT_EQ(nv->ref_count, 1u);
    EXPECT_EQ(nv->w[0], 6u);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(Rarg.cursor), 11);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(acc.cursor), 11);
    EXPECT_EQ(reinterpret_cast<int32_t*>(acc.data)[3], 13);
    EXPECT_GT(int64_t(pw(v)[0]), 0);  // the old block is free
    EXPECT_EQ(Rarg.accessor, reinterpret_cast<word>(&acc));

    // Shrinking gives the tail back as a free block.
    uint64_t before = pocket_block_words(nv);
    pocket_shrink_to(nv, 2);
    EXPECT_EQ(nv->w[0], 2u);
    EXPECT_EQ(pocket_block_words(nv), 5u);
    EXPECT_EQ(int64_t(pw(nv)[5]), int64_t(before - 5));
    Rarg.accessor = 0;
    release_slot(&Rarg.pocket);
}

TEST_F(Heap, GrowInPlaceOnlyWhenTheRunBehindIsLongEnough) {
    pocket* v = pocket_alloc(ET_NESTED, 1, 2);
    word* blocker = record(3);
    record(3);  // a wall behind the blocker
    EXPECT_EQ(pocket_grow_in_place(v, ET_NESTED, 1, 2), 1);
    EXPECT_EQ(pocket_grow_in_place(v, ET_NESTED, 1, 3), 0);
    heap_free_block(blocker);
    EXPECT_EQ(pocket_grow_in_place(v, ET_NESTED, 1, 4), 1);
    EXPECT_EQ(pocket_block_words(v), 8u);
    EXPECT_EQ(pw(v)[6] | pw(v)[7], 0u);
    EXPECT_EQ(pw(v)[8], 1u);  // what remains of the 3-word run
}

TEST_F(Heap, SwitchingSwapsRootAreasAndAddressesKnowTheirHeap) {
    word* a = record(5);
    root_slot(70) = 12345;
    static word aux[256];
    int old = heap_switch(5);
    EXPECT_EQ(old, WORKSPACE_HEAP);
    heap_attach_block(aux, 200);
    EXPECT_EQ(root_slot(70), 0u);
    word* b = record(7);
    EXPECT_EQ(b, aux);
    EXPECT_EQ(heap_of_address(b), 5);
    EXPECT_EQ(heap_of_address(a), WORKSPACE_HEAP);
    EXPECT_EQ(heap_of_address(&root_slot(3)), 5);
    // An auxiliary heap that runs out is a system error.
    int code = setjmp(sys_jb);
    if (code == 0) {
        system_error_hook = sys_hook;
        getspace(500);
        ADD_FAILURE() << "no system error";
    } else {
        EXPECT_EQ(code, 196);
    }
    heap_switch(WORKSPACE_HEAP);
    EXPECT_EQ(root_slot(70), 12345u);
    heap_switch(5);
    heap_detach();
    heap_switch(WORKSPACE_HEAP);
    EXPECT_EQ(heap_of_address(aux + 3), 63);
    code = setjmp(sys_jb);
    if (code == 0) {
        system_error_hook = sys_hook;
        heap_switch(16);
        ADD_FAILURE() << "no system error";
    } else {
        EXPECT_EQ(code, 86);
    }
    root_slot(70) = 0;
}

TEST_F(Heap, PendingInterruptIsTakenOnlyWhereAllowed) {
    record(3);
    int pending = 1;
    int* saved = weak_interrupt_pending_flag;
    weak_interrupt_pending_flag = &pending;
    interrupts_allowed = 1;
    EXPECT_SIGNAL(ERR_INTERRUPT, getspace(3));
    EXPECT_EQ(pending, 0);
    // A reserved-block update must not be abandoned half-way.
    pending = 1;
    word* r = block_without_interrupt(8);
    heap_free_block(r);
    g_heap.rover = r;
    g_alloc_no_interrupt++;
    word* again = getspace(8);
    g_alloc_no_interrupt--;
    EXPECT_EQ(again, r);
    EXPECT_EQ(pending, 1);
    weak_interrupt_pending_flag = saved;
}

TEST_F(Heap, RoverOnlyBlocksNeverSearchSignalOrRelocate) {
    // a free block at the rover serves, and the rover moves past it
    word* r = block_without_interrupt(8);
    heap_free_block(r);
    g_heap.rover = r;
    EXPECT_EQ(getspace_at_rover(4), r);
    EXPECT_EQ(g_heap.rover, r + 4);
    // a pending interrupt is left for the caller's own check
    int pending = 1;
    int* saved = weak_interrupt_pending_flag;
    weak_interrupt_pending_flag = &pending;
    interrupts_allowed = 1;
    EXPECT_EQ(getspace_at_rover(4), r + 4);
    EXPECT_EQ(pending, 1);
    weak_interrupt_pending_flag = saved;
    // a rover on a block in use or too small gives nothing, however much is free elsewhere
    word* used = record(5);
    g_heap.rover = used;
    EXPECT_EQ(getspace_at_rover(4), nullptr);
    word* small = block_without_interrupt(3);
    record(3);  // a wall behind it
    heap_free_block(small);
    g_heap.rover = small;
    EXPECT_EQ(getspace_at_rover(4), nullptr);
    EXPECT_EQ(g_heap.rover, small);
    // the debug relocation countdown always takes the searching road
    heap_free_block(r);
    g_heap.rover = r;
    g_debug_flags |= DBG_RELOCATE_COUNTDOWN;
    EXPECT_EQ(getspace_at_rover(4), nullptr);
    g_debug_flags = 0;
    // a scalar made there is a counted rank-0 pocket of its type
    pocket* s = scalar_pocket_at_rover(ET_FLOAT64);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(reinterpret_cast<word*>(s), r);
    EXPECT_EQ(s->ref_count, 1u);
    EXPECT_EQ(pocket_type(s), unsigned(ET_FLOAT64));
    EXPECT_EQ(pocket_rank(s), 0u);
    EXPECT_EQ(pocket_kind_of(s), unsigned(KIND_SIMPLE_ARRAY));
}

// ------------------------------------------------------------ I-beams

pocket* int_vector_n(const int32_t* v, int n) {
    pocket* p = pocket_alloc(ET_INT32, 1, uint64_t(n));
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int i = 0; i < n; i++) d[i] = v[i];
    return p;
}
pocket* int_vector(std::initializer_list<int32_t> v) { return int_vector_n(v.begin(), int(v.size())); }

double stat(int code) {
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(int_vector({code}));
    workspace_statistics();
    double r = static_cast<double*>(pocket_data(as_pocket(Rslt.pocket)))[0];
    release_slot(&Rslt.pocket);
    return r;
}

TEST_F(Heap, WorkspaceStatisticsReadAndSet) {
    record(10);
    record(20);
    heap_free_block(record(5));
    Rarg.pocket = as_word(int_vector({0, 1, 9, 10, 13, 16, 7}));
    workspace_statistics();
    pocket* r = as_pocket(Rslt.pocket);
    ASSERT_EQ(pocket_type(r), unsigned(ET_FLOAT64));
    ASSERT_EQ(r->w[0], 7u);
    double* s = static_cast<double*>(pocket_data(r));
    EXPECT_EQ(s[0] + s[1], double(g_maxws));
    uint64_t f, u;
    heap_block_counts(&f, &u);
    EXPECT_EQ(s[2] + s[3], double(chain_blocks()));
    EXPECT_EQ(s[4], double((g_heap.end - g_heap.start) * 8));
    EXPECT_EQ(s[5], double(g_maxws));
    EXPECT_EQ(s[6], -1);
    release_slot(&Rslt.pocket);

    // Dyadic: set limits; values out of range are refused.
    double size = stat(13);
    Larg.pocket = as_word(int_vector({0}));
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(int_vector({2, 3}));
    workspace_statistics();
    EXPECT_EQ(as_pocket(Rslt.pocket), shared_empty_numeric());
    EXPECT_EQ(g_compaction_count, 0u);
    release_slot(&Rslt.pocket);
    struct { int32_t l[2]; int ln; int32_t r[3]; int rn; uint32_t err; } bad[] = {
        {{int32_t(size) - 8}, 1, {16}, 1, ERR_DOMAIN},   // below the heap size
        {{-1}, 1, {16}, 1, ERR_LIMIT},
        {{1}, 1, {2}, 1, ERR_DOMAIN},
        {{0}, 1, {7}, 1, ERR_DOMAIN},
        {{0, 0}, 2, {2, 3, 5}, 3, ERR_LENGTH},
    };
    for (auto& c : bad) {
        release_slot(&Larg.pocket);
        release_slot(&Rarg.pocket);
        Larg.pocket = as_word(int_vector_n(c.l, c.ln));
        Rarg.pocket = as_word(int_vector_n(c.r, c.rn));
        EXPECT_SIGNAL(c.err, workspace_statistics());
    }
    release_slot(&Larg.pocket);
    release_slot(&Rarg.pocket);
    Larg.pocket = as_word(int_vector({int32_t(size) + 4096}));
    Rarg.pocket = as_word(int_vector({16}));
    workspace_statistics();
    release_slot(&Rslt.pocket);
    release_slot(&Larg.pocket);
    EXPECT_EQ(stat(16), size + 4096);
    root_slot(RS_WS_UPPER) = 0;

    pocket* m = pocket_alloc(ET_INT32, 2, 1);
    m->w[1] = 1;
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(m);
    EXPECT_SIGNAL(ERR_RANK, workspace_statistics());
    release_slot(&Rarg.pocket);
}

TEST_F(Heap, CompactToShrinksTheCommittedHeapToLiveDataAndMargin) {
    for (int i = 0; i < 200; i++) heap_free_block(record(50));
    record(3);
    Rarg.pocket = as_word(int_vector({800}));
    result_wanted = 1;
    workspace_compact_to();
    double size = static_cast<double*>(pocket_data(as_pocket(Rslt.pocket)))[0];
    EXPECT_EQ(size, double((g_heap.end - g_heap.start) * 8));
    EXPECT_LT(size, 2000.0);  // a few live blocks plus the 800-byte margin
    release_slot(&Rslt.pocket);
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(int_vector({-1}));
    EXPECT_SIGNAL(ERR_DOMAIN, workspace_compact_to());
    release_slot(&Rarg.pocket);
    Rarg.pocket = as_word(int_vector({1, 2}));
    EXPECT_SIGNAL(ERR_LENGTH, workspace_compact_to());
    release_slot(&Rarg.pocket);
}

}  // namespace

namespace {

TEST_F(Heap, ASessionObjectExistsOnlyWhereASessionIsAllowed) {
    int saved_console = console_session_flag;
    uint32_t saved_host = host_flags;
    session_object_number_hook = [] { return 3; };
    struct { int console; uint32_t host; int expect; } cases[] = {
        {0, 0, 0}, {1, 0, 139}, {0, HOST_RUNTIME, 139},
    };
    for (auto& c : cases) {
        console_session_flag = c.console;
        host_flags = c.host;
        EXPECT_EQ(heap_check_guarded(), c.expect);
    }
    session_object_number_hook = [] { return 0; };
    EXPECT_EQ(heap_check_guarded(), 0) << "no session object: nothing to check";
    session_object_number_hook = nullptr;
    console_session_flag = saved_console;
    host_flags = saved_host;
}

}  // namespace

}  // namespace heap_test
