// Hot keys: the names of key combinations from the layout's English key
// names, the hot-key field taking the keys pressed in it (injected), its
// pop-up choices and the pad's keys under Num Lock; and the HotKeyControl
// object's HotKey in the system hot-key control.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../gui/hotkey_field.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/hotkey_model.h"
#include "../../platform/windows/controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_hotkey_test {

using window_test_support::pump;

namespace {

// Checks hot-key codes along three routes: turned into text, gathered by the hot-key field from
// injected keys or messages, and handed to the system control by a HotKeyControl object. A code is
// the key in the low byte with modifier bits above it, so the routes can be compared as numbers.
// The field tests count change notices in this variable through the parent's procedure, and the
// fixture zeroes it once the field has the focus.
int changes = 0;   // EN_CHANGE from the field

// The notification code is the high word of wParam; the low word would be the child's id.
LRESULT parent_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_COMMAND && (wp >> 16) == EN_CHANGE) changes++;
    return DefWindowProcW(w, msg, wp, lp);
}

// Messages are pumped after each key, so a modifier is already down when the next key is handled.
void down(int vk) {
    platform_inject_key(vk, true);
    pump();
}
void up(int vk) {
    platform_inject_key(vk, false);
    pump();
}

TEST(HotKeyText, CombinationsAreNamedModifiersFirst) {
    struct row {
        uint32_t code;
        const char16_t* text;
    };
    // 521 is 512 + 9, Control with the Tab key; 777 adds 256 for Shift. A code with modifiers and
    // no key keeps its trailing plus sign.
    const row rows[] = {
        {0, u"(None)"},
        {HOTKEY_CONTROL | HOTKEY_SHIFT | 0x70, u"Control+Shift+F1"},
        {HOTKEY_CONTROL | VK_BACK, u"Control+Back"},
        {HOTKEY_SHIFT | HOTKEY_CONTROL | HOTKEY_ALT | 'A', u"Alt+Control+Shift+A"},
        {521, u"Control+Tab"},
        {777, u"Control+Shift+Tab"},
        {0x21, u"Page up"},        // the extended key's name, lower-cased after its first
        {VK_LEFT, u"Left"},
        {0x68, u"Num 8"},
        {0x6D, u"Num -"},
        {VK_ESCAPE, u"Esc"},
        {HOTKEY_SHIFT, u"Shift+"},
    };
    for (const row& r : rows) EXPECT_EQ(hotkey_text(r.code), r.text) << r.code;
}

struct HotKeyField : ::testing::Test {
    HWND parent = 0, field = 0;
    void SetUp() override {
        parent = window_test_support::parent_form(parent_proc, u"HotKeyParent");
        ASSERT_NE(parent, 0u);
        ASSERT_NE(hotkey_register_class(), 0);
        field = CreateWindowExW(0, hotkey_field_class(), u"", WS_CHILD | WS_VISIBLE, 10, 10, 120, 20, parent, 7, 0,
                                nullptr);
        ASSERT_NE(field, 0u);
        SetFocus(field);
        pump();
        changes = 0;
    }
    // Only the low 16 bits, key and modifiers, are turned into text.
    std::u16string shown() { return hotkey_text(hotkey_get(field) & 0xFFFF); }
};

TEST_F(HotKeyField, TakesTheKeysPressedInIt) {
    down(VK_CONTROL);
    down(VK_SHIFT);
    down(0x70);
    up(0x70);
    up(VK_SHIFT);
    EXPECT_EQ(shown(), u"Control+Shift+F1");
    EXPECT_GE(changes, 1) << "the parent hears of each key";
    // Control is still held here, so Backspace is taken as a key of the combination. Pressed alone
    // further down, it clears the code to 0.
    down(VK_BACK);
    up(VK_BACK);
    up(VK_CONTROL);
    EXPECT_EQ(shown(), u"Control+Back");
    down(VK_BACK);
    up(VK_BACK);
    EXPECT_EQ(hotkey_get(field), 0u) << "a plain Backspace empties it";
    EXPECT_EQ(shown(), u"(None)");
}

TEST_F(HotKeyField, MenuChoicesAndItsMessagesSetTheCodeQuietly) {
    SendMessageW(field, WM_COMMAND, HOTKEY_MENU_CONTROL_TAB, 0);
    EXPECT_EQ(hotkey_get(field), 521u);
    EXPECT_EQ(shown(), u"Control+Tab");
    // Setting answers the code held before, here 521 from the menu choice. Neither way of setting
    // sends EN_CHANGE, unlike a key pressed in the field.
    EXPECT_EQ(SendMessageW(field, HOTKEY_SET, 0x41, 0), 521);
    EXPECT_EQ(SendMessageW(field, HOTKEY_GET, 0, 0), 0x41);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(SendMessageW(field, WM_GETDLGCODE, 0, 0), LRESULT(DLGC_WANTALLKEYS));
}

TEST_F(HotKeyField, ThePadsKeysAreDigitsUnderNumLock) {
    // The low bit of GetKeyState is the toggle state. It is remembered so that Num Lock can be put
    // back at the end.
    bool on = GetKeyState(0x90) & 1;
    if (!on) down(0x90), up(0x90);
    // 229 is the key code of input an input method has processed, so the real key must come from
    // the scan code in bits 16 to 23 of lParam. Scan code 0x48 is the pad's 8, or Up without Num
    // Lock.
    EXPECT_EQ(hotkey_translate_processed(field, 229, LPARAM(0x48) << 16), '8');
    EXPECT_EQ(hotkey_translate_processed(field, VK_DELETE, 0), 0x6E);
    down(0x90), up(0x90);
    EXPECT_EQ(hotkey_translate_processed(field, 229, LPARAM(0x48) << 16), VK_UP);
    if (on) down(0x90), up(0x90);
}

struct HotKeyControl : window_test_support::gui_test {};

TEST_F(HotKeyControl, HotKeyGoesToTheControlAsModifiersTimes256PlusKey) {
    more_controls_install();
    int form = window_test_support::pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    int n = gui_new_record(MC_HOTKEYCONTROL, form, nullptr);
    pocket* v = pocket_alloc(ET_INT32, 1, 2);
    // Key first, then modifiers: 65 + 3 × 256 = 833, the value the control answers below.
    static_cast<int32_t*>(pocket_data(v))[0] = 65;
    static_cast<int32_t*>(pocket_data(v))[1] = 3;
    gui_other_store(n, 388, v);
    gui_window_make(n);
    HWND w = window_test_support::window(n);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(SendMessageW(w, HKM_GETHOTKEY, 0, 0), 833);
    gui_windows_reset();
}

}  // namespace
}  // namespace gui_hotkey_test
