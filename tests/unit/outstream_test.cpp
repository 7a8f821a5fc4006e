// Output streams: translation through a table's rows and modes, UTF-8 for
// characters without a row, specials, columns, shared records and their
// reset at shut-down.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "../../apl/dudav/src/outstream.h"
#include "temp_root.h"

namespace outstream_test {

namespace {

std::string captured;
size_t capture(const uint8_t* b, size_t n) {
    captured.append(reinterpret_cast<const char*>(b), n);
    return n;
}

struct capture_guard {
    capture_guard() {
        captured.clear();
        stream_write_hook = capture;
    }
    ~capture_guard() {
        close_streams();
        stream_write_hook = nullptr;
    }
};

// Characters 'a' (mode 0: "A") and 'b' (mode 1 only: 200 bytes of "b"); the
// absent row (mode 0: "?"); reset "R"; switches "<0>" and "<1>".
struct two_mode_table {
    uint32_t codes[2] = {'a', 'b'};
    // rows: a, b, absent, reset, switch 0, switch 1; two modes each
    uint8_t lengths[12] = {1, 0, 0, 200, 1, 0, 1, 1, 3, 3, 3, 3};
    uint32_t offsets[6];
    uint8_t bytes[512];
    output_table t = {};
    explicit two_mode_table(uint8_t utf) {
        std::string all = "A" + std::string(200, 'b') + "?" + "R" + "R" + "<0><0>" + "<1><1>";
        memcpy(bytes, all.data(), all.size());
        uint32_t o = 0;
        for (int r = 0; r < 6; r++) {
            offsets[r] = o;
            o += lengths[2 * r] + lengths[2 * r + 1];
        }
        t.refcount = 1;
        t.modes = 2;
        t.char_codes = codes;
        t.char_count = 2;
        t.row_lengths = lengths;
        t.row_offsets = offsets;
        t.bytes = bytes;
        t.utf_code = utf;
        static const uint8_t reset[] = {'Z', 'Z'};
        t.reset_bytes = reset;
        t.reset_length = 2;
    }
};

TEST(OutputStreams, UntranslatedOutputIsUtf8AndSpecialsCountTheirBytes) {
    capture_guard g;
    ASSERT_TRUE(stream_attach(2, nullptr));
    stream_output_char(U'⍳');
    stream_output_char('x');
    EXPECT_EQ(captured, "\xE2\x8D\xB3x");
    EXPECT_EQ(count_output(send_special, -1024 - 3), 3);  // "C" 3
    EXPECT_EQ(count_output(send_special, -77), 0);        // no such special
    EXPECT_EQ(count_output(send_special, -1), 0);
    captured.clear();
    send_special(-1280 - 0);  // "B" 0 is black
    EXPECT_EQ(captured, std::string("\0\0\0", 3));
}

TEST(OutputStreams, TranslationThroughRowsAndModes) {
    capture_guard g;
    ASSERT_TRUE(stream_attach(2, nullptr));
    two_mode_table tab(0);
    stream_set_table(2, &tab.t);
    stream_translate_on();
    stream_output_char('a');
    EXPECT_EQ(captured, "A");
    captured.clear();
    // b has bytes only in mode 1: the switch first, then its 200 bytes whole
    stream_output_char('b');
    EXPECT_EQ(captured, "<1>" + std::string(200, 'b'));
    captured.clear();
    stream_output_char('b');  // already in mode 1
    EXPECT_EQ(captured, std::string(200, 'b'));
    captured.clear();
    // a character without a row goes as the absent row ("?", mode 0)
    stream_output_char(U'⍴');
    EXPECT_EQ(captured, "<0>?");
    EXPECT_EQ(stream_record_of(2)->column, 4);
    stream_output_char(10);
    EXPECT_EQ(stream_record_of(2)->column, 0);  // a line feed restarts at column 0
    stream_set_table(2, nullptr);
}

TEST(OutputStreams, AUtfTableWritesCharactersWithoutBytesInUtf8) {
    capture_guard g;
    ASSERT_TRUE(stream_attach(2, nullptr));
    two_mode_table tab(8);
    tab.lengths[4] = 0;  // the absent row has no bytes in any mode
    tab.lengths[5] = 0;
    stream_set_table(2, &tab.t);
    stream_translate_on();
    stream_output_char(U'⍴');
    EXPECT_EQ(captured, "\xE2\x8D\xB4");
    stream_set_table(2, nullptr);
}

TEST(OutputStreams, StreamsOnOneFileShareARecordAndItsResetIsWrittenOnce) {
    std::string name_path = test_support::temp_root() + "/tavrel_outstream_XXXXXX";
    char* name = name_path.data();
    int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    int a = dup2(fd, 20), b = dup2(fd, 21);
    ASSERT_EQ(a, 20);
    ASSERT_EQ(b, 21);
    {
        capture_guard g;
        ASSERT_TRUE(stream_attach(20, nullptr));
        ASSERT_TRUE(stream_attach(21, nullptr));
        EXPECT_EQ(stream_record_of(20), stream_record_of(21));
        two_mode_table tab(8);
        stream_set_table(21, &tab.t);
        captured.clear();
        close_streams();
        EXPECT_EQ(captured, "ZZ");
        EXPECT_EQ(stream_record_of(20), nullptr);
    }
    close(20);
    close(21);
    close(fd);
    unlink(name);
    EXPECT_FALSE(stream_attach(22, nullptr));  // no such descriptor: nothing changes
}

}  // namespace

}  // namespace outstream_test
