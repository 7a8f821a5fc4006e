// The recent workspaces in the session: the File menu shows them while it is
// open (and no other menu does), choosing one posts its load (without the
// latent expression when Shift is down), a path a system command cannot
// carry is refused, and a successful )SAVE puts ⎕WSID at the top of the list.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "syscmd.h"
#include "syscoms.h"
#include "test_support.h"
#include "../../gui/recent_ws.h"
#include "../../gui/window_classes.h"
#include "../../appmain/app_main.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/session_commands.h"
#include "../../session/session_frame.h"
#include "../../session/session_menu.h"
#include "startup.h"

void save_command_handler(char32_t* position);

namespace recent_ws_session_test {

namespace {

std::u16string item_text(HMENU m, int pos) {
    char16_t b[300];
    int n = GetMenuStringW(m, unsigned(pos), b, 300, MF_BYPOSITION);
    return n > 0 ? std::u16string(b, size_t(n)) : std::u16string();
}

// Every posted message handled (a key's state follows its messages).
void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) DispatchMessageW(&m);
}

struct RecentSession : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("recent_ws_session");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        // once: a second install chains hooks onto themselves
        static bool installed = false;
        if (!installed) install_process_services();
        installed = true;
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\RecentWsSessionTest", 1);
        settings_root_forget();
        recent_ws_free();
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        session_posted_clear();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_frame, 0u);
        expose_session_menu(false);
        recent_ws_load();
    }
    void TearDown() override {
        platform_inject_key(VK_SHIFT, false);
        session_posted_clear();
        recent_ws_free();
        session_frame_destroy();
        unregister_all_classes();
        platform_windows_reset();
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    HMENU file_menu() { return GetSubMenu(GetMenu(session_frame), 0); }
    HMENU edit_menu() { return GetSubMenu(GetMenu(session_frame), 1); }
};

}  // namespace

TEST_F(RecentSession, TheFileMenuShowsTheEntriesWhileOpen) {
    HMENU file = file_menu();
    int plain = GetMenuItemCount(file);
    // nothing known: the menu stays as it is
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_EQ(GetMenuItemCount(file), plain);
    for (const char16_t* p : {u"/ws/a", u"/ws/b", u"/ws/c"}) recent_ws_add(p);
    // opened twice without a close: shown once
    for (int open = 0; open < 2; open++) SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    ASSERT_EQ(GetMenuItemCount(file), plain + 4);
    EXPECT_EQ(GetMenuItemID(file, plain), RECENT_WS_SEPARATOR_ID);
    EXPECT_TRUE(GetMenuState(file, unsigned(plain), MF_BYPOSITION) & MF_SEPARATOR);
    EXPECT_EQ(item_text(file, plain + 1), u"&1 /ws/c");
    EXPECT_EQ(item_text(file, plain + 3), u"&3 /ws/a");
    EXPECT_EQ(GetMenuItemID(file, plain + 3), RECENT_WS_FIRST_ID + 2);
    // a menu without the load command gets none
    HMENU edit = edit_menu();
    int edits = GetMenuItemCount(edit);
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(edit), 1);
    EXPECT_EQ(GetMenuItemCount(edit), edits);
    // the menu closes: the entries go, the menu's own items stay
    SendMessageW(session_frame, WM_MENUSELECT, WPARAM(0xFFFF0000u), 0);
    EXPECT_EQ(GetMenuItemCount(file), plain);
    EXPECT_EQ(GetMenuItemID(file, plain - 1), 16392u);
    // a load brings its workspace to the top for the next opening
    recent_ws_add(u"/WS/A");
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_EQ(item_text(file, plain + 1), u"&1 /ws/a");
    SendMessageW(session_frame, WM_UNINITMENUPOPUP, WPARAM(file), 0);
    EXPECT_EQ(GetMenuItemCount(file), plain);
}

TEST_F(RecentSession, ChoosingAnEntryPostsItsLoad) {
    recent_ws_add(u"/ws/one");
    recent_ws_add(u"/ws/two words");
    struct { bool shift; unsigned command; int posted; const char16_t* path; } rows[] = {
        {false, RECENT_WS_FIRST_ID, 16386, u"/ws/two words"},
        {true, RECENT_WS_FIRST_ID + 1, 16400, u"/ws/one"},
        {false, RECENT_WS_FIRST_ID + 2, 0, u""},   // no such entry
    };
    for (auto& r : rows) {
        session_posted_clear();
        platform_inject_key(VK_SHIFT, r.shift);
        pump();
        session_posted_clear();
        SendMessageW(session_frame, WM_COMMAND, r.command, 0);
        pump();
        if (!r.posted) {
            EXPECT_EQ(session_posted_count(), 0);
            continue;
        }
        ASSERT_EQ(session_posted_count(), 1) << r.command;
        EXPECT_EQ(session_posted_number(0), r.posted);
        EXPECT_EQ(std::u16string(session_posted_path(0)), r.path);
    }
}

TEST_F(RecentSession, APathThatWouldSplitTheCommandIsRefused) {
    recent_ws_add(u"/ws/a\" b");
    SendMessageW(session_frame, WM_COMMAND, RECENT_WS_FIRST_ID, 0);
    pump();
    EXPECT_EQ(session_posted_count(), 0);
}

TEST_F(RecentSession, ASuccessfulSaveTopsTheList) {
    test_support::fresh_workspace();
    test_support::in_temp_folder t;
    recent_ws_add(u"/ws/older");
    auto save = [](const std::u32string& line) {
        syscmd_buffer_set_line(line.data(), line.size());
        size_t word_end = line.find(U' ');
        save_command_handler(syscmd_buffer + (word_end == std::u32string::npos ? line.size() : word_end));
        syscmd_line_open = 0;
    };
    save(U")SAVE");   // a clear workspace is not saved
    ASSERT_EQ(recent_ws_entries().size(), 1u);
    save(U")SAVE mine");
    ASSERT_EQ(recent_ws_entries().size(), 2u);
    EXPECT_EQ(recent_ws_entries()[0].path, u"mine.tws");
    // kept in the settings for the next start
    recent_ws_free();
    recent_ws_load();
    ASSERT_EQ(recent_ws_entries().size(), 2u);
    EXPECT_EQ(recent_ws_entries()[1].path, u"/ws/older");
}

}  // namespace recent_ws_session_test
