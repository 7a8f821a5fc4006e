// ListView report columns and supplied texts and images, the View changed
// after creation, and the ImageList handles that TreeView, ListView and
// ComboEx windows are given.
#include <gtest/gtest.h>
#include <string>

#include "../../gui/ctl_lists.h"
#include "../../gui/ctl_views.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_list.h"
#include "../../gui/item_image_lists.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

void view_objects_install();

namespace item_image_lists_test {

using window_test_support::give;
using window_test_support::pair;

namespace {

enum : int { GC_IMAGELIST = 54, GC_COMBOEX = 79, ID_VIEW = 82, ID_REPORTINFO = 93, ID_COLTITLES = 94,
             ID_IMAGEINDEX = 95, ID_IMAGELISTOBJ = 92, ID_REPORTIMAGEINDEX = 98 };

struct ItemControls : window_test_support::gui_test {
    int form = 0;
    // the installs chain their notification handlers once: the chain stays as it is
    void SetUp() override {
        gui_test::SetUp();
        view_objects_install();
        ctl_lists_install();
        image_lists_install();
        form = gui_new_record(GC_FORM, 1, nullptr);
        give(form, PX_COORD, gui_text_value(u"Pixel"));
        give(form, PX_SIZE, pair(300, 400));
        gui_window_make(form);
    }
    void TearDown() override {
        gui_windows_reset();
        image_lists_reset();
        // later tests that tie windows to low object numbers find no records of these
        test_support::fresh_workspace();
    }
    int control(int cls) {
        int n = gui_new_record(cls, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_SIZE, pair(200, 200));
        return n;
    }
    // An ImageList with a namespace of its own, and a reference to it.
    int image_list(pocket** ref) {
        int n = gui_new_record(GC_IMAGELIST, form, nullptr);
        gui_class_hook_of(GC_IMAGELIST)->created(n);
        pocket* ns = new_namespace(nullptr);
        gui_link_space(ns, n);
        *ref = ns;
        return n;
    }
};

std::vector<std::u16string> texts(std::initializer_list<const char16_t*> t) {
    std::vector<std::u16string> v;
    for (const char16_t* s : t) v.push_back(s);
    return v;
}

std::u16string cell(HWND list, int item, int sub) {
    char16_t buf[64] = {};
    LVITEMW it{};
    it.iSubItem = sub;
    it.pszText = buf;
    it.cchTextMax = 64;
    SendMessageW(list, LVM_GETITEMTEXTW, WPARAM(item), LPARAM(&it));
    return buf;
}

std::u16string title(HWND list, int col) {
    char16_t buf[64] = {};
    LVCOLUMNW c{};
    c.mask = LVCF_TEXT;
    c.pszText = buf;
    c.cchTextMax = 64;
    SendMessageW(list, LVM_GETCOLUMNW, WPARAM(col), LPARAM(&c));
    return buf;
}

int columns(HWND list) {
    return int(SendMessageW(HWND(SendMessageW(list, LVM_GETHEADER, 0, 0)), HDM_GETITEMCOUNT, 0, 0));
}

int image(HWND list, int item) {
    LVITEMW it{};
    it.mask = LVIF_IMAGE;
    it.iItem = item;
    SendMessageW(list, LVM_GETITEMW, 0, LPARAM(&it));
    return it.iImage;
}

TEST_F(ItemControls, ListViewColumnsComeFromColTitlesThenReportInfoAndKeepDraggedWidths) {
    int n = control(VC_LISTVIEW);
    gui_other_store(n, view_prop_ids().items, view_texts_value(texts({u"apple", u"fig"})));
    gui_other_store(n, ID_COLTITLES, view_texts_value(texts({u"Name", u"Size", u"Kind"})));
    gui_other_store(n, ID_VIEW, gui_text_value(u"Report"));
    gui_window_make(n);
    HWND w = window_test_support::window(n);
    ASSERT_EQ(columns(w), 3);
    for (int c = 0; c < 3; c++) EXPECT_EQ(SendMessageW(w, LVM_GETCOLUMNWIDTH, WPARAM(c), 0), 100) << c;
    EXPECT_EQ(title(w, 2), u"Kind");
    // the item texts are the Items of now, asked for when read
    EXPECT_EQ(cell(w, 1, 0), u"fig");
    gui_other_store(n, view_prop_ids().items, view_texts_value(texts({u"pear", u"plum"})));
    EXPECT_EQ(cell(w, 0, 0), u"pear");
    // the user widened a column (a change the header makes once SetColSize lets it); new titles keep it
    header_change_allow();
    SendMessageW(w, LVM_SETCOLUMNWIDTH, 1, 150);
    gui_other_store(n, ID_COLTITLES, view_texts_value(texts({u"A", u"B", u"C"})));
    view_object_synced(n, ID_COLTITLES);
    EXPECT_EQ(title(w, 1), u"B");
    EXPECT_EQ(SendMessageW(w, LVM_GETCOLUMNWIDTH, 1, 0), 150);
    // ReportInfo: one column more than its own, cells by row and column
    pocket* m = pocket_alloc_matrix(ET_NESTED, 2, 3);
    const char16_t* words[6] = {u"red", u"1", u"", u"green", u"2", u"x"};
    for (int i = 0; i < 6; i++) static_cast<word*>(pocket_data(m))[i] = as_word(gui_text_value(words[i]));
    release_slot(&static_cast<word*>(pocket_data(m))[4]);
    static_cast<word*>(pocket_data(m))[4] = as_word(float_scalar(2.5));
    gui_other_store(n, ID_REPORTINFO, m);
    view_object_synced(n, ID_REPORTINFO);
    ASSERT_EQ(columns(w), 4);
    EXPECT_EQ(SendMessageW(w, LVM_GETCOLUMNWIDTH, 1, 0), 150);
    EXPECT_EQ(SendMessageW(w, LVM_GETCOLUMNWIDTH, 3, 0), 100);
    EXPECT_EQ(title(w, 3), u"");
    EXPECT_EQ(cell(w, 0, 1), u"red");
    EXPECT_EQ(cell(w, 1, 1), u"green");
    EXPECT_EQ(cell(w, 1, 2), u"2.5");
    EXPECT_EQ(cell(w, 1, 3), u"x");
    // the view changes on the window that exists
    gui_other_store(n, ID_VIEW, gui_text_value(u"List"));
    view_object_synced(n, ID_VIEW);
    EXPECT_EQ(SendMessageW(w, LVM_GETVIEW, 0, 0), LRESULT(LV_VIEW_LIST));
    gui_other_store(n, ID_VIEW, gui_text_value(u"Report"));
    view_object_synced(n, ID_VIEW);
    EXPECT_EQ(SendMessageW(w, LVM_GETVIEW, 0, 0), LRESULT(LV_VIEW_DETAILS));
    EXPECT_EQ(columns(w), 4);
}

TEST_F(ItemControls, ListViewImagesComeFromImageIndexAndItsListsFromImageListObj) {
    pocket *r1, *r2;
    int a = image_list(&r1), b = image_list(&r2);
    int n = control(VC_LISTVIEW);
    gui_other_store(n, view_prop_ids().items, view_texts_value(texts({u"a", u"b", u"c"})));
    gui_other_store(n, ID_IMAGEINDEX, view_ints_value({3, 4}));
    gui_other_store(n, ID_IMAGELISTOBJ, test_support::nest({r1, r2}));
    gui_window_make(n);
    HWND w = window_test_support::window(n);
    EXPECT_EQ(image(w, 0), 3);
    EXPECT_EQ(image(w, 1), 4);
    EXPECT_EQ(image(w, 2), 0);
    // a report cell's image comes before the item's own; -1 where the matrix has none
    pocket* ri = pocket_alloc_matrix(ET_INT16, 1, 2);
    static_cast<int16_t*>(pocket_data(ri))[0] = 7;
    static_cast<int16_t*>(pocket_data(ri))[1] = 8;
    gui_other_store(n, ID_REPORTIMAGEINDEX, ri);
    EXPECT_EQ(image(w, 0), 7);
    EXPECT_EQ(image(w, 1), 4);
    LVITEMW sub{};
    sub.mask = LVIF_IMAGE;
    sub.iItem = 1;
    sub.iSubItem = 1;
    NMLVDISPINFOW d{};
    d.item = sub;
    list_view_display_info(n, &d);
    EXPECT_EQ(d.item.iImage, -1);
    d.item.iItem = 0;
    list_view_display_info(n, &d);
    EXPECT_EQ(d.item.iImage, 8);
    uintptr_t normal = uintptr_t(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_NORMAL, 0));
    EXPECT_EQ(imagelist_of_handle(normal), a);
    EXPECT_EQ(imagelist_of_handle(uintptr_t(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_SMALL, 0))), b);
    EXPECT_EQ(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_STATE, 0), 0);
    // with check boxes the lists still go in, and the boxes stay
    SendMessageW(w, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
    gui_other_store(n, ID_IMAGELISTOBJ, add_ref(as_pocket(gui_items(gui_other_value(n, ID_IMAGELISTOBJ))[1])));
    item_image_lists_synced(n, ID_IMAGELISTOBJ);
    EXPECT_EQ(imagelist_of_handle(uintptr_t(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_NORMAL, 0))), b);
    EXPECT_EQ(SendMessageW(w, LVM_GETIMAGELIST, LVSIL_SMALL, 0), 0);
    EXPECT_TRUE(SendMessageW(w, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES);
    // a handle of a list that is gone names nothing
    gui_class_hook_of(GC_IMAGELIST)->destroyed(a);
    EXPECT_EQ(imagelist_of_handle(normal), 0);
    EXPECT_EQ(imagelist_handle(a), 0u);
}

