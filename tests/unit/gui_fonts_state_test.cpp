// Fonts of the drawing layer as the GUI reads them back (face chosen, pitch,
// metrics, the installed faces), the font windows keep, and the window state
// of OnTop and of AlphaBlend and MaskCol.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../gui/gui_state.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"

namespace gui_fonts_state_test {

namespace {

// Checks the drawing layer's fonts and the window state built on them from outside, by making
// fonts and windows and asking the system calls for what they hold. The font tests select a font
// into a memory device context, read its face or metrics, and put the old object back before the
// context is deleted. The window tests share a fixture with two overlapping top-level windows and
// two sibling buttons in the first, so that both topmost state and stacking order can be read
// back. Rows of a table run in order, and in the layered-window test on the same window, so a
// later row also shows that an earlier state is replaced.
std::u16string face_of(HFONT f) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, f);
    char16_t face[64];
    int n = GetTextFaceW(dc, 64, face);
    SelectObject(dc, old);
    DeleteDC(dc);
    return std::u16string(face, size_t(n));
}

// The metrics belong to the font selected in the context, so the font is selected for the call and
// deselected again; a font must not be deleted while a context still holds it.
TEXTMETRICW metrics_of(HFONT f) {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, f);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc, &tm);
    SelectObject(dc, old);
    DeleteDC(dc);
    return tm;
}

// Italic is set for every font made here, which the metrics check relies on. The structure starts
// zeroed, so the copied face name is ended by the zeros after it; a name must be shorter than the
// lfFaceName array.
LOGFONTW logfont(const char16_t* face, int height, uint8_t pitch, int weight = FW_NORMAL, uint8_t charset = DEFAULT_CHARSET) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfPitchAndFamily = pitch;
    lf.lfCharSet = charset;
    lf.lfItalic = 1;
    for (int i = 0; face[i]; i++) lf.lfFaceName[i] = face[i];
    return lf;
}

TEST(LayerFonts, FacesAreChosenAndReadBackAsMade) {
    // The first five fields are the request; face, cell_height, fixed and charset_made are what
    // the font must report. The two can differ: an unknown face with a fixed pitch gives Tavrel
    // Mono, and height 0 gives 16.
    struct row {
        const char16_t* asked;
        int height;
        uint8_t pitch, charset;
        const char16_t* face;
        int cell_height;
        bool fixed;
        int charset_made;
    };
    const row rows[] = {
        {u"tavrel mono", 20, VARIABLE_PITCH, DEFAULT_CHARSET, u"Tavrel Mono", 20, true, ANSI_CHARSET},   // the face decides
        {u"Tavrel Serif", -14, DEFAULT_PITCH, 2, u"Tavrel Serif", 14, false, 2},
        {u"No Such Face", 0, FIXED_PITCH, DEFAULT_CHARSET, u"Tavrel Mono", 16, true, ANSI_CHARSET},     // by pitch
        {u"", 12, VARIABLE_PITCH, DEFAULT_CHARSET, u"Tavrel Sans", 12, false, ANSI_CHARSET},
    };
    for (const row& r : rows) {
        LOGFONTW lf = logfont(r.asked, r.height, r.pitch, FW_BOLD, r.charset);
        HFONT f = CreateFontIndirectW(&lf);
        ASSERT_NE(f, 0u);
        EXPECT_EQ(face_of(f), r.face) << int(r.height);
        TEXTMETRICW tm = metrics_of(f);
        EXPECT_EQ(tm.tmHeight, r.cell_height);
        // Average width is half the cell height, rounded up: 20 gives 10 and 14 gives 7.
        EXPECT_EQ(tm.tmAveCharWidth, (r.cell_height + 1) / 2);
        // the pitch bit is set for a variable-pitch font
        EXPECT_EQ((tm.tmPitchAndFamily & TMPF_FIXED_PITCH) == 0, r.fixed) << int(r.height);
        EXPECT_EQ(tm.tmCharSet, r.charset_made);
        EXPECT_EQ(tm.tmWeight, FW_BOLD);
        EXPECT_EQ(tm.tmItalic, 1);
        LOGFONTW back{};
        EXPECT_EQ(GetObjectW(f, sizeof back, &back), int(sizeof back));
        // GetObjectW gives back the request, not the choice: height stays -14 or 0, and the face
        // stays as it was spelled, "No Such Face" included, while GetTextFaceW names the face
        // chosen.
        EXPECT_EQ(back.lfHeight, r.height);
        EXPECT_EQ(std::u16string(back.lfFaceName), std::u16string(r.asked));
        DeleteObject(f);
    }
    // the stock GUI font is the 16-high default face
    HFONT stock = HFONT(GetStockObject(DEFAULT_GUI_FONT));
    EXPECT_EQ(face_of(stock), u"Tavrel Sans");
    EXPECT_EQ(metrics_of(stock).tmHeight, 16);
}

