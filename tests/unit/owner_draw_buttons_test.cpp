// Owner-drawn Button faces and Group frames in the drawing call log: small
// buttons painted straight, larger ones through a memory bitmap, a pressed
// face moved, a disabled caption embossed, the focus rectangle, and a Group
// without a caption drawing neither caption nor frame.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/gui_model.h"
#include "../../gui/owner_draw_buttons.h"
#include "../../platform/windows/controls.h"
#include "test_support.h"
#include "window_test_support.h"

namespace owner_draw_buttons_test {

using window_test_support::Canvas;
using window_test_support::give;
using window_test_support::pixel_object;

namespace {

// Gives each test a form as parent and an empty call log. The form is made before the log is
// enabled and cleared, so its own drawing does not count.
struct OwnerDrawButtons : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        gdi_call_log_enable(true);
        gdi_call_log_clear();
    }
    void TearDown() override {
        gdi_call_log_clear();
        gui_windows_reset();
    }
    // Makes a button at 10, 10 on the form and returns its record number. Sizes go height first,
    // as in the pairs given to the properties. The properties are set before gui_window_make, so
    // the window is made with them. A null caption leaves that property unset.
    int button(double h, double w, const char16_t* caption = nullptr) {
        int n = gui_new_record(GC_BUTTON, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, window_test_support::pair(10, 10));
        give(n, PX_SIZE, window_test_support::pair(h, w));
        if (caption) give(n, PX_CAPTION, gui_text_value(caption));
        gui_window_make(n);
        return n;
    }
    // Counts the logged calls that begin with the prefix; rfind from position 0 can match only at
    // the start. The prefixes end in an opening parenthesis, so a longer function name with the
    // same beginning is not counted.
    int calls(const char* prefix) {
        int k = 0;
        for (const std::string& c : gdi_call_log()) k += c.rfind(prefix, 0) == 0;
        return k;
    }
    // Picks calls as the counter above does, but keeps their text and order, so that arguments can
    // be compared.
    std::vector<std::string> starting(const char* prefix) {
        std::vector<std::string> out;
        for (const std::string& c : gdi_call_log())
            if (c.rfind(prefix, 0) == 0) out.push_back(c);
        return out;
    }
};

// The first dark pixel's place inside the frames of a picture read back.
std::pair<int, int> first_dark(Canvas& c) {
    // Rows are searched from the top, each from the left, for pure black. Four pixels are left out
    // at every edge to keep the frame from being found. The result is x then y, or -1, -1 when
    // nothing is black.
    for (int y = 4; y < c.h - 4; y++)
        for (int x = 4; x < c.w - 4; x++)
            if (GetPixel(c.dc, x, y) == RGB(0, 0, 0)) return {x, y};
    return {-1, -1};
}

}  // namespace

TEST_F(OwnerDrawButtons, ASmallButtonIsPaintedStraightALargerOneThroughAMemoryBitmap) {
    struct {
        double h, w;
        int blits;
    } cases[] = {{32, 32, 0}, {20, 33, 1}, {33, 20, 1}};
    for (const auto& c : cases) {
        int n = button(c.h, c.w);
        Canvas canvas(60, 60);
        // Cleared after the button and the canvas are made, so the counts cover the painting
        // alone.
        gdi_call_log_clear();
        EXPECT_EQ(button_paint_face(canvas.dc, 1, n), 1);
        EXPECT_EQ(calls("BitBlt("), c.blits) << c.h << "x" << c.w;
        EXPECT_EQ(calls("CreateCompatibleDC("), c.blits);
    }
}

TEST_F(OwnerDrawButtons, APressedFaceMovesItsContentTwoRightAndThreeDown) {
    int n = button(40, 60, u"X");
    // Canvas takes the width first, the button helper the height first.
    Canvas up(60, 40), down(60, 40);
    button_paint_face(up.dc, 1, n);
    give(n, PX_STATE, test_support::int_scalar(1));   // held down
    button_paint_face(down.dc, 2, n);
    // the caption is the only dark ink inside the frame
    auto a = first_dark(up), b = first_dark(down);
    // Stops here if the raised face shows no caption, since the differences below would then mean
    // nothing.
    ASSERT_GE(a.first, 0);
    EXPECT_EQ(b.first - a.first, 2);
    EXPECT_EQ(b.second - a.second, 3);
}

TEST_F(OwnerDrawButtons, ADisabledCaptionIsEmbossedAndTheFocusShowsARectangle) {
    int n = button(20, 40, u"Go");
    HWND w = window_test_support::window(n);
    Canvas c(40, 20);
    gdi_call_log_clear();
    button_paint_face(c.dc, 1, n);
    // An enabled caption is drawn once, and without the focus there is no rectangle.
    EXPECT_EQ(calls("DrawText("), 1);
    EXPECT_EQ(calls("Rectangle("), 0);
    EnableWindow(w, 0);
    gdi_call_log_clear();
    button_paint_face(c.dc, 3, n);
    std::vector<std::string> texts = starting("DrawText(");
    // The size must be asserted before the two texts are indexed.
    ASSERT_EQ(texts.size(), 2u) << "once lit, once grey";
    EXPECT_NE(texts[0], texts[1]) << "the lit copy stands one pixel right and down";
    // A disabled window cannot take the keyboard focus, so it is enabled again first.
    EnableWindow(w, 1);
    SetFocus(w);
    ASSERT_EQ(GetFocus(), w);
    gdi_call_log_clear();
    button_paint_face(c.dc, 1, n);
    // The rectangle lies one pixel inside the 40 by 20 face: 1, 1 to 40 - 1, 20 - 1.
    EXPECT_EQ(starting("Rectangle("), std::vector<std::string>{"Rectangle(1,1,39,19)"});
}

