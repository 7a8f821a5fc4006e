// Objects bound to session commands: check states of Buttons, MenuItems and
// ToolButtons, menu entries found below an object, shortcut texts in
// captions, command names to codes and back, and the Session object's
// property-exposure setting.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>

#include "../../gui/bar_objects.h"
#include "../../gui/command_checks.h"
#include "../../gui/dialog_subclass.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/gui_session_ops.h"
#include "../../gui/menu_objects.h"
#include "../../gui/session_object.h"
#include "../../gui/window_classes.h"
#include "../../platform/comctl/bar_controls.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "../../session/command_table.h"
#include "../../session/session_commands.h"
#include "../../session/session_frame.h"
#include "../../session/session_menu.h"
#include "../../session/toolbar_states.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

namespace command_checks_test {

using window_test_support::give;
using window_test_support::window;

namespace {

// The codes the tests expect behind [LineNumbers], [Cut] and [WSLoad]. NamesGoToCodesAndBack ties
// them to the command table, so renumbering a command there means changing it here too. Of the
// three, only Cut has a shortcut key, which the caption tests rely on.
constexpr int LINE_NUMBERS = 16436, CUT = 16406, LOAD = 16386;

// An object made as ⎕WC makes it: record, properties, handlers, window, then
// the class's own part. style: a Button's Style, a ToolButton's kept one.
int made(int cls, int parent, const char16_t* caption = nullptr, const char16_t* style = nullptr,
         const char16_t* command = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    // A Button reads its style as an ordinary property, while any other class gets it in kept slot
    // 20, so a ToolButton's "Check" must go through gui_other_store.
    if (style && cls == GC_BUTTON) give(n, PX_STYLE, gui_text_value(style));
    else if (style) gui_other_store(n, 20, gui_text_value(style));
    // The handler list is stored before the window is made and the created hook runs. An object
    // made while its command is on can therefore show the check at once, and a MenuItem can get
    // its shortcut text.
    if (command) {
        temps_node list;
        // The list hangs on a temporaries node while the spec is parsed, because a compaction
        // moves pockets and updates the pointers in such nodes. The result is read back from
        // list.pocket for the same reason.
        temps_push(&list, pocket_alloc(ET_NESTED, 1, 0));
        pocket* spec = test_support::nest({gui_text_value(u"Select"), gui_text_value(command)});
        EXPECT_EQ(gui_parse_event_value(as_word(spec), &list), 0);
        test_support::release(spec);
        // The record gets a count of its own here; the node's count is dropped by release_slot
        // below.
        gui_store(n, REC_HANDLERS, add_ref(as_pocket(list.pocket)));
        temps_pop(&list);
        release_slot(&list.pocket);
    }
    gui_window_make(n);
    // Not every class has a hook, and a hook may have no created step, so both are tested before
    // the call.
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

// Shared by all tests and not reset by SetUp: a test that installs fake_state_of must set this
// before anything asks for a state. The code asked for is ignored, so every command appears to be
// in the same state.
int fake_state = -1;
int fake_state_of(int32_t) { return fake_state; }

struct CommandChecks : window_test_support::gui_test {
    // Copied when the fixture is constructed, before the install calls in SetUp, and put back in
    // TearDown so that a faked state function does not reach the next test.
    gui_session_operations saved = gui_session_ops;
    int form = 0, bar = 0, menu = 0;
    void SetUp() override {
        gui_test::SetUp();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        bar_objects_install();
        session_commands_install();
        command_checks_install();
        // The chain is object 1, Form, MenuBar, "&View" menu. Searches that start at the form have
        // to descend through all of it to reach an item.
        form = made(GC_FORM, 1, u"F");
        bar = made(GC_MENUBAR, form);
        menu = made(GC_MENU, bar, u"&View");
    }
    void TearDown() override {
        gui_session_ops = saved;
        gui_windows_reset();
    }
    HMENU popup() { return HMENU(gui_menu_handle(menu)); }
    // An object's number is also its menu item's id, so n serves directly for a lookup by command.
    // It must belong to this menu: Win32 answers -1 for an unknown id, and that value has the
    // MF_CHECKED bit set.
    bool item_checked(int n) { return GetMenuState(popup(), unsigned(n), MF_BYCOMMAND) & MF_CHECKED; }
    // Returns the text the menu really holds, including any tab and shortcut added to the caption.
    std::u16string item_text(int n) {
        char16_t t[128] = {};
        GetMenuStringW(popup(), unsigned(n), t, 127, MF_BYCOMMAND);
        return t;
    }
};

bool button_checked(int n) { return SendMessageW(window(n), BM_GETCHECK, 0, 0) == BST_CHECKED; }
// A ToolButton's check is held by the toolbar, so the question goes to the ToolControl's window
// with the button's object number as the id.
bool tool_checked(int tools, int n) { return SendMessageW(window(tools), TB_ISBUTTONCHECKED, WPARAM(n), 0) != 0; }

}  // namespace

// Three objects must follow the command. The other three must not: one Button lacks the Check
// style, one is bound to another command, and one MenuItem is bound to none.
TEST_F(CommandChecks, BoundButtonsMenuItemsAndToolButtonsTakeTheCommandsCheck) {
    int check = made(GC_BUTTON, form, u"Numbers", u"Check", u"[LineNumbers]");
    int push = made(GC_BUTTON, form, u"Push", nullptr, u"[LineNumbers]");
    int other = made(GC_BUTTON, form, u"Other", u"Check", u"[WSLoad]");
    int item = made(GC_MENUITEM, menu, u"&Line Numbers", nullptr, u"[LineNumbers]");
    int free_item = made(GC_MENUITEM, menu, u"&Free");
    int tools = made(BC_TOOLCONTROL, form);
    int tool = made(BC_TOOLBUTTON, tools, u"LN", u"Check", u"[LineNumbers]");
    // The sequence 1, 0, 1 covers switching on from the initial state, switching off, and
    // switching on again.
    for (int on : {1, 0, 1}) {
        session_set_command_check(LINE_NUMBERS, on);
        EXPECT_EQ(button_checked(check), on != 0);
        EXPECT_EQ(item_checked(item), on != 0);
        EXPECT_EQ(tool_checked(tools, tool), on != 0);
        EXPECT_FALSE(button_checked(push));
        EXPECT_FALSE(button_checked(other));
        EXPECT_FALSE(item_checked(free_item));
    }
    // the dialogs' hook reaches the same objects; an unknown state leaves them
    ASSERT_NE(dialog_command_check_hook, nullptr);
    dialog_command_check_hook(LINE_NUMBERS, 0);
    EXPECT_FALSE(item_checked(item));
    // The item is off at this point, so code that took -1 for "nonzero, therefore on" would fail
    // here.
    dialog_command_check_hook(LINE_NUMBERS, -1);
    EXPECT_FALSE(item_checked(item));
}

TEST_F(CommandChecks, SyncTakesTheSessionsStateAndNeedsTheCheckMark) {
    int check = made(GC_BUTTON, form, u"Numbers", u"Check", u"[LineNumbers]");
    int item = made(GC_MENUITEM, menu, u"&Line Numbers", nullptr, u"[LineNumbers]");
    int tools = made(BC_TOOLCONTROL, form);
    int marked = made(BC_TOOLBUTTON, tools, u"K", u"Check", u"[LineNumbers]");
    int plain = made(BC_TOOLBUTTON, tools, u"P", nullptr, u"[LineNumbers]");
    // Installed after the objects are made, so the checks seen below come from the sync calls and
    // not from creation.
    gui_session_ops.state = fake_state_of;
    fake_state = 1;
    // The result is 1 even for the ToolButton without the Check style, whose button nevertheless
    // stays unchecked.
    for (int n : {check, item, marked, plain}) EXPECT_EQ(object_sync_command_check(n), 1);
    EXPECT_TRUE(button_checked(check));
    EXPECT_TRUE(item_checked(item));
    EXPECT_TRUE(tool_checked(tools, marked));
    EXPECT_FALSE(tool_checked(tools, plain));
    // a state the session does not know leaves them as they are
    fake_state = -1;
    // The objects are on now, so this is the opposite case to the hook test: an unknown state must
    // not be taken for off either.
    for (int n : {check, item, marked}) object_sync_command_check(n);
    EXPECT_TRUE(button_checked(check));
    EXPECT_TRUE(item_checked(item));
    fake_state = 0;
    for (int n : {check, item, marked}) object_sync_command_check(n);
    EXPECT_FALSE(button_checked(check));
    EXPECT_FALSE(item_checked(item));
    EXPECT_FALSE(tool_checked(tools, marked));
    // a MenuItem made while the command is on shows it at once
    fake_state = 1;
    // From here on no sync is called; creation alone has to ask for the state and apply it.
    int later = made(GC_MENUITEM, menu, u"&Again", nullptr, u"[LineNumbers]");
    EXPECT_TRUE(item_checked(later));
    int later_tool = made(BC_TOOLBUTTON, tools, u"L", u"Check", u"[LineNumbers]");
    EXPECT_TRUE(tool_checked(tools, later_tool));
    int later_button = made(GC_BUTTON, form, u"B", u"Check", u"[LineNumbers]");
    EXPECT_TRUE(button_checked(later_button));
}

TEST_F(CommandChecks, MenuEntriesBelowAnObjectAreFoundByCommand) {
    int sub = made(GC_MENU, menu, u"&More");
    int cut = made(GC_MENUITEM, sub, u"Cu&t", nullptr, u"[Cut]");
    int numbers = made(GC_MENUITEM, menu, u"&Numbers", nullptr, u"[LineNumbers]");
    EXPECT_EQ(command_object_below(form, CUT), cut);
    EXPECT_EQ(command_object_below(menu, LINE_NUMBERS), numbers);
    // The search only goes down: the LineNumbers item sits in the parent menu, beside sub, and is
    // not found from sub.
    EXPECT_EQ(command_object_below(sub, LINE_NUMBERS), 0);
    EXPECT_EQ(command_object_below(cut, CUT), 0);   // itself is not below itself
    EXPECT_EQ(command_object_below(form, LOAD), 0);
    // These calls take the command's code, not the item's id, so 16436 has to be turned into the
    // MenuItem's object number before the menu can be changed.
    menu_check_command(menu, LINE_NUMBERS, 1);
    EXPECT_TRUE(item_checked(numbers));
    menu_check_command(menu, LINE_NUMBERS, 0);
    EXPECT_FALSE(item_checked(numbers));
    menu_enable_command(menu, LINE_NUMBERS, MF_GRAYED);
    EXPECT_TRUE(GetMenuState(popup(), unsigned(numbers), MF_BYCOMMAND) & MF_GRAYED);
    // MF_ENABLED is zero, so enabling has to clear the grey bit; merely adding the flag would
    // change nothing.
    menu_enable_command(menu, LINE_NUMBERS, MF_ENABLED);
    EXPECT_FALSE(GetMenuState(popup(), unsigned(numbers), MF_BYCOMMAND) & MF_GRAYED);
}

// A menu's item is found by its command, or by the number of the MenuItem
// object whose Select runs the command.
TEST_F(CommandChecks, MenuItemsAreFoundByTheCommandTheirObjectRuns) {
    int cut = made(GC_MENUITEM, menu, u"Cu&t", nullptr, u"[Cut]");
    int plain = made(GC_MENUITEM, menu, u"&Plain");
    // This item has no object behind it. Its id is the command code itself, so the lookup below
    // answers 16405, whereas Cut's lookup answers an object number.
    AppendMenuW(popup(), MF_STRING, 16405, u"&Redo");
    EXPECT_EQ(menu_find_command(popup(), CUT), unsigned(cut));
    EXPECT_EQ(menu_find_command(popup(), 16405), 16405u);
    EXPECT_EQ(menu_find_command(popup(), LOAD), 0u);
    EXPECT_EQ(menu_find_command(popup(), 16406 + plain), 0u);   // an unbound item runs no command
    // the session's command 16453 brings every bound object's check up to date
    int numbers = made(GC_MENUITEM, menu, u"&Numbers", nullptr, u"[LineNumbers]");
    gui_session_ops.state = fake_state_of;
    for (int state : {1, 0}) {
        fake_state = state;
        session_command(16453);
        EXPECT_EQ(item_checked(numbers), state == 1);
    }
}

TEST_F(CommandChecks, CaptionsCarryTheShortcutOnlyWhenTheCommandHasAKey) {
    int cut = made(GC_MENUITEM, menu, u"Cu&t", nullptr, u"[Cut]");
    int numbers = made(GC_MENUITEM, menu, u"&Numbers", nullptr, u"[LineNumbers]");
    int load = made(GC_MENUITEM, menu, u"&Load", nullptr, u"[WSLoad]");
    int plain = made(GC_MENUITEM, menu, u"&Plain");
    EXPECT_EQ(item_text(cut), u"Cu&t\tShift+Del");
    EXPECT_EQ(item_text(numbers), u"&Numbers");   // its key is "(None)": no tab
    EXPECT_EQ(item_text(load), u"&Load");
    EXPECT_EQ(item_text(plain), u"&Plain");
    // ⎕WG answers the caption given
    EXPECT_EQ(gui_menu_value(cut, PX_CAPTION), nullptr);
    EXPECT_EQ(std::u16string(command_shortcut_text(cut)), u"Shift+Del");
    EXPECT_EQ(command_shortcut_text(numbers), nullptr);
    EXPECT_EQ(command_shortcut_text(plain), nullptr);
    // the whole key text fits or none of it goes in
    char16_t caption[16] = u"Cu&t";
    // "Cu&t" is 4 characters, the tab 1 and "Shift+Del" 9, giving 14; with the terminator that is
    // 15, which fits in 16.
    EXPECT_EQ(menu_caption_with_shortcut(cut, caption, 16), 14u);
    EXPECT_EQ(std::u16string(caption), u"Cu&t\tShift+Del");
    char16_t small[10] = u"Cu&t";
    // The same 15 do not fit in 10, so the caption is left unchanged and its old length, 4, comes
    // back.
    EXPECT_EQ(menu_caption_with_shortcut(cut, small, 10), 4u);
    EXPECT_EQ(std::u16string(small), u"Cu&t");
}

TEST_F(CommandChecks, NamesGoToCodesAndBack) {
    // A name must match exactly: wrong case, a missing bracket, no brackets and empty text all
    // give 0.
    struct { const char16_t* name; int32_t code; } rows[] = {
        {u"[WSLoad]", LOAD}, {u"[LineNumbers]", LINE_NUMBERS}, {u"[Cut]", CUT},
        {u"[wsload]", 0}, {u"[WSLoad", 0}, {u"WSLoad", 0}, {u"", 0},
    };
    for (auto& r : rows) {
        pocket* v = gui_text_value(r.name);
        EXPECT_EQ(command_code_of_name(as_word(v)), r.code);
        test_support::release(v);
    }
    // The number is LOAD's own code, yet the answer is 0: only text is looked up, and a code is
    // not passed through.
    EXPECT_EQ(command_code_of_name(as_word(int_scalar_from_i64(16386))), 0);
    // every row of the table names its own code
    for (const session_command_entry* e = session_command_table; e->code; e++) {
        char16_t out[32];
        size_t n = command_name(e->code, out, 32);
        ASSERT_GT(n, 0u);
        EXPECT_EQ(std::u16string(out), std::u16string(e->name));
        pocket* v = gui_text_value(out);
        // The round trip also requires names to be unique. If two rows shared a name, the lookup
        // could return only one of their codes and the other row would fail.
        EXPECT_EQ(command_code_of_name(as_word(v)), e->code);
        test_support::release(v);
    }
    char16_t out[6];
    // Unlike a shortcut in a caption, a name is cut to fit: room for 6 takes 5 characters and the
    // terminator.
    EXPECT_EQ(command_name(LINE_NUMBERS, out, 6), 5u);
    EXPECT_EQ(std::u16string(out), u"[Line");
    EXPECT_EQ(command_name(12345, out, 6), 0u);
}

TEST(CommandTable, KeyNamesAndStates) {
    char16_t t[64];
    EXPECT_GT(key_name_text(-21, 3, t, 64), 0u);
    EXPECT_EQ(std::u16string(t), u"Shift+Del");
    key_name_text(-52, 3, t, 64);
    EXPECT_EQ(std::u16string(t), u"(None)");
    key_name_text(0, 3, t, 64);
    EXPECT_EQ(std::u16string(t), u"(None)");
    // A known command without a key still yields the 6 characters of "(None)", while an unknown
    // code yields 0, so a nonzero length does not mean there is a key.
    EXPECT_EQ(session_command_key_text(LOAD, t, 64), 6u);   // no key: "(None)"
    EXPECT_EQ(session_command_key_text(12345, t, 64), 0u);
    // A negative state means the command has no on/off state to report, the same kind of value
    // that leaves bound objects untouched.
    EXPECT_LT(session_command_state(LOAD), 0);
    // The real session state is read here, so either value is accepted.
    int s = session_command_state(LINE_NUMBERS);
    EXPECT_TRUE(s == 0 || s == 1);
}

TEST(SessionObjectExposure, PropertyExposeSEIsKeptAndTheFramesObjectShown) {
    test_support::fresh_workspace();
    create_session_space();
    platform_windows_reset();
    unregister_all_classes();
    ASSERT_EQ(register_session_classes(), 1);
    // Set before the window is created, since the Session object keeps the value it finds then.
    setenv("PropertyExposeSE", "1", 1);
    create_session_window(20, 60);
    ASSERT_NE(session_frame, 0u);
    expose_session_menu(false);
    int n = session_object_number();
    ASSERT_GT(n, 0);
    bool ok;
    EXPECT_EQ(gui_int_of(gui_other_value(n, OTHER_PROPERTY_EXPOSURE), &ok), 1);
    unsetenv("PropertyExposeSE");
    // With the variable gone the setting reads 0, although the object was given 1 earlier.
    EXPECT_EQ(property_expose_setting(), 0);
    // the object the frame carries is shown again
    ShowWindow(session_frame, SW_HIDE);
    // The frame was hidden just before, so its being visible afterwards is the work of this call.
    session_window_show_object();
    EXPECT_TRUE(IsWindowVisible(session_frame));
    // The frame goes before its classes, because Win32 refuses to unregister a class that still
    // has a window.
    session_frame_destroy();
    unregister_all_classes();
    platform_windows_reset();
}

}  // namespace command_checks_test
