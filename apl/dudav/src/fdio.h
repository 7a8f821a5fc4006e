// Descriptor I/O for workspace, component and dump files: transfers split into
// pieces the system takes, chunked writes that fall back to small pieces,
// positioning and length, and the bitmap of descriptors written to.
#pragma once
#include <cstddef>
#include <cstdint>

// Piece sizes (tuned): one system call takes at most 2^31 - 1 bytes; chunked
// transfers go 128 KiB at a time and fall back to 4 KiB after a failure.
constexpr uint64_t FD_LARGE_PIECE = 0x7FFFFFFF;
constexpr uint64_t FD_CHUNK_PIECE = 0x20000;
constexpr uint64_t FD_FALLBACK_PIECE = 4096;
// Descriptors above this stand for an auxiliary process's task channel.
constexpr int FD_LAST_FILE = 512;

// Reads up to length bytes in pieces, stopping after a short piece: the bytes read.
int64_t fd_read_large(int fd, void* buffer, uint64_t length);
// length when all was written; the bytes written so far when a write wrote
// nothing; -1 after a failure with the smallest pieces. Interrupted writes
// are repeated. With the progress flag, a write of more than one chunk
// shows the session's progress strip, a step for each piece.
int64_t fd_write_chunked(int fd, const void* buffer, uint64_t length, int progress);
// The session's progress strip, filled in by the session (begin answers 0
// when no strip shows).
struct fd_progress_service {
    uintptr_t (*begin)(int count);
    void (*step)(uintptr_t strip);
    void (*end)(uintptr_t strip);
};
extern fd_progress_service fd_progress;
// Reads in 128 KiB pieces: length when all was read, else the short piece's count.
int64_t fd_read_progress(int fd, void* buffer, uint64_t length);
// whence 0 start, 1 current, 2 end: the new position or -1 (errno 22 for another whence).
int64_t fd_seek(int fd, int64_t offset, int whence);
// Sets the file's length keeping the position: 0 or -1.
int fd_set_length(int fd, int64_t length);

// The bitmap of descriptors 0-511 written through this layer.
void fd_mark_written(int fd);
bool fd_was_written(int fd);
// Clears the mark once the descriptor's data reached the disk.
void fd_written_clear(int fd);
// Closes the descriptor and clears its bit; errno 9 for a negative one.
int fd_close(int fd);

// The one piece below every transfer to a file; a test may put its own in place.
extern int64_t (*fd_piece_write)(int fd, const void* buffer, uint64_t length);
extern int64_t (*fd_piece_read)(int fd, void* buffer, uint64_t length);
