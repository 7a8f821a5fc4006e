// The directory walker: what it delivers, how it treats separators, hidden
// and undecodable names, its limits, and that an error closes the listing.
#include <gtest/gtest.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>
#include "test_support.h"
#include "../../apl/dudav/src/dirscan.h"

namespace dirscan_test {

using namespace test_support;

namespace {

// Filled by collect through the entry's user pointer. names and paths grow together, one element
// of each per delivered entry.
struct seen {
    std::vector<std::u32string> paths, names;
    // The count of names never equals -1, so a scan raises nothing unless a test sets this.
    int fail_at = -1;  // signal an error on this entry
};

void collect(const char32_t* full, const char32_t* name, const scan_entry* e) {
    seen* s = static_cast<seen*>(e->user);
    // Raised before the two pushes, so the failing entry is not recorded: with fail_at 2 the third
    // call raises and two names remain.
    if (int(s->names.size()) == s->fail_at) signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
    s->paths.push_back(full);
    s->names.push_back(name);
}

// Widens byte by byte without decoding, so the result is right only for ASCII paths.
std::u32string widen(const std::string& s) { return std::u32string(s.begin(), s.end()); }

// The count includes the descriptor opendir itself uses and the dot entries. Those are the same on
// each call, so only a difference between two calls means something.
int open_fds() {
    int n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d)) n++;
        closedir(d);
    }
    return n;
}

struct dirscan_fixture : ::testing::Test {
    std::string dir;
    void SetUp() override {
        fresh_workspace();
        dir = test_support::make_temp_folder("dirscan");
        for (const char* f : {"a.tws", "b", ".hid"}) close(open((dir + "/" + f).c_str(), O_CREAT | O_WRONLY, 0644));
        // The byte 0xFF cannot occur in UTF-8, so this name has no decoding.
        std::string bad = dir + "/bad\xff";
        close(open(bad.c_str(), O_CREAT | O_WRONLY, 0644));
    }
    void TearDown() override { std::system(("rm -rf " + dir).c_str()); }
    seen scan(const std::u32string& d, int hidden) {
        seen s;
        scan_directory(d.c_str(), collect, &s, hidden);
        // readdir promises no order, so both lists are sorted before they are compared.
        std::sort(s.names.begin(), s.names.end());
        std::sort(s.paths.begin(), s.paths.end());
        return s;
    }
};

}  // namespace

TEST_F(dirscan_fixture, SeparatorsHiddenAndUndecodableNames) {
    std::u32string d = widen(dir);
    std::vector<std::u32string> plain = {U".", U"..", U"a.tws", U"b"};
    for (const std::u32string& given : {d, d + U"/"}) {
        seen s = scan(given, 0);
        EXPECT_EQ(s.names, plain);
        // After sorting, index 2 is a.tws behind the two dot entries. A given trailing slash must
        // not be doubled.
        EXPECT_EQ(s.paths[2], d + U"/a.tws");
    }
    seen all = scan(d, 1);
    EXPECT_EQ(all.names, (std::vector<std::u32string>{U".", U"..", U".hid", U"a.tws", U"b"}));
    seen none = scan(d + U"/absent", 0);
    EXPECT_TRUE(none.names.empty());
}

TEST_F(dirscan_fixture, EmptyDirectoryIsTheCurrentOne) {
    char here[4096];
    ASSERT_TRUE(getcwd(here, sizeof here));
    ASSERT_EQ(chdir(dir.c_str()), 0);
    seen s = scan(U"", 0);
    // Goes back before the results are checked, as the working directory belongs to the whole
    // process.
    EXPECT_EQ(chdir(here), 0);
    EXPECT_EQ(s.paths, (std::vector<std::u32string>{U".", U"..", U"a.tws", U"b"}));
}

TEST_F(dirscan_fixture, LimitsAndErrorsCloseTheListing) {
    int before = open_fds();
    std::u32string longest(SCAN_PATH_BYTES, U'x');
    seen s;
    EXPECT_NE(dispatched([&] { scan_directory(longest.c_str(), collect, &s, 0); }), 0);
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_LIMIT));
    s.fail_at = 2;
    std::u32string d = widen(dir);
    EXPECT_NE(dispatched([&] { scan_directory(d.c_str(), collect, &s, 0); }), 0);
    EXPECT_EQ(last_signalled_error, uint32_t(ERR_DOMAIN));
    EXPECT_EQ(s.names.size(), 2u);  // the entries before stay delivered
    EXPECT_EQ(one_shot_error_hook, nullptr);
    // Covers both refused scans, the one stopped by the limit and the one stopped inside the
    // callback.
    EXPECT_EQ(open_fds(), before);
}

}  // namespace dirscan_test
