// An ImageList made with Bits (and CMap) starts with their pictures, one or
// more a matrix, in the colours of CMap; a new Size makes them again.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/image_list.h"
#include "test_support.h"

namespace image_list_bits_test {

namespace {

enum : int { GC_IMAGELIST = 54, ID_SIZE = 19, ID_BITS = 47, ID_CMAP = 48 };

struct ImageListBits : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
        image_lists_install();
    }
    void TearDown() override { image_lists_reset(); }
    // An ImageList made as ⎕WC makes it: the values staged and checked, then kept.
    int list(pocket* size, pocket* bits, pocket* cmap) {
        // The order matters: values are staged and committed with 0 while there is no record yet,
        // then the record is made and given its Bits and CMap, and created comes last, when it can
        // find them. A null cmap is neither staged nor stored. Size is released here, so the
        // caller must not use it afterwards; bits and cmap stay with the record.
        const gui_class_hook* h = gui_class_hook_of(GC_IMAGELIST);
        h->stage(-1, 0);
        h->stage(ID_SIZE, as_word(size));
        h->stage(ID_BITS, as_word(bits));
        if (cmap) h->stage(ID_CMAP, as_word(cmap));
        h->commit(0);
        int n = gui_new_record(GC_IMAGELIST, 1, nullptr);
        gui_other_store(n, ID_BITS, bits);
        if (cmap) gui_other_store(n, ID_CMAP, cmap);
        h->created(n);
        test_support::release(size);
        return n;
    }
    // Picture i of list n as 0xRRGGBB values, row by row.
    std::vector<uint32_t> pixels(int n, int i) {
        HGLOBAL dib = 0, mask = 0;
        std::vector<uint32_t> px;
        // With no such picture the vector comes back empty, so a comparison with expected pixels
        // fails.
        if (!imagelist_picture(n, i, &dib, &mask)) return px;
        int w = 0, h = 0;
        EXPECT_TRUE(dib_to_argb(static_cast<uint8_t*>(GlobalLock(dib)), GlobalSize(dib), &px, &w, &h));
        GlobalUnlock(dib);
        // Drops the alpha byte, so 0xFFFF0000 compares as 0xFF0000.
        for (uint32_t& p : px) p &= 0xFFFFFF;
        return px;
    }
};

// Values go in row by row, and v must hold exactly r × c of them, as nothing here checks it.
pocket* matrix(uint64_t r, uint64_t c, std::initializer_list<int> v) {
    pocket* p = pocket_alloc_matrix(ET_INT32, r, c);
    uint64_t i = 0;
    for (int x : v) static_cast<int32_t*>(pocket_data(p))[i++] = x;
    return p;
}

// Height comes first: size_pair(1, 4) is one row of four pixels.
pocket* size_pair(int h, int w) {
    pocket* p = pocket_alloc(ET_INT32, 1, 2);
    static_cast<int32_t*>(pocket_data(p))[0] = h;
    static_cast<int32_t*>(pocket_data(p))[1] = w;
    return p;
}

}  // namespace

TEST_F(ImageListBits, EachMatrixIsAPictureInTheColoursOfCmap) {
    // Each row of CMap is a red, green, blue triple, and a cell of Bits is a row number counted
    // from 0: black, white, red. The second matrix, 2 2 0 1, thus reads red, red, black, white.
    pocket* cmap = matrix(3, 3, {0, 0, 0, 255, 255, 255, 255, 0, 0});
    int n = list(size_pair(2, 2), test_support::nest({matrix(2, 2, {0, 1, 1, 0}), matrix(2, 2, {2, 2, 0, 1})}), cmap);
    ASSERT_EQ(imagelist_count(n), 2);
    EXPECT_EQ(pixels(n, 0), (std::vector<uint32_t>{0, 0xFFFFFF, 0xFFFFFF, 0}));
    EXPECT_EQ(pixels(n, 1), (std::vector<uint32_t>{0xFF0000, 0xFF0000, 0, 0xFFFFFF}));
}

TEST_F(ImageListBits, AWideMatrixIsCutAtTheListsWidthAndANarrowOneFillsOnePicture) {
    pocket* cmap = matrix(2, 3, {0, 0, 0, 0, 0, 255});
    // At width 2 the four columns are cut into 1 0 and 0 1, giving two pictures. Blue is used
    // because it shows a swap of the red and blue bytes, which black and white would hide.
    int n = list(size_pair(1, 2), matrix(1, 4, {1, 0, 0, 1}), cmap);
    ASSERT_EQ(imagelist_count(n), 2);
    EXPECT_EQ(pixels(n, 0), (std::vector<uint32_t>{0x0000FF, 0}));
    EXPECT_EQ(pixels(n, 1), (std::vector<uint32_t>{0, 0x0000FF}));
    // Two columns in a list four wide still make one picture of the full 1 × 4 pixels. No CMap is
    // given, so only the size is checked and not the colours.
    int m = list(size_pair(1, 4), matrix(1, 2, {1, 1}), nullptr);
    EXPECT_EQ(imagelist_count(m), 1);
    EXPECT_EQ(pixels(m, 0).size(), 4u);
}

TEST_F(ImageListBits, ANewSizeMakesThePicturesAgain) {
    int n = list(size_pair(1, 2), matrix(1, 4, {1, 0, 0, 1}), nullptr);
    ASSERT_EQ(imagelist_count(n), 2);
    const gui_class_hook* h = gui_class_hook_of(GC_IMAGELIST);
    pocket* size = size_pair(1, 4);
    h->stage(-1, 0);
    h->stage(ID_SIZE, as_word(size));
    // Only Size is staged and the commit names the existing record, so the pictures must come from
    // the Bits it already keeps. At width 4 the whole 1 × 4 matrix is one picture, where width 2
    // gave two.
    h->commit(n);
    test_support::release(size);
    EXPECT_EQ(imagelist_count(n), 1);
}

}  // namespace image_list_bits_test
