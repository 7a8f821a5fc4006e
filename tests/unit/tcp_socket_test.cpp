// TCPSocket pieces that need no workspace: the framing of APL-style messages,
// strict UTF-8 decoding with its carry, Winsock error numbers, and the
// notification rules of the socket layer over the loopback.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <string>
#include <vector>

#include "../../comms/tcp_socket.h"
#include "idlewait.h"

namespace tcp_socket_test {

namespace {

std::vector<uint8_t> header(uint64_t length, uint32_t flags) {
    uint32_t w0 = uint32_t(length), w1 = uint32_t(length >> 32) << 11 | flags;
    std::vector<uint8_t> h(8);
    for (int k = 0; k < 4; k++) h[k] = uint8_t(w0 >> (24 - 8 * k)), h[4 + k] = uint8_t(w1 >> (24 - 8 * k));
    return h;
}

// Feeds bytes in pieces of the given sizes; the bodies completed, in order ("!" for a refused header).
std::vector<std::string> feed(const std::vector<uint8_t>& bytes, const std::vector<size_t>& pieces, uint64_t limit) {
    tcp_partial_message m{};
    std::vector<std::string> bodies;
    size_t at = 0, p = 0;
    while (at < bytes.size()) {
        size_t piece = p < pieces.size() ? pieces[p++] : bytes.size();
        size_t end = std::min(bytes.size(), at + piece);
        while (at < end) {
            uint64_t need = 0;
            uint8_t* to = tcp_frame_target(&m, &need);
            uint64_t k = std::min<uint64_t>(need, end - at);
            memcpy(to, bytes.data() + at, k);
            at += k;
            int r = tcp_frame_advance(&m, k, limit);
            if (r < 0) {
                EXPECT_EQ(m.buffer, nullptr);   // nothing allocated for a refused header
                bodies.push_back("!");
                return bodies;
            }
            if (r == 1) {
                bodies.push_back(std::string(reinterpret_cast<char*>(m.buffer), size_t(m.expected)) + "/" +
                                 std::to_string(m.flags));
                tcp_frame_release(&m);
                m = tcp_partial_message{};
            }
        }
    }
    tcp_frame_release(&m);
    return bodies;
}

std::vector<uint8_t> message(const std::string& body, uint32_t flags = 0xA4) {
    std::vector<uint8_t> v = header(body.size(), flags);
    v.insert(v.end(), body.begin(), body.end());
    return v;
}

TEST(TcpFraming, HeaderAndBodyAreKeptApartWhateverThePieces) {
    // an 8-byte body must not be taken for the next header
    std::vector<uint8_t> two = message("12345678");
    std::vector<uint8_t> second = message("xy", 0xA0);
    two.insert(two.end(), second.begin(), second.end());
    struct row { std::vector<size_t> pieces; };
    for (const row& r : {row{{}}, row{{1, 1, 1, 1, 1, 1, 1, 1, 1}}, row{{3, 7, 2, 4}}, row{{8, 8, 8}}, row{{17, 1}}}) {
        std::vector<std::string> got = feed(two, r.pieces, 1 << 30);
        ASSERT_EQ(got.size(), 2u);
        EXPECT_EQ(got[0], "12345678/164");
        EXPECT_EQ(got[1], "xy/160");
    }
    EXPECT_EQ(feed(message(""), {}, 100), std::vector<std::string>{"/164"});
}

TEST(TcpFraming, AHeaderAboveTheLimitIsRefusedBeforeAnythingIsAllocated) {
    struct row { uint64_t length, limit; bool refused; };
    for (const row& r : {row{100, 100, false}, row{101, 100, true}, row{uint64_t(1) << 52, uint64_t(1) << 30, true},
                         row{(uint64_t(1) << 32) + 5, uint64_t(1) << 30, true}}) {
        std::vector<uint8_t> h = header(r.length, 0xA4);
        tcp_partial_message m{};
        uint64_t need;
        memcpy(tcp_frame_target(&m, &need), h.data(), 8);
        EXPECT_EQ(need, 8u);
        int got = tcp_frame_advance(&m, 8, r.limit);
        EXPECT_EQ(got, r.refused ? -1 : 0) << r.length;
        EXPECT_EQ(m.buffer, nullptr);
        if (!r.refused) {
            EXPECT_EQ(uint64_t(m.expected), r.length);
        }
    }
}

TEST(TcpFraming, AClaimedLengthIsReservedOnlyAsItsBytesArrive) {
    // ten connections each claiming the largest message reserve a step each,
    // not the claim; their bytes then grow the bodies, and releasing them
    // gives everything back
    const uint64_t claim = uint64_t(1) << 30;
    uint64_t before = tcp_frames_reserved();
    std::vector<tcp_partial_message> ms(10);
    for (tcp_partial_message& m : ms) {
        uint64_t need;
        std::vector<uint8_t> h = header(claim, 0xA4);
        memcpy(tcp_frame_target(&m, &need), h.data(), 8);
        ASSERT_EQ(tcp_frame_advance(&m, 8, claim), 0);
        ASSERT_NE(tcp_frame_target(&m, &need), nullptr);
        EXPECT_LE(need, uint64_t(1) << 20);
    }
    EXPECT_LE(tcp_frames_reserved() - before, uint64_t(10) << 20);
    // three steps' worth of bytes into one of them
    tcp_partial_message& m = ms[0];
    std::vector<uint8_t> chunk(1 << 20, 7);
    for (int i = 0; i < 3; i++) {
        uint64_t left = chunk.size();
        while (left) {
            uint64_t need;
            uint8_t* to = tcp_frame_target(&m, &need);
            ASSERT_NE(to, nullptr);
            uint64_t k = std::min(need, left);
            memcpy(to, chunk.data(), k);
            ASSERT_EQ(tcp_frame_advance(&m, k, claim), 0);
            left -= k;
        }
    }
    EXPECT_EQ(m.received, 3 << 20);
    EXPECT_LE(m.capacity, uint64_t(4) << 20);
    EXPECT_TRUE(std::all_of(m.buffer, m.buffer + m.received, [](uint8_t b) { return b == 7; }));
    for (tcp_partial_message& x : ms) tcp_frame_release(&x);
    EXPECT_EQ(tcp_frames_reserved(), before);
}

TEST(TcpFraming, TheBodiesOfOnePoolShareTheBoundUntilTheyAreHandedOver) {
    // one pool all but full refuses the next step as its own bound, not as
    // memory running out; another pool is not held back by it
    tcp_reservation full{tcp_max_message() - 100, 1}, other{0, 1};
    std::vector<uint8_t> h = header(5000, 0xA4);
    tcp_partial_message a{}, b{};
    a.pool = &full, b.pool = &other;
    for (tcp_partial_message* m : {&a, &b}) {
        uint64_t need;
        memcpy(tcp_frame_target(m, &need), h.data(), 8);
        ASSERT_EQ(tcp_frame_advance(m, 8, 1 << 20), 0);
    }
    uint64_t need = 0;
    EXPECT_EQ(tcp_frame_target(&a, &need), nullptr);
    EXPECT_TRUE(a.over_bound);
    EXPECT_EQ(a.buffer, nullptr);
    EXPECT_EQ(full.bytes, tcp_max_message() - 100);
    uint8_t* to = tcp_frame_target(&b, &need);
    ASSERT_NE(to, nullptr);
    EXPECT_FALSE(b.over_bound);
    EXPECT_EQ(other.bytes, b.capacity);
    memset(to, 1, size_t(need));
    ASSERT_EQ(tcp_frame_advance(&b, need, 1 << 20), 1);
    // a whole body handed over no longer counts, though its buffer lives on
    tcp_frame_handed_over(&b);
    EXPECT_EQ(other.bytes, 0u);
    EXPECT_NE(b.buffer, nullptr);
    tcp_frame_release(&b);
    EXPECT_EQ(other.bytes, 0u);
    tcp_frame_release(&a);
}

TEST(TcpUtf8, DecodesStandardFormsAndCarriesACutCharacter) {
    struct row { std::vector<std::vector<uint8_t>> reads; std::vector<uint32_t> want; int error; };
    const row rows[] = {
        {{{'a', 0xC3, 0xA9}}, {'a', 0xE9}, 0},
        {{{'a', 0xC3}, {0xA9, 'b'}}, {'a', 0xE9, 'b'}, 0},
        {{{0xE2}, {0x82}, {0xAC}}, {0x20AC}, 0},
        {{{0xF0, 0x9F}, {0x98, 0x80}}, {0x1F600}, 0},
        {{{0xC0, 0x80}}, {}, 92},                   // overlong
        {{{0xED, 0xA0, 0x80}}, {}, 92},             // a surrogate
        {{{0xF8, 0x88, 0x80, 0x80, 0x80}}, {}, 92}, // a 5-byte form
        {{{0xF4, 0x90, 0x80, 0x80}}, {}, 92},       // above U+10FFFF
        {{{0x80}}, {}, 92},                         // a stray continuation
        {{{0xC3}, {'a'}}, {}, 92},                  // a cut character not continued
    };
    for (const row& r : rows) {
        uint8_t carry[4];
        uint8_t carry_length = 0;
        std::vector<uint32_t> got;
        int error = 0;
        for (const auto& b : r.reads) {
            std::vector<uint32_t> out(b.size() + 1);
            uint64_t n = 0;
            error = tcp_utf8_decode(carry, &carry_length, b.data(), b.size(), out.data(), &n);
            if (error) break;
            got.insert(got.end(), out.begin(), out.begin() + long(n));
        }
        EXPECT_EQ(error, r.error);
        if (!r.error) {
            EXPECT_EQ(got, r.want);
        }
    }
}

TEST(TcpErrors, ErrnoBecomesTheWinsockNumberProgramsTest) {
    struct row { int e, wsa; };
    for (const row& r : {row{ECONNREFUSED, 10061}, row{EADDRINUSE, 10048}, row{ECONNRESET, 10054},
                         row{EWOULDBLOCK, 10035}, row{EINPROGRESS, 10036}, row{EPIPE, 10054},
                         row{ETIMEDOUT, 10060}, row{EHOSTUNREACH, 10065}, row{EINTR, 10004}, row{EMSGSIZE, 10040}})
        EXPECT_EQ(ws::wsa_of_errno(r.e), r.wsa) << r.e;
}

// ---- the notification rules ----
std::vector<std::pair<ws::SOCKET, long>> seen;
int last_error = 0;

LRESULT record(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == 1152) seen.push_back({ws::SOCKET(wp), long(lp & 0xFFFF)});
    if (m == 1152 && (lp & 0xFFFF) == ws::FD_CONNECT) last_error = int(lp >> 16);
    return DefWindowProcW(w, m, wp, lp);
}

int count(ws::SOCKET s, long event) {
    int k = 0;
    for (auto& p : seen) k += p.first == s && p.second == event;
    return k;
}

// Runs the single wait until the condition holds, or a second has passed.
template <class F> void pump_until(F done) {
    uint64_t end = monotonic_ms() + 2000;
    while (!done() && monotonic_ms() < end) idle_wait(nullptr, 0, monotonic_ms() + 10);
    idle_wait(nullptr, 0, monotonic_ms() + 20);   // anything that would follow too
}

TEST(TcpLayer, NotificationsArePostedOnceAndEnabledAgainByTheirAnswer) {
    uint16_t version = 0;
    ASSERT_EQ(ws::WSAStartup(0x0101, &version), 0);
    EXPECT_EQ(version, 0x0101);
    message_queue_semaphore();
    WNDCLASSW wc{};
    wc.lpfnWndProc = record;
    wc.lpszClassName = u"SocketNotes";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"SocketNotes", u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    const long all = ws::FD_ALL_WATCHED;
    ws::SOCKET l = ws::socket(ws::SOCK_STREAM);
    ASSERT_EQ(ws::bind(l, htonl(INADDR_LOOPBACK), 0), 0);
    ASSERT_EQ(ws::listen(l, 5), 0);
    uint32_t a;
    uint16_t port;
    ws::getsockname(l, &a, &port);
    ws::WSAAsyncSelect(l, w, 1152, all);
    ws::SOCKET c1 = ws::socket(ws::SOCK_STREAM), c2 = ws::socket(ws::SOCK_STREAM);
    ws::WSAAsyncSelect(c1, w, 1152, all);
    ws::WSAAsyncSelect(c2, w, 1152, all);
    EXPECT_EQ(ws::connect(c1, htonl(INADDR_LOOPBACK), port), -1);
    EXPECT_EQ(ws::WSAGetLastError(), ws::WSAEWOULDBLOCK);
    ws::connect(c2, htonl(INADDR_LOOPBACK), port);
    pump_until([&] { return count(c1, ws::FD_WRITE) && count(c2, ws::FD_WRITE) && count(l, ws::FD_ACCEPT); });
    // two connections waiting, one FD_ACCEPT until accept answers it
    EXPECT_EQ(count(l, ws::FD_ACCEPT), 1);
    EXPECT_EQ(count(c1, ws::FD_CONNECT), 1);
    EXPECT_EQ(count(c1, ws::FD_WRITE), 1);
    ws::SOCKET s1 = ws::accept(l, nullptr, nullptr);
    ASSERT_GE(s1, 0);
    pump_until([&] { return count(l, ws::FD_ACCEPT) == 2; });
    EXPECT_EQ(count(l, ws::FD_ACCEPT), 2);
    ws::WSAAsyncSelect(s1, w, 1152, all);
    EXPECT_EQ(ws::sendto(c1, "0123456789", 10, false, 0, 0), 10);
    pump_until([&] { return count(s1, ws::FD_READ) == 1; });
    EXPECT_EQ(count(s1, ws::FD_READ), 1);
    EXPECT_TRUE(ws::notification_expected(s1, ws::FD_READ));
    char buf[16];
    // a read that leaves bytes behind announces them again, one that takes all does not
    EXPECT_EQ(ws::recvfrom(s1, buf, 4, nullptr, nullptr), 4);
    pump_until([&] { return count(s1, ws::FD_READ) == 2; });
    EXPECT_EQ(count(s1, ws::FD_READ), 2);
    EXPECT_EQ(ws::recvfrom(s1, buf, 16, nullptr, nullptr), 6);
    ws::closesocket(c1);
    pump_until([&] { return count(s1, ws::FD_CLOSE) == 1; });
    EXPECT_EQ(count(s1, ws::FD_READ), 2);
    EXPECT_EQ(count(s1, ws::FD_CLOSE), 1);
    EXPECT_EQ(count(s1, ws::FD_WRITE), 1);   // once, on being selected connected
    // a refused connection: FD_CONNECT carries 10061
    ws::SOCKET gone = ws::socket(ws::SOCK_STREAM);
    ws::WSAAsyncSelect(gone, w, 1152, all);
    ws::closesocket(l);
    seen.clear();
    ws::connect(gone, htonl(INADDR_LOOPBACK), port);
    pump_until([&] { return count(gone, ws::FD_CONNECT) > 0; });
    EXPECT_EQ(count(gone, ws::FD_CONNECT), 1);
    EXPECT_EQ(last_error, ws::WSAECONNREFUSED);
    for (ws::SOCKET s : {s1, c2, gone}) ws::closesocket(s);
    DestroyWindow(w);
}

}  // namespace

}  // namespace tcp_socket_test
