// Reading a saved image: a sound one is taken whole and installs into a heap
// that passes the heap check; each kind of damage to its structure is
// refused before anything of the active workspace changes; a value graph
// taken out of the heap goes back into it.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>
#include "test_support.h"
#include "sysvars.h"
#include "ws.h"
#include "ws_load.h"
#include "ws_status.h"

namespace ws_load_test {

namespace {

// Builds the value from the highest byte down, so the bytes at `at` are read as little-endian
// whatever the machine's own order: 00 02 00 00 00 00 00 00 gives 512. The caller keeps `at + 8`
// within the vector, as nothing here checks it.
uint64_t get(const std::vector<uint8_t>& b, size_t at) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; i--) v = v << 8 | b[at + size_t(i)];
    return v;
}
// The inverse of `get`: overwrites eight bytes in place, lowest byte first, and never grows the
// vector.
void put(std::vector<uint8_t>& b, size_t at, uint64_t v) {
    for (int i = 0; i < 8; i++) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Walks the heap by its size words: negative for a block in use, positive for a free one, zero at
// the end. A block of size -5 adds its five words to the result and moves the walk on by five; a
// free block adds its size alone, so differing leftovers inside free space can't fail a
// comparison.
std::vector<word> heap_pockets() {
    std::vector<word> v;
    for (word* p = g_heap.start; *p;) {
        int64_t s = int64_t(*p);
        if (s < 0) v.insert(v.end(), p, p - s);
        else v.push_back(*p);
        p += s < 0 ? -s : s;
    }
    return v;
}

// On 0 the caller owns the staged image and has to install or discard it. The descriptor is closed
// either way, so staging must have read all it needs by then.
int stage_file(const char* name, staged_image* s) {
    int fd = open(name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 1;
    int status = workspace_image_stage(fd, 0, 0, s);
    close(fd);
    return status;
}

// The file offset of the block a root-area word names.
size_t block_of_root_word(const std::vector<uint8_t>& b, int i) {
    // The heap follows 40 header bytes and 129 root words of 8 bytes, so at 40 + 1032 = 1072.
    // Saved references count from 512: a root word of 600 names the block at 1072 + 88 = 1160.
    return 1072 + size_t(get(b, 40 + size_t(i) * 8) - 512);
}

using test_support::in_temp_folder;

}  // namespace

TEST(WorkspaceLoad, ASavedImageInstallsIntoASoundHeap) {
    test_support::fresh_workspace();
    in_temp_folder t;
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    staged_image s;
    ASSERT_EQ(stage_file("a.tws", &s), 0);
    workspace_image_install(&s);
    EXPECT_EQ(heap_check_guarded(), 0);
    // the installed heap saves to an image that is taken again
    ASSERT_EQ(workspace_save("b.tws", WS_KIND_WS), 0);
    ASSERT_EQ(stage_file("b.tws", &s), 0);
    workspace_image_discard(&s);
}

TEST(WorkspaceLoad, DamagedStructureIsRefusedAndTheWorkspaceStays) {
    test_support::fresh_workspace();
    in_temp_folder t;
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    const std::vector<uint8_t> good = read_file("a.tws");
    ASSERT_GT(good.size(), 1072u);
    // From a block's offset, +0 is the size word, +8 the reference count, +16 the flags with the
    // kind in the low four bits, and +24 the first shape word of a vector. The rows below aim at
    // these places.
    const size_t zero = block_of_root_word(good, RW_ZERO);      // the shared scalar 0
    const size_t empty = block_of_root_word(good, RW_EMPTY_NUM);  // the shared empty vector
    struct row {
        const char* what;
        size_t at;
        uint64_t value;
    };
    // Sizes are stored negated, so adding 1 to a size word shortens the block by a word and the
    // walk then lands inside it. The oversized block takes the heap's byte count as its word
    // count, eight times the whole heap.
    const row rows[] = {
        {"reference into the middle of a block", 40 + RW_ZERO * 8, get(good, 40 + RW_ZERO * 8) + 8},
        {"reference past the heap", 40 + RW_ONE * 8, 512 + get(good, 16)},
        {"misaligned reference", 40 + RW_ONE * 8, get(good, 40 + RW_ONE * 8) + 3},
        {"count below the references", zero + 8, 0},
        {"count beyond 32 bits", zero + 8, uint64_t(1) << 40},
        {"block running past the heap", zero, uint64_t(-int64_t(get(good, 16)))},
        {"chain not landing on the end", zero, get(good, zero) + 1},
        {"size word of zero", zero, 0},
        {"kind of the root area", zero + 16, get(good, zero + 16) & ~uint64_t(15)},
        {"shape larger than the block", empty + 24, uint64_t(1) << 20},
        {"flags with a borrowed upper half", zero + 16, get(good, zero + 16) | (uint64_t(1) << 40)},
        {"no end word", good.size() - 8, 7},
        {"root namespace missing", 40 + size_t(RW_SLOT_BASE + RS_ROOT_SPACE) * 8, 0},
    };
    std::vector<word> before = heap_pockets(), root(g_root, g_root + 129);
    for (const row& r : rows) {
        // Each row damages a new copy of the good image, so a refusal can only come from that
        // row's change.
        std::vector<uint8_t> b = good;
        put(b, r.at, r.value);
        write_file("bad.tws", b);
        staged_image s;
        EXPECT_EQ(stage_file("bad.tws", &s), WS_NOT_A_WS) << r.what;
    }
    // Compared after all the refusals together: a single staging that touched the live heap or
    // root area would show here.
    EXPECT_EQ(heap_pockets(), before);
    EXPECT_EQ(std::vector<word>(g_root, g_root + 129), root);
    EXPECT_EQ(heap_check_guarded(), 0);
    // and the file as saved is still taken
    staged_image s;
    EXPECT_EQ(stage_file("a.tws", &s), 0);
    workspace_image_discard(&s);
}

TEST(WorkspaceLoad, SystemVariablesOutsideTheirRangeAreRefused) {
    struct row {
        int id;
        double value;
        bool sound;
    };
    // Sound values stand beside the bad ones, so that a loader refusing everything would fail too.
    const row rows[] = {
        {SV_CT, 1e300, false}, {SV_CT, -1, false}, {SV_CT, 1e-10, true}, {SV_PP, 200, false}, {SV_PP, 0, false},
        {SV_PP, 17, true},     {SV_ML, 255, false}, {SV_ML, 3, true},    {SV_FR, 611, false}, {SV_FR, 1287, true},
        {SV_WX, 2, false},     {SV_PW, 20, false},  {SV_RTL, -1, false},
    };
    for (const row& r : rows) {
        // A new workspace for each row keeps the bad value of one row out of the image saved for
        // the next.
        test_support::fresh_workspace();
        in_temp_folder t;
        pocket* v;
        // SV_CT is stored as a double and the others as a 32-bit integer, so that a refusal is due
        // to the value and not to its type.
        if (r.id == SV_CT) {
            v = pocket_alloc(ET_FLOAT64, 0, 1);
            *static_cast<double*>(pocket_data(v)) = r.value;
        } else {
            v = pocket_alloc(ET_INT32, 0, 1);
            *static_cast<int32_t*>(pocket_data(v)) = int32_t(r.value);
        }
        // stored past the assignment's checks, as a damaged file would hold it
        word* slot = sysvar_slot(r.id);
        ASSERT_NE(slot, nullptr);
        // The old value is released before its slot is overwritten; the slot then takes over the
        // new pocket with no extra reference.
        release_slot(slot);
        *slot = as_word(v);
        ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
        staged_image s;
        int status = stage_file("a.tws", &s);
        EXPECT_EQ(status, r.sound ? 0 : WS_NOT_A_WS) << r.id << " " << r.value;
        if (!status) workspace_image_discard(&s);
    }
}

TEST(WorkspaceLoad, AValueGraphTakenOutGoesBackIn) {
    test_support::fresh_workspace();
    pocket* v = test_support::nest({test_support::int_scalar(7), test_support::chars(U"seven")});
    test_support::put(REG_RARG, v);
    staged_image s;
    // The graph is detached while the register still holds the original, which is why the grafted
    // pocket must have another address.
    ASSERT_TRUE(workspace_graph_detach(Rarg.pocket, RW_SLOT_BASE + RS_SESSION_HOLDER, &s));
    word back = workspace_image_graft(&s, RW_SLOT_BASE + RS_SESSION_HOLDER);
    ASSERT_NE(back, Rarg.pocket);
    pocket* b = as_pocket(back);
    // The graft hands over exactly one reference, which the release below gives back.
    EXPECT_EQ(b->ref_count, 1u);
    ASSERT_EQ(test_support::count(b), 2u);
    EXPECT_EQ(test_support::values(test_support::item(b, 0)), test_support::V({7}));
    pocket* text = test_support::item(b, 1);
    ASSERT_EQ(test_support::count(text), 5u);
    // The text is compared as 32-bit elements, 5 × 4 = 20 bytes; the count checked above keeps the
    // comparison to the five characters.
    EXPECT_EQ(memcmp(pocket_data(text), U"seven", 5 * 4), 0);
    test_support::release(b);
    // Collecting after the release lets the heap check judge the heap once the grafted graph is
    // gone.
    heap_collect();
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace ws_load_test
