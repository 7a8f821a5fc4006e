// Keys of windows that are no GUI objects go to the session's command table
// before dispatch; a GUI object's keys, modifiers, keys a window keeps for
// itself and keys without a command are dispatched as usual.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/hwnd_data.h"
#include "../../session/key_pretranslate.h"
#include "../../session/key_queue.h"
#include "../../session/shortcuts.h"
#include "window_test_support.h"

namespace key_pretranslate_test {

namespace {

std::vector<unsigned> dispatched;
unsigned keeps = 0;   // the private message the plain window answers 1 to
LRESULT plain_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) dispatched.push_back(msg);
    if (keeps && msg == keeps) return 1;
    return DefWindowProcW(w, msg, wp, lp);
}

struct KeyPretranslate : ::testing::Test {
    HWND plain = 0, object = 0, inner = 0;
    void SetUp() override {
        plain = window_test_support::parent_form(plain_proc, u"KeyPlain");
        ASSERT_TRUE(plain);
        object = CreateWindowExW(0, u"KeyPlain", u"O", WS_CHILD | WS_VISIBLE, 0, 0, 50, 20, plain, 1, 0, nullptr);
        hwnd_slot_set(object, HWD_OBJECT, 5, nullptr);   // stands for a GUI object's window
        inner = CreateWindowExW(0, u"KeyPlain", u"", WS_CHILD | WS_VISIBLE, 0, 0, 20, 10, object, 2, 0, nullptr);
        session_discard_typeahead();
        key_queue_count = 0;
        dispatched.clear();
        keeps = 0;
    }
    MSG key(HWND w, int vk, unsigned msg = WM_KEYDOWN) { return MSG{w, msg, WPARAM(vk), 1, 0, {0, 0}}; }
};

}  // namespace

TEST_F(KeyPretranslate, OnlyAPlainWindowsCommandKeysAreTaken) {
    const int enter = VK_RETURN;   // the table's Enter
    ASSERT_NE(shortcut_code_for_key(enter, 0), -87024);
    MSG m = key(plain, enter);
    EXPECT_TRUE(key_pretranslate(&m));
    EXPECT_EQ(key_queue_count, 1) << "queued as the session's key";

    struct row { HWND w; int vk; unsigned msg; const char* why; };
    const row rows[] = {
        {object, enter, WM_KEYDOWN, "a GUI object's window"},
        {inner, enter, WM_KEYDOWN, "a window inside a GUI object's"},
        {plain, VK_SHIFT, WM_KEYDOWN, "Shift alone"},
        {plain, VK_CAPITAL, WM_KEYDOWN, "Caps Lock"},
        {plain, 0x90, WM_KEYDOWN, "Num Lock"},
        {plain, enter, WM_CHAR, "not a key press"},
        {plain, enter, WM_KEYUP, "a release"},
    };
    for (const row& r : rows) {
        MSG k = key(r.w, r.vk, r.msg);
        EXPECT_FALSE(key_pretranslate(&k)) << r.why;
    }
    // a key without a command
    int none = 0;
    for (int vk = 0x41; vk <= 0x5A && !none; vk++)
        if (shortcut_code_for_key(uint32_t(vk), 0) == -87024) none = vk;
    ASSERT_NE(none, 0);
    MSG k = key(plain, none);
    EXPECT_FALSE(key_pretranslate(&k));
    EXPECT_EQ(key_queue_count, 1);

    // a window that keeps the key by either private message
    for (unsigned keep : {KEY_KEEP_QUERY, KEY_KEEP_SELECT}) {
        keeps = keep;
        MSG kept = key(plain, enter);
        EXPECT_FALSE(key_pretranslate(&kept)) << keep;
    }
    EXPECT_EQ(key_queue_count, 1);
}

// A system key is judged by the window with the focus, not the message's.
TEST_F(KeyPretranslate, ASystemKeyGoesByTheFocusWindow) {
    SetFocus(object);
    MSG m = key(plain, VK_RETURN, WM_SYSKEYDOWN);
    EXPECT_FALSE(key_pretranslate(&m)) << "the focus is a GUI object's";
    SetFocus(plain);
    m = key(object, VK_RETURN, WM_SYSKEYDOWN);
    EXPECT_TRUE(key_pretranslate(&m));
    EXPECT_EQ(key_queue_count, 1);
}

// Installed behind the pump's other pre-translations: a taken key never
// reaches the window, any other does.
TEST_F(KeyPretranslate, ThePumpDispatchesOnlyWhatIsNotTaken) {
    bool (*saved)(const MSG*) = message_pretranslate;
    static int earlier = 0;
    earlier = 0;
    message_pretranslate = [](const MSG* m) {
        earlier += m->message == WM_KEYDOWN;
        return false;
    };
    key_pretranslate_install();
    key_pretranslate_install();   // once only
    PostMessageW(plain, WM_KEYDOWN, VK_RETURN, 1);
    PostMessageW(object, WM_KEYDOWN, VK_RETURN, 1);
    // the interpreter thread's pump
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE))
        if (!message_pretranslate(&m)) DispatchMessageW(&m);
    message_pretranslate = saved;
    EXPECT_EQ(earlier, 2);
    EXPECT_EQ(dispatched, std::vector<unsigned>{WM_KEYDOWN}) << "the object's key only";
    EXPECT_EQ(key_queue_count, 1);
}

}  // namespace key_pretranslate_test
