// Saving the heap: the header and layout of the image, references written
// against the fixed base while the live heap stays as it was, and the files
// a save refuses to replace.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include "test_support.h"
#include "ws.h"
#include "ws_status.h"

namespace ws_save_test {

namespace {

void write_file(const char* name, const std::string& bytes) {
    FILE* f = fopen(name, "wb");
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}

uint64_t le(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = n - 1; i >= 0; i--) v = v << 8 | b[at + size_t(i)];
    return v;
}

// The heap's pockets word for word, free blocks by their size alone (their
// insides are nobody's and, under the address checker, unreadable).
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

using test_support::in_temp_folder;

}  // namespace

TEST(WorkspaceSave, ImageHoldsHeaderRootAndHeapAgainstTheFixedBase) {
    test_support::fresh_workspace();
    in_temp_folder t;
    ASSERT_EQ(workspace_save("a.tws", WS_KIND_WS), 0);
    // the live heap after a save is what a second save starts from
    std::vector<word> heap = heap_pockets(), root(g_root, g_root + 129);
    uint64_t heap_words = uint64_t(g_heap.end - g_heap.start) + 1;
    ASSERT_EQ(workspace_save("b.tws", WS_KIND_WS), 0);
    EXPECT_EQ(heap_pockets(), heap);
    EXPECT_EQ(std::vector<word>(g_root, g_root + 129), root);
    EXPECT_EQ(heap_check_guarded(), 0);

    std::vector<uint8_t> a = read_file("a.tws"), b = read_file("b.tws");
    EXPECT_EQ(a, b);
    ASSERT_GE(a.size(), 1072u);
    const uint8_t fixed[8] = {0xAA, 3, 0x0F, 0x02, 0x0F, 0x00, 0xEC, 0xA4};
    EXPECT_EQ(std::vector<uint8_t>(a.begin(), a.begin() + 8), std::vector<uint8_t>(fixed, fixed + 8));
    uint64_t heap_bytes = le(a, 16, 8);
    EXPECT_EQ(le(a, 8, 8), 512u);
    EXPECT_EQ(heap_bytes, heap_words * 8);
    EXPECT_EQ(le(a, 24, 8), 1032u);
    EXPECT_EQ(le(a, 32, 4), 1u);
    EXPECT_EQ(le(a, 36, 4), 0u);
    EXPECT_EQ(a.size(), 40 + 1032 + heap_bytes);
    EXPECT_EQ(le(a, a.size() - 8, 8), 0u);  // the end sentinel
    // a reference of the root area is stored as if the heap began at 512
    word start = reinterpret_cast<word>(g_heap.start);
    for (int i : {RW_SI_HEAD, RW_ZERO, RW_EMPTY_NUM}) {
        ASSERT_GE(g_root[i], start);
        EXPECT_EQ(le(a, 40 + size_t(i) * 8, 8), g_root[i] - start + 512) << i;
    }
    struct stat st;
    ASSERT_EQ(stat("a.tws", &st), 0);
    EXPECT_EQ(st.st_mode & 0022, 0u);
}

TEST(WorkspaceSave, FilesThatAreNoImageOrAnotherKindAreLeftAlone) {
    test_support::fresh_workspace();
    in_temp_folder t;
    struct row { const char* name; std::string bytes; int status; };
    const row rows[] = {
        {"text.tws", "plain text", WS_FILE_EXISTS},
        {"short.tws", std::string("\xAA\x03", 2), WS_FILE_EXISTS},
        {"dump.tws", std::string("\xAA\x00\x0F\x02", 4), WS_NOT_WS_OR_SESSION},
        {"segment.tws", std::string("\xAA\x19\x0F\x02", 4), WS_NOT_WS_OR_SESSION},
        {"old.tws", std::string("\xAA\x04\x0F\x02", 4), 0},
        {"session.tws", std::string("\xAA\x07\x0F\x02", 4), 0},
    };
    for (const row& r : rows) {
        write_file(r.name, r.bytes);
        EXPECT_EQ(workspace_save(r.name, WS_KIND_WS), r.status) << r.name;
        std::vector<uint8_t> now = read_file(r.name);
        if (r.status) EXPECT_EQ(std::string(now.begin(), now.end()), r.bytes) << r.name;
        else EXPECT_EQ(now.size() > 1072 && now[1] == 3, true) << r.name;
    }
    EXPECT_EQ(workspace_save("no/such/folder/x.tws", WS_KIND_WS), WS_CANNOT_CREATE);
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace ws_save_test
