// Graphical children when their container is resized (keeping pixels or
// following), and a Clip record as the parent that measures its children.
#include <gtest/gtest.h>

#include "../../gui/gfx_objects.h"
#include "../../gui/gfx_resize.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gfx_resize_clip_test {

using window_test_support::pump;

namespace {

pocket* nums(std::initializer_list<double> v, uint64_t rows = 0) {
    pocket* p = rows ? pocket_alloc_matrix(ET_FLOAT64, rows, v.size() / rows) : pocket_alloc(ET_FLOAT64, 1, v.size());
    if (!rows) p->w[0] = v.size();
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : v) *d++ = x;
    return p;
}

constexpr int POINTS = 17, SIZE = 19, ONTOP = 167, LWIDTH = 33;

struct GfxResize : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        gfx_objects_install();
        form = gui_new_record(GC_FORM, 1, nullptr);
        gui_window_make(form);
        pump();
    }
    void TearDown() override { gui_windows_reset(); }
    // Made as ⎕WC makes it: the class checks the values, then keeps them.
    int make(int parent, int cls, const char16_t* coord, std::initializer_list<std::pair<int, pocket*>> values) {
        int n = gui_new_record(cls, parent, nullptr);
        gui_store(n, REC_PROPS + PX_COORD, gui_text_value(coord));
        gui_set_given(n, PX_COORD, true);
        const gui_class_hook* h = gui_class_hook_of(cls);
        h->stage(-1, 0);
        for (auto& [id, v] : values) h->stage(id, as_word(v));
        gui_class_pending_parent = parent;
        h->commit(0);
        for (auto& [id, v] : values) gui_other_store(n, id, v);
        h->created(n);
        return n;
    }
    double num(int n, int id, uint64_t i) { return gui_num_at(gui_other_value(n, id), i); }
    void paint() {
        InvalidateRect(HWND(gui_window_handle(form)), nullptr, 1);
        UpdateWindow(HWND(gui_window_handle(form)));
    }
};

TEST_F(GfxResize, AutoConfZeroKeepsThePixelsAndTheDefaultFollows) {
    // (y x) pairs in Prop: 50 of a 200-pixel width is pixel 100
    int keep = make(form, GC_POLY, u"Prop", {{POINTS, nums({10, 50, 20, 60}, 2)}, {LWIDTH, nums({2})}});
    gui_other_store(keep, gui_property_id(u"AutoConf"), int_scalar_from_i64(0));
    int units = make(form, GC_POLY, u"Prop", {{POINTS, nums({10, 50, 20, 60}, 2)}, {LWIDTH, nums({-3})}});
    gui_other_store(units, gui_property_id(u"AutoConf"), int_scalar_from_i64(0));
    int follow = make(form, GC_POLY, u"Prop", {{POINTS, nums({10, 50, 20, 60}, 2)}});
    int real = make(form, GC_RECT, u"RealPixel", {{POINTS, nums({10, 50})}, {SIZE, nums({4, 6})}});
    int user = make(form, GC_POLY, u"User", {{POINTS, nums({10, 50, 20, 60}, 2)}});
    gui_other_store(user, gui_property_id(u"AutoConf"), int_scalar_from_i64(2));
    paint();
    int later = make(form, GC_POLY, u"Prop", {{POINTS, nums({10, 50, 20, 60}, 2)}});
    gui_other_store(later, gui_property_id(u"AutoConf"), int_scalar_from_i64(0));
    gfx_container_resized(form, RECT{0, 0, 200, 100}, RECT{0, 0, 400, 100});
    // kept pixels: x halves, y (height unchanged) stays; pixel widths stay, unit widths follow x
    EXPECT_DOUBLE_EQ(num(keep, POINTS, 1), 25);
    EXPECT_DOUBLE_EQ(num(keep, POINTS, 0), 10);
    EXPECT_DOUBLE_EQ(num(keep, POINTS, 3), 30);
    EXPECT_DOUBLE_EQ(num(keep, LWIDTH, 0), 2);
    EXPECT_DOUBLE_EQ(num(units, LWIDTH, 0), -1.5);
    // User with the default ranges 0 to 100 behaves as Prop does
    EXPECT_DOUBLE_EQ(num(user, POINTS, 1), 25);
    // following in Prop: the numbers stay and the pixels double
    EXPECT_DOUBLE_EQ(num(follow, POINTS, 1), 50);
    // following in RealPixel: the pixels scale by new over old on each axis
    EXPECT_DOUBLE_EQ(num(real, POINTS, 1), 100);
    EXPECT_DOUBLE_EQ(num(real, POINTS, 0), 10);
    EXPECT_DOUBLE_EQ(num(real, SIZE, 1), 12);
    EXPECT_DOUBLE_EQ(num(real, SIZE, 0), 4);
    // one made after the paint was measured as it was made: its pixels are kept too
    EXPECT_DOUBLE_EQ(num(later, POINTS, 1), 25);
    // an empty old area changes nothing
    gfx_container_resized(form, RECT{0, 0, 0, 100}, RECT{0, 0, 400, 100});
    EXPECT_DOUBLE_EQ(num(real, POINTS, 1), 100);
}

