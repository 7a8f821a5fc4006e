// The session pane's Pause key on the window layer: while paused the pane
// drops every other key and character, the "Pause" status fields blink
// "PAUSE" in red on the pane's timer, the menus offer only the interrupt,
// and Pause again or any interrupt ends it.
#include <gtest/gtest.h>
#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "../../apl/dudav/src/sessfile.h"
#include "../../apl/dudav/src/startup.h"
#include "../../apl/dudav/src/util.h"
#include "../../gui/geometry.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/recent_ws.h"
#include "../../gui/bar_objects.h"
#include "../../gui/session_object.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "../../session/command_table.h"
#include "../../session/key_pretranslate.h"
#include "../../session/key_queue.h"
#include "../../session/pause_mode.h"
#include "../../session/session_commands.h"
#include "../../session/session_frame.h"
#include "../../session/session_menu.h"
#include "test_support.h"
#include "window_test_support.h"

namespace session_pause_test {

using window_test_support::give;

namespace {

int made(int cls, int parent, const char16_t* caption = nullptr, const char16_t* command = nullptr) {
    return window_test_support::made_with_command(cls, parent, caption, command);
}
int bound_to(int parent, const char16_t* caption, int command) {
    return window_test_support::item_bound_to(parent, caption, command);
}

// A property without a value reads as an empty string, the same as an empty text. Characters are
// narrowed one by one to char16_t, which is enough for the short plain texts used here.
std::u16string text_of(int n) {
    word v = gui_value(n, REC_PROPS + PX_TEXT);
    char32_t buf[64];
    uint64_t k = v ? gui_text(v, buf, 64) : 0;
    return std::u16string(buf, buf + k);
}

// A field that was never given a colour counts as not red. Otherwise the value must be exactly the
// three numbers 255 0 0.
bool red(int n) {
    if (!gui_given(n, PX_FCOL)) return false;
    word v = gui_value(n, REC_PROPS + PX_FCOL);
    return gui_count(v) == 3 && gui_num_at(v, 0) == 255 && gui_num_at(v, 1) == 0 && gui_num_at(v, 2) == 0;
}

// The layer's pump as the session's: pre-translation, characters, dispatch.
void pump() {
    MSG m;
    while (PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) {
        // A message that pre-translation takes is not dispatched as well. When one of these
        // messages starts a pause, the wait runs inside this loop, so pump returns only after the
        // pause has ended.
        if (message_pretranslate && message_pretranslate(&m)) continue;
        TranslateMessage(&m);
        DispatchMessageW(&m);
    }
}

// A key pressed and released on the focused window, as the keyboard gives it.
void press(int vk, char16_t ch = 0) {
    // The character travels with the press alone; the release carries none. Both are only queued
    // here and take effect when pump or the pause's own step dispatches them.
    platform_inject_key(vk, true, ch);
    platform_inject_key(vk, false);
}

// The paused wait runs these, one per step, each after the real step has
// dispatched what was waiting; the pause must be over when they run out.
std::vector<std::function<void()>> script;
// Index of the next action. It equals script.size() once all have run, which is how tests prove
// that the pause lasted through the whole script.
size_t script_at = 0;
void (*real_step)() = nullptr;
int steps = 0;

// Takes the place of pause_wait_step, so the paused wait calls it over and over. Each call first
// lets the real step empty the message queue and then runs one action, which means an action sees
// the effects of the keys pressed by the one before it.
void scripted_step() {
    steps++;
    // whatever the last action queued is dispatched by the pause's own step
    MSG m;
    while (session_pause_mode && PeekMessageW(&m, 0, 0, 0, PM_NOREMOVE)) real_step();
    // One of the messages just dispatched may have ended the pause, for instance a queued Pause
    // key. No further action may run then, as the actions expect to be inside a pause.
    if (!session_pause_mode) return;
    if (script_at < script.size()) {
        script[script_at++]();
        return;
    }
    ADD_FAILURE() << "the pause did not end";
    // Clearing the mode lets the wait finish, so a pause that fails to end shows as a test failure
    // and not as a hang.
    session_pause_mode = 0;
}

// Sets up a session frame with its pane focused, a status bar to watch and a clock the tests move
// by hand. A test fills script, presses Pause and calls pump; the actions run during the pause,
// and what follows pump checks the state after it.
struct SessionPause : window_test_support::gui_test {
    int se = 0, bar = 0, menu = 0, form = 0, sbar = 0, field = 0, other = 0;
    HWND pane = 0;
    interrupt_action_fn saved_weak = weak_interrupt_action;
    void SetUp() override {
        gui_test::SetUp();
        session_holder_reset();
        platform_windows_reset();
        unregister_all_classes();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        bar_objects_install();
        session_commands_install();
        key_pretranslate_install();
        // the File menu as built: no workspaces an earlier load or save listed
        recent_ws_free();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_frame, 0u);
        pane = session_pane();
        ASSERT_NE(pane, 0u);
        ShowWindow(session_frame, SW_SHOW);
        // a status bar with a pause field and a field of another style
        form = made(GC_FORM, 0);
        sbar = made(CC_STATUSBAR, form);
        field = made(CC_STATUSFIELD, sbar);
        give(field, PX_STYLE, gui_text_value(u"Pause"));
        other = made(CC_STATUSFIELD, sbar);
        give(other, PX_STYLE, gui_text_value(u"IO"));
        give(other, PX_TEXT, gui_text_value(u"1"));
        // Injected keys go to the focused window, so the pane needs the focus before any press.
        SetFocus(pane);
        // With the test clock, time passes through platform_clock_advance, so the blink can be
        // checked to the millisecond without waiting.
        platform_clock_use_test(true, 100000);
        // Type-ahead and the key queue are emptied, so that a count of zero or more later on
        // speaks of this test's keys alone.
        session_discard_typeahead();
        key_queue_count = 0;
        session_pause_mode = 0;
        // The real step must be saved before it is replaced. In the other order real_step would
        // point at scripted_step, which would then call itself without end.
        real_step = pause_wait_step;
        pause_wait_step = scripted_step;
        script.clear();
        script_at = 0;
        steps = 0;
    }
    void TearDown() override {
        // The real step comes back first, so no scripted action can run while the windows are
        // being taken down.
        pause_wait_step = real_step;
        session_pause_mode = 0;
        weak_interrupt_action = saved_weak;
        // Some tests raise interrupts; a pending one must not reach the next test.
        reset_interrupt_state();
        platform_clock_use_test(false, 0);
        session_frame_destroy();
        gui_windows_reset();
        unregister_all_classes();
        platform_windows_reset();
    }
    // ⎕SE on the frame, with a menu bar of its own
    void session_object_menu() {
        expose_session_menu(false);
        se = session_object_number();
        ASSERT_GT(se, 0);
        bar = made(GC_MENUBAR, se);
        menu = made(GC_MENU, bar, u"&Tools");
    }
    HMENU popup() const { return HMENU(gui_menu_handle(menu)); }
    bool grayed(int item) const { return GetMenuState(popup(), unsigned(item), MF_BYCOMMAND) & MF_GRAYED; }
    void drop() const { SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(popup()), 0); }
    // Both conditions count: the caret must belong to the pane and be shown. A hidden caret that
    // the pane still owns gives false.
    bool caret_in_pane() const {
        bool shown = false;
        return platform_caret(nullptr, &shown) == pane && shown;
    }
};

}  // namespace

