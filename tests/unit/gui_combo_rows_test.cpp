// Rows set on a drop-down combo: its window takes the height the rows need,
// hidden while it moves so that the place it leaves is drawn again in its
// parent, and drawn anew itself when it shows again.
#include <gtest/gtest.h>

#include "../../gui/geometry.h"
#include "../../gui/gui_model.h"
#include "../../gui/win_wrappers.h"
#include "../../platform/windows/window_rec.h"
#include "heap.h"
#include "window_test_support.h"

namespace gui_combo_rows_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::window;

namespace {

// The row count is stored under this number with gui_other_store; combo_set_rows gets only the
// object, so the count must be stored before it is called.
constexpr int ID_ROWS = 59;

struct GuiComboRows : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        window_test_support::gui_test::SetUp();
        form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 400, 400);
    }
    void TearDown() override { gui_windows_reset(); }
};

}  // namespace

TEST_F(GuiComboRows, AShownComboLeavesItsPlaceToItsParentAndDrawsItselfAtTheNewHeight) {
    struct row {
        const char* what;
        int64_t rows_before, rows_after;
        bool visible;
    };
    const row rows[] = {
        {"fewer rows", 8, 2, true},
        {"more rows", 2, 8, true},
        {"hidden", 8, 2, false},
    };
    for (const row& r : rows) {
        int n = gui_new_record(CC_COMBO, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        // The pair is y then x, so the combo's top is at 20 and its left edge at 30.
        give(n, PX_POSN, pair(20, 30));
        give(n, PX_VISIBLE, int_scalar_from_i64(r.visible ? 1 : 0));
        gui_other_store(n, ID_ROWS, int_scalar_from_i64(r.rows_before));
        gui_window_make(n);
        HWND c = window(n), parent = GetParent(c);
        ASSERT_TRUE(c && parent) << r.what;
        RECT before;
        window_rect_in_parent(c, &before);
        // Both windows start with nothing to repaint, so any update region found below comes from
        // the change of rows and not from the window's creation.
        ValidateRect(parent, nullptr);
        ValidateRect(c, nullptr);

        gui_other_store(n, ID_ROWS, int_scalar_from_i64(r.rows_after));
        combo_set_rows(n);
        RECT after;
        window_rect_in_parent(c, &after);
        // The expected height is worked out after the new count is stored, so no pixel height that
        // depends on the font is fixed here.
        EXPECT_EQ(after.bottom - after.top, combo_drop_height(n)) << r.what;
        EXPECT_EQ(after.top, before.top) << r.what;
        EXPECT_EQ(IsWindowVisible(c) != 0, r.visible) << r.what;
        RECT dirty{0, 0, 0, 0};
        // The last argument 0 asks for no erasing, so the query leaves the parent's pending erase
        // in place for the check below.
        bool parent_dirty = GetUpdateRect(parent, &dirty, 0);
        EXPECT_EQ(parent_dirty, r.visible) << r.what << ": the place it left";
        if (r.visible) {
            // The dirty area must span the old top to the old bottom: going from 8 rows to 2, that
            // includes the strip the shorter combo no longer covers.
            EXPECT_LE(dirty.top, before.top) << r.what;
            EXPECT_GE(dirty.bottom, before.bottom) << r.what;
            EXPECT_TRUE(window_of(parent)->erase_pending) << r.what;
            EXPECT_TRUE(GetUpdateRect(c, nullptr, 0)) << r.what << ": it draws itself again";
        }
        gui_window_drop(n);
    }
}

}  // namespace gui_combo_rows_test
