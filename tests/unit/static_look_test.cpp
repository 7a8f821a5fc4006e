// A Static paints the frame or box its Style names in the system colours; a box
// gives way to its own BCol, and a border is drawn in its FCol.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "../../gui/gui_model.h"
#include "../../platform/windows/winapi.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace static_look_test {

namespace {

constexpr int COLOR_WINDOWFRAME = 6;

std::string hex(COLORREF c) {
    char b[12];
    snprintf(b, sizeof b, "%06x", unsigned(c));
    return b;
}

// Per Static S1 … S8: its corner pixel and its middle pixel.
std::string look() {
    std::string out;
    for (const char16_t* name : {u"F.S1", u"F.S2", u"F.S3", u"F.S4", u"F.S5", u"F.S6", u"F.S7", u"F.S8"}) {
        HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
        if (!w) return "no window";
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
        HDC dc = GetDC(w);
        out += hex(GetPixel(dc, 0, 0)) + "/" + hex(GetPixel(dc, 10, 10)) + " ";
        ReleaseDC(w, dc);
    }
    return out;
}

}  // namespace

TEST(StaticLook, EachStyleDrawsItsFrameOrBox) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 300)",
        U"'F.S1'⎕WC'Static'('Posn' 10 10)('Size' 20 30)",
        U"'F.S2'⎕WC'Static'('Posn' 10 50)('Size' 20 30)('Style' 'GrayFrame')",
        U"'F.S3'⎕WC'Static'('Posn' 10 90)('Size' 20 30)('Style' 'WhiteFrame')",
        U"'F.S4'⎕WC'Static'('Posn' 10 130)('Size' 20 30)('Style' 'BlackBox')",
        U"'F.S5'⎕WC'Static'('Posn' 10 170)('Size' 20 30)('Style' 'greybox')",
        U"'F.S6'⎕WC'Static'('Posn' 10 210)('Size' 20 30)('Style' 'WhiteBox')",
        U"'F.S7'⎕WC'Static'('Posn' 50 10)('Size' 20 30)('Style' 'BlackBox')('BCol' 255 0 0)",
        U"'F.S8'⎕WC'Static'('Posn' 50 50)('Size' 20 30)('Border' 1)('FCol' 255 0 0)",
        nullptr};
    COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), desk = GetSysColor(COLOR_BACKGROUND), white = GetSysColor(COLOR_WINDOW),
             red = RGB(255, 0, 0);
    // a black frame by default; frames show the window colour inside, boxes are filled
    const COLORREF want[8][2] = {{frame, white}, {desk, white}, {white, white}, {frame, frame},
                                 {desk, desk},   {white, white}, {red, red},    {red, white}};
    std::string expected;
    for (const auto& w : want) expected += hex(w[0]) + "/" + hex(w[1]) + " ";
    EXPECT_EQ(gui_script_support::run(s, look), expected);
}

// A colour of 0 is the default one: an Edit, a List and a Label given it
// paint as those given none.
TEST(StaticLook, AColourOfZeroPaintsAsNoColour) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 300)",
        U"'F.S1'⎕WC'Edit'('Posn' 10 10)('Size' 30 60)",
        U"'F.S2'⎕WC'Edit'('Posn' 10 80)('Size' 30 60)('BCol' 0)",
        U"'F.S3'⎕WC'List'('Posn' 50 10)('Size' 30 60)",
        U"'F.S4'⎕WC'List'('Posn' 50 80)('Size' 30 60)('BCol' 0)('FCol' 0)",
        U"'F.S5'⎕WC'Label'('Posn' 90 10)('Size' 30 60)",
        U"'F.S6'⎕WC'Label'('Posn' 90 80)('Size' 30 60)('BCol' 0)",
        U"'F.S7'⎕WC'Button'('Posn' 130 10)('Size' 30 60)",
        U"'F.S8'⎕WC'Button'('Posn' 130 80)('Size' 30 60)('FCol' 0)",
        nullptr};
    std::string seen = gui_script_support::run(s, look);
    // pairs alike: S1 as S2, S3 as S4, S5 as S6, S7 as S8
    ASSERT_EQ(seen.size(), 8u * 14u) << seen;
    for (size_t i = 0; i < 8; i += 2) EXPECT_EQ(seen.substr(i * 14, 14), seen.substr((i + 1) * 14, 14)) << seen;
}

}  // namespace static_look_test
