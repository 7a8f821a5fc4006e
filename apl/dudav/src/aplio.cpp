// Raw ports: ⎕ARBOUT writes bytes to a descriptor, ⎕ARBIN writes bytes and
// reads the answer. Descriptors of tied files and of the interpreter's own
// layer (eventfds, task channel, sockets) are no ports.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>
#include "aplio.h"
#include "elemread.h"
#include "display.h"
#include "error.h"
#include "fdwait.h"
#include "heap.h"
#include "idlewait.h"
#include "root.h"
#include "util.h"

int (*native_tie_descriptor_hook)(int tie) = nullptr;
void (*native_tie_moved_hook)(int tie) = nullptr;
bool (*descriptor_is_tied_file_hook)(int fd) = nullptr;

namespace {

constexpr int ARBIN_TERMINATORS_MAX = 256;
constexpr size_t ARBIN_CHUNK = 4096;   // bytes read at a time, and the result's growth
constexpr int ARBIN_POLL_MS = 100;     // how long a wait lasts before Ctrl-C is looked at

// The write buffer of one ⎕ARBOUT, kept outside the frames an error crosses.
uint8_t* out_bytes = nullptr;
size_t out_length = 0, out_capacity = 0;
int16_t* in_bytes = nullptr;
// Native ties whose descriptor this call reads or writes: their file
// pointer moves under the tie's feet.
int lent_ties[2];
int lent_count = 0;

void buffers_free(uint32_t) {
    for (int k = 0; k < lent_count; k++)
        if (native_tie_moved_hook) native_tie_moved_hook(lent_ties[k]);
    lent_count = 0;
    free(out_bytes), out_bytes = nullptr;
    out_length = out_capacity = 0;
    free(in_bytes), in_bytes = nullptr;
}

void out_put(uint8_t b) {
    if (out_length == out_capacity) {
        size_t cap = out_capacity ? 2 * out_capacity : 256;
        uint8_t* n = static_cast<uint8_t*>(realloc(out_bytes, cap));
        if (!n) signal_error(ERR_WS_FULL, 0, 0, "aplio", __LINE__);
        out_bytes = n, out_capacity = cap;
    }
    out_bytes[out_length++] = b;
}

bool is_char(unsigned t) { return is_char_type(t); }

// The number of element i of a simple array, characters by their codes.
double element_value(pocket* p, uint64_t i) {
    const void* d = pocket_data(p);
    unsigned t = pocket_type(p);
    if (is_char(t)) return element_char(d, t, i);
    if (!is_integer_type(t) && t != ET_FLOAT64) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    return element_double(d, t, i, 0);
}

// Every leaf of y into out_bytes: ranks up to 1, values from ¯128 to 255.
void collect_bytes(pocket* y) {
    if (pocket_kind_of(y) == KIND_NESTED_ARRAY) {
        uint64_t n = pocket_element_count(y);
        for (uint64_t i = 0; i < n; i++) {
            word item = static_cast<word*>(pocket_data(y))[i];
            if (!is_pocket_word(item)) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
            collect_bytes(as_pocket(item));
        }
        return;
    }
    if (pocket_kind_of(y) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    if (pocket_rank(y) > 1) signal_error(ERR_RANK, 0, 0, "aplio", __LINE__);
    uint64_t n = pocket_element_count(y);
    for (uint64_t i = 0; i < n; i++) {
        double v = element_value(y, i);
        if (v != double(int64_t(v)) || v < -128 || v > 255) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
        out_put(uint8_t(int64_t(v) & 0xFF));
    }
}

// The port of X: ⍬ is standard output; one number from ¯128 to 127.
int port_of(pocket* x, bool allow_standard) {
    if (pocket_kind_of(x) == KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    uint64_t n = pocket_element_count(x);
    if (n == 0 && allow_standard) return 1;
    if (n != 1) signal_error(ERR_LENGTH, 0, 0, "aplio", __LINE__);
    if (is_char(pocket_type(x))) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    double v = element_value(x, 0);
    // a port outside the 8-bit range is refused, not wrapped onto another
    if (v != double(int64_t(v)) || v < -128 || v > 127) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    return port_check(int(v));
}

void write_all(int fd) {
    if (fd == 1 || fd == 2) fflush(fd == 1 ? stdout : stderr);
    size_t at = 0;
    while (at < out_length) {
        ssize_t k = write(fd, out_bytes + at, out_length - at);
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && errno == EAGAIN) {
            // a tied pipe whose reader is slow: wait for room, open to a Ctrl-C
            fd_wait_interruptible(fd, POLLOUT);
            continue;
        }
        if (k <= 0) signal_error(ERR_DOMAIN, 0, extra_from_errno(), "aplio", __LINE__);
        at += size_t(k);
    }
    if (fd > 2) fsync(fd);
}

void port_write(int fd, pocket* y) {
    out_length = 0;
    collect_bytes(y);
    write_all(fd);
}

}  // namespace

int port_check(int port) {
    if (port < 0) {
        int fd = native_tie_descriptor_hook ? native_tie_descriptor_hook(port) : -1;
        if (fd < 0) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
        if (lent_count < 2) lent_ties[lent_count++] = port;
        return fd;
    }
    bool open = fcntl(port, F_GETFD) != -1;
    bool tied = descriptor_is_tied_file_hook && descriptor_is_tied_file_hook(port);
    if (port <= 2 || !open || tied || descriptor_is_interpreters_own(port))
        signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    return port;
}

void quad_arbout() { signal_error(ERR_SYNTAX, 0, 0, "aplio", __LINE__); }

void quad_arbout_dyadic() {
    one_shot_error_hook = buffers_free;
    pocket* y = as_pocket(Rarg.pocket);
    if (pocket_element_count(y) == 0 && pocket_kind_of(y) != KIND_NESTED_ARRAY) {
        // nothing to write needs no valid port
        if (pocket_kind_of(as_pocket(Larg.pocket)) == KIND_NESTED_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    } else {
        int fd = port_of(as_pocket(Larg.pocket), true);
        port_write(fd, as_pocket(Rarg.pocket));
    }
    one_shot_error_hook = nullptr;
    buffers_free(0);
    release_register(Larg);
    release_register(Rarg);
}

void quad_arbin() { signal_error(ERR_SYNTAX, 0, 0, "aplio", __LINE__); }

// X ⎕ARBIN Y: X is (end condition) (input port [output port]).
void quad_arbin_dyadic() {
    pocket* x = as_pocket(Larg.pocket);
    if (pocket_rank(x) != 1) signal_error(ERR_RANK, 0, 0, "aplio", __LINE__);
    if (pocket_element_count(x) != 2 || pocket_kind_of(x) != KIND_NESTED_ARRAY)
        signal_error(ERR_LENGTH, 0, 0, "aplio", __LINE__);
    pocket* end = as_pocket(static_cast<word*>(pocket_data(x))[0]);
    pocket* ports = as_pocket(static_cast<word*>(pocket_data(x))[1]);
    if (pocket_rank(ports) > 1) signal_error(ERR_RANK, 0, 0, "aplio", __LINE__);
    uint64_t np = pocket_element_count(ports);
    if (np < 1 || np > 2 || pocket_kind_of(ports) != KIND_SIMPLE_ARRAY) signal_error(ERR_LENGTH, 0, 0, "aplio", __LINE__);
    auto port_at = [&](uint64_t i) {
        double v = element_value(ports, i);
        if (v != double(int64_t(v)) || v < -128 || v > 127) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
        return port_check(int(v));
    };
    one_shot_error_hook = buffers_free;
    int in_fd = port_at(0);
    int out_fd = np == 2 ? port_at(1) : 1;
    // the end condition: a byte count, or the terminating bytes
    bool counted = pocket_rank(end) == 0;
    uint64_t count = 0;
    uint8_t stops[ARBIN_TERMINATORS_MAX];
    int nstops = 0;
    if (pocket_rank(end) > 1) signal_error(ERR_RANK, 0, 0, "aplio", __LINE__);
    if (pocket_kind_of(end) != KIND_SIMPLE_ARRAY) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
    if (counted) {
        double v = element_value(end, 0);
        if (v < 0 || v != double(int64_t(v))) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
        count = uint64_t(v);
    } else {
        uint64_t n = pocket_element_count(end);
        if (n > ARBIN_TERMINATORS_MAX) signal_error(ERR_LENGTH, 0, 0, "aplio", __LINE__);
        for (uint64_t i = 0; i < n; i++) {
            double v = element_value(end, i);
            if (v != double(int64_t(v)) || v < -128 || v > 255) signal_error(ERR_DOMAIN, 0, 0, "aplio", __LINE__);
            stops[nstops++] = uint8_t(int64_t(v) & 0xFF);
        }
        if (nstops == 0) stops[nstops++] = 10;
    }
    if (pocket_element_count(as_pocket(Rarg.pocket))) port_write(out_fd, as_pocket(Rarg.pocket));
    size_t got = 0, cap = 0;
    for (bool done = counted && count == 0; !done;) {
        if (interrupt_requested) {
            interrupt_requested = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "aplio", __LINE__);
        }
        pollfd p{in_fd, POLLIN, 0};
        int r = poll(&p, 1, ARBIN_POLL_MS);
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
        uint8_t buf[ARBIN_CHUNK];
        size_t want = counted ? (count - got < ARBIN_CHUNK ? count - got : ARBIN_CHUNK) : 1;
        ssize_t k = read(in_fd, buf, want);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (k < 0) signal_error(ERR_DOMAIN, 0, extra_from_errno(), "aplio", __LINE__);
        if (k == 0) break;
        if (got + size_t(k) > cap) {
            cap += ARBIN_CHUNK;
            int16_t* n = static_cast<int16_t*>(realloc(in_bytes, cap * sizeof(int16_t)));
            if (!n) signal_error(ERR_WS_FULL, 0, 0, "aplio", __LINE__);
            in_bytes = n;
        }
        for (ssize_t i = 0; i < k; i++) {
            in_bytes[got++] = int16_t(buf[i]);
            for (int s = 0; s < nstops && !counted; s++) done = done || buf[i] == stops[s];
        }
        if (counted && got >= count) done = true;
    }
    pocket* res = pocket_alloc(ET_INT16, 1, got);
    if (got) memcpy(pocket_data(res), in_bytes, got * sizeof(int16_t));
    one_shot_error_hook = nullptr;
    buffers_free(0);
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = as_word(res);
}