TEST_F(GfxResize, KeptPixelsOfAPolyAreWholePixels) {
    // 33.3 % of 200 is pixel 66.6, drawn at 67: at 400 wide that is 16.75 %
    int p = make(form, GC_POLY, u"Prop", {{POINTS, nums({10, 33.3})}});
    gui_other_store(p, gui_property_id(u"AutoConf"), int_scalar_from_i64(0));
    int e = make(form, GC_ELLIPSE, u"Prop", {{POINTS, nums({10, 33.3})}, {SIZE, nums({5, 5})}});
    gui_other_store(e, gui_property_id(u"AutoConf"), int_scalar_from_i64(0));
    paint();
    gfx_container_resized(form, RECT{0, 0, 200, 100}, RECT{0, 0, 400, 100});
    EXPECT_DOUBLE_EQ(num(p, POINTS, 1), 16.75);
    EXPECT_NEAR(num(e, POINTS, 1), 16.65, 1e-12);
}

struct ClipParent : GfxResize {
    int clip = 0;
    void SetUp() override {
        GfxResize::SetUp();
        // no class may own a Clip through ⎕WC: the record is made here
        clip = gui_new_record(GFX_CLIP, form, nullptr);
        gui_class_hook_of(GFX_CLIP)->created(clip);
    }
    int rect(int y, int x, int h, int w, int ontop) {
        return make(clip, GC_RECT, u"RealPixel",
                    {{POINTS, nums({double(y), double(x)})}, {SIZE, nums({double(h), double(w)})},
                     {ONTOP, nums({double(ontop)})}});
    }
};

TEST_F(ClipParent, ChildrenCutTheClipsRegionByTheirLayer) {
    HRGN own = gfx_clip_region(clip);
    ASSERT_NE(own, HRGN(0));
    RECT box;
    EXPECT_EQ(GetRgnBox(own, &box), NULLREGION);  // made empty
    HRGN all = CreateRectRgn(0, 0, 100, 100);
    CombineRgn(own, all, 0, RGN_COPY);
    DeleteObject(all);
    rect(10, 10, 20, 30, 0);  // OnTop 0: only what it covers stays
    EXPECT_EQ(GetRgnBox(own, &box), SIMPLEREGION);
    EXPECT_EQ(box.left, 10);
    EXPECT_EQ(box.top, 10);
    EXPECT_EQ(box.right, 40);
    EXPECT_EQ(box.bottom, 30);
    rect(10, 10, 10, 10, 1);  // OnTop 1: its area goes
    EXPECT_FALSE(PtInRegion(own, 15, 15));
    EXPECT_TRUE(PtInRegion(own, 25, 15));
    EXPECT_TRUE(PtInRegion(own, 15, 25));
    EXPECT_FALSE(PtInRegion(own, 45, 15));
}

TEST_F(ClipParent, AnEmptyClipStaysEmpty) {
    rect(10, 10, 20, 30, 0);
    rect(0, 0, 5, 5, 1);
    RECT box;
    EXPECT_EQ(GetRgnBox(gfx_clip_region(clip), &box), NULLREGION);
}

}  // namespace

}  // namespace gfx_resize_clip_test