TEST(LayerFonts, EnumerationListsEveryInstalledFaceOrTheOneNamed) {
    std::vector<std::u16string> seen;
    // The callback is a plain function pointer, so the lambda captures nothing and the vector's
    // address travels in the data argument. Returning 1 asks for the next face.
    auto collect = [](const LOGFONTW* lf, const TEXTMETRICW*, uint32_t, intptr_t data) -> int {
        reinterpret_cast<std::vector<std::u16string>*>(data)->push_back(lf->lfFaceName);
        return 1;
    };
    HDC dc = CreateCompatibleDC(0);
    EXPECT_EQ(EnumFontsW(dc, nullptr, collect, reinterpret_cast<intptr_t>(&seen)), 1);
    EXPECT_EQ(seen, (std::vector<std::u16string>{u"Tavrel Sans", u"Tavrel Mono", u"Tavrel Serif"}));
    seen.clear();
    // The name is matched without regard to case, and the face comes back in its installed
    // spelling.
    EnumFontsW(dc, u"TAVREL MONO", collect, reinterpret_cast<intptr_t>(&seen));
    EXPECT_EQ(seen, std::vector<std::u16string>{u"Tavrel Mono"});
    seen.clear();
    // With no match the callback does not run, and the result is still 1, so a result of 1 alone
    // does not show that a face was found.
    EXPECT_EQ(EnumFontsW(dc, u"Missing", collect, reinterpret_cast<intptr_t>(&seen)), 1);
    EXPECT_TRUE(seen.empty());
    // an answer of 0 stops the enumeration and is the result
    int calls = 0;
    auto stop = [](const LOGFONTW*, const TEXTMETRICW*, uint32_t, intptr_t data) -> int {
        ++*reinterpret_cast<int*>(data);
        return 0;
    };
    EXPECT_EQ(EnumFontsW(dc, nullptr, stop, reinterpret_cast<intptr_t>(&calls)), 0);
    EXPECT_EQ(calls, 1);
    DeleteDC(dc);
}

struct WindowStateTest : ::testing::Test {
    HWND form = 0, other = 0, a = 0, b = 0;
    void SetUp() override {
        // Starting from a clean window layer keeps windows of other tests out of the stacking
        // order that these tests read.
        platform_windows_reset();
        WNDCLASSW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"StateTestForm";
        RegisterClassW(&wc);
        form = CreateWindowExW(0, u"StateTestForm", u"F", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0, nullptr);
        other = CreateWindowExW(0, u"StateTestForm", u"G", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 300, 200, 0, 0, 0, nullptr);
        // The first button made is the topmost child, so GW_CHILD of the form gives a until
        // something raises b.
        a = CreateWindowExW(0, u"Button", u"A", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, form, 1, 0, nullptr);
        b = CreateWindowExW(0, u"Button", u"B", WS_CHILD | WS_VISIBLE, 0, 30, 50, 20, form, 2, 0, nullptr);
    }
    void TearDown() override { platform_windows_reset(); }
    uint32_t ex(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)); }
};

