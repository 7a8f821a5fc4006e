// Compaction, collection, the pocket walk, the pre-compaction pass, the debug
// relocation and the heap check, on small hand-built heaps.
#include <gtest/gtest.h>
#include <csetjmp>
#include <cstring>
#include <vector>
#include "heap.h"
#include "heap_poison.h"
#include "root.h"
#include "error.h"
#include "accessor.h"
#include "constants.h"
#include "names.h"
#include "si.h"
#include "ref_pocket.h"
#include "test_support.h"

namespace compact_test {

namespace {


using test_support::sys_jb;
using test_support::sys_hook;

// The heap check under a recovery point: 0 when it passed.
int checked() {
    int code = setjmp(sys_jb);
    if (code) return code;
    system_error_hook = sys_hook;
    heap_check_all(1);
    system_error_hook = nullptr;
    return 0;
}

pocket* int_vector(int n, int first) {
    pocket* p = pocket_alloc(ET_INT32, 1, uint64_t(n));
    for (int i = 0; i < n; i++) static_cast<int32_t*>(pocket_data(p))[i] = first + i;
    return p;
}

pocket* nested(int n) { return pocket_alloc(ET_NESTED, 1, uint64_t(n)); }
word& item(pocket* p, int i) { return static_cast<word*>(pocket_data(p))[i]; }
void set_item(pocket* p, int i, pocket* v) { item(p, i) = as_word(add_ref(v)); }

// A free hole of n words (n >= 3).
void hole(uint64_t n) {
    word* b = getspace(n);
    b[1] = 0;
    b[2] = KIND_CODE_BODY;
    heap_free_block(b);
}

class Compact : public ::testing::Test {
protected:
    void SetUp() override {
        if (g_maxws < (uint64_t(64) << 20)) g_maxws = uint64_t(64) << 20;
        if (g_heap.current != WORKSPACE_HEAP) heap_switch(WORKSPACE_HEAP);
        g_temps_head = nullptr;
        g_temps_base_mark = nullptr;
        g_debug_flags = 0;
        startup_finished = 0;
        heap_init();
        root_slot(RS_WS_UPPER) = root_slot(RS_WS_LOWER) = 0;
        g_root[RW_EMPTY_NUM] = as_word(pocket_alloc(ET_INT8, 1, 0));
        // A state-indicator base frame.
        word* f = getspace(4);
        f[1] = 1;
        f[2] = 0x0005;
        f[3] = 0;
        si_head = reinterpret_cast<word>(f);
        si_frame_count = 1;
    }
    void TearDown() override {
        g_debug_flags = 0;
        memset(&g_root[RW_REGISTERS], 0, 33 * 8);
        g_temps_head = nullptr;
        for (int k = 60; k <= 78; k++) root_slot(k) = 0;
    }
};

TEST_F(Compact, SlidesDownAndRewritesEveryKindOfReference) {
    hole(7);
    pocket* a = int_vector(5, 1);
    root_slot(65) = as_word(a);
    hole(9);
    pocket* n = nested(3);
    root_slot(66) = as_word(n);
    hole(3);
    pocket* b = int_vector(4, 100);
    set_item(n, 0, a);   // points down
    set_item(n, 1, b);   // points up
    set_item(n, 2, n);   // points at itself
    root_slot(67) = as_word(b);
    hole(11);
    // A record whose own flags use the bits a compaction uses for padding.
    word* rec = getspace(5);
    rec[1] = 1;
    rec[2] = KIND_NOREF_11 | 0x60000;
    rec[3] = 0xABC;
    root_slot(68) = reinterpret_cast<word>(rec);
    hole(5);
    // Registers and a temporaries node with cursors and accessors.
    Rarg.pocket = as_word(add_ref(a));
    Rarg.cursor = reinterpret_cast<word>(static_cast<int32_t*>(pocket_data(a)) + 2);
    accessor ra{};
    ra.target_type = ET_INT32;
    ra.data = static_cast<uint8_t*>(pocket_data(a));
    ra.cursor = ra.data + 12;
    Rarg.accessor = reinterpret_cast<word>(&ra);
    accessor na{};
    na.target_type = ET_NESTED;
    na.value.item = as_word(b);  // uncounted: the current item
    na.data = static_cast<uint8_t*>(pocket_data(n));
    na.cursor = na.data + 16;
    Larg.pocket = as_word(add_ref(n));
    Larg.accessor = reinterpret_cast<word>(&na);
    temps_node t;
    temps_push(&t, add_ref(b));
    t.cursor = reinterpret_cast<word>(static_cast<int32_t*>(pocket_data(b)) + 3);
    ASSERT_EQ(checked(), 0);

    uint64_t counts[3] = {a->ref_count, n->ref_count, b->ref_count};
    compact(0, -1);

    pocket* a2 = as_pocket(root_slot(65));
    pocket* n2 = as_pocket(root_slot(66));
    pocket* b2 = as_pocket(root_slot(67));
    EXPECT_LT(pw(a2), pw(a));
    EXPECT_LT(pw(n2), pw(n));
    EXPECT_LT(pw(b2), pw(b));
    EXPECT_EQ(a2->ref_count, counts[0]);
    EXPECT_EQ(n2->ref_count, counts[1]);
    EXPECT_EQ(b2->ref_count, counts[2]);
    EXPECT_EQ(item(n2, 0), as_word(a2));
    EXPECT_EQ(item(n2, 1), as_word(b2));
    EXPECT_EQ(item(n2, 2), as_word(n2));
    EXPECT_EQ(static_cast<int32_t*>(pocket_data(b2))[3], 103);
    EXPECT_EQ(Rarg.pocket, as_word(a2));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(Rarg.cursor), 3);
    EXPECT_EQ(*reinterpret_cast<int32_t*>(ra.cursor), 4);
    EXPECT_EQ(ra.data, static_cast<uint8_t*>(pocket_data(a2)));
    EXPECT_EQ(na.value.item, as_word(b2));
    EXPECT_EQ(reinterpret_cast<word*>(na.cursor), &item(n2, 2));
    EXPECT_EQ(t.pocket, as_word(b2));
    EXPECT_EQ(*reinterpret_cast<int32_t*>(t.cursor), 103);
    word* rec2 = reinterpret_cast<word*>(root_slot(68));
    EXPECT_EQ(rec2[2], KIND_NOREF_11 | 0x60000u);
    EXPECT_EQ(rec2[3], 0xABCu);
    // One free block from the new top to the end.
    EXPECT_EQ(g_heap.rover, g_heap.lowest_free);
    EXPECT_EQ(*g_heap.rover + uint64_t(g_heap.rover - g_heap.start), uint64_t(g_heap.end - g_heap.start));
    EXPECT_EQ(checked(), 0);

