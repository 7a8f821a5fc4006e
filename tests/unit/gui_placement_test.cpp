// Default places of new objects beyond those of text-sized controls: bars
// docked by their Align and stacking their children, a Scroll docked to an
// edge, List and Combo sized from their items; and the proportional scaling
// of children.
#include <gtest/gtest.h>
#include <initializer_list>
#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/upkeep.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/window_rec.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_placement_test {

using window_test_support::give;
using window_test_support::pair;

namespace {

void other(int n, const char16_t* name, pocket* counted) { gui_other_store(n, gui_property_id(name), counted); }

pocket* texts(std::initializer_list<const char16_t*> items) {
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, items.size()));
    for (size_t i = 0; i < items.size(); i++) gui_items(v.pocket)[i] = as_word(add_ref(shared_zero()));
    size_t i = 0;
    for (const char16_t* t : items) {
        pocket* p = gui_text_value(t);
        word* cell = &gui_items(v.pocket)[i++];
        release_slot(cell);
        *cell = as_word(p);
    }
    temps_pop(&v);
    return as_pocket(v.pocket);
}

struct GuiPlacement : window_test_support::gui_test {};

// A 400 × 400 pixel client area to put things in.
int pixel_form() {
    int f = gui_new_record(GC_FORM, 1, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(0, 0));
    give(f, PX_SIZE, pair(400, 400));
    gui_window_make(f);
    return f;
}

pixel_box box_of(int n, uint32_t style = 0) {
    pixel_box b{-1, -1, -1, -1};
    init_object_geometry(n, &b, style);
    return b;
}

#define EXPECT_BOX(b, X, Y, W, H)                                               \
    do {                                                                          \
        pixel_box got_ = (b);                                                     \
        EXPECT_EQ(got_.x, X);                                                     \
        EXPECT_EQ(got_.y, Y);                                                     \
        EXPECT_EQ(got_.width, W);                                                 \
        EXPECT_EQ(got_.height, H);                                                \
    } while (0)

TEST_F(GuiPlacement, ClassesTakeTheirDefaultPlaces) {
    struct row {
        const char* what;
        int cls;
        const char16_t* style;
        const char16_t* align;
        int vscroll;
        int items;   // how many items "abc" (-1: three of different lengths)
        pixel_box want;
    } rows[] = {
        // as high as half the parent or its items, whichever is less
        {"List of 25", CC_LIST, nullptr, nullptr, 0, 25, {180, 100, 40, 200}},
        {"List of 3", CC_LIST, nullptr, nullptr, 0, -1, {168, 176, 64, 48}},
        // the edit field (16 + 8) and, dropped, a row more than it shows and 2
        {"drop-down Combo", CC_COMBO, nullptr, nullptr, 0, -1, {172, 188, 56, 24 + 16 * 4 + 2}},
        {"Simple Combo", CC_COMBO, u"Simple", nullptr, 0, -1, {172, 162, 56, 24 + 3 + 48}},
        {"empty Combo", CC_COMBO, nullptr, nullptr, 0, 0, {100, 188, 200, 24 + 16 * 11 + 2}},
        {"vertical Scroll at the right", CC_SCROLL, nullptr, u"Right", -1, 0, {383, 0, 17, 400}},
        {"vertical Scroll, at the right without Align", CC_SCROLL, nullptr, nullptr, -1, 0, {383, 0, 17, 400}},
        {"vertical Scroll aligned None", CC_SCROLL, nullptr, u"None", -1, 0, {0, 0, 17, 400}},
        {"horizontal Scroll at the bottom", CC_SCROLL, nullptr, u"Bottom", 0, 0, {0, 383, 400, 17}},
        {"horizontal Scroll at the top", CC_SCROLL, nullptr, u"Top", 0, 0, {0, 0, 400, 17}},
        {"StatusBar", CC_STATUSBAR, nullptr, nullptr, 0, 0, {0, 376, 400, 24}},
        {"ToolBar", CC_TOOLBAR, nullptr, nullptr, 0, 0, {0, 0, 400, 30}},
        {"ToolBar at the left", CC_TOOLBAR, nullptr, u"Left", 0, 0, {0, 0, 30, 400}},
        {"TabBar at the bottom", CC_TABBAR, nullptr, u"Bottom", 0, 0, {0, 375, 400, 25}},
        {"ProgressBar", CC_PROGRESSBAR, nullptr, nullptr, 0, 0, {100, 191, 200, 17}},
        {"MDIClient", CC_MDICLIENT, nullptr, nullptr, 0, 0, {0, 0, 400, 400}},
    };
    int f = pixel_form();
    for (const row& r : rows) {
        int n = gui_new_record(r.cls, f, nullptr);
        if (r.style) give(n, PX_STYLE, gui_text_value(r.style));
        if (r.align) other(n, u"Align", gui_text_value(r.align));
        if (r.vscroll) other(n, u"VScroll", int_scalar_from_i64(r.vscroll));
        if (r.items < 0)
            other(n, u"Items", r.cls == CC_LIST ? texts({u"abcd", u"ab", u"abcdef"}) : texts({u"one", u"two", u"three"}));
        if (r.items > 0) {
            temps_node list;
            temps_push(&list, pocket_alloc(ET_NESTED, 1, uint64_t(r.items)));
            for (int i = 0; i < r.items; i++) gui_items(list.pocket)[i] = as_word(add_ref(shared_zero()));
            for (int i = 0; i < r.items; i++) {
                pocket* t = gui_text_value(u"abc");
                word* cell = &gui_items(list.pocket)[i];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&list);
            other(n, u"Items", as_pocket(list.pocket));
        }
        pixel_box b = box_of(n);
        SCOPED_TRACE(r.what);
        EXPECT_BOX(b, r.want.x, r.want.y, r.want.width, r.want.height);
    }
    // a SubForm's window fills its parent: its geometry is the client area within its border
    int s = gui_new_record(GC_SUBFORM, f, nullptr);
    EXPECT_BOX(box_of(s, WS_CHILD | WS_BORDER), 1, 1, 398, 398);
    EXPECT_BOX(box_of(s, WS_CHILD), 0, 0, 400, 400);
}

