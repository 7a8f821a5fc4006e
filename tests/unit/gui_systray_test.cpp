// SysTrayItem: its hidden window and icon in the recorded notification area,
// the tip cut to 63 characters, balloons (an icon of its own is NIIF_USER),
// the shell's mouse and balloon callbacks as events with the shift state,
// and the icon removed with the object.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/systray.h"
#include "../../gui/window_classes.h"
#include "../../platform/shell_notify/shell_notify.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_systray_test {

using window_test_support::give;

namespace {

// One call of the post hook, with the event's extra values already turned into numbers.
struct posted {
    int n, event;
    std::vector<double> extra;
};
std::vector<posted> events;
int answer = 0;

// The extra word is an array for mouse events and may be no pocket at all for others. That is
// tested before gui_count is asked, and extra then stays empty. The numbers are copied out, so a
// recorded event does not depend on the word after the call.
int record_post(int n, int event, word extra) {
    posted p{n, event, {}};
    for (uint64_t i = 0; is_pocket_word(extra) && i < gui_count(extra); i++)
        p.extra.push_back(gui_num_at(gui_items(extra)[i], 0));
    events.push_back(p);
    return answer;
}

struct GuiSysTray : window_test_support::gui_test {
    void SetUp() override {
        gui_test::SetUp();
        systray_install();
        // The first test expects exactly one NIM_DELETE, so calls recorded by earlier tests must
        // be gone.
        notify_area_reset();
        events.clear();
        answer = 0;
        systray_post = record_post;
    }
    void TearDown() override {
        systray_post = gui_post_event;
        gui_windows_reset();
    }
    // The tip is stored before the created hook runs, because the hook adds the icon and takes the
    // tip from the record. A null tip leaves the property unset.
    int make(const char16_t* tip) {
        int n = gui_new_record(69, 1, nullptr);
        if (tip) give(n, PX_TIP, gui_text_value(tip));
        gui_class_hook_of(69)->created(n);
        return n;
    }
};

}  // namespace

TEST_F(GuiSysTray, TheIconComesWithItsHiddenWindowAndGoesWithTheObject) {
    // Seventy characters exceed the 63 that are kept, so the comparison below fails if the cut is
    // missing and also if it falls too early.
    std::u16string long_tip(70, u'x');
    int n = make(long_tip.c_str());
    HWND w = systray_window(n);
    ASSERT_NE(w, HWND(0));
    EXPECT_FALSE(IsWindowVisible(w));
    // The icon is keyed by its window together with the object number, the same number the shell
    // hands back in wParam.
    const NOTIFYICONDATAW* icon = notify_icon_find(w, uint32_t(n));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->uCallbackMessage, SYSTRAY_CALLBACK);
    EXPECT_EQ(std::u16string(icon->szTip), std::u16string(63, u'x'));
    // a new tip through the window's message
    SendMessageW(w, SYSTRAY_SET_TIP, 0, LPARAM(u"short"));
    EXPECT_EQ(std::u16string(notify_icon_find(w, uint32_t(n))->szTip), u"short");
    // The handle is only recorded, so any number will do. 0x1234 shows that lParam arrives
    // unchanged.
    SendMessageW(w, 0x80 /* WM_SETICON */, 0, LPARAM(0x1234));
    EXPECT_EQ(notify_icon_find(w, uint32_t(n))->hIcon, uintptr_t(0x1234));

    // The hook must remove the icon as well as the window, and do so with one NIM_DELETE.
    gui_class_hook_of(69)->destroyed(n);
    EXPECT_EQ(notify_icon_find(w, uint32_t(n)), nullptr);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(notify_calls(NIM_DELETE), 1);
}