    // With nothing left to slide, nothing moves.
    compact(0, -1);
    EXPECT_EQ(root_slot(65), as_word(a2));
    EXPECT_EQ(root_slot(66), as_word(n2));
    EXPECT_EQ(Rarg.cursor, reinterpret_cast<word>(static_cast<int32_t*>(pocket_data(a2)) + 2));
    temps_pop(&t);
    _relpref(&t.pocket);
}

// A decf_dpd vector placed so that its data word is odd: the compaction
// gives it one word of padding; without room for that it leaves the heap
// exactly as it was and WS FULL follows.
pocket* misaligned_decf(int n) {
    word* probe = g_heap.rover;
    uint64_t data_word = (reinterpret_cast<uintptr_t>(probe) >> 3) + 4;
    if (data_word % 2 == 0) {
        word* f = getspace(3);  // shift the next block by 3 words
        f[1] = 1;
        f[2] = KIND_CODE_BODY;
        root_slot(70) = reinterpret_cast<word>(f);
    }
    uint64_t size = 4 + 2 * uint64_t(n);
    word* b = getspace(size);
    b[1] = 1;
    b[2] = (ET_DECF_DPD << 8) | (1 << 4) | KIND_SIMPLE_ARRAY | FLAG_SQUEEZED;
    b[3] = uint64_t(n);
    for (int i = 0; i < 2 * n; i++) b[4 + i] = 0x1111 * uint64_t(i + 1);
    return reinterpret_cast<pocket*>(b);
}

TEST_F(Compact, FullCompactionAlignsDataOrLeavesTheHeapIntact) {
    pocket* d = misaligned_decf(3);
    root_slot(71) = as_word(d);
    ASSERT_NE(reinterpret_cast<uintptr_t>(pocket_data(d)) % 16, 0u);
    pocket* after = int_vector(3, 7);
    root_slot(72) = as_word(after);
    // Fill the heap to its end and forbid growth: no room for the padding.
    uint64_t tail = uint64_t(g_heap.end - g_heap.rover);
    if (tail >= 3) {
        word* f = getspace(tail);
        f[1] = 1;
        f[2] = KIND_CODE_BODY;
        root_slot(73) = reinterpret_cast<word>(f);
    } else if (tail) {
        g_heap.rover[0] = 0;  // trim a word or two off the end
        g_heap.end = g_heap.rover;
    }
    root_slot(RS_WS_UPPER) = uint64_t(g_heap.end - g_heap.start) * 8;
    std::vector<word> image(g_heap.start, g_heap.end + 1);
    EXPECT_SIGNAL(ERR_WS_FULL, compact(-1, 0));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), g_heap.start));
    EXPECT_EQ(checked(), 0);

    // With room to grow, the data land on 16 bytes behind a one-word block.
    root_slot(RS_WS_UPPER) = 0;
    compact(-1, 0);
    pocket* d2 = as_pocket(root_slot(71));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(pocket_data(d2)) % 16, 0u);
    EXPECT_EQ(pw(d2)[-1], 1u);
    EXPECT_EQ(pw(d2)[9], 0x6666u);
    EXPECT_EQ(static_cast<int32_t*>(pocket_data(as_pocket(root_slot(72))))[2], 9);
    EXPECT_EQ(checked(), 0);
}

