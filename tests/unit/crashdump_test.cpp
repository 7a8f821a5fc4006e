// The crash dump: a kind-0 image of the workspace heap whose header is
// rewritten with the section count, the sections that follow it, the
// appendix, and a file that is private and never written through a link.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <dirent.h>
#include "crashdump.h"
#include "build_id.h"
#include "heap.h"
#include "test_support.h"
#include "ws.h"

namespace crashdump_test {

namespace {

// Counts names other than "." and "..", hidden ones included, so a leftover temporary file would
// show. A folder that cannot be opened counts as 0.
int entries(const std::string& folder) {
    int n = 0;
    if (DIR* d = opendir(folder.c_str())) {
        while (dirent* e = readdir(d))
            if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) n++;
        closedir(d);
    }
    return n;
}

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, so this suits ASCII paths only.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// A file that cannot be opened gives an empty string, the same as an empty file, so callers must
// check the size before they index the result.
std::string read_file(const std::string& path) {
    std::string r;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return r;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0) r.append(buffer, n);
    fclose(f);
    return r;
}

// Reads a little-endian number by starting at its highest byte: 02 01 08 01 gives 0x01080102. The
// uint8_t cast keeps a byte such as 0xEC from being sign-extended into the upper bits. Offsets are
// not checked, so callers assert the size first.
uint64_t le(const std::string& s, size_t at, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = v << 8 | uint8_t(s[at + size_t(i)]);
    return v;
}

class CrashDump : public testing::Test {
protected:
    void SetUp() override {
        test_support::fresh_workspace();
        dir = test_support::make_temp_folder("crashdump_test");
        // A fatal failure in SetUp keeps the test body from running; with an empty dir the tests
        // would build paths such as "/rirorez" at the root.
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        (void)test_support::remove_temp_folder(dir);
    }
    std::string dir;
};

TEST_F(CrashDump, ImageOfTheWorkspaceHeapThenSectionsThenAppendix) {
    std::string path = dir + "/rirorez";
    std::u16string name = wide(path);
    crash_dump_file_name_set("/home/user/last.tse");
    // The stack base is global, so it is put back straight after the dump and before the first
    // ASSERT, which would leave the function on failure.
    void* saved_base = c_stack_base;
    c_stack_base = __builtin_frame_address(0);  // the machine stack from here down
    int written = crash_dump_write(name.c_str(), 77, 5, 0);
    c_stack_base = saved_base;
    ASSERT_EQ(written, 1);
    struct stat st;
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    std::string d = read_file(path);
    // Guards the header reads below, since le does not check its offsets.
    ASSERT_GT(d.size(), WS_HEADER_BYTES + WS_ROOT_AREA_BYTES);
    const uint8_t fixed[8] = {0xAA, 0, 0x0F, 0x02, 0x0F, 0x00, 0xEC, 0xA4};
    EXPECT_EQ(memcmp(d.data(), fixed, 8), 0);
    const heap_record& ws = heap_records[WORKSPACE_HEAP];
    EXPECT_EQ(le(d, 8, 8), reinterpret_cast<uint64_t>(ws.start));
    uint64_t heap_bytes = le(d, 16, 8);
    // The heap's pointers count 8-byte words while the header holds bytes, hence the factor of 8.
    EXPECT_EQ(heap_bytes, uint64_t(ws.end_plus1 - ws.start) * 8);
    EXPECT_EQ(le(d, 24, 8), WS_ROOT_AREA_BYTES);
    EXPECT_EQ(le(d, 32, 4), 1u);
    uint64_t extra = le(d, 36, 4);
    // the header written last counts the sections that really follow
    size_t at = WS_HEADER_BYTES + WS_ROOT_AREA_BYTES + heap_bytes;
    std::vector<uint64_t> ids;
    size_t last_data = 0;
    for (uint64_t k = 0; k < extra; k++) {
        // A section starts with a 32-byte header. A wrong size in the section before would carry
        // the offset past the end, and this stops the test before le reads there.
        ASSERT_LE(at + 32, d.size());
        EXPECT_EQ(le(d, at, 4), 0x01080102u);  // widths 2, 1, 8, 1
        ids.push_back(le(d, at + 4, 2));
        uint64_t root = le(d, at + 8, 8), bytes = le(d, at + 16, 8);
        // A section carries either no root area or a full one, and its data starts after it.
        EXPECT_TRUE(root == 0 || root == WS_ROOT_AREA_BYTES);
        // After the loop this still points at the data of the last section, which the stack record
        // checks rely on.
        last_data = at + 32 + root;
        at += 32 + root + bytes;
    }
#ifndef TAVREL_SANITIZE
    // With no sections ids.back() would be undefined and last_data would still be 0.
    ASSERT_FALSE(ids.empty());
    EXPECT_EQ(ids.back(), 49u);  // the machine stack comes last
    // its record: size, 0, flags, 0, count, then the build, the code and errno
    uint64_t count = le(d, last_data + 32, 8);
    // The size word is the negative of five leading words plus the counted ones. With a count of
    // 100 it is -105, and the closing zero sits at byte 40 + 800 = 840, which is word 105, just
    // outside that size.
    EXPECT_EQ(int64_t(le(d, last_data, 8)), -int64_t(count + 5));
    EXPECT_EQ(le(d, last_data + 16, 8), 0x5FF5u);
    EXPECT_EQ(le(d, last_data + 40, 8), interpreter_build_id());
    // 77 and 5 are the second and third arguments given to crash_dump_write above.
    EXPECT_EQ(le(d, last_data + 48, 8), 77u);
    EXPECT_EQ(le(d, last_data + 56, 8), 5u);
    EXPECT_EQ(le(d, last_data + 40 + count * 8, 8), 0u);  // the closing zero
#endif
    // The offset now stands just past the last section, so whatever is left is the appendix, and
    // it must not be empty.
    ASSERT_LT(at, d.size());
    std::string appendix = d.substr(at);
    // rfind with position 0 can match only at the very start, so this is a prefix test.
    EXPECT_EQ(appendix.rfind("!\n========================== Interesting Information\n", 0), 0u) << appendix.substr(0, 80);
    // The appendix prints the same code in hexadecimal: 77 = 4 * 16 + 13 = 0x4d.
    EXPECT_NE(appendix.find("!syserror:                        0x4d\n"), std::string::npos);
    EXPECT_NE(appendix.find("!errno:                           0x5\n"), std::string::npos);
    EXPECT_NE(appendix.find("!MAJOR_VERSION:                           15\n"), std::string::npos);
    EXPECT_NE(appendix.find("!APLStack: END.\n"), std::string::npos);
    EXPECT_NE(appendix.find("!WSID: /home/user/last.tse!\n"), std::string::npos);
    // The name is global state, so it is cleared for the tests that follow.
    crash_dump_file_name_set("");
}

