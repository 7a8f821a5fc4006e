// The protocol library's bounded write: a whole message goes within one
// time-out, however slowly the peer takes its bytes.
#pragma once
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>

namespace nivo_write {

inline int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

// False when the peer closed, failed, or had not taken all n bytes within
// limit_ms of the start: a peer that takes a few bytes now and then must not
// hold the writer for longer than one that takes none.
inline bool write_within(int fd, const void* data, size_t n, int limit_ms) {
    const char* p = static_cast<const char*>(data);
    int64_t deadline = now_ms() + limit_ms;
    while (n) {
        ssize_t k = send(fd, p, n, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            int64_t left = deadline - now_ms();
            if (left <= 0) return false;
            pollfd w{fd, POLLOUT, 0};
            int r = poll(&w, 1, int(left));
            if (r == 0) return false;
            if (r < 0 && errno != EINTR) return false;
            continue;
        }
        if (k <= 0) return false;
        p += k;
        n -= size_t(k);
    }
    return true;
}

}  // namespace nivo_write