// The script's actions capture this test's locals by reference. That holds because they all run
// inside the first pump call, before the locals go out of scope.
TEST_F(SessionPause, TypingIsDroppedAndTheFieldBlinksUntilPauseComesAgain) {
    const int enter = VK_RETURN;   // a key of the command table
    bool seen_on = false;
    script = {
        [&] {
            seen_on = session_pause_mode != 0;
            EXPECT_EQ(text_of(field), u"PAUSE");
            EXPECT_TRUE(red(field));
            EXPECT_EQ(text_of(other), u"1") << "a field of another style is left alone";
            EXPECT_FALSE(red(other));
            EXPECT_FALSE(caret_in_pane()) << "the caret is gone while paused";
            // A letter, a key of the command table and a function key are tried together. The next
            // action checks the queue, after the real step has dispatched all three.
            press('A', u'a');
            press(enter, u'\r');
            press(VK_F1);
        },
        [&] {
            EXPECT_EQ(key_queue_count, 0) << "no key and no character reached the queue";
            // the blink: every 400 ms the text goes and comes back
            platform_clock_advance(PAUSE_BLINK_MS);
        },
        [&] {
            EXPECT_EQ(text_of(field), u"");
            EXPECT_TRUE(pause_blink);
            // One millisecond short of a full period: at 399 ms the text must still be empty, and
            // the single millisecond added by the next action brings it back.
            platform_clock_advance(PAUSE_BLINK_MS - 1);
        },
        [&] {
            EXPECT_EQ(text_of(field), u"") << "not before its time";
            platform_clock_advance(1);
        },
        [&] {
            EXPECT_EQ(text_of(field), u"PAUSE");
            EXPECT_FALSE(pause_blink);
            // Pressing Pause only queues the key. The next scripted step dispatches it, finds the
            // mode cleared and returns, so no action is needed after this one.
            press(VK_PAUSE);
        },
    };
    press(VK_PAUSE);
    pump();
    EXPECT_TRUE(seen_on);
    EXPECT_EQ(script_at, script.size());
    EXPECT_EQ(session_pause_mode, 0);
    EXPECT_EQ(text_of(field), u"") << "the fields finally show the empty text";
    EXPECT_TRUE(caret_in_pane()) << "the caret comes back";
    EXPECT_EQ(key_queue_count, 0);
    // the blink's timer went with the pause
    platform_clock_advance(10 * PAUSE_BLINK_MS);
    // Ten blink periods have passed since the pause ended. A timer still running would be
    // delivered by this pump and could put the text back.
    pump();
    EXPECT_EQ(text_of(field), u"");
    // keys count again
    press(enter, u'\r');
    pump();
    // The same key was dropped during the pause, so its arrival in the queue now shows that the
    // pane takes input again.
    EXPECT_GT(key_queue_count, 0);
}

