// Splitter objects: a drag of the bar raises StartSplit, Splitting while it
// moves and EndSplit at the end, each with the bar's place in the object's
// units, and the panes' geometry reads back where the bar left them.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "../../gui/coords.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../gui/splitter_service.h"
#include "../../session/splitter_tree.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_splitter_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;

namespace {

std::vector<gui_raised_event> raised;
int record_event(const gui_raised_event& e) {
    // the panes' Configure events are another story
    if (e.event >= 280 && e.event <= 282) raised.push_back(e);
    return 0;
}

void mouse(unsigned msg, int x, int y, unsigned keys) {
    platform_inject_mouse(msg, x, y, keys);
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

std::vector<double> numbers(pocket* p) {
    std::vector<double> v = test_support::values(p);
    test_support::release(p);
    return v;
}

struct GuiSplitter : window_test_support::gui_test {
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        splitter_install();
        saved = gui_raise_event;
        gui_raise_event = record_event;
        raised.clear();
    }
    void TearDown() override {
        gui_raise_event = saved;
        gui_windows_reset();
    }
};

TEST_F(GuiSplitter, DraggingTheBarRaisesTheSplitEventsAndMovesThePanes) {
    int form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    int left = pixel_object(GC_EDIT, form, 0, 0, 200, 100);
    int right = pixel_object(GC_EDIT, form, 0, 100, 200, 200);
    int bar = gui_new_record(65, form, nullptr);
    give(bar, PX_STYLE, gui_text_value(u"Vert"));
    give(bar, PX_COORD, gui_text_value(u"Pixel"));
    give(bar, PX_POSN, pair(0, 120));
    give(bar, PX_SIZE, pair(200, 3));
    gui_window_make(bar);
    HWND w = HWND(gui_window_handle(bar));
    ASSERT_TRUE(w);
    HWND panes[2] = {HWND(gui_window_handle(left)), HWND(gui_window_handle(right))};
    SendMessageW(w, SPM_SET_PANES, 0, LPARAM(panes));
    EXPECT_EQ(numbers(gui_window_value(right, PX_POSN)), (std::vector<double>{0, 123}));
    // the bar on the screen: the form's client area starts where its window puts it
    POINT at{121, 50};
    ClientToScreen(GetParent(w), &at);
    mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
    mouse(WM_MOUSEMOVE, at.x + 40, at.y, MK_LBUTTON);
    mouse(WM_LBUTTONUP, at.x + 40, at.y, 0);
    ASSERT_GE(raised.size(), 3u);
    EXPECT_EQ(raised.front().event, 280);
    EXPECT_EQ(raised.front().object, bar);
    EXPECT_EQ(raised[1].event, 281);
    EXPECT_EQ(raised.back().event, 282);
    const gui_raised_event& end = raised.back();
    ASSERT_EQ(end.real_count, 4);
    EXPECT_EQ((std::vector<double>(end.reals, end.reals + 4)), (std::vector<double>{0, 160, 200, 3}));
    EXPECT_EQ(numbers(gui_window_value(left, PX_SIZE)), (std::vector<double>{200, 160}));
    EXPECT_EQ(numbers(gui_window_value(right, PX_POSN)), (std::vector<double>{0, 163}));
    EXPECT_EQ(numbers(gui_window_value(bar, PX_POSN)), (std::vector<double>{0, 160}));
}

}  // namespace

namespace {

TEST_F(GuiSplitter, TheBarTakesBColAsItsColour) {
    int form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    int bar = gui_new_record(65, form, nullptr);
    pocket* red = pocket_alloc(ET_INT64, 1, 3);
    int64_t rgb[3] = {255, 128, 0};
    memcpy(pocket_data(red), rgb, sizeof rgb);
    give(bar, PX_BCOL, red);
    gui_window_make(bar);
    HWND w = HWND(gui_window_handle(bar));
    ASSERT_TRUE(w);
    int32_t colour = -1;
    SendMessageW(w, SPM_GET_COLOUR, 0, LPARAM(&colour));
    EXPECT_EQ(colour, 255 | 128 << 8);
    // without a colour the bar is painted as a button face, and reads none
    gui_set_given(bar, PX_BCOL, false);
    gui_window_sync(bar, PX_BCOL);
    SendMessageW(w, SPM_GET_COLOUR, 0, LPARAM(&colour));
    EXPECT_EQ(colour, 0);
}

}  // namespace

namespace {

// A system colour (¯16, the button shadow's neighbour: index 15) is the
// system's colour of the moment; a centred split counts from the far edge.
TEST_F(GuiSplitter, ASystemColourAndACentredSplit) {
    int form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    int bar = gui_new_record(65, form, nullptr);
    pocket* shadow = pocket_alloc(ET_INT64, 0, 1);
    *static_cast<int64_t*>(pocket_data(shadow)) = -16;
    give(bar, PX_BCOL, shadow);
    gui_other_store(bar, gui_property_id(u"Justify"), gui_text_value(u"Centre"));
    gui_window_make(bar);
    HWND w = HWND(gui_window_handle(bar));
    ASSERT_TRUE(w);
    int32_t colour = -1, flags = 0;
    SendMessageW(w, SPM_GET_COLOUR, 0, LPARAM(&colour));
    EXPECT_EQ(uint32_t(colour), GetSysColor(COLOR_BTNFACE));
    SendMessageW(w, SPM_GET_FLAGS, 0, LPARAM(&flags));
    EXPECT_EQ(flags & SPF_FROM_FAR, int32_t(SPF_FROM_FAR));
    int other = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    int plain = gui_new_record(65, other, nullptr);
    gui_window_make(plain);
    SendMessageW(HWND(gui_window_handle(plain)), SPM_GET_FLAGS, 0, LPARAM(&flags));
    EXPECT_EQ(flags & SPF_FROM_FAR, 0);
}

}  // namespace

}  // namespace gui_splitter_test
