// APL values on the clipboard: offered in every format and read back whole,
// text from other programs read as cells, renders that fail in one format,
// and the value released with the workspace.
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include "elemread.h"
#include "event.h"
#include "names.h"
#include "test_support.h"
#include "../../comms/clipboard_values.h"
#include "../../interop/plugin_services.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/windows/winapi.h"

namespace clipboard_values_test {

using namespace test_support;

namespace {

// Values are offered with clipboard_offer_value and read back with clipboard_read_value or its
// trapped form, while put_foreign plays another program by storing raw bytes. An offer keeps its
// own reference to the value and formats are rendered later, so the tests also send workspace
// events that end an offer. The fixture saves the plug-in table and the event hook before
// installing the clipboard code and puts them back afterwards. A value returned by a read belongs
// to the test, which releases it.
class ClipboardValues : public ::testing::Test {
protected:
    plugin_clipboard_services saved_services;
    event_hook_fn saved_hook;
    void SetUp() override {
        saved_services = plugin_clipboard;
        saved_hook = event_hook_table[EH_SHARED_VARIABLES];
        fresh_workspace();
        platform_windows_reset();
        clipboard_reset();
        clipboard_values_install();
        // Numbers in the texts below, such as 2.5, are written with these separators.
        locale_separators_set('.', ',');
        startup_finished = 1;  // errors reach the traps as in a running interpreter
    }
    void TearDown() override {
        startup_finished = 0;
        // Sent while the clipboard still exists, so that a value a test left on offer is released
        // before the resets.
        clipboard_module_event(EVENT_NEW_WORKSPACE);
        clipboard_reset();
        platform_windows_reset();
        locale_separators_set(0, 0);
        plugin_clipboard = saved_services;
        event_hook_table[EH_SHARED_VARIABLES] = saved_hook;
    }
};

// Another program puts bytes on the clipboard in one format.
void put_foreign(unsigned format, const void* data, size_t n) {
    // ASSERT_TRUE returns from this helper only; the calling test goes on after a failure.
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GHND, n);
    memcpy(GlobalLock(h), data, n);
    GlobalUnlock(h);
    SetClipboardData(format, h);
    CloseClipboard();
}
// The terminator is copied too, so an empty string still puts a block of one byte on the
// clipboard.
void put_text(const std::string& s) { put_foreign(CF_TEXT, s.c_str(), s.size() + 1); }

// Reads each element through the array's type, so the text may be stored in any character width.
std::u32string text_of(pocket* p) {
    std::u32string s;
    for (uint64_t k = 0; k < count(p); k++) s += char32_t(element_char(pocket_data(p), pocket_type(p), k));
    return s;
}

pocket* str(const char* s) { return narrow_string_array(s); }

TEST_F(ClipboardValues, AnOfferedArrayComesBackWhole) {
    // A one-row matrix with a text in its first cell and a nested numeric vector in its second, so
    // the round trip has to keep shape, depth and both kinds of data.
    pocket* m = pocket_alloc_matrix(ET_NESTED, 1, 2);
    static_cast<word*>(pocket_data(m))[0] = as_word(str("abc"));
    static_cast<word*>(pocket_data(m))[1] = as_word(nest({vec(ET_FLOAT64, {1.5, 2})}));
    temps_node hold;
    temps_push(&hold, m);
    EXPECT_EQ(clipboard_offer_value(hold.pocket), 0);
    temps_pop(&hold);
    // Drops the test's reference only. The offer holds another, so the value can still be rendered
    // for the reads below.
    release(as_pocket(hold.pocket));
    // every writable format is announced
    for (const sv_format* f = sv_format_table; f->kind; f++)
        EXPECT_EQ(IsClipboardFormatAvailable(f->number) != 0, f->measure_out != nullptr) << int(f - sv_format_table);
    EXPECT_TRUE(clipboard_has_known_format());
    pocket* r = clipboard_read_value();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{1, 2}));
    EXPECT_EQ(text_of(item(r, 0)), U"abc");
    // The second cell is a one-element nested array, hence item twice to reach the numbers.
    EXPECT_EQ(values(item(item(r, 1), 0)), V({1.5, 2}));
    release(r);
    // the text of the same value is there for other programs
    ASSERT_TRUE(OpenClipboard(0));
    HGLOBAL h = GetClipboardData(CF_TEXT);
    ASSERT_NE(h, 0u);
    // Only the presence of the characters is checked, not how the text lays out the cells.
    EXPECT_NE(std::string(static_cast<const char*>(GlobalLock(h))).find("abc"), std::string::npos);
    GlobalUnlock(h);
    CloseClipboard();
}

