// The Session object's own menu: before one of its menus drops down, the
// MenuItems bound to session commands take the commands' states (grayed,
// enabled, checked), the others keep the state their object holds, and a
// menu of another form is left alone.
#include <gtest/gtest.h>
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
#include "../../session/edit_buffer.h"
#include "../../session/editor.h"
#include "../../session/session_commands.h"
#include "../../session/session_frame.h"
#include "../../session/session_menu.h"
#include "../../session/syntax_check.h"
#include "sessfile.h"
#include "test_support.h"
#include "window_test_support.h"

namespace session_object_menu_states_test {

using window_test_support::give;

namespace {

// An object made as ⎕WC makes it, its Select bound to the command's name.
int made(int cls, int parent, const char16_t* caption = nullptr, const char16_t* command = nullptr) {
    int n = gui_new_record(cls, parent, nullptr);
    if (caption) give(n, PX_CAPTION, gui_text_value(caption));
    if (command) {
        temps_node list;
        temps_push(&list, pocket_alloc(ET_NESTED, 1, 0));
        pocket* spec = test_support::nest({gui_text_value(u"Select"), gui_text_value(command)});
        EXPECT_EQ(gui_parse_event_value(as_word(spec), &list), 0);
        test_support::release(spec);
        gui_store(n, REC_HANDLERS, add_ref(as_pocket(list.pocket)));
        temps_pop(&list);
        release_slot(&list.pocket);
    }
    gui_window_make(n);
    if (const gui_class_hook* h = gui_class_hook_of(cls); h && h->created) h->created(n);
    return n;
}

struct SessionObjectMenu : ::testing::Test {
    gui_session_operations saved = gui_session_ops;
    int se = 0, bar = 0, menu = 0;
    void SetUp() override {
        test_support::fresh_workspace();
        session_holder_reset();   // ⎕SE's namespace
        platform_windows_reset();
        unregister_all_classes();
        gui_windows_reset();
        gui_menus_reset();
        menus_reset();
        gui_menus_install();
        bar_objects_install();
        session_commands_install();
        command_checks_install();
        gui_table_check();
        ASSERT_EQ(register_session_classes(), 1);
        create_session_window(20, 60);
        ASSERT_NE(session_frame, 0u);
        expose_session_menu(false);
        se = session_object_number();
        ASSERT_GT(se, 0);
        bar = made(GC_MENUBAR, se);
        menu = made(GC_MENU, bar, u"&Tools");
    }
    void TearDown() override {
        gui_session_ops = saved;
        session_frame_destroy();
        gui_windows_reset();
        unregister_all_classes();
        platform_windows_reset();
    }
    HMENU popup() const { return HMENU(gui_menu_handle(menu)); }
    unsigned state(int item) const { return GetMenuState(popup(), unsigned(item), MF_BYCOMMAND); }
    bool grayed(int item) const { return state(item) & MF_GRAYED; }
    bool checked(int item) const { return state(item) & MF_CHECKED; }
    void drop() const { SendMessageW(session_frame, WM_INITMENUPOPUP, WPARAM(popup()), 0); }
};

}  // namespace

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
    drop();
    EXPECT_FALSE(grayed(off)) << "Exit is always offered";
    EXPECT_FALSE(grayed(cut));
    EXPECT_TRUE(grayed(clear)) << "its object keeps it grayed";
    EXPECT_TRUE(grayed(plain));
    EXPECT_TRUE(grayed(del)) << "no name under the cursor";
    EXPECT_FALSE(grayed(numbers));
    // the object's own state comes back when it changes
    give(clear, PX_ACTIVE, int_scalar_from_i64(1));
    drop();
    EXPECT_FALSE(grayed(clear));

    // the check follows the session's line numbers each time the menu drops,
    // whatever the item showed before
    edit_window session_kind;
    session_kind.text.kind = EK_SESSION;
    bool start = (editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1;
    for (int round = 0; round < 3; round++) {
        bool on = (editor_column_mask(EK_SESSION) >> COLUMN_LINE_NUMBERS) & 1;
        ASSERT_EQ(on, round % 2 ? !start : start);
        CheckMenuItem(popup(), unsigned(numbers), MF_BYCOMMAND | (on ? MF_UNCHECKED : MF_CHECKED));
        drop();
        EXPECT_EQ(checked(numbers), on) << round;
        editor_toggle_column(&session_kind, COLUMN_LINE_NUMBERS, -1);
    }
    editor_toggle_column(&session_kind, COLUMN_LINE_NUMBERS, start);
}

TEST_F(SessionObjectMenu, AFormsOwnMenuIsLeftAlone) {
    int numbers = made(GC_MENUITEM, menu, u"&Numbers", u"[LineNumbers]");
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
    EXPECT_FALSE(session_object_menu_states(other));
    EXPECT_TRUE(GetMenuState(other, unsigned(fitem), MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(session_object_menu_states(popup()));
    EXPECT_EQ(state(numbers), before);
}

}  // namespace session_object_menu_states_test
