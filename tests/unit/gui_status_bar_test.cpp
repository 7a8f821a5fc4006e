// StatusBars paint their fields and grip: a caption then the text after it,
// nothing for a hidden field, the grip's diagonals only on a bar that can
// size a Sizeable form; lock-key fields follow the keys' toggles; a field
// edged None gets a thin frame, and the bar draws its graphical children and
// reports Expose as other windows do.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/coords.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/status_bar.h"
#include "../../gui/wndproc.h"
#include "../../platform/windows/winapi.h"
#include "heap.h"
#include "../../gui/coords.h"
#include "gui_script_support.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_status_bar_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;

namespace {

constexpr int COLOR_BTNSHADOW = 16, COLOR_BTNHIGHLIGHT = 20;

pocket* ints(std::initializer_list<int32_t> xs) {
    pocket* p = pocket_alloc(ET_INT32, 1, xs.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int32_t x : xs) *d++ = x;
    return p;
}

std::u16string text_of(int n) {
    word v = gui_value(n, REC_PROPS + PX_TEXT);
    char32_t buf[64];
    uint64_t k = v ? gui_text(v, buf, 64) : 0;
    return std::u16string(buf, buf + k);
}

void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

// A white memory surface the size of the bar, painted by fn.
struct surface {
    HDC dc;
    HBITMAP bits;
    HGDIOBJ old;
    surface(int w, int h) {
        dc = CreateCompatibleDC(0);
        bits = CreateCompatibleBitmap(dc, w, h);
        old = SelectObject(dc, bits);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, HBRUSH(GetStockObject(WHITE_BRUSH)));
    }
    ~surface() {
        SelectObject(dc, old);
        DeleteObject(bits);
        DeleteDC(dc);
    }
    // the columns holding a pixel of the colour
    std::vector<int> columns(COLORREF c, int w, int h) {
        std::vector<int> cols;
        for (int x = 0; x < w; x++)
            for (int y = 0; y < h; y++)
                if (GetPixel(dc, x, y) == c) {
                    cols.push_back(x);
                    break;
                }
        return cols;
    }
};

struct GuiStatusBar : window_test_support::gui_test {
    int form = 0, bar = 0;
    void SetUp() override {
        gui_test::SetUp();
        form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
        bar = pixel_object(37, form, 170, 0, 30, 300);
    }
    void TearDown() override { gui_windows_reset(); }
};

}  // namespace

TEST_F(GuiStatusBar, TheTextFollowsTheCaptionAndAHiddenFieldDrawsNothing) {
    int f = gui_new_record(38, bar, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(3, 10));
    give(f, PX_SIZE, pair(20, 150));
    give(f, PX_CAPTION, gui_text_value(u"AB"));
    give(f, PX_TEXT, gui_text_value(u"CD"));
    give(f, PX_FCOL, ints({255, 0, 0}));
    give(f, PX_BORDER, ints({0}));
    gui_window_make(f);
    int caption = statusfield_caption_width(f);
    ASSERT_GT(caption, 0);
    surface s(300, 30);
    statusfield_paint(f, s.dc);
    std::vector<int> red = s.columns(RGB(255, 0, 0), 300, 30);
    ASSERT_FALSE(red.empty());
    int start = 10 + 2;   // the field's left edge, less its inset
    EXPECT_GE(red.front(), start);
    EXPECT_LT(red.front(), start + caption);
    EXPECT_GE(red.back(), start + caption) << "the text comes after the caption";
    EXPECT_LT(red.back(), start + 2 * caption + 1);

    give(f, PX_VISIBLE, ints({0}));
    surface hidden(300, 30);
    EXPECT_EQ(statusfield_paint(f, hidden.dc), 1);
    EXPECT_TRUE(hidden.columns(RGB(255, 0, 0), 300, 30).empty());
    EXPECT_EQ(heap_check_guarded(), 0);
}

// A size given the other way round still leaves the field its rectangle:
// it is drawn there, not taken for a hidden field.
TEST_F(GuiStatusBar, AFieldWhoseRectangleRunsBackwardsIsStillDrawn) {
    int f = gui_new_record(38, bar, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(23, 160));
    give(f, PX_SIZE, pair(-20, -150));
    give(f, PX_TEXT, gui_text_value(u"CD"));
    give(f, PX_FCOL, ints({255, 0, 0}));
    give(f, PX_BORDER, ints({0}));
    gui_window_make(f);
    RECT r;
    ASSERT_TRUE(statusfield_rect(f, &r));
    EXPECT_EQ(r.right - r.left, 150);
    EXPECT_EQ(r.bottom - r.top, 20);
    surface s(400, 50);
    statusfield_paint(f, s.dc);
    std::vector<int> red = s.columns(RGB(255, 0, 0), 400, 50);
    ASSERT_FALSE(red.empty()) << "drawn, not taken for hidden";
    EXPECT_GE(red.front(), r.left);
    EXPECT_LT(red.back(), r.right);
}

