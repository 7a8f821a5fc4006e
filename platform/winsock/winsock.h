// Sockets under the Winsock calls' names and numbers: non-blocking IPv4 BSD
// sockets whose WSAAsyncSelect notifications are posted to a window from the
// interpreter's single wait, errors as Winsock numbers, and name look-ups on a
// helper thread. Addresses and ports are in network byte order throughout.
#pragma once
#include <cstdint>
#include "../windows/winapi.h"

namespace ws {

typedef int64_t SOCKET;
constexpr SOCKET INVALID_SOCKET = -1;
constexpr int SOCKET_ERROR = -1;
constexpr int SOCK_STREAM = 1, SOCK_DGRAM = 2;
constexpr int SD_SEND = 1;
constexpr long FD_READ = 1, FD_WRITE = 2, FD_OOB = 4, FD_ACCEPT = 8, FD_CONNECT = 16, FD_CLOSE = 32;
// OOB is never watched: urgent data is not supported and would only raise an error
constexpr long FD_ALL_WATCHED = FD_READ | FD_WRITE | FD_ACCEPT | FD_CONNECT | FD_CLOSE;

enum : int {
    WSAEINTR = 10004, WSAEBADF = 10009, WSAEACCES = 10013, WSAEFAULT = 10014, WSAEINVAL = 10022,
    WSAEMFILE = 10024, WSAEWOULDBLOCK = 10035, WSAEINPROGRESS = 10036, WSAEALREADY = 10037,
    WSAENOTSOCK = 10038, WSAEDESTADDRREQ = 10039, WSAEMSGSIZE = 10040, WSAEPROTOTYPE = 10041,
    WSAENOPROTOOPT = 10042, WSAEPROTONOSUPPORT = 10043, WSAESOCKTNOSUPPORT = 10044, WSAEOPNOTSUPP = 10045,
    WSAEPFNOSUPPORT = 10046, WSAEAFNOSUPPORT = 10047, WSAEADDRINUSE = 10048, WSAEADDRNOTAVAIL = 10049,
    WSAENETDOWN = 10050, WSAENETUNREACH = 10051, WSAENETRESET = 10052, WSAECONNABORTED = 10053,
    WSAECONNRESET = 10054, WSAENOBUFS = 10055, WSAEISCONN = 10056, WSAENOTCONN = 10057, WSAESHUTDOWN = 10058,
    WSAETOOMANYREFS = 10059, WSAETIMEDOUT = 10060, WSAECONNREFUSED = 10061, WSAELOOP = 10062,
    WSAENAMETOOLONG = 10063, WSAEHOSTDOWN = 10064, WSAEHOSTUNREACH = 10065,
    WSAHOST_NOT_FOUND = 11001, WSATRY_AGAIN = 11002, WSANO_RECOVERY = 11003, WSANO_DATA = 11004,
};

// errno as the Winsock number a program tests (codes without one pass as they are)
int wsa_of_errno(int e);

int WSAStartup(uint16_t version, uint16_t* version_given);   // 0 on success; gives 1.1
int WSAGetLastError();
void WSASetLastError(int e);

SOCKET socket(int type);   // AF_INET
int closesocket(SOCKET s);
int bind(SOCKET s, uint32_t addr, uint16_t port);
int listen(SOCKET s, int backlog);
int connect(SOCKET s, uint32_t addr, uint16_t port);
SOCKET accept(SOCKET s, uint32_t* addr, uint16_t* port);
int shutdown(SOCKET s, int how);
// to_address false: a connected stream, no address passed. Never raises SIGPIPE.
int64_t sendto(SOCKET s, const void* bytes, uint64_t n, bool to_address, uint32_t addr, uint16_t port);
int64_t recvfrom(SOCKET s, void* buffer, uint64_t n, uint32_t* addr, uint16_t* port);
int fionread(SOCKET s, uint64_t* count);
int getsockname(SOCKET s, uint32_t* addr, uint16_t* port);
int getpeername(SOCKET s, uint32_t* addr, uint16_t* port);
int socket_type(SOCKET s, int* type);           // getsockopt SO_TYPE
int accepting_connections(SOCKET s, int* on);   // getsockopt SO_ACCEPTCONN
int set_keepalive(SOCKET s);
// Notifications as messages msg to w (wParam the socket, lParam event | error << 16); events 0 stops them.
int WSAAsyncSelect(SOCKET s, HWND w, unsigned msg, long events);

// Look-ups: the reply is posted as msg with wParam the handle and lParam
// (error << 16) | bytes written. The buffer must stay until the reply or
// until the request is cancelled. 0 when no look-up could be started.
// Host: the first IPv4 address (4 bytes); service: the port (2 bytes).
HANDLE WSAAsyncGetHostByName(HWND w, unsigned msg, const char* name, char* buffer, int size);
HANDLE WSAAsyncGetServByName(HWND w, unsigned msg, const char* name, const char* protocol, char* buffer, int size);
int WSACancelAsyncRequest(HANDLE h);   // after it the buffer is no longer written

// The address routing would use to reach the outside, else the host name's; 0 when none.
uint32_t local_host_address();

// Whether a notification delivered now is one the socket posted and still
// waits to have answered (a stale one, of a socket closed since, is not).
bool notification_expected(SOCKET s, long event);

// ---- tests ----

}  // namespace ws