TEST_F(ClipboardValues, ForeignTextReadsAsCells) {
    put_text("1\t2\r\n3\t4\r\n");
    pocket* r = clipboard_read_value();
    ASSERT_NE(r, nullptr);
    // Tabs part the columns and line ends the rows. The last line end closes row 2 and does not
    // start a third.
    EXPECT_EQ(shape(r), (std::vector<uint64_t>{2, 2}));
    EXPECT_EQ(values(r), V({1, 2, 3, 4}));
    release(r);
    put_text("42");
    r = clipboard_read_value();
    // One cell with no tab or line end comes back as a scalar, not as a 1 by 1 matrix.
    EXPECT_EQ(pocket_rank(r), 0u);
    EXPECT_EQ(values(r), V({42}));
    release(r);
    put_text("");
    r = clipboard_read_value();
    ASSERT_EQ(pocket_rank(r), 0u);
    // Empty text is not the same as no value: it gives a scalar that holds an empty array.
    EXPECT_EQ(count(item(r, 0)), 0u);
    release(r);
    // the Unicode text wins over the 8-bit one
    ASSERT_TRUE(OpenClipboard(0));
    // Both formats go in under one opening. Two calls of put_foreign would not do, because each
    // empties the clipboard first.
    EmptyClipboard();
    for (unsigned f : {CF_TEXT, CF_UNICODETEXT}) {
        HGLOBAL h = GlobalAlloc(GHND, 8);
        uint8_t* p = static_cast<uint8_t*>(GlobalLock(h));
        // Both copies include a terminator: 3 bytes for two 8-bit characters, 6 bytes for two
        // 16-bit ones. The texts differ so that the result shows which was read.
        if (f == CF_TEXT) memcpy(p, "ab", 3);
        else memcpy(p, u"\u20ACx", 6);
        GlobalUnlock(h);
        SetClipboardData(f, h);
    }
    CloseClipboard();
    r = clipboard_read_value();
    EXPECT_EQ(text_of(r), U"\u20ACx");
    release(r);
}

TEST_F(ClipboardValues, EmptyOrUnreadableClipboardsGiveNothing) {
    EXPECT_EQ(clipboard_read_value(), nullptr);
    // Starts at 1 so that the 0 below proves the failed read wrote to it.
    word out = 1;
    EXPECT_EQ(clipboard_read_trapped(&out), int(ERR_NONCE));
    EXPECT_EQ(out, 0u);
    // a malformed table is absorbed: nothing, and the plug-in hears 16
    const uint8_t bad[] = {1, 0, 8, 0, 1, 2, 3, 4, 5, 6, 7, 8};
    put_foreign(sv_format_table[SVF_XLTABLE].number, bad, sizeof bad);
    EXPECT_EQ(clipboard_read_value(), nullptr);
    // The same failure seen through the table that clipboard_values_install filled in.
    EXPECT_EQ(plugin_clipboard.read_trapped(&out), int(ERR_NONCE));
    // This answers whether a known format is present, not whether its data can be read, so it is 1
    // even for the malformed table.
    EXPECT_EQ(clipboard_has_known_format(), 1);
    put_text("7");
    EXPECT_EQ(plugin_clipboard.read_trapped(&out), 0);
    EXPECT_EQ(values(as_pocket(out)), V({7}));
    // After a successful read the slot owns the value.
    release_slot(&out);
}

