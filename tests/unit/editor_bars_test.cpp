// The edit and trace windows' status-bar parts and detail form, the column
// ruler's ticks and the column a press and drag gives, and the tooltips of
// the tool-bar commands by window kind.
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>
#include "../../gui/window_classes.h"
#include "../../session/editor_bars.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"
#include "window_test_support.h"

namespace editor_bars_test {

namespace {

std::vector<int> columns;
void note_column(HWND, int c) { columns.push_back(c); }

struct EditorBars : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        // plain windows stand in for the edit and trace frames: a frame's own
        // procedure, once installed, would lay its children over the bars
        ASSERT_TRUE(set_session_class_proc(u"TavrelEditor", nullptr));
        ASSERT_TRUE(set_session_class_proc(u"TavrelTraceForm", nullptr));
        ASSERT_EQ(register_session_classes(), 1);
        session_cell_width = 8;
        session_row_height = 16;
        columns.clear();
        // The program leaves ruler_column_hook unset: the column ruler lives
        // in an edit window's frame of windows, which the terminal does not
        // draw. The test stands in for the frame that follows the column.
        ruler_column_hook = note_column;
    }
    void TearDown() override {
        ruler_column_hook = nullptr;
        unregister_all_classes();
        platform_windows_reset();
    }
};

int widths_of(int form, void* data) { return (*static_cast<std::map<int, int>*>(data))[form]; }

}  // namespace

TEST_F(EditorBars, StatusBarPartsAndTheDetailThatFits) {
    int e[3];
    ASSERT_EQ(status_bar_parts(true, 900, e), 2);   // floating
    EXPECT_EQ(e[0], 400);
    EXPECT_EQ(e[1], -1);
    ASSERT_EQ(status_bar_parts(false, 900, e), 3);  // docked
    EXPECT_EQ(e[0], 400);
    EXPECT_EQ(e[1], 500);
    EXPECT_EQ(e[2], -1);
    std::map<int, int> w = {{7, 300}, {6, 200}, {2, 100}, {0, 50}, {15, 400}, {5, 90}, {1, 10}};
    struct { int family, width, form; } rows[] = {
        {0, 300, 7}, {0, 299, 6}, {0, 150, 2}, {0, 60, 0}, {0, 5, 0},   // none fits: the last
        {1, 500, 15}, {1, 399, 7}, {1, 95, 5}, {1, 1, 1},
    };
    for (auto& r : rows) EXPECT_EQ(status_detail_form(r.family, r.width, widths_of, &w), r.form) << r.width;
}

TEST_F(EditorBars, TheRulerTicksEachCellAndADragSetsColumnsOncePerCell) {
    HWND top = CreateWindowExW(0, instance_class_name(u"TavrelEditor"), u"e", WS_POPUP | WS_VISIBLE, 100, 100, 200,
                               100, 0, 0, 0, nullptr);
    HWND r = ruler_create(top);
    ASSERT_NE(r, 0u);
    EXPECT_EQ(GetWindowLongPtrW(r, GWLP_ID), RULER_ID);
    RECT c;
    GetClientRect(r, &c);
    EXPECT_EQ(c.right, 200);
    EXPECT_EQ(c.bottom, 18);
    EXPECT_TRUE(IsWindowVisible(r));
    InvalidateRect(r, nullptr, 1);
    UpdateWindow(r);
    int pw = 0, ph = 0;
    const std::vector<uint32_t>* px = platform_window_pixels(top, &pw, &ph);
    ASSERT_TRUE(px);
    auto at = [&](int x, int y) { return (*px)[size_t(y * pw + x)] & 0xFFFFFF; };
    // ticks at x = 7, 15, ... from y 16 up to y 11
    EXPECT_EQ(at(7, 16), 0u);
    EXPECT_EQ(at(7, 12), 0u);
    EXPECT_EQ(at(7, 5), 0xFFFFFFu);
    EXPECT_EQ(at(6, 16), 0xFFFFFFu);
    EXPECT_EQ(at(15, 14), 0u);
    // left of the first tick: column 0; a drag over cells: one column each
    platform_inject_mouse(WM_LBUTTONDOWN, 100 + 3, 100 + 5, MK_LBUTTON);
    window_test_support::pump();
    for (int x : {5, 17, 20, 23, 9, 40})
        platform_inject_mouse(WM_MOUSEMOVE, 100 + x, 100 + 5, MK_LBUTTON), window_test_support::pump();
    platform_inject_mouse(WM_LBUTTONUP, 100 + 40, 100 + 5, 0);
    window_test_support::pump();
    EXPECT_EQ(columns, (std::vector<int>{0, 2, 1, 5}));
    platform_inject_mouse(WM_MOUSEMOVE, 100 + 60, 100 + 5, 0);
    window_test_support::pump();
    EXPECT_EQ(columns.size(), 4u);   // no drag, no column
    DestroyWindow(top);
}

TEST_F(EditorBars, ToolbarTipsByWindowKind) {
    HWND edit = CreateWindowExW(0, instance_class_name(u"TavrelEditor"), u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    HWND trace = CreateWindowExW(0, instance_class_name(u"TavrelTraceForm"), u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    struct { int command; const char16_t* on_edit; const char16_t* on_trace; } rows[] = {
        {304, u"Save changes and return", u"Quit this function"},
        {300, nullptr, u"Execute expression"},
        {315, u"Comment selected text", nullptr},
        {317, u"Toggle line numbers", u"Toggle line numbers"},
        {323, u"Match case", u"Match case"},
        {321, u"Refactor text as property", nullptr},
        {310, nullptr, nullptr},
        {-999, nullptr, nullptr},
        {-3, nullptr, nullptr},
        {9999, nullptr, nullptr},
    };
    auto text = [](const char16_t* t) { return t ? std::u16string(t) : std::u16string(u"(none)"); };
    for (auto& r : rows) {
        EXPECT_EQ(text(toolbar_tip(r.command, edit)), text(r.on_edit)) << r.command;
        EXPECT_EQ(text(toolbar_tip(r.command, trace)), text(r.on_trace)) << r.command;
    }
}

}  // namespace editor_bars_test
