// The task channel: a memfd area shared with the auxiliary processors, handed
// from party to party with turn messages over a socketpair per peer.
//
// The header holds offsets, never addresses, and every use checks that
// read ≤ write ≤ end lies inside the area, so a peer cannot make us copy
// outside it; turn messages count only when they come from the party the
// turn was handed to.
#include "taskchan.h"
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <csignal>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include "error.h"
#include "idlewait.h"
#include "intthread.h"
#include "util.h"

extern char** environ;

namespace {

constexpr int64_t INTERPRETER_ID = 1;      // the interpreter's number as a party
constexpr int TASK_PEERS_MAX = 64;         // tuned: processors one workspace starts
constexpr int TASK_POLL_MS = 100;          // how long a wait lasts before Ctrl-C is looked at
constexpr int PEER_EXIT_GRACE_MS = 2000;   // tuned: time a closed peer has to end by itself

struct turn_message {
    int32_t type;
    int32_t code;
    int64_t sender;
};

struct peer_slot {
    int socket = -1;
    pid_t pid = -1;
};

uint8_t* area = nullptr;
int area_fd = -1;
int64_t self_id = INTERPRETER_ID;
peer_slot peers[TASK_PEERS_MAX];
int parent_socket = -1;   // in a peer: the link to the interpreter

task_area_header* header() { return reinterpret_cast<task_area_header*>(area); }

void reset_template() {
    task_area_header* h = header();
    h->reserved = 0;
    h->end = TASK_AREA_BYTES;
    h->write = h->read = TASK_AREA_HEADER;
    h->to = h->from = 0;
}

[[noreturn]] void lost() {
    if (area) reset_template();
    signal_error(ERR_DOMAIN, 0, 0, "iotask", __LINE__);
}

// The header as a peer left it: offsets inside the area, in order.
void check_area() {
    task_area_header* h = header();
    if (!area || h->end != TASK_AREA_BYTES || h->read < TASK_AREA_HEADER || h->read > h->write ||
        h->write > TASK_AREA_BYTES)
        lost();
}

int socket_of(int64_t party) {
    if (parent_socket >= 0) return party == INTERPRETER_ID ? parent_socket : -1;
    int k = int(party) - TASK_PEER_FIRST;
    return k >= 0 && k < TASK_PEERS_MAX ? peers[k].socket : -1;
}

void send_message(int64_t party, int32_t type, int32_t code) {
    int s = socket_of(party);
    turn_message m{type, code, self_id};
    if (s < 0 || send(s, &m, sizeof m, MSG_NOSIGNAL) != ssize_t(sizeof m)) lost();
}

// Waits for party's next message; messages of anyone else are ignored.
turn_message wait_message(int64_t party) {
    int s = socket_of(party);
    if (s < 0) lost();
    for (;;) {
        if (interrupt_requested) {
            interrupt_requested = 0;
            signal_error(ERR_INTERRUPT, 0, 0, "iotask", __LINE__);
        }
        pollfd p{s, POLLIN, 0};
        int r = poll(&p, 1, TASK_POLL_MS);
        if (r == 0 || (r < 0 && errno == EINTR)) continue;
        turn_message m{};
        ssize_t k = recv(s, &m, sizeof m, MSG_WAITALL);
        if (k < 0 && errno == EINTR) continue;
        if (k != ssize_t(sizeof m)) lost();
        if (m.sender != party) continue;
        return m;
    }
}

}  // namespace

task_area_header* task_area() { return area ? header() : nullptr; }

int32_t task_wait_turn(int party) {
    turn_message m = wait_message(party);
    return m.type == TASK_CODE ? m.code : 0;
}

