// GetTipText callbacks give TreeView and ListView info tips: run at once
// when the mouse has rested on an item, on the layer's clock; the tip goes
// when the mouse leaves the view.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"

namespace view_tip_text_test {

namespace {

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Rests the mouse on x, y of the object's window until its tip is asked for.
std::string rest_on(const char16_t* name, int x, int y) {
    HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
    if (!w) return "no window";
    POINT p{x, y};
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    window_test_support::pump();
    platform_clock_advance(VIEW_INFOTIP_MS);
    window_test_support::pump();
    bool tree = name[2] == u'T';
    return narrow(tree ? treeview_info_tip(w) : listview_info_tip(w));
}

TEST(ViewTipText, CallbacksGiveTheTipsOfTreeAndListItems) {
    static const char32_t* const s[] = {
        U"⎕FX'r←tip m' 'r←m' 'r[⎕IO+4]←⊂''tip '',⍕m[⎕IO+2 3]'",
        U"⎕FX'r←none m' 'r←0'",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
        U"'F.T'⎕WC'TreeView'('Items'('Alpha' 'Beta'))('Posn' 0 0)('Size' 100 200)('Event' 'GetTipText' 'tip')",
        U"'F.N'⎕WC'TreeView'('Items'(⊂'Gamma'))('Posn' 100 0)('Size' 100 200)('Event' 'GetTipText' 'none')",
        U"'F.L'⎕WC'ListView'('Items'('ab' 'cd' 'a label far too wide'))('Posn' 200 0)('Size' 100 300)('Event' 'GetTipText' 'tip')",
        U"'F.Q'⎕WC'TreeView'('Items'(⊂'Delta'))('Posn' 0 200)('Size' 100 200)",
        U"⎕IO←0",   // the items are numbered in ⎕IO
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        platform_clock_use_test(true, platform_clock_now());
        std::string out;
        // a tree's labels start past the lines drawn from its root
        out += rest_on(u"F.T", TREE_INDENT + 10, TREE_ROW_HEIGHT + 5) + "|";   // Beta, in ⎕IO 1
        out += rest_on(u"F.N", TREE_INDENT + 10, 5) + "|";                     // a callback that gives no tip
        out += rest_on(u"F.L", 30, 10) + "|";                    // ListView item ab
        out += rest_on(u"F.L", 2 * LIST_ICON_CELL_X + 10, 10) + "|";   // a cut label shows whole
        out += rest_on(u"F.Q", TREE_INDENT + 10, 5) + "|";       // no GetTipText
        platform_clock_use_test(false);
        return out;
    });
    EXPECT_EQ(got, "tip 1 0||tip 0 0|a label far too wide ||");
}

// The mouse goes on to x, y of another object's window: the tip the view showed.
std::string leave_to(const char16_t* view, const char16_t* to, int x, int y) {
    HWND v = HWND(gui_window_handle(gui_script_support::object(view)));
    HWND w = HWND(gui_window_handle(gui_script_support::object(to)));
    POINT p{x, y};
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    window_test_support::pump();
    return narrow(view[2] == u'T' ? treeview_info_tip(v) : listview_info_tip(v));
}

TEST(ViewTipText, TheTipGoesWhenTheMouseLeavesTheView) {
    static const char32_t* const s[] = {
        U"⎕FX'r←tip m' 'r←m' 'r[⎕IO+4]←⊂''tip '',⍕m[⎕IO+2 3]'",
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
        U"'F.T'⎕WC'TreeView'('Items'('Alpha' 'Beta'))('Posn' 0 0)('Size' 100 200)('Event' 'GetTipText' 'tip')",
        U"'F.L'⎕WC'ListView'('Items'('ab' 'cd'))('Posn' 200 0)('Size' 100 300)('Event' 'GetTipText' 'tip')",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        platform_clock_use_test(true, platform_clock_now());
        std::string out;
        out += rest_on(u"F.T", TREE_INDENT + 10, 5) + "|" + leave_to(u"F.T", u"F", 300, 150) + "|";
        out += rest_on(u"F.L", 30, 10) + "|" + leave_to(u"F.L", u"F.T", TREE_INDENT + 10, 5) + "|";
        platform_clock_use_test(false);
        return out;
    });
    EXPECT_EQ(got, "tip 1 1||tip 1 1||");
}

}  // namespace

}  // namespace view_tip_text_test
