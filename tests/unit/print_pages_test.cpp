// The print settings pages: the margin unit converting the shown margins,
// the wrap choice's default, the texts typed in APL, the font label, the
// print range without a selection, the printer list.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/dialog_script.h"
#include "../../platform/dialogs/font_dialog.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../gui/hwnd_data.h"
#include "../../session/apl_edit.h"
#include "../../session/config_lookup.h"
#include "../../session/config_pages.h"
#include "../../session/config_values.h"
#include "../../session/print_pages.h"
#include "window_test_support.h"

namespace print_pages_test {

namespace {

LRESULT page_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

struct PrintPages : ::testing::Test {
    std::string dir;
    HWND page = 0;
    int y = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("print_pages");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\PrintPagesTest", 1);
        settings_root_forget();
        config_lookup_install();
        page = window_test_support::parent_form(page_proc, u"PrintPage");
        ASSERT_TRUE(page);
        print_margin_unit = 0;
        config_dialog_mode = 0;
        config_selection_available = false;
    }
    void TearDown() override {
        config_values_free();
        unsetenv("INIFILE");
        unsetenv("TAVREL_PRINTERS");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    HWND make(const char16_t* cls, int id, uint32_t style = 0) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, y += 20, 100, 18, page, uintptr_t(id), 0,
                               nullptr);
    }
    std::u16string text(int id) {
        char16_t t[256] = {};
        GetDlgItemTextW(page, id, t, 256);
        return t;
    }
    void click(int id) {
        CheckDlgButton(page, id, BST_CHECKED);
        config_page_command(page, id, 0);
    }
    bool on(int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
};

}  // namespace

// With no unit stored the margins are inches and both unit rows are to be
// written; switching converts 1 to 2.54 and back to 1.00.
TEST_F(PrintPages, MarginUnits) {
    make(u"Button", 267, BS_AUTOCHECKBOX);
    for (int id : {249, 251, 253, 255}) make(u"Edit", id);
    make(u"Button", 256, BS_AUTORADIOBUTTON);
    make(u"Button", 257, BS_AUTORADIOBUTTON);
    settings_write_string(u"Printing\\MarginLeft", u"1");
    settings_write_string(u"Printing\\UseMargins", u"1");
    config_values_load();
    config_page_fill(page);
    EXPECT_TRUE(on(256));
    EXPECT_TRUE(config_slot_of(256)->changed && config_slot_of(257)->changed);
    EXPECT_TRUE(enabled(249));
    EXPECT_EQ(text(249), u"1");
    click(257);
    EXPECT_EQ(text(249), u"2.54");
    EXPECT_FALSE(on(256));
    click(256);
    EXPECT_EQ(text(249), u"1.00");
    EXPECT_TRUE(config_slot_of(249)->changed);
    CheckDlgButton(page, 267, BST_UNCHECKED);
    config_page_command(page, 267, 0);
    EXPECT_FALSE(enabled(249));
    EXPECT_FALSE(enabled(257));
}

// Neither wrap setting stored: spaces are chosen and both are to be written;
// choosing the text turns the spaces off and enables the lead text.
TEST_F(PrintPages, WrapChoice) {
    for (int id : {260, 261}) make(u"Button", id, BS_AUTORADIOBUTTON);
    make(u"Edit", 258);
    make(u"Edit", 259);
    config_values_load();
    config_page_fill(page);
    EXPECT_TRUE(on(261));
    EXPECT_FALSE(on(260));
    EXPECT_TRUE(config_slot_of(260)->changed && config_slot_of(261)->changed);
    EXPECT_TRUE(enabled(259));
    EXPECT_FALSE(enabled(258));
    click(260);
    EXPECT_FALSE(on(261));
    EXPECT_TRUE(enabled(258));
    EXPECT_FALSE(enabled(259));
}

// The header, footer and separator texts and the wrap leads take APL typing
// once the page is filled; the check boxes do not.
TEST_F(PrintPages, PrintedTextsAreAplEdits) {
    for (int id : {262, 263}) make(u"Button", id, BS_AUTOCHECKBOX);
    for (int id : {245, 247, 281, 258, 259}) make(u"Edit", id);
    config_values_load();
    config_page_fill(page);
    for (int id : {245, 247, 281, 258, 259}) EXPECT_NE(hwnd_data_find(GetDlgItem(page, id), HWD_APL_EDIT_PROC), 0u) << id;
    for (int id : {262, 263}) EXPECT_EQ(hwnd_data_find(GetDlgItem(page, id), HWD_APL_EDIT_PROC), 0u) << id;
}

