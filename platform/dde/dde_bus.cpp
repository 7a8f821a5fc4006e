// The bus's sockets and frames: one listening socket a process, one outgoing
// stream to each peer, frames of a fixed head and the parameters' bytes.
// Incoming frames become posted messages; an initiate is answered at once.
#include "dde_bus.h"

#include <dirent.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>

#include "idlewait.h"

namespace {

// An initiate gets back an F_INIT_ACK for each window that answers and then one F_INIT_DONE, which
// is what the sender's wait counts. F_POST carries the later messages of a conversation.
enum frame_type : uint8_t { F_POST = 1, F_INITIATE = 2, F_INIT_ACK = 3, F_INIT_DONE = 4 };

// Copied to the stream as it lies in memory, so both ends must share this layout: 40 bytes, with
// lo and hi on 8-byte bounds. The payload follows, the bytes of lo first and then those of hi.
struct frame_head {
    uint32_t length;  // bytes after the head
    uint8_t type, lo_kind, hi_kind, pad;
    uint32_t msg;
    uint32_t to, from;  // windows of the receiver and of the sender
    uint32_t serial;    // the initiate a done answers
    uint64_t lo, hi;    // numbers; for atoms and blocks the payload's bytes
};

// What has arrived from one peer and is not yet served. The buffer may end in the middle of a
// frame, which waits there for its remaining bytes.
struct incoming {
    uint32_t pid;
    std::string buffer;
};

constexpr int BACKLOG = 64;
// Tuned: a frame above this is refused as a broken peer.
constexpr uint32_t MAX_FRAME = 1u << 30;
// Tuned: how long a send may wait for a peer that reads nothing.
constexpr int SEND_STALL_MS = 30000;

// again_fd is a semaphore inside the epoll set. It is posted when bytes have already left a socket
// for a buffer, since the socket itself would no longer show as readable. The epoll set outlives a
// stop of the bus and is used again by the next start.
int listen_fd = -1, epfd = -1, again_fd = -1;
// The process that opened listen_fd. After a fork the copy sees a different getpid() and so knows
// that the socket belongs to its parent.
pid_t owner_pid = 0;
std::string socket_path;
// Keyed by descriptor. A stream that has ended moves to the negative key -pid - 1, so process 100
// is kept at -101 and cannot meet a real descriptor.
std::map<int, incoming> ins;
// Streams we opened, by peer process, used for sending only. What the peer sends comes over the
// stream it opened to us, held in ins.
std::map<uint32_t, int> outs;
// Windows here that are offered each initiate, local or from a peer.
std::set<HWND> listeners;
// Window pairs that have talked, by peer process: its windows are told of a
// peer that has gone.
std::map<uint32_t, std::set<std::pair<HWND, HWND>>> pairs;
dde_bus_counts counts{};
// The broadcast under way.
HWND initiating = 0;
// Ties an F_INIT_DONE to its broadcast, so that a late one from an earlier broadcast is not
// counted for this one.
uint32_t initiate_serial = 0;
int answers_awaited = 0;
std::set<uint32_t> awaited_from;

// A remote window is the process in the high half and its window number in the low half: process
// 1234 and window 0x50 give 0x000004D200000050. A local window has a high half of 0.
HWND remote_window(uint32_t pid, uint32_t w) { return HWND((uint64_t(pid) << 32) | w); }

// The kernel gives the credentials of the other end, so the process number in them does not rest
// on anything the peer writes. A failed query counts as a refusal too.
bool same_user(int fd, uint32_t* pid) {
    ucred c{};
    socklen_t n = sizeof c;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &c, &n) != 0 || c.uid != getuid()) {
        counts.refused_peers++;
        return false;
    }
    if (pid) *pid = uint32_t(c.pid);
    return true;
}

// Atom 0 gives an empty name, as does an atom that cannot be looked up.
std::u16string atom_name(ATOM a) {
    char16_t b[256];
    unsigned n = a ? GlobalGetAtomNameW(a, b, 256) : 0;
    return std::u16string(b, n);
}

