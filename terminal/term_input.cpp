// Reading the terminal's bytes into the key decoder.
#include "term_input.h"
#include <cerrno>
#include <poll.h>
#include <unistd.h>
#include <deque>

namespace {

std::deque<key_event> held;

// -1 failed or interrupted (errno tells), 0 timed out, 1 ready; hung set
// when the terminal is gone
int wait_readable(int fd, int timeout_ms, bool* hung) {
    struct pollfd p = {fd, POLLIN, 0};
    int r = poll(&p, 1, timeout_ms);
    *hung = r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL));
    return r < 0 ? -1 : r == 0 ? 0 : 1;
}

// wait_ms: the wait for the first bytes (0: none, -1: for ever)
term_read_result read_keys(int fd, key_decoder* d, key_event_sink sink, void* context, int wait_ms) {
    if (!held.empty()) {
        // one at a time: a key that asks a question leaves the rest to it
        while (!held.empty()) {
            key_event e = held.front();
            held.pop_front();
            sink(e, context);
        }
        return TERM_READ_KEYS;
    }
    uint8_t buf[512];
    for (;;) {
        bool hung = false;
        int w = wait_readable(fd, key_decoder_waiting(d) ? TERM_ESCAPE_WAIT_MS : wait_ms, &hung);
        if (w < 0) {
            if (errno == EINTR) return TERM_READ_SIGNAL;
            return TERM_READ_END;
        }
        if (w == 0) {
            if (!key_decoder_waiting(d)) return TERM_READ_SIGNAL;  // nothing waits
            // the rest of a sequence never came
            key_decoder_flush(d, sink, context);
            return TERM_READ_KEYS;
        }
        ssize_t k = read(fd, buf, sizeof buf);
        if (k < 0 && errno == EINTR) return TERM_READ_SIGNAL;
        if (k < 0 && errno == EAGAIN) continue;
        // (raw mode's reads do not wait) what the wait saw went before the
        // read: the line discipline discards the input when it takes Ctrl+C
        if (k == 0 && !hung && isatty(fd)) return TERM_READ_SIGNAL;
        if (k <= 0) {
            key_decoder_flush(d, sink, context);
            return TERM_READ_END;
        }
        key_decoder_feed(d, buf, size_t(k), sink, context);
        if (!key_decoder_waiting(d)) return TERM_READ_KEYS;
    }
}

}  // namespace

void term_keys_hold(const key_event& e) { held.push_back(e); }

bool term_keys_held() { return !held.empty(); }

term_read_result term_read_keys(int fd, key_decoder* d, key_event_sink sink, void* context) {
    return read_keys(fd, d, sink, context, -1);
}

term_read_result term_read_waiting_keys(int fd, key_decoder* d, key_event_sink sink, void* context) {
    return read_keys(fd, d, sink, context, 0);
}
