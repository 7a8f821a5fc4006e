// The socket layer: descriptors in one edge-triggered epoll set that the
// single wait watches; each socket keeps which notifications are enabled, so
// that a notification is posted once and enabled again by the call that
// answers it, as Winsock does.
#include "winsock.h"
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include "idlewait.h"

namespace ws {
namespace {

// A notification needs its bit in events, which the program asked for, and mostly in armed, which
// says it may be posted now. Posting clears the armed bit; accept, recvfrom and a sendto that
// would block set theirs again.
struct sock_state {
    HWND window = 0;
    unsigned message = 0;
    long events = 0;
    long armed = 0;          // notifications that may be posted next
    bool stream = true;
    // connecting lasts from a connect that could not finish at once until epoll reports the
    // outcome. close_posted limits FD_CLOSE to one for the socket's life.
    bool connecting = false, connected = false, listening = false, close_posted = false;
};

// Keyed by descriptor. Entries of a std::map stay in place while others come and go, so a pointer
// from state_of is good until closesocket erases that entry.
std::map<int, sock_state> sockets;
int epfd = -1;
thread_local int last_error = 0;

// Reads no errno itself: the caller passes the value, saved beforehand if other system calls came
// between. The last error is kept for each thread.
int fail(int e) {
    last_error = wsa_of_errno(e);
    return SOCKET_ERROR;
}

sock_state* state_of(SOCKET s) {
    auto it = sockets.find(int(s));
    return it == sockets.end() ? nullptr : &it->second;
}

void post(int fd, sock_state& st, long event, int error = 0) {
    // An event nobody asked for is dropped with its armed bit untouched.
    if (!(st.events & event) || !st.window) return;
    st.armed &= ~event;
    // The event goes in the low word and the Winsock error in the high one: FD_CONNECT (0x10) with
    // WSAECONNREFUSED (10061, 0x274D) gives 0x274D0010.
    PostMessageW(st.window, st.message, WPARAM(fd), LPARAM(event | (long(error) << 16)));
}

// Reading SO_ERROR also clears it, so the value must be used from this one call. If the call
// itself fails, its own errno stands in.
int pending_error(int fd) {
    int e = 0;
    socklen_t n = sizeof e;
    if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &e, &n) < 0) e = errno;
    return e;
}

uint64_t unread(int fd) {
    int n = 0;
    return ::ioctl(fd, FIONREAD, &n) == 0 && n > 0 ? uint64_t(n) : 0;
}

// Whether a read would find something. A datagram socket's FIONREAD is the
// size of the next datagram, which may be empty and still be there to read.
bool readable(int fd, const sock_state& st) {
    // A stream at its end has no unread bytes and is not readable here, so the end is told by
    // FD_CLOSE and not by FD_READ.
    if (st.stream) return unread(fd) > 0;
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN);
}

// One edge may carry several conditions. They are handled as connect, accept, read, close, write,
// so data is announced before the close that follows it.
void serve(int fd, uint32_t ev) {
    sock_state* p = state_of(fd);
    if (!p) return;
    sock_state& st = *p;
    if (st.connecting) {
        // Any of these three ends the attempt; SO_ERROR then tells success from failure.
        if (!(ev & (EPOLLOUT | EPOLLERR | EPOLLHUP))) return;
        int e = pending_error(fd);
        st.connecting = false;
        st.connected = e == 0;
        st.armed |= FD_CONNECT;
        post(fd, st, FD_CONNECT, e ? wsa_of_errno(e) : 0);
        // A failed attempt ends here. After success the same edge goes on, so its EPOLLOUT can
        // post FD_WRITE right after FD_CONNECT.
        if (e) return;
    }
    if (st.listening) {
        if ((ev & EPOLLIN) && (st.armed & FD_ACCEPT)) post(fd, st, FD_ACCEPT);
        // A listening socket carries no data, so the read, close and write steps do not apply.
        return;
    }
    // Linux reports a hang-up on a stream socket that was never connected, which would pass for a
    // close below. Datagram sockets need no connection and go on.
    if (!st.connected && st.stream) return;   // nothing can happen yet
    // The bytes may have been read since the edge, or EPOLLIN may mean the end of the stream, so
    // the socket is asked again.
    if ((ev & EPOLLIN) && (st.armed & FD_READ) && readable(fd, st)) post(fd, st, FD_READ);
    if (st.stream && !st.close_posted && (ev & (EPOLLRDHUP | EPOLLHUP | EPOLLERR))) {
        // Later edges repeat the hang-up flags; this keeps them from posting a second FD_CLOSE.
        st.close_posted = true;
        int e = (ev & EPOLLERR) ? pending_error(fd) : 0;
        st.armed |= FD_CLOSE;
        post(fd, st, FD_CLOSE, e ? wsa_of_errno(e) : 0);
    }
    if ((ev & EPOLLOUT) && (st.armed & FD_WRITE)) post(fd, st, FD_WRITE);
}

