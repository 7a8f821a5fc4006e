// What a file descriptor or a file name refers to: its kind (disk file,
// character device, pipe) and an identity that tells whether two of them are
// the same file; and the console marks of descriptors 0 to 2.
#pragma once
#include <cstdint>

enum file_identity_kind : uint32_t {
    FILE_ID_FAILURE = 0,       // code: the system's error number
    FILE_ID_BY_DESCRIPTOR = 1, // volume (device), file index (inode), size
    FILE_ID_BY_NAME = 2,       // volume (device), last-write time, size
    FILE_ID_CHARACTER = 3,
    FILE_ID_PIPE = 4,
    FILE_ID_REMOTE = 5,
    FILE_ID_UNKNOWN = 6,
};

// 24 bytes, zero-filled before use.
struct file_identity {
    uint32_t kind;
    uint32_t code;        // FILE_ID_FAILURE: errno; kinds 1 and 2: the volume
    uint64_t key;         // kind 1: the file index; kind 2: the last-write time
    uint32_t size_high;
    uint32_t size_low;
};
static_assert(sizeof(file_identity) == 24, "the identity record is 24 bytes");

file_identity* file_identity_of_fd(file_identity* id, int fd);
file_identity* file_identity_of_name(file_identity* id, const char* path);
// True when a's kind is not a failure and everything after the kind agrees
// (records of one kind compare meaningfully).
bool file_identity_equal(const file_identity* a, const file_identity* b);

// 3 character device or unknown type, 0 disk file, 15 pipe, -1 otherwise.
int fd_kind(int fd);
int fd_is_tty(int fd);
// "/dev/console" when the descriptor is a console, else nullptr.
const char* fd_console_name(int fd);
int fd_mark_console(int fd);     // descriptors 0-2
int fd_is_disk_file(int fd);
int fd_is_open(int fd);
// Clears the console marks (for tests).
void fd_console_marks_clear();
