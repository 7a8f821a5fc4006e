// The object list's info tips: a function's full name, who saved it and
// when, in the layer's locale; other objects get none.
#include <gtest/gtest.h>
#include <string>
#include "explorer_test_support.h"
#include "fnbody.h"
#include "../../platform/comctl/view_controls.h"

namespace explorer_info_tip_test {

namespace {

using namespace explorer_test_support;

// Rests the mouse on the item until its tip is asked for.
std::u16string tip_of(HWND list, const std::u16string& name) {
    int i = find_item(list, name);
    RECT r{};
    if (i < 0 || !SendMessageW(list, LVM_GETITEMRECT, WPARAM(i), LPARAM(&r))) return u"(no item)";
    POINT p{r.left + 4, r.top + 4};
    ClientToScreen(list, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    window_test_support::pump();
    platform_clock_advance(VIEW_INFOTIP_MS);
    window_test_support::pump();
    return listview_info_tip(list);
}

TEST(ExplorerInfoTip, AFunctionsTipNamesItAndWhoSavedItWhen) {
    test_support::fresh_workspace();
    object_list_settings_reset();
    in_space(u"#");
    make_space(u"a");
    in_space(u"#.a");
    make_function({U"r←f x", U"r←x"}, U"f");
    make_function({U"r←g x", U"r←x"}, U"g");
    test_support::name_holding("v", real_scalar(1));
    pocket* f = as_pocket(sn_value(explorer_node_at(u"#.a.f")));
    f->flags |= FR_HAS_STAMP;
    pword(f, FR_FIX_TIME) = word(1700000000);   // Tuesday 14 November 2023, 22:13:20 UTC
    word old = pword(f, FR_FIXED_BY);
    pword(f, FR_FIXED_BY) = as_word(test_support::chars(U"kim"));
    release_word(old);
    in_space(u"#");
    explorer_on_form ex;
    ex.open();
    platform_clock_use_test(true, 1000);
    wstree_select_path(ex.host, u"#.a");
    window_test_support::pump();
    HWND list = ex.list();
    EXPECT_EQ(tip_of(list, u"f"), u"#.a.f\r\nLast saved by: kim: Tuesday, 14 November 2023 10:13:20 PM");
    // a function without a stamp names no time; a variable has no tip
    pocket* g = as_pocket(sn_value(explorer_node_at(u"#.a.g")));
    g->flags &= ~FR_HAS_STAMP;
    EXPECT_EQ(tip_of(list, u"g"), u"#.a.g\r\nLast saved by: ");
    EXPECT_EQ(tip_of(list, u"v"), u"");
    platform_clock_use_test(false);
    platform_windows_reset();
}

}  // namespace

}  // namespace explorer_info_tip_test
