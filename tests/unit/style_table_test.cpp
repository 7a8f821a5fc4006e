// The style table: keyword and Boolean values recorded as bits of the three
// style words, refusals, and the values read back from a window's words.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/style_table.h"
#include "test_support.h"

namespace style_table_test {

namespace {

constexpr int TABCONTROL = 70, TREEVIEW = 50, LISTVIEW = 51, CALENDAR = 77, TOOLBUTTON = 68, COLORBUTTON = 73,
              PROGRESSBAR = 49;
constexpr int STYLE = 20, ALIGN = 350, MULTILINE = 346, CHECKBOXES = 371, GRIDLINES = 373, HASTODAY = 123,
              SHOWDROPDOWN = 370, OTHERBUTTON = 24, PROGRESSSTYLE = 374, SHOWSEL = 423;

std::u16string keyword_of(int cls, int id, uint32_t w0, uint32_t w1 = 0, uint32_t w2 = 0) {
    uint32_t words[3] = {w0, w1, w2};
    const char16_t* k = nullptr;
    int number = -1;
    if (!style_table_decode(cls, id, words, &k, &number)) return u"<none>";
    return k ? std::u16string(k) : std::u16string(1, char16_t(u'0' + number));
}

TEST(StyleTable, ValuesSetBitsOfTheirWords) {
    style_record r;
    EXPECT_EQ(style_table_set(TABCONTROL, STYLE, u"flatbuttons", 0, &r), 0x108u);
    EXPECT_EQ(r.mask[0], 0x108u);
    style_table_set(TABCONTROL, ALIGN, u"Right", 0, &r);
    EXPECT_EQ(r.value[0], 0x108u | 0x82u);
    style_table_set(TABCONTROL, ALIGN, u"Top", 0, &r);   // clears what Right set
    EXPECT_EQ(r.value[0], 0x108u);
    EXPECT_EQ(r.mask[0], 0x108u | 0x82u);
    style_table_set(TABCONTROL, 355, nullptr, 1, &r);     // FlatSeparators: the control's own word
    EXPECT_EQ(r.value[2], 1u);
    style_table_set(LISTVIEW, GRIDLINES, nullptr, 1, &r);
    EXPECT_EQ(r.value[2], 1u);
    style_record c;
    style_table_set(CALENDAR, HASTODAY, nullptr, 0, &c);   // 0 sets MCS_NOTODAY
    EXPECT_EQ(c.value[0], 0x10u);
    style_table_set(CALENDAR, HASTODAY, nullptr, 1, &c);
    EXPECT_EQ(c.value[0], 0u);
    EXPECT_EQ(c.mask[0], 0x10u);
}

TEST(StyleTable, ValueOutsideTheListIsDomainErrorAndChangesNothing) {
    test_support::fresh_workspace();
    style_record r;
    style_table_set(TOOLBUTTON, STYLE, u"Check", 0, &r);
    style_record before = r;
    EXPECT_EQ(test_support::signalled([&] { style_table_set(TOOLBUTTON, STYLE, u"Tabs", 0, &r); }), 11u);
    EXPECT_EQ(r.value[0], before.value[0]);
    EXPECT_EQ(r.mask[0], before.mask[0]);
    EXPECT_EQ(test_support::signalled([&] { style_table_set(TREEVIEW, CHECKBOXES, nullptr, 2, &r); }), 11u);
}

TEST(StyleTable, WordsReadBackAsTheirValues) {
    EXPECT_EQ(keyword_of(TABCONTROL, STYLE, 0x108), u"FlatButtons");
    EXPECT_EQ(keyword_of(TABCONTROL, STYLE, 0x8), u"FlatTabs");
    EXPECT_EQ(keyword_of(TABCONTROL, STYLE, 0), u"Tabs");
    EXPECT_EQ(keyword_of(TABCONTROL, ALIGN, 0x82), u"Right");
    EXPECT_EQ(keyword_of(TABCONTROL, ALIGN, 0x80), u"Left");
    EXPECT_EQ(keyword_of(TABCONTROL, ALIGN, 0x2), u"Bottom");
    EXPECT_EQ(keyword_of(TABCONTROL, ALIGN, 0), u"Top");
    EXPECT_EQ(keyword_of(TABCONTROL, MULTILINE, 0x200), u"1");
    EXPECT_EQ(keyword_of(TABCONTROL, MULTILINE, 0), u"0");
    EXPECT_EQ(keyword_of(CALENDAR, HASTODAY, 0x10), u"0");
    EXPECT_EQ(keyword_of(CALENDAR, HASTODAY, 0), u"1");
    EXPECT_EQ(keyword_of(LISTVIEW, GRIDLINES, 0, 0, 1), u"1");
    EXPECT_EQ(keyword_of(PROGRESSBAR, PROGRESSSTYLE, 0x8), u"Marquee");
    // a colour button without its record reads all bits set: both flags 0
    EXPECT_EQ(keyword_of(COLORBUTTON, SHOWDROPDOWN, 0, 0, 0xFFFFFFFF), u"0");
    EXPECT_EQ(keyword_of(COLORBUTTON, OTHERBUTTON, 0, 0, 0xFFFFFFFF), u"0");
    EXPECT_FALSE(style_table_has(TREEVIEW, GRIDLINES));
}

TEST(StyleTable, RecordIsWrittenToTheWindowAndReadBack) {
    platform_windows_reset();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"StyleTarget";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"StyleTarget", u"", WS_BORDER | 0x100, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    style_record r;
    style_table_set(TREEVIEW, CHECKBOXES, nullptr, 0, &r);
    style_table_set(TREEVIEW, SHOWSEL, nullptr, 1, &r);
    style_table_apply(TREEVIEW, w, 0, r);
    uint32_t words[3] = {0, 0, 0};
    ASSERT_EQ(style_table_read_words(TREEVIEW, w, 0, words), 1);
    EXPECT_EQ(words[0] & 0x120u, 0x20u);
    EXPECT_TRUE(words[0] & WS_BORDER);   // bits outside the mask stay
    EXPECT_EQ(keyword_of(TREEVIEW, CHECKBOXES, words[0]), u"0");
    EXPECT_EQ(keyword_of(TREEVIEW, SHOWSEL, words[0]), u"1");
    DestroyWindow(w);
}

}  // namespace

}  // namespace style_table_test