TEST_F(SessionPause, AWeakInterruptEndsThePause) {
    // The third way calls through this hook, so it has to point at the function that raises the
    // interrupt. TearDown puts the saved one back.
    weak_interrupt_action = weak_interrupt_raise;
    struct way {
        const char* name;
        std::function<void()> act;
    };
    const way ways[] = {
        {"the interrupt command (Ctrl+Break)", [] { session_command(16427); }},
        {"Ctrl+C", [] { on_signal(SIGINT); }},
        {"the weak interrupt itself", [] { weak_interrupt_action(); }},
    };
    for (const way& w : ways) {
        script = {w.act};
        // The script is replaced in each round, so its index starts over too. Left at 1, it would
        // skip the single action and report a pause that did not end.
        script_at = 0;
        press(VK_PAUSE);
        pump();
        // Shows that the action ran inside the pause, so it was the interrupt that ended it and
        // not something before it.
        EXPECT_EQ(script_at, 1u) << w.name;
        EXPECT_EQ(session_pause_mode, 0) << w.name;
        EXPECT_EQ(text_of(field), u"") << w.name;
        EXPECT_TRUE(caret_in_pane()) << w.name;
        // Clears the interrupt just raised, so that the next round's pause begins with none
        // pending.
        reset_interrupt_state();
    }
}

