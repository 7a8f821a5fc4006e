// Tab outlines by side, open towards their page, filled and framed, with
// raised or sunken lines; and the part of each kind of combo box that the
// program paints itself.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/owner_draw.h"
#include "../../gui/owner_draw_shapes.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/windows/winapi.h"

namespace owner_draw_shapes_test {

namespace {

constexpr int COLOR_WINDOWFRAME = 6, COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
// BACK and FILL must differ from the system colours that at() looks for: they are compared first,
// so a line in the same colour would be read as untouched or filled.
constexpr COLORREF BACK = RGB(1, 2, 3), FILL = RGB(0, 90, 0);

struct surface {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    surface() {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, 30, 30);
        old = SelectObject(dc, bits);
        RECT r{0, 0, 30, 30};
        HBRUSH b = CreateSolidBrush(BACK);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~surface() {
        // A bitmap cannot be deleted properly while it is selected, so the DC gets its old object
        // back first.
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
    // Turns one pixel into a letter so that a run of pixels compares as text: F frame, H
    // highlight, S shadow, and ? for a colour that none of the tests expects. The first match wins
    // where two colours are equal.
    char at(int x, int y) {
        COLORREF c = GetPixel(dc, x, y);
        return c == BACK ? '.' : c == FILL ? 'o' : c == GetSysColor(COLOR_WINDOWFRAME) ? 'F'
             : c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'H' : c == GetSysColor(COLOR_BTNSHADOW) ? 'S' : '?';
    }
    // The end is exclusive: row(5, 7, 26) returns 19 letters, for x = 7 to 25.
    std::string row(int y, int from, int to) {
        std::string s;
        for (int x = from; x < to; x++) s += at(x, y);
        return s;
    }
    std::string column(int x, int from, int to) {
        std::string s;
        for (int y = from; y < to; y++) s += at(x, y);
        return s;
    }
};

}  // namespace

TEST(OwnerDrawShapes, ATabIsOpenTowardsItsPageAndRoundedAwayFromIt) {
    gdi_cache_colours_changed();
    HBRUSH fill = CreateSolidBrush(FILL);
    {
        surface s;   // above its page: closed top with cut corners, open bottom
        draw_tab_shape(s.dc, RECT{5, 5, 25, 20}, 0, true, fill, TAB_TOP);
        // The rectangle's last column is 24, as its right edge is exclusive. The 16 F cover x = 7
        // to 22, the cut corner leaves 23 and 24 bare, and 25 lies outside.
        EXPECT_EQ(s.row(5, 7, 26), "FFFFFFFFFFFFFFFF...");
        EXPECT_EQ(s.row(5, 4, 6), "..") << "the corner cut";
        EXPECT_EQ(s.row(12, 4, 26), ".FooooooooooooooooooF.");
        // The fill reaches y = 19, the last row inside the rectangle, where a closed outline would
        // show F instead.
        EXPECT_EQ(s.column(15, 4, 21), ".Foooooooooooooo.") << "no line along the page side";
    }
    {
        surface s;   // left of its page: open at the right
        draw_tab_shape(s.dc, RECT{5, 5, 25, 20}, 0, true, fill, TAB_LEFT);
        // The same cut turned on its side: the line covers y = 7 to 17, and 18 and 19 are left
        // bare.
        EXPECT_EQ(s.column(5, 7, 21), "FFFFFFFFFFF...");
        EXPECT_EQ(s.row(12, 22, 26), "ooo.") << "no line along the page side";
        EXPECT_EQ(s.at(24, 12), 'o');
    }
    {
        // raised: light up and left, shade down and right; sunken the reverse
        surface s, t;
        draw_tab_shape(s.dc, RECT{5, 5, 25, 20}, 1, false, fill, TAB_TOP);
        draw_tab_shape(t.dc, RECT{5, 5, 25, 20}, 2, false, fill, TAB_TOP);
        EXPECT_EQ(s.at(5, 12), 'H');
        EXPECT_EQ(s.at(15, 5), 'H');
        EXPECT_EQ(s.at(24, 12), 'S');
        EXPECT_EQ(t.at(5, 12), 'S');
        EXPECT_EQ(t.at(24, 12), 'H');
    }
    DeleteObject(fill);
}

namespace {

struct Combos : ::testing::Test {
    // Resetting both before and after each test keeps windows and classes from leaking between
    // tests, since no test destroys its windows itself.
    void SetUp() override {
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"ComboHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, u"ComboHost", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 300, 0, 0, 0, nullptr);
    }
    void TearDown() override { platform_windows_reset(); }
    HWND host = 0;
    HWND combo(uint32_t type) {
        return CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | type, 10, 10, 120, 100, host, 0, 0,
                               nullptr);
    }
};

}  // namespace

TEST_F(Combos, EachKindOfComboPaintsWhatItsChildrenLeave) {
    HWND list = combo(CBS_DROPDOWNLIST);
    ASSERT_TRUE(list);
    EXPECT_EQ(combo_paint_region(list), HRGN(0)) << "a drop-down list paints nothing of its own";

    HWND simple = combo(CBS_SIMPLE);
    HRGN s = combo_paint_region(simple);
    ASSERT_TRUE(s);
    RECT box, lr;
    GetRgnBox(s, &box);
    HWND inner = GetWindow(simple, GW_CHILD);
    while (inner && GetWindowLongPtrW(inner, GWLP_ID) != COMBO_LIST_ID) inner = GetWindow(inner, GW_HWNDNEXT);
    // The search ends with a null window when no child has the list's id, so this must stop the
    // test before the handle is used.
    ASSERT_TRUE(inner);
    GetWindowRect(inner, &lr);
    // GetWindowRect answers in screen coordinates while the region is in the combo's own, so both
    // corners are mapped, the RECT being passed as two POINTs.
    MapWindowPoints(0, simple, reinterpret_cast<POINT*>(&lr), 2);
    EXPECT_EQ(box.top, 0);
    EXPECT_EQ(box.bottom, lr.bottom) << "down to the bottom of its list";
    // The caller owns the region it was given and has to delete it.
    DeleteObject(s);

    HWND drop = combo(CBS_DROPDOWN);
    HRGN d = combo_paint_region(drop);
    ASSERT_TRUE(d);
    EXPECT_FALSE(PtInRegion(d, 5, 5)) << "the edit child is its own";
    RECT client;
    GetClientRect(drop, &client);
    // The client bottom is exclusive, so the last row is one less.
    EXPECT_TRUE(PtInRegion(d, 5, client.bottom - 1)) << "below the edit";
    DeleteObject(d);
}

}  // namespace owner_draw_shapes_test
