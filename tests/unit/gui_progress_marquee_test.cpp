// A ProgressBar's Interval runs its marquee at that pace, and a negative
// one stops it, given at ⎕WC or by ⎕WS. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/comctl/lists_bars.h"
#include "gui_script_support.h"

namespace gui_progress_marquee_test {

using gui_script_support::object;

TEST(GuiProgressMarquee, IntervalStartsAndStopsTheMarquee) {
    static const char32_t* const s[] = {
        U"'F'⎕WC'Form'", U"'F.P'⎕WC'ProgressBar'('Style' 'Marquee')('Interval' 30)",
        U"'F.Q'⎕WC'ProgressBar'('Style' 'Marquee')('Interval' 30)", U"'F.Q'⎕WS'Interval' ¯1",
        U"'F.R'⎕WC'ProgressBar'", U"'F.R'⎕WS'Interval' 0", nullptr};
    std::string got = gui_script_support::run(s, [] {
        std::string out;
        for (const char16_t* name : {u"F.P", u"F.Q", u"F.R"})
            out += std::to_string(progress_marquee_interval(HWND(gui_window_handle(object(name))))) + " ";
        return out;
    });
    EXPECT_EQ(got, "30 -1 0 ");
}

}  // namespace gui_progress_marquee_test
