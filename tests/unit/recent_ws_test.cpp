// The recent-workspace list: its capacity from the settings, the oldest
// dropped and a known path moved to the top whatever its case, the list
// written back, menu texts with their accelerators, and a choice posting
// the load (or, with Shift, the load without its latent expression) to the
// session window.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "../../gui/recent_ws.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "startup.h"
#include "temp_root.h"

namespace recent_ws_test {

namespace {

// Strips each entry down to its path in list order, so a test can compare content and order of the
// full list against one expected vector.
std::vector<std::u16string> paths() {
    std::vector<std::u16string> p;
    for (const recent_entry& e : recent_ws_entries()) p.push_back(e.path);
    return p;
}

// The hook recent_ws_session_window receives a plain function without arguments, so the window
// handle lives at namespace scope where the_session can return it.
HWND session = 0;
HWND the_session() { return session; }

struct RecentWs : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("recent_ws_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        install_process_services();
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\RecentWsTest", 1);
        settings_root_forget();
        // Drops entries held in memory, so that a test's own recent_ws_load starts from the
        // settings in its fresh folder.
        recent_ws_free();
    }
    void TearDown() override {
        recent_ws_free();
        recent_ws_session_window = nullptr;
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

TEST_F(RecentWs, TheOldestGoesAndAKnownPathMovesToTheTop) {
    // The size is written before the load because recent_ws_load is what picks it up. With room
    // for three, adding a, b, c, d pushes out /ws/a.
    settings_write_string(u"files\\file_stack_size", u"3");
    recent_ws_load();
    EXPECT_EQ(recent_ws_capacity(), 3);
    for (const char16_t* p : {u"/ws/a", u"/ws/b", u"/ws/c", u"/ws/d"}) recent_ws_add(p);
    EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/ws/d", u"/ws/c", u"/ws/b"}));
    // The match ignores case and the stored spelling wins: /WS/B lifts the existing /ws/b to the
    // top and the list stays at three entries.
    recent_ws_add(u"/WS/B");
    EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/ws/b", u"/ws/d", u"/ws/c"}));
    // written back, read again as written
    recent_ws_free();
    // Memory was emptied just before, so an equal list here can only come from the settings.
    recent_ws_load();
    EXPECT_EQ(paths(), (std::vector<std::u16string>{u"/ws/b", u"/ws/d", u"/ws/c"}));
}

// A setting of 256 is accepted, while 300, a negative number, an empty text and a non-number give
// 10. Zero counts as a real setting, not as a missing one.
TEST_F(RecentWs, TheCapacityComesFromTheSettingWithinItsRange) {
    struct {
        const char16_t* setting;
        int capacity;
    } cases[] = {{u"300", 10}, {u"256", 256}, {u"-1", 10}, {u"", 10}, {u"x", 10}, {u"0", 0}};
    for (auto& c : cases) {
        settings_write_string(u"files\\file_stack_size", c.setting);
        recent_ws_free();
        recent_ws_load();
        EXPECT_EQ(recent_ws_capacity(), c.capacity) << std::string(c.setting, c.setting + 1);
    }
    // Relies on the last row of the table having left the capacity at 0.
    recent_ws_add(u"/ws/a");
    EXPECT_TRUE(paths().empty()) << "a list of no entries keeps none";
}

TEST_F(RecentWs, MenuTextsCarryAcceleratorsToTheTenth) {
    // The index counts from 0 while the label counts from 1: index 8 shows 9, index 9 shows 10
    // with the accelerator on its 0, and index 10 gets no label.
    EXPECT_EQ(recent_ws_item_text(u"p", 0), u"&1 p");
    EXPECT_EQ(recent_ws_item_text(u"p", 8), u"&9 p");
    EXPECT_EQ(recent_ws_item_text(u"p", 9), u"1&0 p");
    EXPECT_EQ(recent_ws_item_text(u"p", 10), u"p");
    // Index -1 asks for the unnumbered form, the bare file name followed by the path. A path that
    // ends in a separator has no file name, so it stands alone.
    EXPECT_EQ(recent_ws_item_text(u"C:\\ws\\big.tws", -1), u"big in C:\\ws\\big.tws");
    EXPECT_EQ(recent_ws_item_text(u"C:\\ws\\", -1), u"C:\\ws\\");
    // This flag is global, so it is put back below before other tests build their texts.
    recent_ws_quoted_paths = true;
    EXPECT_EQ(recent_ws_item_text(u"a b", -1), u"\"a b\"");
    recent_ws_quoted_paths = false;
}

TEST_F(RecentWs, ChoosingAnEntryAsksTheSessionToLoadIt) {
    recent_ws_add(u"/ws/one");
    recent_ws_add(u"/ws/two");
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"RecentWsSession";
    if (!GetClassInfoW(0, wc.lpszClassName, &wc)) RegisterClassW(&wc);
    session = CreateWindowExW(0, u"RecentWsSession", u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    recent_ws_session_window = the_session;
    // The newest entry comes first: /ws/two has index 0 and /ws/one index 1, so index 2 names
    // nothing and the choice is declined.
    EXPECT_FALSE(recent_ws_choose(RECENT_WS_FIRST_ID + 2));
    ASSERT_TRUE(recent_ws_choose(RECENT_WS_FIRST_ID + 1));
    MSG m;
    ASSERT_TRUE(PeekMessageW(&m, session, RECENT_WS_MESSAGE, RECENT_WS_MESSAGE, PM_REMOVE));
    EXPECT_EQ(m.wParam, WPARAM(RECENT_WS_LOAD));
    // The message carries a heap array that now belongs to the receiver, hence the delete[] after
    // the comparison.
    char32_t* p = reinterpret_cast<char32_t*>(m.lParam);
    EXPECT_EQ(std::u32string(p), U"/ws/one");
    delete[] p;
    DestroyWindow(session);
}

}  // namespace recent_ws_test
