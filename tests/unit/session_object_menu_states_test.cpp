// The Session object's own menu: before one of its menus drops down, the
// MenuItems bound to session commands take the commands' states (grayed,
// enabled, checked), the others keep the state their object holds, and a
// menu of another form is left alone.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "../../gui/bar_objects.h"
#include "../../gui/command_checks.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/gui_session_ops.h"
#include "../../gui/menu_objects.h"
#include "../../gui/session_object.h"
#include "../../gui/window_classes.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/debugger_windows.h"
#include "../../session/edit_buffer.h"
#include "../../session/gutters.h"
#include "../../session/toolbar_states.h"
#include "../../session/editor.h"
#include "../../session/session_commands.h"
#include "../../session/session_find.h"
#include "../../session/session_frame.h"
#include "../../session/session_log.h"
#include "../../session/session_menu.h"
#include "../../session/syntax_check.h"
#include "sessfile.h"
#include "test_support.h"
#include "window_test_support.h"

namespace session_object_menu_states_test {

using window_test_support::give;

namespace {

int made(int cls, int parent, const char16_t* caption = nullptr, const char16_t* command = nullptr) {
    return window_test_support::made_with_command(cls, parent, caption, command);
}
// The command goes in as a number here, while the menu item's own ID is the object number
// returned. menu_find_command gets from one to the other, so the tests can look an item up by
// either.
int bound_to(int parent, const char16_t* caption, int command) {
    return window_test_support::item_bound_to(parent, caption, command);
}

// Each test makes MenuItem objects under one menu of the Session object, sends the frame the
// message that precedes a popup, and reads the result back from the platform menu. An expectation
// therefore covers the whole way from object and session command to what a user would see.
struct SessionObjectMenu : window_test_support::gui_test {
    // Copied when the fixture is constructed, so before SetUp runs the install calls. TearDown
    // puts this copy back.
    gui_session_operations saved = gui_session_ops;
    int se = 0, bar = 0, menu = 0;
    void SetUp() override {
        gui_test::SetUp();
        session_holder_reset();   // ⎕SE's namespace
        // Windows, classes and menus left by an earlier test are dropped before anything is
        // installed. The class registration below is expected to give 1, and the frame is created
        // from those classes, so the order matters.
        platform_windows_reset();
        unregister_all_classes();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        bar_objects_install();
        session_commands_install();
        command_checks_install();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_frame, 0u);
        // an empty session: no word under the cursor, nothing selected
        session_log_release();
        session_selection_clear();
        expose_session_menu(false);
        se = session_object_number();
        ASSERT_GT(se, 0);
        // A MenuBar made under the Session object becomes the frame's menu, which the first test
        // asserts. The popup of the menu below is then the one the frame updates.
        bar = made(GC_MENUBAR, se);
        menu = made(GC_MENU, bar, u"&Tools");
    }
    void TearDown() override {
        gui_session_ops = saved;
        // The frame goes while its window class is still registered. The classes follow, and the
        // window layer is reset last.
        session_frame_destroy();
        gui_windows_reset();
        unregister_all_classes();
        platform_windows_reset();
    }
    HMENU popup() const { return HMENU(gui_menu_handle(menu)); }
    // Menu items carry their object number as ID, so the int that made or bound_to returned
    // selects the item directly.
    unsigned state(int item) const { return GetMenuState(popup(), unsigned(item), MF_BYCOMMAND); }
    bool grayed(int item) const { return state(item) & MF_GRAYED; }
    bool checked(int item) const { return state(item) & MF_CHECKED; }
    // SendMessageW returns after the frame has handled the message, so the states can be read at
    // once without pumping a queue. Tests call this after each change they want to see on the
    // menu.
    void drop() const { SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(popup()), 0); }
    // The buffer starts zeroed, so an item without text reads as an empty string. The text
    // includes the tab and key name when a shortcut has been added.
    std::u16string text(int item) const {
        char16_t t[300] = {};
        GetMenuStringW(popup(), unsigned(item), t, 300, MF_BYCOMMAND);
        return t;
    }
};

}  // namespace

