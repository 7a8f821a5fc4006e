// The font dialog without a display: scripted choices are answered in turn,
// and without one the dialog is cancelled with the font left as given.
#include <gtest/gtest.h>

#include "../../platform/dialogs/font_dialog.h"

namespace font_dialog_test {

namespace {

LOGFONTW face(const char16_t* name, int weight) {
    LOGFONTW lf{};
    lf.lfWeight = weight;
    for (int i = 0; name[i]; i++) lf.lfFaceName[i] = name[i];
    return lf;
}

TEST(FontDialog, ScriptedChoiceFillsTheRequestAndCancelLeavesItAlone) {
    font_dialog_reset();
    LOGFONTW lf = face(u"Tavrel Sans", 400);
    lf.lfHeight = -16;
    CHOOSEFONTW cf{};
    cf.lpLogFont = &lf;
    cf.Flags = CF_EFFECTS | CF_SCREENFONTS | CF_INITTOLOGFONTSTRUCT | CF_FIXEDPITCHONLY;
    cf.rgbColors = RGB(1, 2, 3);
    font_dialog_script(face(u"Tavrel Mono", 700), 120, RGB(10, 20, 30));
    ASSERT_EQ(ChooseFontW(&cf), 1);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Tavrel Mono");
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(cf.iPointSize, 120);
    EXPECT_EQ(cf.rgbColors, RGB(10, 20, 30));
    // nothing scripted: cancelled, the request untouched
    LOGFONTW before = lf;
    EXPECT_EQ(ChooseFontW(&cf), 0);
    EXPECT_EQ(std::u16string(lf.lfFaceName), std::u16string(before.lfFaceName));
    EXPECT_EQ(cf.rgbColors, RGB(10, 20, 30));
    const auto& t = font_dialog_transcript();
    ASSERT_EQ(t.size(), 2u);
    EXPECT_TRUE(t[0].chosen);
    EXPECT_FALSE(t[1].chosen);
    EXPECT_EQ(t[0].flags & CF_FIXEDPITCHONLY, CF_FIXEDPITCHONLY);
    EXPECT_EQ(std::u16string(t[0].initial.lfFaceName), u"Tavrel Sans");
    EXPECT_EQ(std::u16string(t[1].initial.lfFaceName), u"Tavrel Mono");
    font_dialog_reset();
}

}  // namespace

}  // namespace font_dialog_test
