// Grid cell comments: where a pop-up stands beside its cell, the pop-up with
// its shadows and rich text, the hover that shows it and the leaving that
// hides it, ShowComment vetoed, and the comments following deleted rows.
#include <gtest/gtest.h>
#include <vector>

#include "../../gui/grid_comments.h"
#include "../../gui/grid_record.h"
#include "../../gui/gui_model.h"
#include "../../platform/dialogs/dialog_box.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace grid_comments_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

constexpr int ID_VALUES = 6;

struct posted {
    int event;
    int64_t row, col;
};
std::vector<posted> posts;
int taken = 0;
int record_post(int, int event, temps_node* message) {
    bool ok;
    word* it = gui_items(message->pocket);
    posts.push_back({event, gui_int_of(it[2], &ok), gui_int_of(it[3], &ok)});
    return taken;
}

struct GridComments : window_test_support::gui_test {
    int form = 0, grid = 0;
    void SetUp() override {
        gui_test::SetUp();
        grid_install();
        platform_clock_use_test(true, 1000);
        comment_post = record_post;
        posts.clear();
        taken = 0;
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 500);
        grid = pixel_object(GRID_CLASS, form, 0, 0, 200, 400);
        pocket* v = pocket_alloc_matrix(ET_INT32, 6, 3);
        for (int i = 0; i < 18; i++) static_cast<int32_t*>(pocket_data(v))[i] = i;
        gui_other_store(grid, ID_VALUES, v);
        grid_property_stored(grid, ID_VALUES);
        pump();
    }
    void TearDown() override {
        gui_windows_reset();
        comment_post = gui_post_message;
        platform_clock_use_test(false);
    }
    RECT cell(int64_t col, int64_t row) {
        RECT r{};
        grid_cell_rect_by_index(grid, window(grid), col, row, &r);
        return r;
    }
    RECT popup_in_grid(HWND w) {
        RECT r;
        GetWindowRect(w, &r);
        POINT a{r.left, r.top}, b{r.right, r.bottom};
        ScreenToClient(window(grid), &a);
        ScreenToClient(window(grid), &b);
        return {a.x, a.y, b.x, b.y};
    }
    void mouse_at(int x, int y) {
        POINT p{x, y};
        ClientToScreen(window(grid), &p);
        platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
        pump();
    }
    void wait_ms(uint64_t ms) {
        platform_clock_advance(ms);
        pump();
    }
    void add(int64_t col, int64_t row, const char16_t* text, int width, int height) {
        pocket* t = gui_text_value(text);
        comment_add(grid, col, row, as_word(t), width, height);
        release_word(as_word(t));
    }
    int64_t got(int64_t col, int64_t row, int item) {
        pocket* g = comment_get(grid, col, row);
        if (!g) return -1;
        bool ok;
        int64_t x = gui_int_of(static_cast<word*>(pocket_data(g))[item], &ok);
        release_word(as_word(g));
        return x;
    }
};

TEST(CommentPlacement, BesideTheCellOrLeftOfItAtTheRightEdgeAndInsideVertically) {
    const RECT client{0, 0, 400, 300};
    struct row {
        RECT cell;
        int yoff;
        RECT want;
    } rows[] = {
        {{50, 60, 110, 80}, -20, {130, 40, 305, 140}},     // right of the cell, 20 above its top
        {{50, 0, 110, 20}, 2, {130, 2, 305, 102}},         // row 0: 2 below the top
        {{250, 60, 310, 80}, -20, {55, 40, 230, 140}},     // passes the right edge: left of the cell
        {{50, 250, 110, 270}, -20, {130, 200, 305, 300}},  // passes the bottom: up to the edge
        {{50, 10, 110, 30}, -20, {130, 12, 305, 112}},     // above the top: 2 below the cell's top
        {{100, 60, 160, 80}, -20, {180, 40, 355, 140}},    // fits on the right
        // no room on either side: the side that passes its edge by less
        {{60, 60, 300, 80}, -20, {320, 40, 495, 140}},
        {{100, 60, 350, 80}, -20, {-95, 40, 80, 140}},
    };
    for (auto& r : rows) {
        RECT p = comment_popup_rect(r.cell, client, 20, r.yoff, 175, 100);
        EXPECT_EQ(std::vector<long>({p.left, p.top, p.right, p.bottom}),
                  std::vector<long>({r.want.left, r.want.top, r.want.right, r.want.bottom}))
            << "cell " << r.cell.left << "," << r.cell.top;
    }
}

