// Gutter columns of edit and trace windows: which marks the column offers
// and where a press lands, the press-and-release gesture, the syntax and
// line-marker columns, and the outline highlight's repaints.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/config_lookup.h"
#include "../../session/gutters.h"
#include "config.h"
#include "window_test_support.h"

namespace gutters_test {

namespace {

struct Gutters : ::testing::Test {
    config_value_fn saved_lookup = nullptr;
    void SetUp() override {
        saved_lookup = config_value_hook;
        config_lookup_install();
        marks_forget();
    }
    void TearDown() override {
        unsetenv("TraceStopMonitor");
        config_value_hook = saved_lookup;
        marks_forget();
    }
};

struct fake_lines {
    std::vector<uint32_t> marks;
    int writes = 0;
};

uint32_t get_marks(void* ctx, long row) {
    auto* f = static_cast<fake_lines*>(ctx);
    return row >= 0 && size_t(row) < f->marks.size() ? f->marks[size_t(row)] : ~0u;
}

void set_marks(void* ctx, long row, uint32_t m) {
    auto* f = static_cast<fake_lines*>(ctx);
    f->marks[size_t(row)] = m;
    f->writes++;
}

}  // namespace

TEST_F(Gutters, TheColumnOffersTheMarksOfItsSetting) {
    EXPECT_EQ(marks_column_width(8, false), 0);   // absent: 7, no mark offered
    setenv("TraceStopMonitor", "96", 1);           // trace and stop
    marks_forget();
    EXPECT_EQ(marks_column_width(8, false), 3);   // 20 pixels in 8-pixel cells
    EXPECT_EQ(marks_column_width(8, true), 0);
    struct row {
        uint32_t line;
        int x, kind;
        bool starts_level;
        uint32_t hit;
    } rows[] = {
        {MARKS_CODE_LINE, 5, 2, false, MARK_TRACE},
        {MARKS_CODE_LINE, 15, 2, false, MARK_STOP},
        {MARKS_CODE_LINE, 20, 2, false, 0},            // past the offered marks
        {0, 5, 2, false, 0},                           // a line that holds no code
        {MARKS_STOP_ONLY_LINE, 5, 2, false, 0},        // only the stop slot
        {MARKS_STOP_ONLY_LINE, 12, 2, false, MARK_STOP},
        {MARKS_STOP_ONLY_LINE, 12, 1, false, 0},       // a trace window whose frame starts no level
        {MARKS_STOP_ONLY_LINE, 12, 1, true, MARK_STOP},
    };
    for (const row& r : rows)
        EXPECT_EQ(marks_hit_test(r.line, r.x, r.kind, r.starts_level), r.hit) << int(&r - rows);
    HMENU m = CreatePopupMenu();
    for (int c : {16635, 16636, 16637}) AppendMenuW(m, MF_STRING, unsigned(c), u"x");
    marks_toggle_shown(16637);
    EXPECT_EQ(marks_shown, 224u);
    marks_toggle_shown(16635);
    marks_toggle_shown(16000);   // not a mark command
    EXPECT_EQ(marks_shown, 192u);
    marks_menu_checks(m);
    EXPECT_FALSE(GetMenuState(m, 16635, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(GetMenuState(m, 16636, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(m);
}

TEST_F(Gutters, APressChangesTheLineOnlyWhenReleasedInItsSlot) {
    setenv("TraceStopMonitor", "224", 1);
    marks_forget();
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"GutterHost";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"GutterHost", u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
    RECT column{0, 0, 30, 200};
    struct row {
        std::vector<std::pair<int, int>> moves;   // the pointer after the press, then released at the last
        uint32_t after;
    } rows[] = {
        {{{15, 20}}, MARKS_CODE_LINE | MARK_STOP},              // pressed and released in the stop slot
        {{{50, 20}}, MARKS_CODE_LINE},                          // released outside
        {{{50, 20}, {15, 20}}, MARKS_CODE_LINE | MARK_STOP},    // out and back in
    };
    for (const row& r : rows) {
        fake_lines lines{{MARKS_CODE_LINE, MARKS_CODE_LINE}};
        marks_line_access access{get_marks, set_marks, &lines};
        SetCursorPos(15, 20);   // where the button went down
        for (auto p : r.moves) PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(p.first, p.second));
        PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(r.moves.back().first, r.moves.back().second));
        marks_column_left_click(w, column, 15, 20, 16, 2, false, access);
        EXPECT_EQ(lines.marks[1], r.after) << int(&r - rows);
        EXPECT_EQ(lines.marks[0], MARKS_CODE_LINE);
        EXPECT_FALSE(tracking_active);
        EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&DefWindowProcW));
    }
    // a press on a set mark clears it
    fake_lines set{{MARKS_CODE_LINE | MARK_TRACE}};
    marks_line_access access{get_marks, set_marks, &set};
    SetCursorPos(5, 5);
    PostMessageW(w, WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
    marks_column_left_click(w, column, 5, 5, 16, 2, false, access);
    EXPECT_EQ(set.marks[0], MARKS_CODE_LINE);
    platform_windows_reset();
}

TEST_F(Gutters, SyntaxAndLineMarkerColumns) {
    EXPECT_EQ(syntax_column_width(false), 1);
    EXPECT_EQ(syntax_column_width(true), 0);
    EXPECT_EQ(line_marker_width(), 1);
    EXPECT_EQ(syntax_tooltip(true, false, u"\tSYNTAX ERROR"), u"Optimisation failed:\n\tSYNTAX ERROR");
    EXPECT_EQ(syntax_tooltip(true, true, u"\tx"), u"");    // passed clean: no bar, no text
    EXPECT_EQ(syntax_tooltip(false, false, u"\tx"), u"");  // no code on the line
    EXPECT_EQ(syntax_tooltip(true, false, std::u16string(400, u'm')).size(), 255u);
    EXPECT_EQ(cells_for_ten_pixels(8), 2);
    EXPECT_EQ(cells_for_ten_pixels(12), 1);
    POINT p = line_marker_origin(16, 32, 16, 6, 7);
    EXPECT_EQ(p.x, 9);
    EXPECT_EQ(p.y, 36);
}

TEST_F(Gutters, OutlineHighlightRepaintsTheTwoBlocks) {
    std::vector<outline_entry> blocks = {{0, 5, 0, 0, false}, {2, 3, 0, 0, false}, {7, 9, 0, 0, true}};
    std::vector<std::pair<long, long>> repainted;
    auto record = [](void* ctx, long first, long rows) {
        static_cast<std::vector<std::pair<long, long>>*>(ctx)->push_back({first, rows});
    };
    outline_select(blocks.data(), blocks.size(), outline_block_at(blocks.data(), blocks.size(), 2), record,
                   &repainted);
    EXPECT_EQ(repainted, (std::vector<std::pair<long, long>>{{2, 2}}));
    repainted.clear();
    outline_select(blocks.data(), blocks.size(), outline_block_at(blocks.data(), blocks.size(), 7), record,
                   &repainted);
    EXPECT_EQ(repainted, (std::vector<std::pair<long, long>>{{2, 2}, {7, 1}}));   // folded: one row
    repainted.clear();
    outline_select(blocks.data(), blocks.size(), 2, record, &repainted);   // already highlighted
    EXPECT_TRUE(repainted.empty());
    outline_select(blocks.data(), blocks.size(), outline_block_at(blocks.data(), blocks.size(), 4), record,
                   &repainted);   // a row that starts no block clears it
    EXPECT_EQ(repainted, (std::vector<std::pair<long, long>>{{7, 1}}));
    for (const outline_entry& b : blocks) EXPECT_EQ(b.flags & 1, 0u);
    RECT box = outline_box(3, 1, 16);
    EXPECT_EQ(box.top, 2 * 16 + 1 + 1);
    EXPECT_EQ(box.right - box.left, 10);
}

}  // namespace gutters_test