// Decimal vectors that each need a word of padding, lying after the last free
// block of a heap that ends in a pocket: the padding outgrows the free space
// behind them, so the blocks must first be lifted clear or they overlap.
TEST_F(Compact, FullCompactionPadsPocketsAfterTheLastFreeBlock) {
    hole(4);
    for (int i = 0; i < 6; i++) {
        bool odd_data = ((reinterpret_cast<uintptr_t>(g_heap.rover) >> 3) + 4) % 2;
        if (odd_data != (i % 2 == 0)) {  // misaligned, aligned, misaligned ...
            word* f = getspace(3);
            f[1] = 1;
            f[2] = KIND_CODE_BODY;
            root_slot(60 + i) = reinterpret_cast<word>(f);
        }
        word* b = getspace(6);
        b[1] = 1;
        b[2] = (ET_DECF_DPD << 8) | (1 << 4) | KIND_SIMPLE_ARRAY | FLAG_SQUEEZED;
        b[3] = 1;
        b[4] = 0x100 + uint64_t(i), b[5] = 0x200 + uint64_t(i);
        root_slot(66 + i) = reinterpret_cast<word>(b);
    }
    word* f = getspace(uint64_t(g_heap.end - g_heap.rover));
    f[1] = 1;
    f[2] = KIND_CODE_BODY;
    root_slot(72) = reinterpret_cast<word>(f);
    ASSERT_EQ(checked(), 0);
    compact(-1, 0);
    for (int i = 0; i < 6; i++) {
        pocket* d = as_pocket(root_slot(66 + i));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pocket_data(d)) % 16, 0u) << i;
        EXPECT_EQ(d->w[1], 0x100u + uint64_t(i)) << i;
        EXPECT_EQ(d->w[2], 0x200u + uint64_t(i)) << i;
    }
    EXPECT_EQ(checked(), 0);
}

TEST_F(Compact, SlidingKeepsDecimalDataAligned) {
    for (int odd = 3; odd <= 4; odd++) {
        hole(uint64_t(odd));
        pocket* d = pocket_alloc(ET_DECF_DPD, 1, 2);
        for (int i = 0; i < 4; i++) static_cast<word*>(pocket_data(d))[i] = 40 + i;
        root_slot(65 + odd) = as_word(d);
    }
    compact(0, -1);
    for (int odd = 3; odd <= 4; odd++) {
        pocket* d = as_pocket(root_slot(65 + odd));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(pocket_data(d)) % 16, 0u);
        EXPECT_EQ(static_cast<word*>(pocket_data(d))[3], 43u);
    }
    EXPECT_EQ(checked(), 0);
}

