// I-beam 10001 with a themed file box offered: what the box is given (the
// monadic flag, the name in a buffer of 260 units, no owner) and the answer
// made of its number and the name it left.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/select_file_ibeam.h"
#include "gui_script_support.h"

namespace select_file_ibeam_test {

namespace {

std::string calls;   // in the child: what each call of the box was given

long box(int monadic, int flags, char16_t* name, int units, int owner) {
    std::u16string given(name);
    calls += std::to_string(monadic) + "," + std::to_string(flags) + "," + std::string(given.begin(), given.end()) +
             "," + std::to_string(units) + "," + std::to_string(owner) + ";";
    if (given == u"C:\\in.txt") {
        const char16_t chosen[] = u"D:\\picked.txt";
        std::char_traits<char16_t>::copy(name, chosen, sizeof chosen / 2);
        return 7;
    }
    name[0] = 0;   // cancelled: nothing left in the buffer
    return 3;
}

std::string caption() {
    HWND w = HWND(gui_window_handle(gui_script_support::object(u"F")));
    char16_t t[256] = {};
    GetWindowTextW(w, t, 256);
    std::u16string s(t);
    return calls + "|" + std::string(s.begin(), s.end());
}

TEST(SelectFileIBeam, TheBoxGetsTheNameAndItsAnswerComesBack) {
    static const char32_t* const s[] = {
        U"R←10001⌶'C:\\in.txt'",
        U"L←'x'(10001⌶)'gone'",
        U"'F'⎕WC'Form'('Caption'((⍕⊃R),':',(2⊃R),':',(⍕⊃L),':',⍕⍴2⊃L))",
        nullptr};
    std::string got = gui_script_support::run(s, caption, false, [] { themed_select_file = box; });
    EXPECT_EQ(got, "1,0,C:\\in.txt,260,0;0,0,gone,260,0;|7:D:\\picked.txt:3:0");
}

}  // namespace

}  // namespace select_file_ibeam_test