// The bytes a parameter travels as; the sender's reference or block is let go.
std::string param_bytes(uintptr_t v, dde_param_kind kind) {
    std::string s;
    if (kind == DDE_ATOM && v) {
        // The name has to be read before the reference goes, because the atom may vanish with its
        // last reference.
        std::u16string n = atom_name(ATOM(v));
        s.assign(reinterpret_cast<const char*>(n.data()), n.size() * 2);
        GlobalDeleteAtom(ATOM(v));
    } else if (kind == DDE_BLOCK && v) {
        size_t size = GlobalSize(HGLOBAL(v));
        if (void* p = GlobalLock(HGLOBAL(v))) {
            s.assign(static_cast<const char*>(p), size);
            GlobalUnlock(HGLOBAL(v));
        }
        // Freed even when the lock failed: after this call the caller no longer owns the
        // parameter, whatever becomes of the frame.
        GlobalFree(HGLOBAL(v));
    }
    return s;
}

// A parameter made again here from its bytes; 0 for nothing.
uintptr_t param_local(const char* p, uint64_t n, dde_param_kind kind, uint64_t value) {
    if (kind == DDE_VALUE) return uintptr_t(value);
    if (kind == DDE_ATOM) {
        if (!n) return 0;
        std::u16string name(reinterpret_cast<const char16_t*>(p), n / 2);
        return GlobalAddAtomW(name.c_str());
    }
    // value 1 marks a block of no bytes, 0 no block
    if (!n && !value) return 0;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
    if (h && n) {
        memcpy(GlobalLock(h), p, n);
        GlobalUnlock(h);
    }
    return h;
}

void release_param(uintptr_t v, dde_param_kind kind) {
    if (kind == DDE_ATOM && v) GlobalDeleteAtom(ATOM(v));
    if (kind == DDE_BLOCK && v) GlobalFree(HGLOBAL(v));
}

void serve_frames();

// Reads what the incoming streams hold into their buffers.
void read_incoming(int fd) {
    auto it = ins.find(fd);
    if (it == ins.end()) return;
    char buf[65536];
    // Reads until the socket is empty or has ended. A result of 0, the peer's orderly close, and
    // errors other than the two handled below go on to the closing part.
    for (;;) {
        ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
        if (n > 0) {
            it->second.buffer.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && (errno == EINTR)) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
        // the peer has gone: its frames already read are still served, then
        // its windows are told
        uint32_t pid = it->second.pid;
        std::string rest = std::move(it->second.buffer);
        epoll_ctl(epfd, EPOLL_CTL_DEL, fd, nullptr);
        close(fd);
        descriptor_mark_own(fd, false);
        ins.erase(it);
        // The process may already have an entry here from another stream that ended; operator[]
        // then finds that one and the bytes are added behind its own.
        ins[-int(pid) - 1].pid = pid;
        ins[-int(pid) - 1].buffer += rest;
        // The closed descriptor raises no further event, so this post is what brings the pump
        // round to serve the frames left over.
        wait_semaphore_post(again_fd);
        return;
    }
}

void accept_peers() {
    // The listening socket does not block, so accept4 fails once no connection is left and that
    // ends the loop.
    for (;;) {
        int fd = accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) return;
        uint32_t pid = 0;
        if (!same_user(fd, &pid)) {
            close(fd);
            continue;
        }
        descriptor_mark_own(fd, true);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = fd;
        epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev);
        ins[fd] = {pid, {}};
    }
}

// Only moves bytes from sockets to buffers and serves no frame. That lets write_all call it in the
// middle of a send without any window procedure running.
void drain_readable(int timeout_ms) {
    epoll_event evs[32];
    // The set is level-triggered: streams beyond the 32 taken here show up again at the next call.
    // A failed wait gives -1 and the loop is skipped.
    int n = epoll_wait(epfd, evs, 32, timeout_ms);
    for (int i = 0; i < n; i++) {
        int fd = evs[i].data.fd;
        if (fd == listen_fd) accept_peers();
        else if (fd == again_fd) wait_semaphore_take(again_fd);
        else read_incoming(fd);
    }
}

