// The window styles controls are made with (WS_GROUP, ES_PASSWORD with the
// password character set after, Border, Justify), a Label's caption kept out
// of its window unless accessibility asks, and controls painted in their
// FCol and BCol through the form's WM_CTLCOLOR* answer.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/accessibility.h"
#include "../../gui/coords.h"
#include "../../gui/gui_model.h"
#include "../../platform/windows/controls.h"
#include "config.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_control_styles_test {

using window_test_support::give;
using window_test_support::window;

namespace {

// What test_config answers for the one setting these tests vary; nullptr means it is not set.
// Changing it does nothing until gui_high_accessibility_reset, because the first reading is kept.
const char16_t* accessibility_value = nullptr;
// Every other name reads as unset, so no setting held elsewhere can change a style under test.
const char16_t* test_config(const char16_t* name) {
    return std::u16string(name) == u"TavrelHighAccessibility" ? accessibility_value : nullptr;
}

pocket* ints(std::initializer_list<int64_t> xs) {
    pocket* p = pocket_alloc(ET_INT64, 1, xs.size());
    int64_t* d = static_cast<int64_t*>(pocket_data(p));
    for (int64_t x : xs) *d++ = x;
    return p;
}

// The window must have been made. The cast keeps the low 32 bits, which hold the style, and makes
// the comparisons with the unsigned masks plain.
uint32_t style(int n) { return uint32_t(GetWindowLongPtrW(window(n), GWL_STYLE)); }

struct GuiControlStyles : window_test_support::gui_test {
    int form = 0;
    config_value_fn saved = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        saved = config_value_hook;
        config_value_hook = test_config;
        accessibility_value = nullptr;
        // The kept reading may come from an earlier test, so it is dropped once the hook and value
        // are in place and before the form is made.
        gui_high_accessibility_reset();
        form = made(GC_FORM, 1);
    }
    void TearDown() override {
        // The windows go while the test's hook still answers. The reset comes after the hook is
        // put back, so that no reading taken through test_config outlives the test.
        gui_windows_reset();
        config_value_hook = saved;
        gui_high_accessibility_reset();
    }
    // Makes the record without its window, so that a test can store properties first and then see
    // them in the window's initial styles. Parent 0 means the fixture's form.
    int record(int cls, int parent = 0) { return gui_new_record(cls, parent ? parent : form, nullptr); }
    int made(int cls, int parent) {
        int n = gui_new_record(cls, parent, nullptr);
        gui_window_make(n);
        return n;
    }
    int made(int n) {
        gui_window_make(n);
        return n;
    }
};

TEST_F(GuiControlStyles, ControlsStartAGroupAndEveryEditCanHideItsText) {
    struct row {
        int cls;
        bool group;
    };
    for (row r : {row{GC_BUTTON, true}, row{GC_EDIT, true}, row{GC_LABEL, true}, row{GC_GROUP, true},
                  row{GC_STATIC, true}, row{GC_SUBFORM, false}})
        EXPECT_EQ((style(made(record(r.cls))) & WS_GROUP) != 0, r.group) << r.cls;
    int plain = made(record(GC_EDIT));
    EXPECT_TRUE(style(plain) & ES_PASSWORD);
    // Windows gives an edit created with ES_PASSWORD a mask character of its own, so 0 here shows
    // that it was taken away again. The character, not the style, decides whether text is hidden.
    EXPECT_EQ(SendMessageW(window(plain), EM_GETPASSWORDCHAR, 0, 0), 0) << "shows its text";
    int secret = record(GC_EDIT);
    give(secret, PX_PASSWORD, gui_text_value(u"*"));
    made(secret);
    EXPECT_EQ(SendMessageW(window(secret), EM_GETPASSWORDCHAR, 0, 0), u'*');
    // On a live window, storing the value is not enough by itself in these tests: gui_window_sync
    // follows to carry it to the control.
    give(plain, PX_PASSWORD, gui_text_value(u"#"));
    gui_window_sync(plain, PX_PASSWORD);
    EXPECT_EQ(SendMessageW(window(plain), EM_GETPASSWORDCHAR, 0, 0), u'#');
    give(plain, PX_PASSWORD, gui_text_value(u""));
    gui_window_sync(plain, PX_PASSWORD);
    EXPECT_EQ(SendMessageW(window(plain), EM_GETPASSWORDCHAR, 0, 0), 0);
}

