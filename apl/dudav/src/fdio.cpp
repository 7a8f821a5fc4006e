// Descriptor I/O in pieces, with the written-descriptor bitmap.
#include "fdio.h"
#include <cerrno>
#include <unistd.h>
#include "error.h"
#include "taskchan.h"

namespace {
// One bit for each descriptor from 0 to 511, 64 to a word: descriptor 70 is bit 6 of word 1.
uint64_t written_bits[FD_LAST_FILE / 64];

int64_t system_write(int fd, const void* buffer, uint64_t length) {
    return int64_t(::write(fd, buffer, size_t(length)));
}
int64_t system_read(int fd, void* buffer, uint64_t length) { return int64_t(::read(fd, buffer, size_t(length))); }

// One piece; a descriptor above 512 is an auxiliary process, reached through
// the task channel.
int64_t piece_write(int fd, const void* buffer, uint64_t length) {
    if (fd > FD_LAST_FILE) return int64_t(task_channel_write(fd, buffer, size_t(length)));
    // The mark is set before the write is tried, so a descriptor whose write then fails still
    // counts as written.
    fd_mark_written(fd);
    return fd_piece_write(fd, buffer, length);
}
int64_t piece_read(int fd, void* buffer, uint64_t length) {
    if (fd > FD_LAST_FILE) return int64_t(task_channel_read(fd, buffer, size_t(length)));
    return fd_piece_read(fd, buffer, length);
}
}  // namespace

int64_t (*fd_piece_write)(int fd, const void* buffer, uint64_t length) = system_write;
int64_t (*fd_piece_read)(int fd, void* buffer, uint64_t length) = system_read;

void fd_mark_written(int fd) {
    if (fd >= 0 && fd < FD_LAST_FILE) written_bits[fd / 64] |= uint64_t(1) << (fd % 64);
}

bool fd_was_written(int fd) {
    return fd >= 0 && fd < FD_LAST_FILE && ((written_bits[fd / 64] >> (fd % 64)) & 1);
}

void fd_written_clear(int fd) {
    if (fd >= 0 && fd < FD_LAST_FILE) written_bits[fd / 64] &= ~(uint64_t(1) << (fd % 64));
}

int fd_close(int fd) {
    if (fd < 0) {
        errno = EBADF;
        return -1;
    }
    // The bit goes before the close because the system may give the same number to the next file
    // opened, and that file must not inherit the mark.
    if (fd < FD_LAST_FILE) written_bits[fd / 64] &= ~(uint64_t(1) << (fd % 64));
    return ::close(fd);
}

int64_t fd_read_large(int fd, void* buffer, uint64_t length) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        // A request of 5,000,000,000 bytes goes as two pieces of 2,147,483,647 and one of
        // 705,032,706.
        uint64_t piece = length - done < FD_LARGE_PIECE ? length - done : FD_LARGE_PIECE;
        int64_t k = piece_read(fd, p + done, piece);
        if (k < 0) {
            if (errno == EINTR) continue;
            // An error after some data has arrived is reported as the bytes read so far; -1 means
            // that nothing was read.
            return done ? int64_t(done) : -1;
        }
        done += uint64_t(k);
        if (uint64_t(k) < piece) break;
    }
    return int64_t(done);
}

fd_progress_service fd_progress = {nullptr, nullptr, nullptr};

namespace {

int64_t write_pieces(int fd, const uint8_t* p, uint64_t length, uintptr_t strip) {
    uint64_t done = 0, size = FD_CHUNK_PIECE;
    while (done < length) {
        uint64_t piece = length - done < size ? length - done : size;
        int64_t k = piece_write(fd, p + done, piece);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN) continue;
            // The first real failure only shrinks the piece size and tries again from the same
            // offset. The size stays small for the rest of the call, and a failure at that size
            // gives -1 even when earlier pieces were written.
            if (size > FD_FALLBACK_PIECE) {
                size = FD_FALLBACK_PIECE;
                continue;
            }
            return -1;
        }
        if (k == 0) return int64_t(done);
        done += uint64_t(k);
        if (strip && fd_progress.step) fd_progress.step(strip);
    }
    return int64_t(length);
}

}  // namespace

int64_t fd_write_chunked(int fd, const void* buffer, uint64_t length, int progress) {
    const uint8_t* p = static_cast<const uint8_t*>(buffer);
    uintptr_t strip = 0;
    if (progress && length > FD_CHUNK_PIECE && fd_progress.begin) {
        // Rounded up so that a partial last piece counts: 300,000 bytes make 3 pieces. The count
        // is capped because begin takes an int.
        uint64_t pieces = (length + FD_CHUNK_PIECE - 1) / FD_CHUNK_PIECE;
        strip = fd_progress.begin(pieces > 0x7FFFFFFF ? 0x7FFFFFFF : int(pieces));
    }
    int64_t r = write_pieces(fd, p, length, strip);
    // Reached after a failed write as well, so a strip that was begun is also ended.
    if (strip && fd_progress.end) fd_progress.end(strip);
    return r;
}

int64_t fd_read_progress(int fd, void* buffer, uint64_t length) {
    uint8_t* p = static_cast<uint8_t*>(buffer);
    uint64_t done = 0;
    while (done < length) {
        uint64_t piece = length - done < FD_CHUNK_PIECE ? length - done : FD_CHUNK_PIECE;
        int64_t k = piece_read(fd, p + done, piece);
        if (k < 0 && errno == EINTR) continue;
        // An error, the end of the file or a short piece returns that piece's own result, not the
        // total. With 200,000 bytes asked for, a full first piece and then 1,000 bytes give 1000.
        if (k != int64_t(piece)) return k;
        done += piece;
    }
    return int64_t(length);
}

int64_t fd_seek(int fd, int64_t offset, int whence) {
    static const int map[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
    if (whence < 0 || whence > 2) {
        errno = EINVAL;
        return -1;
    }
    return int64_t(::lseek(fd, off_t(offset), map[whence]));
}

int fd_set_length(int fd, int64_t length) {
    // A descriptor that cannot seek, such as a pipe, fails here before its length is touched.
    off_t here = ::lseek(fd, 0, SEEK_CUR);
    if (here < 0) return -1;
    if (::ftruncate(fd, off_t(length)) != 0) {
        if (::lseek(fd, here, SEEK_SET) < 0) system_error(115);
        return -1;
    }
    // If the file was cut below the old position, the position is still restored and lies beyond
    // the new end, which lseek allows.
    if (::lseek(fd, here, SEEK_SET) < 0) system_error(115);
    return 0;
}
