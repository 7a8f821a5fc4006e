// The Threads window's pop-up and commands: the items that need a row are
// greyed without one, the two switches are checked as they stand and
// toggled by their commands, through the window as through the call.
#include <gtest/gtest.h>
#include "../../platform/comctl/view_controls.h"
#include "../../session/debugger_threads_menu.h"
#include "../../session/debugger_windows.h"
#include "../../session/session_frame.h"
#include "startup.h"
#include "threaddebug.h"
#include "test_support.h"
#include "window_test_support.h"

namespace threads_menu_test {

namespace {

struct ThreadsMenu : ::testing::Test {
    uint32_t flags_before = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        debugger_windows_install();
        docker_register(nullptr, u"Threads", threads_create, DOCK_KEY_THREADS, 0x7E, DOCK_RIGHT);
        flags_before = threads_flags;
        threads_flags = 0;
    }
    void TearDown() override {
        threads_flags = flags_before;
        platform_windows_reset();
        threads_window = 0;
        docker_unregister_all();
    }
};

unsigned state(HMENU m, unsigned id) { return GetMenuState(m, id, MF_BYCOMMAND); }

}  // namespace

TEST_F(ThreadsMenu, ItemsFollowTheSelectionAndTheSwitches) {
    ASSERT_NE(docker_show(0, DOCK_KEY_THREADS, nullptr), 0u);
    EXPECT_EQ(threads_selected_thread(), -1);
    HMENU m = threads_popup_menu();
    ASSERT_NE(m, 0u);
    for (unsigned id : {THREADS_CMD_PAUSE, THREADS_CMD_SWITCH, THREADS_CMD_STOP}) EXPECT_TRUE(state(m, id) & MF_GRAYED) << id;
    for (unsigned id : {THREADS_CMD_PAUSE_ALL, THREADS_CMD_RESUME_ALL, THREADS_CMD_REFRESH, THREADS_CMD_FLAG0})
        EXPECT_FALSE(state(m, id) & MF_GRAYED) << id;
    EXPECT_FALSE(state(m, THREADS_CMD_FLAG0) & MF_CHECKED);
    DestroyMenu(m);

    // the switches toggle, by the call and through the window's menu command
    EXPECT_TRUE(threads_command(THREADS_CMD_FLAG0, 0));
    SendMessageW(threads_window, WM_COMMAND, THREADS_CMD_FLAG1, 0);
    EXPECT_EQ(threads_flags, 3u);
    HWND list = threads_list();
    LVITEMW st{};
    st.stateMask = LVIS_SELECTED;
    st.state = LVIS_SELECTED;
    SendMessageW(list, LVM_SETITEMSTATE, 0, LPARAM(&st));
    EXPECT_EQ(threads_selected_thread(), 0);
    m = threads_popup_menu();
    EXPECT_TRUE(state(m, THREADS_CMD_FLAG0) & MF_CHECKED);
    EXPECT_TRUE(state(m, THREADS_CMD_FLAG1) & MF_CHECKED);
    EXPECT_FALSE(state(m, THREADS_CMD_PAUSE) & MF_GRAYED);
    DestroyMenu(m);
    EXPECT_TRUE(threads_command(THREADS_CMD_FLAG0, 0));
    EXPECT_EQ(threads_flags, 2u);
    EXPECT_FALSE(threads_command(9999, 0));
}

// The mark toggles for the selected row's thread and is checked while set;
// without a row it is greyed.
TEST_F(ThreadsMenu, TheUninterruptibleMarkTogglesForTheSelectedThread) {
    ASSERT_NE(docker_show(0, DOCK_KEY_THREADS, nullptr), 0u);
    HMENU m = threads_popup_menu();
    EXPECT_TRUE(state(m, THREADS_CMD_MARK) & MF_GRAYED);
    EXPECT_FALSE(state(m, THREADS_CMD_MARK) & MF_CHECKED);
    DestroyMenu(m);
    LVITEMW st{};
    st.stateMask = st.state = LVIS_SELECTED;
    SendMessageW(threads_list(), LVM_SETITEMSTATE, 0, LPARAM(&st));
    for (bool want : {true, false}) {
        SendMessageW(threads_window, WM_COMMAND, THREADS_CMD_MARK, 0);
        EXPECT_EQ(thread_is_uninterruptible(0), want);
        m = threads_popup_menu();
        EXPECT_FALSE(state(m, THREADS_CMD_MARK) & MF_GRAYED);
        EXPECT_EQ((state(m, THREADS_CMD_MARK) & MF_CHECKED) != 0, want);
        DestroyMenu(m);
    }
}

}  // namespace threads_menu_test
