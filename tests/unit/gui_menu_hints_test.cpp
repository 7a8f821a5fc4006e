// Menu hints: as the user's selection moves over menu entries (WM_MENUSELECT
// reaching the form), each MenuItem's Hint shows in the object its form's
// HintObj names, and the hint goes when the selection has none or the menu closes.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/deferred_show.h"
#include "../../gui/gui_model.h"
#include "../../gui/menu_objects.h"
#include "../../platform/windows/controls.h"
#include "../../platform/windows/menu.h"
#include "elemread.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

void gui_install();

namespace gui_menu_hints_test {

namespace {

using gui_script_support::object;

// The Text of an object as the record holds it ("-" when none).
std::string text_of(const char16_t* name) {
    int n = object(name);
    if (!n || !gui_given(n, PX_TEXT)) return "-";
    word v = gui_value(n, REC_PROPS + PX_TEXT);
    std::string out;
    for (uint64_t i = 0; i < gui_count(v); i++) out += char(pocket_char(as_pocket(v), i));
    return out;
}

void select(unsigned id, unsigned flags, uintptr_t menu) {
    SendMessageW(HWND(gui_window_handle(object(u"F"))), WM_MENUSELECT, MAKEWPARAM(id, flags), LPARAM(menu));
}

}  // namespace

TEST(MenuHints, SelectedItemsShowTheirHintsInTheHintObject) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.SB'⎕WC'StatusBar'",
        U"'F.SB.H'⎕WC'StatusField'",
        U"'F'⎕WS'HintObj' 'F.SB.H'",
        U"'F.MB'⎕WC'MenuBar'",
        U"'F.MB.M'⎕WC'Menu' '&File'",
        U"'F.MB.M.O'⎕WC'MenuItem' '&Open' ('Hint' 'Opens a file')",
        U"'F.MB.M.Q'⎕WC'MenuItem' '&Quit' ('Hint' 'Ends it') ('Active' 0)",
        U"'F.MB.M.N'⎕WC'MenuItem' '&New'",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        uintptr_t file = gui_menu_handle(object(u"F.MB.M")), bar = gui_menu_handle(object(u"F.MB"));
        std::string out;
        select(unsigned(object(u"F.MB.M.O")), 0, file);
        out += text_of(u"F.SB.H") + "|";
        select(unsigned(object(u"F.MB.M.N")), 0, file);   // no Hint: the hint is empty
        out += text_of(u"F.SB.H") + "|";
        select(unsigned(object(u"F.MB.M.O")), 0, file);
        select(unsigned(object(u"F.MB.M.Q")), MF_GRAYED, file);   // disabled: cleared
        out += text_of(u"F.SB.H") + "|";
        select(unsigned(object(u"F.MB.M.O")), 0, file);
        select(0, MF_POPUP, bar);   // the File popup itself: a Menu has no Hint
        out += text_of(u"F.SB.H") + "|";
        select(unsigned(object(u"F.MB.M.O")), 0, file);
        select(0, 0xFFFF, 0);   // the menu closes
        out += text_of(u"F.SB.H");
        return out;
    });
    EXPECT_EQ(got, "Opens a file||||");
}

}  // namespace gui_menu_hints_test