TEST_F(GuiControlStyles, BorderAndJustifyByClass) {
    const int justify = gui_property_id(u"Justify");
    struct row {
        int cls;
        const char16_t* justify;
        uint32_t want, not_want;
    };
    // Every bit of want must be set and every bit of not_want clear; a null justify leaves the
    // property unstored. BS_CENTER is BS_LEFT and BS_RIGHT together (0x300 from 0x100 and 0x200),
    // so the Left row also rules out BS_RIGHT, or a centred button would pass. A Label's Center,
    // unlike Centre on the Edit and Button, sets no justification bit.
    const row rows[] = {
        {GC_BUTTON, nullptr, WS_BORDER, 0},
        {GC_SUBFORM, nullptr, 0, WS_BORDER},
        {GC_GROUP, nullptr, 0, WS_BORDER},
        {GC_STATIC, nullptr, 0, WS_BORDER},
        {GC_EDIT, nullptr, WS_BORDER, ES_MULTILINE},
        // right justification needs a multi-line control, and takes the border away
        {GC_EDIT, u"Right", ES_MULTILINE | ES_RIGHT, WS_BORDER},
        {GC_EDIT, u"Centre", ES_CENTER | WS_BORDER, ES_MULTILINE},
        {GC_LABEL, u"Right", SS_RIGHT, 0},
        {GC_LABEL, u"Center", 0, SS_RIGHT | SS_CENTER},
        {GC_BUTTON, u"Left", BS_LEFT, BS_RIGHT},
        {GC_BUTTON, u"Centre", BS_CENTER, 0},
    };
    for (const row& r : rows) {
        int n = record(r.cls);
        give(n, PX_BORDER, int_scalar_from_i64(1));
        if (r.justify) gui_other_store(n, justify, gui_text_value(r.justify));
        made(n);
        // Compared with the whole mask, since a test for non-zero would accept ES_MULTILINE
        // without ES_RIGHT.
        EXPECT_EQ(style(n) & r.want, r.want) << r.cls;
        EXPECT_EQ(style(n) & r.not_want, 0u) << r.cls;
    }
}

TEST_F(GuiControlStyles, ALabelsCaptionIsItsWindowTextOnlyForAccessibility) {
    int label = record(GC_LABEL);
    give(label, PX_CAPTION, gui_text_value(u"&Name"));
    made(label);
    EXPECT_EQ(GetWindowTextLengthW(window(label)), 0);
    give(label, PX_CAPTION, gui_text_value(u"Other"));
    gui_window_sync(label, PX_CAPTION);
    EXPECT_EQ(GetWindowTextLengthW(window(label)), 0);
    accessibility_value = u"1";
    EXPECT_EQ(gui_high_accessibility(), 0) << "read once and kept";
    gui_high_accessibility_reset();
    // A new label is needed, since the first one was made while the setting read as off.
    int read = record(GC_LABEL);
    give(read, PX_CAPTION, gui_text_value(u"Seen"));
    made(read);
    char16_t text[8] = {};
    GetWindowTextW(window(read), text, 8);
    EXPECT_EQ(std::u16string(text), u"Seen");
    accessibility_value = u"0";
    gui_high_accessibility_reset();
    EXPECT_EQ(gui_high_accessibility(), 0);
}

TEST_F(GuiControlStyles, ControlsPaintInTheirOwnColours) {
    int button = record(GC_BUTTON);
    give(button, PX_BCOL, ints({255, 0, 0}));
    give(button, PX_COORD, gui_text_value(u"Pixel"));
    // Posn is y, then x, so the three controls stand at 10, 40 and 70 down the form and none
    // covers the corner pixel read from another.
    give(button, PX_POSN, ints({10, 10}));
    give(button, PX_SIZE, ints({20, 40}));
    made(button);
    int edit = record(GC_EDIT);
    give(edit, PX_BCOL, ints({-16}));   // the button face, a system colour
    give(edit, PX_COORD, gui_text_value(u"Pixel"));
    give(edit, PX_POSN, ints({40, 10}));
    give(edit, PX_SIZE, ints({20, 40}));
    made(edit);
    int plain = record(GC_EDIT);
    give(plain, PX_COORD, gui_text_value(u"Pixel"));
    give(plain, PX_POSN, ints({70, 10}));
    give(plain, PX_SIZE, ints({20, 40}));
    made(plain);
    // GetPixel reads what has been drawn, so the form has to be visible and painted first.
    // SW_SHOWNA shows it without activating it, and UpdateWindow does not wait for a message loop.
    ShowWindow(window(form), SW_SHOWNA);
    UpdateWindow(window(form));
    struct row {
        int object;
        COLORREF want;
    };
    for (row r : {row{button, RGB(255, 0, 0)}, row{edit, GetSysColor(COLOR_BTNFACE)}, row{plain, GetSysColor(COLOR_WINDOW)}}) {
        HDC dc = GetDC(window(r.object));
        EXPECT_EQ(GetPixel(dc, 1, 1), r.want) << r.object;
        ReleaseDC(window(r.object), dc);
    }
    // a Static without a border answers no brush; other windows get the default
    int stat = made(record(GC_STATIC));
    HDC dc = GetDC(window(form));
    // Sent by hand with the form's own DC, since only the answer matters: 0 means that the form
    // supplies no brush.
    EXPECT_EQ(SendMessageW(window(form), WM_CTLCOLORSTATIC, WPARAM(dc), LPARAM(window(stat))), 0);
    EXPECT_EQ(SendMessageW(window(form), WM_CTLCOLORBTN, WPARAM(dc), LPARAM(window(form))), 0) << "no control";
    ReleaseDC(window(form), dc);
}

}  // namespace

}  // namespace gui_control_styles_test
