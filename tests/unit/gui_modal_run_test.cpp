// Dialog objects shown modally when dequeued (the other windows disabled
// and given back their state), the walk to the next form that can take
// input, the Session check, and what an ended APL thread gives back.
#include <gtest/gtest.h>
#include <vector>
#include "../../gui/deferred_show.h"
#include "../../gui/dq_walk.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../gui/modal_run.h"
#include "../../gui/modal_scope.h"
#include "../../gui/wndproc.h"
#include "heap.h"
#include "test_support.h"
#include "window_test_support.h"

// Declared at global scope, before the test namespace opens; inside it, the name would mean a
// different function.
void gui_thread_ended(uint32_t number);

namespace gui_modal_run_test {

using window_test_support::window;

namespace {

constexpr int GC_MENU = 7, GC_MSGBOX = 15, GC_FILEBOX = 17, GC_SESSION = 42;

// A picture of the windows while the dialog routine runs. It has to be taken then, because
// run_modal_object gives the windows their states back before it returns.
struct seen {
    int object;
    HWND owner;
    std::vector<bool> enabled;   // the watched windows while the routine ran
    int running;
};
std::vector<seen> calls;
std::vector<HWND> watched;

// Plays the part of a class's dialog routine. It fills enabled in the order of watched, so index 2
// there is the third watched window, and copies the running count before it drops back to 0.
void routine(int n, HWND owner) {
    seen s{n, owner, {}, gui_modal_dialog_running};
    for (HWND w : watched) s.enabled.push_back(IsWindowEnabled(w) != 0);
    calls.push_back(s);
}

// Answers 1 to message 2217, where DefWindowProcW gives 0. That answer keeps a dialog window
// enabled while another dialog runs modally.
LRESULT keeps_state_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    return msg == 2217 ? 1 : DefWindowProcW(w, msg, wp, lp);
}

// A window class stays registered for the life of the process and registering it twice fails, so
// it is registered only when GetClassInfoW does not find it.
HWND dialog_box(const char16_t* cls, WNDPROC proc) {
    WNDCLASSW wc{};
    if (!GetClassInfoW(0, cls, &wc)) {
        wc.lpfnWndProc = proc;
        wc.lpszClassName = cls;
        RegisterClassW(&wc);
    }
    return CreateWindowExW(0, cls, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, 0, 0, 0, nullptr);
}

struct GuiModalRun : window_test_support::gui_test {
    void SetUp() override {
        gui_test::SetUp();
        calls.clear();
        watched.clear();
    }
    void TearDown() override {
        // Routines are stored per class, not per test. One left behind would break the test that
        // expects no calls before it has set any.
        for (int cls : {GC_MENU, GC_MSGBOX, GC_FILEBOX}) gui_modal_routine_set(cls, nullptr);
        gui_windows_reset();
    }
    int made(int cls, int parent) {
        int n = gui_new_record(cls, parent, nullptr);
        gui_window_make(n);
        return n;
    }
};

TEST_F(GuiModalRun, TheDialogRunsWithOnlyItsOwnerEnabledAndEveryWindowGetsItsStateBack) {
    int a = made(GC_FORM, 1), b = made(GC_FORM, 1), owner = made(GC_FORM, 1);
    int edit = made(GC_EDIT, owner);
    // Disabled before the run, so b shows that the old state is restored, not that every window is
    // simply enabled at the end.
    EnableWindow(window(b), 0);
    HWND plain = dialog_box(u"#32770 probe", DefWindowProcW);
    HWND keeper = dialog_box(u"#32770 keeper", keeps_state_proc);
    HWND other = dialog_box(u"NotADialog", DefWindowProcW);
    // The expected lists below follow this order: a, b, owner, plain, keeper, other.
    watched = {window(a), window(b), window(owner), plain, keeper, other};
    SetActiveWindow(window(owner));
    SetFocus(window(edit));
    int box = gui_new_record(GC_MSGBOX, 1, nullptr);
    run_modal_object(box, routine);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].object, box);
    EXPECT_EQ(calls[0].owner, window(owner)) << "the active window's form owns the dialog";
    // Forms a and b are disabled and the owner is left alone. Of the three bare windows only plain
    // is disabled: keeper answers 1 to message 2217, and other's class name is not a dialog's.
    EXPECT_EQ(calls[0].enabled, (std::vector<bool>{false, false, true, false, true, true}));
    EXPECT_EQ(calls[0].running, 1);
    EXPECT_EQ(gui_modal_dialog_running, 0);
    // back as they were, the one disabled before still disabled, no slot left
    std::vector<bool> after;
    for (HWND w : watched) after.push_back(IsWindowEnabled(w) != 0);
    EXPECT_EQ(after, (std::vector<bool>{true, false, true, true, true, true}));
    // The earlier state is kept in a slot on each window during the run. A slot left behind could
    // be taken for a saved state by the next modal run.
    for (HWND w : watched) EXPECT_EQ(hwnd_data_find(w, HWD_SAVED_ENABLE), 0u);
    // with no active window of an object the root's window is the owner
    SetActiveWindow(0);
    run_modal_object(box, routine);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].owner, gui_root_window());
    EXPECT_EQ(calls[1].enabled[2], false) << "no form is the owner then";
    // These windows were made directly, with no record behind them, so the test destroys them
    // itself.
    for (HWND w : {plain, keeper, other}) DestroyWindow(w);
}