void forget_peer(uint32_t pid) {
    auto o = outs.find(pid);
    if (o != outs.end()) {
        close(o->second);
        descriptor_mark_own(o->second, false);
        outs.erase(o);
    }
    auto p = pairs.find(pid);
    if (p != pairs.end()) {
        // Taken out of the map before the messages are posted, so each pair is told once and a
        // later call for the same process finds nothing.
        auto talked = std::move(p->second);
        pairs.erase(p);
        for (auto& [mine, theirs] : talked)
            if (IsWindow(mine)) PostMessageW(mine, WM_DDE_TERMINATE, WPARAM(theirs), 0);
    }
    // A peer that has gone will send no F_INIT_DONE; without this the broadcast would wait for it
    // until its time is up.
    if (awaited_from.erase(pid)) answers_awaited--;
}

int connect_peer(uint32_t pid) {
    auto it = outs.find(pid);
    // One stream serves for all frames to a peer, which keeps them in the order they were sent.
    if (it != outs.end()) return it->second;
    std::string path = dde_bus_folder() + "/" + std::to_string(pid) + ".sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return -1;
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    // Left blocking for the connect; the sends ask for MSG_DONTWAIT one by one.
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        int e = errno;
        close(fd);
        // nobody listens there: the process has gone without its clean-up
        if (e == ECONNREFUSED && unlink(path.c_str()) == 0) counts.stale_removed++;
        return -1;
    }
    uint32_t peer = 0;
    if (!same_user(fd, &peer)) {
        close(fd);
        return -1;
    }
    descriptor_mark_own(fd, true);
    outs[pid] = fd;
    return fd;
}

// Writes the whole frame; while the peer is not reading, what reaches us is
// read meanwhile, so two busy peers never wait on each other. An interrupt or
// a long stall drops the peer.
bool write_all(uint32_t pid, const std::string& bytes) {
    int fd = connect_peer(pid);
    if (fd < 0) return false;
    size_t done = 0;
    uint64_t stall_since = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += size_t(n);
            // The limit is on time without progress, not on the whole send: a slow peer that takes
            // some bytes now and then is kept.
            stall_since = 0;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) break;
        uint64_t now = monotonic_ms();
        if (!stall_since) stall_since = now;
        if (now - stall_since > uint64_t(SEND_STALL_MS)) break;
        pollfd p[3] = {{fd, POLLOUT, 0}, {epfd, POLLIN, 0}, {wake_semaphore(), POLLIN, 0}};
        // Wakes at least once a second, so the stall limit is checked even when nothing happens on
        // the three descriptors.
        poll(p, 3, 1000);
        if (p[2].revents) break;  // left posted: the interpreter takes it
        if (p[1].revents) {
            drain_readable(0);
            // The bytes just read are in the buffers and their sockets are quiet again; the post
            // makes the pump run later and serve them.
            wait_semaphore_post(again_fd);
        }
    }
    if (done == bytes.size()) {
        counts.sent++;
        return true;
    }
    // Part of the frame may already be out. The stream cannot be used after that, since the peer
    // would take the next head for the missing bytes, so it is closed and a later send connects
    // anew.
    forget_peer(pid);
    return false;
}

// Uses up both parameters through param_bytes, so the caller must not touch or release them
// afterwards, even if the send fails.
std::string frame(frame_type type, unsigned msg, uint32_t to, uint32_t from, uint32_t serial, uintptr_t lo,
                  dde_param_kind lo_kind, uintptr_t hi, dde_param_kind hi_kind) {
    std::string lo_b = param_bytes(lo, lo_kind), hi_b = param_bytes(hi, hi_kind);
    frame_head h{};
    // Counts everything behind the length field itself: 36 for a frame without payload. With 10
    // bytes for lo and 6 for hi it is 52, and the whole frame is 56 bytes.
    h.length = uint32_t(sizeof h - 4 + lo_b.size() + hi_b.size());
    h.type = type;
    h.lo_kind = lo_kind;
    h.hi_kind = hi_kind;
    h.msg = msg;
    h.to = to;
    h.from = from;
    h.serial = serial;
    // Bit 63 says that there is a block at all. A block of 100 bytes is sent as
    // 0x8000000000000064, an empty one as the bit alone, and no block as 0.
    h.lo = lo_kind == DDE_VALUE ? lo : lo_b.size() | (lo_kind == DDE_BLOCK && lo ? 1ull << 63 : 0);
    h.hi = hi_kind == DDE_VALUE ? hi : hi_b.size() | (hi_kind == DDE_BLOCK && hi ? 1ull << 63 : 0);
    std::string s(reinterpret_cast<const char*>(&h), sizeof h);
    return s + lo_b + hi_b;
}

