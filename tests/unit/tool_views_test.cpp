// The ring of tool-window views on the layer: windows join as the docking
// manager shows them (brought up unless shown without activation), keep
// their place when re-created, leave when closed; TB and BT walk the
// session and the views.
#include <gtest/gtest.h>
#include "../../session/dock.h"
#include "../../session/editor.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "../../session/tool_views.h"
#include "test_support.h"
#include "window_test_support.h"

namespace tool_views_test {

namespace {

HWND create_tool(uint32_t, dock_create_request* c) {
    int x = c->x == DOCK_DEFAULT ? 0 : c->x, y = c->y == DOCK_DEFAULT ? 0 : c->y;
    int cx = c->width == DOCK_DEFAULT ? 100 : c->width, cy = c->height == DOCK_DEFAULT ? 100 : c->height;
    return CreateWindowExW(0, u"ToolViewsTool", u"Tool", c->style & ~WS_VISIBLE, x, y, cx, cy, c->parent, 0, 0,
                           nullptr);
}

docker_create_fn callback_for(uint32_t) { return create_tool; }

struct ToolViews : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        splitter_install();
        dock_init();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ToolViewsTool";
        RegisterClassW(&wc);
        dock_register_startup(callback_for);
        tool_views_install();
    }
    void TearDown() override {
        dock_shown_hook = nullptr;
        dock_exit();
        platform_windows_reset();
        docker_unregister_all();
        dock_state_clear();
        tool_view_make_current(0);
    }
    HWND tool(uint32_t key) { return docker_window(docker_find_by_key(key)); }
};

}  // namespace

TEST_F(ToolViews, WindowsJoinInTurnAndOnlyThoseShownWithActivationComeUp) {
    ASSERT_EQ(editor_window_count(), 0);
    HWND threads = docker_show(0, DOCK_KEY_THREADS, nullptr);   // 0x7E: comes up
    ASSERT_NE(threads, 0u);
    EXPECT_EQ(tool_view_current(), threads);
    HWND status = docker_show(0, DOCK_KEY_STATUS, nullptr);     // 0x40007E: joins only
    ASSERT_NE(status, 0u);
    EXPECT_EQ(tool_view_current(), threads);
    ASSERT_EQ(tool_view_count(), 2);
    EXPECT_EQ(tool_view_at(1), status);
    // the frames of edit windows and the language bar are no views
    EXPECT_NE(docker_show(0, DOCK_KEY_LANGUAGE_BAR, nullptr), 0u);
    EXPECT_NE(docker_show(0, DOCK_KEY_DEBUGGER, nullptr), 0u);
    EXPECT_EQ(tool_view_count(), 2);

    struct step {
        int direction;
        int view;   // index of the view that has the screen, −1 the session
    } steps[] = {{1, 1}, {1, -1}, {1, 0}, {-1, -1}, {-1, 1}};
    for (const step& s : steps) {
        EXPECT_TRUE(view_ring_cycle(s.direction, true));
        EXPECT_EQ(tool_view_current(), s.view < 0 ? 0 : tool_view_at(s.view)) << s.direction;
    }
    // without the session the ring is the views alone
    EXPECT_TRUE(view_ring_cycle(1, false));
    EXPECT_EQ(tool_view_current(), threads);
}

TEST_F(ToolViews, ARecreatedWindowKeepsItsPlaceAndAClosedOneLeaves) {
    HWND threads = docker_show(0, DOCK_KEY_THREADS, nullptr);
    HWND pool = docker_show(0, DOCK_KEY_TOKEN_POOL, nullptr);
    ASSERT_NE(threads, 0u);
    ASSERT_NE(pool, 0u);
    EXPECT_EQ(tool_view_current(), pool);
    tool_view_make_current(threads);
    HWND again = docker_show(0, DOCK_KEY_THREADS, nullptr);   // re-created floating
    ASSERT_NE(again, 0u);
    ASSERT_NE(again, threads);
    ASSERT_EQ(tool_view_count(), 2);
    EXPECT_EQ(tool_view_at(0), again);
    EXPECT_EQ(tool_view_current(), again);
    DestroyWindow(again);
    EXPECT_EQ(tool_view_count(), 1);
    EXPECT_EQ(tool_view_current(), 0u);   // the session has the screen again
    DestroyWindow(pool);
    EXPECT_EQ(tool_view_count(), 0);
    EXPECT_FALSE(view_ring_cycle(1, true));   // nothing but the session
}

}  // namespace tool_views_test
