// The Debugger re-created as it floats or docks: its tracers and thread tabs
// move into the new frame's container and nothing is left behind.
#include <gtest/gtest.h>
#include "../../platform/comctl/tab_model.h"
#include "../../session/debugger_windows.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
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

namespace debugger_recreate_test {

namespace {

// A tracer keeps its thread in window word 0 from its creation on.
LRESULT tracer_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_CREATE) SetWindowLongPtrW(w, 0, intptr_t(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

// A tracer made in the container brings up its thread's tab and takes the
// display area below the tabs; a drop asks the container for that area.
TEST_F(DebuggerRecreate, ATracerMadeInTheContainerGetsItsThreadsTabAndTheDisplayArea) {
    ASSERT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    WNDCLASSW wc{};
    wc.lpfnWndProc = tracer_proc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"RecreateTracer";
    RegisterClassW(&wc);
    HWND tabs = debugger_tabs();
    HWND container = GetParent(tabs);
    HWND tracer = CreateWindowExW(0, u"RecreateTracer", u"", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, container, 0, 0,
                                  reinterpret_cast<void*>(intptr_t(4)));
    ASSERT_NE(tracer, 0u);
    ASSERT_EQ(SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0), 1);
    TCITEMW t{};
    t.mask = TCIF_PARAM;
    SendMessageW(tabs, TCM_GETITEMW, 0, LPARAM(&t));
    EXPECT_EQ(t.lParam, 4);
    EXPECT_TRUE(IsWindowVisible(tabs));   // another thread than 0
    RECT area, c, r;
    GetClientRect(container, &c);
    area = c;
    SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&area));
    GetClientRect(tracer, &r);
    EXPECT_EQ(r.right, area.right - area.left);
    EXPECT_EQ(r.bottom, area.bottom - area.top);
    EXPECT_LT(r.bottom, c.bottom);   // below the tabs
    splitter_drop_record drop{};
    EXPECT_EQ(SendMessageW(container, DKM_DROP_TARGET, 0, LPARAM(&drop)), 1);
    POINT corner{area.left, area.top};
    ClientToScreen(container, &corner);
    EXPECT_EQ(drop.rect.left, corner.x);
    EXPECT_EQ(drop.rect.top, corner.y);
}

}  // namespace debugger_recreate_test