TEST_F(GuiStatusBar, TheGripIsDrawnOnlyWhereItCanSizeTheForm) {
    ASSERT_TRUE(statusbar_has_grip(bar));
    surface s(300, 30);
    statusbar_size_grip(s.dc, bar);
    // the diagonals' bottom row: highlight at 12, shadow at 11 and 10, face at 9
    EXPECT_EQ(GetPixel(s.dc, 300 - 11, 29), GetSysColor(COLOR_BTNHIGHLIGHT));
    EXPECT_EQ(GetPixel(s.dc, 300 - 10, 29), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(s.dc, 300 - 9, 29), GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(GetPixel(s.dc, 300 - 8, 29), GetSysColor(COLOR_BTNFACE));
    EXPECT_EQ(GetPixel(s.dc, 300 - 14, 29), RGB(255, 255, 255));

    // too low a bar, a form that cannot be sized: none
    int low = pixel_object(37, form, 0, 0, 14, 300);
    EXPECT_FALSE(statusbar_has_grip(low));
    give(form, PX_SIZEABLE, ints({0}));
    EXPECT_FALSE(statusbar_has_grip(bar));
    surface none(300, 30);
    statusbar_size_grip(none.dc, bar);
    EXPECT_EQ(GetPixel(none.dc, 300 - 11, 29), RGB(255, 255, 255));
}

TEST_F(GuiStatusBar, LockKeyFieldsFollowTheToggles) {
    // a press below toggles the key only when it is not held already
    if (GetKeyState(VK_CAPITAL) < 0) platform_inject_key(VK_CAPITAL, false);
    pump();
    int caps = gui_new_record(38, bar, nullptr);
    give(caps, PX_STYLE, gui_text_value(u"CapsLock"));
    refresh_key_fields(true);
    bool on = GetKeyState(VK_CAPITAL) & 1;
    gui_window_make(caps);
    EXPECT_EQ(text_of(caps), on ? u"C" : u"");
    platform_inject_key(VK_CAPITAL, true);
    platform_inject_key(VK_CAPITAL, false);
    pump();
    refresh_key_fields(false);
    EXPECT_EQ(text_of(caps), on ? u"" : u"C");
    // unchanged keys are not written again
    give(caps, PX_TEXT, gui_text_value(u"x"));
    refresh_key_fields(false);
    EXPECT_EQ(text_of(caps), u"x");
    refresh_key_fields(true);
    EXPECT_EQ(text_of(caps), on ? u"" : u"C");
}

namespace {
std::vector<gui_raised_event> exposed;
int note_expose(const gui_raised_event& e) {
    if (e.event == WE_EXPOSE) exposed.push_back(e);
    return 0;
}
}  // namespace

TEST(GuiStatusBarWindow, ItsPaintFramesANoneFieldDrawsItsGraphicsAndReportsExpose) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 300)",
        U"'F.SB'⎕WC'StatusBar'",
        U"'F.SB.A'⎕WC'StatusField'('Posn' 3 10)('Size' 18 100)('EdgeStyle' 'None')",
        U"'F.SB.B'⎕WC'StatusField'('Posn' 3 130)('Size' 18 50)('Border' 0)",
        U"'F.SB.R'⎕WC'Rect'(2 200)(10 20)('FillCol' 255 0 0)('FStyle' 0)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int bar = gui_script_support::object(u"F.SB");
        HWND w = HWND(gui_window_handle(bar));
        if (!w) return std::string("no bar window");
        auto saved = gui_raise_event;
        gui_raise_event = note_expose;
        exposed.clear();
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
        gui_raise_event = saved;
        RECT c;
        GetClientRect(w, &c);
        std::string out;
        for (auto& e : exposed)
            if (e.object == bar)
                out += "Expose " + std::to_string(e.args[0]) + " " + std::to_string(e.args[1]) + " " +
                       std::to_string(e.args[2]) + " " + std::to_string(e.args[3]) + "; ";
        out += "client " + std::to_string(c.bottom) + " " + std::to_string(c.right) + "; ";
        HDC dc = GetDC(w);
        COLORREF frame = GetSysColor(6);
        out += std::string(GetPixel(dc, 10, 12) == frame ? "framed" : "not framed") + ", ";
        out += std::string(GetPixel(dc, 130, 12) == frame || GetPixel(dc, 129, 12) == frame ? "edged" : "bare") + ", ";
        out += GetPixel(dc, 210, 7) == RGB(255, 0, 0) ? "red" : "not red";
        ReleaseDC(w, dc);
        return out;
    });
    EXPECT_NE(got.find("Expose 0 0 "), std::string::npos) << got;
    EXPECT_NE(got.find("framed, bare, red"), std::string::npos) << got;
    size_t at = got.find("client ");
    ASSERT_NE(at, std::string::npos) << got;
    int h = 0, wd = 0;
    sscanf(got.c_str() + at, "client %d %d", &h, &wd);
    EXPECT_NE(got.find("Expose 0 0 " + std::to_string(h) + " " + std::to_string(wd) + ";"), std::string::npos) << got;
}

