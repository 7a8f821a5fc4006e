// The layer's image lists: pictures cut from a bitmap by the list's width,
// handles that die with their list, the drag image's state from its start to
// its end, and the drag pictures the list and tree views make of an item.
#include <gtest/gtest.h>
#include "../../platform/comctl/imagelist_model.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace imagelist_model_test {

// Width 4 cuts the 10-column strip into 10 / 4 = 2 whole pictures, so one call can add more than
// one picture and the next free index moves by that number.
TEST(ImageLists, PicturesAreCutByWidthAndDieWithTheirList) {
    HIMAGELIST l = ImageList_Create(4, 2, ILC_COLORDDB | ILC_MASK, 16, 0);
    ASSERT_NE(l, 0u);
    HBITMAP strip = CreateCompatibleBitmap(0, 10, 2);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, strip);
    // Column 5 lies in the second picture at local column 5 - 4 = 1. Finding the colour there
    // later proves where the cut was made and which picture the drag took.
    SetPixel(dc, 5, 1, RGB(1, 2, 3));
    // GDI lets a bitmap be selected into one device context at a time, so the strip is taken out
    // before the list reads it.
    SelectObject(dc, old);
    EXPECT_EQ(ImageList_Add(l, strip, 0), 0);   // two whole pictures; the last 2 columns are no picture
    EXPECT_EQ(ImageList_GetImageCount(l), 2);
    EXPECT_EQ(ImageList_Add(l, strip, 0), 2);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(l, &cx, &cy));
    // Both sizes are folded into one number: 4 * 10 + 2 = 42.
    EXPECT_EQ(cx * 10 + cy, 42);
    old = SelectObject(dc, imagelist_bitmap(l, 1));
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(1, 2, 3)) << "the second picture starts at column 4";
    SelectObject(dc, old);
    // the drag keeps a copy: the list may go once it began
    EXPECT_TRUE(ImageList_BeginDrag(l, 1, 1, 1));
    EXPECT_TRUE(ImageList_Destroy(l));
    // A destroyed handle counts as an empty list, and destroying it a second time reports failure.
    EXPECT_EQ(ImageList_GetImageCount(l), 0);
    EXPECT_FALSE(ImageList_Destroy(l));
    imagelist_drag_info d = imagelist_drag_state();
    ASSERT_TRUE(d.dragging);
    // Beginning a drag does not show the picture; that takes ImageList_DragEnter.
    EXPECT_FALSE(d.shown);
    old = SelectObject(dc, d.picture);
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(1, 2, 3));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(strip);
    // The first drag is ended here so that the last check can tell that the refused start began
    // none.
    ImageList_EndDrag();
    EXPECT_FALSE(ImageList_BeginDrag(l, 0, 0, 0)) << "a dead list gives no picture";
    EXPECT_FALSE(imagelist_drag_state().dragging);
}

TEST(ImageLists, TheDragImageEntersMovesHidesAndLeaves) {
    HIMAGELIST l = ImageList_Create(8, 8, ILC_COLORDDB, 1, 0);
    HBITMAP b = CreateCompatibleBitmap(0, 8, 8);
    ImageList_Add(l, b, 0);
    DeleteObject(b);
    EXPECT_FALSE(ImageList_DragEnter(0, 1, 1)) << "no drag begun";
    // The hot spot (3, 2) is taken off each position given later: entering at (10, 20) puts the
    // picture at (7, 18).
    ASSERT_TRUE(ImageList_BeginDrag(l, 0, 3, 2));
    ImageList_Destroy(l);
    // The order of the steps matters, as each one starts from the state the step before it left.
    // The lambdas capture nothing, so they convert to plain function pointers.
    struct step {
        int (*act)();
        bool shown;
        int x, y;
    } steps[] = {
        {[] { return ImageList_DragEnter(0, 10, 20); }, true, 7, 18},
        {[] { return ImageList_DragMove(30, 40); }, true, 27, 38},
        {[] { return ImageList_DragShowNolock(0); }, false, 27, 38},
        {[] { return ImageList_DragMove(31, 41); }, false, 28, 39},
        {[] { return ImageList_DragShowNolock(1); }, true, 28, 39},
        {[] { return ImageList_DragLeave(0); }, false, 28, 39},
    };
    // A move while hidden still counts: (31, 41) gives (28, 39) with the picture unseen, and
    // showing it again brings it up there. Leaving hides it but keeps the position.
    for (const step& s : steps) {
        EXPECT_TRUE(s.act());
        imagelist_drag_info d = imagelist_drag_state();
        EXPECT_EQ(d.shown, s.shown) << int(&s - steps);
        EXPECT_EQ(d.at.x * 100 + d.at.y, s.x * 100 + s.y) << int(&s - steps);
    }
    ImageList_EndDrag();
    EXPECT_FALSE(imagelist_drag_state().dragging);
    EXPECT_FALSE(ImageList_DragMove(1, 1));
}

