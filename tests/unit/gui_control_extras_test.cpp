// Control extras given at ⎕WC or by ⎕WS: a ProgressBar's Interval runs its
// marquee at that pace (a negative one stops it); a List's ColumnWidth
// sizes its columns; the style properties of trees and list views restyle
// their windows. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/comctl/lists_bars.h"
#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"

namespace gui_control_extras_test {

using gui_script_support::object;

TEST(GuiControlExtras, IntervalStartsAndStopsTheMarquee) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'", U"'F.P'⎕WC'ProgressBar'('ProgressStyle' 'Marquee')('Interval' 30)",
        U"'F.Q'⎕WC'ProgressBar'('ProgressStyle' 'Marquee')('Interval' 30)", U"'F.Q'⎕WS'Interval' ¯1",
        U"'F.R'⎕WC'ProgressBar'", U"'F.R'⎕WS'Interval' 0", nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string out;
        for (const char16_t* name : {u"F.P", u"F.Q", u"F.R"})
            out += std::to_string(progress_marquee_interval(HWND(gui_window_handle(object(name))))) + " ";
        return out;
    });
    EXPECT_EQ(got, "30 -1 0 ");
}

TEST(GuiControlExtras, ColumnWidthSizesAListsColumns) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'", U"'F.L'⎕WC'List'(,¨'abcdef')('MultiColumn' 1)('ColumnWidth' 40)",
        U"'F.M'⎕WC'List'(,¨'abcdef')('MultiColumn' 1)", U"'F.M'⎕WS'ColumnWidth' 65", nullptr};
    std::string got = gui_script_support::run(s, [] {
        return std::to_string(listbox_column_width(HWND(gui_window_handle(object(u"F.L"))))) + " " +
               std::to_string(listbox_column_width(HWND(gui_window_handle(object(u"F.M")))));
    });
    EXPECT_EQ(got, "40 65");
}

TEST(GuiControlExtras, TreeAndListStylePropertiesSetLaterRestyleTheWindow) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'", U"'F.T'⎕WC'TreeView'('Items'(,¨'ab'))", U"'F.T'⎕WS('HasLines' 2)('HasButtons' 1)",
        U"'F.U'⎕WC'TreeView'('Items'(,¨'ab'))('HasLines' 1)('HasButtons' 1)", U"'F.U'⎕WS'HasLines' 0",
        U"'F.L'⎕WC'ListView'('Header' 0)", U"'F.L'⎕WS('AutoArrange' 1)('Wrap' 0)",
        U"'F.M'⎕WC'ListView'", U"'F.M'⎕WS'Header' 0", nullptr};
    std::string got = gui_script_support::run(s, [] {
        auto style = [](const char16_t* name) { return uint32_t(GetWindowLongPtrW(HWND(gui_window_handle(object(name))), GWL_STYLE)); };
        // a Header given later is refused and leaves the header shown
        uint32_t t = style(u"F.T"), u = style(u"F.U"), l = style(u"F.L"), m = style(u"F.M");
        return std::to_string((t & TVS_HASLINES) && (t & TVS_LINESATROOT) && (t & TVS_HASBUTTONS)) +
               std::to_string(!(u & (TVS_HASLINES | TVS_LINESATROOT)) && (u & TVS_HASBUTTONS)) +
               std::to_string((l & LVS_AUTOARRANGE) && (l & LVS_NOCOLUMNHEADER) && (l & LVS_NOLABELWRAP)) +
               std::to_string(!(m & LVS_NOCOLUMNHEADER));
    });
    EXPECT_EQ(got, "1111");
}

}  // namespace gui_control_extras_test
