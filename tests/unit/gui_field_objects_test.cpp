// Edit objects with a FieldType take typed keys through their field's rules;
// one showing a complex value takes none.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/field_objects.h"
#include "../../gui/gui_model.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_field_objects_test {

using window_test_support::pump;

namespace {

// Makes Edit objects on a form, injects key presses at whichever window has the focus, and
// compares the window text with what the field's rules should let through. A key has no target of
// its own, so each test focuses the Edit's window before it types. The last test sets a complex
// value before the window is made and checks that typing leaves its text alone.
std::u16string text_of(HWND w) {
    char16_t b[64] = {};
    GetWindowTextW(w, b, 64);
    return b;
}

// Virtual-key codes of letters are those of the capitals, so 'x' (120) goes out as key 88 with the
// character 'x' beside it; digits and signs pass their own code.
void type(char16_t ch) {
    int vk = ch >= u'a' && ch <= u'z' ? ch - 32 : ch;
    platform_inject_key(vk, true, ch);
    platform_inject_key(vk, false, ch);
    pump();
}

struct GuiFieldObjects : window_test_support::gui_test {
    int form = 0;
    void SetUp() override {
        gui_test::SetUp();
        gui_fields_install();
        form = gui_new_record(GC_FORM, 1, nullptr);
        gui_window_make(form);
    }
    void TearDown() override { gui_windows_reset(); }
    // Property 217 takes the field type's name and 219 the number of decimals; both are stored
    // before the window is made.
    int edit(const char16_t* field, int decimals) {
        int n = gui_new_record(GC_EDIT, form, nullptr);
        gui_other_store(n, 217, gui_text_value(field));
        gui_other_store(n, 219, int_scalar_from_i64(decimals));
        gui_window_make(n);
        SetFocus(HWND(gui_window_handle(n)));
        pump();
        return n;
    }
};

TEST_F(GuiFieldObjects, TypedKeysFollowTheFieldRules) {
    HWND w = HWND(gui_window_handle(edit(u"Numeric", 1)));
    // The x is refused, the 4 would be a second decimal where 1 is allowed, and the last minus is
    // not at the front: "-12.3" is left.
    for (char16_t c : std::u16string(u"-1x2.34-")) type(c);
    EXPECT_EQ(text_of(w), u"-12.3");
    HWND d = HWND(gui_window_handle(edit(u"Date", -1)));
    // The 0 after the 4 is refused, as are q and j, which leaves 4/1/202.
    for (char16_t c : std::u16string(u"40/1/2q0j2")) type(c);
    EXPECT_EQ(text_of(d), u"4/1/202");
}

TEST_F(GuiFieldObjects, FieldShowingAComplexValueTakesNoKeys) {
    int n = gui_new_record(GC_EDIT, form, nullptr);
    gui_other_store(n, 217, gui_text_value(u"Numeric"));
    gui_store(n, REC_PROPS + PX_VALUE, cmpx_scalar(1.5, -2));
    gui_set_given(n, PX_VALUE, true);
    gui_window_make(n);
    HWND w = HWND(gui_window_handle(n));
    SetFocus(w);
    pump();
    EXPECT_EQ(text_of(w), u"1.5J-2");
    type(u'7');
    EXPECT_EQ(text_of(w), u"1.5J-2");
    EXPECT_EQ(gui_field_value(n), nullptr);   // not checked: the stored value answers
}

}  // namespace

}  // namespace gui_field_objects_test
