// The Configuration dialog's values: the range and two-value messages, the
// size syntax, the per-parameter checks, lists as lines, long texts, the
// restart notice and nothing written in run-time mode.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../apl/dudav/src/options.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/config_lookup.h"
#include "../../session/config_values.h"
#include "temp_root.h"

namespace config_values_test {

namespace {

// A linear search that skips rows without a name. A name that no row has gives -1, and callers
// pass the result on unchecked, so a row name in a case must match the table exactly.
int32_t id_of(const char16_t* name) {
    for (int i = 0; i < parameter_count; i++)
        if (parameter_table[i].name && std::u16string(parameter_table[i].name) == name) return parameter_table[i].id;
    return -1;
}

// A null from settings_read becomes the empty string, so a value never written and one stored
// empty look alike here. The result is copied into a string because the local buffer ends with the
// call.
std::u16string stored(const char16_t* path) {
    char16_t b[8192];
    const char16_t* t = settings_read(path, b, 8192);
    return t ? t : u"";
}

struct ConfigValues : ::testing::Test {
    std::string dir;
    // Each test gets a registry folder of its own, so values saved by one are not seen by the
    // next. The root is forgotten after INIFILE is set, as after each later change of that
    // variable.
    void SetUp() override {
        dir = test_support::make_temp_folder("config_values");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ConfigTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
    }
    // The registry is turned away from the folder before the folder is removed.
    void TearDown() override {
        config_values_free();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
    // The text typed into a row's field: accepted, or refused with its message.
    std::u16string apply(const char16_t* row, const char16_t* text) {
        // Emptying the transcript first makes q[0] the message of this call and not one left by a
        // load or an earlier case.
        questions_reset();
        bool ok = config_apply_text(id_of(row), text);
        const auto& q = questions_transcript();
        // An accepted text may still have raised a question, and "ok with " keeps that apart from
        // a plain "ok". Only the first message is returned.
        if (ok) return q.empty() ? u"ok" : u"ok with " + q[0].text;
        return q.empty() ? u"refused silently" : q[0].text;
    }
};

}  // namespace

TEST_F(ConfigValues, ChecksOfTypedValues) {
    config_values_load();
    // Both ends of the maxws range are tried: 4096 without a suffix counts as KB and is just
    // allowed, 3M is 3072 KB and too small, 15E is allowed and 16E, which is 2^64 bytes, is not.
    struct {
        const char16_t *row, *text, *answer;
    } cases[] = {
        {u"TabStops", u"0",
         u"The value specified (0) for TabStops is not within the allowed range.\r\nThe permitted range is 1 to 32"},
        {u"TabStops", u"8", u"ok"},
        {u"default_io", u"5", u"The value specified (5) for default_io is not valid.\r\nThe permitted values are 0 and 1"},
        {u"maxws", u"16M", u"ok"},
        {u"maxws", u"16mb", u"ok"},
        {u"maxws", u"4096", u"ok"},
        {u"maxws", u"1G", u"ok"},
        {u"maxws", u"16MX", u"16MX is an invalid entry for maxws.\r\n"},
        {u"maxws", u"M16", u"M16 is an invalid entry for maxws.\r\n"},
        {u"maxws", u"16 M", u"16 M is an invalid entry for maxws.\r\n"},
        {u"maxws", u"",  u" is an invalid entry for maxws.\r\n"},
        {u"maxws", u"3M",
         u"The maxws entry 3M is invalid.  It is not within the allowed range of 4096 KB to 15 EB."},
        {u"maxws", u"16E",
         u"The maxws entry 16E is invalid.  It is not within the allowed range of 4096 KB to 15 EB."},
        {u"maxws", u"15E", u"ok"},
        // far more digits than any bound: refused, not wrapped round
        {u"maxws", u"184467440737095516160000",
         u"The maxws entry 184467440737095516160000 is invalid.  It is not within the allowed range of 4096 KB to 15 EB."},
        {u"default_wx", u"2", u"The value 2 is not valid for default_wx.\r\nPermitted values are 0, 1, and 3"},
        {u"default_wx", u"3", u"ok"},
        {u"default_wx", u"0", u"ok"},
        {u"default_fr", u"646", u"The value 646 is not valid for default_fr.\r\nPermitted values are 645 or 1287"},
        {u"default_fr", u"1287", u"ok"},
        {u"Printing\\MarginLeft", u"1001",
         u"The value specified (1001.00) for Printing\\MarginLeft is not within the allowed range.\r\nThe permitted "
         u"range is 0 to 1000"},
        {u"Printing\\MarginLeft", u"2.54", u"ok"},
    };
    for (const auto& c : cases) {
        std::u16string got = apply(c.row, c.text);
        EXPECT_EQ(got, c.answer) << std::string(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    }
    // the translate tables must be found on their search path
    EXPECT_EQ(apply(u"aplk", u""), u"Error:  Please specify an Input Table File entry.");
    // The search path is applied first and never saved: the checks of aplk below already use it,
    // so us.tin is found in the test's folder.
    EXPECT_EQ(apply(u"aplkeys", (std::u16string(dir.begin(), dir.end())).c_str()), u"ok");
    EXPECT_EQ(apply(u"aplk", u"none.tin"), u"Invalid Input Table File: none.tin does not exist.");
    // An empty file is enough, since the check accepts the entry once the file exists.
    FILE* f = fopen((dir + "/us.tin").c_str(), "w");
    fclose(f);
    EXPECT_EQ(apply(u"aplk", u"us.tin"), u"ok");
}

// A stored list shows one item per line and is written back joined by ";";
// a text longer than a field's limit is reported and kept whole.
TEST_F(ConfigValues, ListsAndLongTexts) {
    // Both values are stored before the load, which splits the list and raises the message about
    // the long text.
    settings_write_string(u"wspath", u"/a;/b");
    std::u16string long_text(3000, u'x');
    settings_write_string(u"session_file", long_text.c_str());
    config_values_load();
    EXPECT_EQ(config_slot_of(id_of(u"wspath"))->text, u"/a\r\n/b");
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text, u"The Registry entry for session_file is too long");
    EXPECT_EQ(config_slot_of(id_of(u"session_file"))->text.size(), 3000u);

    EXPECT_EQ(apply(u"wspath", u"/a\r\n/b\r\n/c"), u"ok");
    // The answer is set up beforehand because the question comes from inside apply(). No file can
    // have a name of 3000 characters, so the opening fails and Yes lets the text through.
    questions_script({IDYES});
    EXPECT_EQ(apply(u"session_file", long_text.c_str()), u"ok with The file " +
                                                              long_text + u" cannot be opened. Save anyway?");
    config_values_save(0);
    EXPECT_EQ(stored(u"wspath"), u"/a;/b;/c");
    EXPECT_EQ(stored(u"session_file").size(), 3000u);
}

// A changed row that applies at once shows no notice; maxws does in mode 0
// but not in mode 2; in run-time mode nothing is written.
TEST_F(ConfigValues, RestartNoticeAndRunTimeMode) {
    struct {
        const char16_t *row, *text;
        int mode;
        bool notice;
    } cases[] = {{u"TabStops", u"6", 0, false}, {u"maxws", u"64M", 0, true}, {u"maxws", u"32M", 2, false}};
    // The passes share one registry, and each loads what the one before saved. The third thus
    // changes maxws from 64M to 32M, a real change, so the missing notice is due to mode 2.
    for (const auto& c : cases) {
        config_values_load();
        ASSERT_EQ(apply(c.row, c.text), u"ok");
        // Clears the transcript again so that the count below covers the save alone.
        questions_reset();
        config_values_save(c.mode);
        EXPECT_EQ(questions_transcript().size(), c.notice ? 1u : 0u);
        if (c.notice)
            EXPECT_EQ(questions_transcript()[0].text, u"Changes will take effect the next time Tavrel APL-64 is started");
        EXPECT_EQ(stored(c.row), c.text);
    }
    // the inifile row is never written
    config_values_load();
    // The row accepts the text, so the empty result below comes from the save leaving it out.
    ASSERT_EQ(apply(u"inifile", u"HKEY_CURRENT_USER\\Elsewhere"), u"ok");
    config_values_save(0);
    EXPECT_EQ(stored(u"inifile"), u"");

    // Taking INIFILE away brings on run-time mode. The save below passes mode 0 as before, so the
    // mode argument is not what stops the writing.
    unsetenv("INIFILE");
    settings_root_forget();
    config_values_load();
    ASSERT_EQ(apply(u"TabStops", u"9"), u"ok");
    config_values_save(0);
    // The root must point at ConfigTest again before reading back. TabStops still holds the 6
    // saved by the first pass above, not the 9 just applied.
    setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ConfigTest", 1);
    settings_root_forget();
    EXPECT_EQ(stored(u"TabStops"), u"6");
}

}  // namespace config_values_test
