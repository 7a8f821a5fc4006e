// Memory regions: reserving, committing and shrinking a range, the dump
// image header, and the extra dump segments as a reader finds them.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>
#include <sys/mman.h>
#include <unistd.h>
#include "heap.h"
#include "memregion.h"

namespace memregion_test {

namespace {

uint64_t page() { return uint64_t(sysconf(_SC_PAGESIZE)); }

// mincore needs a page-aligned address and sets the low bit of its byte when the page is in
// memory. A failed call, as on an unmapped range, also reads as false, so false alone does not
// show that the range is still reserved; the commit test pairs it with taken().
bool resident(const void* p) {
    unsigned char v = 0;
    return mincore(const_cast<void*>(p), page(), &v) == 0 && (v & 1);
}

// An address range is still ours when a mapping cannot be placed on it.
bool taken(void* p) {
    void* got = mmap(p, page(), PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (got == MAP_FAILED) return true;
    // A kernel that does not know MAP_FIXED_NOREPLACE takes the address as a hint and may place
    // the page elsewhere, so success at another address also means taken. The probe is unmapped
    // first so that it does not itself occupy the range for a later check.
    munmap(got, page());
    return got != p;
}

TEST(MemRegion, CommitToSmallerSizeReleasesPagesButKeepsTheRange) {
    memory_region r = {REGION_RESERVED};
    uint64_t pg = page();
    ASSERT_NE(region_reserve(&r, 16 * pg), nullptr);
    EXPECT_EQ(region_commit(&r, r.reserved + 1), nullptr);  // beyond the reservation
    ASSERT_EQ(region_commit(&r, 16 * pg), r.base);
    memset(r.base, 0xAB, 16 * pg);
    // One byte past the first page needs two pages: pages 0 and 1 stay, 2 to 15 are released. The
    // descriptor records pg + 1, the size asked for, and not the rounded one.
    ASSERT_EQ(region_commit(&r, pg + 1), r.base);
    EXPECT_EQ(r.committed, pg + 1);
    EXPECT_EQ(r.base[0], 0xAB);
    EXPECT_EQ(r.base[2 * pg - 1], 0xAB);  // the page holding the last byte stays
    for (uint64_t i = 2; i < 16; i++) {
        EXPECT_FALSE(resident(r.base + i * pg)) << i;
        EXPECT_TRUE(taken(r.base + i * pg)) << i;
    }
    ASSERT_EQ(region_commit(&r, 16 * pg), r.base);
    EXPECT_EQ(r.base[15 * pg], 0);  // released pages come back empty
    EXPECT_EQ(r.base[pg], 0xAB);
    region_reset(&r);
    EXPECT_EQ(r.kind, REGION_RESERVED);
    EXPECT_EQ(r.base, nullptr);
    EXPECT_EQ(r.reserved, 0u);
}

TEST(MemRegion, OneByteReservesOneGranule) {
    memory_region r = {REGION_RESERVED};
    ASSERT_NE(region_reserve(&r, 1), nullptr);
    EXPECT_EQ(r.reserved, r.granularity);
    EXPECT_EQ(r.reserved % r.page_size, 0u);
    unsigned char v;
    EXPECT_EQ(mincore(r.base, r.granularity, &v), 0);
    region_reset(&r);
    memory_region other = {7};  // a kind with no memory
    EXPECT_EQ(region_reserve(&other, 1), nullptr);
    EXPECT_EQ(region_alloc(&other, 64), nullptr);
}

// The preferred base serves while it is free; where it is taken the
// system places the range rather than the reservation failing.
TEST(MemRegion, PreferredBaseTakenOrFree) {
    memory_region a = {REGION_RESERVED};
    ASSERT_NE(region_reserve(&a, 16 * page()), nullptr);
    uint64_t kept = g_ws_baseaddr;
    g_ws_baseaddr = reinterpret_cast<uint64_t>(a.base);
    memory_region b = {REGION_RESERVED};
    void* got = region_reserve(&b, 16 * page());
    // The address is copied because region_reset nulls a.base, and c has to be compared with where
    // a was.
    uint8_t* at = a.base;
    region_reset(&a);
    memory_region c = {REGION_RESERVED};
    void* again = region_reserve(&c, 16 * page());
    g_ws_baseaddr = kept;
    EXPECT_NE(got, nullptr);
    EXPECT_NE(b.base, at);
    EXPECT_EQ(again, at);
    region_reset(&b);
    region_reset(&c);
}

TEST(MemRegion, AllocGivesAlignedUsableRangeRoundedDownToWords) {
    for (uint32_t kind : {REGION_HEAP_BLOCK, REGION_RESERVED}) {
        memory_region r = {kind};
        r.spare[0] = 9;
        uint8_t* p = static_cast<uint8_t*>(region_alloc(&r, 1003));
        ASSERT_NE(p, nullptr) << kind;
        EXPECT_EQ(uintptr_t(p) % 16, 0u);
        EXPECT_EQ(r.begin, p);
        // 1003 bytes are 125 whole 8-byte words and 3 bytes over, so end stops at 1000. The memset
        // still writes all 1003, since the memory behind the range covers the full request.
        EXPECT_EQ(r.end, p + 1000);
        memset(p, 1, 1003);
        EXPECT_EQ(region_reset(&r), 0);
        EXPECT_EQ(r.spare[0], 0u);
        EXPECT_EQ(r.kind, kind);
    }
}

TEST(MemRegion, LargestReservationIsRecorded) {
    memory_region r = {REGION_RESERVED};
    // Size 0 asks for as much as can be had. The result must be at least 4 MiB (4 << 20 bytes),
    // and the same figure is kept in g_region_largest_reservation.
    ASSERT_NE(region_reserve(&r, 0), nullptr);
    EXPECT_EQ(g_region_largest_reservation, r.reserved);
    EXPECT_GE(r.reserved, uint64_t(4) << 20);
    EXPECT_EQ(r.reserved % r.granularity, 0u);
    region_reset(&r);
}

TEST(MemRegion, RoundUp) {
    // Step 0 leaves the value alone, so nothing is divided by zero. Near the top the next multiple
    // of 4096 would be 2^64, which does not fit: UINT64_MAX - 4094 lies one above the last
    // multiple and comes back down to it instead of wrapping to 0. A caller therefore cannot count
    // on a result at or above the value.
    struct {
        uint64_t value, step, want;
    } cases[] = {
        {0, 8, 0}, {1, 8, 8}, {8, 8, 8}, {9, 8, 16}, {5, 0, 5}, {7, 1, 7},
        // no multiple at or above: the one below
        {UINT64_MAX, 4096, UINT64_MAX - 4095}, {UINT64_MAX - 4094, 4096, UINT64_MAX - 4095},
        {UINT64_MAX - 4095, 4096, UINT64_MAX - 4095},
    };
    for (auto& c : cases) EXPECT_EQ(round_up(c.value, c.step), c.want) << c.value << " " << c.step;
}

// The distance goes into down or up according to which base is higher, and the other stays 0, so
// both can be unsigned. A saved base of 0x10000 with the new block at 0x50000 would give up =
// 0x40000 and down = 0.
TEST(MemRegion, LoadHeaderGivesOneDirectionOfRelocation) {
    for (bool saved_higher : {true, false}) {
        memory_region r = {};
        region_image im;
        // above every mapping the process can be given, whatever the address layout
        uint64_t saved = saved_higher ? UINT64_C(0x7ffffffff000) : 0x10000;
        const uint64_t header[5] = {1, REGION_HEAP_BLOCK, REGION_EXTRA_BYTES, saved, 4096};
        ASSERT_EQ(region_load_header(header, &r, &im), 1);
        ASSERT_NE(r.extra, nullptr);
        EXPECT_EQ(im.old_begin, saved);
        EXPECT_EQ(im.old_end, saved + 4096);
        EXPECT_EQ(im.new_begin, uint64_t(r.begin));
        EXPECT_EQ(im.new_end, uint64_t(r.begin) + 4096);
        if (saved_higher) {
            EXPECT_EQ(im.down, saved - uint64_t(r.begin));
            EXPECT_EQ(im.up, 0u);
        } else {
            EXPECT_EQ(im.up, uint64_t(r.begin) - saved);
            EXPECT_EQ(im.down, 0u);
        }
        // a second load keeps the extra block rather than leaking it
        void* extra = r.extra;
        // Reset does not free the extra block, so the second load finds it and uses it again; the
        // owner of the descriptor frees it at the end.
        region_reset(&r);
        EXPECT_EQ(r.extra, extra);
        ASSERT_EQ(region_load_header(header, &r, &im), 1);
        EXPECT_EQ(r.extra, extra);
        region_reset(&r);
        free(r.extra);
    }
    // The first two rows have bit 32 set: cut to 32 bits they would pass as 0 and as a plain
    // REGION_HEAP_BLOCK, so the full words have to be checked. The third is one byte over the
    // largest extra block accepted.
    struct {
        uint64_t h[5];
    } refused[] = {
        {{uint64_t(1) << 32, REGION_HEAP_BLOCK, 0, 0, 64}},
        {{1, uint64_t(REGION_HEAP_BLOCK) | uint64_t(1) << 32, 0, 0, 64}},
        {{1, REGION_HEAP_BLOCK, REGION_EXTRA_BYTES + 1, 0, 64}},
        {{1, 7, 0, 0, 64}},  // a kind with no memory
    };
    for (auto& c : refused) {
        memory_region r = {};
        region_image im;
        EXPECT_EQ(region_load_header(c.h, &r, &im), 0);
        EXPECT_EQ(r.extra, nullptr);
    }
}

struct byte_reader {
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int calls = 0, short_call = -1;
};

int64_t read_bytes(void* p, void* buffer, uint64_t n) {
    auto* r = static_cast<byte_reader*>(p);
    // The count goes up on each call, short or not. Testing n keeps an empty read from wrapping
    // round to the largest uint64_t.
    if (r->calls++ == r->short_call && n) n--;
    uint64_t left = r->bytes.size() - r->at;
    if (n > left) n = left;
    memcpy(buffer, r->bytes.data() + r->at, n);
    r->at += n;
    return int64_t(n);
}

// A dump segment header after its four widths: id (2), kind (1), one pad
// byte, then extra-block size, data bytes and base (8 each).
std::vector<uint8_t> segment_header(uint8_t pad) {
    std::vector<uint8_t> b = {0x32, 0x00, 0x03, pad};
    auto put = [&](uint64_t v) {
        for (int i = 0; i < 8; i++) b.push_back(uint8_t(v >> (8 * i)));
    };
    put(1032);
    put(0x123456789A);
    put(0x7f0011223340);
    return b;
}

TEST(MemRegion, ReadLeHeaderFieldOrderPaddingAndShortReads) {
    const uint8_t widths[4] = {2, 1, 8, 1};
    byte_reader good{segment_header(0)};
    uint64_t out[5];
    ASSERT_EQ(read_le_header(&good, read_bytes, out, widths), 1);
    EXPECT_EQ(out[0], 50u);
    EXPECT_EQ(out[1], 3u);
    EXPECT_EQ(out[2], 1032u);
    EXPECT_EQ(out[4], UINT64_C(0x123456789A));  // size comes before base
    EXPECT_EQ(out[3], UINT64_C(0x7f0011223340));
    // Six reads: the id, the kind, the pad byte and the three 8-byte fields. The loop below cuts
    // each of them short in turn, calls 0 to 5.
    EXPECT_EQ(good.calls, 6);
    byte_reader padded{segment_header(1)};
    EXPECT_EQ(read_le_header(&padded, read_bytes, out, widths), 0);
    for (int call = 0; call < 6; call++) {
        byte_reader r{segment_header(0)};
        r.short_call = call;
        EXPECT_EQ(read_le_header(&r, read_bytes, out, widths), 0) << call;
    }
    byte_reader truncated{segment_header(0)};
    truncated.bytes.resize(truncated.bytes.size() - 1);
    EXPECT_EQ(read_le_header(&truncated, read_bytes, out, widths), 0);
    const uint8_t too_wide[4] = {2, 1, 9, 1};
    byte_reader wide{segment_header(0)};
    EXPECT_EQ(read_le_header(&wide, read_bytes, out, too_wide), 0);
}

// Segment headers seen by the writers, and the records read back.
struct seen_header {
    uint16_t segment;
    uint64_t bytes;
};
// note_header gets no context argument, so it collects into this shared vector; a test clears it
// before the dump whose headers it wants to see.
std::vector<seen_header> headers;
bool note_header(int, uint16_t segment, uint64_t bytes, uint64_t) {
    headers.push_back({segment, bytes});
    return true;
}

std::vector<uint64_t> read_back(FILE* f) {
    // The dumps write through the descriptor, not through the FILE. Rewinding moves the offset
    // they share, and reading to the end leaves it there, so a later dump appends. A tail shorter
    // than 8 bytes is dropped.
    fflush(f);
    std::vector<uint64_t> w;
    rewind(f);
    uint64_t x;
    while (fread(&x, 8, 1, f) == 1) w.push_back(x);
    return w;
}

// Checks the record frame and returns its items.
std::vector<uint64_t> record_items(const std::vector<uint64_t>& w, uint64_t flags) {
    EXPECT_GE(w.size(), 6u);
    if (w.size() < 6) return {};
    uint64_t count = w[4];
    // Three items make nine words: -8, 0, flags, 0, 3, the items, 0. The first is minus the number
    // of words ahead of the closing zero.
    EXPECT_EQ(int64_t(w[0]), -int64_t(count + 5));
    EXPECT_EQ(w[1], 0u);
    EXPECT_EQ(w[2], flags);
    EXPECT_EQ(w[3], 0u);
    EXPECT_EQ(w.size(), count + 6);
    EXPECT_EQ(w.back(), 0u);
    return std::vector<uint64_t>(w.begin() + 5, w.end() - 1);
}

TEST(MemRegion, MappedListSegment) {
    uint64_t entries[3][7] = {};
    for (int i = 0; i < 3; i++) {
        // Word 0 links to the next entry, with 0 at the end; word 6 is the value the dump writes.
        entries[i][0] = i < 2 ? uint64_t(entries[i + 1]) : 0;
        entries[i][6] = 0x1000 * (i + 1);
    }
    FILE* f = tmpfile();
    headers.clear();
    EXPECT_EQ(dump_mapped_list(fileno(f), note_header, nullptr), 0);
    EXPECT_TRUE(read_back(f).empty());
    EXPECT_EQ(dump_mapped_list(fileno(f), note_header, entries[0]), 1);
    EXPECT_EQ(record_items(read_back(f), 0x5FE5), (std::vector<uint64_t>{0x1000, 0x2000, 0x3000}));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].segment, SEGMENT_MAPPED_LIST);
    EXPECT_EQ(headers[0].bytes, 9u * 8);
    fclose(f);
}

TEST(MemRegion, NodeListSegmentStopsAtFirstUnreadableNode) {
    uint64_t pg = page();
    uint8_t* pages = static_cast<uint8_t*>(mmap(nullptr, 2 * pg, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(pages, MAP_FAILED);
    // three nodes of 32 bytes; the third straddles into a page made unreadable
    auto* a = reinterpret_cast<uint64_t*>(pages + 64);
    auto* b = reinterpret_cast<uint64_t*>(pages + 256);
    // c starts 16 bytes before the second page, so its link is readable but the other half of its
    // 32 bytes is not.
    auto* c = reinterpret_cast<uint64_t*>(pages + pg - 16);
    a[0] = uint64_t(b);
    b[0] = uint64_t(c);
    c[0] = 0;
    ASSERT_EQ(mprotect(pages + pg, pg, PROT_NONE), 0);
    memory_region r = {REGION_HEAP_BLOCK};
    FILE* f = tmpfile();
    EXPECT_EQ(dump_node_list(fileno(f), note_header, &r, 32), 0);  // no extra block
    std::vector<uint64_t> extra(REGION_EXTRA_BYTES / 8);
    // The list head is taken from the last word of the extra block.
    extra.back() = uint64_t(a);
    r.extra = extra.data();
    headers.clear();
    EXPECT_EQ(dump_node_list(fileno(f), note_header, &r, 32), 1);
    // The items are the links found in a and in b. The walk stops at c because the whole node has
    // to be readable, so c's own 0 is not among them.
    EXPECT_EQ(record_items(read_back(f), 0x5FD5), (std::vector<uint64_t>{uint64_t(b), uint64_t(c)}));
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].segment, SEGMENT_NODE_LIST);
    fclose(f);
    munmap(pages, 2 * pg);
}

#ifndef TAVREL_SANITIZE
TEST(MemRegion, MachineStackSegment) {
    volatile uint64_t frame[64] = {};
    frame[0] = 1;
    // On the usual platforms the stack grows down, so the last element, which has the highest
    // address, serves as the base and the calls made from here lie below it.
    const void* base = const_cast<uint64_t*>(&frame[63]);
    FILE* f = tmpfile();
    headers.clear();
    EXPECT_EQ(dump_machine_stack(fileno(f), note_header, base, 17, 23), 1);
    std::vector<uint64_t> items = record_items(read_back(f), 0x5FF5);
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(items[1], 17u);
    EXPECT_EQ(items[2], 23u);
    EXPECT_LE(items.size() + 5, 65541u);
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0].segment, SEGMENT_MACHINE_STACK);
    EXPECT_EQ(headers[0].bytes, (items.size() + 6) * 8);
    fclose(f);
    // a base below the record: nothing to write
    FILE* g = tmpfile();
    EXPECT_EQ(dump_machine_stack(fileno(g), nullptr, reinterpret_cast<const void*>(0x1000), 1, 2), 0);
    EXPECT_TRUE(read_back(g).empty());
    fclose(g);
}
#endif

// At exit every region of the table is given back; a range two descriptors
// share is given back once. Run in a child: the table holds the real heaps.
void release_all_in_child() {
    static memory_region a = {REGION_RESERVED}, alias, b = {REGION_HEAP_BLOCK};
    void* pa = region_reserve(&a, 4 * page());
    region_commit(&a, 4 * page());
    // Copied after the commit, so alias names the very range a holds; the release must clear both
    // bases but give the range back once.
    alias = a;
    void* pb = region_alloc(&b, 100);
    region_table_add(&a);
    region_table_add(&alias);
    region_table_add(&b);
    region_table_add(&a);  // once only
    region_release_all();
    bool ok = pa && pb && !a.base && !alias.base && !b.base && a.kind == REGION_RESERVED &&
              b.kind == REGION_HEAP_BLOCK && !taken(pa);
    // _exit skips the exit handlers and static destructors copied from the parent, and the status
    // carries the result back to it.
    _exit(ok ? 0 : 1);
}

TEST(MemRegion, ReleaseAllAtExitGivesEachRangeBackOnce) {
    EXPECT_EXIT(release_all_in_child(), ::testing::ExitedWithCode(0), "");
}

}  // namespace

}  // namespace memregion_test