TEST(CommentArrow, TheHeadTurnsTwentyDegreesEitherWayTenPixelsBack) {
    struct row {
        POINT from, to, a, b;
    } rows[] = {
        {{100, 0}, {0, 0}, {9, 3}, {9, -3}},      // from the right
        {{0, 100}, {0, 0}, {-3, 9}, {3, 9}},      // from below
        {{-50, 0}, {10, 10}, {2, 6}, {1, 11}},    // from the left, rounded toward zero
        {{5, 5}, {5, 5}, {5, 5}, {5, 5}},         // no length: a point
    };
    for (auto& r : rows) {
        POINT a, b;
        comment_arrow_head(r.from, r.to, &a, &b);
        EXPECT_EQ(std::vector<long>({a.x, a.y, b.x, b.y}), std::vector<long>({r.a.x, r.a.y, r.b.x, r.b.y}))
            << r.from.x << "," << r.from.y;
    }
}

TEST_F(GridComments, ACommentedCellHasARedCornerAndAShownCommentAnArrowToIt) {
    add(0, 2, u"note", -1, -1);
    RECT c = cell(0, 2), client;
    GetClientRect(window(grid), &client);
    window_test_support::Canvas canvas(int(client.right), int(client.bottom), 'x');
    comment_marks_draw(grid, window(grid), canvas.dc);
    auto at = [&](long x, long y) { return GetPixel(canvas.dc, int(x), int(y)); };
    EXPECT_EQ(at(c.right - 1, c.top + 1), RGB(255, 0, 0));
    EXPECT_EQ(at(c.right - 4, c.top), RGB(255, 0, 0));
    EXPECT_NE(at(c.right - 4, c.top + 4), RGB(255, 0, 0));   // below the diagonal
    EXPECT_NE(at(c.right - 8, c.top + 1), RGB(255, 0, 0));
    // shown: a black arrow from the pop-up's top-left corner to the cell's corner
    comment_show(grid, 0, 2, false, -1, -1, 0);
    comment_marks_draw(grid, window(grid), canvas.dc);
    RECT p = popup_in_grid(comment_window(grid, 0, 2));
    EXPECT_EQ(at((p.left + c.right) / 2, (p.top + c.top) / 2), RGB(0, 0, 0));
    EXPECT_EQ(at(c.right + 4, c.top - 3), RGB(0, 0, 0));   // inside the head
}

TEST_F(GridComments, AShownCommentStandsBesideItsCellWithShadowsAndRichTextGoesToTheRichEdit) {
    add(0, 2, u"note", -1, -1);
    EXPECT_EQ(got(0, 2, 3), 100);
    EXPECT_EQ(got(0, 2, 4), 175);
    comment_show(grid, 0, 2, false, -1, -1, 0);
    HWND w = comment_window(grid, 0, 2);
    ASSERT_TRUE(w);
    EXPECT_EQ(GetParent(w), window(grid));
    RECT c = cell(0, 2), p = popup_in_grid(w);
    EXPECT_EQ(p.left, c.right + 20);
    EXPECT_EQ(p.top, c.top - 20);
    EXPECT_EQ(p.right - p.left, 175);
    HWND right = 0, bottom = 0;
    shadow_windows_of(w, &right, &bottom);
    EXPECT_TRUE(right && bottom && IsWindowVisible(right));
    // a temporary size for this showing; GetComment answers the stored one
    comment_show(grid, 0, 2, false, 50, 40, 0);
    EXPECT_EQ(popup_in_grid(w).right - popup_in_grid(w).left, 50);
    EXPECT_EQ(got(0, 2, 3), 100);
    EXPECT_EQ(got(0, 2, 4), 175);
    comment_hide(grid, 0, 2);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_FALSE(IsWindow(right));
    EXPECT_EQ(got(0, 2, 4), 175);

    add(1, 1, u"{\\rtf1 bold}", 120, 60);
    comment_show(grid, 1, 1, false, -1, -1, 0);
    HWND r = comment_window(grid, 1, 1);
    ASSERT_TRUE(r);
    EXPECT_EQ(popup_in_grid(r).right - popup_in_grid(r).left, 120);
    HWND edit = GetDlgItem(r, 1);
    ASSERT_TRUE(edit);
    char16_t text[64] = {};
    GetWindowTextW(edit, text, 64);
    EXPECT_EQ(std::u16string(text), u"bold");   // read as rich text, not as its source
}

