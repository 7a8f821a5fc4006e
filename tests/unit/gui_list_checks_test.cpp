// A ListView's check boxes ticked by the user with injected clicks and the
// space bar: the item states follow and Select tells APL the item and its
// new state, while APL's own SetItemState is not told back; F2 opens a
// label's editor only with EditLabels. Run as sessions.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/event_viewer_feed.h"
#include "../../platform/comctl/view_controls.h"
#include "gui_script_support.h"
#include "window_test_support.h"

namespace gui_list_checks_test {

using gui_script_support::object;

namespace {

// The queued messages of an event: their numbers after the object and event.
std::string queued(int event) {
    static int wanted;
    wanted = event;
    std::string out;
    gui_queue_walk(
        [](int, int e, word m, int32_t, int, void* c) {
            if (e != wanted) return;
            auto* s = static_cast<std::string*>(c);
            for (uint64_t i = 2; i < gui_count(m); i++) *s += std::to_string(int(gui_num_at(gui_items(m)[i], 0))) + " ";
            *s += "| ";
        },
        &out);
    return out;
}

int row_y(int i) { return HEADER_HEIGHT + i * LIST_ROW_HEIGHT + 4; }

void click(HWND w, int x, int y) {
    POINT p{x, y};
    ClientToScreen(w, &p);
    platform_inject_mouse(WM_LBUTTONDOWN, p.x, p.y, MK_LBUTTON);
    window_test_support::pump();
    platform_inject_mouse(WM_LBUTTONUP, p.x, p.y, 0);
    window_test_support::pump();
}

void key(int vk) {
    platform_inject_key(vk, true);
    platform_inject_key(vk, false);
    window_test_support::pump();
}

std::string checks(HWND w) {
    std::string out;
    for (int i = 0; i < 3; i++) out += ((SendMessageW(w, LVM_GETITEMSTATE, WPARAM(i), LVIS_STATEIMAGEMASK) >> 12) == 2) ? '1' : '0';
    return out;
}

const char32_t* const made[] = {
    U"'F'⎕WC'Form'('Coord' 'Pixel')('Size' 300 400)",
    U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,⊂'Name'))('Items'(,¨'abc'))"
    U"('CheckBoxes' 1)('Event' 'Select' 1)",
    nullptr};

}  // namespace

TEST(GuiListChecks, ClicksOnTheBoxAndSpaceToggleTheCheckAndRaiseSelect) {
    std::string got = gui_script_support::run(made, [] {
        HWND w = HWND(gui_window_handle(object(u"F.L")));
        std::string out = checks(w) + " ";
        // a click on row 2's box ticks it, a second clears it; one on the label changes no check
        click(w, 4, row_y(1));
        out += checks(w) + " ";
        click(w, 4, row_y(1));
        out += checks(w) + " ";
        click(w, 60, row_y(2));
        out += checks(w) + " ";
        // Space ticks the box of the row last clicked
        SetFocus(w);
        key(VK_SPACE);
        out += checks(w) + " ";
        return out + queued(30);
    });
    EXPECT_EQ(got, "000 010 000 000 001 2 1 | 2 0 | 3 1 | ");
}

TEST(GuiListChecks, SelectCountsItemsInIndexOriginAndSetItemStateIsNotToldBack) {
    const char32_t* const s[] = {made[0], made[1], U"⎕IO←0", U"r←2 ⎕NQ'F.L' 'SetItemState' 0 4096",
                                 U"r←r,2 ⎕NQ'F.L' 'GetItemState' 0", nullptr};
    std::string got = gui_script_support::run(s, [] {
        HWND w = HWND(gui_window_handle(object(u"F.L")));
        std::string out = checks(w) + " " + queued(30);
        click(w, 4, row_y(2));
        return out + "/ " + checks(w) + " " + queued(30);
    });
    EXPECT_EQ(got, "100 / 101 2 1 | ");
}

TEST(GuiListChecks, F2OpensALabelOnlyWithEditLabels) {
    const struct {
        const char32_t* make;
        bool editing;
    } rows[] = {
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,⊂'Name'))('Items'(,¨'abc'))",
         false},
        {U"'F.L'⎕WC'ListView'('Posn' 0 0)('Size' 200 380)('View' 'Report')('ColTitles'(,⊂'Name'))('Items'(,¨'abc'))"
         U"('EditLabels' 1)",
         true},
    };
    for (const auto& r : rows) {
        const char32_t* const s[] = {made[0], r.make, nullptr};
        std::string got = gui_script_support::run(s, [] {
            HWND w = HWND(gui_window_handle(object(u"F.L")));
            click(w, 60, row_y(0));
            SetFocus(w);
            key(VK_F2);
            return std::to_string(SendMessageW(w, LVM_GETEDITCONTROL, 0, 0) != 0);
        });
        EXPECT_EQ(got, r.editing ? "1" : "0") << r.editing;
    }
}

}  // namespace gui_list_checks_test
