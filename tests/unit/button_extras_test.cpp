// A Button's window shows the shield of Elevated, and a command link its
// Note, when made and when the properties change; a DefPush Button and a
// Static take the window look of their Style.
#include <gtest/gtest.h>

#include <string>

#include "gui_script_support.h"

namespace button_extras_test {

namespace {

// Puts the two looks into one string, so that a single comparison covers the shield and the note.
// A note is narrowed unit by unit, which holds only for ASCII text such as the scripts use.
std::string seen(const char16_t* name) {
    HWND w = HWND(gui_window_handle(gui_script_support::object(name)));
    if (!w) return "no window";
    char16_t note[64] = {};
    // BCM_GETNOTE takes the room in characters through WPARAM. A button that is no command link
    // leaves the zeroed buffer empty, so F.P reads "shield " with nothing after it.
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
    // F.C ends plain because its last ⎕WS puts Elevated back to 0, while the note set in the step
    // before must survive that change.
    EXPECT_EQ(got, "shield made with it|shield |plain set later");
}

TEST(ButtonExtras, DefPushAndStaticStylesGiveTheirWindowLooks) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'",
        U"'F.D'⎕WC'Button'('Style' 'DefPush')",
        U"'F.P'⎕WC'Button'",
        U"'F.E'⎕WC'Button'('Style' 'Push')",
        U"'F.E'⎕WS'Style' 'defpush'",
        U"'F.S'⎕WC'Static'",
        U"'F.G'⎕WC'Static'('Style' 'GreyFrame')",
        U"'F.W'⎕WC'Static'('Style' 'WhiteBox')",
        U"'F.B'⎕WC'Static'('Style' 'GrayBox')",
        nullptr};
    std::string got = gui_script_support::run(s, [] {
        auto style = [](const char16_t* name) {
            return uint32_t(GetWindowLongPtrW(HWND(gui_window_handle(gui_script_support::object(name))), GWL_STYLE));
        };
        std::string out;
        // The mask leaves just the button type, so other window style bits cannot disturb the
        // comparison. F.E starts as Push and must follow the later 'defpush', written in lower
        // case.
        for (const char16_t* b : {u"F.D", u"F.P", u"F.E"}) out += std::to_string(style(b) & BS_TYPEMASK) + " ";
        for (const char16_t* t : {u"F.S", u"F.G", u"F.W", u"F.B"}) out += std::to_string(style(t) & SS_TYPEMASK) + " ";
        return out;
    });
    // The numbers come in the order of the two loops, each followed by a space. F.S, which names
    // no Style, is expected to look like a black frame.
    EXPECT_EQ(got, std::to_string(BS_DEFPUSHBUTTON) + " " + std::to_string(BS_PUSHBUTTON) + " " +
                       std::to_string(BS_DEFPUSHBUTTON) + " " + std::to_string(SS_BLACKFRAME) + " " +
                       std::to_string(SS_GRAYFRAME) + " " + std::to_string(SS_WHITERECT) + " " +
                       std::to_string(SS_GRAYRECT) + " ");
}

}  // namespace

}  // namespace button_extras_test
