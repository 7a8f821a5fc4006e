// The frame a Grid draws round the controls that edit its cells, and round
// its own editor, at their WM_NCPAINT: which controls have it, its colour
// (the window-frame colour, or the window colour while AlwaysShowBorder is 0
// and the focus is outside the form), and what the row answers.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/grid_edit.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/controls.h"
#include "gui_script_support.h"

namespace gui_grid_edit_frame_test {

using gui_script_support::object;

namespace {

constexpr int COLOR_WINDOWFRAME = 6;
const COLORREF SCRIBBLE = RGB(1, 2, 3);

HWND window_of(const char16_t* name) { return HWND(gui_window_handle(object(name))); }

// One letter a pixel of the window after WM_NCPAINT, at its top corners and
// one pixel in: F the window-frame colour, W the window colour, . what was
// there; then what the row answered.
std::string frame_of(HWND w) {
    if (!w) return "none";
    RECT r;
    GetWindowRect(w, &r);
    const POINT at[] = {{0, 0}, {r.right - r.left - 1, 0}, {1, 1}};
    HDC dc = GetWindowDC(w);
    for (POINT p : at) SetPixel(dc, p.x, p.y, SCRIBBLE);
    ReleaseDC(w, dc);
    LRESULT answer = SendMessageW(w, WM_NCPAINT, 1, 0);
    dc = GetWindowDC(w);
    std::string out;
    for (POINT p : at) {
        COLORREF c = GetPixel(dc, p.x, p.y);
        out += c == SCRIBBLE ? '.' : c == GetSysColor(COLOR_WINDOWFRAME) ? 'F' : c == GetSysColor(COLOR_WINDOW) ? 'W' : '?';
    }
    ReleaseDC(w, dc);
    return out + std::to_string(answer);
}

std::string look() {
    std::string out;
    auto row = [&](const char* what, HWND w) { out += std::string(what) + " " + frame_of(w) + "\n"; };
    HWND elsewhere = window_of(u"O.E"), grid = window_of(u"F.G"), quiet = window_of(u"F.H");
    HWND own = grid_create_edit_control(object(u"F.H"), false);
    SetFocus(grid);
    row("Edit", window_of(u"F.G.E"));
    row("Combo", window_of(u"F.G.C"));
    row("Border 0", window_of(u"F.G.B"));
    row("Recess", window_of(u"F.G.R"));
    row("Multi", window_of(u"F.G.M"));
    row("AlwaysShowBorder 0, focus in the form", window_of(u"F.H.E"));
    row("its own editor, focus in the form", own);
    SetFocus(elsewhere);
    row("AlwaysShowBorder 0, focus outside", window_of(u"F.H.E"));
    row("its own editor, focus outside", own);
    row("AlwaysShowBorder 1, focus outside", window_of(u"F.G.E"));
    (void)quiet;
    return out;
}

}  // namespace

TEST(GuiGridEditFrame, TheGridFramesItsCellEditorsInTheColourItsFocusRuleGives) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
        U"'F.G'⎕WC'Grid'('Values'(3 3⍴⍳9))('Posn' 0 0)('Size' 140 400)",
        U"'F.G.E'⎕WC'Edit' ⋄ 'F.G.C'⎕WC'Combo' ⋄ 'F.G.B'⎕WC'Edit'('Border' 0)",
        U"'F.G.R'⎕WC'Edit'('EdgeStyle' 'Recess') ⋄ 'F.G.M'⎕WC'Edit'('Style' 'Multi')",
        U"'F.G.E' 'F.G.C' 'F.G.B' 'F.G.R' 'F.G.M' ⎕WS¨⊂('Posn' 10 10)('Size' 20 60)",
        U"'F.H'⎕WC'Grid'('Values'(3 3⍴⍳9))('Posn' 150 0)('Size' 140 400)('AlwaysShowBorder' 0)",
        U"'F.H.E'⎕WC'Edit'('Posn' 10 10)('Size' 20 60)",
        U"'O'⎕WC'Form'('Coord' 'Pixel')('Posn' 10 500)('Size' 100 100) ⋄ 'O.E'⎕WC'Edit'",
        nullptr};
    std::string got = gui_script_support::run(s, look);
    EXPECT_EQ(got,
              "Edit FF.1\n"
              "Combo FF.1\n"
              "Border 0 ...0\n"
              "Recess ...0\n"
              "Multi ...0\n"
              "AlwaysShowBorder 0, focus in the form FF.1\n"
              "its own editor, focus in the form FF.0\n"
              "AlwaysShowBorder 0, focus outside WW.1\n"
              "its own editor, focus outside WW.0\n"
              "AlwaysShowBorder 1, focus outside FF.1\n");
}

}  // namespace gui_grid_edit_frame_test