TEST_F(Compact, CollectionFreesUnreachableCyclesOnly) {
    pocket* x = nested(1);
    pocket* y = nested(1);
    set_item(x, 0, y);
    set_item(y, 0, x);
    // Each has one count from the other after its own is dropped.
    x->ref_count--;
    y->ref_count--;
    Larg.pocket = as_word(add_ref(x));
    heap_collect();
    EXPECT_LT(int64_t(pw(x)[0]), 0);
    EXPECT_LT(int64_t(pw(y)[0]), 0);
    EXPECT_EQ(collect_count(), 0u);
    release_register(Larg);
    EXPECT_EQ(collect_count(), 2u);
    EXPECT_EQ(x->ref_count, 1u);  // counting frees nothing and leaves no mark
    heap_collect();
    EXPECT_GT(int64_t(pw(x)[0]), 0);
    EXPECT_GT(int64_t(pw(y)[0]), 0);
    EXPECT_EQ(checked(), 0);

    // An unreachable instance whose destructor must run is queued on the
    // destructor queue, with what it reaches; a class in the same state goes.
    for (uint64_t cls : {uint64_t(0), NSF_CLASS}) {
        word* ns = getspace(NS_WORDS);
        memset(ns + 1, 0, (NS_WORDS - 1) * 8);
        ns[2] = NS_RECORD_FLAGS;
        ns[NS_COUNT] = 8;
        ns[NS_FLAGS] = NSF_NEEDS_DESTRUCTOR | cls;
        pocket* v = nested(1);
        ns[NS_TREE] = as_word(v);                  // the array's own count
        item(v, 0) = reinterpret_cast<word>(ns);   // and back: a cycle
        ns[1] = 1;
        heap_collect();
        if (cls) {
            EXPECT_GT(int64_t(ns[0]), 0);
            EXPECT_GT(int64_t(pw(v)[0]), 0);
            EXPECT_EQ(root_slot(RS_DESTRUCTOR_QUEUE), 0u);
            continue;
        }
        EXPECT_EQ(root_slot(RS_DESTRUCTOR_QUEUE), reinterpret_cast<word>(ns));
        EXPECT_LT(int64_t(pw(v)[0]), 0);
        EXPECT_EQ(ns[1], 2u);
        EXPECT_TRUE(ns[NS_FLAGS] & NSF_DESTRUCTOR_QUEUED);
        EXPECT_EQ(checked(), 0);
        heap_collect();  // queued once only
        EXPECT_EQ(ns[1], 2u);
        EXPECT_EQ(ns[NS_QUEUE_LINK], 0u);
        root_slot(RS_DESTRUCTOR_QUEUE) = 0;
        ns[1] = 1;
        item(v, 0) = 0;
        release_slot(&ns[NS_TREE]);
        heap_free_block(ns);
    }
}

TEST_F(Compact, PocketWalkVisitsEachPocketOnceAndRestoresEverything) {
    pocket* p[4];
    for (auto& q : p) q = nested(2);
    for (int i = 0; i < 4; i++) {
        set_item(p[i], 0, p[(i + 1) % 4]);
        set_item(p[i], 1, p[(i + 2) % 4]);
    }
    root_slot(60) = as_word(p[0]);
    heap_poison_hold();  // the image takes in the free space too
    std::vector<word> image(g_heap.start, g_heap.end + 1);
    static int seen[4];
    static pocket** table;
    table = p;
    memset(seen, 0, sizeof seen);
    word visited = pocket_walk(p[0], [](pocket* q, void*) -> word {
        for (int i = 0; i < 4; i++)
            if (q == table[i]) seen[i]++;
        return 1;
    }, 0, nullptr);
    EXPECT_EQ(visited, 4u);
    for (int s : seen) EXPECT_EQ(s, 1);
    EXPECT_TRUE(std::equal(image.begin(), image.end(), g_heap.start));
    // A word tagged with 2 is passed by once and the tag is gone.
    item(p[0], 0) |= 2;
    memset(seen, 0, sizeof seen);
    visited = pocket_walk(p[0], [](pocket* q, void*) -> word {
        for (int i = 0; i < 4; i++)
            if (q == table[i]) seen[i]++;
        return 1;
    }, 0, nullptr);
    EXPECT_EQ(visited, 4u);  // p1 is still reached through p3
    EXPECT_EQ(item(p[0], 0), as_word(p[1]));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), g_heap.start));
    heap_poison_release();
}

