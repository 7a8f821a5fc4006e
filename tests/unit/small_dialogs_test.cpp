// The EDITTYPE and TARGET dialogs answered through their form views: the
// type chosen, the name kept closed for a function, the text read back and
// the selection typing replaces.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/dialogs/form_view.h"
#include "../../platform/windows/animate_window.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/small_dialogs.h"
#include "window_test_support.h"

namespace small_dialogs_test {

namespace {

struct SmallDialogs : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
    }
    void TearDown() override {
        form_view_script_reset();
        platform_windows_reset();
    }
};

std::u16string text_of(const char16_t* s) { return std::u16string(s); }

}  // namespace

TEST_F(SmallDialogs, TheTypeIsTheCheckedButtonAndAFunctionKeepsItsName) {
    struct row {
        int initial;
        std::u16string keys;
        uint32_t answer;
        std::u16string name;
    };
    const row rows[] = {
        {2, u"\r", NT_CHAR_MATRIX, u"old"},
        {2, u"\t\t\t\t \r", NT_CHAR_VECTOR, u"old"},   // past the name and three buttons to Character Vector
        {2, u"new\r", NT_CHAR_MATRIX, u"newold"},    // typed where the caret starts
        {1, u"zz\r", NT_FUNCTION, u"old"},             // the name is closed for a function
        {1, u"\t\t\t\t \r", NT_CHAR_VECTOR, u"old"},   // and stays closed for another type
        {9, u"\r", NT_NAMESPACE, u"old"},
        {2, u"\x1b", 0, u"old"},
    };
    for (const row& r : rows) {
        char16_t name[SMALL_TEXT_UNITS] = u"old";
        form_view_script(r.keys);
        EXPECT_EQ(ask_name_and_type(0, name, r.initial), r.answer) << int(&r - rows);
        EXPECT_EQ(text_of(name), r.name) << int(&r - rows);
        form_view_script_reset();
    }
    const auto& lines = form_view_last_lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], u"== Tavrel APL-64 ==");
}

TEST_F(SmallDialogs, TheTargetTextIsReadBackAndTypingReplacesTheSelection) {
    struct row {
        uint32_t selection;
        std::u16string keys;
        int answer;
        std::u16string text;
    };
    const row rows[] = {
        {0, u"new\r", 1, u"new"},                       // 0 selects the whole text
        {3u | 3u << 16, u"d\r", 1, u"abcd"},           // the caret after the text
        {1u | 2u << 16, u"X\r", 1, u"aXc"},
        {0, u"zz\x1b", 0, u"zz"},                       // Cancel reads the field back too
    };
    for (const row& r : rows) {
        char16_t text[SMALL_TEXT_UNITS] = u"abc";
        form_view_script(r.keys);
        EXPECT_EQ(ask_target_text(0, u"Target", u"Where to:", text, false, r.selection), r.answer) << int(&r - rows);
        EXPECT_EQ(text_of(text), r.text) << int(&r - rows);
        form_view_script_reset();
    }
    const auto& lines = form_view_last_lines();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0], u"== Target ==");
}

TEST_F(SmallDialogs, AShownDialogTakesTheCursorToItsDefaultButtonWhenTheSystemSaysSo) {
    for (bool snap : {false, true}) {
        platform_set_snap_to_default_button(snap);
        SetCursorPos(5, 5);
        char16_t text[SMALL_TEXT_UNITS] = u"abc";
        form_view_script(u"\r");
        EXPECT_EQ(ask_target_text(0, u"Target", u"Where to:", text, false, 0), 1);
        form_view_script_reset();
        POINT p;
        GetCursorPos(&p);
        EXPECT_EQ(p.x != 5 || p.y != 5, snap);
    }
    platform_set_snap_to_default_button(false);
}

}  // namespace small_dialogs_test