void pump() {
    epoll_event evs[64];
    for (;;) {
        // The zero timeout makes this a look and not a wait, as the waiting is done elsewhere.
        int n = epoll_wait(epfd, evs, 64, 0);
        for (int i = 0; i < n; i++) serve(evs[i].data.fd, evs[i].events);
        // A full batch may have left more behind: 70 ready sockets take two rounds, 64 and then 6.
        // An error gives -1, which runs no events and also ends the loop.
        if (n < 64) return;
    }
}

// May be called again at will: the set is made and the pump registered once. After a failure epfd
// stays negative and the next call tries again.
bool started() {
    if (epfd >= 0) return true;
    epfd = descriptor_above_streams(epoll_create1(EPOLL_CLOEXEC));
    if (epfd < 0) return false;
    descriptor_mark_own(epfd, true);
    idle_wait_add_pump(epfd, pump, nullptr);
    return true;
}

// Address and port must already be in network byte order; they are stored unswapped.
void fill(sockaddr_in* a, uint32_t addr, uint16_t port) {
    memset(a, 0, sizeof *a);
    a->sin_family = AF_INET;
    a->sin_addr.s_addr = addr;
    a->sin_port = port;
}

// ---- look-ups ----
struct lookup {
    HWND window;
    unsigned message;
    // The caller's memory, written from the look-up's thread, so it must last until the message
    // arrives or the request is cancelled.
    char* buffer;
    int size;
    bool cancelled;
};
// Needed because reply runs on the look-up threads, while requests are started and cancelled by
// callers on others.
std::mutex lookups_lock;
std::map<HANDLE, lookup> lookups;
HANDLE next_lookup = 0x40000;

// getaddrinfo has its own error codes, not errno values, so wsa_of_errno cannot translate them.
int wsa_of_gai(int e) {
    switch (e) {
        case EAI_NONAME: return WSAHOST_NOT_FOUND;
        case EAI_AGAIN: return WSATRY_AGAIN;
#ifdef EAI_NODATA
        case EAI_NODATA: return WSANO_DATA;
#endif
        default: return WSANO_RECOVERY;
    }
}

// Runs on the look-up's thread. The copy into the caller's buffer is made under the lock, so once
// WSACancelAsyncRequest has returned 0 the buffer is not written.
void reply(HANDLE h, const void* bytes, int n, int error) {
    std::lock_guard<std::mutex> hold(lookups_lock);
    auto it = lookups.find(h);
    if (it == lookups.end()) return;
    // Copied out because the erase ends the entry that the iterator points to.
    lookup l = it->second;
    lookups.erase(it);
    if (l.cancelled) return;
    if (!error) memcpy(l.buffer, bytes, size_t(n < l.size ? n : l.size));
    // Length in the low word, error in the high: a found address gives 4, and WSAHOST_NOT_FOUND
    // (11001, 0x2AF9) gives 0x2AF90000.
    PostMessageW(l.window, l.message, WPARAM(h), LPARAM((long(error) << 16) | (error ? 0 : n)));
}

// The entry is in the map before the caller starts its thread, so even an instant reply finds it.
HANDLE start_lookup(HWND w, unsigned msg, char* buffer, int size) {
    std::lock_guard<std::mutex> hold(lookups_lock);
    HANDLE h = next_lookup++;
    lookups[h] = lookup{w, msg, buffer, size, false};
    return h;
}

}  // namespace

