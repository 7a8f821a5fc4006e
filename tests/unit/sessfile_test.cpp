// Session files: the room for a file, the name's extension, the
// preconditions and refusals that come before anything of the session is
// touched, a session saved and read back, and the clean-up after an error
// while the image is read.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <unistd.h>
#include "host.h"
#include "sessfile.h"
#include "sysvars.h"
#include "ws.h"
#include "ws_load.h"
#include "session_pty.h"
#include "test_support.h"
#include "ws_status.h"

namespace sessfile_test {

namespace {

std::u32string u32(const std::string& s) { return std::u32string(s.begin(), s.end()); }

struct services_guard {
    session_file_services saved = session_file;
    ~services_guard() { session_file = saved; }
};

std::vector<int> rows_asked;
int refuse_row = -1;
int precondition(int row) {
    rows_asked.push_back(row);
    return row == refuse_row ? -477 : 0;
}
int reads = 0;
int counting_read(int fd, staged_image* out) {
    reads++;
    return workspace_image_stage(fd, 0, 0, out, WS_KIND_SESSION);
}
int read_signals(int, staged_image*) { signal_error(ERR_WS_FULL, 0, 0, "test", 1); }
std::string shown;
void capture(uint32_t c) { shown += char(c); }

class SessionFiles : public testing::Test {
protected:
    void SetUp() override {
        test_support::fresh_workspace();
        dir = test_support::make_temp_folder("sessfile_test");
        ASSERT_FALSE(dir.empty());
        rows_asked.clear();
        refuse_row = -1;
        reads = 0;
    }
    void TearDown() override {
        (void)test_support::remove_temp_folder(dir);
    }
    void write(const std::string& name, const std::string& bytes) {
        FILE* f = fopen((dir + "/" + name).c_str(), "wb");
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    std::string dir;
    services_guard guard;
};

TEST_F(SessionFiles, HeapSizeAndName) {
    EXPECT_EQ(session_heap_bytes(100), 4096u);
    EXPECT_EQ(session_heap_bytes(4095), 4096u);
    EXPECT_EQ(session_heap_bytes(7000), 15000u);
    EXPECT_EQ(session_heap_bytes(7001), 15008u);  // 15002.1… up to a multiple of 8
    char out[64];
    ASSERT_TRUE(session_file_name(U"dir/my", out, sizeof out));
    EXPECT_STREQ(out, "dir/my.tse");
    ASSERT_TRUE(session_file_name(U"dir.x/my.session", out, sizeof out));
    EXPECT_STREQ(out, "dir.x/my.session");
    ASSERT_TRUE(session_file_name(U"dir.x/my", out, sizeof out));
    EXPECT_STREQ(out, "dir.x/my.tse");
    EXPECT_FALSE(session_file_name(U"", out, sizeof out));
    EXPECT_FALSE(session_file_name(U"abcdefghij", out, 12));  // no room for the extension
}

TEST_F(SessionFiles, RefusalsComeBeforeAnythingIsTouched) {
    session_file = {counting_read, precondition};
    word holder = root_slot(RS_SESSION_HOLDER);
    // a workspace image is not a session
    write("ws.tws", std::string("\xAA\x03", 2) + std::string(100, '\0'));
    EXPECT_EQ(session_load(u32(dir + "/ws.tws").c_str(), 0, 0), WS_NOT_A_WS);
    EXPECT_EQ(rows_asked, (std::vector<int>{1, 3, 4, 5, 7, 10, 11, 12, 13, 14}));
    EXPECT_EQ(session_load(u32(dir + "/absent.tse").c_str(), 0, 0), -1);
    write("empty.tse", "");
    EXPECT_EQ(session_load(u32(dir + "/empty.tse").c_str(), 0, 0), -1);
    // threads running: the first refusing row's code, for load and save
    refuse_row = 7;
    write("s.tse", std::string("\xAA\x07", 2) + std::string(100, '\0'));
    EXPECT_EQ(session_load(u32(dir + "/s.tse").c_str(), 0, 0), -477);
    rows_asked.clear();
    EXPECT_EQ(session_save(u32(dir + "/s").c_str(), 0), -477);
    EXPECT_EQ(rows_asked, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(reads, 0);
    EXPECT_EQ(root_slot(RS_SESSION_HOLDER), holder);
}

using test_support::print_width;
using test_support::set_print_width;

TEST_F(SessionFiles, ASessionSavedIsReadBackInPlaceOfTheRunningOne) {
    session_file.precondition = nullptr;
    set_print_width(123);
    ASSERT_EQ(session_save(u32(dir + "/s").c_str(), 0), 0);  // ".tse" added
    set_print_width(77);
    ASSERT_EQ(session_load(u32(dir + "/s.tse").c_str(), 0, 0), 0);
    EXPECT_EQ(print_width(), 123);
    // a workspace image is not a session, and a session is not a workspace
    set_print_width(77);
    std::string ws = dir + "/w.tws";
    ASSERT_EQ(workspace_save(ws.c_str(), WS_KIND_WS), 0);
    EXPECT_EQ(session_load(u32(ws).c_str(), 0, 0), WS_NOT_A_WS);
    EXPECT_EQ(print_width(), 77);
    int fd = open((dir + "/s.tse").c_str(), O_RDONLY);
    staged_image s;
    EXPECT_EQ(workspace_image_stage(fd, 0, 0, &s), WS_NOT_A_WS);
    close(fd);
    // a damaged session file changes nothing
    std::string cmd = "truncate -s 600 " + dir + "/s.tse";
    ASSERT_EQ(system(cmd.c_str()), 0);
    EXPECT_EQ(session_load(u32(dir + "/s.tse").c_str(), 0, 0), -1);
    EXPECT_EQ(print_width(), 77);
}

TEST_F(SessionFiles, AnErrorWhileReadingLeavesAFreshEmptyHolder) {
    session_file = {read_signals, nullptr};
    write("s.tse", std::string("\xAA\x07", 2) + std::string(100, '\0'));
    int started = startup_finished;
    startup_finished = 1;  // the error takes the dispatcher's path to the hook
    output_callback_fn saved = output_callback;
    output_callback = capture;
    shown.clear();
    int status = session_load(u32(dir + "/s.tse").c_str(), 0, 0);
    output_callback = saved;
    std::string out = shown;
    startup_finished = started;
    EXPECT_EQ(status, -1);
    EXPECT_NE(out.find("An unexpected WS FULL occurred loading the session."), std::string::npos) << out;
    EXPECT_EQ(current_heap_number(), WORKSPACE_HEAP);
    word h = root_slot(RS_SESSION_HOLDER);
    ASSERT_TRUE(is_pocket_word(h));
    EXPECT_EQ(pocket_element_count(as_pocket(h)), 3u);
}

}  // namespace

namespace {

// The terminal session reads the session file that "SESSION_FILE" names.
TEST(SessionFileAtStart, TheFileNamedBySESSION_FILEIsReadWhenTheSessionStarts) {
    test_support::fresh_workspace();
    set_print_width(123);
    std::string file = test_support::temp_root() + "/tavrel_sessfile_" + std::to_string(getpid()) + ".tse";
    ASSERT_EQ(session_save(u32(file).c_str(), 0), 0);
    {
        pty_session s(12, 60, {}, {"SESSION_FILE=" + file});
        ASSERT_TRUE(s.wait_ready()) << s.screen.text();
        s.type("⎕PW\r");
        EXPECT_TRUE(s.wait_for("\n123\n")) << s.screen.text();
        s.type(")off\r");
        s.wait_exit();
    }
    unlink(file.c_str());
}

}  // namespace

}  // namespace sessfile_test
