// The console reader on redirected input: a UTF-16 byte-order mark at the
// start switches the decoding (the reader keeps its state for the process,
// so one test reads all its lines from one stream).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "../../apl/dudav/src/console_io.h"
#include "../../apl/dudav/src/host.h"
#include "temp_root.h"

namespace console_input_test {

namespace {

// The reader keeps its encoding, buffer and end for the whole process: a
// case that reads an input of its own runs in a child, and its answer comes back.
template <class F> std::string in_child(F f) {
    int report[2];
    if (pipe(report) != 0) return "no pipe";
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        close(report[0]);
        std::string got = f();
        ssize_t k = write(report[1], got.data(), got.size());
        (void)k;
        _exit(0);
    }
    close(report[1]);
    std::string got;
    char b[512];
    for (ssize_t k; (k = read(report[0], b, sizeof b)) > 0;) got.append(b, size_t(k));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got;
}

std::string utf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | c >> 6), out += char(0x80 | (c & 63));
        else if (c < 0x10000) out += char(0xE0 | c >> 12), out += char(0x80 | (c >> 6 & 63)), out += char(0x80 | (c & 63));
        else out += char(0xF0 | c >> 18), out += char(0x80 | (c >> 12 & 63)), out += char(0x80 | (c >> 6 & 63)), out += char(0x80 | (c & 63));
    }
    return out;
}

TEST(ConsoleInput, Utf16WithAMarkIsReadAsText) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    // FF FE, then "⍳3" CR LF, "a😀" LF, a lone low surrogate and LF
    std::u16string text = u"⍳3\r\na😀\n\xDC00x\n";
    std::string bytes = "\xFF\xFE";
    for (char16_t u : text) {
        bytes += char(u & 0xFF);
        bytes += char(u >> 8);
    }
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    std::string got = in_child([&] {
        console_input_fd = fds[0];
        std::string lines;
        for (int i = 0; i < 3; i++) {
            long n = console_input_callback(0);
            lines += utf8(std::u32string(reinterpret_cast<const char32_t*>(input_line_text), size_t(n))) + "|";
        }
        return lines;
    });
    close(fds[0]);
    close(fds[1]);
    EXPECT_EQ(got, utf8(U"⍳3|a😀|\uFFFDx|"));
}

// The program itself on redirected input: what it writes for the bytes.
std::string run_on_input(const std::string& bytes) {
    std::string in = test_support::temp_root() + "/tavrel_console_in_" + std::to_string(getpid());
    std::ofstream(in, std::ios::binary) << bytes;
    std::string out;
    if (FILE* p = popen((std::string(TAVREL_PROGRAM) + " < " + in).c_str(), "r")) {
        char buf[4096];
        size_t k;
        while ((k = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, k);
        pclose(p);
    }
    unlink(in.c_str());
    return out;
}

// Control characters act by their input codes (Escape and the rest without
// an action are dropped, Backspace blanks the character before it); every
// line end, a lone carriage return too, ends a line.
TEST(ConsoleInput, ControlCharactersAndLineEndsOfRedirectedInput) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"1+1\x1b\n2+\x01" "3\n", "      2\n      5\n      "},
        {"1+1\r2+2\r", "      2\n      4\n      "},
        {"1+1\r\n2+2\r\n", "      2\n      4\n      "},
        {"1+1\x0c" "2+2\x0b" "3+3\n", "      2\n      4\n      6\n      "},
        {"'ab\x08" "c'\n", "      ac\n      "},
        {"'abc\x08\x08\x18'\n", "      a\n      "},
        {"⍴'a\tb'\n", "      3\n      "},
    };
    for (const auto& c : cases) EXPECT_EQ(run_on_input(c.in), c.out) << c.in;
}


// The session's characters from redirected input: every line end, a CR LF
// pair as one, comes as 13, and the end of the input as 0.
TEST(SessionInputChar, LineEndsComeAsCarriageReturnsAndTheEndAsZero) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    std::string bytes = "a\r\nb\rc\n\x0c\xe2\x8d\xb3\r\n";
    ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), ssize_t(bytes.size()));
    close(fds[1]);
    std::string got = in_child([&] {
        console_input_fd = fds[0];
        std::string codes;
        for (int i = 0; i < 11; i++) codes += std::to_string(session_input_char(fds[0], 1)) + " ";
        return codes;
    });
    close(fds[0]);
    EXPECT_EQ(got, "97 13 98 13 99 13 13 9075 13 0 0 ");
}


// At a terminal the session's characters are the keys typed: none waiting is
// -1 without the wait flag, Enter is 13, and keys that type nothing pass by.
TEST(SessionInputCharTerminal, KeysTypedComeAsTheirCharactersAndNoneWaitingAsMinusOne) {
    int m = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(m, 0);
    ASSERT_EQ(grantpt(m), 0);
    ASSERT_EQ(unlockpt(m), 0);
    int s = open(ptsname(m), O_RDWR | O_NOCTTY);
    ASSERT_GE(s, 0);
    struct termios t;
    ASSERT_EQ(tcgetattr(s, &t), 0);
    cfmakeraw(&t);
    ASSERT_EQ(tcsetattr(s, TCSANOW, &t), 0);
    int saved = console_input_fd;
    console_input_fd = s;
    long none = session_input_char(s, 0);
    // a, Enter, the up arrow, b
    std::string keys = "a\r\x1b[Ab";
    ASSERT_EQ(write(m, keys.data(), keys.size()), ssize_t(keys.size()));
    std::vector<long> got;
    for (int i = 0; i < 3; i++) got.push_back(session_input_char(s, 1));
    console_input_fd = saved;
    close(s);
    close(m);
    EXPECT_EQ(none, -1);
    EXPECT_EQ(got, (std::vector<long>{'a', 13, 'b'}));
}

}  // namespace

}  // namespace console_input_test
