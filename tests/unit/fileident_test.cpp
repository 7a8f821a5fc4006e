// File identities by descriptor and by name, descriptor kinds and console marks.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <unistd.h>
#include "fileident.h"
#include "temp_root.h"

namespace fileident_test {

namespace {

// mkstemp overwrites the six X's in place, so it is given name_path's own writable buffer, and the
// finished name is copied into the returned string. Only the descriptor is closed here; the file
// stays on disk until the caller unlinks it.
std::string temp_file(const char* content) {
    std::string name_path = test_support::temp_root() + "/fileidentXXXXXX";
    char* name = name_path.data();
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, content, strlen(content)), ssize_t(strlen(content)));
    close(fd);
    return name;
}

}  // namespace

TEST(FileIdentity, DescriptorsAndNamesOfTheSameAndOtherFiles) {
    std::string a = temp_file("hello"), b = temp_file("other file");
    // The first file is opened twice, so x and y come from different descriptor numbers and can
    // only match through the file behind them.
    int fa1 = open(a.c_str(), O_RDONLY), fa2 = open(a.c_str(), O_RDONLY), fb = open(b.c_str(), O_RDONLY);
    file_identity x, y, z, n;
    file_identity_of_fd(&x, fa1);
    file_identity_of_fd(&y, fa2);
    file_identity_of_fd(&z, fb);
    file_identity_of_name(&n, a.c_str());
    EXPECT_EQ(x.kind, uint32_t(FILE_ID_BY_DESCRIPTOR));
    EXPECT_EQ(n.kind, uint32_t(FILE_ID_BY_NAME));
    EXPECT_TRUE(file_identity_equal(&x, &y));
    EXPECT_FALSE(file_identity_equal(&x, &z));
    EXPECT_EQ(n.code, x.code);   // the same volume
    // Five is the length of "hello": temp_file writes strlen bytes, without the terminating zero.
    EXPECT_EQ(n.size_low, 5u);
    EXPECT_EQ(x.size_low, 5u);
    EXPECT_EQ(x.size_high, 0u);
    file_identity m;
    file_identity_of_name(&m, (a + ".missing").c_str());
    EXPECT_EQ(m.kind, uint32_t(FILE_ID_FAILURE));
    EXPECT_EQ(m.code, uint32_t(ENOENT));
    EXPECT_FALSE(file_identity_equal(&m, &m));   // a failure equals nothing
    close(fa1);
    close(fa2);
    close(fb);
    unlink(a.c_str());
    unlink(b.c_str());
}

TEST(FileIdentity, DescriptorKindsAndConsoleMarks) {
    int p[2];
    // An ASSERT, since p holds no usable descriptors when pipe fails.
    ASSERT_EQ(pipe(p), 0);
    std::string a = temp_file("x");
    int f = open(a.c_str(), O_RDONLY);
    int dev = open("/dev/null", O_RDONLY);
    EXPECT_EQ(fd_kind(p[0]), 15);
    EXPECT_EQ(fd_kind(f), 0);
    EXPECT_EQ(fd_kind(dev), 3);
    // No open file can have descriptor -1, so this failure case does not depend on which numbers
    // are in use.
    EXPECT_EQ(fd_kind(-1), -1);
    EXPECT_EQ(fd_is_disk_file(f), 1);
    EXPECT_EQ(fd_is_open(f), 1);
    EXPECT_EQ(fd_is_open(-1), 0);
    file_identity id;
    EXPECT_EQ(file_identity_of_fd(&id, p[0])->kind, uint32_t(FILE_ID_PIPE));
    EXPECT_EQ(file_identity_of_fd(&id, dev)->kind, uint32_t(FILE_ID_CHARACTER));
    EXPECT_EQ(file_identity_of_fd(&id, -1)->kind, uint32_t(FILE_ID_FAILURE));
    EXPECT_EQ(fd_console_name(f), nullptr);
    // descriptor 1 redirected to a disk file is no console until marked
    int saved = dup(1);
    // Until the second dup2, standard output is a file opened read-only, so a failure message
    // printed there would be lost. The checks in between are EXPECTs, because a failing ASSERT
    // would return before descriptor 1 is restored.
    dup2(f, 1);
    fd_console_marks_clear();
    EXPECT_EQ(fd_is_tty(1), 0);
    EXPECT_EQ(fd_mark_console(1), 1);
    EXPECT_EQ(fd_is_tty(1), 1);
    dup2(saved, 1);
    close(saved);
    fd_console_marks_clear();
    close(p[0]);
    close(p[1]);
    close(f);
    close(dev);
    unlink(a.c_str());
}

}  // namespace fileident_test
