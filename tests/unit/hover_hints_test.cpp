// Hints on hover: the mouse entering an object shows its Hint in the object
// its HintObj names, and leaving it clears the hint. Run as a session; the
// mouse injected and the hint object's caption read from its window.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/gui_model.h"
#include "../../gui/object_hints.h"
#include "host.h"
#include "test_support.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace hover_hints_test {

namespace {

using gui_script_support::object;

void move_to(const char16_t* name, int x, int y) {
    POINT p{x, y};
    ClientToScreen(HWND(gui_window_handle(object(name))), &p);
    platform_inject_mouse(WM_MOUSEMOVE, p.x, p.y, 0);
    window_test_support::pump();
}

// The label's Caption as its record holds it.
std::string hint_shown() {
    int n = object(u"F.H");
    if (!n) return "no label";
    word v = gui_value(n, REC_PROPS + PX_CAPTION);
    if (!v || !gui_is_text(v)) return "";
    char32_t t[64];
    uint64_t k = gui_text(v, t, 64);
    return std::string(t, t + k);
}

// The hint label's text after each move: onto the button, onto the form, onto the other button.
std::string walk() {
    std::string out;
    move_to(u"F", 200, 200);
    move_to(u"F.B", 5, 5);
    out += "[" + hint_shown() + "]";
    move_to(u"F", 200, 200);
    out += "[" + hint_shown() + "]";
    move_to(u"F.C", 5, 5);
    out += "[" + hint_shown() + "]";
    return out;
}

}  // namespace

TEST(HoverHints, EnteringShowsTheHintInTheHintObjectAndLeavingClearsIt) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Size' 300 400)('Coord' 'Pixel')",
        U"'F.H'⎕WC'Label'('Posn' 250 0)('Size' 20 300)('Caption' 'ready')",
        U"'F.B'⎕WC'Button' 'Go'('Posn' 10 10)('Size' 24 80)('Hint' 'Starts it')('HintObj' 'F.H')",
        // no HintObj of its own: the Form's is the nearest
        U"'F.C'⎕WC'Button' 'Stop'('Posn' 10 100)('Size' 24 80)('Hint' 'Stops it')",
        U"'F'⎕WS'HintObj' 'F.H'",
        nullptr};
    EXPECT_EQ(gui_script_support::run(s, walk), "[Starts it][][Stops it]");
}

TEST(HoverHints, WithoutAHintObjectNothingIsWritten) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'('Size' 300 400)('Coord' 'Pixel')",
        U"'F.H'⎕WC'Label'('Posn' 250 0)('Size' 20 300)('Caption' 'ready')",
        U"'F.B'⎕WC'Button' 'Go'('Posn' 10 10)('Size' 24 80)('Hint' 'Starts it')",
        U"'F.C'⎕WC'Button' 'Stop'('Posn' 10 100)('Size' 24 80)",
        nullptr};
    EXPECT_EQ(gui_script_support::run(s, walk), "[ready][ready][ready]");
}

}  // namespace hover_hints_test
