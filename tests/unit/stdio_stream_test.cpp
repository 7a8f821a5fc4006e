// The standard-stream layer: encodings by mark, line ends folded on reading
// and fixed by the first one read, and the writers.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "../../platform/console/stdio_stream.h"
#include "temp_root.h"

namespace stdio_stream_test {

namespace {

// A descriptor from 3 to 9 that nothing uses (the layer knows only 0-9).
int free_fd() {
    for (int fd = 9; fd >= 3; fd--)
        if (fcntl(fd, F_GETFD) < 0) return fd;
    return -1;
}
int FD = -1;

// A file holding bytes, opened read-write on a free descriptor at its start.
struct stream_file {
    std::string path;
    explicit stream_file(const std::string& bytes) {
        std::string name_path = test_support::temp_root() + "/tavrel_stdio_XXXXXX";
        char* name = name_path.data();
        int fd = mkstemp(name);
        path = name;
        EXPECT_EQ(write(fd, bytes.data(), bytes.size()), ssize_t(bytes.size()));
        lseek(fd, 0, SEEK_SET);
        FD = free_fd();
        EXPECT_GE(FD, 3);
        dup2(fd, FD);
        close(fd);
        stdio_streams_reset();
    }
    ~stream_file() {
        close(FD);
        unlink(path.c_str());
        stdio_streams_reset();
    }
    std::string contents() const {
        int fd = open(path.c_str(), O_RDONLY);
        std::string s;
        char b[256];
        ssize_t k;
        while ((k = read(fd, b, sizeof b)) > 0) s.append(b, size_t(k));
        close(fd);
        return s;
    }
};

TEST(StdioStream, MarksChooseTheEncodingAndLineEndsFold) {
    struct { std::string bytes; int32_t kind; } cases[] = {
        {"abc", 0},
        {"\xEF\xBB\xBF" "a\xE2\x8D\xB3", 2},
        {std::string("\xFF\xFE" "a\0\x73\x23", 6), 3},
        {std::string("\xFE\xFF\0a\x23\x73", 6), 4},
        {std::string("\xFF\xFE\0\0" "a\0\0\0\x73\x23\0\0", 12), 5},
        {std::string("\0\0\xFE\xFF\0\0\0a\0\0\x23\x73", 12), 6},
    };
    for (const auto& c : cases) {
        stream_file f(c.bytes);
        stdio_stream* s = stdio_stream_get(FD);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->kind, c.kind);
        EXPECT_EQ(stream_read_char(s), 'a');
        if (c.kind) EXPECT_EQ(stream_read_char(s), 0x2373);
    }
    {
        stream_file f("a\rb\r\nc");
        stdio_stream* s = stdio_stream_get(FD);
        EXPECT_EQ(stream_read_char(s), 'a');
        EXPECT_EQ(stream_read_char(s), 10);
        EXPECT_EQ(s->line_end, LE_CRLF);
        EXPECT_EQ(stream_read_char(s), 'b');
        EXPECT_EQ(stream_read_char(s), 10);
        EXPECT_EQ(stream_read_char(s), 'c');
        EXPECT_EQ(stream_read_char(s), -1);
    }
    // bytes that are no character of the encoding read as U+FFFD each, and
    // the reading goes on: they do not end the input
    const struct { std::string bytes; std::vector<int32_t> want; } malformed[] = {
        {"\xC0\x80", {0xFFFD, 0xFFFD, -1}},                  // an overlong zero
        {"\xE2\x8Dx", {0xFFFD, 'x', -1}},                     // cut short
        {"\xED\xA0\x80", {0xFFFD, -1}},                      // a surrogate
        {"\xF8\x88\x80\x80\x80" "a", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD, 'a', -1}},  // five bytes
        {std::string("\xFF\xFE\x00\xDCx\x00\x3D\xD8", 8), {0xFFFD, 'x', 0xFFFD, -1}},  // lone surrogates
        {std::string("\xFE\xFF\x00", 3), {0xFFFD, -1}},           // half a unit
        // UTF-32 units past U+10FFFF, a surrogate, the top bit set, the last
        // character there is, and a unit cut short
        {std::string("\xFF\xFE\0\0" "\0\0\x11\0" "\0\xD8\0\0" "\x41\0\0\x80" "\xFF\xFF\x10\0" "a\0", 22),
         {0xFFFD, 0xFFFD, 0xFFFD, 0x10FFFF, 0xFFFD, -1}},
        {std::string("\0\0\xFE\xFF" "\x7F\xFF\xFF\xFF" "\0\0\xDF\xFF" "\0\0\0a", 16), {0xFFFD, 0xFFFD, 'a', -1}},
    };
    for (const auto& m : malformed) {
        stream_file f(m.bytes);
        stdio_stream* s = stdio_stream_get(FD);
        for (size_t i = 0; i < m.want.size(); i++) EXPECT_EQ(stream_read_char(s), m.want[i]) << i;
    }
}

