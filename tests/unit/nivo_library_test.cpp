// The protocol library on its own, loaded as the interpreter loads it: the
// greeting, whole frames delivered in order, the size limit, one client at a
// time and the detach; and the shortest exact form of doubles in messages.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <condition_variable>
#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "../../comms/nivo.h"
#include "../../comms/nivo_library/nivo_write.h"
#include <atomic>
#include <thread>

namespace nivo_library_test {

namespace {

std::mutex lock;
std::condition_variable changed;
std::vector<std::pair<int, std::string>> delivered;   // kind, text
std::string init_text, max_message;
const uint64_t* entries = nullptr;

using unpack_fn = int (*)(void*, const char**, int32_t*);
using release_fn = void (*)(void*);

int deliver(int kind, void* payload) {
    std::string text;
    if (payload) {
        const char* t;
        int32_t n;
        reinterpret_cast<unpack_fn>(entries[4])(payload, &t, &n);
        text.assign(t, size_t(n));
        reinterpret_cast<release_fn>(entries[5])(payload);
    }
    std::lock_guard<std::mutex> g(lock);
    delivered.push_back({kind, text});
    changed.notify_all();
    return 1;
}

int setting(const char* name, char* out, int capacity) {
    std::string v = !strcmp(name, "NIVO\\Init") ? init_text : !strcmp(name, "NIVO\\MaxMessage") ? max_message : "";
    snprintf(out, size_t(capacity), "%s", v.c_str());
    return int(v.size());
}

// Waits for the count of deliveries, as a sign, never for a time.
void wait_for(size_t count) {
    std::unique_lock<std::mutex> g(lock);
    changed.wait(g, [&] { return delivered.size() >= count; });
}

int free_port() {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

int connect_to(int port) {
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(0x7F000001);
    a.sin_port = htons(uint16_t(port));
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(s);
        return -1;
    }
    return s;
}

void send_frame(int s, const std::string& t) {
    uint32_t n = htonl(uint32_t(t.size()));
    std::string b(reinterpret_cast<const char*>(&n), 4);
    b += t;
    ASSERT_EQ(send(s, b.data(), b.size(), MSG_NOSIGNAL), ssize_t(b.size()));
}

// A frame's text, or "<closed>" when the peer closes first.
std::string read_frame(int s) {
    unsigned char h[4];
    size_t got = 0;
    while (got < 4) {
        ssize_t k = recv(s, h + got, 4 - got, 0);
        if (k <= 0) return "<closed>";
        got += size_t(k);
    }
    std::string t(size_t(h[0]) << 24 | size_t(h[1]) << 16 | size_t(h[2]) << 8 | h[3], '\0');
    for (got = 0; got < t.size();) {
        ssize_t k = recv(s, &t[got], t.size() - got, 0);
        if (k <= 0) return "<closed>";
        got += size_t(k);
    }
    return t;
}

TEST(NivoLibrary, FramesGreetingLimitAndOneClientAtATime) {
    void* h = dlopen(TAVREL_NIVO_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto init = reinterpret_cast<void* (*)(void*)>(dlsym(h, "Nivo2Init"));
    auto stop = reinterpret_cast<void (*)()>(dlsym(h, "Nivo2Stop"));
    ASSERT_TRUE(init && stop);
    uint64_t record[131] = {};
    record[0] = reinterpret_cast<uint64_t>(&deliver);
    record[1] = reinterpret_cast<uint64_t>(&setting);
    entries = static_cast<const uint64_t*>(init(record));
    ASSERT_NE(entries[2], 0u);
    auto control = reinterpret_cast<int (*)(int)>(entries[3]);
    auto send_text = reinterpret_cast<int (*)(const char*, int32_t)>(entries[6]);

    init_text = "NOPE:1";
    EXPECT_NE(control(1), 0);
    int port = free_port();
    init_text = "SERVE:" + std::to_string(port);
    max_message = "100";
    ASSERT_EQ(control(1), 0);
    EXPECT_EQ(send_text("x", 1), -1);   // nobody attached

    int c = connect_to(port);
    ASSERT_GE(c, 0);
    EXPECT_EQ(read_frame(c), "NIVO/1");
    send_frame(c, "NIVO/1");
    send_frame(c, "[\"A\",{}]");
    send_frame(c, std::string(100, 'x'));
    wait_for(2);
    // a second client is closed at once, the first stays
    int other = connect_to(port);
    ASSERT_GE(other, 0);
    EXPECT_EQ(read_frame(other), "<closed>");
    close(other);
    EXPECT_EQ(send_text("[\"B\",{}]", 8), 0);
    EXPECT_EQ(read_frame(c), "[\"B\",{}]");
    // a frame above the limit ends the connection: a detach
    send_frame(c, std::string(101, 'y'));
    wait_for(3);
    EXPECT_EQ(read_frame(c), "<closed>");
    close(c);
    {
        std::lock_guard<std::mutex> g(lock);
        ASSERT_EQ(delivered.size(), 3u);
        EXPECT_EQ(delivered[0], std::make_pair(3, std::string("[\"A\",{}]")));
        EXPECT_EQ(delivered[1], std::make_pair(3, std::string(100, 'x')));
        EXPECT_EQ(delivered[2].first, 4);
    }
    // a peer whose greeting differs is dropped; nothing is delivered for it
    c = connect_to(port);
    EXPECT_EQ(read_frame(c), "NIVO/1");
    send_frame(c, "NIVO/2");
    EXPECT_EQ(read_frame(c), "<closed>");
    close(c);
    // after a detach the next client attaches
    c = connect_to(port);
    EXPECT_EQ(read_frame(c), "NIVO/1");
    send_frame(c, "NIVO/1");
    send_frame(c, "[\"C\",{}]");
    wait_for(4);
    stop();
    EXPECT_EQ(read_frame(c), "<closed>");
    close(c);
    std::lock_guard<std::mutex> g(lock);
    EXPECT_EQ(delivered[3].second, "[\"C\",{}]");
    dlclose(h);
}

// A write's time-out covers the whole message: a reader that takes a
// trickle fails it as surely as one that takes nothing.
TEST(NivoLibrary, AWriteEndsWithinItsTimeOutHoweverThePeerReads) {
    struct row { const char* what; int read_bytes, pause_ms; bool closed, sent; };
    const row rows[] = {
        {"reads all as it comes", 1 << 16, 0, false, true},
        {"reads a trickle", 1024, 5, false, false},
        {"reads nothing", 0, 5, false, false},
        {"has closed", 0, 0, true, false},
    };
    for (const row& r : rows) {
        int fds[2];
        ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        int small = 4096;
        setsockopt(fds[0], SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        setsockopt(fds[1], SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (r.closed) close(fds[1]);
        std::atomic<bool> stop{false};
        // the reader gives up by itself after a while, so an unbounded
        // write still ends (late) instead of hanging the test
        std::thread reader([&] {
            std::vector<char> b(size_t(r.read_bytes > 0 ? r.read_bytes : 1));
            int64_t end = nivo_write::now_ms() + 8000;
            while (!r.closed && !stop && nivo_write::now_ms() < end) {
                if (r.read_bytes && recv(fds[1], b.data(), b.size(), MSG_DONTWAIT) == 0) break;
                if (r.pause_ms) usleep(useconds_t(r.pause_ms) * 1000);
            }
        });
        std::vector<char> message(4 << 20, 'x');
        int64_t t0 = nivo_write::now_ms();
        bool sent = nivo_write::write_within(fds[0], message.data(), message.size(), r.sent ? 20000 : 300);
        int64_t took = nivo_write::now_ms() - t0;
        stop = true;
        reader.join();
        EXPECT_EQ(sent, r.sent) << r.what;
        if (!r.sent) EXPECT_LT(took, 3000) << r.what;
        close(fds[0]);
        if (!r.closed) close(fds[1]);
    }
}

TEST(NivoCodec, DoublesTakeTheFewestDigitsThatReadBack) {
    struct row {
        double x;
        const char* text;
    } rows[] = {
        {0.1, "0.1"}, {1e20, "1e+20"}, {1e-5, "1e-05"}, {-0.0, "-0"}, {0.0, "0"}, {0.1 + 0.2, "0.30000000000000004"},
        {1.0 / 3, "0.3333333333333333"}, {123456789012.0, "123456789012"}, {5e-324, "5e-324"},
        {1.7976931348623157e308, "1.7976931348623157e+308"}, {-2.5, "-2.5"},
    };
    for (const row& r : rows) {
        char b[40];
        nivo_format_double(r.x, b, sizeof b);
        EXPECT_STREQ(b, r.text) << r.text;
        EXPECT_EQ(strtod(b, nullptr), r.x) << r.text;
    }
}

}  // namespace

}  // namespace nivo_library_test