void serve_frame(uint32_t pid, const frame_head& h, const char* body) {
    counts.received++;
    // A kind number this side does not know is taken as a plain value, which has no payload.
    auto kind = [](uint8_t k) { return k <= DDE_BLOCK ? dde_param_kind(k) : DDE_VALUE; };
    dde_param_kind lk = kind(h.lo_kind), hk = kind(h.hi_kind);
    uint64_t lo_n = lk == DDE_VALUE ? 0 : h.lo & ~(1ull << 63), hi_n = hk == DDE_VALUE ? 0 : h.hi & ~(1ull << 63);
    if (lo_n + hi_n + sizeof h - 4 != h.length) return;
    // For a block, param_local gets bit 63 as its value, which tells an empty block from none; for
    // a plain value it gets the number itself.
    uintptr_t lo = param_local(body, lo_n, lk, lk == DDE_BLOCK ? h.lo >> 63 : h.lo);
    uintptr_t hi = param_local(body + lo_n, hi_n, hk, hk == DDE_BLOCK ? h.hi >> 63 : h.hi);
    HWND sender = remote_window(pid, h.from);
    switch (h.type) {
    case F_POST:
        if (!IsWindow(HWND(h.to)) || !dde_bus_carries(h.msg)) {
            // The parameters were made before the window was looked at, so with no message to
            // carry them they have to be let go here.
            release_param(lo, lk);
            release_param(hi, hk);
            return;
        }
        pairs[pid].insert({HWND(h.to), sender});
        PostMessageW(HWND(h.to), h.msg, WPARAM(sender), PackDDElParam(h.msg, lo, hi));
        return;
    case F_INITIATE: {
        // A copy, because a window may start or stop listening while it handles the message, which
        // would upset a loop over the set itself. IsWindow then passes over those destroyed
        // meanwhile.
        std::set<HWND> now = listeners;
        for (HWND w : now)
            if (IsWindow(w)) SendMessageW(w, WM_DDE_INITIATE, WPARAM(sender), PackDDElParam(WM_DDE_INITIATE, lo, hi));
        release_param(lo, lk);
        release_param(hi, hk);
        // Sent after all windows have been asked. An answer that a window sends while handling the
        // initiate goes ahead on the same stream, so the asker has the answers before the done.
        write_all(pid, frame(F_INIT_DONE, 0, h.from, 0, h.serial, 0, DDE_VALUE, 0, DDE_VALUE));
        return;
    }
    case F_INIT_ACK:
        pairs[pid].insert({HWND(h.to), sender});
        // an answer after the wait is posted: the window lets its atoms go
        if (initiating && HWND(h.to) == initiating) SendMessageW(HWND(h.to), WM_DDE_ACK, WPARAM(sender), PackDDElParam(WM_DDE_ACK, lo, hi));
        else if (IsWindow(HWND(h.to))) PostMessageW(HWND(h.to), WM_DDE_ACK, WPARAM(sender), PackDDElParam(WM_DDE_ACK, lo, hi));
        else {
            release_param(lo, lk);
            release_param(hi, hk);
        }
        return;
    case F_INIT_DONE:
        // The erase makes a second done from the same process count for nothing.
        if (h.serial == initiate_serial && awaited_from.erase(pid)) answers_awaited--;
        return;
    default: release_param(lo, lk); release_param(hi, hk);
    }
}