// Four kinds of item meet here: those the session always enables, one grayed for want of a name,
// those that keep their object's state, and one with a check mark that follows a session setting.
TEST_F(SessionObjectMenu, BoundItemsTakeTheCommandsStates) {
    int numbers = made(GC_MENUITEM, menu, u"&Line numbers", u"[LineNumbers]");
    int off = made(GC_MENUITEM, menu, u"E&xit", u"[Off]");
    int cut = made(GC_MENUITEM, menu, u"Cu&t", u"[Cut]");
    int del = made(GC_MENUITEM, menu, u"&Delete items", u"[ObjDelete]");
    int clear = made(GC_MENUITEM, menu, u"&Clear", u"[WSClear]");
    int plain = made(GC_MENUITEM, menu, u"&Plain");
    ASSERT_EQ(GetMenu(session_frame), HMENU(gui_menu_handle(bar))) << "the object's bar is the frame's";
    // Active 0 kept by the object: an item the session enables is enabled
    // anyway, the others stay as their object holds them
    for (int k : {off, cut, clear, plain}) {
        give(k, PX_ACTIVE, int_scalar_from_i64(0));
        gui_menu_sync(k, PX_ACTIVE);
        ASSERT_TRUE(grayed(k));
    }
    // Four items have just been seen grayed. Exit and Cut can be enabled below only because this
    // drop changed them, while Clear and Plain must come through it unchanged.
    drop();
    EXPECT_FALSE(grayed(off)) << "Exit is always offered";
    EXPECT_FALSE(grayed(cut));
    EXPECT_TRUE(grayed(clear)) << "its object keeps it grayed";
    EXPECT_TRUE(grayed(plain));
    EXPECT_TRUE(grayed(del)) << "no name under the cursor";
    EXPECT_FALSE(grayed(numbers));
    // the object's own state comes back when it changes
    give(clear, PX_ACTIVE, int_scalar_from_i64(1));
    // Active was set on the object without gui_menu_sync, so the platform item is still grayed at
    // this point. The drop itself has to fetch the object's value.
    drop();
    EXPECT_FALSE(grayed(clear));

    // the check follows the session's line numbers each time the menu drops,
    // whatever the item showed before
    edit_window session_kind;
    // Only the kind of this edit window is filled in. It tells the toggle to act on the session's
    // columns, the same ones the mask is read for.
    session_kind.text.kind = EK_SESSION;
    bool start = (editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1;
    // Each round ends with a toggle, so with start false the expected values are false, true,
    // false. Both directions of the change are covered whatever the setting was at the beginning.
    for (int round = 0; round < 3; round++) {
        bool on = (editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1;
        ASSERT_EQ(on, round % 2 ? !start : start);
        // The check mark is set to the opposite of the right answer first. A drop that left the
        // item untouched would fail in every round.
        CheckMenuItem(popup(), unsigned(numbers), MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));
        drop();
        EXPECT_EQ(checked(numbers), on) << round;
        editor_toggle_column(&session_kind, COLUMN_LINE_NUMBERS, -1);
    }
    // Three toggles leave the setting at the opposite of start, so it is set back explicitly for
    // the tests that follow.
    editor_toggle_column(&session_kind, COLUMN_LINE_NUMBERS, start);
}

// Cut is the telling command here: on the Session object's menu it is enabled even with Active 0,
// as the first test shows. If it stays grayed on the Form's menu, the session did not touch it.
TEST_F(SessionObjectMenu, AFormsOwnMenuIsLeftAlone) {
    int numbers = made(GC_MENUITEM, menu, u"&Numbers", u"[LineNumbers]");
    // One drop first settles the item's state, so that the direct call at the end can be compared
    // with it and must change nothing.
    drop();
    unsigned before = state(numbers);
    // a Form's own menu is the object model's alone: the session leaves it
    int form = made(GC_FORM, 1, u"F");
    int fbar = made(GC_MENUBAR, form);
    int fmenu = made(GC_MENU, fbar, u"&View");
    int fitem = made(GC_MENUITEM, fmenu, u"Cu&t", u"[Cut]");
    give(fitem, PX_ACTIVE, int_scalar_from_i64(0));
    gui_menu_sync(fitem, PX_ACTIVE);
    HMENU other = HMENU(gui_menu_handle(fmenu));
    // The return value says whether the menu was the Session object's: false for the Form's popup,
    // true for the fixture's own.
    EXPECT_FALSE(session_object_menu_states(other));
    EXPECT_TRUE(GetMenuState(other, unsigned(fitem), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(session_object_menu_states(popup()));
    EXPECT_EQ(state(numbers), before);
}


// The captions are templates. With f under the cursor "Stop in %s[%i]" becomes "Stop in f[1]";
// when the command does not apply, the text is cut back to "Stop" and the item is grayed.
TEST_F(SessionObjectMenu, HelpAndStopTakeTheNameUnderTheCursor) {
    int help = bound_to(menu, u"Help on %s", 16671);
    int stop = bound_to(menu, u"Stop in %s[%i]", 16670);
    // g holds a two-element integer vector and f is a one-line function, so the rows can tell a
    // variable from a function.
    test_support::name_holding("g", test_support::vec(ET_INT32, {1, 2}));
    test_support::release(test_support::fix({U"r←f"}, U"f"));
    ASSERT_EQ(menu_find_command(popup(), 16671), unsigned(help));
    struct row {
        const char32_t* name;   // the edit window's, whose name is under the cursor; none: the session's empty line
        const char16_t *help, *stop;
        bool help_grayed, stop_grayed;
    } rows[] = {
        {nullptr, u"Help", u"Stop", true, true},
        {U"g", u"Help on g", u"Stop", false, true},   // only a function can have a stop
        {U"f", u"Help on f", u"Stop in f[1]", false, false},
    };
    for (const row& r : rows) {
        // Windows of the previous row are closed first, otherwise their name would still count as
        // the one under the cursor. A row without a name opens none and falls back to the
        // session's empty line.
        editor_close_all();
        if (r.name) editor_make_current(editor_open(r.name, std::char_traits<char32_t>::length(r.name), 1, 0, true, 0));
        drop();
        EXPECT_EQ(text(help), r.help) << (r.name ? "named" : "none");
        EXPECT_EQ(text(stop), r.stop) << (r.name ? "named" : "none");
        EXPECT_EQ(grayed(help), r.help_grayed) << int(&r - rows);
        EXPECT_EQ(grayed(stop), r.stop_grayed) << int(&r - rows);
    }
    // a caption that cannot be built stays as it is, grayed; one that names
    // the name twice is built within its room
    give(help, PX_CAPTION, gui_text_value(u"100%d"));
    // The edit window on f from the last row is still current, so each of the three %s becomes f.
    // As only the objects' captions change here, the drop has to rebuild the texts from them.
    give(stop, PX_CAPTION, gui_text_value(u"%s %s %s"));
    drop();
    EXPECT_EQ(text(help), u"100%d");
    EXPECT_TRUE(grayed(help));
    EXPECT_EQ(text(stop), u"f f f");
    EXPECT_FALSE(grayed(stop));
    editor_close_all();
}

TEST_F(SessionObjectMenu, PrintLoadSessionAndDebuggerItems) {
    int fns = bound_to(menu, u"Print &Functions", 16490);
    int obj = bound_to(menu, u"Print &Object", 16491);
    int load = bound_to(menu, u"Load Sess&ion...", 16397);
    int si = bound_to(menu, u"&SI Stack", 16495);
    int trace = bound_to(menu, u"&Trace", 16635);
    test_support::name_holding("g", test_support::vec(ET_INT32, {1, 2}));
    const char* printers = getenv("TAVREL_PRINTERS");
    // The value is copied because setenv and unsetenv may invalidate the pointer getenv returned.
    // Afterwards that pointer is only compared with null, to choose between setting the variable
    // and removing it.
    std::string saved_printers = printers ? printers : "";
    HWND saved_si = si_stack_window;
    marks_load();
    // Taken after marks_load, so the saved value is the loaded one and not whatever stood there
    // before.
    uint32_t saved_marks = marks_shown;
    struct row {
        const char* what;
        const char* printers;   // null: none
        const char32_t* name;
        HWND si;
        uint32_t marks;
        bool fns_grayed, obj_grayed, si_checked, trace_checked;
    } rows[] = {
        {"no printer, nothing named", nullptr, nullptr, 0, 0, true, true, false, false},
        {"a printer and a variable", "P1,LPT1:", U"g", HWND(1), MARK_TRACE, false, false, true, true},
        {"a name that names nothing", "P1,LPT1:", U"nothing", 0, MARK_STOP, false, true, false, false},
    };
    for (const row& r : rows) {
        if (r.printers) setenv("TAVREL_PRINTERS", r.printers, 1);
        else unsetenv("TAVREL_PRINTERS");
        editor_close_all();
        if (r.name) editor_make_current(editor_open(r.name, std::char_traits<char32_t>::length(r.name), 1, 0, true, 0));
        // HWND(1) in the table is no real window. The SI Stack item's check depends on the handle
        // being nonzero.
        si_stack_window = r.si;
        marks_shown = r.marks;
        drop();
        EXPECT_EQ(grayed(fns), r.fns_grayed) << r.what;
        EXPECT_EQ(grayed(obj), r.obj_grayed) << r.what;
        EXPECT_EQ(checked(si), r.si_checked) << r.what;
        EXPECT_EQ(checked(trace), r.trace_checked) << r.what;
        EXPECT_FALSE(grayed(load)) << r.what << ": nothing of the session is on the stack";
    }
    // Put back before TearDown destroys the windows, so that the made-up handle is gone by then.
    si_stack_window = saved_si;
    marks_shown = saved_marks;
    if (printers) setenv("TAVREL_PRINTERS", saved_printers.c_str(), 1);
    else unsetenv("TAVREL_PRINTERS");
    editor_close_all();
}

TEST_F(SessionObjectMenu, OpenWindowsListAndShortcutTexts) {
    auto saved_keys = shortcut_key_text;
    shortcut_key_text = [](int32_t code, char16_t* out, size_t size) -> size_t {
        const char16_t* k = code == -21 ? u"Shift+Del" : u"";
        size_t n = 0;
        for (; k[n] && n + 1 < size; n++) out[n] = k[n];
        out[n] = 0;
        return n;
    };
    int cut = made(GC_MENUITEM, menu, u"Cu&t", u"[Cut]");
    int close = bound_to(menu, u"C&lose All Windows", 16445);
    int own = made(GC_SEPARATOR, menu);
    HMENU m = popup();
    // Counted before the first drop. An added window list or a removed trailing separator would
    // both show as a different count.
    int count = GetMenuItemCount(m);
    // no window to list: the menu's own separator at its end stays (the
    // docked windows' list itself is the docking layer's to test)
    drop();
    ASSERT_EQ(GetMenuItemCount(m), count);
    EXPECT_EQ(GetMenuItemID(m, count - 1), unsigned(own));
    EXPECT_EQ(text(cut), u"Cu&t\tShift+Del");
    // The second drop meets a caption that already has its tab and key name. Appending again would
    // give "Cu&t", Shift+Del and then Shift+Del once more.
    drop();
    ASSERT_EQ(GetMenuItemCount(m), count);
    EXPECT_EQ(text(cut), u"Cu&t\tShift+Del") << "one key text however often";
    EXPECT_EQ(menu_find_command(m, 16445), unsigned(close));
    shortcut_key_text = saved_keys;
}

}  // namespace session_object_menu_states_test