TEST_F(GuiPlacement, BarChildrenFollowOneAnotherAndWrap) {
    int f = pixel_form();
    // StatusFields: the first at 3 3, then 7 apart, a new row 6 below when full
    int bar = gui_new_record(CC_STATUSBAR, f, nullptr);
    pixel_box want[] = {{3, 3, 100, 18}, {110, 3, 100, 18}, {217, 3, 100, 18}, {3, 27, 100, 18}};
    for (const pixel_box& w : want) {
        int k = gui_new_record(CC_STATUSFIELD, bar, nullptr);
        EXPECT_BOX(box_of(k), w.x, w.y, w.width, w.height);
    }
    // plain push buttons of a ToolBar share a pixel; the third wraps under the first
    int tools = gui_new_record(CC_TOOLBAR, f, nullptr);
    give(tools, PX_POSN, pair(0, 0));
    give(tools, PX_SIZE, pair(60, 60));
    POINT at[] = {{2, 2}, {27, 2}, {2, 31}};
    for (const POINT& p : at) {
        int k = gui_new_record(GC_BUTTON, tools, nullptr);
        give(k, PX_CAPTION, gui_text_value(u"OK"));
        EXPECT_BOX(box_of(k), p.x, p.y, 26, 26);
    }
    // a given place stands
    int k = gui_new_record(CC_STATUSFIELD, bar, nullptr);
    give(k, PX_POSN, pair(1, 200));
    EXPECT_BOX(box_of(k), 200, 1, 100, 18);
}

TEST_F(GuiPlacement, ProportionalScaleRoundsEachEdge) {
    struct {
        RECT o, r, n, want;
    } cases[] = {
        {{0, 0, 400, 400}, {100, 100, 160, 140}, {0, 0, 600, 800}, {150, 200, 240, 280}},
        {{0, 0, 3, 3}, {1, 1, 2, 2}, {0, 0, 4, 5}, {1, 2, 3, 3}},     // 1.33 and 1.67 to the nearest
        {{0, 0, 0, 400}, {10, 10, 20, 20}, {0, 0, 300, 200}, {10, 5, 20, 10}},   // no old width: x stays
    };
    for (auto& c : cases) {
        RECT r = c.r;
        proportional_scale(c.o, &r, c.n);
        EXPECT_EQ(r.left, c.want.left);
        EXPECT_EQ(r.top, c.want.top);
        EXPECT_EQ(r.right, c.want.right);
        EXPECT_EQ(r.bottom, c.want.bottom);
    }
}

std::vector<gui_raised_event> raised;
int capture(const gui_raised_event& e) {
    raised.push_back(e);
    return 0;
}