TEST_F(Compact, PrecompactPassKeepsTheTypeOfHeldArrays) {
    pocket* in_temps = pocket_alloc(ET_FLOAT64, 1, 2);
    pocket* in_frame = pocket_alloc(ET_FLOAT64, 1, 2);
    pocket* loose = pocket_alloc(ET_FLOAT64, 1, 2);
    pocket* dead = pocket_alloc(ET_FLOAT64, 1, 2);
    root_slot(61) = as_word(loose);
    temps_node t;
    temps_push(&t, in_temps);
    t.cursor = reinterpret_cast<word>(pocket_data(in_temps));
    // An evaluation frame (class 2) holding an argument.
    word* f = getspace(8);
    memset(f + 1, 0, 7 * 8);
    f[1] = 1;
    f[2] = 0x2005;
    f[3] = si_head;
    f[4] = as_word(in_frame);
    si_head = reinterpret_cast<word>(f);
    dead->ref_count = 0;
    precompact_pass();
    EXPECT_FALSE(in_temps->flags & (FLAG_SQUEEZED | FLAG_HELD));
    EXPECT_FALSE(in_frame->flags & (FLAG_SQUEEZED | FLAG_HELD));
    EXPECT_TRUE(loose->flags & FLAG_SQUEEZED);
    EXPECT_GT(int64_t(pw(dead)[0]), 0);
    si_head = f[3];
    temps_pop(&t);
}

TEST_F(Compact, RelocationMovesEveryPocketAndEveryPointerFollows) {
    pocket* a = int_vector(6, 1);
    root_slot(65) = as_word(a);
    pocket* n = nested(2);
    set_item(n, 0, a);
    set_item(n, 1, n);
    root_slot(66) = as_word(n);
    Rarg.pocket = as_word(add_ref(a));
    Rarg.cursor = reinterpret_cast<word>(static_cast<int32_t*>(pocket_data(a)) + 4);
    pocket* e = shared_empty_numeric();
    word* first = pw(e) + pocket_block_words(e);
    uint64_t moved_up = 0, moved_down = 0;
    for (int step = 0; step < 40; step++) {
        word old_a = root_slot(65), old_n = root_slot(66), old_f = si_head;
        relocation_test();
        pocket* a2 = as_pocket(root_slot(65));
        pocket* n2 = as_pocket(root_slot(66));
        // Every pocket above the empty vector moved (the frame too).
        ASSERT_NE(root_slot(65), old_a) << step;
        ASSERT_NE(root_slot(66), old_n) << step;
        ASSERT_NE(si_head, old_f) << step;
        (root_slot(65) > old_a ? moved_up : moved_down)++;
        ASSERT_EQ(item(n2, 0), as_word(a2));
        ASSERT_EQ(item(n2, 1), as_word(n2));
        ASSERT_EQ(*reinterpret_cast<int32_t*>(Rarg.cursor), 5);
        ASSERT_GE(pw(a2), first);
        ASSERT_EQ(checked(), 0) << step;
    }
    EXPECT_GT(moved_up, 0u);
    EXPECT_GT(moved_down, 0u);

    // The allocation countdown runs it before every allocation.
    // A block freed with the rover on it, right behind another free block:
    // the reservation must still be where the next allocation looks.
    hole(5);
    word* r = getspace(9);
    r[1] = 0;
    r[2] = KIND_CODE_BODY;
    heap_free_block(r);
    g_heap.rover = r;
    g_debug_flags = DBG_RELOCATE_COUNTDOWN;
    g_alloc_countdown = 0;
    int code = setjmp(sys_jb);
    if (code == 0) {
        system_error_hook = sys_hook;
        for (int i = 0; i < 50; i++) {
            pocket* v = int_vector(i % 7 + 1, i);
            release_slot(&root_slot(67));
            root_slot(67) = as_word(v);
        }
        system_error_hook = nullptr;
    }
    g_debug_flags = 0;
    EXPECT_EQ(code, 0);
    EXPECT_EQ(static_cast<int32_t*>(pocket_data(as_pocket(root_slot(67))))[0], 49);
    EXPECT_EQ(checked(), 0);
}

