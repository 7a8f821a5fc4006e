// Reading the terminal's bytes into the key decoder.
#include "term_input.h"
#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace {

// -1 failed or interrupted (errno tells), 0 timed out, 1 ready
int wait_readable(int fd, int timeout_ms) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    return r < 0 ? -1 : r == 0 ? 0 : 1;
}

}  // namespace

term_read_result term_read_keys(int fd, key_decoder* d, key_event_sink sink, void* context) {
    uint8_t buf[512];
    for (;;) {
        int w = wait_readable(fd, key_decoder_waiting(d) ? TERM_ESCAPE_WAIT_MS : -1);
        if (w < 0) {
            if (errno == EINTR) return TERM_READ_SIGNAL;
            return TERM_READ_END;
        }
        if (w == 0) {  // the rest of a sequence never came
            key_decoder_flush(d, sink, context);
            return TERM_READ_KEYS;
        }
        ssize_t k = read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) return TERM_READ_SIGNAL;
        if (k < 0 && errno == EAGAIN) continue;
        if (k <= 0) {
            key_decoder_flush(d, sink, context);
            return TERM_READ_END;
        }
        key_decoder_feed(d, buf, size_t(k), sink, context);
        if (!key_decoder_waiting(d)) return TERM_READ_KEYS;
    }
}