int wsa_of_errno(int e) {
    switch (e) {
        case 0: return 0;
        case EINTR: return WSAEINTR;
        case EBADF: return WSAEBADF;
        case EACCES: case EPERM: return WSAEACCES;
        case EFAULT: return WSAEFAULT;
        case EINVAL: return WSAEINVAL;
        case EMFILE: case ENFILE: return WSAEMFILE;
        case EWOULDBLOCK: return WSAEWOULDBLOCK;
        case EINPROGRESS: return WSAEINPROGRESS;
        case EALREADY: return WSAEALREADY;
        case ENOTSOCK: return WSAENOTSOCK;
        case EDESTADDRREQ: return WSAEDESTADDRREQ;
        case EMSGSIZE: return WSAEMSGSIZE;
        case EPROTOTYPE: return WSAEPROTOTYPE;
        case ENOPROTOOPT: return WSAENOPROTOOPT;
        case EPROTONOSUPPORT: return WSAEPROTONOSUPPORT;
        case ESOCKTNOSUPPORT: return WSAESOCKTNOSUPPORT;
        case EOPNOTSUPP: return WSAEOPNOTSUPP;
        case EPFNOSUPPORT: return WSAEPFNOSUPPORT;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ENETRESET: return WSAENETRESET;
        case ECONNABORTED: return WSAECONNABORTED;
        // EPIPE comes from sending on a connection that is closed, which the program sees as a
        // reset.
        case ECONNRESET: case EPIPE: return WSAECONNRESET;
        case ENOBUFS: case ENOMEM: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case ESHUTDOWN: return WSAESHUTDOWN;
        case ETOOMANYREFS: return WSAETOOMANYREFS;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case ELOOP: return WSAELOOP;
        case ENAMETOOLONG: return WSAENAMETOOLONG;
        case EHOSTDOWN: return WSAEHOSTDOWN;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        // A value with no counterpart is passed on unchanged.
        default: return e;
    }
}

int WSAStartup(uint16_t version, uint16_t* version_given) {
    // Version 1.1, major number in the low byte, is given whatever was asked for.
    if (version_given) *version_given = 0x0101;
    return started() ? 0 : wsa_of_errno(errno);
}

int WSAGetLastError() { return last_error; }
void WSASetLastError(int e) { last_error = e; }

SOCKET socket(int type) {
    if (!started()) return fail(errno);
    // Every type but SOCK_DGRAM makes a stream. The socket does not block, so calls that would
    // wait fail with WSAEWOULDBLOCK. It joins the epoll set only at WSAAsyncSelect.
    int fd = ::socket(AF_INET, (type == SOCK_DGRAM ? SOCK_DGRAM : SOCK_STREAM) | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return fail(errno);
    descriptor_mark_own(fd, true);
    sock_state st;
    st.stream = type != SOCK_DGRAM;
    sockets[fd] = st;
    return fd;
}

int closesocket(SOCKET s) {
    if (!state_of(s)) return fail(ENOTSOCK);
    // The state goes first, so an event still on its way finds no entry. The mark is taken off
    // before the close, since the system may give the number out again at once. Removal from epoll
    // fails without harm if the socket was never added.
    sockets.erase(int(s));
    epoll_ctl(epfd, EPOLL_CTL_DEL, int(s), nullptr);
    descriptor_mark_own(int(s), false);
    return ::close(int(s)) < 0 ? fail(errno) : 0;
}

int bind(SOCKET s, uint32_t addr, uint16_t port) {
    sockaddr_in a;
    fill(&a, addr, port);
    int on = 1;
    // a server started again at once takes its port back from connections in TIME_WAIT
    if (state_of(s) && state_of(s)->stream) ::setsockopt(int(s), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    return ::bind(int(s), reinterpret_cast<sockaddr*>(&a), sizeof a) < 0 ? fail(errno) : 0;
}

int listen(SOCKET s, int backlog) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    if (::listen(int(s), backlog) < 0) return fail(errno);
    st->listening = true;
    return 0;
}

int connect(SOCKET s, uint32_t addr, uint16_t port) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    sockaddr_in a;
    fill(&a, addr, port);
    if (::connect(int(s), reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        st->connected = true;
        return 0;
    }
    // Winsock's answer for a connection under way is WSAEWOULDBLOCK, not WSAEINPROGRESS. The
    // outcome comes later from serve, as FD_CONNECT.
    if (errno == EINPROGRESS) {
        st->connecting = true;
        return fail(EWOULDBLOCK);
    }
    return fail(errno);
}

SOCKET accept(SOCKET s, uint32_t* addr, uint16_t* port) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    sockaddr_in a{};
    socklen_t n = sizeof a;
    int fd = ::accept4(int(s), reinterpret_cast<sockaddr*>(&a), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Saved here because the poll below may change errno before the failure is reported.
    int e = errno;
    // Enabled again even when the accept failed, so the next arrival can be announced.
    st->armed |= FD_ACCEPT;
    // another connection waiting: its notification comes at once
    pollfd p{int(s), POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN)) post(int(s), *st, FD_ACCEPT);
    if (fd < 0) return fail(e);
    descriptor_mark_own(fd, true);
    // Starts as a connected stream with no window, so it posts nothing until WSAAsyncSelect names
    // one.
    sock_state c;
    c.connected = true;
    sockets[fd] = c;
    if (addr) *addr = a.sin_addr.s_addr;
    if (port) *port = a.sin_port;
    return fd;
}

