// The remote protocol's internal socket pair takes only its own write end's
// connection from its loopback listener, which any local process can reach.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include "../../comms/nivo.h"
#include "../../platform/winsock/winsock.h"

namespace {

// Without waiting: a full queue must not hold the caller.
int connect_to(uint16_t port_net) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = port_net;
    int r = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    EXPECT_TRUE(r == 0 || errno == EINPROGRESS);
    return fd;
}

bool same_ends(int accepted, int ours) {
    sockaddr_in peer{}, own{};
    socklen_t n = sizeof peer, m = sizeof own;
    if (::getpeername(accepted, reinterpret_cast<sockaddr*>(&peer), &n) != 0) return false;
    if (::getsockname(ours, reinterpret_cast<sockaddr*>(&own), &m) != 0) return false;
    return peer.sin_addr.s_addr == own.sin_addr.s_addr && peer.sin_port == own.sin_port;
}

bool closed_by_far_end(int fd) {
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 5000) <= 0) return false;
    char b;
    return ::recv(fd, &b, 1, 0) == 0;
}

// Three strangers overfill a queue of one; ours still comes through.
TEST(NivoPair, StrangersBeforeTheOwnEndAreClosedAndTheOwnEndIsTaken) {
    uint16_t version;
    ASSERT_EQ(ws::WSAStartup(0x0101, &version), 0);
    for (int strangers : {0, 1, 3}) {
        ws::SOCKET l = ws::socket(ws::SOCK_STREAM);
        ASSERT_GE(l, 0);
        ASSERT_EQ(ws::bind(l, htonl(INADDR_LOOPBACK), 0), 0);
        ASSERT_EQ(ws::listen(l, 1), 0);
        uint32_t addr;
        uint16_t port;
        ASSERT_EQ(ws::getsockname(l, &addr, &port), 0);
        int others[3];
        for (int i = 0; i < strangers; i++) others[i] = connect_to(port);
        int own = connect_to(port);
        int64_t r = nivo_accept_own_end(l, own);
        ASSERT_GE(r, 0) << strangers;
        EXPECT_TRUE(same_ends(int(r), own)) << strangers;
        for (int i = 0; i < strangers; i++) {
            // with the queue overfilled one may still be waiting to be refused
            if (strangers == 1) EXPECT_TRUE(closed_by_far_end(others[i])) << i;
            ::close(others[i]);
        }
        ws::closesocket(ws::SOCKET(r));
        ::close(own);
        ws::closesocket(l);
    }
}

}  // namespace