// The label names the APL font at 12 points when no font is stored, and the
// stored font otherwise.
TEST_F(PrintPages, FontLabel) {
    make(u"Static", 269);
    config_values_load();
    config_page_fill(page);
    EXPECT_EQ(text(269), u"Tavrel Mono ,  12");
    LOGFONTW lf{};
    std::u16string face = u"Courier";
    face.copy(lf.lfFaceName, face.size());
    ASSERT_TRUE(printing_font_save(lf, 10));
    EXPECT_EQ(printing_font_description(), u"Courier ,  10");
    LOGFONTW back{};
    EXPECT_EQ(printing_font_load(&back), 10);
    EXPECT_EQ(std::u16string(back.lfFaceName), u"Courier");
}

// Printing the session without a selection: the selection choice is disabled
// and, stored as the choice, replaced by this session's log.
TEST_F(PrintPages, RangeWithoutSelection) {
    for (int id : {270, 271, 272}) make(u"Button", id, BS_AUTORADIOBUTTON);
    settings_write_string(u"Printing\\PrintSelText", u"1");
    config_values_load();
    config_dialog_mode = 12;
    config_page_fill(page);
    EXPECT_FALSE(enabled(272));
    EXPECT_FALSE(on(272));
    EXPECT_TRUE(on(271));
    click(270);
    EXPECT_FALSE(on(271));
    EXPECT_TRUE(config_slot_of(272)->changed);
}

// The list holds the printers, the stored one chosen, its port shown.
TEST_F(PrintPages, PrinterList) {
    setenv("TAVREL_PRINTERS", "First,LPT1;Second,COM2", 1);
    HWND list = make(u"ComboBox", 274, CBS_DROPDOWNLIST);
    make(u"Static", 273);
    settings_write_string(u"Printing\\PrinterField", u"Second");
    config_values_load();
    config_page_fill(page);
    EXPECT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 2);
    EXPECT_EQ(SendMessageW(list, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(text(273), u"COM2");
    // Properties keeps its settings for the printer; choosing another drops them
    make(u"Button", 276);
    setenv("TAVREL_DIALOG_SCRIPT", "OK", 1);
    dialog_script_reload();
    config_page_command(page, 276, 0);
    EXPECT_EQ(printer_cache_name, u"Second");
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    config_page_command(page, 274, CBN_SELCHANGE);
    EXPECT_EQ(text(273), u"LPT1");
    EXPECT_EQ(printer_cache_name, u"");
    unsetenv("TAVREL_DIALOG_SCRIPT");
    dialog_script_reload();
}

// The font button chooses among the printer's fonts and saves the choice;
// the label shows it.
TEST_F(PrintPages, FontButton) {
    setenv("TAVREL_PRINTERS", "First,LPT1", 1);
    make(u"Button", 246);
    make(u"Static", 269);
    config_values_load();
    config_page_fill(page);
    EXPECT_TRUE(enabled(246));
    LOGFONTW lf{};
    std::u16string face = u"Courier";
    face.copy(lf.lfFaceName, face.size());
    font_dialog_reset();
    font_dialog_script(lf, 90, 0);
    config_page_command(page, 246, 0);
    EXPECT_EQ(text(269), u"Courier ,  9");
    ASSERT_EQ(font_dialog_transcript().size(), 1u);
    EXPECT_TRUE(font_dialog_transcript()[0].flags & CF_PRINTERFONTS);
    EXPECT_EQ(std::u16string(font_dialog_transcript()[0].initial.lfFaceName), u"Tavrel Mono");
    // with nothing scripted for it the chooser asks the face and the size
    questions_reset();
    questions_script_text({u"Courier New"});
    questions_script({11});
    config_page_command(page, 246, 0);
    EXPECT_EQ(text(269), u"Courier New ,  11");
    questions_reset();
    font_dialog_reset();
    unsetenv("TAVREL_PRINTERS");
    config_page_fill(page);
    EXPECT_FALSE(enabled(246));
}

}  // namespace print_pages_test