TEST_F(ItemControls, TreeViewWithImageIndex34AndComboExGetTheirLists) {
    pocket* r;
    int il = image_list(&r);
    int t = control(VC_TREEVIEW);
    gui_other_store(t, view_prop_ids().items, view_texts_value(texts({u"A", u"B", u"C", u"D"})));
    gui_other_store(t, view_prop_ids().depth, view_ints_value({0, 1, 0, 0}));
    gui_window_make(t);
    HWND w = window_test_support::window(t);
    EXPECT_EQ(SendMessageW(w, TVM_GETIMAGELIST, TVSIL_NORMAL, 0), 0);
    // a new ImageList shows the items again with the images of now
    gui_other_store(t, ID_IMAGEINDEX, view_ints_value({3, 4}));
    gui_other_store(t, ID_IMAGELISTOBJ, add_ref(r));
    item_image_lists_synced(t, ID_IMAGELISTOBJ);
    EXPECT_EQ(uintptr_t(SendMessageW(w, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), imagelist_handle(il));
    // depth first: A, its child B, then C and D; no SelImageIndex: the image itself
    int want[4][2] = {{3, 3}, {4, 4}, {0, 0}, {0, 0}};
    uintptr_t item = uintptr_t(SendMessageW(w, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    uintptr_t order[4] = {item, uintptr_t(SendMessageW(w, TVM_GETNEXTITEM, TVGN_CHILD, LPARAM(item))), 0, 0};
    order[2] = uintptr_t(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(item)));
    order[3] = uintptr_t(SendMessageW(w, TVM_GETNEXTITEM, TVGN_NEXT, LPARAM(order[2])));
    for (int i = 0; i < 4; i++) {
        TVITEMW it{};
        it.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
        it.hItem = HTREEITEM(order[i]);
        ASSERT_TRUE(SendMessageW(w, TVM_GETITEMW, 0, LPARAM(&it))) << i;
        EXPECT_EQ(it.iImage, want[i][0]) << i;
        EXPECT_EQ(it.iSelectedImage, want[i][1]) << i;
    }
    int c = control(GC_COMBOEX);
    gui_other_store(c, ID_IMAGELISTOBJ, add_ref(r));
    gui_window_make(c);
    EXPECT_EQ(uintptr_t(SendMessageW(window_test_support::window(c), CBEM_GETIMAGELIST, 0, 0)), imagelist_handle(il));
}

}  // namespace

}  // namespace item_image_lists_test