// The bar's erase gives each visible field with a BCol or a Picture its own
// background and the rest the bar's; a hidden field's area is the bar's; a
// system colour is read from its complemented index. Graphics stay out of
// the visible fields, and the window named under key 36 is invalidated.
TEST(GuiStatusBarWindow, FieldsGetTheirOwnBackgroundsAndGraphicsKeepOutOfThem) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 200 300)",
        U"'O'⎕WC'Form'('Coord' 'Pixel')('Size' 50 50)",
        U"'P'⎕WC'Bitmap'('CBits'(4 4⍴65280))",
        U"'F.SB'⎕WC'StatusBar'('BCol' 0 0 255)",
        U"'F.SB.A'⎕WC'StatusField'('Posn' 3 10)('Size' 18 60)('BCol' 255 255 0)('Border' 0)",
        U"'F.SB.H'⎕WC'StatusField'('Posn' 3 80)('Size' 18 30)('BCol' 255 0 255)('Border' 0)('Visible' 0)",
        U"'F.SB.S'⎕WC'StatusField'('Posn' 3 120)('Size' 18 30)('BCol' ¯9)('Border' 0)",
        U"'F.SB.P'⎕WC'StatusField'('Posn' 3 160)('Size' 18 30)('Border' 0)",
        U"'F.SB.R'⎕WC'Rect'(2 40)(10 60)('FillCol' 255 0 0)('FStyle' 0)('LStyle' 5)",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        int bar = gui_script_support::object(u"F.SB");
        HWND w = HWND(gui_window_handle(bar));
        HWND other = HWND(gui_window_handle(gui_script_support::object(u"O")));
        if (!w || !other) return std::string("no windows");
        platform_set_sys_color(8, RGB(1, 2, 3));   // ¯9 complemented
        // the field's Picture, tiled
        int pf = gui_script_support::object(u"F.SB.P");
        pocket* pic = test_support::nest({gui_text_value(u"P"), ints({1})});
        gui_other_store(pf, gui_property_id(u"Picture"), pic);
        hwnd_slot_set(w, HWD_AFTER_PAINT, uintptr_t(other), nullptr);
        UpdateWindow(other);
        RECT u;
        std::string out = GetUpdateRect(other, &u, 0) ? "dirty before; " : "";
        InvalidateRect(w, nullptr, 1);
        UpdateWindow(w);
        out += GetUpdateRect(other, &u, 0) ? "invalidated; " : "left; ";
        hwnd_slot_remove(w, HWD_AFTER_PAINT);
        HDC dc = GetDC(w);
        auto at = [&](int x, int y) {
            COLORREF c = GetPixel(dc, x, y);
            char b[16];
            snprintf(b, sizeof b, "%d,%d,%d", int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
            return std::string(b);
        };
        // bar, field A (under the Rect), the Rect beside A, hidden H, system S, picture P
        out += "bar " + at(5, 20) + "; A " + at(45, 8) + "; rect " + at(85, 4) + "; H " + at(90, 15) + "; S " +
               at(130, 12) + "; P " + at(170, 12);
        ReleaseDC(w, dc);
        return out;
    });
    EXPECT_EQ(got, "invalidated; bar 0,0,255; A 255,255,0; rect 255,0,0; H 0,0,255; S 1,2,3; P 0,255,0") << got;
}

}  // namespace gui_status_bar_test
