// Owner-drawn check boxes and radio buttons: the caption's place by
// alignment, the check image's cell by state and where it stands, the
// embossed grey caption of a disabled one, the focus frame drawn and
// erased, and all of it following a change of the system colours.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/owner_draw.h"
#include "../../gui/owner_draw_checks.h"
#include "../../platform/gdi/gdi_shapes.h"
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

}  // namespace owner_draw_checks_test
