// The heap-viewer link: 2005⌶ connects to a viewer over TCP and sends it a
// snapshot of the workspace heap as a stream of small records.
#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <poll.h>
#include <cerrno>
#include <ctime>
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include "error.h"
#include "heap.h"
#include "pocket.h"
#include "root.h"

namespace {

int viewer = -1;
constexpr int SEND_TIMEOUT_S = 5;  // a viewer that stops reading fails the send
constexpr size_t ENDPOINT_MAX = 255;
unsigned char pending[1 << 16];
size_t pending_bytes = 0;

void viewer_close() {
    if (viewer >= 0) close(viewer);
    viewer = -1;
    pending_bytes = 0;
}

// A chunk not taken within the time-out fails, however little the viewer
// takes now and then.
int flush_pending() {
    size_t done = 0;
    timespec start;
    clock_gettime(CLOCK_MONOTONIC, &start);
    while (viewer >= 0 && done < pending_bytes) {
        timespec now;
        clock_gettime(CLOCK_MONOTONIC, &now);
        long spent_ms = (now.tv_sec - start.tv_sec) * 1000 + (now.tv_nsec - start.tv_nsec) / 1000000;
        pollfd w{viewer, POLLOUT, 0};
        if (spent_ms >= SEND_TIMEOUT_S * 1000 || poll(&w, 1, int(SEND_TIMEOUT_S * 1000 - spent_ms)) <= 0) {
            viewer_close();
            return 0;
        }
        ssize_t n = send(viewer, pending + done, pending_bytes - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
        if (n <= 0) {
            viewer_close();
            return 0;
        }
        done += size_t(n);
    }
    pending_bytes = 0;
    return 1;
}

void put_address(unsigned char* at, const word* address) {
    uint64_t d = address ? uint64_t(address - g_heap.start) : 0;
    uint32_t high = htonl(uint32_t(d >> 32)), low = htonl(uint32_t(d));
    memcpy(at, &high, 4);
    memcpy(at + 4, &low, 4);
}

}  // namespace

int heap_viewer_send(int kind, int count, const word* first, const word* second) {
    if (viewer < 0) return 1;
    if (pending_bytes + 18 > sizeof pending && !flush_pending()) return 0;
    unsigned char* r = pending + pending_bytes;
    r[0] = uint8_t(kind);
    r[1] = uint8_t(count);
    if (count > 0) put_address(r + 2, first);
    if (count > 1) put_address(r + 10, second);
    pending_bytes += 2 + 8 * size_t(count);
    return 1;
}

int heap_viewer_snapshot() {
    int ok = heap_viewer_send(5, 0, nullptr, nullptr);
    ok &= heap_viewer_send(1, 1, g_heap.rover, nullptr);
    ok &= heap_viewer_send(2, 1, g_heap.rover, nullptr);
    for (word* p = g_heap.start; p < g_heap.end && *p;) {
        int64_t s = int64_t(*p);
        word* last = p + (s < 0 ? -s : s) - 1;
        if (s < 0) ok &= heap_viewer_send(3, 2, p, last);
        else if (last < g_heap.end) ok &= heap_viewer_send(4, 2, p, last);
        else ok = 0;
        p = last + 1;
    }
    return ok & flush_pending();
}

// 2005⌶'host:port': 1 when the viewer took the whole snapshot, else 0.
void heap_viewer_connect() {
    word arg = Rarg.pocket;
    pocket* r = is_pocket_word(arg) ? as_pocket(arg) : nullptr;
    if (r && pocket_is_array(r)) squeeze_array(r);
    if (!r || !pocket_is_array(r) || pocket_rank(r) > 1 || pocket_element_count(r) >= ENDPOINT_MAX ||
        (pocket_type(r) != ET_WCHAR8 && !(pocket_type(r) == ET_CHAR8 && pocket_element_count(r) == 0)))
        signal_error(ERR_DOMAIN, 0, 0, "mm_gui", 134);
    char text[ENDPOINT_MAX + 1];
    uint64_t n = pocket_element_count(r);
    memcpy(text, pocket_data(r), n);
    text[n] = 0;
    char* colon = strchr(text, ':');
    int result = 0;
    if (colon) {
        *colon = 0;
        const char* port = colon + 1;
        long number = 0;
        for (const char* c = port; *c >= '0' && *c <= '9' && number < 65536; c++) number = number * 10 + (*c - '0');
        if (number > 0 && number < 65536) {
            char service[8];
            snprintf(service, sizeof service, "%ld", number);
            addrinfo hints{}, *found = nullptr;
            hints.ai_socktype = SOCK_STREAM;
            if (getaddrinfo(text, service, &hints, &found) == 0 && found) {
                viewer_close();
                int s = socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
                if (s >= 0 && connect(s, found->ai_addr, found->ai_addrlen) == 0) {
                    viewer = s;
                    result = heap_viewer_snapshot() && viewer >= 0;
                } else if (s >= 0) {
                    close(s);
                }
                freeaddrinfo(found);
            }
        }
    }
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(result));
}
