// Finding the edit field and list of plain combo boxes and ComboEx windows,
// including classes whose names only contain "ComboEx".
#include <gtest/gtest.h>
#include "../../platform/comctl/lists_bars.h"
#include "../../session/combo_children.h"
#include "window_test_support.h"

namespace combo_children_test {

namespace {

using namespace window_test_support;

LRESULT plain(HWND w, unsigned msg, WPARAM wp, LPARAM lp) { return DefWindowProcW(w, msg, wp, lp); }

// A wrapper named like a ComboEx that answers no edit control itself, so the
// lookup must go through its inner combo box.
LRESULT wrapper(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == CBEM_GETEDITCONTROL) return 0;
    if (msg == CBEM_GETCOMBOCONTROL) return LRESULT(GetWindow(w, GW_CHILD));
    return DefWindowProcW(w, msg, wp, lp);
}

struct ComboChildren : ::testing::Test {
    HWND form = 0;
    void SetUp() override {
        form = parent_form(plain, u"ComboChildrenForm");
        ASSERT_NE(form, 0u);
    }
    void TearDown() override { platform_windows_reset(); }
    HWND child(HWND parent, const char16_t* cls, uint32_t style, unsigned id) {
        return CreateWindowExW(0, cls, u"", WS_CHILD | WS_VISIBLE | style, 0, 0, 120, 100, parent, id, 0, nullptr);
    }
    HWND wrapped(const char16_t* cls) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = wrapper;
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
        HWND x = child(form, cls, 0, 30);
        child(x, u"ComboBox", CBS_DROPDOWN, 5);
        return x;
    }
};

TEST_F(ComboChildren, PlainCombosAnswerTheirChildren) {
    HWND c = child(form, u"ComboBox", CBS_DROPDOWN, 9);
    ASSERT_NE(c, 0u);
    EXPECT_FALSE(is_combo_ex(c));
    HWND e = find_combo_edit(c);
    ASSERT_NE(e, 0u);
    EXPECT_EQ(GetWindowLongPtrW(e, GWLP_ID), 1001);
    EXPECT_EQ(GetParent(e), c);
    HWND d = child(form, u"ComboBox", CBS_DROPDOWNLIST, 10);
    EXPECT_EQ(find_combo_edit(d), 0u);   // a drop-down list has no edit field
    RECT whole{}, edit{};
    combo_client_rects(c, &whole, &edit);
    EXPECT_GT(whole.right, 0);
    EXPECT_GT(edit.right, 0);
    combo_client_rects(c, nullptr, nullptr);
}

TEST_F(ComboChildren, ComboExAnswersItsInnerEdit) {
    HWND x = child(form, u"ComboBoxEx32", CBS_DROPDOWN, 11);
    ASSERT_NE(x, 0u);
    EXPECT_TRUE(is_combo_ex(x));
    HWND e = find_combo_edit(x);
    EXPECT_EQ(e, HWND(SendMessageW(x, CBEM_GETEDITCONTROL, 0, 0)));
    EXPECT_NE(e, 0u);
}

TEST_F(ComboChildren, ClassNamesContainingComboExCount) {
    struct row {
        const char16_t* cls;
        bool combo_ex;
    } rows[] = {{u"MyComboEx", true}, {u"ComboExWrap", true}, {u"XComboExY", true}, {u"comboex", false}};
    for (const row& c : rows) {
        HWND x = wrapped(c.cls);
        ASSERT_NE(x, 0u);
        EXPECT_EQ(is_combo_ex(x), c.combo_ex) << int(c.cls[0]);
        HWND e = find_combo_edit(x);
        if (c.combo_ex) {
            ASSERT_NE(e, 0u);   // through the inner combo box
            EXPECT_EQ(GetWindowLongPtrW(e, GWLP_ID), 1001);
        } else {
            EXPECT_EQ(e, 0u);   // a plain window: its own child 1001, which it has none of
        }
    }
}

}  // namespace

}  // namespace combo_children_test
