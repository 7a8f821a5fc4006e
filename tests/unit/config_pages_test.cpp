// The Configuration dialog's special pages on the window layer: Morvane
// mode's neighbours, the DMX bits, hot-key placeholders, the settings
// location, search paths, the .NET configuration file, the dependants rule.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../session/config_lookup.h"
#include "../../session/config_pages.h"
#include "../../session/config_values.h"
#include "../../session/debugger_windows.h"
#include "../../apl/dudav/src/options.h"
#include "window_test_support.h"

namespace config_pages_test {

namespace {

LRESULT page_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

struct ConfigPages : ::testing::Test {
    std::string dir;
    HWND page = 0;
    int y = 0;
    void SetUp() override {
        dir = test_support::make_temp_folder("config_pages");
        registry_set_folder(dir.c_str());
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\PagesTest", 1);
        settings_root_forget();
        config_lookup_install();
        questions_reset();
        page = window_test_support::parent_form(page_proc, u"ConfigPage");
        ASSERT_TRUE(page);
    }
    void TearDown() override {
        config_values_free();
        dotnet_config_path_override.clear();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        questions_reset();
        (void)test_support::remove_temp_folder(dir);
    }
    HWND check(int id) {
        return CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, 0, y += 20, 100, 18, page,
                               uintptr_t(id), 0, nullptr);
    }
    HWND edit(int id) {
        return CreateWindowExW(0, u"Edit", u"", WS_CHILD | WS_VISIBLE | ES_MULTILINE, 0, y += 20, 100, 18, page,
                               uintptr_t(id), 0, nullptr);
    }
    bool enabled(int id) { return IsWindowEnabled(GetDlgItem(page, id)) != 0; }
    void click(int id, bool on) {
        CheckDlgButton(page, id, on ? BST_CHECKED : BST_UNCHECKED);
        config_page_command(page, id, 0);
    }
};

std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

}  // namespace

// MorvaneMode checked disables DockableEditWindows and enables its three
// neighbours; unchecking reverses all four. XPLookAndFeel's dependant follows it.
TEST_F(ConfigPages, MorvaneModeAndDependants) {
    for (int id : {147, 166, 145, 214, 148, 450}) check(id);
    check(800);
    check(801);
    settings_write_string(u"MorvaneMode", u"1");
    settings_write_string(u"XPLookAndFeel", u"0");
    config_values_load();
    config_page_fill(page);
    EXPECT_FALSE(enabled(166));
    for (int id : {145, 214, 148}) EXPECT_TRUE(enabled(id)) << id;
    EXPECT_FALSE(enabled(800));
    click(147, false);
    EXPECT_TRUE(enabled(166));
    for (int id : {145, 214, 148}) EXPECT_FALSE(enabled(id)) << id;
    click(450, true);
    EXPECT_TRUE(enabled(800));
}

// The live MorvaneMode follows the box at fill and on each click, and
// MorvaneModeSavePosition counts by it; switching it on closes the
// Debugger's windows, which do not exist in Morvane mode; the next load
// reads the stored value again.
TEST_F(ConfigPages, MorvaneModeIsLive) {
    check(147);
    settings_write_string(u"MorvaneModeSavePosition", u"1");
    load_interpreter_options();
    ASSERT_EQ(options().morvane_mode, 0);
    HWND tool = CreateWindowExW(0, u"ConfigPage", u"", WS_OVERLAPPED, 0, 0, 10, 10, 0, 0, 0, nullptr);
    debugger_window = tool;
    settings_write_string(u"MorvaneMode", u"1");
    config_values_load();
    config_page_fill(page);
    EXPECT_EQ(options().morvane_mode, 1);
    EXPECT_EQ(options().morvane_save_position, 1);
    EXPECT_FALSE(IsWindow(tool));
    EXPECT_EQ(debugger_tracer_container(true), 0u);   // nor opened for a tracer
    click(147, false);
    EXPECT_EQ(options().morvane_mode, 0);
    EXPECT_EQ(options().morvane_save_position, 0);
    click(147, true);
    EXPECT_EQ(options().morvane_mode, 1);
    settings_write_string(u"MorvaneMode", u"0");
    load_interpreter_options();
    EXPECT_EQ(options().morvane_mode, 0);
    debugger_window = 0;
}

// DMXOutputOnError 3 checks both boxes; unchecking 801 makes it 2.
TEST_F(ConfigPages, DmxBits) {
    check(800);
    check(801);
    settings_write_string(u"DMXOutputOnError", u"3");
    config_values_load();
    config_page_fill(page);
    EXPECT_EQ(IsDlgButtonChecked(page, 800), unsigned(BST_CHECKED));
    EXPECT_EQ(IsDlgButtonChecked(page, 801), unsigned(BST_CHECKED));
    click(801, false);
    EXPECT_EQ(config_slot_of(800)->value, 2);
    EXPECT_TRUE(config_slot_of(800)->changed);
}

// Buttons at 407-412 become hot-key controls with the same number; an edit
// box there stays.
TEST_F(ConfigPages, HotKeyPlaceholders) {
    check(400);
    HWND b = CreateWindowExW(0, u"Button", u"", WS_CHILD | WS_VISIBLE, 10, 40, 80, 20, page, 407, 0, nullptr);
    edit(408);
    ASSERT_TRUE(b);
    config_values_load();
    config_page_fill(page);
    char16_t cls[40] = {};
    GetClassNameW(GetDlgItem(page, 407), cls, 40);
    EXPECT_EQ(std::u16string(cls), u"msctls_hotkey32");
    RECT r;
    GetWindowRect(GetDlgItem(page, 407), &r);
    EXPECT_EQ(r.right - r.left, 80);
    GetClassNameW(GetDlgItem(page, 408), cls, 40);
    EXPECT_EQ(std::u16string(cls), u"Edit");
}

