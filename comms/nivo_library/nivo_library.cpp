// The protocol library, a shared object of its own: one client over TCP on
// its own thread, frames of a 4-byte big-endian length and UTF-8 JSON.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ifaddrs.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <strings.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>
#include "nivo_write.h"

namespace {

using deliver_fn = int (*)(int kind, void* payload);
using setting_fn = int (*)(const char* name, char* out, int capacity);

constexpr char GREETING[] = "NIVO/1";
constexpr uint64_t DEFAULT_MAX_MESSAGE = 64ull << 20;   // tuned: the largest frame taken
constexpr int KIND_MESSAGE = 3, KIND_DETACH = 4;
constexpr int HANDSHAKE_MS = 5000;    // tuned: a peer not through its greeting and token by then is dropped
constexpr int WRITE_MS = 30000;       // tuned: a peer that has not taken a whole frame by then is dropped
constexpr uint64_t HANDSHAKE_MAX_FRAME = 256;   // a greeting or a token: nothing larger before it passed

enum error_code : int {
    E_NONE = 0, E_INIT_TEXT = 1, E_NO_TOKEN = 2, E_LISTEN = 3, E_CONNECT = 4, E_THREAD = 5, E_RUNNING = 6,
    E_PEER = 7,
};

struct payload {
    uint32_t length;
    char text[1];
};

uint64_t entries[8];
deliver_fn deliver = nullptr;
setting_fn setting = nullptr;

std::mutex send_lock;           // the interpreter's sends against the thread's close
int listen_fd = -1, client_fd = -1, stop_fd = -1;
bool serving = false;           // else connecting out
char target_host[256];
uint16_t target_port = 0;
char token[256];
uint64_t max_message = DEFAULT_MAX_MESSAGE;
pthread_t worker;
bool worker_running = false;
char last_error_detail[256];

int64_t now_ms() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

size_t read_setting(const char* name, char* out, size_t capacity) {
    out[0] = 0;
    if (!setting) return 0;
    int n = setting(name, out, int(capacity));
    if (n < 0) n = 0;
    if (size_t(n) >= capacity) n = int(capacity - 1);
    out[n] = 0;
    return size_t(n);
}

bool parse_port(const char* s, uint16_t* port) {
    if (!*s) return false;
    unsigned long v = 0;
    for (; *s; s++) {
        if (*s < '0' || *s > '9') return false;
        v = v * 10 + unsigned(*s - '0');
        if (v > 65535) return false;
    }
    *port = uint16_t(v);
    return true;
}

// "SERVE:port", "SERVE:address:port", "CONNECT:host:port".
bool parse_init(const char* text) {
    const char* rest;
    if (!strncmp(text, "SERVE:", 6)) serving = true, rest = text + 6;
    else if (!strncmp(text, "CONNECT:", 8)) serving = false, rest = text + 8;
    else return false;
    const char* colon = strrchr(rest, ':');
    if (!colon) {
        if (!serving) return false;
        snprintf(target_host, sizeof target_host, "127.0.0.1");
        return parse_port(rest, &target_port);
    }
    size_t n = size_t(colon - rest);
    if (n == 0 || n >= sizeof target_host) return false;
    memcpy(target_host, rest, n);
    target_host[n] = 0;
    return parse_port(colon + 1, &target_port);
}

// Decided on the address itself: a name that merely starts like one (a
// host called "127.example") is not the loopback address.
bool is_loopback_text(const char* host) {
    if (!strcmp(host, "localhost")) return true;
    in_addr v4;
    if (inet_pton(AF_INET, host, &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    in6_addr v6;
    return inet_pton(AF_INET6, host, &v6) == 1 && IN6_IS_ADDR_LOOPBACK(&v6);
}

// A client that stops reading, or reads a trickle, must not hold the
// interpreter thread for ever: a frame goes within WRITE_MS or not at all.
bool write_all(int fd, const void* data, size_t n) { return nivo_write::write_within(fd, data, n, WRITE_MS); }

// The length and the text leave in one write: two would wait on each other
// under the network's small-packet delay.
bool write_frame(int fd, const char* text, uint32_t n) {
    char small[4096];
    char* b = n + 4 <= sizeof small ? small : static_cast<char*>(malloc(size_t(n) + 4));
    if (!b) return false;
    b[0] = char(n >> 24), b[1] = char(n >> 16), b[2] = char(n >> 8), b[3] = char(n);
    memcpy(b + 4, text, n);
    bool ok = write_all(fd, b, size_t(n) + 4);
    if (b != small) free(b);
    return ok;
}

void no_delay(int fd) {
    int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// Reads exactly n bytes, also watching the stop descriptor: false on a
// close, an error or a stop, and past the handshake's deadline while one runs.
int64_t handshake_deadline = 0;   // a silent or slow peer cannot hold the only place for long

bool read_exact(int fd, void* out, size_t n) {
    char* p = static_cast<char*>(out);
    while (n) {
        pollfd f[2] = {{fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        int wait = -1;
        if (handshake_deadline) {
            int64_t left = handshake_deadline - now_ms();
            if (left <= 0) return false;
            wait = int(left);
        }
        int k = poll(f, 2, wait);
        if (k < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (k == 0) return false;
        if (f[1].revents) return false;
        ssize_t got = recv(fd, p, n, 0);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        if (got <= 0) return false;
        p += got;
        n -= size_t(got);
    }
    return true;
}

// One whole frame in a new payload, or null when the peer closed, failed or
// sent more than the limit.
payload* read_frame(int fd) {
    unsigned char head[4];
    if (!read_exact(fd, head, 4)) return nullptr;
    uint64_t n = uint64_t(head[0]) << 24 | uint64_t(head[1]) << 16 | uint64_t(head[2]) << 8 | head[3];
    if (n > (handshake_deadline ? HANDSHAKE_MAX_FRAME : max_message)) return nullptr;
    payload* p = static_cast<payload*>(malloc(sizeof(payload) + n));
    if (!p) return nullptr;
    p->length = uint32_t(n);
    if (!read_exact(fd, p->text, n)) {
        free(p);
        return nullptr;
    }
    p->text[n] = 0;
    return p;
}

bool frame_is(payload* p, const char* text) {
    size_t n = strlen(text);
    return p && p->length == n && !memcmp(p->text, text, n);
}

// Compares without stopping at the first difference, so the time taken
// tells nothing of how much of the token matched.
bool token_matches(payload* p) {
    size_t n = strlen(token);
    if (!p) return false;
    unsigned char diff = p->length != n;
    for (size_t i = 0; i < n; i++) diff |= uint8_t(token[i] ^ (i < p->length ? p->text[i] : 0));
    return diff == 0;
}

// The owners of a local TCP connection's far end, from the kernel's socket
// tables: the socket whose local end is the peer's address and port and,
// when this side connected out, the listener on the peer's port (which a
// peer's process always owns, accepted or not). All must be this user.
struct tcp_row {
    char local[33], remote[33];
    unsigned local_port, remote_port, state;
    unsigned long uid;
};

bool read_row(const char* line, tcp_row* r) {
    int slot;
    return sscanf(line, " %d: %32[0-9A-Fa-f]:%4X %32[0-9A-Fa-f]:%4X %2X %*X:%*X %*X:%*X %*X %lu", &slot, r->local,
                  &r->local_port, r->remote, &r->remote_port, &r->state, &r->uid) == 7;
}

// The kernel's text of an IPv4 address: as /proc/net/tcp writes it, or
// mapped into IPv6 as /proc/net/tcp6 does.
void address_text(uint32_t a, bool six, char* out) {
    if (six)
        snprintf(out, 33, "0000000000000000FFFF0000%08X", a);
    else
        snprintf(out, 33, "%08X", a);
}

bool far_end_is_this_user(const sockaddr_in& peer, const sockaddr_in& self, bool connected_out) {
    constexpr unsigned LISTEN = 0x0A;
    bool found = false;
    for (int six = 0; six < 2; six++) {
        FILE* f = fopen(six ? "/proc/net/tcp6" : "/proc/net/tcp", "r");
        if (!f) continue;
        char peer_text[33], self_text[33], line[512];
        address_text(peer.sin_addr.s_addr, six, peer_text);
        address_text(self.sin_addr.s_addr, six, self_text);
        bool ok = fgets(line, sizeof line, f) != nullptr;
        while (ok && fgets(line, sizeof line, f)) {
            tcp_row r;
            if (!read_row(line, &r) || r.local_port != ntohs(peer.sin_port)) continue;
            bool end = !strcasecmp(r.local, peer_text) && !strcasecmp(r.remote, self_text) &&
                       r.remote_port == ntohs(self.sin_port);
            bool listener = connected_out && r.state == LISTEN &&
                            (!strcasecmp(r.local, peer_text) || strspn(r.local, "0") == strlen(r.local));
            if (!end && !listener) continue;
            if (r.uid != getuid()) {
                fclose(f);
                return false;
            }
            found = true;
        }
        fclose(f);
    }
    return found;
}

// Whether an IPv4 address (network order) reaches this machine: loopback,
// "any" (which connects here), or an address of one of its interfaces.
bool address_is_local(uint32_t a) {
    if ((ntohl(a) >> 24) == 127 || a == htonl(INADDR_ANY)) return true;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return false;
    bool found = false;
    for (ifaddrs* i = list; i && !found; i = i->ifa_next)
        found = i->ifa_addr && i->ifa_addr->sa_family == AF_INET &&
                reinterpret_cast<sockaddr_in*>(i->ifa_addr)->sin_addr.s_addr == a;
    freeifaddrs(list);
    return found;
}

// Whether the connection on fd may attach, whichever side opened it: a peer
// on this machine (over any of its addresses) must be this user; beyond it
// the token must be set (it then comes as the first frame after the
// greeting, or goes as it when this side connected out).
bool admit(int fd, bool connected_out) {
    sockaddr_in peer{}, self{};
    socklen_t n = sizeof peer;
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &n) < 0) return false;
    n = sizeof self;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&self), &n) < 0) return false;
    bool local = peer.sin_addr.s_addr == self.sin_addr.s_addr || address_is_local(peer.sin_addr.s_addr);
    if (local) {
        if (!far_end_is_this_user(peer, self, connected_out)) return false;
    } else if (!token[0]) {
        return false;
    }
    return true;
}

bool handshake_steps(int fd);
bool handshake(int fd) {
    handshake_deadline = now_ms() + HANDSHAKE_MS;
    bool ok = handshake_steps(fd);
    handshake_deadline = 0;
    return ok;
}

bool handshake_steps(int fd) {
    if (!write_frame(fd, GREETING, uint32_t(strlen(GREETING)))) return false;
    payload* hello = read_frame(fd);
    bool ok = frame_is(hello, GREETING);
    free(hello);
    if (!ok || !token[0]) return ok;
    if (!serving) return write_frame(fd, token, uint32_t(strlen(token)));
    payload* t = read_frame(fd);
    ok = token_matches(t);
    free(t);
    return ok;
}

void close_client() {
    std::lock_guard<std::mutex> g(send_lock);
    if (client_fd >= 0) close(client_fd);
    client_fd = -1;
}

// Serves one attached connection until it ends.
void serve_client(int fd) {
    for (;;) {
        payload* p = read_frame(fd);
        if (!p) break;
        if (!deliver(KIND_MESSAGE, p)) free(p);
    }
    close_client();
    deliver(KIND_DETACH, nullptr);
}

void* run(void*) {
    if (!serving) {
        int fd = client_fd;
        if (handshake(fd)) {
            serve_client(fd);
        } else {
            close_client();
        }
        return nullptr;
    }
    for (;;) {
        pollfd f[2] = {{listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
        if (poll(f, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (f[1].revents) break;
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        no_delay(fd);
        if (!admit(fd, false) || !handshake(fd)) {
            close(fd);
            continue;
        }
        {
            std::lock_guard<std::mutex> g(send_lock);
            client_fd = fd;
        }
        // one client at a time: others that come meanwhile are closed at once
        for (;;) {
            pollfd c[3] = {{fd, POLLIN, 0}, {listen_fd, POLLIN, 0}, {stop_fd, POLLIN, 0}};
            if (poll(c, 3, -1) < 0) {
                if (errno == EINTR) continue;
                break;
            }
            if (c[2].revents) break;
            if (c[1].revents & POLLIN) {
                int other = accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (other >= 0) close(other);
            }
            if (c[0].revents) {
                payload* p = read_frame(fd);
                if (!p) break;
                if (!deliver(KIND_MESSAGE, p)) free(p);
            }
        }
        close_client();
        deliver(KIND_DETACH, nullptr);
        pollfd s{stop_fd, POLLIN, 0};
        if (poll(&s, 1, 0) > 0) break;
    }
    return nullptr;
}

// "*" is every interface.
int open_listener() {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    if (strcmp(target_host, "*")) {
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        hints.ai_flags = AI_PASSIVE;
        int e = getaddrinfo(target_host, "0", &hints, &res);
        if (e != 0 || !res) {
            errno = e == EAI_SYSTEM ? errno : EADDRNOTAVAIL;
            return -1;
        }
        a = *reinterpret_cast<sockaddr_in*>(res->ai_addr);
        freeaddrinfo(res);
    }
    a.sin_port = htons(target_port);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 || listen(fd, 4) < 0) {
        int e = errno;
        close(fd);
        errno = e;
        return -1;
    }
    return fd;
}

// Connects only where admit will let the connection attach: beyond this
// machine with the token set, on it to a listener of this user.
int connect_out(int* refusal) {
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    char port[8];
    snprintf(port, sizeof port, "%u", unsigned(target_port));
    if (getaddrinfo(target_host, port, &hints, &res) != 0 || !res) {
        errno = EHOSTUNREACH;
        return -1;
    }
    bool local = address_is_local(reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr);
    if (!local && !token[0]) {
        freeaddrinfo(res);
        *refusal = E_NO_TOKEN;
        return -1;
    }
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 && connect(fd, res->ai_addr, res->ai_addrlen) < 0) {
        int e = errno;
        close(fd);
        fd = -1;
        errno = e;
    }
    freeaddrinfo(res);
    if (fd >= 0 && !admit(fd, true)) {
        close(fd);
        *refusal = E_PEER;
        return -1;
    }
    return fd;
}

int control(int what) {
    if (what != 1) return 0;   // a reset of the interpreter changes nothing here
    if (worker_running) return E_RUNNING;
    char init[300];
    read_setting("NIVO\\Init", init, sizeof init);
    if (!parse_init(init)) return E_INIT_TEXT;
    read_setting("NIVO\\Token", token, sizeof token);
    char limit[32];
    max_message = DEFAULT_MAX_MESSAGE;
    if (read_setting("NIVO\\MaxMessage", limit, sizeof limit)) {
        char* end;
        unsigned long long v = strtoull(limit, &end, 10);
        if (!*end && v > 0) max_message = v;
    }
    if (serving && !is_loopback_text(target_host) && !token[0]) return E_NO_TOKEN;
    stop_fd = eventfd(0, EFD_CLOEXEC);
    if (stop_fd < 0) return E_THREAD;
    if (serving) {
        listen_fd = open_listener();
        if (listen_fd < 0) {
            snprintf(last_error_detail, sizeof last_error_detail, "%s", strerror(errno));
            return E_LISTEN;
        }
    } else {
        int refusal = E_CONNECT;
        client_fd = connect_out(&refusal);
        if (client_fd >= 0) no_delay(client_fd);
        if (client_fd < 0) {
            snprintf(last_error_detail, sizeof last_error_detail, "%s", strerror(errno));
            return refusal;
        }
    }
    if (pthread_create(&worker, nullptr, run, nullptr) != 0) return E_THREAD;
    worker_running = true;
    return 0;
}

int unpack(void* p, const char** text, int32_t* length) {
    if (!p) return -1;
    payload* m = static_cast<payload*>(p);
    *text = m->text;
    *length = int32_t(m->length);
    return 0;
}

void release(void* p) { free(p); }

// A peer that stopped reading is cut off: its thread then sees the close
// and detaches.
int send_text(const char* text, int32_t n) {
    std::lock_guard<std::mutex> g(send_lock);
    if (client_fd < 0 || n < 0) return -1;
    if (write_frame(client_fd, text, uint32_t(n))) return 0;
    shutdown(client_fd, SHUT_RDWR);
    return -1;
}

void error_text(int code, char* out, int capacity) {
    if (!out || capacity <= 0) return;
    const char* t = code == E_INIT_TEXT ? "NIVO\\Init not understood"
                    : code == E_NO_TOKEN ? (serving ? "NIVO\\Init listens beyond this machine: set NIVO\\Token"
                                                    : "NIVO\\Init connects beyond this machine: set NIVO\\Token")
                    : code == E_PEER ? "NIVO's peer on this machine belongs to another user"
                    : code == E_LISTEN ? "NIVO could not listen"
                    : code == E_CONNECT ? "NIVO could not connect"
                    : code == E_RUNNING ? "NIVO is already running"
                                         : "NIVO could not start its thread";
    if (code == E_LISTEN || code == E_CONNECT)
        snprintf(out, size_t(capacity), "%s: %s", t, last_error_detail);
    else
        snprintf(out, size_t(capacity), "%s", t);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void* Nivo2Init(void* init) {
    const uint64_t* w = static_cast<const uint64_t*>(init);
    deliver = reinterpret_cast<deliver_fn>(w[0]);
    setting = reinterpret_cast<setting_fn>(w[1]);
    memset(entries, 0, sizeof entries);
    entries[2] = deliver ? 1 : 0;
    entries[3] = reinterpret_cast<uint64_t>(&control);
    entries[4] = reinterpret_cast<uint64_t>(&unpack);
    entries[5] = reinterpret_cast<uint64_t>(&release);
    entries[6] = reinterpret_cast<uint64_t>(&send_text);
    entries[7] = reinterpret_cast<uint64_t>(&error_text);
    return entries;
}

// Closes the sockets and joins the thread; nothing is delivered afterwards.
extern "C" __attribute__((visibility("default"))) void Nivo2Stop() {
    if (worker_running) {
        uint64_t one = 1;
        ssize_t k = write(stop_fd, &one, sizeof one);
        (void)k;
        {
            std::lock_guard<std::mutex> g(send_lock);
            if (client_fd >= 0) shutdown(client_fd, SHUT_RDWR);
        }
        pthread_join(worker, nullptr);
        worker_running = false;
    }
    close_client();
    if (listen_fd >= 0) close(listen_fd);
    if (stop_fd >= 0) close(stop_fd);
    listen_fd = stop_fd = -1;
}