TEST_F(Compact, HeapCheckReportsBrokenCountsAndReferences) {
    pocket* a = int_vector(3, 0);
    root_slot(60) = as_word(a);
    EXPECT_EQ(heap_check_guarded(), 0);
    a->ref_count++;
    EXPECT_EQ(heap_check_guarded(), 4);
    a->ref_count--;
    root_slot(61) = as_word(a) + 8;  // into the middle of a block
    EXPECT_EQ(heap_check_guarded(), 63);
    // A stale pointer whose would-be flags word is data with the top bit set:
    // caught, and the data are left alone.
    pocket* fv = pocket_alloc(ET_FLOAT64, 1, 2);
    fv->flags |= FLAG_NO_SQUEEZE;
    static_cast<word*>(pocket_data(fv))[0] = 0xBFF0000000000001ULL;
    root_slot(64) = as_word(fv);
    root_slot(61) = as_word(fv) + 16;
    EXPECT_EQ(heap_check_guarded(), 63);
    EXPECT_EQ(static_cast<word*>(pocket_data(fv))[0], 0xBFF0000000000001ULL);
    root_slot(61) = 0;
    a->flags |= FLAG_HELD;
    EXPECT_EQ(heap_check_guarded(), 1);
    a->flags &= ~FLAG_HELD;
    EXPECT_EQ(heap_check_guarded(), 0);  // the marks of the failed runs are gone

    // A frame linked past the push code.
    word* f = getspace(4);
    f[1] = 1;
    f[2] = 0x5005;
    f[3] = si_head;
    si_head = reinterpret_cast<word>(f);
    EXPECT_EQ(heap_check_guarded(), 87);
    si_frame_count++;
    EXPECT_EQ(heap_check_guarded(), 0);

    // The shared-constant tree out of order: 5 with 3 on its right.
    auto node = [](int v) {
        word* n = getspace(6);
        n[1] = 1;
        n[2] = CONST_NODE_FLAGS;
        n[3] = n[4] = 0;
        pocket* s = pocket_alloc(ET_INT32, 0, 1);
        *static_cast<int32_t*>(pocket_data(s)) = v;
        s->flags |= FLAG_NO_SQUEEZE;
        n[5] = as_word(s);  // the count it was made with
        return n;
    };
    word* header = node(0);
    header[2] = CONST_HEADER_FLAGS;
    root_slot(RS_CONST_TREE) = reinterpret_cast<word>(header);
    word* top = node(5);
    header[3] = reinterpret_cast<word>(top);
    top[4] = reinterpret_cast<word>(node(3));
    EXPECT_EQ(heap_check_guarded(), 169);
    *static_cast<int32_t*>(pocket_data(as_pocket(pw(as_pocket(top[4]))[5]))) = 7;
    EXPECT_EQ(heap_check_guarded(), 0);
    root_slot(RS_CONST_TREE) = 0;
}

}  // namespace


// An internal record comes zeroed with its flags' third byte set: a property
// definition's words 9 to 12 are then references, which a compaction moves
// with their pockets and the heap check counts.
TEST_F(Compact, RecordsFromTheRecordAllocatorKeepTheirReferencesThroughACompaction) {
    pocket* r = alloc_ref_pocket(8, 3);
    EXPECT_EQ(pocket_kind_of(r), KIND_PLACEHOLDER);
    EXPECT_EQ((r->flags >> 4) & 0xFFF, 3u);
    EXPECT_EQ((r->flags >> 16) & 0xFF, 1u);
    EXPECT_EQ(r->ref_count, 1u);
    for (int i = 3; i < 8; i++) EXPECT_EQ(pword(r, i), 0u) << i;
    root_slot(64) = as_word(r);
    hole(7);
    pocket* v = int_vector(3, 40);
    root_slot(65) = as_word(v);
    hole(5);
    pocket* def = alloc_ref_pocket(13, 12);
    for (int i = 9; i <= 12; i++) pword(def, i) = as_word(add_ref(v));
    root_slot(66) = as_word(def);
    ASSERT_EQ(checked(), 0);
    compact(0, -1);
    pocket* v2 = as_pocket(root_slot(65));
    pocket* def2 = as_pocket(root_slot(66));
    EXPECT_LT(pw(v2), pw(v));
    for (int i = 9; i <= 12; i++) EXPECT_EQ(pword(def2, i), as_word(v2)) << i;
    EXPECT_EQ(v2->ref_count, 5u);
    EXPECT_EQ(checked(), 0);
}

}  // namespace compact_test
