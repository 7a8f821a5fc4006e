// Drawing on a Bitmap object: its picture as a device bitmap to draw on, and
// the drawn pixels taken back as a 24-bit picture, or 32-bit when it had 32.
#include <gtest/gtest.h>

#include <cstring>
#include <unistd.h>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_arrays.h"
#include "../../gui/image_objects.h"
#include "../../platform/gdi/gdi_icons.h"
#include "test_support.h"

namespace bitmap_drawing_test {

namespace {

struct BitmapDrawing : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        image_objects_install();
    }
    // the pictures go with the objects the tests made
    void TearDown() override {
        // Each object still present is passed to its own class's destroyed hook. Numbers without a
        // record give a null head and are skipped.
        for (int n = 2; n < gui_object_limit(); n++)
            if (int32_t* h = gui_head(n)) gui_class_hook_of(h[H_CLASS])->destroyed(n);
    }
    // A Bitmap made as ⎕WC makes it from Bits (ids 47) with a CMap (48).
    int bitmap(pocket* bits, pocket* cmap) {
        // The hook calls keep a fixed order: stage(-1, 0) before the properties, then commit, then
        // the new record, then created with its number. The caller's arrays are released only
        // after created returns, so they are valid throughout.
        const gui_class_hook* h = gui_class_hook_of(25);
        h->stage(-1, 0);
        h->stage(47, as_word(bits));
        if (cmap) h->stage(48, as_word(cmap));
        h->commit(0);
        int n = gui_new_record(25, 1, nullptr);
        h->created(n);
        test_support::release(bits);
        if (cmap) test_support::release(cmap);
        return n;
    }
    // The depth is read from the object's current device-independent bitmap, so calling this
    // before and after drawing shows whether the stored picture changed format.
    int depth(int n) {
        dib_layout l;
        HGLOBAL d = image_object_dib(n);
        EXPECT_TRUE(dib_layout_of(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d), &l));
        GlobalUnlock(d);
        return l.bpp;
    }
};

// Values are stored row by row, and the list must hold r × c of them, since nothing else sets the
// elements. Types other than ET_INT16 are written as 32-bit integers, so packed Booleans can't be
// made here.
pocket* matrix(unsigned type, uint64_t r, uint64_t c, std::initializer_list<int> v) {
    pocket* p = pocket_alloc_matrix(type, r, c);
    uint64_t i = 0;
    for (int x : v) {
        if (type == ET_INT16) static_cast<int16_t*>(pocket_data(p))[i++] = int16_t(x);
        else static_cast<int32_t*>(pocket_data(p))[i++] = x;
    }
    return p;
}

}  // namespace

TEST_F(BitmapDrawing, DrawingTurnsAnIndexedPictureInto24Bits) {
    pocket* cmap = pocket_alloc_matrix(ET_INT16, 256, 3);
    memset(pocket_data(cmap), 0, 256 * 3 * 2);
    // The colour map has a row of red, green and blue for each index, so element 3 × 17 = 51 is
    // the red of index 17. The other entries stay black.
    static_cast<int16_t*>(pocket_data(cmap))[3 * 17] = 255;   // index 17 red
    // Row by row the pixels are black, red, red, black. GetPixel takes x before y, so (1, 0) below
    // is the second pixel of the first row.
    int n = bitmap(matrix(ET_INT16, 2, 2, {0, 17, 17, 0}), cmap);
    EXPECT_EQ(depth(n), 8);
    HBITMAP surface = bitmap_object_surface(n);
    ASSERT_TRUE(surface);
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, surface);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(255, 0, 0));
    SetPixel(dc, 0, 0, RGB(0, 0, 255));
    // The surface must leave the device context before its pixels are taken back and it is
    // deleted, because a bitmap can't be deleted while selected.
    SelectObject(dc, old);
    DeleteDC(dc);
    // The surface still belongs to the test after the pixels are stored, so the test deletes it.
    bitmap_store_drawn(n, surface);
    DeleteObject(surface);
    EXPECT_EQ(depth(n), 24);
    HGLOBAL d = image_object_dib(n);
    pocket* cbits = image_cbits_of_dib(static_cast<uint8_t*>(GlobalLock(d)), GlobalSize(d));
    GlobalUnlock(d);
    // These values hold red in the high byte, the reverse of RGB(): 255 is the blue just drawn and
    // 16711680 (0xFF0000) is the red from the colour map. The pixels that were not drawn on keep
    // their colours.
    EXPECT_EQ(test_support::values(cbits), test_support::V({255, 16711680, 16711680, 0}));
    test_support::release(cbits);
}

