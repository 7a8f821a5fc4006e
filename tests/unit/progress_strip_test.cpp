// The session's progress strip: a long write with progress shows a smooth
// bar below the pane, stepped once a piece and gone after the posted end;
// a hidden frame, a suppressed strip, a short write or none asked for show
// nothing.
#include <gtest/gtest.h>
#include <vector>
#include "../../apl/dudav/src/fdio.h"
#include "../../gui/window_classes.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/questions.h"
#include "../../session/progress_strip.h"
#include "../../session/session_frame.h"
#include "window_test_support.h"

namespace progress_strip_test {

using window_test_support::pump;

namespace {

HWND strip = 0;
std::vector<int> positions;   // the bar's position as each piece is written
uintptr_t (*real_begin)(int) = nullptr;
uintptr_t note_begin(int count) { return uintptr_t(strip = HWND(real_begin(count))); }
int64_t piece(int, const void*, uint64_t length) {
    positions.push_back(strip ? int(SendMessageW(strip, PBM_GETPOS, 0, 0)) : -1);
    return int64_t(length);
}

struct ProgressStrip : ::testing::Test {
    int64_t (*saved_write)(int, const void*, uint64_t) = fd_piece_write;
    fd_progress_service saved = fd_progress;
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(10, 40);
        ShowWindow(session_frame, SW_SHOW);
        progress_strip_install();
        real_begin = fd_progress.begin;
        fd_progress.begin = note_begin;
        fd_piece_write = piece;
        strip = 0;
        positions.clear();
    }
    void TearDown() override {
        fd_piece_write = saved_write;
        fd_progress = saved;
        session_progress_suppress = 0;
        session_frame_destroy();
        unregister_all_classes();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(ProgressStrip, ALongWriteStepsABarBelowThePaneUntilItsEndIsPosted) {
    static char data[3 * FD_CHUNK_PIECE + 10];
    ASSERT_EQ(fd_write_chunked(5, data, sizeof data, 1), int64_t(sizeof data));
    ASSERT_NE(strip, 0u);
    EXPECT_EQ(positions, (std::vector<int>{0, 1, 2, 3})) << "a step after each of the four pieces";
    EXPECT_EQ(SendMessageW(strip, PBM_GETPOS, 0, 0), 4);
    EXPECT_EQ(SendMessageW(strip, PBM_GETRANGE, 0, 0), 4) << "the range is the count of pieces";
    EXPECT_TRUE(IsWindowVisible(strip));
    EXPECT_FALSE(IsWindowEnabled(strip));
    EXPECT_EQ(GetWindowLongPtrW(strip, GWL_STYLE) & (WS_POPUP | PBS_SMOOTH), intptr_t(WS_POPUP | PBS_SMOOTH));
    RECT s, p;
    GetWindowRect(strip, &s);
    GetWindowRect(session_pane(), &p);
    EXPECT_EQ(s.top, p.bottom) << "it lies below the pane";
    EXPECT_EQ(s.left, p.left);
    EXPECT_GT(s.bottom, s.top);
    pump();
    EXPECT_FALSE(IsWindow(strip)) << "the posted end destroys it";
}

TEST_F(ProgressStrip, NoStripWhereNoneIsWanted) {
    static char data[2 * FD_CHUNK_PIECE + 1];
    struct row_case {
        const char* what;
        bool hidden, suppressed;
        uint64_t length;
        int progress;
    } cases[] = {
        {"the frame hidden", true, false, sizeof data, 1},
        {"strips suppressed", false, true, sizeof data, 1},
        {"one piece only", false, false, FD_CHUNK_PIECE, 1},
        {"no progress asked", false, false, sizeof data, 0},
    };
    for (const row_case& c : cases) {
        strip = 0;
        ShowWindow(session_frame, c.hidden ? SW_HIDE : SW_SHOW);
        session_progress_suppress = c.suppressed ? 1 : 0;
        EXPECT_EQ(fd_write_chunked(5, data, c.length, c.progress), int64_t(c.length)) << c.what;
        EXPECT_EQ(strip, 0u) << c.what;
    }
    ShowWindow(session_frame, SW_SHOW);
    session_progress_suppress = 0;
    EXPECT_EQ(session_progress_strip(0), 0u) << "a count of 0";
}

}  // namespace progress_strip_test
