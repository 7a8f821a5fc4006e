// PropertySheet and PropertyPage objects on the layer's sheet: captions on
// the tabs, PageChanged marking a page once, PageApply keeping the mark
// when taken, OK closing the sheet unless Close is taken, wizard buttons
// by the page's place, and pages filling the tab area after a resize.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "../../gui/ctl_sheet_pages.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/wndproc.h"
#include "../../platform/comctl/tab_model.h"
#include "../../platform/comctl/view_controls.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

void view_objects_install();

namespace property_sheet_objects_test {

using window_test_support::give;
using window_test_support::pair;
using window_test_support::pixel_object;
using window_test_support::pump;
using window_test_support::window;

namespace {

std::map<int, int> raised;    // event -> times raised
std::map<int, int> answers;   // event -> the action its handler answers with

int capture(const gui_raised_event& e) {
    raised[e.event]++;
    auto it = answers.find(e.event);
    return it == answers.end() ? 0 : it->second;
}

struct PropertySheetObjects : window_test_support::gui_test {
    int form = 0;
    int (*saved)(const gui_raised_event&) = nullptr;
    void SetUp() override {
        gui_test::SetUp();
        view_objects_install();
        saved = gui_raise_event;
        gui_raise_event = capture;
        raised.clear();
        answers.clear();
        form = pixel_object(GC_FORM, 1, 0, 0, 300, 400);
    }
    void TearDown() override {
        gui_windows_reset();
        gui_raise_event = saved;
    }
    int sheet(bool wizard = false) {
        int n = gui_new_record(55, form, nullptr);
        give(n, PX_COORD, gui_text_value(u"Pixel"));
        give(n, PX_POSN, pair(0, 0));
        give(n, PX_SIZE, pair(200, 300));
        if (wizard) give(n, PX_STYLE, gui_text_value(u"Wizard"));
        gui_window_make(n);
        return n;
    }
    int page(int s, const char16_t* caption) {
        int n = gui_new_record(56, s, nullptr);
        give(n, PX_CAPTION, gui_text_value(caption));
        gui_window_make(n);
        return n;
    }
    // The default processing of an event whose handler let it go on.
    void run_default(int n, int event) {
        int handled = 0;
        pocket* r = gui_class_hook_of(gui_class_of(n))->method(n, event, 0, &handled);
        if (r) release_word(as_word(r));
    }
};

TEST_F(PropertySheetObjects, CaptionsAreReadAndSetOnTheTabs) {
    int s = sheet();
    int p1 = page(s, u"One"), p2 = page(s, u"Two");
    EXPECT_EQ(page_tab_index(p1), 0);
    EXPECT_EQ(page_tab_index(p2), 1);
    EXPECT_EQ(page_tab_text_get(p1), u"One");
    EXPECT_EQ(page_tab_text_get(p2), u"Two");
    give(p2, PX_CAPTION, gui_text_value(u"Deux"));
    gui_window_sync(p2, PX_CAPTION);
    EXPECT_EQ(page_tab_text_get(p2), u"Deux");
    EXPECT_EQ(page_tab_text_get(p1), u"One");
    // a tab chosen by the user shows its page
    HWND tabs = HWND(SendMessageW(window(s), PSM_GETTABCONTROL, 0, 0));
    ASSERT_NE(tabs, HWND(0));
    SendMessageW(tabs, TCM_SETCURSEL, 1, 0);
    NMHDR n{tabs, SHEET_TAB_ID, TCN_SELCHANGE};
    SendMessageW(window(s), WM_NOTIFY, SHEET_TAB_ID, LPARAM(&n));
    EXPECT_EQ(HWND(SendMessageW(window(s), PSM_GETCURRENTPAGEHWND, 0, 0)), window(p2));
}

TEST_F(PropertySheetObjects, PageChangedMarksOnceAndATakenOneWaitsForItsDefault) {
    int s = sheet();
    int p = page(s, u"One");
    int e = gui_new_record(GC_EDIT, p, nullptr);
    gui_window_make(e);
    // changes of a control inside the page: one event, one mark
    page_mark_changed_from_child(e);
    page_mark_changed_from_child(e);
    EXPECT_EQ(raised[356], 1);
    EXPECT_TRUE(page_is_changed(p));
    EXPECT_EQ(SendMessageW(window(s), PSM_QUERYAPPLYENABLED, 0, 0), 1);
    // a handler that returns 0 runs no default: the page stays unmarked and hears the next change
    page_set_changed(p, false);
    raised.clear();
    answers[356] = 1;
    page_mark_changed_from_child(e);
    EXPECT_FALSE(page_is_changed(p));
    page_mark_changed_from_child(e);
    EXPECT_EQ(raised[356], 2);
    run_default(p, 356);
    EXPECT_TRUE(page_is_changed(p));
    // the edit's own change notification reaches the page
    page_set_changed(p, false);
    answers.clear();
    raised.clear();
    SendMessageW(window(p), WM_COMMAND, MAKEWPARAM(1, 0x300 /* EN_CHANGE */), LPARAM(window(e)));
    EXPECT_EQ(raised[356], 1);
    EXPECT_TRUE(page_is_changed(p));
}

TEST_F(PropertySheetObjects, OkAppliesChangedPagesAndClosesUnlessTaken) {
    struct row {
        int apply_answer, close_answer;
        bool still_marked, sheet_stays;
    };
    const row rows[] = {
        {0, 0, false, false},   // no handlers: the mark goes, so does the sheet
        {1, 0, true, false},    // PageApply taken (its callback returns 0): the mark stays, the sheet still goes
        {0, 1, false, true},    // Close taken: the sheet stays open for its handler
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.apply_answer * 10 + r.close_answer);
        answers.clear();
        raised.clear();
        answers[350] = r.apply_answer;
        answers[33] = r.close_answer;
        int s = sheet();
        int p1 = page(s, u"One"), p2 = page(s, u"Two");
        page_set_changed(p2, true);
        SendMessageW(window(s), PSM_PRESSBUTTON, PSBTN_OK, 0);
        EXPECT_EQ(raised[350], 1);   // only the changed page hears PageApply
        EXPECT_EQ(page_is_changed(p2), r.still_marked);
        pump();
        EXPECT_EQ(raised[33], 1);
        EXPECT_EQ(gui_class_of(s) == 55, r.sheet_stays);
        if (r.sheet_stays) EXPECT_TRUE(IsWindowVisible(window(s)));
        (void)p1;
    }
}

TEST_F(PropertySheetObjects, WizardButtonsFollowThePagesPlace) {
    int s = sheet(true);
    int p[3] = {page(s, u"A"), page(s, u"B"), page(s, u"C")};
    HWND w = window(s);
    const unsigned want[3] = {PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_FINISH};
    for (int i : {1, 2, 0}) {
        SendMessageW(w, PSM_SETCURSEL, 0, LPARAM(window(p[i])));
        EXPECT_EQ(SendMessageW(w, PSM_GETWIZBUTTONS, 0, 0), LRESULT(want[i])) << i;
    }
    // Next moves on once; the PageNext its handler lets go does not press Next again
    answers[354] = 1;
    raised.clear();
    SendMessageW(w, PSM_PRESSBUTTON, PSBTN_NEXT, 0);
    EXPECT_EQ(HWND(SendMessageW(w, PSM_GETCURRENTPAGEHWND, 0, 0)), window(p[1]));
    run_default(p[0], 354);
    EXPECT_EQ(HWND(SendMessageW(w, PSM_GETCURRENTPAGEHWND, 0, 0)), window(p[1]));
    EXPECT_EQ(raised[354], 1);
    // a SetWizard handler decides; its default sets what it was given
    answers[365] = 1;
    SendMessageW(w, PSM_SETCURSEL, 0, LPARAM(window(p[2])));
    EXPECT_EQ(SendMessageW(w, PSM_GETWIZBUTTONS, 0, 0), LRESULT(want[1]));
    wizard_set_buttons(s, true, false, true, u"Done");
    EXPECT_EQ(SendMessageW(w, PSM_GETWIZBUTTONS, 0, 0), LRESULT(PSWIZB_BACK | PSWIZB_FINISH));
}

TEST_F(PropertySheetObjects, PagesFillTheTabAreaAfterAResize) {
    int s = sheet();
    int p1 = page(s, u"One"), p2 = page(s, u"Two");
    HWND w = window(s);
    MoveWindow(w, 0, 0, 380, 260, 1);
    HWND tabs = HWND(SendMessageW(w, PSM_GETTABCONTROL, 0, 0));
    RECT area;
    GetWindowRect(tabs, &area);
    MapWindowPoints(0, w, reinterpret_cast<POINT*>(&area), 2);
    SendMessageW(tabs, TCM_ADJUSTRECT, 0, LPARAM(&area));
    RECT client;
    GetClientRect(w, &client);
    EXPECT_GT(area.right, 300);   // grown with the sheet
    for (int p : {p1, p2}) {
        RECT r;
        GetWindowRect(window(p), &r);
        MapWindowPoints(0, w, reinterpret_cast<POINT*>(&r), 2);
        EXPECT_EQ(r.left, area.left);
        EXPECT_EQ(r.top, area.top);
        EXPECT_EQ(r.right, area.right);
        EXPECT_EQ(r.bottom, area.bottom);
        EXPECT_LE(r.bottom, client.bottom - SHEET_BUTTON_ROW + 4);
    }
}

}  // namespace
}  // namespace property_sheet_objects_test
