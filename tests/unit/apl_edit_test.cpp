// The APL edit subclass: made once with the session font, it pastes the
// clipboard's Unicode text, keeps the keyboard-state word, hands key-downs
// to its callback, swallows dead characters unless told not to, and gives
// the edit its own procedure back as it goes; the Explorer's label editors
// and the Find Objects fields get it.
#include <gtest/gtest.h>
#include <string>
#include "explorer_test_support.h"
#include "../../gui/hwnd_data.h"
#include "../../platform/clipboard/clipboard.h"
#include "../../platform/comctl/view_controls.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/windows/controls.h"
#include "../../session/apl_edit.h"
#include "../../session/explorer_frame.h"
#include "../../session/find_objects.h"
#include "../../session/key_queue.h"
#include "../../session/session_fonts.h"

namespace apl_edit_test {

namespace {

using namespace explorer_test_support;

// Reads through a zeroed buffer of 256 units, so a title longer than 255 characters comes back
// cut; the texts compared here are far shorter.
std::u16string text_of(HWND w) {
    char16_t buf[256] = {};
    GetWindowTextW(w, buf, 256);
    return buf;
}

// Drains the calling thread's queue and returns as soon as it is empty, without waiting for later
// messages. Work that was posted rather than sent gets done here, which is why the label editor
// test checks before and after it.
void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// A window counts as subclassed while its data holds the procedure it had before; a null handle
// gives false without a lookup.
bool is_apl_edit(HWND w) { return w && hwnd_data_find(w, HWD_APL_EDIT_PROC) != 0; }

// Its address also serves as the user pointer handed to the callback, so one variable checks both
// the call and what it was called with.
int keys_seen = 0;
void count_key(void* user, const MSG* m) {
    if (m->message == WM_KEYDOWN && user == &keys_seen) keys_seen++;
}

struct AplEdit : ::testing::Test {
    HWND edit = 0;
    void SetUp() override {
        platform_windows_reset();
        clipboard_reset();
        // The fonts outlive a single test, so they are made only when the first slot is still
        // empty.
        if (!session_font_set[0]) session_fonts_init(false);
        edit = CreateWindowExW(0, u"Edit", u"abcdef", WS_POPUP, 0, 0, 100, 20, 0, 0, 0, nullptr);
        keys_seen = 0;
    }
    void TearDown() override {
        clipboard_reset();
        platform_windows_reset();
    }
};

}  // namespace

TEST_F(AplEdit, MadeOnceWithTheSessionFontAndUndoneAsItGoes) {
    // The edit's procedure before subclassing is the reference for the whole test: it must be the
    // one kept in the window data, and the one in force again at the end.
    auto plain = WNDPROC(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    subclass_edit_control(edit);
    auto apl = WNDPROC(GetWindowLongPtrW(edit, GWLP_WNDPROC));
    EXPECT_NE(apl, plain);
    EXPECT_EQ(WNDPROC(hwnd_data_find(edit, HWD_APL_EDIT_PROC)), plain);
    EXPECT_EQ(HFONT(SendMessageW(edit, WM_GETFONT, 0, 0)), session_font_set[0]);
    // a second time changes nothing: the kept procedure is still the edit's own
    subclass_edit_control(edit);
    EXPECT_EQ(WNDPROC(GetWindowLongPtrW(edit, GWLP_WNDPROC)), apl);
    EXPECT_EQ(WNDPROC(hwnd_data_find(edit, HWD_APL_EDIT_PROC)), plain);
    subclass_edit_with_keys(edit, &keys_seen, count_key);
    SendMessageW(edit, WM_KEYDOWN, 'A', 0);
    EXPECT_EQ(keys_seen, 1);
    // The message is sent without destroying the window, so the handle can still be asked for its
    // procedure and its data afterwards.
    SendMessageW(edit, WM_DESTROY, 0, 0);
    EXPECT_EQ(WNDPROC(GetWindowLongPtrW(edit, GWLP_WNDPROC)), plain);
    EXPECT_EQ(hwnd_data_find(edit, HWD_APL_EDIT_PROC), 0u);
    EXPECT_EQ(hwnd_data_find(edit, HWD_APL_EDIT_KEYS), 0u);
}

TEST_F(AplEdit, PastesTheClipboardsUnicodeTextOverTheSelection) {
    subclass_edit_control(edit);
    // a block without its closing 0 is read to its size only
    HGLOBAL h = GlobalAlloc(GHND, 3 * sizeof(char16_t));
    auto* t = static_cast<char16_t*>(GlobalLock(h));
    // Three units of two bytes take all 6 bytes asked for, leaving no room for a terminator.
    t[0] = u'⍳', t[1] = u'⍴', t[2] = u'x';
    GlobalUnlock(h);
    OpenClipboard(0);
    EmptyClipboard();
    // Once this succeeds the clipboard owns the block, so the test does not free it.
    SetClipboardData(CF_UNICODETEXT, h);
    CloseClipboard();
    // Positions 1 to 3 select "bc", so the paste must leave "a", the three pasted characters and
    // "def".
    SendMessageW(edit, EM_SETSEL, 1, 3);
    EXPECT_EQ(SendMessageW(edit, WM_PASTE, 0, 0), 1);
    EXPECT_EQ(text_of(edit), u"a⍳⍴xdef");
}

TEST_F(AplEdit, KeepsTheKeyStateWordAndSwallowsDeadCharacters) {
    subclass_edit_control(edit);
    key_state_word = 0;
    // A press and a release flip the Caps Lock toggle; GetKeyState follows the messages taken from
    // the queue, hence the pump before it is read.
    platform_inject_key(VK_CAPITAL, true);
    platform_inject_key(VK_CAPITAL, false);
    pump();
    SendMessageW(edit, WM_KEYUP, VK_CAPITAL, 0);
    // The expectation is taken from the toggle as it now stands, 8 when on and 0 when off, so the
    // test holds whichever way Caps Lock was set at the start. Bits above the low six are ignored.
    EXPECT_EQ(key_state_word & 0x3F, (GetKeyState(VK_CAPITAL) & 1) ? 8u : 0u);
    EXPECT_EQ(SendMessageW(edit, WM_DEADCHAR, u'^', 0), 0);
    EXPECT_EQ(text_of(edit), u"abcdef");
    // A second press and release put the toggle back as the test found it.
    platform_inject_key(VK_CAPITAL, true);
    platform_inject_key(VK_CAPITAL, false);
    pump();
}

TEST_F(AplEdit, TheExplorersLabelEditorsGetIt) {
    test_support::fresh_workspace();
    object_list_settings_reset();
    in_space(u"#");
    make_space(u"a");
    in_space(u"#.a");
    test_support::name_holding("m", real_scalar(2));
    in_space(u"#");
    explorer_on_form ex;
    ex.open();
    wstree_select_path(ex.host, u"#.a");
    HWND list = ex.list();
    ASSERT_NE(list, 0u);
    HWND label = HWND(SendMessageW(list, LVM_EDITLABELW, WPARAM(find_item(list, u"m")), 0));
    ASSERT_NE(label, 0u);
    EXPECT_FALSE(is_apl_edit(label)) << "the editor is made after the notification";
    pump();
    EXPECT_TRUE(is_apl_edit(label));
    SendMessageW(list, WM_KEYDOWN, VK_ESCAPE, 0);
    HTREEITEM item = tree_find_path(ex.tree, u"#.a");
    ASSERT_NE(item, HTREEITEM(0));
    HWND tree_label = HWND(SendMessageW(ex.tree, TVM_EDITLABELW, 0, LPARAM(item)));
    ASSERT_NE(tree_label, 0u);
    pump();
    EXPECT_TRUE(is_apl_edit(tree_label));
    in_space(u"#");
}

TEST_F(AplEdit, FindObjectsNameFieldsAndTextGetIt) {
    test_support::fresh_workspace();
    ASSERT_EQ(find_objects_open(), 1);
    pump();
    EXPECT_TRUE(is_apl_edit(find_objects_control(FO_NAMED)));
    EXPECT_TRUE(is_apl_edit(find_objects_control(FO_LOOK_IN)));
    HWND text = find_objects_control(FO_TEXT);
    ASSERT_NE(text, 0u);
    // The text field is a window with the edit proper as its child of id 1001: the subclass is
    // looked for on the child, the font on the outer window.
    EXPECT_TRUE(is_apl_edit(GetDlgItem(text, 1001)));
    EXPECT_EQ(HFONT(SendMessageW(text, WM_GETFONT, 0, 0)), session_font_set[0]);
    if (find_objects_window) DestroyWindow(find_objects_window);
}

}  // namespace apl_edit_test
