// Opening the Configuration dialog: page sets and captions by mode, the page
// it starts on, a second opening answering 0, OK saving and Cancel not.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/config_dialog.h"
#include "../../session/config_lookup.h"
#include "../../session/config_values.h"
#include "temp_root.h"

namespace config_dialog_test {

namespace {

struct seen_sheet {
    std::u16string caption;
    std::vector<std::u16string> titles;
    int start = -1;
    int nested = -1;
};
// Shared by the tests and not reset by SetUp; the runner overwrites every field at each opening,
// so it describes the latest one.
seen_sheet seen;
bool accept = true;

// Takes the place of the real sheet: it records what the dialog passes in, shows no window, and
// answers accept as OK or Cancel would.
bool runner(HWND, const std::u16string& caption, const std::vector<config_page_entry>& pages, int start) {
    seen.caption = caption;
    seen.titles.clear();
    for (const config_page_entry& p : pages) seen.titles.push_back(p.title);
    seen.start = start;
    // Called while the outer opening is still running. It must be refused, since otherwise it
    // would reach this runner again and recurse without end.
    seen.nested = configuration_dialog(0, 0, false);
    // Applied whatever accept says, so a cancelled opening also has a changed value to drop.
    config_apply_text(125, u"64M");  // maxws, which needs a restart
    return accept;
}

struct ConfigDialog : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("config_dialog");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\DialogTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        config_sheet_runner = runner;
        config_remembered_page = 0;
        accept = true;
    }
    // The registry is turned away from the temporary folder before that folder is removed.
    void TearDown() override {
        config_sheet_runner = nullptr;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

// A setting that is absent reads as an empty string, the same as one stored empty. The text is
// copied into the result before the local buffer goes away.
std::u16string stored(const char16_t* path) {
    char16_t b[256];
    const char16_t* t = settings_read(path, b, 256);
    return t ? t : u"";
}

}  // namespace

TEST_F(ConfigDialog, PageSetsCaptionsAndStartPages) {
    // Mode 2 starts on page 2 although page 0 is remembered, and mode 10 on page 0 although 5 is.
    // Modes 0, 11 and 12 start on the remembered page.
    struct {
        int mode, remembered;
        const char16_t* caption;
        size_t pages;
        const char16_t *first, *last;
        int start;
    } cases[] = {
        {0, 5, u"Tavrel APL-64 Configuration", 14, u"General", u"Object Syntax", 5},
        {2, 0, u"Tavrel APL-64 Configuration", 14, u"General", u"Object Syntax", 2},
        {10, 5, u"Tavrel APL-64 Print", 4, u"Setup", u"Printer", 0},
        {11, 3, u"Tavrel APL-64 Print", 4, u"Printer", u"Header/Footer", 3},
        {12, 1, u"Tavrel APL-64 Print", 4, u"Printer", u"Header/Footer", 1},
        {13, 0, u"Tavrel APL-64 Print Configuration", 4, u"Setup", u"Printer", 0},
    };
    for (const auto& c : cases) {
        // Set before each opening, so a row does not depend on the page the previous one left.
        config_remembered_page = c.remembered;
        EXPECT_EQ(configuration_dialog(c.mode, 0, false), 1) << c.mode;
        EXPECT_EQ(seen.caption, c.caption);
        // Stops the test on a wrong count, as front and back need a list that is not empty.
        ASSERT_EQ(seen.titles.size(), c.pages);
        EXPECT_EQ(seen.titles.front(), c.first);
        EXPECT_EQ(seen.titles.back(), c.last);
        EXPECT_EQ(seen.start, c.start) << c.mode;
        EXPECT_EQ(seen.nested, 0);  // already open
    }
    // The record still holds the last row, mode 13, so this check depends on the order of the
    // table.
    EXPECT_EQ(seen.titles[1], u"Margins");  // Print Setup: the printer page comes last
}

// OK saves (with the restart notice in mode 0 only); Cancel writes nothing.
TEST_F(ConfigDialog, OkSavesCancelDoesNot) {
    // Cancel goes first, while nothing is stored yet, so an empty maxws shows that nothing was
    // written.
    accept = false;
    EXPECT_EQ(configuration_dialog(0, 0, false), 0);
    EXPECT_EQ(stored(u"maxws"), u"");
    EXPECT_TRUE(questions_transcript().empty());
    accept = true;
    EXPECT_EQ(configuration_dialog(2, 0, false), 1);
    EXPECT_EQ(stored(u"maxws"), u"64M");
    EXPECT_TRUE(questions_transcript().empty());
    // The 64M applied here is already stored by the mode 2 opening, and the notice still appears.
    // The count of one shows that the earlier openings added none.
    EXPECT_EQ(configuration_dialog(0, 0, false), 1);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text, u"Changes will take effect the next time Tavrel APL-64 is started");
    EXPECT_FALSE(configuration_dialog_open());
}

}  // namespace config_dialog_test