TEST_F(GridComments, RestingOnACommentedCellShowsItLeavingHidesItAndAVetoKeepsItHidden) {
    add(1, 3, u"hover", -1, -1);
    RECT c = cell(1, 3);
    int x = (c.left + c.right) / 2, y = (c.top + c.bottom) / 2;
    // no handler: the pop-up shows after the rest, holding the mouse
    mouse_at(x, y);
    wait_ms(50);
    EXPECT_FALSE(comment_window(grid, 1, 3));
    wait_ms(60);
    HWND w = comment_window(grid, 1, 3);
    ASSERT_TRUE(w);
    EXPECT_EQ(GetCapture(), w);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].event, 223);
    EXPECT_EQ(posts[0].row, 3 + current_io());
    // moving inside the cell keeps it; leaving the cell hides it
    mouse_at(x + 1, y);
    EXPECT_TRUE(IsWindow(w));
    mouse_at(x, c.bottom + 15);
    EXPECT_FALSE(IsWindow(w));
    EXPECT_EQ(posts.back().event, 224);

    // a callback takes ShowComment and answers 0: nothing shows
    taken = 1;
    mouse_at(x - 1, y);
    wait_ms(110);
    EXPECT_FALSE(comment_window(grid, 1, 3));
    EXPECT_EQ(posts.back().event, 223);
    // one that lets it through: its default shows the comment in hover mode
    temps_node m;
    temps_push(&m, pocket_alloc(ET_NESTED, 1, 4));
    for (int k = 0; k < 4; k++) gui_items(m.pocket)[k] = as_word(int_scalar_from_i64(k < 2 ? 0 : k == 2 ? 3 : 1));
    for (int k = 2; k < 4; k++) {
        release_word(gui_items(m.pocket)[k]);
        gui_items(m.pocket)[k] = as_word(int_scalar_from_i64((k == 2 ? 3 : 1) + current_io()));
    }
    int handled = 0;
    pocket* r = grid_comment_method(grid, 223, m.pocket, &handled);
    release_word(as_word(r));
    temps_pop(&m);
    release_slot(&m.pocket);
    EXPECT_EQ(handled, 1);
    HWND again = comment_window(grid, 1, 3);
    EXPECT_TRUE(again);
    EXPECT_EQ(GetCapture(), again);
}

TEST_F(GridComments, ScrollingMovesShownPopUpsWithTheirCellsAndHidesThoseScrolledAway) {
    add(1, 4, u"four", -1, -1);
    comment_show(grid, 1, 4, false, -1, -1, 0);
    HWND w = comment_window(grid, 1, 4);
    ASSERT_TRUE(w);
    long left = popup_in_grid(w).left, cell_top = cell(1, 4).top;
    ASSERT_TRUE(grid_scroll(grid, 0, 2, false));
    EXPECT_LT(cell(1, 4).top, cell_top);
    EXPECT_EQ(popup_in_grid(w).top, cell(1, 4).top - 20);
    EXPECT_EQ(popup_in_grid(w).left, left);
    ASSERT_TRUE(grid_scroll(grid, 0, 5, false));
    EXPECT_FALSE(IsWindow(w));
    ASSERT_FALSE(posts.empty());
    EXPECT_EQ(posts.back().event, 224);
    EXPECT_TRUE(comment_exists(grid, 1, 4));
}

TEST_F(GridComments, DeletingARowDropsItsCommentsAndMovesLaterOnesUpAndAllGoTogether) {
    const int64_t cells[][2] = {{0, 1}, {2, 3}, {1, 3}, {0, 4}, {0, 5}};   // (column, row)
    for (auto& c : cells) comment_add(grid, c[0], c[1], 0, -1, -1);
    comment_show(grid, 0, 4, false, -1, -1, 0);
    HWND shown = comment_window(grid, 0, 4);
    ASSERT_TRUE(shown);
    ASSERT_EQ(comment_count(grid), 5);
    grid_insert_delete(grid, 3, true, false, 0);
    EXPECT_EQ(comment_count(grid), 3);
    EXPECT_TRUE(comment_exists(grid, 0, 1));
    EXPECT_FALSE(comment_exists(grid, 2, 3));
    EXPECT_TRUE(comment_exists(grid, 0, 3));   // was row 4
    EXPECT_TRUE(comment_exists(grid, 0, 4));   // was row 5
    EXPECT_EQ(comment_window(grid, 0, 3), shown);
    EXPECT_EQ(popup_in_grid(shown).top, cell(0, 3).top - 20);   // moved with its cell
    // an inserted row moves them down again
    grid_insert_delete(grid, 0, true, true, 0);
    EXPECT_TRUE(comment_exists(grid, 0, 2) && comment_exists(grid, 0, 4) && comment_exists(grid, 0, 5));

    comment_show(grid, 0, 2, false, -1, -1, 0);
    comment_hide_all(grid);
    EXPECT_FALSE(IsWindow(shown));
    EXPECT_FALSE(comment_window(grid, 0, 2));
    EXPECT_EQ(comment_count(grid), 3);
    // Values made smaller: the comments of cells that went go with them
    pocket* v = pocket_alloc_matrix(ET_INT32, 4, 3);
    for (int i = 0; i < 12; i++) static_cast<int32_t*>(pocket_data(v))[i] = i;
    gui_other_store(grid, ID_VALUES, v);
    grid_property_stored(grid, ID_VALUES);
    EXPECT_EQ(comment_count(grid), 1);
    EXPECT_TRUE(comment_exists(grid, 0, 2));
    comment_delete_all(grid);
    EXPECT_EQ(comment_count(grid), 0);
}

}  // namespace

}  // namespace grid_comments_test