TEST_F(BitmapDrawing, A32BitPictureStays32Bits) {
    // a 32-bit picture file with alpha, read as a Bitmap's File
    uint32_t px[1] = {0x80102030};
    HGLOBAL d32 = dib_from_argb(px, 1, 1, 32);
    // The 14-byte file header that a bitmap in memory lacks. The file is 14 + 40 + 4 = 58 bytes
    // long, and its pixel starts at 14 + 40 = 54.
    std::vector<uint8_t> file = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
    auto* b = static_cast<uint8_t*>(GlobalLock(d32));
    file.insert(file.end(), b, b + GlobalSize(d32));
    GlobalUnlock(d32);
    GlobalFree(d32);
    std::string name_path = test_support::temp_root() + "/bitmap_drawing_testXXXXXX.bmp";
    char* name = name_path.data();
    // mkstemps writes the chosen name over the X's in place, so it needs a writable buffer. 4 is
    // the length of the ".bmp" that must stay at the end.
    int fd = mkstemps(name, 4);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, file.data(), file.size()), ssize_t(file.size()));
    close(fd);
    const gui_class_hook* h = gui_class_hook_of(25);
    h->stage(-1, 0);
    pocket* text = narrow_string_array(name);
    h->stage(46, as_word(text));
    h->commit(0);
    int n = gui_new_record(25, 1, nullptr);
    h->created(n);
    test_support::release(text);
    // The file is gone before the depth is read, so the object must have taken in the picture by
    // the time created returns.
    unlink(name);
    EXPECT_EQ(depth(n), 32);
    HBITMAP s = bitmap_object_surface(n);
    // Nothing was drawn, yet storing the surface must still keep 32 bits and not fall to the 24 an
    // indexed picture gets.
    bitmap_store_drawn(n, s);
    DeleteObject(s);
    EXPECT_EQ(depth(n), 32);
}

TEST_F(BitmapDrawing, AnIconObjectGivesAnIconHandleOfItsPictureAndMask) {
    const gui_class_hook* h = gui_class_hook_of(26);
    pocket* bits = matrix(ET_INT32, 1, 2, {1, 0});
    pocket* mask = pocket_alloc_matrix(ET_BOOLEAN, 1, 2);
    // Mask bits are packed from the high bit, so 0x40 sets element 1 and leaves element 0 opaque.
    static_cast<uint8_t*>(pocket_data(mask))[0] = 0x40;   // the second pixel transparent
    h->stage(-1, 0);
    h->stage(47, as_word(bits));
    h->stage(49, as_word(mask));
    h->commit(0);
    int n = gui_new_record(26, 1, nullptr);
    h->created(n);
    test_support::release(bits);
    test_support::release(mask);
    HICON icon = image_object_icon(n);
    ASSERT_TRUE(icon);
    EXPECT_EQ(image_object_icon(n), icon) << "made once";
    HDC dc = CreateCompatibleDC(0);
    HBITMAP canvas = CreateCompatibleBitmap(dc, 2, 1);
    SelectObject(dc, canvas);
    // This colour lies under the transparent pixel. It must survive the drawing, which shows that
    // the mask was used.
    SetPixel(dc, 1, 0, RGB(1, 2, 3));
    // Zero width and height draw the icon at its own size, here 2 by 1.
    DrawIconEx(dc, 0, 0, icon, 0, 0, 0, 0, 3);
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255)) << "index 1 of the screen table";
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(1, 2, 3)) << "masked";
    // The canvas is still selected, so the device context goes first and the bitmap can then be
    // deleted.
    DeleteDC(dc);
    DeleteObject(canvas);
}

}  // namespace bitmap_drawing_test
