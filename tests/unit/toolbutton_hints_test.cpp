// Tool button hints: as the mouse moves over a ToolControl's buttons, each
// ToolButton's Hint shows in the object its form's HintObj names, and the
// hint goes when the mouse leaves the buttons.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/gui_model.h"
#include "../../platform/comctl/bar_controls.h"
#include "elemread.h"
#include "gui_script_support.h"

namespace toolbutton_hints_test {

namespace {

using gui_script_support::object;

std::string text_of(const char16_t* name) {
    int n = object(name);
    if (!n || !gui_given(n, PX_TEXT)) return "-";
    word v = gui_value(n, REC_PROPS + PX_TEXT);
    std::string out;
    for (uint64_t i = 0; i < gui_count(v); i++) out += char(pocket_char(as_pocket(v), i));
    return out;
}

// The mouse over the middle of a button, or over no button.
void hover(const char16_t* button) {
    HWND bar = HWND(gui_window_handle(object(u"F.T")));
    int x = 1000, y = 1000;
    if (button) {
        RECT r{};
        int id = object(button);
        int i = int(SendMessageW(bar, TB_COMMANDTOINDEX, WPARAM(id), 0));
        SendMessageW(bar, TB_GETITEMRECT, WPARAM(i), LPARAM(&r));
        x = (r.left + r.right) / 2, y = (r.top + r.bottom) / 2;
    }
    SendMessageW(bar, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
}

}  // namespace

TEST(ToolButtonHints, TheHintFollowsTheMouseOverTheButtons) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.SB'⎕WC'StatusBar'",
        U"'F.SB.H'⎕WC'StatusField'",
        U"'F'⎕WS'HintObj' 'F.SB.H'",
        U"'F.T'⎕WC'ToolControl'",
        U"'F.T.A'⎕WC'ToolButton' 'Add' ('Hint' 'Adds one')",
        U"'F.T.B'⎕WC'ToolButton' 'Bin' ('Hint' 'Throws it away')",
        U"'F.T.C'⎕WC'ToolButton' 'Cut'",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string out;
        hover(u"F.T.A");
        out += text_of(u"F.SB.H") + "|";
        hover(u"F.T.B");
        out += text_of(u"F.SB.H") + "|";
        hover(u"F.T.C");   // no Hint: the hint is empty
        out += text_of(u"F.SB.H") + "|";
        hover(u"F.T.A");
        hover(nullptr);   // off the buttons: cleared
        out += text_of(u"F.SB.H");
        return out;
    });
    EXPECT_EQ(got, "Adds one|Throws it away||");
}

}  // namespace toolbutton_hints_test
