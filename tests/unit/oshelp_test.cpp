// Operating-system helpers of the file code: byte-range lock codes, the
// flush of written descriptors, and the table of child processes.
#include <gtest/gtest.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <cerrno>
#include <vector>
#include "fdio.h"
#include "nfile.h"
#include "temp_root.h"

namespace oshelp_test {

namespace {

struct temp_file {
    char name[4096];
    int a, b;  // two open file descriptions of the same file
    temp_file() {
        snprintf(name, sizeof name, "%s/oshelp_test_XXXXXX", test_support::temp_root().c_str());
        a = mkstemp(name);
        b = open(name, O_RDWR);
    }
    ~temp_file() {
        file_lock_forget(a);
        file_lock_forget(b);
        close(a);
        close(b);
        unlink(name);
    }
};

TEST(FileLockRange, CodesForTypesConflictsAndMissingLocks) {
    temp_file f;
    EXPECT_EQ(file_lock_range(f.a, 5, 0, 10), 278);
    EXPECT_EQ(file_lock_range(f.a, -1, 0, 10), 278);
    // unlocking what was never locked names the not-locked code
    EXPECT_EQ(file_lock_range(f.a, 0, 0, 10), 256 + 158);
    ASSERT_EQ(file_lock_range(f.a, 2, 0, 10), 0);
    EXPECT_EQ(file_lock_range(f.b, 1, 9, 1), 33);
    EXPECT_EQ(file_lock_range(f.b, 4, 5, 20), 33);
    EXPECT_EQ(file_lock_range(f.b, 2, 10, 5), 0);
    // the same description meets its own write lock at once, not by waiting
    EXPECT_NE(file_lock_range(f.a, 1, 5, 1), 0);
    EXPECT_NE(file_lock_range(f.a, 1, 5, 1), 33);
    // an unlock must name the range exactly as it was locked
    EXPECT_EQ(file_lock_range(f.a, 0, 0, 5), 256 + 158);
    EXPECT_EQ(file_lock_range(f.a, 0, 0, 10), 0);
    EXPECT_EQ(file_lock_range(f.b, 2, 0, 10), 0);
    // nothing to lock
    EXPECT_EQ(file_lock_range(f.a, 2, 0, 0), 0);
}

TEST(FileLockRange, SharedLocksStackAndGoOneByOne) {
    temp_file f;
    ASSERT_EQ(file_lock_range(f.a, 1, 100, 10), 0);
    ASSERT_EQ(file_lock_range(f.a, 3, 100, 10), 0);
    ASSERT_EQ(file_lock_range(f.b, 1, 100, 10), 0);
    EXPECT_EQ(file_lock_range(f.a, 0, 100, 10), 0);
    // one read lock of a remains: b still cannot write there
    ASSERT_EQ(file_lock_range(f.b, 0, 100, 10), 0);
    EXPECT_EQ(file_lock_range(f.b, 2, 100, 10), 33);
    EXPECT_EQ(file_lock_range(f.a, 0, 100, 10), 0);
    EXPECT_EQ(file_lock_range(f.b, 2, 100, 10), 0);
}

TEST(FileLockRange, ClosingForgetsTheLocksOfADescriptor) {
    temp_file f;
    ASSERT_EQ(file_lock_range(f.a, 2, 0, 10), 0);
    file_lock_forget(f.a);
    close(f.a);
    f.a = open(f.name, O_RDWR);
    EXPECT_EQ(file_lock_range(f.b, 2, 0, 10), 0);
    EXPECT_EQ(file_lock_range(f.a, 0, 0, 10), 256 + 158);
}

TEST(FlushMarked, TheRequestIsConsumedAndTheMarksCleared) {
    temp_file f;
    fd_mark_written(f.a);
    file_flush_marked();  // no request: nothing happens
    EXPECT_TRUE(fd_was_written(f.a));
    flush_pending_flag = 1;
    file_flush_marked();
    EXPECT_FALSE(fd_was_written(f.a));
    EXPECT_EQ(flush_pending_flag, 0);
    // a sync point flushes only after a write was made
    fd_mark_written(f.a);
    file_flush_written();
    EXPECT_TRUE(fd_was_written(f.a));
    files_written_flag = 1;
    file_flush_written();
    EXPECT_FALSE(fd_was_written(f.a));
    EXPECT_EQ(files_written_flag, 0);
}

TEST(ChildProcess, OutputOnAPipeAndTheExitCode) {
    int fd = child_process_start("printf hello; exit 3", 0);
    ASSERT_GE(fd, 0);
    char buffer[16] = {};
    ssize_t n = 0, k;
    while ((k = read(fd, buffer + n, sizeof buffer - 1 - size_t(n))) > 0) n += k;
    EXPECT_STREQ(buffer, "hello");
    close(fd);
    EXPECT_EQ(child_process_status(fd), 3);
    EXPECT_EQ(child_process_status(fd), -1);
}

TEST(ChildProcess, TheEleventhAtOnceIsRefused) {
    int fds[11];
    for (int k = 0; k < 10; k++) {
        fds[k] = child_process_start("exit 0", 0);
        ASSERT_GE(fds[k], 0);
    }
    EXPECT_EQ(child_process_start("exit 0", 0), -1);
    for (int k = 0; k < 10; k++) {
        close(fds[k]);
        EXPECT_EQ(child_process_status(fds[k]), 0);
    }
    fds[10] = child_process_start("exit 0", 0);
    EXPECT_GE(fds[10], 0);
    close(fds[10]);
    EXPECT_EQ(child_process_status(fds[10]), 0);
}

TEST(FileOpenChecked, ADescriptorAboveTheCeilingIsGivenBackWithItsNewFile) {
    std::string name_path = test_support::temp_root() + "/oshelp_ceiling_XXXXXX";
    char* name = name_path.data();
    close(mkstemp(name));
    unlink(name);
    // fill every descriptor below the ceiling
    std::vector<int> held;
    int fd;
    while ((fd = open("/dev/null", O_RDONLY)) >= 0) {
        held.push_back(fd);
        if (fd >= FD_LAST_FILE - 1) break;
    }
    if (fd != FD_LAST_FILE - 1) {
        for (int h : held) close(h);
        GTEST_SKIP() << "too few descriptors allowed";
    }
    errno = 0;
    int r = file_open_checked(name, O_RDWR | O_CREAT | O_EXCL, 0666);
    int e = errno;
    bool left = access(name, F_OK) == 0;
    for (int h : held) close(h);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(e, EMFILE);
    EXPECT_FALSE(left);
    unlink(name);
}

}  // namespace

}  // namespace oshelp_test