TEST_F(GuiModalRun, DequeuedDialogObjectsRunByTheirClassesRoutines) {
    int form = made(GC_FORM, 1);
    int box = gui_new_record(GC_MSGBOX, 1, nullptr);
    int files = gui_new_record(GC_FILEBOX, 1, nullptr);
    int menu = gui_new_record(GC_MENU, 1, nullptr);
    watched = {window(form)};
    SetActiveWindow(0);
    // The form and the file box never get a routine in this test, so they show that such objects
    // are passed over. The other two must run in list order.
    int list[] = {form, box, files, menu};
    modal_dialogs_run(list, 4);
    EXPECT_TRUE(calls.empty()) << "no class has a routine yet";
    gui_modal_routine_set(GC_MSGBOX, routine);
    gui_modal_routine_set(GC_MENU, routine);
    modal_dialogs_run(list, 4);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].object, box);
    EXPECT_EQ(calls[0].enabled, std::vector<bool>{false}) << "a message box runs modally";
    EXPECT_EQ(calls[1].object, menu);
    EXPECT_EQ(calls[1].owner, gui_root_window());
    // The same form that was disabled for the message box stays enabled for the menu, so the class
    // decides whether the other windows are shut out.
    EXPECT_EQ(calls[1].enabled, std::vector<bool>{true}) << "a menu pops up in place";
    EXPECT_TRUE(IsWindowEnabled(window(form)));
}

TEST_F(GuiModalRun, TheNextFormIsOneThatShowsAndTakesInputGoingRoundOnce) {
    int f1 = made(GC_FORM, 1), f2 = made(GC_FORM, 1), f3 = made(GC_FORM, 1), f4 = made(GC_FORM, 1);
    // Its container is f1, not the root, so it must not turn up among the four forms walked below.
    int child = made(GC_FORM, f1);
    ShowWindow(window(f2), SW_HIDE);
    EnableWindow(window(f4), 0);
    // no ⎕DQ runs: the forms of the same container
    EXPECT_EQ(next_dq_object(f1, false), f3) << "the hidden one is passed over";
    // From f3 the walk meets f4, which is disabled, then wraps to f1.
    EXPECT_EQ(next_dq_object(f3, false), f1) << "the disabled one too, and round the end";
    EXPECT_EQ(next_dq_object(f1, true), f3);
    EXPECT_EQ(next_dq_object(child, false), 0) << "a lone form of its own container";
    ShowWindow(window(f3), SW_HIDE);
    // With f2 and f3 hidden and f4 disabled, the walk gets back to its start. The answer is then
    // 0, not f1 itself.
    EXPECT_EQ(next_dq_object(f1, false), 0);
}