TEST_F(ClipboardValues, AnXmlSpreadsheetIsReadAsItsTableBeforeTheText) {
    const std::string xml =
        "<?xml version=\"1.0\"?><Workbook><Worksheet><Table ss:ExpandedColumnCount=\"2\" "
        "ss:ExpandedRowCount=\"2\"><Row><Cell><Data ss:Type=\"String\">a</Data></Cell>"
        "<Cell><Data ss:Type=\"Number\">2.5</Data></Cell></Row><Row><Cell ss:Index=\"2\">"
        "<Data ss:Type=\"Number\">4</Data></Cell></Row></Table></Worksheet></Workbook>";
    // a spreadsheet offers its text as well; the table wins, read up to its size only
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GHND, xml.size());
    memcpy(GlobalLock(h), xml.data(), xml.size());
    GlobalUnlock(h);
    SetClipboardData(sv_format_table[SVF_XMLSS].number, h);
    HGLOBAL t = GlobalAlloc(GHND, 8);
    memcpy(GlobalLock(t), "a\t2.5", 6);
    GlobalUnlock(t);
    SetClipboardData(CF_TEXT, t);
    CloseClipboard();
    pocket* r = clipboard_read_value();
    ASSERT_NE(r, nullptr);
    // The text offered beside the sheet has a single row, so two rows can only come from the
    // sheet.
    ASSERT_EQ(shape(r), (std::vector<uint64_t>{2, 2}));
    EXPECT_EQ(text_of(item(r, 0)), U"a");
    EXPECT_EQ(values(item(r, 1)), V({2.5}));
    // The second row's only cell carries index 2, so column 1 of that row is left unfilled and the
    // 4 lands in the last item.
    EXPECT_TRUE(is_null_space(as_word(item(r, 2))));
    EXPECT_EQ(values(item(r, 3)), V({4}));
    release(r);
    // a sheet that cannot be read gives nothing, not the text behind it
    put_foreign(sv_format_table[SVF_XMLSS].number, "<Workbook/><Workbook/>", 22);
    EXPECT_EQ(clipboard_read_value(), nullptr);
}

// Offers a rank-4 array: no spreadsheet format can hold it.
void offer_rank4() {
    // The shape 1 1 1 2 holds two elements, the 5 and 6 set below.
    uint64_t s[4] = {1, 1, 1, 2};
    pocket* v = pocket_alloc_shaped(ET_INT8, 4, s);
    static_cast<int8_t*>(pocket_data(v))[0] = 5;
    static_cast<int8_t*>(pocket_data(v))[1] = 6;
    temps_node hold;
    temps_push(&hold, v);
    clipboard_offer_value(hold.pocket);
    temps_pop(&hold);
    release(as_pocket(hold.pocket));
}

TEST_F(ClipboardValues, ARenderThatFailsLeavesTheOtherFormats) {
    offer_rank4();
    // Rendering is called directly here, so the error reaches the test and its number can be
    // checked.
    failure f = fails([] { clipboard_render(&sv_format_table[SVF_XLTABLE]); });
    EXPECT_EQ(f.en, uint32_t(ERR_RANK));
    fresh_workspace();  // which empties the root slots
    // Set again after fresh_workspace, in the order SetUp uses. The array is then offered anew,
    // because the first offer was held in a root slot.
    startup_finished = 1;
    offer_rank4();
    // the owner goes: every format that can be rendered is, the others dropped
    clipboard_module_event(EVENT_DISCARD_WORKSPACE);
    EXPECT_FALSE(IsClipboardFormatAvailable(sv_format_table[SVF_XLTABLE].number));
    EXPECT_FALSE(IsClipboardFormatAvailable(sv_format_table[SVF_WK3].number));
    EXPECT_TRUE(IsClipboardFormatAvailable(sv_format_table[SVF_STREAM_HEADED].number));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    // The owner has gone, so this reads what was rendered at that moment. All four axes come back,
    // not just the elements.
    pocket* r = clipboard_read_value();
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(shape(r), (std::vector<uint64_t>{1, 1, 1, 2}));
    EXPECT_EQ(values(r), V({5, 6}));
    release(r);
}

TEST_F(ClipboardValues, ClearingTheWorkspaceReleasesTheOfferedValue) {
    temps_node hold;
    temps_push(&hold, str("gone"));
    clipboard_offer_value(hold.pocket);
    // One reference is the test's and one the offer's. The event below drops the offer's alone, so
    // the value lives until the test releases it.
    EXPECT_EQ(as_pocket(hold.pocket)->ref_count, 2u);
    clipboard_module_event(EVENT_NEW_WORKSPACE);
    EXPECT_EQ(as_pocket(hold.pocket)->ref_count, 1u);
    temps_pop(&hold);
    release(as_pocket(hold.pocket));
    // With no value on offer a render gives 0 and raises no error, unlike the rank 4 array, which
    // was there but did not fit the format.
    EXPECT_EQ(clipboard_render(&sv_format_table[SVF_TEXT]), 0u);
    EXPECT_EQ(clipboard_read_value(), nullptr);
}

}  // namespace

}  // namespace clipboard_values_test
