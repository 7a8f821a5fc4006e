// A report list's column order and widths saved in the settings store and
// applied again; a layout of another width count leaves the order alone;
// the Explorer's list keeps its layout between two openings.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <vector>
#include <unistd.h>
#include "../../appmain/app_main.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/listview_columns.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/explorer_frame.h"
#include "../../session/explorer_list.h"
#include "../../session/explorer_names.h"
#include "../../session/explorer_ops.h"
#include "../../session/debugger_windows.h"
#include "../../session/session_frame.h"
#include "explorer_test_support.h"
#include "startup.h"

namespace listview_columns_test {

namespace {

// Gives each test a settings store in a temporary folder of its own, so that nothing saved by one
// test is found by another.
struct ListviewColumns : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("listview_columns_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        install_process_services();
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\ListviewColumnsTest", 1);
        // The root has to be forgotten after INIFILE changes, here and in TearDown, or a root
        // worked out earlier could stay in use.
        settings_root_forget();
    }
    void TearDown() override {
        unsetenv("INIFILE");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Makes a list without a parent, its columns all 50 wide, so any other width seen later was
    // set or loaded. The caller destroys it.
    static HWND list(int columns, uint32_t view = LVS_REPORT) {
        HWND l = CreateWindowExW(0, u"SysListView32", u"", WS_POPUP | view, 0, 0, 400, 200, 0, 0, 0, nullptr);
        for (int i = 0; i < columns; i++) {
            LVCOLUMNW c{};
            c.mask = LVCF_WIDTH | LVCF_TEXT;
            c.cx = 50;
            c.pszText = const_cast<char16_t*>(u"c");
            SendMessageW(l, LVM_INSERTCOLUMNW, WPARAM(i), LPARAM(&c));
        }
        return l;
    }
    static std::vector<int> order(HWND l, int n) {
        // Filled with -1, which is no column, so an unanswered request cannot pass for an order.
        std::vector<int> o(size_t(n), -1);
        SendMessageW(l, LVM_GETCOLUMNORDERARRAY, WPARAM(n), LPARAM(o.data()));
        return o;
    }
    static std::vector<int> widths(HWND l, int n) {
        std::vector<int> w;
        // Widths go by column number and not by the place shown, so reordering the columns does
        // not change this result.
        for (int i = 0; i < n; i++) w.push_back(int(SendMessageW(l, LVM_GETCOLUMNWIDTH, WPARAM(i), 0)));
        return w;
    }
};

TEST_F(ListviewColumns, OrderAndWidthsComeBackAsSaved) {
    HWND a = list(3);
    // Each entry names the column shown at that place: column 2 comes first, then 0, then 1.
    int o[3] = {2, 0, 1};
    ASSERT_TRUE(SendMessageW(a, LVM_SETCOLUMNORDERARRAY, 3, LPARAM(o)));
    // A width of zero is a real setting and must come back as zero, not be taken for a missing
    // one.
    SendMessageW(a, LVM_SETCOLUMNWIDTH, 1, 0);   // hidden
    SendMessageW(a, LVM_SETCOLUMNWIDTH, 2, 77);
    EXPECT_EQ(order(a, 3), (std::vector<int>{2, 0, 1}));
    ASSERT_TRUE(listview_save_columns(a, u"Layout"));
    HWND b = list(3);
    // The new list starts in the plain order, so the order checked after loading must come from
    // the store.
    EXPECT_EQ(order(b, 3), (std::vector<int>{0, 1, 2}));
    ASSERT_TRUE(listview_load_columns(b, u"Layout"));
    EXPECT_EQ(order(b, 3), (std::vector<int>{2, 0, 1}));
    EXPECT_EQ(widths(b, 3), (std::vector<int>{50, 0, 77}));
    // a list of four columns keeps its own order; nothing stored, nothing applied
    HWND c = list(4);
    listview_load_columns(c, u"Layout");
    EXPECT_EQ(order(c, 4), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_FALSE(listview_load_columns(c, u"Nothing"));
    // an order array that repeats a column is refused
    int bad[3] = {0, 0, 1};
    EXPECT_FALSE(SendMessageW(b, LVM_SETCOLUMNORDERARRAY, 3, LPARAM(bad)));
    EXPECT_EQ(order(b, 3), (std::vector<int>{2, 0, 1}));
    // only a report list saves
    HWND icons = list(3, LVS_ICON);
    EXPECT_FALSE(listview_save_columns(icons, u"Icons"));
    for (HWND w : {a, b, c, icons}) DestroyWindow(w);
}

TEST_F(ListviewColumns, TheExplorersListKeepsItsLayoutBetweenOpenings) {
    test_support::fresh_workspace();
    platform_windows_reset();
    object_list_settings_reset();
    HWND e = explorer_create_docked(0x80000020, nullptr);
    ASSERT_NE(e, 0u);
    HWND l = object_list_of(&explorer_ctx);
    ASSERT_NE(l, 0u);
    SendMessageW(l, LVM_SETCOLUMNWIDTH, 3, 0);   // Description hidden
    DestroyWindow(e);
    e = explorer_create_docked(0x80000020, nullptr);
    ASSERT_NE(e, 0u);
    // The first list went with its window, so the handle has to be fetched again.
    l = object_list_of(&explorer_ctx);
    EXPECT_EQ(SendMessageW(l, LVM_GETCOLUMNWIDTH, 3, 0), 0);
    // A width request that fails also returns zero. A positive width here shows that the list has
    // its columns and that the zero above is the hidden one.
    EXPECT_GT(SendMessageW(l, LVM_GETCOLUMNWIDTH, 0, 0), 0);
    DestroyWindow(e);
    // The hooks are globals that outlive the windows, so they are cleared for the tests that
    // follow.
    explorer_refresh_hook = nullptr;
    explorer_confirm_dialog_hook = nullptr;
    platform_windows_reset();
}

// The Threads window keeps its list's layout as "Threads": saved as it
// closes and as it is re-created for docking, applied as it opens.
TEST_F(ListviewColumns, TheThreadsListKeepsItsLayoutWhenClosedAndReCreated) {
    test_support::fresh_workspace();
    platform_windows_reset();
    docker_unregister_all();
    // A window can be created only once its class is registered, so this comes before
    // threads_show.
    ASSERT_EQ(register_session_classes(), 1);
    debugger_windows_install();
    docker_register(nullptr, u"Threads", threads_create, DOCK_KEY_THREADS, 0x7E, DOCK_RIGHT);
    threads_show();
    HWND l = threads_list();
    ASSERT_NE(l, 0u);
    int o[5] = {1, 0, 2, 4, 3};
    ASSERT_TRUE(SendMessageW(l, LVM_SETCOLUMNORDERARRAY, 5, LPARAM(o)));
    SendMessageW(l, LVM_SETCOLUMNWIDTH, 1, 222);
    DestroyWindow(threads_window);
    // Closing must clear the global handle, as the next threads_show has to open a new window.
    EXPECT_EQ(threads_window, 0u);
    threads_show();
    l = threads_list();
    ASSERT_NE(l, 0u);
    EXPECT_EQ(order(l, 5), (std::vector<int>{1, 0, 2, 4, 3}));
    // Only column 1 was changed, so the others show the 75 the window gives them. The 222 stays
    // with column 1, though that column is shown first.
    EXPECT_EQ(widths(l, 5), (std::vector<int>{75, 222, 75, 75, 75}));
    // asked for its replacement, the window saves first: the new list starts from it
    SendMessageW(l, LVM_SETCOLUMNWIDTH, 4, 0);
    dock_create_request request{};
    // The window is still open when the layout is read back, so the zero width of column 4 was
    // saved by this message and not by closing.
    SendMessageW(threads_window, DKM_REPLACEMENT, 0, LPARAM(&request));
    // A plain list of five columns stands in for the replacement. Its own widths are 50, so the
    // 75s and the 222 can only come from the layout stored as "Threads".
    HWND fresh = list(5);
    ASSERT_TRUE(listview_load_columns(fresh, u"Threads"));
    EXPECT_EQ(widths(fresh, 5), (std::vector<int>{75, 222, 75, 75, 0}));
    DestroyWindow(fresh);
    platform_windows_reset();
    // The handle is cleared by hand so that no later test finds one left from this desktop.
    threads_window = 0;
    docker_unregister_all();
}

}  // namespace

}  // namespace listview_columns_test