TEST_F(GuiSysTray, AnIconIsShownAgainAfterTheWindowClassesWereUnregistered) {
    int first = make(nullptr);
    ASSERT_NE(systray_window(first), HWND(0));
    // Windows refuses to unregister a class that still has windows, so the first object goes
    // before the classes do.
    gui_class_hook_of(69)->destroyed(first);
    unregister_all_classes();
    int n = make(nullptr);
    HWND w = systray_window(n);
    ASSERT_NE(w, HWND(0)) << "the class is registered again";
    EXPECT_NE(notify_icon_find(w, uint32_t(n)), nullptr);
}

TEST_F(GuiSysTray, BalloonsTakeTheirIconCodeUnlessTheyHaveAnIcon) {
    int n = make(nullptr);
    HWND w = systray_window(n);
    ASSERT_NE(w, HWND(0));
    std::u16string text(300, u't');
    // The flags 0xF3 lose their low four bits and take the icon code 2 instead: 0xF0 | 2 gives
    // 0xF2. The 300 characters of text end at 255, which leaves room for the terminator in the 256
    // of szInfo.
    EXPECT_EQ(systray_show_balloon(w, n, text.c_str(), u"Title", 2, 0, 0xF3, 10), 1);
    const NOTIFYICONDATAW* i = notify_icon_find(w, uint32_t(n));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(std::u16string(i->szInfo).size(), 255u);
    EXPECT_EQ(std::u16string(i->szInfoTitle), u"Title");
    EXPECT_EQ(i->dwInfoFlags, 0xF2u) << "the low four bits are the icon code";
    // The icon handle 0x99 outranks the icon code 3: the flags become NIIF_USER and the 3 does not
    // show in them.
    systray_show_balloon(w, n, u"t", u"T", 3, 0x99, 0, 0);
    i = notify_icon_find(w, uint32_t(n));
    EXPECT_EQ(i->dwInfoFlags, NIIF_USER);
    EXPECT_EQ(i->hBalloonIcon, uintptr_t(0x99));
}

TEST_F(GuiSysTray, ShellCallbacksBecomeTheObjectsEvents) {
    int n = make(nullptr);
    HWND w = systray_window(n);
    // Mouse messages map to event numbers below 10 and balloon messages to 861 and up. The loop
    // uses that gap to decide whether extra values are expected.
    struct {
        unsigned message;
        int event;
    } cases[] = {
        {WM_MOUSEMOVE, 3},     {WM_LBUTTONDOWN, 1}, {WM_RBUTTONUP, 2},   {0x203, 5},
        {NIN_BALLOONSHOW, 861}, {NIN_BALLOONHIDE, 862}, {NIN_BALLOONTIMEOUT, 863}, {NIN_BALLOONUSERCLICK, 864},
    };
    for (auto& c : cases) {
        events.clear();
        SendMessageW(w, SYSTRAY_CALLBACK, WPARAM(n), LPARAM(c.message));
        ASSERT_EQ(events.size(), 1u) << c.message;
        EXPECT_EQ(events[0].n, n);
        EXPECT_EQ(events[0].event, c.event);
        // A mouse event carries the message number and then the shift state, which is 0 while no
        // key is held.
        if (c.event < 10) EXPECT_EQ(events[0].extra, (std::vector<double>{double(c.message), 0}));
        else EXPECT_TRUE(events[0].extra.empty());
    }
    // the shift state goes with a mouse event
    platform_inject_key(VK_SHIFT, true);
    // The injected key changes the key state when its message is taken from the queue, so the
    // queue is drained before the callback is sent.
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    events.clear();
    SendMessageW(w, SYSTRAY_CALLBACK, WPARAM(n), LPARAM(WM_RBUTTONDOWN));
    // Shift is released before the assertions. A failed ASSERT leaves the test early and would
    // otherwise keep the key down for the tests that follow.
    platform_inject_key(VK_SHIFT, false);
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
    ASSERT_EQ(events.size(), 1u);
    // The second value is the shift state, and 1 means Shift alone.
    EXPECT_EQ(events[0].extra[1], 1);
    EXPECT_EQ(heap_check_guarded(), 0);
}

}  // namespace gui_systray_test
