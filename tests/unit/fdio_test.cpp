// Descriptor I/O: piece sizes, the fall-back to small pieces, short reads,
// positioning, length changes and the written-descriptor bitmap.
#include <gtest/gtest.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>
#include "fdio.h"
#include "temp_root.h"

namespace fdio_test {

namespace {

// Lengths of the accepted pieces, in order; a refused or interrupted call adds nothing.
std::vector<uint64_t> pieces;
uint64_t refuse_above = UINT64_MAX;  // pieces longer than this fail with EIO
int interrupt_once = 0;

int64_t recording_write(int, const void*, uint64_t length) {
    if (interrupt_once) {
        interrupt_once = 0;
        errno = EINTR;
        return -1;
    }
    if (length > refuse_above) {
        errno = EIO;
        return -1;
    }
    pieces.push_back(length);
    return int64_t(length);
}

// Puts the recording writer in place for one block and restores the former one on leaving it.
struct recording {
    recording() {
        pieces.clear();
        refuse_above = UINT64_MAX;
        interrupt_once = 0;
        fd_piece_write = recording_write;
    }
    ~recording() { fd_piece_write = saved; }
    // This initialiser runs before the constructor body, so it saves the hook before it is
    // replaced.
    int64_t (*saved)(int, const void*, uint64_t) = fd_piece_write;
};

// The name is unlinked at once; the file lives on through the descriptor and disappears when that
// is closed.
int temp_fd() {
    std::string name_path = test_support::temp_root() + "/fdioXXXXXX";
    char* name = name_path.data();
    int fd = mkstemp(name);
    unlink(name);
    return fd;
}

}  // namespace

TEST(FdIo, ChunkedWritesGoInPiecesAndFallBackToSmallOnes) {
    static uint8_t data[300 * 1024];
    {
        recording r;
        EXPECT_EQ(fd_write_chunked(5, data, sizeof data, 1), int64_t(sizeof data));
        EXPECT_EQ(pieces, (std::vector<uint64_t>{128 * 1024, 128 * 1024, 44 * 1024}));
    }
    {
        // a disk that refuses 128 KiB but takes 4 KiB still gets everything
        recording r;
        refuse_above = 4096;
        EXPECT_EQ(fd_write_chunked(5, data, 10000, 0), 10000);
        // The refused larger piece leaves no entry, and 10000 splits into 4096 + 4096 + 1808.
        EXPECT_EQ(pieces, (std::vector<uint64_t>{4096, 4096, 1808}));
    }
    {
        recording r;
        refuse_above = 1000;
        // Even the small 4096-byte pieces exceed the limit of 1000, so the whole write fails.
        EXPECT_EQ(fd_write_chunked(5, data, 10000, 0), -1);
    }
    {
        // an interrupted write is repeated with the same piece
        recording r;
        interrupt_once = 1;
        EXPECT_EQ(fd_write_chunked(5, data, 100, 0), 100);
        EXPECT_EQ(pieces, (std::vector<uint64_t>{100}));
    }
    // The mark goes by descriptor number, so it is set although the recording writer never touched
    // a file.
    EXPECT_TRUE(fd_was_written(5));
}

TEST(FdIo, ReadsStopAtAShortPieceAndSeekAndLengthKeepThePosition) {
    int fd = temp_fd();
    ASSERT_GE(fd, 0);
    std::vector<uint8_t> out(200000);
    for (size_t i = 0; i < out.size(); i++) out[i] = uint8_t(i * 7);
    ASSERT_EQ(fd_write_chunked(fd, out.data(), out.size(), 0), int64_t(out.size()));
    EXPECT_TRUE(fd_was_written(fd));
    EXPECT_EQ(fd_seek(fd, 0, 0), 0);
    std::vector<uint8_t> in(300000);
    // The buffer is larger than the file, so the read ends early and returns the total of 200000.
    EXPECT_EQ(fd_read_large(fd, in.data(), in.size()), 200000);
    EXPECT_EQ(memcmp(in.data(), out.data(), out.size()), 0);
    EXPECT_EQ(fd_seek(fd, 0, 0), 0);
    // the second 128 KiB piece comes up short: its count is the answer
    EXPECT_EQ(fd_read_progress(fd, in.data(), in.size()), 200000 - 131072);
    EXPECT_EQ(fd_seek(fd, 100, 0), 100);
    EXPECT_EQ(fd_seek(fd, 5, 1), 105);
    // The third argument picks the origin: 0 the start, 1 the current position (100 + 5 = 105), 2
    // the end (200000 - 1 = 199999). Any other value, such as 3 below, is refused with EINVAL.
    EXPECT_EQ(fd_seek(fd, -1, 2), 199999);
    errno = 0;
    EXPECT_EQ(fd_seek(fd, 0, 3), -1);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_EQ(fd_seek(fd, 50, 0), 50);
    EXPECT_EQ(fd_set_length(fd, 1000), 0);
    // Cutting the file to 1000 bytes must leave the position at 50.
    EXPECT_EQ(fd_seek(fd, 0, 1), 50);
    EXPECT_EQ(fd_seek(fd, 0, 2), 1000);
    EXPECT_EQ(fd_close(fd), 0);
    // Closing clears the mark, since the system may give the same number to another file.
    EXPECT_FALSE(fd_was_written(fd));
    errno = 0;
    EXPECT_EQ(fd_close(-1), -1);
    EXPECT_EQ(errno, EBADF);
}

}  // namespace fdio_test
