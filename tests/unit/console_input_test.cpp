// The console reader on redirected input: a UTF-16 byte-order mark at the
// start switches the decoding (the reader keeps its state for the process,
// so one test reads all its lines from one stream).
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "../../apl/dudav/src/console_io.h"
#include "../../apl/dudav/src/host.h"

namespace {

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
    int saved = console_input_fd;
    console_input_fd = fds[0];
    auto line = [] {
        long n = console_input_callback(0);
        return std::u32string(reinterpret_cast<const char32_t*>(input_line_text), size_t(n));
    };
    EXPECT_EQ(line(), U"⍳3");
    EXPECT_EQ(line(), U"a😀");
    EXPECT_EQ(line(), U"\uFFFDx");
    console_input_fd = saved;
    close(fds[0]);
    close(fds[1]);
}

}  // namespace
