// While a system error is reported no GUI code runs from the root window or
// from an object's window: messages reach only the default handling, and the
// same messages raise their events again once the report is over.
#include <gtest/gtest.h>

#include <csetjmp>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/window_classes.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "arrutil.h"
#include "config.h"
#include "error.h"
#include "startup.h"
#include "window_test_support.h"

namespace gui_syserror_guard_test {

namespace {

std::vector<std::pair<int, int>> raised;   // object, event
int capture(const gui_raised_event& e) {
    raised.push_back({e.object, e.event});
    return 1;
}

HWND root = 0, button = 0;
int item = 0;
bool sent = false;

// Sends the messages from inside the report: its settings are looked up
// while it is in progress.
void send_all() {
    SendMessageW(root, WM_COMMAND, WPARAM(item), 0);
    SendMessageW(root, WM_SYSCOLORCHANGE, 0, 0);
    SendMessageW(button, RegisterWindowMessageW(u"TavrelCustomMessage1"), 1, 2);
}
const char16_t* lookup_sends(const char16_t*) {
    if (system_error_in_progress() && !sent) sent = true, send_all();
    return nullptr;
}
int no_core(const char16_t*, int, int, int) { return 1; }
jmp_buf leave_point;
void leave_for_test(unsigned code) { longjmp(leave_point, int(code) + 1); }

}  // namespace

struct GuiSystemErrorGuard : window_test_support::gui_test {};

TEST_F(GuiSystemErrorGuard, NoEventIsRaisedWhileASystemErrorIsReported) {
    auto saved = gui_raise_event;
    gui_raise_event = capture;
    raised.clear();
    root = gui_root_window();
    int menu = gui_new_record(GC_MENU, 1, nullptr);
    item = gui_new_record(GC_MENUITEM, menu, nullptr);
    int b = window_test_support::pixel_object(GC_BUTTON, 1, 0, 0, 20, 20);
    button = HWND(gui_window_handle(b));
    ASSERT_TRUE(root && button);

    auto saved_writer = core_file_write_hook;
    core_file_write_hook = no_core;
    config_value_hook = lookup_sends;
    leave_interpreter_hook = leave_for_test;
    startup_finished = 0;
    sent = false;
    testing::internal::CaptureStderr();
    if (setjmp(leave_point) == 0 && setjmp(startup_recovery_point) == 0) system_error(123);
    (void)testing::internal::GetCapturedStderr();
    if (system_error_in_progress() && setjmp(startup_recovery_point) == 0) raise_external_exception();
    core_file_write_hook = saved_writer;
    config_value_hook = nullptr;
    leave_interpreter_hook = nullptr;
    EXPECT_TRUE(sent);
    EXPECT_TRUE(raised.empty()) << raised.size() << " raised during the report";
    EXPECT_TRUE(IsWindow(root));

    // afterwards the same messages raise their events
    send_all();
    EXPECT_EQ(raised.size(), 3u);
    gui_windows_reset();
    gui_raise_event = saved;
}

}  // namespace gui_syserror_guard_test