// A region's node list goes out as a segment of its own, walked through
// the nodes that can be read.
TEST_F(CrashDump, NodeListsOfTheHeapsRegions) {
    // Static storage starts zeroed, so every word not set below reads as 0.
    alignas(16) static uint64_t extra_block[REGION_EXTRA_BYTES / 8];
    alignas(16) static uint64_t nodes[2][5];
    // Builds a list of two: the last word of the extra block points to nodes[0], the first word of
    // nodes[0] points to nodes[1], and a zero link ends it.
    nodes[0][0] = reinterpret_cast<uint64_t>(nodes[1]);
    nodes[1][0] = 0;
    extra_block[REGION_EXTRA_BYTES / 8 - 1] = reinterpret_cast<uint64_t>(nodes[0]);
    memory_region& r = heap_records[HEAP_COUNT - 1].region;
    // The region belongs to a real heap record, so its own pointer is kept and put back before any
    // assertion can end the test.
    void* kept = r.extra;
    r.extra = extra_block;
    std::string path = dir + "/rirorez";
    std::u16string name = wide(path);
    int written = crash_dump_write(name.c_str(), 1, 0, 0);
    r.extra = kept;
    ASSERT_EQ(written, 1);
    std::string d = read_file(path);
    uint64_t extra = le(d, 36, 4);
    size_t at = WS_HEADER_BYTES + WS_ROOT_AREA_BYTES + le(d, 16, 8);
    int lists = 0;
    for (uint64_t k = 0; k < extra; k++) {
        ASSERT_LE(at + 32, d.size());
        uint64_t root = le(d, at + 8, 8), bytes = le(d, at + 16, 8);
        if (le(d, at + 4, 2) == 50) {
            lists++;
            size_t rec = at + 32;
            EXPECT_EQ(le(d, rec + 16, 8), 0x5FD5u);
            ASSERT_EQ(le(d, rec + 32, 8), 2u);  // two nodes
            // The words after the count are the link held in each node, not the node's own
            // address: nodes[0] gives the address of nodes[1], and nodes[1] gives 0.
            EXPECT_EQ(le(d, rec + 40, 8), reinterpret_cast<uint64_t>(nodes[1]));
            EXPECT_EQ(le(d, rec + 48, 8), 0u);
            EXPECT_EQ(le(d, rec + 56, 8), 0u);  // the closing zero
        }
        at += 32 + root + bytes;
    }
    // Only the region set up above may yield a list; the other heaps must add no section of this
    // kind.
    EXPECT_EQ(lists, 1);
}

TEST_F(CrashDump, ReplacesAnOldDumpAndNeverWritesThroughALink) {
    std::string path = dir + "/dump";
    FILE* f = fopen(path.c_str(), "wb");
    fputs("old", f);
    fclose(f);
    std::u16string name = wide(path);
    ASSERT_EQ(crash_dump_write(name.c_str(), 1, 0, 0), 1);
    // The old content was 3 bytes long, so a longer file shows it was replaced.
    EXPECT_GT(read_file(path).size(), 3u);

    // a link planted under the name is replaced, its target left alone
    std::string victim = dir + "/victim", link = dir + "/link";
    f = fopen(victim.c_str(), "wb");
    fputs("keep", f);
    fclose(f);
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    std::u16string lname = wide(link);
    ASSERT_EQ(crash_dump_write(lname.c_str(), 1, 0, 0), 1);
    EXPECT_EQ(read_file(victim), "keep");
    struct stat st;
    // lstat looks at the name itself. stat would follow a surviving link and report the regular
    // file behind it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    // nothing else is left in the folder: no temporaries
    EXPECT_EQ(entries(dir), 3);  // dump, victim, link
}

TEST_F(CrashDump, AFolderThatCannotTakeTheFileGivesZero) {
    std::u16string name = wide(dir + "/no/such/folder/rirorez");
    // The missing parent folders are not created; the call reports the failure by its result.
    EXPECT_EQ(crash_dump_write(name.c_str(), 1, 0, 0), 0);
}

}  // namespace

}  // namespace crashdump_test
