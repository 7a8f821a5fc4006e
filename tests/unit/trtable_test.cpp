// Output translate tables read from files: modes, the star that repeats a
// row's sequences, the last definition winning, and module files.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include <vector>
#include "trtable.h"
#include "temp_root.h"

namespace trtable_test {

namespace {

// Each test gets a folder of its own, and file() records every path it writes so that TearDown can
// remove them.
struct TranslateTables : ::testing::Test {
    std::string dir;
    std::vector<std::string> made;
    void SetUp() override {
        std::string d_path = test_support::make_temp_folder("trtable");
        char* d = d_path.data();
        ASSERT_FALSE(d_path.empty());
        dir = d;
    }
    void TearDown() override {
        // The files must go first, because rmdir removes only an empty folder. A path written
        // twice is listed twice; its second unlink fails and the result is ignored.
        for (const std::string& f : made) unlink(f.c_str());
        rmdir(dir.c_str());
    }
    std::string file(const std::string& name, const std::string& text) {
        std::string path = dir + "/" + name;
        // Mode w empties an existing file instead of making a new one, so writing a name again
        // keeps the inode, which the rewriting test depends on.
        FILE* f = fopen(path.c_str(), "w");
        fputs(text.c_str(), f);
        fclose(f);
        made.push_back(path);
        return path;
    }
};

// The bytes of a row in a mode.
std::vector<int> row_bytes(const output_table* t, uint32_t row, uint32_t mode) {
    uint32_t off = t->row_offsets[row];
    // A row's sequences lie one after the other from its offset, so the lengths of the earlier
    // modes are added up. With lengths 2, 1, 2, 1, mode 2 starts 3 bytes in.
    for (uint32_t m = 0; m < mode; m++) off += t->row_lengths[row * t->modes + m];
    std::vector<int> v;
    for (int i = 0; i < t->row_lengths[row * t->modes + mode]; i++) v.push_back(t->bytes[off + uint32_t(i)]);
    return v;
}

uint32_t row_of(const output_table* t, uint32_t code) {
    for (uint32_t i = 0; i < t->char_count; i++)
        if (t->char_codes[i] == code) return i;
    // Stands for a code without a row; it must not be passed on as a row number.
    return UINT32_MAX;
}

TEST_F(TranslateTables, RowsByModeWithTheStarAndTheLastDefinitionWinning) {
    // The row for 66 shows a hexadecimal byte, an empty sequence for mode 1 and a trailing
    // comment. The starred row for 65 has two sequences, which fill modes 0 and 1 and again 2 and
    // 3.
    std::string path = file("four.TOT",
                            "+ four modes\n"
                            "65 : 9\n"
                            "65 : 1 2 , 3 *\n"          // nearer the end: wins
                            "66 : 0x41 , , 7 , 8 + a comment\n"
                            "M 2 : 27 50\n"
                            "CC : 27 99\n"
                            "C 3 : 10 20 30\n"
                            "INIT : 27 64\n"
                            "RESET : 27 99\n");
    output_table* t = compile_table_file(1, path.c_str());
    ASSERT_TRUE(t);
    ASSERT_EQ(t->modes, 4u);
    uint32_t a = row_of(t, 65), b = row_of(t, 66);
    ASSERT_NE(a, UINT32_MAX);
    ASSERT_NE(b, UINT32_MAX);
    const std::vector<std::vector<int>> want_a = {{1, 2}, {3}, {1, 2}, {3}};
    const std::vector<std::vector<int>> want_b = {{0x41}, {}, {7}, {8}};
    for (uint32_t m = 0; m < 4; m++) {
        EXPECT_EQ(row_bytes(t, a, m), want_a[m]) << m;
        EXPECT_EQ(row_bytes(t, b, m), want_b[m]) << m;
    }
    // Rows past the last character hold the control sequences: char_count + 1 is CC, and the
    // switch to mode m is at char_count + 2 + m.
    EXPECT_EQ(row_bytes(t, t->char_count + 1, 0), (std::vector<int>{27, 99}));      // "CC"
    EXPECT_EQ(row_bytes(t, t->char_count + 2 + 2, 0), (std::vector<int>{27, 50}));  // the switch to mode 2
    ASSERT_GE(t->special_count, 3u);
    EXPECT_EQ(t->specials[0].code, -1);  // INIT first
    bool colour = false;
    // Only the place of INIT is fixed, so the colour entry is searched for by its code, -1024 less
    // the colour number. If it is absent, the flag stays false and the test fails.
    for (uint32_t i = 0; i < t->special_count; i++)
        if (t->specials[i].code == -1024 - 3) colour = t->specials[i].length == 3 && t->specials[i].bytes[2] == 30;
    EXPECT_TRUE(colour);
    EXPECT_EQ(t->reset_length, 2);
}

TEST_F(TranslateTables, AFileOverridesTheModuleItNames) {
    std::string module = file("base.TOT", "65 : 1\n66 : 2\nUTF : 16\n");
    // The MOD line comes before the file's own row for 66, so that row is the later definition and
    // wins, while the row for 65 and the UTF setting come through from the module.
    std::string path = file("top.TOT", "+ the module first\nMOD : " + module + "\n66 : 5\n");
    output_table* t = compile_table_file(2, path.c_str());
    ASSERT_TRUE(t);
    EXPECT_EQ(row_bytes(t, row_of(t, 65), 0), std::vector<int>{1});
    EXPECT_EQ(row_bytes(t, row_of(t, 66), 0), std::vector<int>{5});
    EXPECT_EQ(t->utf_code, 16);
    // the same file for another stream is the same table
    output_table* again = compile_table_file(3, path.c_str());
    EXPECT_EQ(again, t);
    // One count for each of the two streams now using the table.
    EXPECT_EQ(t->refcount, 2);
}

// A file written again in place keeps its inode; a removed file's inode may
// go to the next file made. Neither may find the table of what was there.
TEST_F(TranslateTables, AFileWrittenAgainGivesItsNewTable) {
    std::string path = file("same.TOT", "65 : 1\n");
    output_table* first = compile_table_file(1, path.c_str());
    ASSERT_TRUE(first);
    // Same path, same inode, other contents: a lookup that went by the inode alone would return
    // the first table with its single byte for 65.
    file("same.TOT", "65 : 7 8\n66 : 9\n");
    output_table* second = compile_table_file(1, path.c_str());
    ASSERT_TRUE(second);
    EXPECT_NE(second, first);
    EXPECT_EQ(row_bytes(second, row_of(second, 65), 0), (std::vector<int>{7, 8}));
}

TEST_F(TranslateTables, AMissingFileGivesNoTable) {
    EXPECT_EQ(compile_table_file(1, (dir + "/none.TOT").c_str()), nullptr);
}

}  // namespace

}  // namespace trtable_test
