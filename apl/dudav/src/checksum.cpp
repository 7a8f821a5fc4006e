// File checksums: the XOR of a file's 32-bit words. The program's own file
// gives the build identifier, read once per run.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "arrutil.h"
#include "startup.h"

namespace {
constexpr size_t NAME_UNITS = 260;     // longer names are cut here
constexpr size_t BLOCK_BYTES = 4096;   // tuned: one page per read
bool own_cached = false;
uint32_t own_sum = 0;

// Reads up to n bytes, retrying interrupted calls; -1 on error.
ssize_t read_block(int fd, uint8_t* p, size_t n) {
    for (;;) {
        ssize_t k = read(fd, p, n);
        if (k >= 0 || errno != EINTR) return k;
    }
}
}  // namespace

uint32_t file_checksum(const char16_t* name) {
    char path[4 * NAME_UNITS + 4];
    if (!name) {
        if (own_cached) return own_sum;
        ssize_t k = readlink("/proc/self/exe", path, sizeof path - 1);
        if (k <= 0 || size_t(k) >= sizeof path - 1) return 0;
        path[k] = 0;
    } else {
        char16_t copy[NAME_UNITS + 1];
        size_t n = 0;
        while (n < NAME_UNITS && name[n]) { copy[n] = name[n]; n++; }
        copy[n] = 0;
        if (utf16_to_utf8_lossless(copy, path, sizeof path) < 0) return 0;
    }
    // Only a regular file has an end to read to: a device or pipe named here
    // could hang the interpreter, so it counts as unreadable.
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return 0;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return 0;
    }
    alignas(4) uint8_t block[BLOCK_BYTES];
    uint32_t sum = 0;
    for (;;) {
        ssize_t got = read_block(fd, block, BLOCK_BYTES);
        if (got < 0) {
            close(fd);
            return 0;
        }
        size_t words = (size_t(got) + 3) / 4;
        memset(block + got, 0, words * 4 - size_t(got));
        for (size_t i = 0; i < words; i++) {
            const uint8_t* b = block + 4 * i;
            sum ^= uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
        }
        // A block that ends in a partly filled word still goes on: the last
        // read is the one that returns less than that.
        if (got < ssize_t(BLOCK_BYTES - 3)) break;
    }
    close(fd);
    if (!name) {
        own_sum = sum;
        own_cached = true;
    }
    return sum;
}
