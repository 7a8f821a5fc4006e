// The colour-scheme dialog's work: OK without a change saving the scheme
// again, Cancel putting names back, choosing a scheme storing the shown hot
// key first, the single background, Save As, Delete.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/colour_dialog.h"
#include "../../session/colour_sets.h"
#include "../../session/config_lookup.h"
#include "temp_root.h"

namespace colour_dialog_test {

namespace {

void store(const std::u16string& name, std::vector<uint8_t> records) {
    uint32_t n = uint32_t(records.size() / 5);
    std::vector<uint8_t> d = {uint8_t(n), 0, 0, 0};
    d.insert(d.end(), records.begin(), records.end());
    settings_write_binary((u"Colours\\Schemes\\" + name + u"\\Data").c_str(), d.data(), d.size());
}

struct ColourDialog : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("colour_dialog");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\SchemeDialogTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        colour_elements_reset();
        for (int s = 0; s < 3; s++) {
            colour_set* c = colour_set_of(s);
            memset(c, 0, sizeof *c);
            memset(c->bg, 255, sizeof c->bg);
        }
        colour_settings = colour_settings_state{};
        colour_settings.scheme_name[0] = colour_settings.session_scheme_name[0] = 0;
        store(u"Mine", {135, 0, 255, 0, 0});
        store(u"Other", {135, 0, 0, 255, 0});
        settings_write_string(u"Colours\\SchemeName", u"Mine");
        load_colour_settings();
    }
    void TearDown() override {
        scheme_hot_key_list_free();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
};

constexpr uint32_t RED = 0x0000FF, GREEN = 0x00FF00, BLUE = 0xFF0000;
constexpr int GLOBAL_NAME = 15;  // its foreground entry; 16 its background

}  // namespace

TEST_F(ColourDialog, OkWithoutAChangeSavesTheSchemeAgain) {
    EXPECT_EQ(scheme_stored_size(u"Mine"), 9u);
    scheme_dialog_open();
    EXPECT_EQ(scheme_dialog.edited, u"Mine");
    EXPECT_EQ(colour_elements[GLOBAL_NAME].colour, RED);
    scheme_dialog_apply();
    EXPECT_EQ(scheme_stored_size(u"Mine"), 379u);
    EXPECT_EQ(colour_set_fg(colour_set_of(SET_CURRENT), 135), RED);
}

TEST_F(ColourDialog, CancelKeepsTheSetsAndPutsTheNamesBack) {
    scheme_dialog_open();
    scheme_dialog_select(GLOBAL_NAME + 1);  // a background entry selects its foreground
    EXPECT_EQ(scheme_dialog.current, GLOBAL_NAME);
    colour_settings.single_bcol = 0;
    EXPECT_EQ(scheme_dialog_set_colour(32, BLUE), 0);
    EXPECT_EQ(scheme_dialog_set_colour(64, GREEN), 0);
    EXPECT_EQ(colour_elements[GLOBAL_NAME].colour, BLUE);
    EXPECT_EQ(colour_elements[GLOBAL_NAME + 1].colour, GREEN);
    std::u16string a, b;
    scheme_status_text(GLOBAL_NAME, &a, &b);
    EXPECT_EQ(a, u"Colour for Global Name");
    EXPECT_EQ(b, u"0:0:255 on 0:255:0");
    ASSERT_TRUE(scheme_dialog_choose(u"Other"));
    EXPECT_EQ(std::u16string(colour_settings.scheme_name), u"Other");
    scheme_dialog_cancel();
    EXPECT_EQ(std::u16string(colour_settings.scheme_name), u"Mine");
    EXPECT_EQ(colour_set_fg(colour_set_of(SET_CURRENT), 135), RED);
}

// Choosing a scheme stores the shown hot key for the one edited before; a key
// another scheme holds is asked for, and No leaves it there.
TEST_F(ColourDialog, ChoosingStoresTheShownHotKeyFirst) {
    scheme_dialog_open();
    scheme_dialog.hot_key = 0x0270;
    ASSERT_TRUE(scheme_dialog_choose(u"Other"));
    EXPECT_EQ(scheme_read_hot_key(u"Mine"), 0x0270u);
    EXPECT_EQ(colour_elements[GLOBAL_NAME].colour, GREEN);
    EXPECT_TRUE(colour_elements[GLOBAL_NAME].kind & CK_LOADED);
    // Other shows Mine's key: the claim asks, No keeps it with Mine
    scheme_dialog.hot_key = 0x0270;
    questions_script({IDNO});
    ASSERT_TRUE(scheme_dialog_choose(u"Mine"));
    EXPECT_EQ(scheme_read_hot_key(u"Other"), 0u);
    EXPECT_EQ(scheme_read_hot_key(u"Mine"), 0x0270u);
    EXPECT_EQ(scheme_dialog.hot_key, 0x0270u);
    questions_reset();
    EXPECT_FALSE(scheme_dialog_choose(u"Missing"));
    EXPECT_EQ(questions_transcript().back().text, u"There is an error with the selected scheme");
}

// With the single background on, a page-0 background reaches every other
// one but Searched Text's; turning it on asks first.
TEST_F(ColourDialog, SingleBackground) {
    scheme_dialog_open();
    questions_script({IDNO});
    EXPECT_FALSE(scheme_dialog_single_background(true, 0));
    questions_script({IDYES});
    EXPECT_TRUE(scheme_dialog_single_background(true, 0));
    scheme_dialog_select(1);  // Error
    scheme_dialog_set_colour(64, GREEN);
    for (const colour_element& e : colour_elements) {
        if (e.page != 0 || !(e.kind & CK_BG)) continue;
        EXPECT_EQ(e.colour, e.index == 150 ? 0xFFFFFFu : GREEN) << int(e.index);
    }
}

TEST_F(ColourDialog, SaveAsAndDelete) {
    scheme_dialog_open();
    questions_script_text({u""});
    EXPECT_FALSE(scheme_dialog_save_as(u"Mine"));  // an empty name saves nothing
    questions_script_text({u"Other"});
    questions_script({IDNO});
    EXPECT_FALSE(scheme_dialog_save_as(u"Mine"));
    EXPECT_EQ(questions_transcript().back().text, u"ColorScheme Other already exists. Do you want to overwrite it?");
    EXPECT_EQ(scheme_stored_size(u"Other"), 9u);
    questions_script_text({u"Fresh"});
    EXPECT_TRUE(scheme_dialog_save_as(u"Mine"));
    EXPECT_EQ(scheme_stored_size(u"Fresh"), 379u);
    EXPECT_EQ(scheme_dialog.edited, u"Fresh");

    questions_script({IDYES});
    scheme_dialog_delete(u"Fresh");
    EXPECT_EQ(scheme_stored_size(u"Fresh"), 0u);
    EXPECT_EQ(scheme_dialog.edited, u"");
}

}  // namespace colour_dialog_test