int shutdown(SOCKET s, int how) { return ::shutdown(int(s), how == SD_SEND ? SHUT_WR : SHUT_RDWR) < 0 ? fail(errno) : 0; }

int64_t sendto(SOCKET s, const void* bytes, uint64_t n, bool to_address, uint32_t addr, uint16_t port) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    sockaddr_in a;
    fill(&a, addr, port);
    // MSG_NOSIGNAL turns a send on a broken connection into EPIPE; without it SIGPIPE would by
    // default end the process. The address is ignored unless to_address is set.
    ssize_t r = to_address ? ::sendto(int(s), bytes, n, MSG_NOSIGNAL, reinterpret_cast<sockaddr*>(&a), sizeof a)
                           : ::send(int(s), bytes, n, MSG_NOSIGNAL);
    if (r >= 0) return r;
    if (errno == EWOULDBLOCK) st->armed |= FD_WRITE;   // the next writable edge posts FD_WRITE
    return fail(errno);
}

int64_t recvfrom(SOCKET s, void* buffer, uint64_t n, uint32_t* addr, uint16_t* port) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ssize_t r = ::recvfrom(int(s), buffer, n, 0, reinterpret_cast<sockaddr*>(&a), &len);
    int e = errno;
    // Enabled again even after a failed read. The set is edge-triggered and does not report old
    // bytes twice: if 10 arrived and 4 were read, the check below is what announces the other 6.
    st->armed |= FD_READ;
    if (readable(int(s), *st)) post(int(s), *st, FD_READ);   // what this read left is announced again
    if (r < 0) return fail(e);
    if (addr) *addr = a.sin_addr.s_addr;
    if (port) *port = a.sin_port;
    return r;
}

int fionread(SOCKET s, uint64_t* count) {
    int n = 0;
    if (::ioctl(int(s), FIONREAD, &n) < 0) return fail(errno);
    *count = uint64_t(n < 0 ? 0 : n);
    return 0;
}

int getsockname(SOCKET s, uint32_t* addr, uint16_t* port) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (::getsockname(int(s), reinterpret_cast<sockaddr*>(&a), &n) < 0) return fail(errno);
    *addr = a.sin_addr.s_addr;
    *port = a.sin_port;
    return 0;
}

int getpeername(SOCKET s, uint32_t* addr, uint16_t* port) {
    sockaddr_in a{};
    socklen_t n = sizeof a;
    if (::getpeername(int(s), reinterpret_cast<sockaddr*>(&a), &n) < 0) return fail(errno);
    *addr = a.sin_addr.s_addr;
    *port = a.sin_port;
    return 0;
}

int socket_type(SOCKET s, int* type) {
    if (!state_of(s)) return fail(ENOTSOCK);
    socklen_t n = sizeof *type;
    if (::getsockopt(int(s), SOL_SOCKET, SO_TYPE, type, &n) < 0) return fail(errno);
    *type = *type == SOCK_DGRAM ? SOCK_DGRAM : SOCK_STREAM;
    return 0;
}

int accepting_connections(SOCKET s, int* on) {
    socklen_t n = sizeof *on;
    return ::getsockopt(int(s), SOL_SOCKET, SO_ACCEPTCONN, on, &n) < 0 ? fail(errno) : 0;
}

int set_keepalive(SOCKET s) {
    int on = 1;
    return ::setsockopt(int(s), SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on) < 0 ? fail(errno) : 0;
}