TEST_F(OwnerDrawButtons, ABtnPixEntryThatIsNoBitmapOnlyFillsTheFace) {
    int n = button(20, 40);
    // The property's number is found by its name, once, and stays -1 if no name matches.
    static const int btnpix = [] {
        for (int id = 0; id < GUI_PROPERTY_IDS; id++)
            if (std::u16string(gui_property_names[id]) == u"BtnPix") return id;
        return -1;
    }();
    ASSERT_GE(btnpix, 0);
    // The number 0 is no bitmap, yet having the property set is enough to make the button
    // owner-drawn.
    gui_other_store(n, btnpix, test_support::int_scalar(0));
    EXPECT_TRUE(button_owner_drawn(n));
    Canvas c(40, 20);
    gdi_call_log_clear();
    // The result is 0 although the face was filled, so a 0 does not mean that the canvas is
    // untouched.
    EXPECT_EQ(button_paint_face(c.dc, 1, n), 0);
    EXPECT_EQ(starting("FillRect("), std::vector<std::string>{"FillRect(0,0,40,20)"});
}

TEST_F(OwnerDrawButtons, AGroupWithoutACaptionDrawsNoCaptionAndNoFrame) {
    int g = pixel_object(GC_GROUP, form, 50, 10, 60, 100);
    Canvas c(100, 60);
    gdi_call_log_clear();
    group_paint(g, c.dc, nullptr);
    EXPECT_EQ(calls("DrawText("), 0);
    EXPECT_EQ(calls("LineTo("), 0);
    give(g, PX_CAPTION, gui_text_value(u"Options"));
    // The caption is set both as the property and as the window's text, so the two agree when the
    // group is painted.
    SetWindowTextW(window_test_support::window(g), u"Options");
    gdi_call_log_clear();
    group_paint(g, c.dc, nullptr);
    EXPECT_GE(calls("DrawText("), 1);
    EXPECT_GT(calls("LineTo("), 0) << "the frame stands below the caption";
    // with a target only the frame is drawn, in the parent's coordinates
    gdi_call_log_clear();
    // The group stands at 50 down and 10 across, 60 high and 100 wide, so in the parent it reaches
    // from 10, 50 to 110, 110.
    RECT in_parent{10, 50, 110, 110};
    group_paint(g, c.dc, &in_parent);
    EXPECT_EQ(calls("DrawText("), 1) << "the caption is measured, not drawn";
    EXPECT_GT(calls("LineTo("), 0);
}

TEST_F(OwnerDrawButtons, AGroupPaintsItsPictureButtonsThroughOneBufferOfTheClip) {
    int g = pixel_object(GC_GROUP, form, 10, 10, 100, 200);
    static const int btnpix = [] {
        for (int id = 0; id < GUI_PROPERTY_IDS; id++)
            if (std::u16string(gui_property_names[id]) == u"BtnPix") return id;
        return -1;
    }();
    auto picture_button = [&](int y, int x) {
        int n = pixel_object(GC_BUTTON, g, y, x, 20, 30);
        gui_other_store(n, btnpix, test_support::int_scalar(0));
        return n;
    };
    // The clip used below is 100 wide and 60 high. The third button starts at 70 down and 150
    // across, so it lies wholly outside.
    int inside = picture_button(10, 10), hidden = picture_button(10, 50), outside = picture_button(70, 150);
    int plain = pixel_object(GC_BUTTON, g, 40, 10, 20, 30);   // no picture: paints itself
    ShowWindow(window_test_support::window(hidden), SW_HIDE);
    // A pending update is given to these three, so that the checks at the end can tell which of
    // them the group's painting validated.
    for (int n : {inside, outside, plain}) InvalidateRect(window_test_support::window(n), nullptr, 1);
    Canvas c(200, 100);
    gdi_call_log_clear();
    EXPECT_EQ(group_paint_buttons(c.dc, g, RECT{0, 0, 100, 60}), 1);
    // the group's background and the one picture button inside the clip, then one copy
    EXPECT_EQ(calls("FillRect("), 2);
    EXPECT_EQ(calls("BitBlt("), 1);
    EXPECT_EQ(calls("CreateCompatibleDC("), 1);
    RECT r;
    // GetUpdateRect returns zero when the window has nothing left to repaint.
    EXPECT_EQ(GetUpdateRect(window_test_support::window(inside), &r, 0), 0) << "painted: validated";
    EXPECT_EQ(GetUpdateRect(window_test_support::window(outside), &r, 0), 0) << "outside the clip: validated too";
    EXPECT_NE(GetUpdateRect(window_test_support::window(plain), &r, 0), 0) << "a button without a picture paints itself";
}

}  // namespace owner_draw_buttons_test
