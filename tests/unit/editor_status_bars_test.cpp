// StatusOnEdit on the editor frames of the layer: 1 gives a frame one
// status bar (a refresh follows only when it is new), 0 takes it away, the
// frame is laid out again either way, and a window with no handle yet, or
// an unknown key, is left alone; the settings change refreshes every window.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/window_classes.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../session/editor.h"
#include "../../session/editor_bars.h"
#include "../../session/editor_status_bars.h"
#include "../../session/session_frame.h"
#include "window_test_support.h"

namespace editor_status_bars_test {

namespace {

int read(const char32_t*, size_t, uint32_t, edit_object_lines* out, edit_object_info* info) {
    *info = edit_object_info{EK_FUNCTION, 0, 3, 1};
    const std::u32string line = U"f";
    out->put(out->ctx, line.data(), line.size());
    return 0;
}
void fix(const char32_t*, size_t, const edit_object_info*, edit_object_lines*, edit_fix_result* r) {
    *r = edit_fix_result{};
    r->bad_line = -1;
}

struct refresh {
    HWND w;
    WPARAM wp;
};
std::vector<refresh> refreshes;
LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WINDOW_STATUS_REFRESH) refreshes.push_back({w, wp});
    return DefWindowProcW(w, msg, wp, lp);
}

HWND child(HWND frame, int id) {
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}
int bars(HWND frame) {
    int k = 0;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        k += GetWindowLongPtrW(c, GWLP_ID) == EDITOR_STATUS_BAR_ID;
    return k;
}
RECT placed(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    POINT a{r.left, r.top}, b{r.right, r.bottom};
    ScreenToClient(GetParent(w), &a);
    ScreenToClient(GetParent(w), &b);
    return RECT{a.x, a.y, b.x, b.y};
}

struct EditorStatusBars : ::testing::Test {
    editor_object_store saved;
    HWND frame = 0, area = 0, edit = 0;
    edit_window* w = nullptr;
    void SetUp() override {
        saved = editor_objects;
        editor_objects = {read, fix};
        editor_close_all();
        w = editor_window_by_key(editor_open(U"f", 1, EK_FUNCTION, 0, true, 0));
        ASSERT_NE(w, nullptr);
        frame = window_test_support::parent_form(plain, u"EditorStatusFrame");
        ASSERT_TRUE(frame);
        area = CreateWindowExW(0, u"EditorStatusFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, frame,
                               uintptr_t(EDITOR_AREA_ID), 0, nullptr);
        edit = CreateWindowExW(0, u"EditorStatusFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, area, 1, 0, nullptr);
        ASSERT_EQ(enclosing_frame_window(edit), frame);
        refreshes.clear();
    }
    void TearDown() override {
        editor_close_all();
        editor_objects = saved;
    }
};

}  // namespace

TEST_F(EditorStatusBars, TheOptionGivesAndTakesTheBarAndTheFrameIsLaidOutAgain) {
    // no window on the layer yet: nothing at all
    EXPECT_EQ(editor_status_bar_apply(w->key, 1), 0);
    EXPECT_EQ(bars(frame), 0);
    EXPECT_TRUE(refreshes.empty());
    EXPECT_EQ(editor_status_bar_apply(w->key + 100, 1), 0) << "no such key";

    w->handle = uintptr_t(edit);
    EXPECT_EQ(editor_status_bar_apply(w->key, 1), 0);
    ASSERT_EQ(bars(frame), 1);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].w, edit);
    EXPECT_EQ(uint32_t(refreshes[0].wp), 0xFFFFFFFFu);
    RECT client;
    GetClientRect(frame, &client);
    RECT bar = placed(child(frame, EDITOR_STATUS_BAR_ID)), a = placed(area);
    EXPECT_EQ(bar.bottom, client.bottom);
    EXPECT_EQ(bar.right - bar.left, client.right);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.bottom, bar.top) << "the editing area ends where the bar begins";
    int edges[3] = {};
    EXPECT_EQ(SendMessageW(child(frame, EDITOR_STATUS_BAR_ID), SB_GETPARTS, 3, LPARAM(edges)), 2)
        << "a floating frame's parts";
    EXPECT_EQ(edges[0], 400);

    // again: no second bar and no refresh, but the layout still runs
    MoveWindow(area, 0, 0, 5, 5, 0);
    EXPECT_EQ(editor_status_bar_apply(w->key, 1), 0);
    EXPECT_EQ(bars(frame), 1);
    EXPECT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(placed(area).bottom, bar.top);

    // other values change nothing but the layout; 0 takes the bar away
    EXPECT_EQ(editor_status_bar_apply(w->key, 7), 0);
    EXPECT_EQ(bars(frame), 1);
    EXPECT_EQ(editor_status_bar_apply(w->key, 0), 0);
    EXPECT_EQ(bars(frame), 0);
    EXPECT_EQ(placed(area).bottom, client.bottom) << "the area takes the bar's room";
}

TEST_F(EditorStatusBars, TheSettingsChangeRefreshesEveryWindowWithAHandle) {
    w->handle = uintptr_t(edit);
    edit_window* other = editor_window_by_key(editor_open(U"g", 1, EK_FUNCTION, 0, true, 0));
    ASSERT_NE(other, nullptr);   // no handle: left out
    EXPECT_EQ(window_status_refresh(other->key), 0);
    EXPECT_TRUE(refreshes.empty());
    editor_for_each_window([](int key, int) { return window_status_refresh(key); }, 0);
    ASSERT_EQ(refreshes.size(), 1u);
    EXPECT_EQ(refreshes[0].w, edit);
}

}  // namespace editor_status_bars_test
