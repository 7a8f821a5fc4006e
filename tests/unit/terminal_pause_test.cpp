// The terminal's Pause key: the key sink hands it to the session pane once
// the decoder is done with its bytes, drops what follows it while it waits
// and while paused, and leaves it to another window that has the keyboard.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "../../apl/dudav/src/util.h"
#include "key_decoder.h"
#include "../../session/key_queue.h"
#include "../../session/pause_mode.h"
#include "../../session/session_frame.h"
#include "session_pty.h"
#include "test_support.h"

// The window layer's resets (its header takes the key numbers' names).
void platform_windows_reset();
void unregister_all_classes();

namespace terminal_pause_test {

namespace {

std::function<void()> paused_action;
int paused_steps = 0;

void step() {
    if (paused_steps++ == 0 && paused_action) paused_action();
    if (paused_steps > 1 && session_pause_mode) {
        ADD_FAILURE() << "the pause did not end";
        session_pause_mode = 0;
    }
}

void term_key(int vk) {
    key_event e{};
    e.vk = vk;
    terminal_key_sink(e, nullptr);
}

void term_char(uint32_t ch) {
    key_event e{};
    e.is_char = true;
    e.ch = ch;
    terminal_key_sink(e, nullptr);
}

struct TerminalPause : ::testing::Test {
    void (*saved_step)() = pause_wait_step;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        unregister_all_classes();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_pane(), 0u);
        pause_wait_step = step;
        paused_steps = 0;
        session_pause_mode = 0;
        session_discard_typeahead();
        key_queue_count = 0;
    }
    void TearDown() override {
        pause_wait_step = saved_step;
        pause_pane_has_keys = nullptr;
        session_pause_mode = 0;
        session_frame_destroy();
        unregister_all_classes();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(TerminalPause, PauseReachesThePaneOutsideTheDecoder) {
    term_char('x');
    ASSERT_EQ(key_queue_count, 2) << "a character typed before it counts";
    term_key(VK_PAUSE);
    EXPECT_TRUE(pause_key_waiting());
    EXPECT_EQ(session_pause_mode, 0) << "not inside the decoder";
    term_char('y');
    EXPECT_EQ(key_queue_count, 2) << "what follows Pause is dropped";
    bool on = false;
    paused_action = [&] {
        on = session_pause_mode != 0;
        term_char('z');
        term_key(VK_RETURN);
        // the terminal's second Pause, once its read is done
        term_key(VK_PAUSE);
        pause_key_run();
    };
    pause_key_run();
    paused_action = nullptr;
    EXPECT_TRUE(on);
    EXPECT_EQ(paused_steps, 1);
    EXPECT_EQ(session_pause_mode, 0);
    EXPECT_FALSE(pause_key_waiting());
    EXPECT_EQ(key_queue_count, 2) << "nothing typed while paused";

    // two in one read undo each other
    term_key(VK_PAUSE);
    term_key(VK_PAUSE);
    EXPECT_FALSE(pause_key_waiting());
    term_char('w');
    EXPECT_EQ(key_queue_count, 4);

    // while an edit window has the keyboard, Pause is its key
    pause_pane_has_keys = [] { return false; };
    term_key(VK_PAUSE);
    EXPECT_FALSE(pause_key_waiting());
    EXPECT_EQ(key_queue_count, 5) << "queued as a key";
}

namespace {

const std::string PAUSE = "\x1b[57362u";   // as the extended-keys protocol sends it

// The cursor's state as the last of the pane's show and hide sequences left
// it, that sequence written at or after byte `from`.
struct cursor_wait {
    size_t from;
    bool shown;
};
bool cursor_is(const pty_screen& sc, const void* ctx) {
    const cursor_wait* w = static_cast<const cursor_wait*>(ctx);
    size_t hide = sc.raw.rfind("\x1b[?25l"), show = sc.raw.rfind("\x1b[?25h"), none = std::string::npos;
    if (w->shown) return show != none && show >= w->from && (hide == none || show > hide);
    return hide != none && hide >= w->from && (show == none || hide > show);
}

}  // namespace

TEST(TerminalPauseSession, APausedSessionRunsNothingTypedUntilPauseOrCtrlC) {
    pty_session s(12, 60);
    ASSERT_TRUE(s.wait_ready());
    const std::string ends[] = {PAUSE, "\x03"};
    int round = 0;
    for (const std::string& end : ends) {
        cursor_wait hidden{s.screen.raw.size(), false};
        s.type(PAUSE);
        ASSERT_TRUE(s.wait_until(cursor_is, &hidden, 5000)) << "the cursor goes";
        s.type("2+3\r");
        cursor_wait back{s.screen.raw.size(), true};
        s.type(end);
        if (end == "\x03") {
            // a resize hard on the Ctrl+C: the session may take either first, and
            // the line discipline discards the output not yet read when it takes
            // the Ctrl+C, maybe the resize's repaint (one resize only: two back to
            // the old size may be read as no change at all)
            s.resize(12, 61);
        }
        ASSERT_TRUE(s.wait_until(cursor_is, &back, 5000)) << "the cursor comes back " << round;
        std::string line = std::to_string(round) + "+1000\r";
        s.type(line);
        ASSERT_TRUE(s.wait_for("\n" + std::to_string(1000 + round) + "\n")) << s.screen.text();
        EXPECT_FALSE(s.screen.contains("2+3")) << s.screen.text();
        for (int r = 0; r < s.screen.rows; r++) EXPECT_NE(s.screen.line(r), "5") << s.screen.text();
        round++;
    }
    s.type(")off\r");
    EXPECT_EQ(s.wait_exit(), 0);
}

}  // namespace terminal_pause_test