int WSAAsyncSelect(SOCKET s, HWND w, unsigned msg, long events) {
    sock_state* st = state_of(s);
    if (!st) return fail(ENOTSOCK);
    st->window = w;
    st->message = msg;
    // Replaces the earlier choice as a whole; 0 stops the notifications.
    st->events = events & FD_ALL_WATCHED;
    st->armed = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;
    // A socket whose close was already told does not get FD_CLOSE enabled again.
    if (st->close_posted) st->armed &= ~FD_CLOSE;
    epoll_event ev{};
    // Edge-triggered: a condition is reported when it changes, not for as long as it lasts. The
    // change is tried first and fails for a socket not yet in the set, which is then added.
    ev.events = EPOLLIN | EPOLLOUT | EPOLLRDHUP | EPOLLET;
    ev.data.fd = int(s);
    // modifying the set looks at the socket again: what is ready now is posted
    if (epoll_ctl(epfd, EPOLL_CTL_MOD, int(s), &ev) < 0 && epoll_ctl(epfd, EPOLL_CTL_ADD, int(s), &ev) < 0)
        return fail(errno);
    return 0;
}

HANDLE WSAAsyncGetHostByName(HWND w, unsigned msg, const char* name, char* buffer, int size) {
    // The answer is a four-byte IPv4 address. A smaller buffer gives handle 0 with the last error
    // set.
    if (size < 4) return fail(EFAULT), 0;
    HANDLE h = start_lookup(w, msg, buffer, size);
    // The thread may outlive the caller's string, so it works on a copy.
    std::string text(name);
    // getaddrinfo can block for long, hence a thread of its own. Nobody joins it; its result
    // leaves through reply alone.
    std::thread([h, text] {
        addrinfo hints{}, *res = nullptr;
        hints.ai_family = AF_INET;   // IPv4 only: the socket is IPv4
        int e = getaddrinfo(text.c_str(), nullptr, &hints, &res);
        uint32_t addr = 0;
        // Only the first address found is used, and it stays in network byte order.
        if (!e && res) addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
        if (res) freeaddrinfo(res);
        reply(h, &addr, 4, e ? wsa_of_gai(e) : 0);
    }).detach();
    return h;
}

HANDLE WSAAsyncGetServByName(HWND w, unsigned msg, const char* name, const char* protocol, char* buffer, int size) {
    if (size < 2) return fail(EFAULT), 0;
    HANDLE h = start_lookup(w, msg, buffer, size);
    std::string text(name), proto(protocol);
    std::thread([h, text, proto] {
        servent se{}, *found = nullptr;
        // Working space for the reentrant call: se points into it, so the port is taken before the
        // thread's function ends.
        char work[1024];
        getservbyname_r(text.c_str(), proto.c_str(), &se, work, sizeof work, &found);
        // Stays in network byte order, as bind and connect expect it.
        uint16_t port = found ? uint16_t(found->s_port) : 0;
        reply(h, &port, 2, found ? 0 : WSANO_DATA);
    }).detach();
    return h;
}

int WSACancelAsyncRequest(HANDLE h) {
    std::lock_guard<std::mutex> hold(lookups_lock);
    auto it = lookups.find(h);
    if (it == lookups.end()) return fail(EINVAL);
    // The entry is only marked; reply removes it when the look-up ends. A handle already answered
    // is no longer in the map and fails with WSAEINVAL.
    it->second.cancelled = true;
    return 0;
}

uint32_t local_host_address() {
    uint32_t addr = 0;
    int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd >= 0) {
        // connecting a datagram socket sends nothing; it only picks the route
        sockaddr_in a;
        fill(&a, htonl(0x64646464), htons(260));
        sockaddr_in me{};
        socklen_t n = sizeof me;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&me), &n) == 0)
            addr = me.sin_addr.s_addr;
        ::close(fd);
    }
    // With no route to ask about, the machine's own name is looked up instead; 0 means that
    // neither way gave an address.
    if (addr) return addr;
    char host[256] = {0};
    // One byte less is offered than the array holds, so a name that fills it still ends in a null.
    if (gethostname(host, sizeof host - 1) != 0) return 0;
    addrinfo hints{}, *res = nullptr;
    hints.ai_family = AF_INET;
    if (getaddrinfo(host, nullptr, &hints, &res) == 0 && res)
        addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    if (res) freeaddrinfo(res);
    return addr;
}

// True from the posting of a wanted notification until the call that enables it again: after
// FD_READ is posted it holds until recvfrom, and goes on if bytes are left.
bool notification_expected(SOCKET s, long event) {
    sock_state* st = state_of(s);
    return st && (st->events & event) && !(st->armed & event);
}

}  // namespace ws
