// A RichEdit's protected text: what the user types over it is refused and
// raised as Protected with the range; other text takes the keys. SelText
// from APL selects in the control; PageWidth is its line width. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/event_viewer_feed.h"
#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_rich_protected_test {

using gui_script_support::object;

namespace {

// Protects cd, types x with the selection from a to b (0-origin), then the
// text and the Protected events queued.
std::string type_over(long a, long b) {
    HWND w = HWND(gui_window_handle(object(u"F.R")));
    if (!w) return "no control";
    SetFocus(w);
    // cd protected
    SendMessageW(w, EM_SETSEL, 2, 4);
    CHARFORMAT2W f{};
    f.cbSize = sizeof f;
    f.dwMask = CFM_PROTECTED;
    f.dwEffects = CFE_PROTECTED;
    SendMessageW(w, EM_SETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
    SendMessageW(w, EM_SETSEL, WPARAM(a), LPARAM(b));
    window_test_support::key(0x58, u'x');
    window_test_support::pump();
    char16_t t[64] = {};
    GetWindowTextW(w, t, 64);
    std::string out(t, t + std::char_traits<char16_t>::length(t));
    gui_queue_walk(
        [](int, int e, word m, int32_t, int, void* c) {
            if (e != 470) return;
            auto* s = static_cast<std::string*>(c);
            for (uint64_t i = 2; i < gui_count(m); i++) *s += " " + std::to_string(int(gui_num_at(gui_items(m)[i], 0)));
        },
        &out);
    return out;
}

}  // namespace

TEST(GuiRichProtected, TypingOverProtectedTextIsRefusedAndRaisesProtected) {
    struct row {
        long a, b;
        const char* want;
    } rows[] = {
        {2, 3, "abcdef 3 4"},   // inside the protected cd
        {1, 3, "abcdef 2 4"},   // reaching into it
        {3, 3, "abcdef 4 4"},   // between its two characters
        {5, 6, "abcdex"},       // outside: the key goes in
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.want);
        static long a, b;
        a = r.a, b = r.b;
        static const char32_t* const s[] = {U"'F'⎕WC'Form'",
                                            U"'F.R'⎕WC'RichEdit'('Text' 'abcdef')('Event' 'Protected' 1)",
                                            nullptr};
        EXPECT_EQ(gui_script_support::run(s, [] { return type_over(a, b); }), r.want);
    }
}

TEST(GuiRichProtected, SelTextFromAplSelectsWhatCharFormatThenFormats) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'", U"'F.R'⎕WC'RichEdit'('Text' 'abcdef')",
                                        U"'F.R'⎕WS'SelText'(3 5)", U"'F.R'⎕WS'CharFormat'(⊂⊂'Bold')", nullptr};
    std::string got = gui_script_support::run(s, [] {
        HWND w = HWND(gui_window_handle(object(u"F.R")));
        CHARRANGE r{0, 0};
        SendMessageW(w, EM_EXGETSEL, 0, LPARAM(&r));
        std::string out = std::to_string(r.cpMin) + "," + std::to_string(r.cpMax) + " ";
        for (long i = 0; i < 6; i++) {
            CHARRANGE one{i, i + 1};
            SendMessageW(w, EM_EXSETSEL, 0, LPARAM(&one));
            CHARFORMAT2W f{};
            f.cbSize = sizeof f;
            SendMessageW(w, EM_GETCHARFORMAT, SCF_SELECTION, LPARAM(&f));
            out += (f.dwEffects & CFE_BOLD) ? "B" : "-";
        }
        return out;
    });
    EXPECT_EQ(got, "2,4 --BB--");
}

TEST(GuiRichProtected, PageWidthIsTheControlsLineWidth) {
    static const char32_t* const s[] = {U"'F'⎕WC'Form'", U"'F.R'⎕WC'RichEdit'('PageWidth' 5000)",
                                        U"'F.S'⎕WC'RichEdit'", U"'F.S'⎕WS'PageWidth' 7200", nullptr};
    std::string got = gui_script_support::run(s, [] {
        return std::to_string(rich_edit_target_width(HWND(gui_window_handle(object(u"F.R"))))) + " " +
               std::to_string(rich_edit_target_width(HWND(gui_window_handle(object(u"F.S")))));
    });
    EXPECT_EQ(got, "5000 7200");
}

}  // namespace gui_rich_protected_test