int task_channel_init() {
    if (area) return 0;
    int fd = descriptor_above_streams(memfd_create("task channel", MFD_CLOEXEC));
    if (fd < 0) return errno;
    if (ftruncate(fd, off_t(TASK_AREA_BYTES)) != 0) {
        int e = errno;
        close(fd);
        return e;
    }
    void* m = mmap(nullptr, TASK_AREA_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (m == MAP_FAILED) {
        int e = errno;
        close(fd);
        return e;
    }
    area = static_cast<uint8_t*>(m);
    area_fd = fd;
    descriptor_mark_own(fd, true);
    reset_template();
    return 0;
}

int task_channel_attach(int memfd, int socket, int64_t own) {
    void* m = mmap(nullptr, TASK_AREA_BYTES, PROT_READ | PROT_WRITE, MAP_SHARED, memfd, 0);
    if (m == MAP_FAILED) return errno;
    area = static_cast<uint8_t*>(m);
    area_fd = memfd;
    parent_socket = socket;
    self_id = own;
    return 0;
}

// A free peer slot with its socketpair: the peer's number, and the end the
// peer process keeps in *theirs.
int task_peer_pair(int* theirs) {
    for (int k = 0; k < TASK_PEERS_MAX; k++) {
        if (peers[k].socket >= 0) continue;
        int sv[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) signal_error(ERR_DOMAIN, 0, 0, "iotask", __LINE__);
        peers[k].socket = sv[0];
        descriptor_mark_own(sv[0], true);
        *theirs = sv[1];
        return TASK_PEER_FIRST + k;
    }
    signal_error(ERR_LIMIT, 0, 0, "iotask", __LINE__);
}

int task_peer_start(char* const argv[]) {
    if (int e = task_channel_init()) signal_error(ERR_DOMAIN, 0, uint64_t(e) << 32 | 1, "iotask", __LINE__);
    int theirs = -1;
    int peer = task_peer_pair(&theirs);
    // the peer learns the parent, the area and its link from its environment
    char value[96];
    snprintf(value, sizeof value, "%016x %016x %d %d", unsigned(getpid()), unsigned(area_fd), theirs, peer);
    pid_t pid = fork();
    if (pid == 0) {
        child_signal_mask_reset();
        int flags = fcntl(area_fd, F_GETFD);
        fcntl(area_fd, F_SETFD, flags & ~FD_CLOEXEC);
        flags = fcntl(theirs, F_GETFD);
        fcntl(theirs, F_SETFD, flags & ~FD_CLOEXEC);
        setenv("Tavrel_task_swap_env", value, 1);
        execv(argv[0], argv);
        _exit(127);
    }
    close(theirs);
    if (pid < 0) {
        task_peer_close(peer);
        signal_error(ERR_DOMAIN, 0, extra_from_errno(), "iotask", __LINE__);
    }
    peers[peer - TASK_PEER_FIRST].pid = pid;
    return peer;
}

void task_peer_close(int peer) {
    int k = peer - TASK_PEER_FIRST;
    if (k < 0 || k >= TASK_PEERS_MAX || peers[k].socket < 0) return;
    descriptor_mark_own(peers[k].socket, false);
    close(peers[k].socket);
    peers[k].socket = -1;
    if (peers[k].pid > 0) {
        // a peer ends when its link closes; one that does not is stopped, so
        // that closing never hangs the interpreter
        int status;
        for (int waited = 0;; waited += 10) {
            pid_t r = waitpid(peers[k].pid, &status, WNOHANG);
            if (r == peers[k].pid || (r < 0 && errno != EINTR)) break;
            if (waited == PEER_EXIT_GRACE_MS) kill(peers[k].pid, SIGKILL);
            usleep(10000);
        }
    }
    peers[k].pid = -1;
}

bool task_peer_alive(int peer) {
    int s = socket_of(peer);
    if (s < 0) return false;
    pollfd p{s, POLLIN, 0};
    if (poll(&p, 1, 0) <= 0) return true;
    if (p.revents & (POLLHUP | POLLERR)) return false;
    char c;
    return recv(s, &c, 1, MSG_PEEK | MSG_DONTWAIT) != 0;
}

void task_send_and_wait(int peer) {
    send_message(peer, TASK_TURN, 0);
    turn_message m = wait_message(peer);
    if (m.type == TASK_CODE && m.code != -1) signal_error(uint32_t(m.code), 0, 0, "iotask", __LINE__);
}

size_t task_channel_write(int peer, const void* bytes, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    size_t done = 0;
    for (;;) {
        check_area();
        task_area_header* h = header();
        if (!(h->to == peer && h->from == self_id)) {
            // bytes still addressed to someone are taken first
            while (header()->to != 0 && header()->to != self_id) task_send_and_wait(int(header()->to));
            check_area();
            h = header();
            if (h->to == self_id) reset_template();
            h->from = self_id;
        }
        h->to = peer;
        size_t room = size_t(h->end - h->write);
        size_t k = n - done < room ? n - done : room;
        memcpy(area + h->write, p + done, k);
        h->write += k;
        done += k;
        if (done == n) return done;
        task_send_and_wait(peer);
    }
}

size_t task_channel_read(int peer, void* bytes, size_t n) {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    size_t done = 0;
    check_area();
    if (header()->from == self_id && header()->to != 0) task_send_and_wait(int(header()->to));
    while (done < n) {
        check_area();
        task_area_header* h = header();
        if (h->to != self_id) {
            task_send_and_wait(h->to == 0 ? peer : int(h->to));
            continue;
        }
        size_t pending = size_t(h->write - h->read);
        size_t k = n - done < pending ? n - done : pending;
        memcpy(p + done, area + h->read, k);
        h->read += k;
        done += k;
        if (h->read == h->write) {
            // all taken: the area is free again, and the producer may refill it
            int64_t producer = h->from;
            reset_template();
            if (done < n) task_send_and_wait(int(producer ? producer : peer));
        }
    }
    return done;
}

void task_channel_hand_back(int peer, int32_t code) {
    check_area();
    reset_template();
    send_message(peer, TASK_CODE, code);
}

bool task_channel_hand_back_quiet(int peer, int32_t code) {
    if (area) reset_template();
    int s = socket_of(peer);
    turn_message m{TASK_CODE, code, self_id};
    return s >= 0 && send(s, &m, sizeof m, MSG_NOSIGNAL) == ssize_t(sizeof m);
}
