// The Debugger re-created as it floats or docks: its tracers and thread tabs
// move into the new frame's container and nothing is left behind.
#include <gtest/gtest.h>
#include "../../platform/comctl/tab_model.h"
#include "../../session/debugger_windows.h"
#include "../../session/session_frame.h"
#include "test_support.h"
#include "window_test_support.h"

namespace debugger_recreate_test {

namespace {

struct DebuggerRecreate : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        ASSERT_EQ(register_session_classes(), 1);
        debugger_windows_install();
        docker_register(nullptr, u"Debugger", debugger_create, DOCK_KEY_DEBUGGER, 0x40007E, DOCK_BOTTOM);
    }
    void TearDown() override {
        platform_windows_reset();
        debugger_window = 0;
        docker_unregister_all();
    }
};

}  // namespace

TEST_F(DebuggerRecreate, TracersAndThreadTabsMoveIntoTheNewFrame) {
    HWND first = docker_show(0, DOCK_KEY_DEBUGGER, nullptr);
    ASSERT_NE(first, 0u);
    HWND tabs = debugger_tabs();
    HWND container = GetParent(tabs);
    HWND tracer = CreateWindowExW(0, u"STATIC", u"g[2]", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, container, 5, 0, nullptr);
    ASSERT_NE(tracer, 0u);
    debugger_tab_add(0);
    debugger_tab_add(2);
    HWND second = docker_show(0, DOCK_KEY_DEBUGGER, nullptr);   // re-created in its place
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, first);
    EXPECT_FALSE(IsWindow(first));
    EXPECT_EQ(debugger_window, second);
    ASSERT_TRUE(IsWindow(tracer));
    HWND now = GetParent(tracer);
    EXPECT_NE(now, container);
    EXPECT_EQ(GetParent(now), second);
    // the old tab control, with its tabs, is the new container's only one
    EXPECT_EQ(debugger_tabs(), tabs);
    EXPECT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
    int controls = 0;
    for (HWND k = GetWindow(now, GW_CHILD); k; k = GetWindow(k, GW_HWNDNEXT)) controls++;
    EXPECT_EQ(controls, 2);
    // the tracer fills the container below the tabs
    RECT r;
    GetWindowRect(tracer, &r);
    EXPECT_GT(r.right - r.left, 10);
}

}  // namespace debugger_recreate_test