// Serves every whole frame the buffers hold. A frame's handling may read more
// or close streams, so each round starts from the map again.
void serve_frames() {
    for (bool more = true; more;) {
        more = false;
        for (auto it = ins.begin(); it != ins.end(); ++it) {
            std::string& b = it->second.buffer;
            if (b.size() < sizeof(frame_head)) continue;
            frame_head h;
            // Copied out because the bytes in the buffer need not be aligned for the head's 64-bit
            // fields.
            memcpy(&h, b.data(), sizeof h);
            if (h.length > MAX_FRAME || h.length < sizeof h - 4) {
                b.clear();
                continue;
            }
            if (b.size() < size_t(h.length) + 4) continue;
            // The frame is copied and removed from the buffer before it is served: handling it can
            // add to this buffer or drop the entry, and a nested call must not serve the same
            // frame again.
            std::string one = b.substr(0, size_t(h.length) + 4);
            b.erase(0, size_t(h.length) + 4);
            uint32_t pid = it->second.pid;
            serve_frame(pid, h, one.data() + sizeof h);
            more = true;
            // The iterator may be dead after serve_frame, hence the fresh start. Taking one frame
            // at a time keeps the order within a stream.
            break;
        }
    }
    // streams of gone peers are dropped once served
    for (auto it = ins.begin(); it != ins.end();)
        if (it->first < 0 && it->second.buffer.size() < sizeof(frame_head)) {
            uint32_t pid = it->second.pid;
            it = ins.erase(it);
            bool other = false;
            // Another stream of the same process, open or still to be served, puts off the
            // farewell, so its windows are not told too early.
            for (auto& [f, in] : ins) other = other || in.pid == pid;
            if (!other) forget_peer(pid);
        } else {
            ++it;
        }
}

// Run by the idle wait when epfd is readable, by dde_bus_poll and by the broadcast's wait. Window
// procedures run inside it, so it can be entered again from there.
void pump() {
    drain_readable(0);
    serve_frames();
}

void stop_at_exit() { dde_bus_stop(); }

}  // namespace

// Both halves travel in the number itself and no memory is taken: 0xC001 and 0xC002 give
// 0x0000C0020000C001. Each half keeps 32 bits; anything above them is cut off.
LPARAM PackDDElParam(unsigned, uintptr_t lo, uintptr_t hi) {
    return LPARAM((uint64_t(hi) << 32) | (uint64_t(lo) & 0xFFFFFFFF));
}
// Either pointer may be null when that half is not wanted.
int UnpackDDElParam(unsigned, LPARAM lp, uintptr_t* lo, uintptr_t* hi) {
    if (lo) *lo = uintptr_t(uint64_t(lp) & 0xFFFFFFFF);
    if (hi) *hi = uintptr_t(uint64_t(lp) >> 32);
    return 1;
}
// Nothing was allocated by PackDDElParam, so there is nothing to free.
int FreeDDElParam(unsigned, LPARAM) { return 1; }

std::string dde_bus_folder() {
    const char* run = getenv("XDG_RUNTIME_DIR");
    if (run && *run) return std::string(run) + "/tavrel-dde";
    return "/tmp/tavrel-dde-" + std::to_string(getuid());
}

