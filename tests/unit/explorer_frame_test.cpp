// The Explorer frame on the window layer: opened as the docker at the
// current namespace with its caption, roots and categories; the status bars
// hidden and shown together; Auto Refresh; Escape during a drag; and objects
// dropped on a ⎕WC form raising its DropObjects event.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "explorer_test_support.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../session/explorer_names.h"
#include "../../gui/wndproc.h"
#include "../../session/dock.h"
#include "../../session/explorer_drop.h"
#include "../../session/session_frame.h"
#include "../../session/splitter_tree.h"
#include "../../session/layer_view.h"
#include "../../session/explorer_frame.h"
#include "../../session/explorer_gui_drop.h"

namespace explorer_frame_test {

namespace {

using namespace explorer_test_support;

struct ExplorerFrame : ::testing::Test {
    HWND w = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        platform_windows_reset();
        object_list_settings_reset();
        explorer_auto_refresh = 1;
        in_space(u"#");
        make_space(u"a");
        in_space(u"#.a");
        test_support::name_holding("x", int_matrix(2, 3));
        in_space(u"#");
        test_support::name_holding("top", real_scalar(2.5));
    }
    void TearDown() override {
        if (explorer_window) DestroyWindow(explorer_window);
        explorer_refresh_hook = nullptr;
        explorer_confirm_dialog_hook = nullptr;
        explorer_gui_drop_hook = nullptr;
        platform_windows_reset();
        in_space(u"#");
    }
    HWND open() {
        w = explorer_create_docked(0x80000020, nullptr);
        if (w) ShowWindow(w, SW_SHOW);
        return w;
    }
    HWND tree() { return wstree_of(explorer_ctx.tree)->tree; }
};

TEST_F(ExplorerFrame, OpensAtTheCurrentNamespaceWithItsCaption) {
    struct row {
        const char16_t* space;
        const char16_t* location;
        std::vector<std::u16string> categories;
    } rows[] = {{u"#", u"[#]", {u"[Vars]", u"a"}}, {u"#.a", u"[#.a]", {u"[Vars]"}}};
    for (const row& r : rows) {
        in_space(r.space);
        ASSERT_NE(open(), 0u);
        in_space(u"#");
        std::u16string caption = window_test_support::window_text(w);
        EXPECT_NE(caption.find(std::u16string(u"Exploring ") + r.location), std::u16string::npos) << int(&r - rows);
        EXPECT_EQ(children(tree(), TVI_ROOT), (std::vector<std::u16string>{u"#", u"\u2395SE", u"MetaData"}));
        HTREEITEM here = tree_find_path(tree(), r.space);
        EXPECT_EQ(tree_caret(tree()), here);
        EXPECT_EQ(children(tree(), here), r.categories) << int(&r - rows);
        EXPECT_EQ(std::u16string(explorer_header_part(2)), std::u16string(u"Contents of ") + r.space + u" (Global Scope)");
        DestroyWindow(w);
        EXPECT_EQ(explorer_window, 0u);
    }
}

TEST_F(ExplorerFrame, StatusBarsGoTogetherAndAutoRefreshRefreshesAtOnce) {
    ASSERT_NE(open(), 0u);
    HWND header = GetDlgItem(w, 402), bottom = GetDlgItem(w, 403);
    bool shown = explorer_flags & 1;
    SendMessageW(w, WM_COMMAND, 28, 0);
    EXPECT_EQ(bool(IsWindowVisible(header)), !shown);
    EXPECT_EQ(bool(IsWindowVisible(bottom)), !shown);
    SendMessageW(w, WM_COMMAND, 28, 0);
    EXPECT_EQ(bool(IsWindowVisible(header)), shown);
    // Auto Refresh off: no free space shown, and a refresh request is ignored
    SendMessageW(w, WM_COMMAND, 30, 0);
    EXPECT_EQ(explorer_auto_refresh, 0);
    explorer_status_text(10, 0, 1);
    EXPECT_EQ(std::u16string(explorer_status_part(0)), u"1 object(s).");
    in_space(u"#");
    make_function({U"r←f x", U"r←x"}, U"f");
    SendMessageW(w, 2216, 0, 0);
    HTREEITEM root = tree_find_path(tree(), u"#");
    EXPECT_EQ(tree_find_child(tree(), root, u"[Fns/Ops]"), 0u);
    // switched on, it refreshes at once
    SendMessageW(w, WM_COMMAND, 30, 0);
    EXPECT_EQ(explorer_auto_refresh, 1);
    EXPECT_NE(tree_find_child(tree(), root, u"[Fns/Ops]"), 0u);
    // Escape while a window holds the capture does not close
    SetCapture(w);
    SendMessageW(w, WM_COMMAND, 2, 0);
    EXPECT_NE(explorer_window, 0u);
    ReleaseCapture();
    SendMessageW(w, WM_COMMAND, 2, 0);
    EXPECT_EQ(explorer_window, 0u);
}

docker_create_fn explorer_creator(uint32_t key) { return key == 0x80000020 ? explorer_create_docked : nullptr; }

TEST_F(ExplorerFrame, DockedByNameItShowsTheTreeAndTheList) {
    splitter_install();
    dock_init();
    WNDCLASSW wc{};
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = u"ExplorerDockFrame";
    RegisterClassW(&wc);
    HWND frame = CreateWindowExW(0, u"ExplorerDockFrame", u"S", WS_POPUP | WS_VISIBLE, 0, 0, 800, 600, 0, 0, 0, nullptr);
    HWND pane = CreateWindowExW(0, u"ExplorerDockFrame", u"", WS_CHILD | WS_VISIBLE, 0, 0, 800, 600, frame, 0, 0, nullptr);
    session_frame = frame;
    dock_register_startup(explorer_creator);
    ASSERT_TRUE(dock_attach_record(frame, DOCK_KEY_SESSION, 0xFFFFFFFFu, pane, 0, 0));
    HWND e = dock_window_by_name(u"Explorer", u"", DOCK_LEFT, 300, 0);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(e, explorer_window);
    EXPECT_NE(window_test_support::window_text(e).find(u"Exploring [#]"), std::u16string::npos)
        << std::string(window_test_support::window_text(e).begin(), window_test_support::window_text(e).end());
    std::vector<layer_view_row> rows = layer_view_rows(e);
    std::u32string all;
    for (const layer_view_row& r : rows) all += r.text + U"\n";
    for (const char32_t* t : {U"Name", U"Description", U"a", U"top", U"Scalar double", U"⎕SE"})
        EXPECT_NE(all.find(t), std::u32string::npos) << std::string(all.begin(), all.end());
    dock_exit();
    session_frame = 0;
    docker_unregister_all();
    dock_state_clear();
}

struct raised {
    int n, event;
    std::vector<std::u16string> rows;
    std::vector<double> point;
    double shift;
};
std::vector<raised> posted;
int record(int n, int event, word extra) {
    raised r{n, event, {}, {}, -1};
    word* items = gui_items(extra);
    pocket* m = as_pocket(items[0]);
    uint64_t rows = pocket_shape(m)[0], cols = pocket_shape(m)[1];
    for (uint64_t i = 0; i < rows; i++) {
        std::u16string row;
        for (uint64_t k = 0; k < cols; k++) row += char16_t(static_cast<uint16_t*>(pocket_data(m))[i * cols + k]);
        r.rows.push_back(row);
    }
    r.point = test_support::values(as_pocket(items[1]));
    r.shift = test_support::values(as_pocket(items[2])).at(0);
    posted.push_back(r);
    return 1;
}

TEST_F(ExplorerFrame, ObjectsDroppedOnAFormRaiseItsDropObjectsEvent) {
    explorer_on_form ex;
    ex.open();
    wstree_select_path(ex.host, u"#.a");
    in_space(u"#.a");
    test_support::name_holding("longer", real_scalar(2));
    in_space(u"#");
    object_list_fill(ex.list(), u"#.a", MASK_ALL, 3);
    select_items(ex.list(), {u"x", u"longer"});
    gui_table_check();
    HWND form = window_test_support::tied_form(u"ExplorerDropForm");
    ASSERT_NE(form, 0u);
    HWND inner = CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE, 10, 10, 50, 50, form, 7, 0, nullptr);
    explorer_gui_drop_install();
    explorer_drop_objects_post = record;
    posted.clear();
    POINT p{20, 30};
    ClientToScreen(form, &p);
    EXPECT_EQ(explorer_drop_send(inner, ex.list(), DRAG_KEY_COPY, p, 1), 1);
    explorer_drop_objects_post = gui_post_event;
    gui_wndproc_forget_all();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].n, 2);
    EXPECT_EQ(posted[0].event, 455);
    EXPECT_EQ(posted[0].rows, (std::vector<std::u16string>{u"#.a.longer", u"#.a.x     "}));
    EXPECT_EQ(posted[0].point, (std::vector<double>{30, 20}));
    EXPECT_EQ(posted[0].shift, 2);
}

}  // namespace

}  // namespace explorer_frame_test
