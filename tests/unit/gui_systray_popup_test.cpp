// A SysTrayItem's Popup: a left click its MouseDown does not take opens the
// Menu the Popup names at the cursor, and the item chosen there is selected.
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../gui/systray.h"
#include "../../gui/wndproc.h"
#include "../../platform/shell_notify/shell_notify.h"
#include "../../platform/windows/menu.h"
#include "../../platform/windows/window_extras.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_systray_popup_test {

using window_test_support::give;

namespace {

// One call of the post hook. The third argument of the call is not kept, because these tests judge
// only which object got which event, and in what order.
struct posted {
    int n, event;
};
std::vector<posted> events;
// What record_post returns. A test sets it to 1 to play a handler that takes the event, and 0
// leaves the event untaken.
int answer = 0;

// Stands in for systray_post. Events are appended in call order, so a test can tell MouseDown from
// the Select that follows it.
int record_post(int n, int event, word) {
    events.push_back({n, event});
    return answer;
}

// Builds an object in the order the tests rely on: record, caption, window, then the class's
// created hook where the class has one. The caption is stored first so that it is already there
// when the later steps run.
int made(int cls, int parent, const char16_t* caption = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    gui_window_make(n);
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

// A named namespace that carries object n.
void name_object(const char* name, int n) {
    // The reference returned by new_namespace is dropped at once. The namespace is then reached
    // again through the symbol's value, so from here on the symbol keeps it alive. The lookup may
    // not insert, since the node has to exist already.
    pocket* ns = new_namespace(test_support::node(name));
    word w = as_word(ns);
    release_slot(&w);
    pocket* node = symbol_lookup(name, strlen(name), ET_CHAR8, lookup_no_insert, 0);
    gui_link_space(space_of_ref(sn_value(node)), n);
}

struct GuiSysTrayPopup : window_test_support::gui_test {
    int tray = 0, menu = 0, a = 0, b = 0;
    HWND w = 0;
    void SetUp() override {
        gui_test::SetUp();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        systray_install();
        notify_area_reset();
        events.clear();
        answer = 0;
        // The recorder is in place before any object is made, so nothing posted during creation
        // reaches the real poster.
        systray_post = record_post;
        menu = made(GC_MENU, 1);
        a = made(GC_MENUITEM, menu, u"A");
        b = made(GC_MENUITEM, menu, u"B");
        name_object("M", menu);
        // Class 69 is the SysTrayItem. Its created hook makes the hidden window, so systray_window
        // can be asked only after this call.
        tray = made(69, 1);
        name_object("T", tray);
        w = systray_window(tray);
    }
    void TearDown() override {
        // The hook is a global, so it is put back here. Otherwise the recorder would stay active
        // in later tests.
        systray_post = gui_post_event;
        gui_windows_reset();
    }
    // Plays the shell's callback: wParam holds the object number and lParam the mouse message.
    // Events are cleared first, so the counts after a click belong to that click alone.
    void click(unsigned mouse) {
        events.clear();
        SendMessageW(w, SYSTRAY_CALLBACK, WPARAM(tray), LPARAM(mouse));
    }
};

}  // namespace

TEST_F(GuiSysTrayPopup, AnUntakenLeftClickOpensTheNamedMenuAndSelectsTheChoice) {
    ASSERT_NE(w, HWND(0));
    gui_other_store(tray, 286, gui_text_value(u"M"));
    // The script holds a single answer, the record number of B. The first menu to open returns it,
    // and the second finds no answer left and counts as dismissed.
    menu_track_script({unsigned(b)});
    size_t before = menu_track_transcript().size();
    click(WM_LBUTTONDOWN);
    ASSERT_EQ(menu_track_transcript().size(), before + 1);
    const menu_track_record& r = menu_track_transcript().back();
    EXPECT_EQ(r.menu, HMENU(gui_menu_handle(menu)));
    // The owner is the root window, not the hidden window w that received the click.
    EXPECT_EQ(r.owner, gui_root_window());
    POINT p{0, 0};
    GetCursorPos(&p);
    EXPECT_EQ(r.x, p.x);
    EXPECT_EQ(r.y, p.y);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].event, 1);   // MouseDown first
    EXPECT_EQ(events[1].n, b);
    EXPECT_EQ(events[1].event, 30);

    // dismissed: nothing selected
    click(WM_LBUTTONDOWN);
    // The menu did open a second time, and the one event is the MouseDown that came before it.
    EXPECT_EQ(menu_track_transcript().size(), before + 2);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST_F(GuiSysTrayPopup, NoMenuOpensForATakenClickAnotherButtonOrAPopupThatIsNoMenu) {
    gui_other_store(tray, 286, gui_text_value(u"M"));
    size_t before = menu_track_transcript().size();
    // With the answer 1 the MouseDown counts as taken, so the Popup is not looked at even though
    // it names a real menu.
    answer = 1;
    click(WM_LBUTTONDOWN);
    answer = 0;
    click(WM_RBUTTONDOWN);
    EXPECT_EQ(menu_track_transcript().size(), before);
    // the Popup names the SysTrayItem itself, then nothing
    gui_other_store(tray, 286, gui_text_value(u"T"));
    click(WM_LBUTTONDOWN);
    gui_other_store(tray, 286, gui_text_value(u"nothing"));
    click(WM_LBUTTONDOWN);
    EXPECT_EQ(menu_track_transcript().size(), before);
    // Only the last click is counted here: its MouseDown was posted, and a name that leads nowhere
    // added nothing.
    EXPECT_EQ(events.size(), 1u);
}

}  // namespace gui_systray_popup_test