TEST_F(WindowStateTest, AlphaAndMaskColourMakeTheWindowLayered) {
    struct row {
        int kind;
        COLORREF colour;
        int alpha;
        bool layered;
        uint32_t flags;
        COLORREF key;
        uint8_t alpha_made;
    };
    const row rows[] = {
        {0, 0, 128, true, LWA_ALPHA, 0, 128},
        {1, RGB(1, 2, 3), 256, true, LWA_COLORKEY, RGB(1, 2, 3), 255},
        {1, RGB(9, 9, 9), 0, true, LWA_COLORKEY | LWA_ALPHA, RGB(9, 9, 9), 0},
        {2, RGB(9, 9, 9), 300, true, LWA_COLORKEY, 0, 255},   // kind 2 keys the colour 0
        {0, 0, 256, false, 0, 0, 0},                         // nothing counts: no longer layered
    };
    for (const row& r : rows) {
        // An alpha of 0 to 255 counts, while 256 and 300 leave LWA_ALPHA off. Kinds 1 and 2 add a
        // colour key, kind 2 ignoring the colour passed. With neither, the layered style itself
        // goes.
        apply_layered_attributes(form, r.kind, r.colour, r.alpha);
        EXPECT_EQ((ex(form) & WS_EX_LAYERED) != 0, r.layered) << r.alpha;
        COLORREF key = 0;
        uint8_t alpha = 0;
        uint32_t flags = 0;
        int got = GetLayeredWindowAttributes(form, &key, &alpha, &flags);
        EXPECT_EQ(got != 0, r.layered);
        // A window that is not layered has no attributes to compare; the call has already been
        // checked to answer 0.
        if (!r.layered) continue;
        EXPECT_EQ(flags, r.flags) << r.alpha;
        // Key and alpha have a meaning only when their flag is set, so each is compared under its
        // flag.
        if (flags & LWA_COLORKEY) EXPECT_EQ(key, r.key);
        if (flags & LWA_ALPHA) EXPECT_EQ(alpha, r.alpha_made);
    }
}

TEST_F(WindowStateTest, OnTopMarksFormsAndRaisesChildren) {
    // The second argument tells a form from a child, the third is the OnTop value. A form gets or
    // loses the topmost style; a child is moved among its siblings.
    apply_on_top(form, true, true);
    EXPECT_TRUE(ex(form) & WS_EX_TOPMOST);
    // a window brought to the top stays behind the topmost one
    SetWindowPos(other, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(GetWindow(GetDesktopWindow(), GW_CHILD), form);
    apply_on_top(form, true, false);
    EXPECT_FALSE(ex(form) & WS_EX_TOPMOST);
    // a child goes to the top for 1 and stays where it is for 0
    EXPECT_EQ(GetWindow(form, GW_CHILD), a);
    apply_on_top(b, false, true);
    EXPECT_EQ(GetWindow(form, GW_CHILD), b);
    // Here b lies on top, and a value of 0 neither raises a nor lowers b.
    apply_on_top(a, false, false);
    EXPECT_EQ(GetWindow(form, GW_CHILD), b);
    // Raising b changed its place among the children without giving it the topmost style.
    EXPECT_FALSE(ex(b) & WS_EX_TOPMOST);
}

TEST_F(WindowStateTest, WindowsKeepTheFontTheyAreGiven) {
    HFONT f = CreateFontW(20, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tavrel Mono");
    for (HWND w : {form, a}) {
        // A new window answers 0 until it is given a font; afterwards it answers the same handle.
        // Both a form and a system button are tried.
        EXPECT_EQ(SendMessageW(w, WM_GETFONT, 0, 0), 0);
        SendMessageW(w, WM_SETFONT, WPARAM(f), 0);
        EXPECT_EQ(HFONT(SendMessageW(w, WM_GETFONT, 0, 0)), f);
    }
    DestroyWindow(a);
    DeleteObject(f);
}

}  // namespace

}  // namespace gui_fonts_state_test