bool dde_bus_start() {
    // Starting twice in the same process does nothing.
    if (listen_fd >= 0 && owner_pid == getpid()) return true;
    if (listen_fd >= 0) dde_bus_stop();  // a copy of the process: not our socket
    if (epfd >= 0 && owner_pid != getpid()) {
        // a copy shares the epoll set and the semaphore with its parent: it
        // takes new ones under the same numbers, which the wait already watches
        int fresh = epoll_create1(EPOLL_CLOEXEC), sem = wait_semaphore_new();
        dup2(fresh, epfd);
        dup2(sem, again_fd);
        close(fresh);
        wait_semaphore_close(sem);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = again_fd;
        // The new set is empty: the semaphore has to be entered again here, and the listening
        // socket follows further down.
        epoll_ctl(epfd, EPOLL_CTL_ADD, again_fd, &ev);
    }
    std::string dir = dde_bus_folder();
    // The result is not looked at, since the folder usually exists already; the lstat below
    // decides. lstat rather than stat, so that a symbolic link does not pass for a directory.
    mkdir(dir.c_str(), 0700);
    struct stat st;
    // the folder must be ours alone: anyone else could listen in our name
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 077))
        return false;
    std::string path = dir + "/" + std::to_string(getpid()) + ".sock";
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    if (path.size() >= sizeof a.sun_path) return false;
    memcpy(a.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // a file of our number is left by a gone process of that number
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, BACKLOG) != 0) {
        close(fd);
        return false;
    }
    chmod(path.c_str(), 0600);
    // Done at the first start only. A stop leaves the set open, so a later start finds epfd and
    // does not register the pump a second time.
    if (epfd < 0) {
        epfd = descriptor_above_streams(epoll_create1(EPOLL_CLOEXEC));
        again_fd = wait_semaphore_new();
        descriptor_mark_own(epfd, true);
        epoll_event ev{};
        ev.events = EPOLLIN;
        ev.data.fd = again_fd;
        epoll_ctl(epfd, EPOLL_CTL_ADD, again_fd, &ev);
        idle_wait_add_pump(epfd, pump, nullptr);
        static bool registered = false;
        if (!registered) atexit(stop_at_exit);
        registered = true;
    }
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.fd = fd;
    epoll_ctl(epfd, EPOLL_CTL_ADD, fd, &ev);
    descriptor_mark_own(fd, true);
    // Set only once everything has worked: after a failed start listen_fd is still -1 and the
    // start can be tried again.
    listen_fd = fd;
    owner_pid = getpid();
    socket_path = path;
    return true;
}

void dde_bus_stop() {
    if (listen_fd < 0) return;
    bool mine = owner_pid == getpid();
    // In a forked copy the path still names the parent's socket, and removing it would cut the
    // parent off from new peers.
    if (mine) unlink(socket_path.c_str());
    // a copy of the process must not change the parent's epoll set
    if (mine) epoll_ctl(epfd, EPOLL_CTL_DEL, listen_fd, nullptr);
    close(listen_fd);
    descriptor_mark_own(listen_fd, false);
    listen_fd = -1;
    for (auto& [fd, in] : ins)
        if (fd >= 0) {
            if (mine) epoll_ctl(epfd, EPOLL_CTL_DEL, fd, nullptr);
            close(fd);
            descriptor_mark_own(fd, false);
        }
    ins.clear();
    for (auto& [pid, fd] : outs) {
        close(fd);
        descriptor_mark_own(fd, false);
    }
    outs.clear();
    pairs.clear();
    socket_path.clear();
}

void dde_bus_listen(HWND w, bool on) {
    if (on) listeners.insert(w);
    else listeners.erase(w);
}

bool dde_window_is_remote(HWND w) { return (uint64_t(w) >> 32) != 0; }
uint32_t dde_window_process(HWND w) { return dde_window_is_remote(w) ? uint32_t(uint64_t(w) >> 32) : uint32_t(getpid()); }

// Takes over both parameters whatever the result: they go with the message or are let go here. 1
// for a remote window means the frame was written out, not that the window got it.
int dde_post(HWND to, unsigned msg, HWND from, uintptr_t lo, dde_param_kind lo_kind, uintptr_t hi,
             dde_param_kind hi_kind) {
    if (!dde_window_is_remote(to)) {
        if (IsWindow(to) && PostMessageW(to, msg, WPARAM(from), PackDDElParam(msg, lo, hi))) return 1;
        release_param(lo, lo_kind);
        release_param(hi, hi_kind);
        return 0;
    }
    uint32_t pid = dde_window_process(to);
    // Noted before the send, so if the stream breaks during it, forget_peer already knows to post
    // WM_DDE_TERMINATE to the sending window.
    pairs[pid].insert({from, to});
    return write_all(pid, frame(F_POST, msg, uint32_t(uint64_t(to)), uint32_t(uint64_t(from)), 0, lo, lo_kind, hi,
                                hi_kind))
               ? 1
               : 0;
}

