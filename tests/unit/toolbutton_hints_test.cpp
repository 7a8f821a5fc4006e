// Tool button hints: as the mouse moves over a ToolControl's buttons, each
// ToolButton's Hint shows in the object its form's HintObj names, and the
// hint goes when the mouse leaves the buttons. And the image a tool button or
// a cool band shows by its ImageIndex, none again for an empty one.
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

namespace {

int button_image(const char16_t* name) {
    int n = object(name);
    HWND bar = n ? HWND(gui_window_handle(gui_parent_of(n))) : 0;
    TBBUTTONINFOW info{};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    if (!bar || SendMessageW(bar, TB_GETBUTTONINFOW, WPARAM(n), LPARAM(&info)) < 0) return -99;
    return info.iImage;
}

int band_image(const char16_t* name) {
    int n = object(name);
    HWND bar = n ? HWND(gui_window_handle(gui_parent_of(n))) : 0;
    int i = bar ? int(SendMessageW(bar, RB_IDTOINDEX, WPARAM(n), 0)) : -1;
    REBARBANDINFOW b{};
    b.cbSize = REBARBANDINFOW_V6_SIZE;
    b.fMask = RBBIM_IMAGE;
    if (i < 0 || !SendMessageW(bar, RB_GETBANDINFOW, WPARAM(i), LPARAM(&b))) return -99;
    return b.iImage;
}

}  // namespace

TEST(BarImageIndex, AnEmptyImageIndexShowsNoImageAgain) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form' ⋄ 'F.T'⎕WC'ToolControl' ⋄ 'F.C'⎕WC'CoolBar'",
        U"'F.T.A'⎕WC'ToolButton' 'a' ⋄ 'F.T.B'⎕WC'ToolButton' 'b' ⋄ 'F.T.C'⎕WC'ToolButton' 'c' ⋄ 'F.T.D'⎕WC'ToolButton' 'd'",
        U"'F.C.A'⎕WC'CoolBand' ⋄ 'F.C.B'⎕WC'CoolBand' ⋄ 'F.C.C'⎕WC'CoolBand' ⋄ 'F.C.D'⎕WC'CoolBand'",
        U"F.T.(A B C).ImageIndex←2 ⋄ F.C.(A B C).ImageIndex←2",
        // back to none: as an unset one reads, and as ⍬; C keeps its image, D never had one
        U"F.T.A.ImageIndex←F.T.D.ImageIndex ⋄ F.T.B.ImageIndex←⍬ ⋄ F.T.C.ImageIndex←3",
        U"F.C.A.ImageIndex←F.C.D.ImageIndex ⋄ F.C.B.ImageIndex←⍬ ⋄ F.C.C.ImageIndex←3",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string out;
        for (const char16_t* b : {u"F.T.A", u"F.T.B", u"F.T.C", u"F.T.D"}) out += std::to_string(button_image(b)) + " ";
        out += "|";
        for (const char16_t* b : {u"F.C.A", u"F.C.B", u"F.C.C", u"F.C.D"}) out += " " + std::to_string(band_image(b));
        return out;
    });
    // ImageIndex is given in ⎕IO (1 here): 3 is the third image, 2 from 0
    EXPECT_EQ(got, "-1 -1 2 -1 | -1 -1 2 -1");
}

}  // namespace toolbutton_hints_test
