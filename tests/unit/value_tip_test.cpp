// The pointer's value tip on the session window of the layer: a pointer that
// rests on a name for the delay shows the name's lines beside it; moving off
// the name, a click or a key closes it and gives the window its procedure
// back; a pointer resting where it was, or on no name, shows none.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/window_classes.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/editor.h"
#include "../../session/history.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"
#include "../../session/session_input.h"
#include "../../session/session_log.h"
#include "../../session/session_view.h"
#include "../../session/value_tip.h"
#include "window_test_support.h"

namespace value_tip_test {

using window_test_support::pump;
using window_test_support::window_text;

namespace {

// The store the tips read: beta holds two lines.
int read(const char32_t* name, size_t n, uint32_t, edit_object_lines* out, edit_object_info* info) {
    if (std::u32string(name, n) != U"beta") return 0;
    out->put(out->ctx, U"text", 4);
    out->put(out->ctx, U"more", 4);
    info->name_class = 2;
    return 0;
}

struct seen_tip {
    std::u16string text;
    bool visible = false;
    POINT at{};
};
std::vector<seen_tip> tips;
// What the test does to the tip once it shows: (message, screen x, y)
struct action {
    unsigned msg;
    int x, y;
};
std::vector<action> then;

// Looks whether the tip is still up once the messages before it have run.
std::vector<bool> alive;
HWND probe = 0;
LRESULT probe_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg != WM_APP) return DefWindowProcW(w, msg, wp, lp);
    alive.push_back(value_tip_window() != 0);
    platform_inject_mouse(WM_MOUSEMOVE, int(wp), int(lp), 0);
    return 0;
}

void on_shown(HWND tip) {
    RECT r;
    GetWindowRect(tip, &r);
    tips.push_back({window_text(tip), IsWindowVisible(tip) != 0, POINT{r.left, r.top}});
    for (const action& a : then) {
        if (a.msg == WM_APP) {
            PostMessageW(probe, WM_APP, WPARAM(a.x), LPARAM(a.y));
        } else if (a.msg == WM_KEYDOWN) {
            platform_inject_key(VK_SPACE, true, u' ');
            platform_inject_key(VK_SPACE, false);
        } else {
            platform_inject_mouse(a.msg, a.x, a.y, 0);
            if (a.msg == WM_LBUTTONDOWN) platform_inject_mouse(WM_LBUTTONUP, a.x, a.y, 0);
        }
    }
}

struct ValueTip : ::testing::Test {
    editor_object_store saved = editor_objects;
    HWND pane = 0;
    POINT origin{};
    int row = 0;
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        platform_clock_use_test(true, 1000);
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(10, 40);
        pane = session_pane();
        ASSERT_NE(pane, 0u);
        ShowWindow(session_frame, SW_SHOW);
        SetFocus(pane);
        editor_objects.read = read;
        value_tip_shown_hook = on_shown;
        value_tip_reset();
        tips.clear();
        then.clear();
        // the log: "1+beta" on a row of the pane, the input line below it
        session_input_finish(0);
        session_log_init(81920);
        history_init(10240);
        session.rows = 10;
        session.cols = 40;
        session.bottom_line = -10;
        session.left_column = 0;
        stream_shown[1] = stream_shown[2] = 1;
        session_insert_line(-1, false);
        for (char32_t c : std::u32string(U"1+beta zz")) session_output_char(uint32_t(c));
        session_output_char(13);
        row = int(session.rows + session.bottom_line - 1 - 1);
        origin = POINT{0, 0};
        ClientToScreen(pane, &origin);
    }
    void TearDown() override {
        value_tip_shown_hook = nullptr;
        editor_objects = saved;
        value_tip_reset();
        session_frame_destroy();
        platform_clock_use_test(false);
        unregister_all_classes();
        platform_windows_reset();
    }
    // The screen point of a text column on the line.
    POINT cell(int column) {
        return POINT{origin.x + column * session_cell_width + 1, origin.y + row * session_row_height + 1};
    }
    // Moves the pointer there and lets it rest for the delay.
    void rest(POINT p) {
        platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
        pump();
        platform_clock_advance(500);
        pump();
    }
};

}  // namespace

TEST_F(ValueTip, ARestOnANameShowsItsLinesUntilTheTipIsLeft) {
    WNDPROC own = WNDPROC(GetWindowLongPtrW(pane, GWLP_WNDPROC));
    WNDCLASSW wc{};
    wc.lpfnWndProc = probe_proc;
    wc.lpszClassName = u"ValueTipProbe";
    RegisterClassW(&wc);
    probe = CreateWindowExW(0, u"ValueTipProbe", u"", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    alive.clear();
    POINT on = cell(3), same = cell(3), next = cell(4), off = cell(8);
    same.x += 2;
    struct row_case {
        const char* what;
        std::vector<action> closing;
    } cases[] = {
        {"moved within the cell, then off the name", {{WM_MOUSEMOVE, same.x, same.y}, {WM_APP, off.x, off.y}}},
        {"a left click", {{WM_LBUTTONDOWN, next.x, next.y}}},
        {"a key", {{WM_KEYDOWN, 0, 0}}},
    };
    for (const row_case& c : cases) {
        tips.clear();
        then = c.closing;
        value_tip_reset();
        rest(on);
        ASSERT_EQ(tips.size(), 1u) << c.what;
        EXPECT_EQ(tips[0].text, u"text\r\nmore") << c.what;
        EXPECT_TRUE(tips[0].visible) << c.what;
        EXPECT_EQ(tips[0].at.x, on.x) << c.what;
        EXPECT_EQ(value_tip_window(), 0u) << c.what;
        EXPECT_EQ(WNDPROC(GetWindowLongPtrW(pane, GWLP_WNDPROC)), own) << c.what;
        EXPECT_GE(ShowCursor(1), 1) << c.what << ": the pointer is shown again";
        ShowCursor(0);
    }
    EXPECT_EQ(alive, std::vector<bool>{true}) << "a move within the cell keeps the tip";
}

TEST_F(ValueTip, NoTipWhereThePointerRestedOrOverNoName) {
    then = {{WM_KEYDOWN, 0, 0}};
    rest(cell(3));
    ASSERT_EQ(tips.size(), 1u);
    // the same point again: no second tip until the pointer moves
    platform_clock_advance(500);
    PostMessageW(pane, WM_TIMER, VALUE_TIP_TIMER, 0);
    pump();
    EXPECT_EQ(tips.size(), 1u);
    // a name the store does not know, a blank, beyond the line
    for (int column : {8, 6, 30}) {
        rest(cell(column));
        EXPECT_EQ(tips.size(), 1u) << column;
    }
    // a key held down when the delay ends
    platform_inject_key(VK_SHIFT, true);
    rest(cell(4));
    platform_inject_key(VK_SHIFT, false);
    pump();
    EXPECT_EQ(tips.size(), 1u);
    // moving on before the delay runs out starts it again
    platform_inject_mouse(WM_MOUSEMOVE, cell(2).x, cell(2).y, 0);
    pump();
    platform_clock_advance(300);
    pump();
    platform_inject_mouse(WM_MOUSEMOVE, cell(4).x, cell(4).y, 0);
    pump();
    platform_clock_advance(300);
    pump();
    EXPECT_EQ(tips.size(), 1u);
    platform_clock_advance(200);
    pump();
    EXPECT_EQ(tips.size(), 2u);
}

}  // namespace value_tip_test
