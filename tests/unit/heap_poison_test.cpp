// The address-sanitizer build poisons the heap's free space: a stray access
// from a pocket into it is reported, while allocation, resizing, compaction,
// relocation and detaching leave every pocket readable. Skipped elsewhere.
#include <gtest/gtest.h>
#include <cstring>
#include "heap.h"
#include "heap_poison.h"
#include "root.h"
#include "test_support.h"

namespace heap_poison_test {

namespace {
using test_support::fresh_workspace;

#ifdef HEAP_POISONING
constexpr bool poisoning = true;
bool poisoned(const word* w) { return __asan_address_is_poisoned(w); }
bool readable(const word* p, uint64_t words) { return __asan_region_is_poisoned(const_cast<word*>(p), words * 8) == nullptr; }
#else
constexpr bool poisoning = false;
bool poisoned(const word*) { return false; }
bool readable(const word*, uint64_t) { return true; }
#endif

word* record(uint64_t n) {
    word* b = getspace(n);
    b[1] = 1;
    b[2] = KIND_CODE_BODY;
    return b;
}

// Every pocket is readable whole. With free_too (right after a pass that
// poisons afresh) every free block is readable at its header only.
void expect_chain_poisoning(bool free_too) {
    for (word* p = g_heap.start; *p;) {
        int64_t s = int64_t(*p);
        uint64_t n = uint64_t(s < 0 ? -s : s);
        if (s < 0) {
            EXPECT_TRUE(readable(p, n)) << "pocket at word " << (p - g_heap.start);
        } else if (free_too) {
            EXPECT_FALSE(poisoned(p)) << "free header at word " << (p - g_heap.start);
            if (n > 1) {
                EXPECT_TRUE(poisoned(p + 1)) << "free block at word " << (p - g_heap.start);
                EXPECT_TRUE(poisoned(p + n - 1)) << "free block at word " << (p - g_heap.start);
            }
        }
        p += n;
    }
}

class HeapPoison : public testing::Test {
protected:
    void SetUp() override {
        if (!poisoning) GTEST_SKIP() << "no address sanitizer in this build";
        fresh_workspace();
    }
};

TEST_F(HeapPoison, StrayAccessesIntoFreeSpaceAreReported) {
    word* a = record(4);
    ASSERT_GT(int64_t(a[4]), 2);  // free space follows
    word* b = record(6);
    record(3);
    heap_free_block(b);
    EXPECT_DEATH({ volatile word x = a[5]; (void)x; }, "use-after-poison");  // read past a pocket
    EXPECT_DEATH({ volatile word* d = b + 3; *d = 1; }, "use-after-poison");  // write into a freed one
    EXPECT_DEATH({ char t[64]; memcpy(t, a + 2, 32); volatile char c = t[31]; (void)c; }, "use-after-poison");  // a copy running on
}

TEST_F(HeapPoison, PocketsStayReadableThroughEveryHeapOperation) {
    word* keep[6];
    for (int i = 0; i < 6; i++) keep[i] = record(3 + uint64_t(i));
    heap_free_block(keep[1]);
    heap_free_block(keep[3]);
    // reuse of a freed block, split and whole
    record(2 + 1);
    record(6);
    // an aligned array and a resize in place, then one that moves
    pocket* f = pocket_alloc(ET_FLOAT64, 1, 5);
    Rarg.pocket = as_word(pocket_alloc(ET_INT32, 1, 4));
    word* grown = pocket_resize(&Rarg.pocket, 3);
    memset(grown, 0, 3 * 8);
    record(3);
    word* appended = vector_append_words(&Rarg.pocket, 4);
    memset(appended, 0, 4 * 8);
    pocket* v = pocket_alloc(ET_NESTED, 1, 2);
    EXPECT_EQ(pocket_grow_in_place(v, ET_NESTED, 1, 5), 1);
    expect_chain_poisoning(false);

    // the compactor and the relocation switch move pockets and poison afresh
    release_slot(&Rarg.pocket);
    word slot = as_word(f);
    _relpref(&slot);
    compact(0, -1);
    expect_chain_poisoning(true);
    relocation_test();
    expect_chain_poisoning(true);
    // growth opens poisoned space at the end
    uint64_t added = heap_extend(1000, 0);
    EXPECT_GT(added, 0u);
    compact(0, 0);
    expect_chain_poisoning(true);
}

TEST_F(HeapPoison, ADetachedBlockGoesBackToItsOwnerReadable) {
    static word aux[256];
    heap_switch(5);
    heap_attach_block(aux, 200);
    word* b = record(7);
    EXPECT_TRUE(readable(b, 7));
    EXPECT_TRUE(poisoned(b + 8));
    heap_detach();
    heap_switch(WORKSPACE_HEAP);
    EXPECT_TRUE(readable(aux, 256));
}

}  // namespace

}  // namespace heap_poison_test
