// A TreeView object's window made from its record; its notifications on
// injected keys become events whose untaken defaults go ahead, label edits
// only with EditLabels.
#include <gtest/gtest.h>
#include <string>
#include "../../gui/coords.h"
#include "../../gui/ctl_views.h"
#include "../../gui/gui_model.h"
#include "../../platform/comctl/view_controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

void view_objects_install();

namespace gui_view_notify_test {

using window_test_support::pump;
using window_test_support::give;
using window_test_support::pair;

namespace {

using test_support::fresh_workspace;

void key(int vk) {
    platform_inject_key(vk, true);
    platform_inject_key(vk, false);
    pump();
}

std::u16string item_text(HWND tree, HTREEITEM h) {
    char16_t buf[64] = {};
    TVITEMW it{};
    it.mask = TVIF_TEXT;
    it.hItem = h;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(tree, TVM_GETITEMW, 0, LPARAM(&it));
    return buf;
}

struct GuiViewNotify : window_test_support::gui_test {};

TEST_F(GuiViewNotify, UntakenExpansionAndLabelEditGoAhead) {
    view_objects_install();
    int f = gui_new_record(GC_FORM, 1, nullptr);
    give(f, PX_COORD, gui_text_value(u"Pixel"));
    give(f, PX_POSN, pair(10, 20));
    give(f, PX_SIZE, pair(300, 400));
    gui_window_make(f);
    int t = gui_new_record(VC_TREEVIEW, f, nullptr);
    give(t, PX_COORD, gui_text_value(u"Pixel"));
    give(t, PX_POSN, pair(0, 0));
    give(t, PX_SIZE, pair(200, 200));
    const view_ids& ids = view_prop_ids();
    std::vector<std::u16string> items{u"A", u"B", u"C"};
    gui_other_store(t, ids.items, view_texts_value(items));
    gui_other_store(t, ids.depth, view_ints_value({0, 1, 0}));
    gui_window_make(t);
    HWND tree = HWND(gui_window_handle(t));
    ASSERT_NE(tree, 0u);
    // the record built the tree: A over B, then C
    EXPECT_EQ(SendMessageW(tree, TVM_GETCOUNT, 0, 0), 3);
    HTREEITEM a = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    HTREEITEM b = HTREEITEM(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(a)));
    EXPECT_EQ(item_text(tree, a), u"A");
    EXPECT_EQ(item_text(tree, b), u"B");
    // Right on A: Expanding is raised, no callback takes it, the tree opens
    SetFocus(tree);
    key(VK_DOWN);
    key(VK_RIGHT);
    EXPECT_EQ(SendMessageW(tree, TVM_GETITEMSTATE, WPARAM(a), TVIS_EXPANDED), LRESULT(TVIS_EXPANDED));
    // without EditLabels no label opens for editing
    key(VK_DOWN);
    EXPECT_EQ(SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(b)), 0);
    EXPECT_EQ(SendMessageW(tree, TVM_GETEDITCONTROL, 0, 0), 0);
    // an edited label no callback takes: Items and the control take the text
    gui_other_store(t, gui_property_id(u"EditLabels"), int_scalar_from_i64(1));
    HWND editor = HWND(SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(b)));
    ASSERT_NE(editor, 0u);
    SetWindowTextW(editor, u"Bee");
    SendMessageW(tree, TVM_ENDEDITLABELNOW, 0, 0);
    EXPECT_EQ(item_text(tree, b), u"Bee");
    std::vector<std::u16string> now;
    view_item_texts(gui_other_value(t, ids.items), &now);
    EXPECT_EQ(now, (std::vector<std::u16string>{u"A", u"Bee", u"C"}));
    // a cancelled edit changes nothing
    SendMessageW(tree, TVM_EDITLABELW, 0, LPARAM(b));
    SendMessageW(tree, TVM_ENDEDITLABELNOW, 1, 0);
    EXPECT_EQ(item_text(tree, b), u"Bee");
    gui_windows_reset();
}

}  // namespace

}  // namespace gui_view_notify_test
