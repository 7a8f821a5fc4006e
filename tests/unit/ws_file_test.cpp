// Whole-file replacement: the old file stays until the rename, the new one
// gets the usual mode, the temporary never outlives the call, and the
// status codes of the session texts.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include "ws_file.h"
#include "ws_status.h"
#include "temp_root.h"

namespace ws_file_test {

namespace {

std::string make_folder() {
    std::string name = test_support::make_temp_folder("wsfile");
    EXPECT_FALSE(name.empty());
    return name;
}

std::string read_all(const std::string& path) {
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return "<none>";
    std::string s;
    char buf[256];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

// Counts names directly in the folder, without descending. A temporary left beside the target
// therefore shows up as one entry too many.
int entries(const std::string& folder) {
    DIR* d = opendir(folder.c_str());
    int n = 0;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") && strcmp(e->d_name, "..")) n++;
    closedir(d);
    return n;
}

}  // namespace

TEST(FileReplacement, OldFileStaysUntilTheNewOneIsComplete) {
    std::string folder = make_folder(), target = folder + "/ws.tws";
    FILE* f = fopen(target.c_str(), "wb");
    fputs("old image", f);
    fclose(f);

    file_replacement r;
    ASSERT_EQ(file_replace_begin(&r, target.c_str(), false), 0);
    ASSERT_EQ(write(r.fd, "new", 3), 3);
    EXPECT_EQ(read_all(target), "old image");  // nothing is written in place
    file_replace_abandon(&r);
    EXPECT_EQ(read_all(target), "old image");
    // Only the target is left, so abandoning removed the temporary as well as leaving the old
    // content alone.
    EXPECT_EQ(entries(folder), 1);

    ASSERT_EQ(file_replace_begin(&r, target.c_str(), false), 0);
    ASSERT_EQ(write(r.fd, "new image", 9), 9);
    EXPECT_EQ(file_replace_commit(&r), 0);
    EXPECT_EQ(read_all(target), "new image");
    EXPECT_EQ(entries(folder), 1);
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // umask can only be read by setting it, so the second call puts the old value back at once.
    // With a mask of 022 the expected mode is 0644; with 077 it is 0600.
    mode_t mask = umask(0);
    umask(mask);
    EXPECT_EQ(st.st_mode & 0777, 0644u & ~mask);
    EXPECT_EQ(st.st_mode & 0002, 0u);  // never world-writable

    // With true as the last argument the file is for its owner only, 0600. The target doesn't
    // exist beforehand and nothing is written, so an empty new file commits too.
    ASSERT_EQ(file_replace_begin(&r, (folder + "/dump").c_str(), true), 0);
    EXPECT_EQ(file_replace_commit(&r), 0);
    ASSERT_EQ(stat((folder + "/dump").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    unlink((folder + "/dump").c_str());
    unlink(target.c_str());
    rmdir(folder.c_str());
}

TEST(FileReplacement, TargetsThatCannotBeMadeAreRefused) {
    std::string folder = make_folder();
    file_replacement r;
    EXPECT_EQ(file_replace_begin(&r, (folder + "/no/such/folder/ws").c_str(), false), WS_CANNOT_CREATE);
    EXPECT_EQ(file_replace_begin(&r, "", false), WS_CANNOT_CREATE);
    // 5000 characters exceed both the 255 usual for one name and Linux's PATH_MAX of 4096.
    std::string long_name(5000, 'a');
    EXPECT_EQ(file_replace_begin(&r, long_name.c_str(), false), WS_CANNOT_CREATE);
    // a folder in the target's place cannot be renamed over
    std::string sub = folder + "/sub";
    ASSERT_EQ(mkdir(sub.c_str(), 0755), 0);
    ASSERT_EQ(mkdir((sub + "/x").c_str(), 0755), 0);
    // Beginning succeeds because the target itself is not touched yet; the folder in its place is
    // only met by the rename in the commit.
    ASSERT_EQ(file_replace_begin(&r, sub.c_str(), false), 0);
    EXPECT_EQ(file_replace_commit(&r), WS_CANNOT_CREATE);
    // The one entry is sub, so a failed commit also removes its temporary and needs no abandon
    // after it.
    EXPECT_EQ(entries(folder), 1);
    rmdir((sub + "/x").c_str());
    rmdir(sub.c_str());
    rmdir(folder.c_str());
}

TEST(WorkspaceStatus, TextsStandAsTheyAreAndOutsideCodesHaveNone) {
    // The comparisons are exact: the leading space in " is not a ws." and the trailing one in "not
    // found " belong to the texts.
    EXPECT_EQ(std::u16string(workspace_status_text(-471)), u"Cannot perform operation with windows open.");
    EXPECT_EQ(std::u16string(workspace_status_text(WS_NOT_A_WS)), u" is not a ws.");
    EXPECT_EQ(std::u16string(workspace_status_text(-495)), u"cannot load plenvoy edition workspaces.");
    EXPECT_EQ(std::u16string(workspace_status_text(-509)), u"not found ");
    EXPECT_EQ(std::u16string(workspace_status_text(-513)), u"64-bit version is needed to load this workspace");
    // -470 and -514 lie just outside the tested codes -471 to -513. The pointer is compared
    // directly, since a string must not be built from null.
    EXPECT_EQ(workspace_status_text(-470), nullptr);
    EXPECT_EQ(workspace_status_text(-514), nullptr);
    EXPECT_EQ(workspace_status_message(WS_LOAD_FAILED), 508);
}

}  // namespace ws_file_test