int pixel_button(int parent, double y, double x, double h, double w, std::initializer_list<const char16_t*> attach = {}) {
    int b = gui_new_record(GC_BUTTON, parent, nullptr);
    give(b, PX_CAPTION, gui_text_value(u"b"));
    give(b, PX_POSN, pair(y, x));
    give(b, PX_SIZE, pair(h, w));
    if (attach.size()) give(b, PX_ATTACH, texts(attach));
    gui_window_make(b);
    return b;
}

// The user drags a Form larger: its children follow, and its Configure
// gives its new client area while the children's moves raise nothing.
TEST_F(GuiPlacement, AUserResizePlacesChildrenAgain) {
    int f = pixel_form();
    int scaled = pixel_button(f, 100, 100, 40, 60);
    int kept = pixel_button(f, 100, 200, 40, 60, {u"Bottom", u"None", u"Bottom", u"None"});
    auto saved = gui_raise_event;
    gui_raise_event = capture;
    raised.clear();
    HWND fw = HWND(gui_window_handle(f));
    RECT wr;
    GetWindowRect(fw, &wr);
    MoveWindow(fw, wr.left, wr.top, wr.right - wr.left + 200, wr.bottom - wr.top + 400, 1);
    gui_raise_event = saved;
    RECT r = window_of(HWND(gui_window_handle(scaled)))->rect;
    EXPECT_EQ(r.left, 150);
    EXPECT_EQ(r.top, 200);
    EXPECT_EQ(r.right, 240);
    EXPECT_EQ(r.bottom, 280);
    r = window_of(HWND(gui_window_handle(kept)))->rect;
    EXPECT_EQ(r.top, 500);
    EXPECT_EQ(r.bottom, 540);
    EXPECT_EQ(r.left, 300);   // edges attached to nothing keep their share
    EXPECT_EQ(r.right, 390);
    ASSERT_FALSE(raised.empty());
    for (const gui_raised_event& e : raised) {
        EXPECT_EQ(e.object, f);
        EXPECT_EQ(e.event, WE_CONFIGURE);
        std::vector<int64_t> args(e.args, e.args + e.count);
        EXPECT_EQ(args, (std::vector<int64_t>{0, 0, 800, 600}));
    }
    // a minimised form's children stay where they are
    ShowWindow(fw, SW_SHOWMINNOACTIVE);
    r = window_of(HWND(gui_window_handle(scaled)))->rect;
    EXPECT_EQ(r.left, 150);
    ShowWindow(fw, SW_RESTORE);
    r = window_of(HWND(gui_window_handle(scaled)))->rect;
    EXPECT_EQ(r.left, 150);
}

TEST_F(GuiPlacement, SubFormsOfAnMDIClientAreItsMDIChildren) {
    int f = pixel_form();
    int m = gui_new_record(CC_MDICLIENT, f, nullptr);
    gui_window_make(m);
    int s = gui_new_record(GC_SUBFORM, m, nullptr);
    give(s, PX_POSN, pair(10, 20));
    give(s, PX_SIZE, pair(100, 200));
    gui_window_make(s);
    window_rec* mr = window_of(HWND(gui_window_handle(m)));
    window_rec* sr = window_of(HWND(gui_window_handle(s)));
    ASSERT_TRUE(mr && sr);
    std::u16string name = mr->cls->name;
    for (char16_t& c : name) c = c >= u'a' && c <= u'z' ? char16_t(c - 32) : c;
    // the predefined class, whatever its spelling, or the superclass of it
    // that the installed layer registers
    EXPECT_TRUE(name == u"MDICLIENT" || name.rfind(u"TAVRELCLIENT", 0) == 0);
    EXPECT_EQ(mr->parent, HWND(gui_window_handle(f)));
    EXPECT_EQ(mr->style & (WS_VSCROLL | WS_HSCROLL), WS_VSCROLL | WS_HSCROLL);
    EXPECT_EQ(mr->rect.right - mr->rect.left, 400);
    EXPECT_EQ(sr->parent, HWND(gui_window_handle(m)));
    EXPECT_TRUE(sr->ex_style & WS_EX_MDICHILD);
    EXPECT_EQ(sr->style & WS_CAPTION, WS_CAPTION);
    // its geometry is its client area within the MDIClient
    EXPECT_EQ(sr->client.left, 20);
    EXPECT_EQ(sr->client.top, 10);
    EXPECT_EQ(sr->client.right, 220);
    EXPECT_EQ(sr->client.bottom, 110);
}

}  // namespace

}  // namespace gui_placement_test

#undef EXPECT_BOX