// A local answer is sent and handled before this returns; the receiving window then has the atoms.
// In the other cases they are used up by the frame or released.
int dde_send_initiate_ack(HWND to, HWND from, ATOM application, ATOM topic) {
    if (!dde_window_is_remote(to)) {
        if (IsWindow(to)) {
            SendMessageW(to, WM_DDE_ACK, WPARAM(from), PackDDElParam(WM_DDE_ACK, application, topic));
            return 1;
        }
        release_param(application, DDE_ATOM);
        release_param(topic, DDE_ATOM);
        return 0;
    }
    uint32_t pid = dde_window_process(to);
    pairs[pid].insert({from, to});
    return write_all(pid, frame(F_INIT_ACK, WM_DDE_ACK, uint32_t(uint64_t(to)), uint32_t(uint64_t(from)), 0,
                                application, DDE_ATOM, topic, DDE_ATOM))
               ? 1
               : 0;
}

// Gives the number asked, local windows and peer processes together, not the number that answered.
// The answers reach the window as WM_DDE_ACK, those that come during the wait by SendMessageW. The
// atoms remain the caller's.
int dde_broadcast_initiate(HWND from, ATOM application, ATOM topic, unsigned timeout_ms) {
    // A window procedure run from here may start a broadcast of its own. The state of the outer
    // one is put aside and given back at the end.
    HWND outer = initiating;
    uint32_t outer_serial = initiate_serial;
    int outer_awaited = answers_awaited;
    std::set<uint32_t> outer_from = std::move(awaited_from);
    awaited_from.clear();
    initiating = from;
    static uint32_t serial = 0;
    initiate_serial = ++serial;
    answers_awaited = 0;
    int asked = 0;
    std::set<HWND> here = listeners;
    for (HWND w : here)
        if (w != from && IsWindow(w)) {
            asked++;
            SendMessageW(w, WM_DDE_INITIATE, WPARAM(from), PackDDElParam(WM_DDE_INITIATE, application, topic));
        }
    if (listen_fd >= 0) {
        for (uint32_t pid : dde_bus_processes()) {
            if (pid == uint32_t(getpid())) continue;
            // the atoms stay the sender's: each peer is given names of its own
            if (application) GlobalAddAtomW(atom_name(application).c_str());
            if (topic) GlobalAddAtomW(atom_name(topic).c_str());
            if (!write_all(pid, frame(F_INITIATE, WM_DDE_INITIATE, 0, uint32_t(uint64_t(from)), initiate_serial,
                                      application, DDE_ATOM, topic, DDE_ATOM)))
                continue;
            asked++;
            // Counting after the write is early enough: write_all only buffers what comes in, so
            // no done can be handled before serve_frames below.
            answers_awaited++;
            awaited_from.insert(pid);
        }
        uint64_t until = monotonic_ms() + timeout_ms;
        // Frames read during the sends are already in the buffers and are served before the first
        // wait.
        serve_frames();
        while (answers_awaited > 0) {
            uint64_t now = monotonic_ms();
            if (now >= until) break;
            pollfd p[2] = {{epfd, POLLIN, 0}, {wake_semaphore(), POLLIN, 0}};
            poll(p, 2, int(until - now));
            if (p[1].revents) break;  // an interrupt: left posted for the interpreter
            pump();
        }
    }
    initiating = outer;
    initiate_serial = outer_serial;
    answers_awaited = outer_awaited;
    awaited_from = std::move(outer_from);
    return asked;
}

// Does nothing before the first successful start, when there is no epoll set.
void dde_bus_poll() {
    if (epfd >= 0) pump();
}

dde_bus_counts dde_bus_counters() { return counts; }

// Goes by file names alone: our own process is in the list, and so may be one that died without
// removing its file. connect_peer removes such a file when the connection is refused.
std::vector<uint32_t> dde_bus_processes() {
    std::vector<uint32_t> out;
    DIR* d = opendir(dde_bus_folder().c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        char* end = nullptr;
        unsigned long pid = strtoul(e->d_name, &end, 10);
        // Accepts a number followed by exactly .sock: 1234.sock gives 1234, while 12a.sock, .sock
        // and 0.sock are passed over.
        if (end != e->d_name && pid && strcmp(end, ".sock") == 0) out.push_back(uint32_t(pid));
    }
    closedir(d);
    return out;
}

// Empty while the bus is not listening.
std::string dde_bus_socket_path() { return socket_path; }