TEST(StdioStream, WritingUsesTheFixedLineEndAndLfWhenNoneWasFixed) {
    {
        stream_file f("");
        stdio_stream* s = stdio_stream_get(FD);
        EXPECT_EQ(stream_write_char(s, 'x'), 1);
        EXPECT_EQ(stream_write_char(s, 13), 1);
        EXPECT_EQ(f.contents(), "x\n");
    }
    {
        stream_file f("a\r\n");
        stdio_stream* s = stdio_stream_get(FD);
        EXPECT_EQ(stream_read_char(s), 'a');
        EXPECT_EQ(stream_read_char(s), 10);
        EXPECT_EQ(stream_write_char(s, 13), 1);
        EXPECT_EQ(f.contents(), "a\r\n\r\n");
    }
    {
        stream_file f("");
        ASSERT_EQ(stream_set_encoding(FD, "UTF-16BE", LE_NONE), SK_UTF16BE);
        stdio_stream* s = stdio_stream_get(FD);
        EXPECT_EQ(stream_write_char(s, 0x1F600), 1);
        EXPECT_EQ(stream_write_char(s, 13), -1);
        EXPECT_EQ(f.contents(), std::string("\xD8\x3D\xDE\x00", 4));
    }
    {
        stream_file f("");
        stdio_stream* s = stdio_stream_get(FD);
        // a code point with no UTF-8 form other programs read is reported, not passed over
        for (uint32_t none : {0x80000000u, 0x110000u, 0x7FFFFFFFu, 0xD800u, 0xDFFFu})
            EXPECT_EQ(stream_write_char(s, none), -1) << std::hex << none;
        EXPECT_EQ(stream_put_interpreter_char(FD, U'⍳'), 4);
        EXPECT_EQ(stream_write_char(s, 0x10FFFF), 1);
        EXPECT_EQ(f.contents(), "\xE2\x8D\xB3\xF4\x8F\xBF\xBF");
    }
}

// Redirected session input one character at a time: every line end is 13
// and the end of the input 0, again and again.
TEST(StdioStream, InterpreterCharactersEndLinesWithCrAndInputWithZero) {
    const struct {
        std::string bytes;
        std::vector<int32_t> want;
    } cases[] = {
        {"ab\r\n", {'a', 'b', 13, 0, 0}},
        {"a\nb", {'a', 13, 'b', 0}},
        {"\r\n\r\n", {13, 13, 0}},
        {"", {0, 0}},
    };
    for (const auto& c : cases) {
        stream_file f(c.bytes);
        for (size_t i = 0; i < c.want.size(); i++) EXPECT_EQ(stream_get_interpreter_char(FD), c.want[i]) << i;
    }
    EXPECT_EQ(stream_get_interpreter_char(10), 0);
}

TEST(StdioStream, SettingAnEncodingChecksItsArguments) {
    stdio_streams_reset();
    EXPECT_EQ(stream_set_encoding(-1, "UTF-16LE", 1), SK_UTF16LE);
    EXPECT_EQ(stream_set_encoding(-1, "utf-16le", 1), -1);
    EXPECT_EQ(stream_set_encoding(3, "UTF-8", 5), -1);
    EXPECT_EQ(stream_set_encoding(10, "UTF-8", 1), -1);
    EXPECT_EQ(stream_set_encoding(-2, "UTF-8", 1), -1);
    stdio_streams_reset();
    {
        // asking after a stream does not set it up: an encoding set later
        // is the one its first read uses
        stream_file g(std::string("\0a", 2));
        EXPECT_FALSE(stdio_stream_input_waiting(FD));
        EXPECT_EQ(*stdio_stream_line_end_cell(FD), LE_UNKNOWN);
        ASSERT_EQ(stream_set_encoding(FD, "UTF-16BE", LE_LF), SK_UTF16BE);
        EXPECT_EQ(*stdio_stream_line_end_cell(FD), LE_LF);
        EXPECT_EQ(stream_read_char(stdio_stream_get(FD)), 'a');
        EXPECT_EQ(stream_read_char(stdio_stream_get(FD)), -1);
        EXPECT_TRUE(stdio_stream_input_waiting(FD));   // its end: no wait
    }
    // a stream in use reads on in its own encoding; only its line end changes
    stream_file f(std::string("\xFF\xFE" "a\0b\0", 6));
    stdio_stream* s = stdio_stream_get(FD);
    EXPECT_EQ(stream_read_char(s), 'a');
    EXPECT_EQ(stream_set_encoding(FD, "UTF-16BE", LE_NEL), SK_UTF16BE);
    EXPECT_EQ(s->kind, SK_UTF16LE);
    EXPECT_EQ(s->line_end, LE_NEL);
    EXPECT_EQ(stream_read_char(s), 'b');
}

}  // namespace

}  // namespace stdio_stream_test