// The settings location shows a registry key as it is and prefixes other texts.
TEST_F(ConfigPages, SettingsLocation) {
    struct {
        const char16_t *stored, *shown;
    } cases[] = {{u"HKEY_LOCAL_MACHINE\\Software\\X", u"HKEY_LOCAL_MACHINE\\Software\\X"},
                 {u"Software\\Y", u"HKEY_CURRENT_USER\\Software\\Y"}};
    for (const auto& c : cases) {
        HWND e = edit(180);
        settings_write_string(u"inifile", c.stored);
        config_values_load();
        config_page_fill(page);
        char16_t t[200] = {};
        GetDlgItemTextW(page, 180, t, 200);
        EXPECT_EQ(std::u16string(t), c.shown);
        DestroyWindow(e);
    }
}

// A search-path line that begins with two backslashes is refused with the
// network message; a missing folder is an invalid path.
TEST_F(ConfigPages, SearchPaths) {
    struct {
        std::u16string line;
        bool ok;
        std::u16string message;
    } cases[] = {
        {u"\\\\server\\tables", false,
         u"Unable to resolve network path:  \\\\server\\tables\r\nPlease map this network drive onto a drive letter."},
        {u"/no/such/folder", false, u"Invalid Search Path:  /no/such/folder\r\n"},
        {std::u16string(dir.begin(), dir.end()), true, u""},
    };
    for (const auto& c : cases) {
        questions_reset();
        EXPECT_EQ(config_search_path_chosen(page, 163, c.line), c.ok);
        if (c.ok) {
            EXPECT_TRUE(questions_transcript().empty());
        } else {
            ASSERT_EQ(questions_transcript().size(), 1u);
            EXPECT_EQ(questions_transcript()[0].text, c.message);
            EXPECT_EQ(questions_transcript()[0].flags & MB_SYSTEMMODAL, MB_SYSTEMMODAL);
        }
    }
}

// The .NET file is UTF-8 of the code points (a surrogate pair is one
// character); unchecked with a file present asks, and Yes removes it while
// No keeps it.
TEST_F(ConfigPages, DotNetConfigurationFile) {
    dotnet_config_path_override = dir + "/tavrel.config";
    edit(701);
    SetDlgItemTextW(page, 701, u"<a v=\"é\x2190\xD835\xDD38\"/>");
    ASSERT_TRUE(dotnet_config_write(page, true));
    EXPECT_EQ(file_bytes(dotnet_config_path_override), "<a v=\"\xC3\xA9\xE2\x86\x90\xF0\x9D\x94\xB8\"/>");

    questions_script({IDNO});
    EXPECT_FALSE(dotnet_config_write(page, false));
    EXPECT_EQ(questions_transcript().back().text, u"The configuration file exists. OK to overwrite?");
    EXPECT_FALSE(file_bytes(dotnet_config_path_override).empty());
    questions_script({IDYES});
    EXPECT_TRUE(dotnet_config_write(page, false));
    FILE* f = fopen(dotnet_config_path_override.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);

    // a text whose encoding passes 2048 bytes is a failed write: no file is left
    SetDlgItemTextW(page, 701, std::u16string(1500, u'\x2190').c_str());
    questions_reset();
    EXPECT_FALSE(dotnet_config_write(page, true));
    ASSERT_FALSE(questions_transcript().empty());
    EXPECT_EQ(questions_transcript().back().text.rfind(u"There was a problem writing configuration information to", 0),
              0u);
    f = fopen(dotnet_config_path_override.c_str(), "rb");
    EXPECT_EQ(f, nullptr);
    if (f) fclose(f);
}

// The runtimes listed are the version 4 ones the registry names, "v4.0"
// left out; "v4" writes version v4.0 into the exact configuration text, and
// with nothing selected the text is emptied.
TEST_F(ConfigPages, DotNetRuntimesAndConfigurationText) {
    {
        std::ofstream lm(dir + "/HKEY_LOCAL_MACHINE.reg");
        for (const char* v : {"v2.0.50727", "v3.5", "v4", "v4.0"})
            lm << "[SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\" << v << "]\n";
    }
    registry_set_folder(dir.c_str());
    HWND list = CreateWindowExW(0, u"ComboBox", u"", WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST, 0, y += 20, 100, 80,
                                page, uintptr_t(700), 0, nullptr);
    HWND text = edit(701);
    dotnet_versions_fill(list);
    ASSERT_EQ(SendMessageW(list, CB_GETCOUNT, 0, 0), 1);
    char16_t name[32] = {};
    SendMessageW(list, CB_GETLBTEXT, 0, LPARAM(name));
    EXPECT_EQ(std::u16string(name), u"v4");
    SetWindowTextW(text, u"old");
    EXPECT_FALSE(dotnet_config_text_show(list, text));
    char16_t shown[1024] = {};
    GetWindowTextW(text, shown, 1024);
    EXPECT_EQ(std::u16string(shown), u"");
    SendMessageW(list, CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(dotnet_config_text_show(list, text));
    GetWindowTextW(text, shown, 1024);
    EXPECT_EQ(std::u16string(shown),
              u"<configuration>\r\n\t<startup useLegacyV2RuntimeActivationPolicy=\"true\">\r\n"
              u"\t\t<supportedRuntime version=\"v4.0\"/>\r\n\t</startup>\r\n\t<runtime>\r\n"
              u"\t\t<NetFx40_LegacySecurityPolicy enabled=\"true\"/>\r\n\t</runtime>\r\n</configuration>\r\n");
}

}  // namespace config_pages_test
