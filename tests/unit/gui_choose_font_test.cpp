// ChooseFont's default processing with the font dialog answering by script:
// the chosen font reaches the object when asked, and a cancel changes nothing.
#include <gtest/gtest.h>
#include <string>

#include "../../gui/gui_fonts.h"
#include "../../gui/gui_model.h"
#include "../../platform/dialogs/font_dialog.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_choose_font_test {

namespace {

using test_support::fresh_workspace;
using test_support::item;
using test_support::nest;

// The structure starts zeroed, so the copied name is already terminated. The name must be at most
// 31 characters, as lfFaceName holds 32 with the null.
LOGFONTW face(const char16_t* name, int weight, bool italic) {
    LOGFONTW lf{};
    lf.lfWeight = weight;
    lf.lfItalic = italic ? 1 : 0;
    for (int i = 0; name[i]; i++) lf.lfFaceName[i] = name[i];
    return lf;
}

// ⎕NQ's message: (object 'ChooseFont' printer apply)
pocket* message(bool apply) {
    // The last item is the apply flag: with 0 the choice is only reported, with 1 it is also
    // installed in the object.
    return nest({gui_text_value(u"F"), gui_text_value(u"ChooseFont"), int_scalar_from_i64(0), int_scalar_from_i64(apply)});
}

std::u16string text_of(pocket* p) {
    char32_t t[64];
    // The buffer limits the text to 64 characters, and each is narrowed to one UTF-16 unit, which
    // is enough for the plain face names used here.
    uint64_t n = gui_text(as_word(p), t, 64);
    std::u16string s;
    for (uint64_t i = 0; i < n; i++) s.push_back(char16_t(t[i]));
    return s;
}

// Reads the first element only, so it suits scalars and the one-number items of a font value.
int64_t number(pocket* p) { return int64_t(test_support::values(p)[0]); }

struct ChooseFont : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        // The fonts and the dialog's script and transcript are shared by all tests, so they are
        // cleared on both sides of each one.
        gui_fonts_reset();
        font_dialog_reset();
        form = gui_new_record(GC_FORM, 1, nullptr);
    }
    void TearDown() override {
        font_dialog_reset();
        gui_fonts_reset();
    }
};

TEST_F(ChooseFont, TheChoiceIsGivenAndInstalledOnlyWhenAsked) {
    // The size is in tenths of a point, so 120 is 12 points. A script answers one dialog: it is
    // set again before the second call, and the third call, left without one, counts as cancelled.
    font_dialog_script(face(u"Tavrel Mono", 700, true), 120, RGB(10, 20, 30));
    pocket* m = message(false);
    pocket* r = choose_font_method(form, as_word(m));
    EXPECT_EQ(number(r), 1);
    test_support::release(r);
    EXPECT_EQ(object_font_value(form), nullptr) << "without apply the object keeps its font";
    font_dialog_script(face(u"Tavrel Mono", 700, true), 120, RGB(10, 20, 30));
    pocket* m2 = message(true);
    // The message stays the caller's: m2 is passed again for the cancelled call and released at
    // the end, whereas each result is released as soon as it is read.
    r = choose_font_method(form, as_word(m2));
    EXPECT_EQ(number(r), 1);
    test_support::release(r);
    pocket* d = object_font_value(form);
    ASSERT_NE(d, nullptr);
    // face, height (12 points on the screen: 16 pixels), fixed, italic, underline, weight
    EXPECT_EQ(text_of(item(d, 0)), u"Tavrel Mono");
    EXPECT_EQ(number(item(d, 1)), 16);
    EXPECT_EQ(number(item(d, 2)), 1);
    EXPECT_EQ(number(item(d, 3)), 1);
    EXPECT_EQ(number(item(d, 4)), 0);
    EXPECT_EQ(number(item(d, 5)), 700);
    test_support::release(d);
    // the dialog started from the object's font, fixed pitch only when asked
    const auto& t = font_dialog_transcript();
    // Two dialogs so far. The transcript is checked here because the cancelled call comes after
    // it.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].flags & CF_INITTOLOGFONTSTRUCT);
    EXPECT_FALSE(t[0].flags & CF_FIXEDPITCHONLY);
    // cancelled: 0, the font as it was
    r = choose_font_method(form, as_word(m2));
    EXPECT_EQ(number(r), 0);
    test_support::release(r);
    d = object_font_value(form);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(text_of(item(d, 0)), u"Tavrel Mono");
    test_support::release(d);
    test_support::release(m);
    test_support::release(m2);
}

TEST_F(ChooseFont, AFontObjectTakesTheChosenFontAsItsOwnValues) {
    constexpr int FONT_CLASS = 16, PNAME = 7, HEIGHT = 155, ITALIC = 157, WEIGHT = 159;
    int font = gui_new_record(FONT_CLASS, form, nullptr);
    gui_other_store(font, PNAME, gui_text_value(u"Tavrel Sans"));
    font_dialog_script(face(u"Tavrel Serif", 400, true), 90, RGB(0, 0, 0));
    pocket* m = message(true);
    pocket* r = choose_font_method(font, as_word(m));
    EXPECT_EQ(number(r), 1);
    test_support::release(r);
    test_support::release(m);
    // These values are read in place on the record and not released, unlike the font value that
    // object_font_value hands out.
    EXPECT_EQ(text_of(as_pocket(gui_other_value(font, PNAME))), u"Tavrel Serif");
    // 90 tenths are 9 points, and 9 * 96 / 72 = 12 pixels.
    EXPECT_EQ(number(as_pocket(gui_other_value(font, HEIGHT))), 12) << "9 points on the screen";
    EXPECT_EQ(number(as_pocket(gui_other_value(font, ITALIC))), 1);
    EXPECT_EQ(number(as_pocket(gui_other_value(font, WEIGHT))), 400);
    // the dialog started from the Font object's own font
    ASSERT_EQ(font_dialog_transcript().size(), 1u);
    // The font stored before the call, not the chosen one, which by now has replaced it on the
    // record.
    EXPECT_EQ(std::u16string(font_dialog_transcript()[0].initial.lfFaceName), u"Tavrel Sans");
}

}  // namespace

}  // namespace gui_choose_font_test