TEST(ImageLists, ItemViewsDragAPictureOfTheItemsLabel) {
    HWND parent = CreateWindowExW(0, u"Static", u"", WS_OVERLAPPED, 0, 0, 300, 200, 0, 0, 0, nullptr);
    HWND list = CreateWindowExW(0, u"SysListView32", u"", WS_CHILD | WS_VISIBLE | LVS_REPORT, 0, 0, 200, 100, parent,
                                0, 0, nullptr);
    LVCOLUMNW c{};
    c.mask = LVCF_WIDTH;
    c.cx = 120;
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, LPARAM(&c));
    for (const char16_t* t : {u"first", u"WWWW"}) {
        LVITEMW it{};
        it.mask = LVIF_TEXT;
        // Position 9 is past the end both times, so the items are appended and "WWWW" becomes item
        // 1.
        it.iItem = 9;
        it.pszText = const_cast<char16_t*>(t);
        SendMessageW(list, LVM_INSERTITEMW, 0, LPARAM(&it));
    }
    // LVM_GETITEMRECT reads the wanted part of the item from the left field; zero asks for the
    // whole bounds.
    RECT r{};
    ASSERT_TRUE(SendMessageW(list, LVM_GETITEMRECT, 1, LPARAM(&r)));
    // Starting at (-1, -1) makes a corner that was never written show up in the comparison.
    POINT corner{-1, -1};
    HIMAGELIST l = HIMAGELIST(SendMessageW(list, LVM_CREATEDRAGIMAGE, 1, LPARAM(&corner)));
    ASSERT_NE(l, 0u);
    EXPECT_EQ(corner.x * 1000 + corner.y, r.left * 1000 + r.top);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(l, &cx, &cy);
    EXPECT_EQ(cx, r.right - r.left);
    EXPECT_EQ(cy, r.bottom - r.top);
    // the label is drawn on the window colour
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, imagelist_bitmap(l, 0));
    // Counts the pixels that differ from the window colour. Some must, or no label was drawn,
    // while the bottom right corner must still be background.
    int ink = 0;
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++) ink += GetPixel(dc, x, y) != GetSysColor(COLOR_WINDOW);
    EXPECT_GT(ink, 0);
    EXPECT_EQ(GetPixel(dc, cx - 1, cy - 1), GetSysColor(COLOR_WINDOW));
    SelectObject(dc, old);
    ImageList_Destroy(l);
    EXPECT_EQ(SendMessageW(list, LVM_CREATEDRAGIMAGE, 5, LPARAM(&corner)), 0) << "no such item";

    HWND tree = CreateWindowExW(0, u"SysTreeView32", u"", WS_CHILD | WS_VISIBLE, 0, 0, 200, 100, parent, 0, 0, nullptr);
    TVINSERTSTRUCTW in{};
    in.hParent = TVI_ROOT;
    in.hInsertAfter = TVI_LAST;
    in.item.mask = TVIF_TEXT;
    in.item.pszText = const_cast<char16_t*>(u"node");
    HTREEITEM h = HTREEITEM(SendMessageW(tree, TVM_INSERTITEMW, 0, LPARAM(&in)));
    RECT text{};
    *reinterpret_cast<HTREEITEM*>(&text) = h;
    // The message takes the item's handle in the first bytes of the rectangle and overwrites it
    // with the result. The 1 asks for the label alone, so the drag picture is as large as the text
    // and not the row.
    ASSERT_TRUE(SendMessageW(tree, TVM_GETITEMRECT, 1, LPARAM(&text)));
    l = HIMAGELIST(SendMessageW(tree, TVM_CREATEDRAGIMAGE, 0, LPARAM(h)));
    ASSERT_NE(l, 0u);
    ImageList_GetIconSize(l, &cx, &cy);
    EXPECT_EQ(cx, text.right - text.left);
    EXPECT_EQ(cy, text.bottom - text.top);
    ImageList_Destroy(l);
    EXPECT_EQ(SendMessageW(tree, TVM_CREATEDRAGIMAGE, 0, 0), 0);
    DeleteDC(dc);
    // Destroying the parent also destroys the list and the tree, its child windows.
    DestroyWindow(parent);
    platform_windows_reset();
}

}  // namespace imagelist_model_test