TEST_F(SessionPause, MenusOfferOnlyTheInterruptWhilePaused) {
    session_object_menu();
    int off = made(GC_MENUITEM, menu, u"E&xit", u"[Off]");
    int cut = made(GC_MENUITEM, menu, u"Cu&t", u"[Cut]");
    int plain = made(GC_MENUITEM, menu, u"&Plain");
    int stop = bound_to(menu, u"&Interrupt", 16427);
    ASSERT_EQ(GetMenu(session_frame), HMENU(gui_menu_handle(bar)));
    // The interrupt item is held inactive by its own object. Finding it enabled during the pause
    // then shows that the pause overrides the object's state.
    give(stop, PX_ACTIVE, int_scalar_from_i64(0));
    gui_menu_sync(stop, PX_ACTIVE);
    // This drop gives the baseline: the three items are enabled before the pause, so the graying
    // seen in the script comes from the pause.
    drop();
    EXPECT_FALSE(grayed(off));
    EXPECT_FALSE(grayed(cut));
    EXPECT_FALSE(grayed(plain));
    script = {
        [&] {
            drop();
            for (int k : {off, cut, plain}) EXPECT_TRUE(grayed(k)) << k;
            EXPECT_FALSE(grayed(stop)) << "the interrupt ends the pause";
            press(VK_PAUSE);
        },
    };
    press(VK_PAUSE);
    pump();
    EXPECT_EQ(script_at, 1u);
    // The items are not expected to recover by themselves. It is the next drop after the pause
    // that enables them again.
    drop();
    EXPECT_FALSE(grayed(off));
    EXPECT_FALSE(grayed(cut));
    EXPECT_FALSE(grayed(plain));
}

TEST_F(SessionPause, TheSessionMenuBarIsGrayedWholeWhilePaused) {
    // the default bar: every item by position, no exception
    expose_session_menu(false);
    HMENU file = GetSubMenu(GetMenu(session_frame), 0);
    ASSERT_TRUE(file);
    // Goes by position so that entries without a command of their own, such as separators, are
    // counted too. An empty menu would give 0 == 0 and pass as grayed, which the check for false
    // before the pause rules out.
    auto all_grayed = [&] {
        int n = GetMenuItemCount(file), g = 0;
        for (int i = 0; i < n; i++) g += (GetMenuState(file, unsigned(i), MF_BYPOSITION) & MF_GRAYED) != 0;
        return g == n;
    };
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_FALSE(all_grayed());
    bool paused_gray = false;
    script = {[&] {
        SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
        // The menu must be read while the pause is on, so the answer is kept in a local and
        // checked once pump has returned.
        paused_gray = all_grayed();
        press(VK_PAUSE);
    }};
    press(VK_PAUSE);
    pump();
    EXPECT_TRUE(paused_gray);
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_FALSE(all_grayed());
}

TEST_F(SessionPause, TheRecentWorkspacesOnTheFileMenuAreGrayedWhilePaused) {
    // the recent workspaces the File menu shows while open are grayed with the rest
    recent_ws_load();
    // One workspace is listed before the menu is opened, so the File menu has an entry beyond its
    // built-in ones when the message arrives.
    recent_ws_add(u"/ws/recent");
    expose_session_menu(false);
    HMENU file = GetSubMenu(GetMenu(session_frame), 0);
    ASSERT_TRUE(file);
    auto all_grayed = [&] {
        // The count is read anew on each call, because opening the menu can change how many items
        // it has.
        int n = GetMenuItemCount(file), g = 0;
        for (int i = 0; i < n; i++) g += (GetMenuState(file, unsigned(i), MF_BYPOSITION) & MF_GRAYED) != 0;
        return g == n;
    };
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_FALSE(all_grayed());
    bool paused_gray = false;
    script = {[&] {
        SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
        paused_gray = all_grayed();
        press(VK_PAUSE);
    }};
    press(VK_PAUSE);
    pump();
    EXPECT_TRUE(paused_gray);
    SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(file), 0);
    EXPECT_FALSE(all_grayed());
    // Empties the list again, so the added workspace does not turn up on a later test's File menu.
    recent_ws_free();
}

}  // namespace session_pause_test
