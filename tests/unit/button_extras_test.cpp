// A Button's window shows the shield of Elevated, and a command link its
// Note, when made and when the properties change.
#include <gtest/gtest.h>

#include <string>

#include "gui_script_support.h"

namespace button_extras_test {

namespace {

std::string seen(const char16_t* name) {
    HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
    if (!w) return "no window";
    char16_t note[64] = {};
    uint32_t room = 64;
    SendMessageW(w, BCM_GETNOTE, WPARAM(&room), LPARAM(note));
    std::u16string n(note);
    return std::string(button_shows_shield(w) ? "shield " : "plain ") + std::string(n.begin(), n.end());
}

TEST(ButtonExtras, ShieldAndCommandLinkNoteReachTheWindow) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.L'⎕WC'Button'('Style' 'CommandLink')('Elevated' 1)('Note' 'made with it')",
        U"'F.P'⎕WC'Button'('Elevated' 1)('Note' 'not a link')",
        U"'F.C'⎕WC'Button'('Style' 'CommandLink')",
        U"'F.C'⎕WS('Elevated' 1)('Note' 'set later')",
        U"'F.C'⎕WS'Elevated' 0",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        return seen(u"F.L") + "|" + seen(u"F.P") + "|" + seen(u"F.C");
    });
    EXPECT_EQ(got, "shield made with it|shield |plain set later");
}

}  // namespace

}  // namespace button_extras_test
