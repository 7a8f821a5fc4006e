// The cancel window: its client area by the controls it holds, a Cancel
// button that raises the weak interrupt, a close box that does nothing,
// and the text line and removal by its messages.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/cancel_window.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/controls.h"
#include "util.h"

namespace cancel_window_test {

namespace {

int interrupts = 0;
void count_interrupt() { interrupts++; }

HWND control(HWND w, int id) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

struct CancelWindow : ::testing::Test {
    interrupt_action_fn saved = nullptr;
    void SetUp() override {
        saved = weak_interrupt_action;
        weak_interrupt_action = count_interrupt;
        interrupts = 0;
    }
    void TearDown() override { weak_interrupt_action = saved; }
};

}  // namespace

TEST_F(CancelWindow, TheClientAreaFitsItsControls) {
    struct {
        uint32_t options;
        int height;
        bool cancel, bar, text;
    } cases[] = {
        {0, 40, true, false, false},
        {CW_PROGRESS | CW_NO_CANCEL, 30, false, true, false},
        {CW_PROGRESS | CW_TEXT, 100, true, true, true},
        {CW_TEXT | CW_HIDDEN, 70, true, false, true},
    };
    for (auto& c : cases) {
        cancel_window_description d;
        d.options = c.options;
        d.title = u"Busy";
        HWND w = cancel_window_create(&d);
        ASSERT_NE(w, HWND(0));
        EXPECT_EQ(d.window, w);
        RECT r;
        GetClientRect(w, &r);
        EXPECT_EQ(r.right - r.left, 400) << c.options;
        EXPECT_EQ(r.bottom - r.top, c.height) << c.options;
        EXPECT_EQ(control(w, CW_CANCEL_ID) != 0, c.cancel) << c.options;
        EXPECT_EQ(control(w, CW_PROGRESS_ID) != 0, c.bar) << c.options;
        EXPECT_EQ(control(w, CW_TEXT_ID) != 0, c.text) << c.options;
        EXPECT_EQ(IsWindowVisible(w) != 0, !(c.options & CW_HIDDEN)) << c.options;
        if (HWND b = control(w, CW_CANCEL_ID)) {
            RECT br;
            GetWindowRect(b, &br);
            EXPECT_EQ(br.right - br.left, 80);
        }
        DestroyWindow(w);
    }
}

TEST_F(CancelWindow, OnlyTheCancelButtonActsAndAsAWeakInterrupt) {
    cancel_window_description d;
    d.options = CW_TEXT;
    HWND w = cancel_window_create(&d);
    ASSERT_NE(w, HWND(0));
    SendMessageW(w, WM_CLOSE, 0, 0);
    SendMessageW(w, 0x0112 /* WM_SYSCOMMAND */, 0xF060 /* SC_CLOSE */, 0);
    EXPECT_TRUE(IsWindow(w));
    EXPECT_EQ(interrupts, 0);
    SendMessageW(w, 0x0111 /* WM_COMMAND */, CW_CANCEL_ID, LPARAM(control(w, CW_CANCEL_ID)));
    EXPECT_EQ(interrupts, 1);
    // the text line takes its text; the window goes on its own message
    SendMessageW(w, CWM_SET_TEXT, 0, LPARAM(u"Saving"));
    char16_t text[16] = {};
    GetWindowTextW(control(w, CW_TEXT_ID), text, 16);
    EXPECT_EQ(std::u16string(text), u"Saving");
    SendMessageW(w, CWM_DESTROY, 0, 0);
    EXPECT_FALSE(IsWindow(w));
}

// The window layer's classes can all be taken away (the program's end does it,
// and so do other tests in this process): the next cancel window registers
// its class again instead of naming one that is gone.
TEST_F(CancelWindow, IsMadeAgainAfterTheClassesWereTakenAway) {
    cancel_window_description d;
    d.options = CW_NO_CANCEL;
    HWND first = cancel_window_create(&d);
    ASSERT_NE(first, HWND(0));
    DestroyWindow(first);
    unregister_all_classes();
    platform_windows_reset();
    HWND again = cancel_window_create(&d);
    EXPECT_NE(again, HWND(0));
    if (again) DestroyWindow(again);
}

}  // namespace cancel_window_test
