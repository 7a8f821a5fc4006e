// A parent draws its child windows' EdgeStyle just outside them: Plinth
// raised, Groove two lines deep, an inherited style on every child, and a
// plain Recess or Default nothing of the parent's.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/child_edges.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../platform/windows/winapi.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace child_edges_test {

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

// Per child, the colours of the parent's pixels left of its middle row at
// 2, 1 (outside) and right at 0, 1 beyond its right edge: H, S or '.'.
std::string look() {
    int form = gui_script_support::object(u"F");
    HWND f = HWND(gui_window_handle(form));
    if (!f) return "no form";
    InvalidateRect(f, nullptr, 1);
    UpdateWindow(f);
    window_test_support::pump();
    HDC dc = GetDC(f);
    auto at = [&](int x, int y) {
        COLORREF c = GetPixel(dc, x, y);
        return c == GetSysColor(COLOR_BTNHIGHLIGHT) ? 'H' : c == GetSysColor(COLOR_BTNSHADOW) ? 'S' : '.';
    };
    std::string out;
    // the children sit at x 20 … 80, rows 10, 50, 90, 130, 20 high
    for (int y : {20, 60, 100, 140}) {
        out += at(18, y), out += at(19, y), out += '|', out += at(80, y), out += at(81, y), out += ' ';
    }
    ReleaseDC(f, dc);
    return out;
}

}  // namespace

TEST(ChildEdges, TheParentDrawsEachChildsEdgeJustOutsideIt) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 200)",
        U"'F.A'⎕WC'Label'('Posn' 10 20)('Size' 20 60)('EdgeStyle' 'Plinth')",
        U"'F.B'⎕WC'Label'('Posn' 50 20)('Size' 20 60)('EdgeStyle' 'Groove')",
        U"'F.C'⎕WC'Label'('Posn' 90 20)('Size' 20 60)('EdgeStyle' 'Recess')",
        U"'F.D'⎕WC'Label'('Posn' 130 20)('Size' 20 60)",
        nullptr};
    // Plinth: light left, dark right, one pixel each; Groove: dark then light
    // on both sides; a window's Recess and no style: nothing
    EXPECT_EQ(gui_script_support::run(s, look), ".H|S. SH|SH ..|.. ..|.. ");
}

TEST(ChildEdges, AnEdgeStyleGivenToTheFormReachesEveryChild) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 200)('EdgeStyle' 'Ridge')",
        U"'F.A'⎕WC'Label'('Posn' 10 20)('Size' 20 60)",
        U"'F.B'⎕WC'Edit'('Posn' 50 20)('Size' 20 60)('EdgeStyle' 'None')",
        nullptr};
    EXPECT_EQ(gui_script_support::run(s, look), "HS|HS ..|.. ..|.. ..|.. ");
}

namespace {

// The parent's update rectangle after asking each child to redraw its frame
// in turn, and whether the parent was told to erase.
std::string redraws() {
    HWND f = HWND(gui_window_handle(gui_script_support::object(u"F")));
    if (!f) return "no form";
    std::string out;
    for (const char16_t* name : {u"F.A", u"F.B", u"F.C", u"F.D"}) {
        UpdateWindow(f);
        window_test_support::pump();
        hwnd_slot_set(f, HWD_ERASE_NEXT, 0, nullptr);
        child_redraw_frame(gui_script_support::object(name));
        RECT r{0, 0, 0, 0};
        if (GetUpdateRect(f, &r, 0))
            out += std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
                   std::to_string(r.bottom) + (hwnd_data_find(f, HWD_ERASE_NEXT) ? "e " : " ");
        else
            out += "- ";
    }
    return out;
}

}  // namespace

TEST(ChildEdges, RedrawingAChildsFrameRepaintsTheParentAroundItByTheEdgeWidth) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 200)",
        U"'F.A'⎕WC'Label'('Posn' 10 20)('Size' 20 60)('EdgeStyle' 'Plinth')",
        U"'F.B'⎕WC'Label'('Posn' 50 20)('Size' 20 60)('EdgeStyle' 'Groove')",
        U"'F.C'⎕WC'Label'('Posn' 90 20)('Size' 20 60)('EdgeStyle' 'Recess')",
        U"'F.D'⎕WC'Label'('Posn' 130 20)('Size' 20 60)",
        nullptr};
    // one pixel round a Plinth, two round a Groove; a window's Recess and no style ask for nothing
    EXPECT_EQ(gui_script_support::run(s, redraws), "19,9,81,31e 18,48,82,72e - - ");
}

}  // namespace child_edges_test
