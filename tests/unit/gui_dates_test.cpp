// Calendar and DateTimePicker objects on the month-calendar and date-time
// picker models: day numbers and date records, arrow keys moving the
// selection (SelDateChange) and the picker's value (DateTimeChange), the
// empty value with the check box, and bold days only within the months shown.
#include <gtest/gtest.h>

#include <vector>

#include "../../gui/ctl_more.h"
#include "../../gui/gui_model.h"
#include "../../gui/idn_dates.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/date_models.h"
#include "heap.h"
#include "names.h"
#include "test_support.h"
#include "window_test_support.h"

// Declared at global scope on purpose: inside the test's namespace the same line would name a
// different function.
std::vector<int64_t> calendar_day_state_list(HWND cal, int64_t first, int64_t last);

namespace gui_dates_test {

using window_test_support::key;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

std::vector<std::vector<int64_t>> raised;   // event number, then its numbers

// Takes the place of gui_raise_event and keeps four events: 265 for the selection, 267 for the
// picker's value, 45 and 46 for its calendar opening and closing. Others are dropped so that the
// tests can count exactly, and each event is answered with 0.
int capture(const gui_raised_event& e) {
    std::vector<int64_t> row{e.event};
    for (int i = 0; i < e.count; i++) row.push_back(e.args[i]);
    if (e.event == 265 || e.event == 267 || e.event == 45 || e.event == 46) raised.push_back(row);
    return 0;
}

// Values are narrowed to 32 bits, which day numbers fit easily.
pocket* ints(std::initializer_list<int64_t> v) {
    pocket* p = pocket_alloc(ET_INT32, 1, v.size());
    int32_t* d = static_cast<int32_t*>(pocket_data(p));
    for (int64_t x : v) *d++ = int32_t(x);
    return p;
}

TEST(IdnDates, DayNumbersAndDateRecordsAgree) {
    struct row {
        int64_t idn, y, m, d;
        int weekday;   // 0 Sunday
    };
    // Day 0 is a Sunday, so the weekday is the number modulo 7, brought into 0 to 6 for negative
    // days: -1 gives 6, and -109512 leaves -4, which gives 3. 36585 counts a leap day in 2000 and
    // none in 1900.
    const row rows[] = {
        {0, 1899, 12, 31, 0}, {1, 1900, 1, 1, 1}, {36585, 2000, 3, 1, 3}, {-109512, 1600, 3, 1, 3}, {-1, 1899, 12, 30, 6},
    };
    for (const row& r : rows) {
        SYSTEMTIME st;
        ASSERT_TRUE(idn_to_systemtime(r.idn, &st)) << r.idn;
        EXPECT_EQ(st.wYear, r.y);
        EXPECT_EQ(st.wMonth, r.m);
        EXPECT_EQ(st.wDay, r.d);
        EXPECT_EQ(st.wDayOfWeek, r.weekday) << r.idn;
        EXPECT_EQ(st.wHour, 8);
        // The hour of 8 set above does not disturb the day number on the way back.
        EXPECT_EQ(systemtime_to_idn(st), r.idn);
        EXPECT_EQ(ymd_to_idn(r.y, r.m, r.d), r.idn);
    }
    SYSTEMTIME st{};
    EXPECT_FALSE(idn_to_systemtime(-109513, &st)) << "no date before 1600-03-01";
}

struct GuiDates : window_test_support::gui_test {
    int form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        // Both installs come before the first object, so the form and the controls are made with
        // them in place.
        gui_wndproc_install();
        more_controls_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    }
    void TearDown() override {
        // The windows go while capture is still installed, so events raised as they close do not
        // reach the saved handler.
        gui_windows_reset();
        gui_raise_event = saved;
    }
    // The values are stored before gui_window_make, so the control starts with them. Property
    // numbers are given raw: 117 is the selection and 118 the picker's value.
    int made(int cls, std::initializer_list<std::pair<int, pocket*>> values) {
        int n = gui_new_record(cls, form, nullptr);
        for (auto& [id, v] : values) gui_other_store(n, id, v);
        window_test_support::give(n, PX_COORD, gui_text_value(u"Pixel"));
        window_test_support::give(n, PX_POSN, window_test_support::pair(10, 10));
        window_test_support::give(n, PX_SIZE, window_test_support::pair(160, 180));
        gui_window_make(n);
        return n;
    }
    void press(int n, int vk) {
        SetFocus(window(n));
        pump();
        // Taking the focus can raise events too; they are pumped through and dropped, leaving only
        // what the key causes.
        raised.clear();
        key(vk);
    }
};

TEST_F(GuiDates, ArrowKeysMoveTheSelectionAndReportIt) {
    int multi = made(MC_CALENDAR, {{117, ints({40000, 40002})}});
    press(multi, VK_RIGHT);
    ASSERT_EQ(raised.size(), 1u);
    // The two ends of the range collapse to the day after its first, 40000 + 1, and not to the day
    // after 40002.
    EXPECT_EQ(raised[0], (std::vector<int64_t>{265, 40001, 40001}));
    EXPECT_EQ(gui_num_at(gui_other_value(multi, 117), 0), 40001);
    int single = made(MC_CALENDAR, {{20, gui_text_value(u"Single")}, {117, ints({40000})}});
    press(single, VK_DOWN);
    ASSERT_EQ(raised.size(), 1u);
    // Down moves by a week: 40000 + 7.
    EXPECT_EQ(raised[0], (std::vector<int64_t>{265, 40007, 40007}));
    // the range holds the selection
    int held = made(MC_CALENDAR, {{117, ints({40000})}, {120, ints({40000})}});
    press(held, VK_RIGHT);
    EXPECT_TRUE(raised.empty());
}

