// The task channel: bytes to a peer process and back through the shared
// area, transfers larger than the area, and a peer that corrupts the header.
#include <gtest/gtest.h>
#include <chrono>
#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include "error.h"
#include "taskchan.h"
#include "test_support.h"

namespace taskchan_test {

namespace {

constexpr int PARENT = 1;

// The area's memfd among the open descriptors (a started peer is told its
// number through the environment); -1 when there is none.
int area_descriptor() {
    for (int fd = 3; fd < 1024; fd++) {
        std::string path = "/proc/self/fd/" + std::to_string(fd);
        char link[128];
        ssize_t k = readlink(path.c_str(), link, sizeof link);
        if (k > 0 && std::string(link, size_t(k)).rfind("/memfd:task channel", 0) == 0) return fd;
    }
    return -1;
}

// A peer that answers each message with the same bytes in upper case; with
// corrupt set it first damages the header.
[[noreturn]] void run_peer(int peer, int theirs, int area_fd, size_t n, bool corrupt) {
    // as after an exec: only the area and the peer's own link stay open
    for (int fd = 3; fd < 1024; fd++)
        if (fd != theirs && fd != area_fd) close(fd);
    if (task_channel_attach(area_fd, theirs, peer) != 0) _exit(2);
    // the parent closing the link ends the peer's last wait with an error
    test_support::signalled([&] {
        if (task_wait_turn(PARENT) != 0) _exit(3);
        std::string buf(n, '\0');
        task_channel_read(PARENT, buf.data(), n);
        for (char& c : buf) c = char(toupper(c));
        task_channel_write(PARENT, buf.data(), n);
        if (corrupt) task_area()->write = TASK_AREA_BYTES + 100;
        task_send_and_wait(PARENT);
    });
    _exit(0);
}

std::string exchange(const std::string& text, bool corrupt, uint32_t* error) {
    EXPECT_EQ(task_channel_init(), 0);
    int theirs = -1;
    int peer = task_peer_pair(&theirs);
    EXPECT_GT(peer, 512);
    int area_fd = area_descriptor();
    EXPECT_GE(area_fd, 0);
    pid_t child = fork();
    if (child == 0) run_peer(peer, theirs, area_fd, text.size(), corrupt);
    close(theirs);
    std::string back(text.size(), '\0');
    *error = test_support::signalled([&] {
        task_channel_write(peer, text.data(), text.size());
        task_channel_read(peer, back.data(), back.size());
        task_channel_hand_back(peer, -1);
    });
    task_peer_close(peer);
    int status = 0;
    waitpid(child, &status, 0);
    return back;
}

TEST(TaskChannel, BytesGoToThePeerAndComeBack) {
    test_support::fresh_workspace();
    for (size_t n : {size_t(5), TASK_AREA_DATA, size_t(200000)}) {
        std::string text(n, 'x');
        for (size_t i = 0; i < n; i++) text[i] = char('a' + i % 26);
        uint32_t error = 0;
        std::string back = exchange(text, false, &error);
        EXPECT_EQ(error, 0u) << n;
        std::string upper = text;
        for (char& c : upper) c = char(toupper(c));
        EXPECT_TRUE(back == upper) << n;
        EXPECT_EQ(task_area()->to, 0);
    }
}

TEST(TaskChannel, OffsetsOutsideTheAreaAreRefused) {
    test_support::fresh_workspace();
    uint32_t error = 0;
    exchange(std::string(10, 'q'), true, &error);
    EXPECT_EQ(error, uint32_t(ERR_DOMAIN));
    // the area is usable again
    EXPECT_EQ(task_area()->write, TASK_AREA_HEADER);
    EXPECT_EQ(task_area()->end, TASK_AREA_BYTES);
}

TEST(TaskChannel, ClosingAPeerThatDoesNotEndStopsIt) {
    test_support::fresh_workspace();
    ASSERT_EQ(task_channel_init(), 0);
    char* argv[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                    const_cast<char*>("trap '' TERM HUP; exec sleep 60"), nullptr};
    // started as the interpreter starts its processors; it never reads its link
    int started = task_peer_start(argv);
    EXPECT_TRUE(task_peer_alive(started));
    auto t0 = std::chrono::steady_clock::now();
    task_peer_close(started);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    EXPECT_LT(seconds, 10.0);
    EXPECT_FALSE(task_peer_alive(started));
}

}  // namespace

}  // namespace taskchan_test
