// The Spinner driven by injected arrow presses: Spin with the new value and
// the change, wrapping or held at the limits, a handler that takes Spin
// holding the value, Items shown by position, a minimum above the maximum,
// and the up-down's acceleration table.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/lists_bars.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

namespace gui_spinner_test {

using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;
using window_test_support::window_text;

namespace {

// One Spin as capture saw it: the proposed value, then the signed change.
struct spin_event {
    double value, increment;
};
std::vector<spin_event> spins;
int answer = 0;   // the action a Spin handler answers with
int bad_values = 0, key_presses = 0;

// Stands in for the session's handler through gui_raise_event. A 420 is recorded only when it
// carries exactly two reals. Just that event gets the configurable answer; the others return 0 and
// so keep their default processing.
int capture(const gui_raised_event& e) {
    if (e.event == 420 && e.real_count == 2) spins.push_back({e.reals[0], e.reals[1]});
    if (e.event == 180) bad_values++;
    if (e.event == 22) key_presses++;
    return e.event == 420 ? answer : 0;
}

pocket* numbers(std::initializer_list<double> v) {
    pocket* p = pocket_alloc(ET_FLOAT64, 1, v.size());
    double* d = static_cast<double*>(pocket_data(p));
    for (double x : v) *d++ = x;
    return p;
}

// Routes raised events into the file's globals for each test. Those globals outlive a test, so
// SetUp clears them before the form is made.
struct GuiSpinner : window_test_support::gui_test {
    int form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        more_controls_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        answer = 0;
        bad_values = key_presses = 0;
        spins.clear();
        form = pixel_object(GC_FORM, 1, 0, 0, 200, 300);
    }
    void TearDown() override {
        // The windows go while capture is still installed; the saved handler returns only after
        // that.
        gui_windows_reset();
        gui_raise_event = saved;
    }
    // A Spinner with the given limits, value and wrap.
    int spinner(double lo, double hi, double value, bool wrap) {
        // Limits (136), value (130) and wrap (135) are stored before gui_window_make, so the
        // window is built from them.
        int n = gui_new_record(MC_SPINNER, form, nullptr);
        gui_other_store(n, 136, numbers({lo, hi}));
        gui_other_store(n, 130, numbers({value}));
        gui_other_store(n, 135, int_scalar_from_i64(wrap ? 1 : 0));   // said either way: a Spinner wraps unless told not to
        window_test_support::give(n, PX_COORD, gui_text_value(u"Pixel"));
        window_test_support::give(n, PX_POSN, window_test_support::pair(10, 10));
        window_test_support::give(n, PX_SIZE, window_test_support::pair(24, 80));
        gui_window_make(n);
        return n;
    }
    // The edit is the first child of the Spinner's window, and the up-down follows it as a
    // sibling.
    HWND edit_of(int n) { return GetWindow(window(n), GW_CHILD); }
    // An injected key goes to the window with the focus, so the focus change is pumped through
    // first.
    void press(int n, int vk) {
        SetFocus(edit_of(n));
        pump();
        window_test_support::key(vk);
    }
};

TEST_F(GuiSpinner, ArrowsWrapAtTheEndsOrStopThere) {
    struct row {
        bool wrap;
        double value;
        int vk;
        double expect;
    };
    const row rows[] = {
        {true, 10, VK_UP, 0},     // past the maximum to the minimum
        {true, 0, VK_DOWN, 10},   // and back
        {false, 10, VK_UP, 10},   // held, and still reported
        {false, 0, VK_DOWN, 0},
        {false, 4, VK_UP, 5},
        {false, 4, VK_DOWN, 3},
    };
    for (const row& r : rows) {
        spins.clear();
        int n = spinner(0, 10, r.value, r.wrap);
        press(n, r.vk);
        // Exactly one Spin per press, even at a limit: without wrap, 10 and VK_UP still reports
        // 10.
        ASSERT_EQ(spins.size(), 1u) << r.value;
        EXPECT_EQ(spins[0].value, r.expect) << r.value;
        // The increment is the direction of the press, not the difference in value: wrapping from
        // 10 to 0 reports 1, not -10.
        EXPECT_EQ(spins[0].increment, r.vk == VK_UP ? 1 : -1);
        EXPECT_EQ(get_spinner_limits(n).value, r.expect);
        std::u16string shown = window_text(edit_of(n));
        std::string digits(shown.begin(), shown.end());
        EXPECT_EQ(digits, std::to_string(int(r.expect)));
        gui_drop_record(n);
    }
}

TEST_F(GuiSpinner, AHandlerThatTakesSpinHoldsTheValue) {
    // A nonzero answer means the handler took the event: Spin proposes 5, yet the stored value
    // stays 4.
    answer = 1;
    int n = spinner(0, 10, 4, false);
    press(n, VK_UP);
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(spins[0].value, 5);
    EXPECT_EQ(get_spinner_limits(n).value, 4) << "the default processing applies it";
    // the default processing applies the message's value, clamped
    temps_node m;
    temps_push(&m, pocket_alloc(ET_NESTED, 1, 4));
    // Each slot gets its own reference to the shared zero, so the pocket holds valid items before
    // the next allocation.
    for (int i = 0; i < 4; i++) gui_items(m.pocket)[i] = as_word(add_ref(shared_zero()));
    pocket* v = int_scalar_from_i64(42);
    // Item 2 of the message carries the new value. The zero's reference is given up before the
    // slot is overwritten.
    release_slot(&gui_items(m.pocket)[2]);
    gui_items(m.pocket)[2] = as_word(v);
    int handled = 0;
    spinner_method(n, 420, m.pocket, &handled);
    temps_pop(&m);
    release_slot(&m.pocket);
    EXPECT_EQ(handled, 1);
    // 42 lies outside 0 to 10, so the maximum is stored.
    EXPECT_EQ(get_spinner_limits(n).value, 10);
}

// No limits are stored here: three Items give the range 1 to 3, and the value 2 picks the second
// one, counting from 1.
TEST_F(GuiSpinner, ItemsShowByPositionAndSetTheLimits) {
    int n = gui_new_record(MC_SPINNER, form, nullptr);
    temps_node items;
    temps_push(&items, pocket_alloc(ET_NESTED, 1, 3));
    const char16_t* names[3] = {u"red", u"green", u"blue"};
    for (int i = 0; i < 3; i++) gui_items(items.pocket)[i] = as_word(add_ref(shared_zero()));
    for (int i = 0; i < 3; i++) {
        // The text is allocated while the slot still holds its zero, so no slot is ever empty
        // during an allocation.
        pocket* t = gui_text_value(names[i]);
        release_slot(&gui_items(items.pocket)[i]);
        gui_items(items.pocket)[i] = as_word(t);
    }
    temps_pop(&items);
    gui_other_store(n, 14, as_pocket(items.pocket));
    gui_other_store(n, 130, numbers({2}));
    gui_window_make(n);
    EXPECT_EQ(window_text(edit_of(n)), u"green");
    spinner_limits l = get_spinner_limits(n);
    EXPECT_EQ(l.minimum, 1);
    EXPECT_EQ(l.maximum, 3);
    EXPECT_EQ(spinner_item_position(n, u"blue"), 3);
    EXPECT_EQ(spinner_item_position(n, u"black"), -1);
    press(n, VK_UP);
    EXPECT_EQ(window_text(edit_of(n)), u"blue");
}

// The arrow first checks the typed text against the field type (217). "abc" raises one 180 and no
// Spin; "7" replaces the stored 4 as the start, so VK_UP gives 8 rather than 5.
TEST_F(GuiSpinner, TypedTextThatFailsItsFieldTypeStopsTheArrow) {
    int n = spinner(0, 10, 4, false);
    gui_other_store(n, 217, gui_text_value(u"Numeric"));
    SetWindowTextW(edit_of(n), u"abc");
    press(n, VK_UP);
    EXPECT_TRUE(spins.empty());
    EXPECT_EQ(bad_values, 1);
    EXPECT_EQ(get_spinner_limits(n).value, 4) << "the value stays";
    SetWindowTextW(edit_of(n), u"7");
    press(n, VK_UP);
    ASSERT_EQ(spins.size(), 1u);
    EXPECT_EQ(spins[0].value, 8) << "typed text within the limits is the value the arrow starts from";
}

TEST_F(GuiSpinner, KeysTypedInTheFieldAreTheSpinnersAndReachTheEdit) {
    int n = spinner(0, 10, 4, false);
    SetFocus(edit_of(n));
    pump();
    // Cleared after the focus has settled, so only the typed key is counted.
    key_presses = 0;
    window_test_support::key('9', u'9');
    EXPECT_GE(key_presses, 1) << "KeyPress of the Spinner";
    std::u16string t = window_text(edit_of(n));
    // The caret's place is left open: "49" and "94" both pass.
    EXPECT_EQ(t.size(), 2u);
    EXPECT_NE(t.find(u'9'), std::u16string::npos) << "the digit reached the edit";
}

// With limits 10 and 5 no value can satisfy both, and the maximum wins. This is checked once as
// the window is made and once through set_spinner_limits.
TEST_F(GuiSpinner, AMinimumAboveTheMaximumLeavesTheMaximum) {
    int n = spinner(10, 5, 7, false);
    EXPECT_EQ(get_spinner_limits(n).value, 5);
    set_spinner_limits(n, spinner_limits{10, 5, 1, 1});
    EXPECT_EQ(get_spinner_limits(n).value, 5);
}

TEST_F(GuiSpinner, AccelerationDoublesToAQuarterOfTheRangeAndIsBounded) {
    int n = spinner(0, 100, 0, false);
    HWND updown = GetWindow(edit_of(n), GW_HWNDNEXT);
    UDACCEL got[40];
    // A quarter of the range is 25. Doubling from 1 gives 1, 2, 4, 8, 16, 32, and 32 is the first
    // to reach it, hence six entries.
    ASSERT_EQ(SendMessageW(updown, UDM_GETACCEL, 40, LPARAM(got)), 6);
    for (int j = 0; j < 6; j++) {
        EXPECT_EQ(got[j].nSec, unsigned(j));
        EXPECT_EQ(got[j].nInc, 1u << j);
    }
    uint32_t inc[32];
    // Doubling a step of 0 would never reach the quarter.
    EXPECT_EQ(spinner_accel_table(0, 100, 0, inc, 32), 1) << "no step: one entry";
    // This range over this step would take nearly 2000 doublings, so the table's size ends the
    // loop.
    EXPECT_EQ(spinner_accel_table(0, 1e300, 1e-300, inc, 32), 32) << "never more than the table holds";
    // Entry 31 would be 2 to the 31st, 2147483648, one more than the largest signed 32-bit value.
    EXPECT_EQ(inc[31], 2147483647u) << "increments stop at the largest";
}

}  // namespace
}  // namespace gui_spinner_test