TEST_F(GuiModalRun, AnObjectIsInASessionWhenItOrAnAncestorIsOne) {
    // Records alone are enough here and no windows are made, since the check goes by parents:
    // below reaches the session through inside.
    int session = gui_new_record(GC_SESSION, 1, nullptr);
    int inside = gui_new_record(GC_FORM, session, nullptr);
    int below = gui_new_record(GC_BUTTON, inside, nullptr);
    int outside = gui_new_record(GC_FORM, 1, nullptr);
    struct row {
        int object, want;
    };
    // The root, 1, is the session's parent and not in it, so the answer runs only from an object
    // upwards. The numbers 0 and 999 name no object and give 0.
    for (row r : {row{session, 1}, row{inside, 1}, row{below, 1}, row{outside, 0}, row{1, 0}, row{0, 0}, row{999, 0}})
        EXPECT_EQ(object_in_session(r.object), r.want) << r.object;
}

// Between callbacks the scope is set again only when something moved: a
// window enabled or disabled behind its back, by any road, is put right.
TEST_F(GuiModalRun, TheScopeIsSetAgainAfterAWindowChangedStateByAnyRoad) {
    int a = made(GC_FORM, 1), b = made(GC_FORM, 1);
    HWND wb = window(b);
    modal_scope_apply();   // no ⎕DQ runs: every window takes input
    ASSERT_TRUE(IsWindowEnabled(window(a)) && IsWindowEnabled(wb));
    struct road {
        const char* name;
        void (*change)(HWND);
    };
    // The second road sets the style bit directly without calling EnableWindow, so a refresh that
    // noticed only EnableWindow calls would miss it.
    const road roads[] = {
        {"EnableWindow", [](HWND w) { EnableWindow(w, 0); }},
        {"the style", [](HWND w) { SetWindowLongPtrW(w, GWL_STYLE, GetWindowLongPtrW(w, GWL_STYLE) | WS_DISABLED); }},
    };
    for (const road& r : roads) {
        r.change(wb);
        // Confirms that the road really disabled the window; without this the check after the
        // refresh could pass with nothing to put right.
        ASSERT_FALSE(IsWindowEnabled(wb)) << r.name;
        modal_scope_refresh();
        EXPECT_TRUE(IsWindowEnabled(wb)) << r.name;
    }
}

TEST_F(GuiModalRun, AnEndedThreadThatOwnedObjectsGivesBackTheScopeAndTheSavedFocus) {
    int form = made(GC_FORM, 1);
    int edit = made(GC_EDIT, form);
    int gone_threads = gui_new_record(GC_FORM, 1, nullptr);
    // Marks the form as owned by thread 5. No object is marked with 7, so the end of thread 7 must
    // leave both the enabled state and the focus alone.
    gui_head(gone_threads)[H_THREAD] = 5;
    HWND e = window(edit), f = window(form);
    EnableWindow(f, 0);   // as a modal state left it
    // The focus is saved and then cleared, so if the edit has it later, it can only have come from
    // the saved handle.
    save_focus(e);
    SetFocus(0);
    gui_thread_ended(7);   // owned nothing: nothing changes
    EXPECT_FALSE(IsWindowEnabled(f));
    EXPECT_NE(GetFocus(), e);
    gui_thread_ended(5);
    EXPECT_TRUE(IsWindowEnabled(f));
    EXPECT_EQ(GetFocus(), e);
    // the saved focus is given back once
    SetFocus(0);
    gui_thread_ended(5);
    EXPECT_NE(GetFocus(), e);
}

}  // namespace

}  // namespace gui_modal_run_test
