// Owner-drawn check boxes and radio buttons: the caption's place by
// alignment, the check image's cell by state and where it stands, the
// embossed grey caption of a disabled one, the focus frame drawn and
// erased, and all of it following a change of the system colours.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/owner_draw.h"
#include "../../gui/owner_draw_checks.h"
#include "../../platform/gdi/gdi_shapes.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/winapi.h"

namespace owner_draw_checks_test {

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;
constexpr COLORREF BACK = RGB(1, 2, 3);

struct surface {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    surface(int w, int h) {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bits);
        RECT r{0, 0, w, h};
        HBRUSH b = CreateSolidBrush(BACK);
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~surface() {
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
};

// The pixels of a check image drawn at (0, 0) of a 13-square, as a string.
std::string image(bool radio, bool checked, bool read_only, bool disabled, bool pushed) {
    surface s(CHECK_CELL, CHECK_CELL);
    EXPECT_EQ(draw_check_image(s.dc, RECT{0, 0, CHECK_CELL, CHECK_CELL}, radio, 0, checked, read_only, disabled,
                               pushed, u""),
              CHECK_CELL);
    std::string out;
    for (int y = 0; y < CHECK_CELL; y++)
        for (int x = 0; x < CHECK_CELL; x++) out += std::to_string(GetPixel(s.dc, x, y)) + ",";
    return out;
}

}  // namespace

TEST(OwnerDrawChecks, TheCaptionStandsAfterTheBoxBeforeItOrCentredWithIt) {
    surface s(100, 30);
    SIZE ab;
    GetTextExtentPoint32W(s.dc, u"Ab", 2, &ab);
    struct row {
        const char16_t* text;
        int alignment, left, width;
    } const rows[] = {
        {u"Ab", 0, 18, ab.cx},                                  // after the box
        {u"Ab", CHECK_ALIGN_RIGHT, 1, ab.cx},                   // box at the right
        {u"Ab", CHECK_ALIGN_CENTRE, (100 - ab.cx - 18) / 2 + 18, ab.cx},
        {u"&Ab", 0, 18, ab.cx},                                 // the prefix mark takes no room
        {u"", CHECK_ALIGN_CENTRE_TOO, (100 - 13) / 2 + 13, 0},  // the box alone is centred
    };
    for (const row& w : rows) {
        RECT r = button_text_rect(s.dc, w.text, RECT{0, 0, 100, 30}, w.alignment);
        EXPECT_EQ(r.left, w.left) << w.alignment;
        EXPECT_EQ(r.right - r.left, w.width) << w.alignment;
        EXPECT_EQ(r.top + r.bottom, 30 - (30 - (r.bottom - r.top)) % 2) << "vertically centred";
    }
}

TEST(OwnerDrawChecks, TheImageIsTheCellOfItsStateAndFollowsTheColours) {
    gdi_cache_colours_changed();
    std::string box = image(false, false, false, false, false), ticked = image(false, true, false, false, false);
    std::string radio = image(true, false, false, false, false), dot = image(true, true, false, false, false);
    std::string grey = image(false, false, false, true, false), grey_ticked = image(false, true, false, true, false);
    EXPECT_NE(box, ticked);
    EXPECT_NE(box, radio);
    EXPECT_NE(radio, dot);
    EXPECT_NE(box, grey) << "the disabled column";
    EXPECT_NE(ticked, grey_ticked);
    // read-only and pushed take the disabled column too
    EXPECT_EQ(image(false, true, true, false, false), grey_ticked);
    EXPECT_EQ(image(false, false, false, false, true), grey);
    // the tick is in the button text colour, its inside in the window colour, grey and face when inactive
    {
        surface s(13, 13);
        draw_check_image(s.dc, RECT{0, 0, 13, 13}, false, 0, true, false, false, false, u"");
        EXPECT_EQ(GetPixel(s.dc, 5, 8), GetSysColor(COLOR_BTNTEXT));
        EXPECT_EQ(GetPixel(s.dc, 9, 10), GetSysColor(COLOR_WINDOW));
        EXPECT_EQ(GetPixel(s.dc, 0, 5), GetSysColor(COLOR_BTNSHADOW));
        surface t(13, 13);
        draw_check_image(t.dc, RECT{0, 0, 13, 13}, false, 0, true, false, true, false, u"");
        EXPECT_EQ(GetPixel(t.dc, 5, 8), GetSysColor(COLOR_GRAYTEXT));
        EXPECT_EQ(GetPixel(t.dc, 9, 10), GetSysColor(COLOR_BTNFACE));
    }
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    platform_set_sys_color(COLOR_BTNSHADOW, RGB(200, 0, 0));
    gdi_cache_colours_changed();
    {
        surface s(13, 13);
        draw_check_image(s.dc, RECT{0, 0, 13, 13}, false, 0, false, false, false, false, u"");
        EXPECT_EQ(GetPixel(s.dc, 0, 5), RGB(200, 0, 0)) << "a colour change makes the bitmap again";
    }
    platform_set_sys_color(COLOR_BTNSHADOW, shadow);
    gdi_cache_colours_changed();
}

TEST(OwnerDrawChecks, TheImageStandsAtTheLeftTheRightOrBesideACentredCaption) {
    gdi_cache_colours_changed();
    struct row {
        int alignment;
        const char16_t* text;
    } const rows[] = {{0, u"Ab"}, {CHECK_ALIGN_RIGHT, u"Ab"}, {CHECK_ALIGN_CENTRE, u"Ab"}, {CHECK_ALIGN_CENTRE, u""}};
    for (const row& w : rows) {
        surface s(100, 31);
        draw_check_image(s.dc, RECT{0, 0, 100, 31}, false, w.alignment, false, false, false, false, w.text);
        RECT caption = button_text_rect(s.dc, w.text, RECT{0, 0, 100, 31}, w.alignment);
        int x = w.alignment == CHECK_ALIGN_RIGHT ? 100 - 13
              : w.alignment == 0                 ? 0
                                                 : caption.left - (w.text[0] ? 18 : 13);
        // the box's shadow corner at its top left, vertically centred: rows 9 to 21
        EXPECT_EQ(GetPixel(s.dc, x, 9), GetSysColor(COLOR_BTNSHADOW)) << w.alignment;
        EXPECT_EQ(GetPixel(s.dc, x, 8), BACK) << w.alignment;
        if (x > 0) EXPECT_EQ(GetPixel(s.dc, x - 1, 15), BACK) << w.alignment;
    }
}

TEST(OwnerDrawChecks, ADisabledCaptionIsEmbossedGreyAndTheFocusFrameComesAndGoes) {
    gdi_cache_colours_changed();
    surface s(100, 30);
    RECT r{0, 0, 100, 30};
    RECT at = button_text_rect(s.dc, u"Ab", r, 0);
    draw_button_text(s.dc, u"Ab", r, 0, false);
    // the first cell's block: grey where drawn, the light copy showing one pixel right of and below it
    int right = at.left + (at.right - at.left) / 2 - 2;   // inside the first character's block
    EXPECT_EQ(GetPixel(s.dc, at.left, at.top + 4), GetSysColor(COLOR_GRAYTEXT));
    bool lit = false;
    for (int y = at.top; y <= at.bottom; y++)
        if (GetPixel(s.dc, right + 2, y) == GetSysColor(COLOR_BTNHIGHLIGHT) ||
            GetPixel(s.dc, at.left + 1, y) == GetSysColor(COLOR_BTNHIGHLIGHT))
            lit = true;
    EXPECT_TRUE(lit) << "the highlight copy shows";
    surface e(100, 30);
    draw_button_text(e.dc, u"", r, 0, false);
    for (int x = 0; x < 100; x += 7) EXPECT_EQ(GetPixel(e.dc, x, 15), BACK) << "no text draws nothing";

    surface f(100, 30);
    draw_caption_focus(f.dc, u"Ab", r, 0, true);
    int dotted = 0;
    for (int x = at.left; x < at.right; x++) dotted += GetPixel(f.dc, x, at.top) == GetSysColor(COLOR_BTNTEXT);
    EXPECT_GT(dotted, 0);
    EXPECT_LT(dotted, at.right - at.left) << "dotted";
    EXPECT_EQ(GetPixel(f.dc, at.left - 1, at.top + 2), GetSysColor(COLOR_BTNFACE)) << "the old frame erased";
    draw_caption_focus(f.dc, u"Ab", r, 0, false);
    for (int x = at.left; x < at.right; x++) EXPECT_NE(GetPixel(f.dc, x, at.top), GetSysColor(COLOR_BTNTEXT));
}

TEST(OwnerDrawChecks, AGridCheckCellWithAnEdgeIsFilledFramedAndDrawsItsBoxInside) {
    gdi_cache_colours_changed();
    surface s(60, 21);
    draw_grid_check_cell(s.dc, RECT{0, 0, 60, 21}, true, false, false, false, u"On", 0, EDGE_PLINTH, 0, 0);
    EXPECT_EQ(GetPixel(s.dc, 0, 10), GetSysColor(COLOR_BTNHIGHLIGHT)) << "the Plinth's light side";
    EXPECT_EQ(GetPixel(s.dc, 59, 10), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(s.dc, 3, 10), GetSysColor(COLOR_BTNFACE)) << "filled";
    // the box inside the edge and the margin: at 1 + 4
    int top = 1 + 4 + (21 - 2 - 8 - CHECK_CELL) / 2;
    EXPECT_EQ(GetPixel(s.dc, 5, top + 5), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(s.dc, 5 + 5, top + 8), GetSysColor(COLOR_BTNTEXT)) << "ticked";
    // without an edge nothing outside the margin is touched
    surface t(60, 21);
    draw_grid_check_cell(t.dc, RECT{0, 0, 60, 21}, false, true, false, false, u"", 0, EDGE_NONE, 0, 0);
    EXPECT_EQ(GetPixel(t.dc, 1, 10), BACK);
    EXPECT_EQ(GetPixel(t.dc, 4 + 6, 4 + 6), GetSysColor(COLOR_WINDOW)) << "an empty radio button";
}

namespace {

// A check box window of the layer (no object behind it) painted into a
// surface of its client size.
struct CheckWindow : ::testing::Test {
    HWND host = 0;
    void SetUp() override {
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"CheckHost";
        RegisterClassW(&wc);
        host = CreateWindowExW(0, u"CheckHost", u"", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 300, 200, 0, 0, 0, nullptr);
        gdi_cache_colours_changed();
    }
    void TearDown() override { platform_windows_reset(); }
    HWND button(uint32_t style, const char16_t* text) {
        return CreateWindowExW(0, u"Button", text, WS_CHILD | WS_VISIBLE | style, 10, 10, 100, 21, host, 0, 0,
                               nullptr);
    }
};

}  // namespace

TEST_F(CheckWindow, AnOwnerDrawnCheckBoxPaintsItsBoxCaptionAndFocusByAction) {
    HWND b = button(BS_AUTOCHECKBOX, u"Ab");
    ASSERT_TRUE(b);
    SendMessageW(b, BM_SETCHECK, BST_CHECKED, 0);
    surface s(100, 21);
    RECT r{0, 0, 100, 21};
    RECT caption = button_text_rect(s.dc, u"Ab", r, CHECK_ALIGN_CENTRE);
    int box = caption.left - CHECK_BOX_ROOM, top = (21 - CHECK_CELL) / 2;
    // without an object and without BS_LEFTTEXT the box and caption are centred
    draw_check_button(s.dc, b, 1, 0, 0);
    EXPECT_EQ(GetPixel(s.dc, 0, 0), GetSysColor(COLOR_BTNFACE)) << "the background";
    EXPECT_EQ(GetPixel(s.dc, box + 5, top + 8), GetSysColor(COLOR_BTNTEXT)) << "ticked";
    EXPECT_EQ(GetPixel(s.dc, caption.left, caption.top + 4), GetSysColor(COLOR_BTNTEXT));
    // disabled: the inactive column and the grey caption
    draw_check_button(s.dc, b, 1, ODS_DISABLED, 0);
    EXPECT_EQ(GetPixel(s.dc, box + 5, top + 8), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(GetPixel(s.dc, box + 9, top + 10), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(s.dc, caption.left, caption.top + 4), GetSysColor(COLOR_GRAYTEXT));
    // the selection action redraws only the image
    SendMessageW(b, BM_SETCHECK, BST_UNCHECKED, 0);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    draw_check_button(s.dc, b, 2, 0, red);
    EXPECT_EQ(GetPixel(s.dc, box + 5, top + 8), GetSysColor(COLOR_WINDOW));
    EXPECT_EQ(GetPixel(s.dc, 0, 0), GetSysColor(COLOR_BTNFACE)) << "no fill";
    // the focus action: the dotted frame only
    draw_check_button(s.dc, b, 4, 0x10, red);
    EXPECT_EQ(GetPixel(s.dc, caption.left, caption.top), GetSysColor(COLOR_BTNTEXT));
    EXPECT_EQ(GetPixel(s.dc, 0, 0), GetSysColor(COLOR_BTNFACE));
    DeleteObject(red);

    // BS_LEFTTEXT puts the box at the right edge
    HWND left = button(BS_AUTOCHECKBOX | BS_LEFTTEXT, u"Ab");
    SendMessageW(left, BM_SETCHECK, BST_CHECKED, 0);
    surface t(100, 21);
    draw_check_button(t.dc, left, 1, 0, 0);
    EXPECT_EQ(GetPixel(t.dc, 100 - CHECK_CELL + 5, top + 8), GetSysColor(COLOR_BTNTEXT));
}

}  // namespace owner_draw_checks_test