TEST_F(GuiDates, ThePickersValueMovesAndTheCheckBoxEmptiesIt) {
    int n = made(MC_DATETIMEPICKER, {{118, ints({40000, 13, 5, 7})}});
    press(n, VK_UP);
    ASSERT_EQ(raised.size(), 1u);
    // The value is the day, then hour, minute and second. Up moves the day alone and leaves the
    // time as it was.
    EXPECT_EQ(raised[0], (std::vector<int64_t>{267, 40001, 13, 5, 7}));
    int boxed = made(MC_DATETIMEPICKER, {{127, int_scalar_from_i64(1)}, {118, ints({40000})}});
    press(boxed, VK_SPACE);
    // dates_get hands its caller a count on the pocket, which the test releases when done.
    pocket* v = dates_get(boxed, 118);
    EXPECT_EQ(pocket_element_count(v), 0u) << "no value";
    release_word(as_word(v));
    // a picker without a value and without a check box starts now
    int now = made(MC_DATETIMEPICKER, {});
    v = dates_get(now, 118);
    ASSERT_EQ(pocket_element_count(v), 4u);
    // The current day has no fixed number, so only a lower bound is checked; the machine's clock
    // must be roughly right.
    EXPECT_GT(static_cast<int32_t*>(pocket_data(v))[0], 45000);
    release_word(as_word(v));
}

TEST_F(GuiDates, ThePickersCalendarDropsDownAndClosesUpWithItsEvents) {
    int n = made(MC_DATETIMEPICKER, {{118, ints({40000, 13, 5, 7})}});
    constexpr int F4 = 0x73;
    press(n, F4);
    SendMessageW(window(n), DTM_CLOSEMONTHCAL, 0, 0);
    ASSERT_EQ(raised.size(), 2u);
    EXPECT_EQ(raised[0], std::vector<int64_t>{45});
    EXPECT_EQ(raised[1], std::vector<int64_t>{46});
}

TEST_F(GuiDates, ACalendarWithoutSizeOrPosnTakesItsLeastSizeCentredInItsParent) {
    // Built without made(), which would store a Posn and a Size.
    int n = gui_new_record(MC_CALENDAR, form, nullptr);
    gui_window_make(n);
    RECT r, p;
    GetWindowRect(window(n), &r);
    GetClientRect(window(form), &p);
    POINT o{0, 0};
    ClientToScreen(window(form), &o);
    EXPECT_EQ(r.right - r.left, MONTHCAL_WIDTH);
    EXPECT_EQ(r.bottom - r.top, MONTHCAL_HEIGHT);
    // GetWindowRect answers in screen coordinates; taking off the form's client origin makes them
    // comparable with its client size.
    EXPECT_EQ(r.left - o.x, (p.right - MONTHCAL_WIDTH) / 2);
    EXPECT_EQ(r.top - o.y, (p.bottom - MONTHCAL_HEIGHT) / 2);
}

TEST_F(GuiDates, BoldDaysAreOnlyThoseInTheMonthsShown) {
    int n = made(MC_CALENDAR, {{117, ints({40000})}});
    SYSTEMTIME range[2];
    // GMR_DAYSTATE counts the partly shown months at either end as well. Asking the control keeps
    // the test independent of how many months it shows.
    SendMessageW(window(n), MCM_GETMONTHRANGE, GMR_DAYSTATE, LPARAM(range));
    int64_t first = systemtime_to_idn(range[0]), last = systemtime_to_idn(range[1]);
    temps_node m;
    temps_push(&m, pocket_alloc(ET_NESTED, 1, 5));
    // Each slot gets a counted filler before ints allocates again, since a collection may run
    // inside an allocation and would walk this list.
    for (int i = 0; i < 5; i++) gui_items(m.pocket)[i] = as_word(add_ref(shared_zero()));
    // The days just outside both ends and the far-off 10 must be dropped, while last itself must
    // stay.
    pocket* days = ints({first - 1, 40000, 40003, last, last + 1, 10});
    // The filler's count is given back before the slot is overwritten; the list then owns days.
    release_slot(&gui_items(m.pocket)[4]);
    gui_items(m.pocket)[4] = as_word(days);
    int handled = 0;
    dates_method(n, 266, m.pocket, &handled);
    temps_pop(&m);
    release_slot(&m.pocket);
    EXPECT_EQ(handled, 1);
    // Reading 40 days past both ends would reveal first - 1 or last + 1 had either been made bold.
    EXPECT_EQ(calendar_day_state_list(window(n), first - 40, last + 40), (std::vector<int64_t>{40000, 40003, last}));
}

}  // namespace
}  // namespace gui_dates_test
