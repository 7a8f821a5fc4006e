// The session's window classes, its frame and pane sized in cells, the ten
// tries at making them, and the fonts with their metric fallbacks.
#include <gtest/gtest.h>
#include <string>
#include "../../apl/dudav/src/screenstate.h"
#include "../../gui/hotkey_field.h"
#include "../../gui/window_classes.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/resources/resources.h"
#include "../../session/link_save.h"
#include "../../session/session_fonts.h"
#include "../../session/session_frame.h"

namespace session_frame_test {

namespace {

// Shared by failing_create and the tests: failures_left counts down the refusals still to be
// given, and tries counts the calls for the class under test, the successful one included.
int failures_left = 0, tries = 0;
// The exit code last passed to noted_leave; 0 means that nothing asked to leave since the last
// reset.
unsigned left_with = 0;
// The base name of the class whose creation is to fail, without the suffix that
// instance_class_name adds.
std::u16string failing_base;

// Stands in for the frame's window creation. A call for another class, or one made when
// failures_left has reached 0, goes on to the real CreateWindowExW, so a test gets a working
// window after the chosen number of refusals.
HWND failing_create(uint32_t ex, const char16_t* cls, const char16_t* title, uint32_t style, int x, int y, int w,
                    int h, HWND parent) {
    std::u16string name = cls;
    // The length check tells apart classes that begin alike. With failing_base TavrelSession (13
    // characters) a match is 13 + 16 = 29 long, so the suffixed TavrelSessionForm, 17 + 16 = 33,
    // is let through although its beginning agrees. A suffix of another length would need another
    // number here.
    if (name.compare(0, failing_base.size(), failing_base) == 0 && name.size() == failing_base.size() + 16) {
        tries++;
        if (failures_left > 0) {
            failures_left--;
            return 0;
        }
    }
    return CreateWindowExW(ex, cls, title, style, x, y, w, h, parent, 0, 0, nullptr);
}
// Returns instead of ending the process, so the code under test runs on after asking to leave and
// the test can look at the result.
void noted_leave(unsigned code) { left_with = code; }

struct SessionFrame : ::testing::Test {
    // Copied when the fixture is constructed, before SetUp puts its own functions in, so TearDown
    // can give the real ones back.
    session_frame_services saved = frame_services;
    void SetUp() override {
        platform_windows_reset();
        unregister_all_classes();
        questions_reset();
        frame_services = {failing_create, noted_leave};
        failures_left = tries = 0;
        left_with = 0;
        // No class in these tests begins with this word, so creation works normally until a test
        // names a class.
        failing_base = u"none";
        edit_only_mode = 0;
        gdi_test_zero_metrics(false);
    }
    void TearDown() override {
        // The frame goes before the classes are unregistered, because under the Win32 rules a
        // class cannot be removed while one of its windows exists.
        session_frame_destroy();
        frame_services = saved;
        gdi_test_zero_metrics(false);
        edit_only_mode = 0;
        unregister_all_classes();
        platform_windows_reset();
    }
};

// Gives the outer rectangle in screen coordinates. Right and bottom are exclusive, so right - left
// is the width without a correction.
RECT window_rect(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    return r;
}

}  // namespace

TEST_F(SessionFrame, EveryClassIsRegisteredWithTheSuffixInOrder) {
    // The order counts: entry i is compared with session_class_base(i). A new class has to be put
    // in at its own place here, and the counts 22 and 23 in these tests raised with it.
    const char16_t* expected[] = {
        u"TavrelNavigator", u"TavrelSpy", u"TavrelOutput", u"TavrelSessionForm", u"TavrelSession", u"TavrelSM",
        u"TavrelSMObj", u"TavrelLine", u"TavrelRuler", u"TavrelDebugger", u"TavrelTracer", u"TavrelEditor",
        u"TavrelSIstack", u"TavrelThreads", u"TavrelTPool", u"TavrelTraceForm", u"TavrelTraceFormPopup",
        u"TavrelTraceContainer", u"TavrelTrace", u"TavrelColorPick", u"TavrelPalette", u"TavrelLanguageBar"};
    ASSERT_EQ(session_class_count(), 22);
    for (int i = 0; i < 22; i++) EXPECT_EQ(std::u16string(session_class_base(i)), expected[i]);
    ASSERT_EQ(register_session_classes(), 1);
    // the session's classes and the hot-key field's
    EXPECT_EQ(registered_class_count(), 23);
    WNDCLASSW field{};
    ASSERT_TRUE(GetClassInfoW(program_instance(), hotkey_field_class(), &field));
    EXPECT_EQ(field.style, 0x4000u);
    EXPECT_EQ(field.cbWndExtra, 4);
    // A sample of the classes, chosen to cover the differing styles, extra window bytes and icons.
    // An empty icon name stands for a class registered without a named icon.
    struct { const char16_t* base; uint32_t style; int extra; const char16_t* icon; } rows[] = {
        {u"TavrelSessionForm", 0x8, 0, u"AplIcon"}, {u"TavrelSession", 0x8, 0, u""},
        {u"TavrelLine", 0x20000, 16, u""},          {u"TavrelPalette", 0x800, 30, u""},
        {u"TavrelNavigator", 0, 0, u"NavigIcon"},   {u"TavrelTraceForm", 0, 4, u"AplIcon"},
        {u"TavrelLanguageBar", 0, 8, u"AplIcon"},
    };
    for (auto& r : rows) {
        WNDCLASSW wc{};
        // The registered name is the base with this instance's suffix, so lookups have to go
        // through instance_class_name.
        ASSERT_TRUE(GetClassInfoW(program_instance(), instance_class_name(r.base), &wc));
        EXPECT_EQ(wc.style, r.style);
        EXPECT_EQ(wc.cbWndExtra, r.extra);
        EXPECT_EQ(platform_resource_name(wc.hIcon), r.icon);
        // the base name alone is another module's, never ours
        EXPECT_FALSE(GetClassInfoW(program_instance(), r.base, &wc));
    }
    // a taken name stops the sequence
    EXPECT_EQ(register_session_classes(), 0);
    unregister_all_classes();
    // The mode is read while the classes are registered, so it has to be set first. The same
    // TavrelTraceForm that had AplIcon above now gets EditOnlyIcon.
    edit_only_mode = 1;
    ASSERT_EQ(register_session_classes(), 1);
    WNDCLASSW wc{};
    ASSERT_TRUE(GetClassInfoW(program_instance(), instance_class_name(u"TavrelTraceForm"), &wc));
    EXPECT_EQ(platform_resource_name(wc.hIcon), u"EditOnlyIcon");
}

// Answers one private message with a value the default procedure would not give, so a reply of 77
// proves that this procedure is the one installed.
LRESULT own_proc(HWND w, unsigned m, WPARAM wp, LPARAM lp) {
    if (m == WM_USER + 3) return 77;
    return DefWindowProcW(w, m, wp, lp);
}

TEST_F(SessionFrame, AModuleGivesItsClassAProcedureAfterStartUp) {
    ASSERT_EQ(register_session_classes(), 1);
    // Takes the base name, not the suffixed one. The count staying at 23 shows that the existing
    // class is changed and no second one is added.
    ASSERT_TRUE(set_session_class_proc(u"TavrelSMObj", own_proc));
    EXPECT_EQ(registered_class_count(), 23);
    HWND w = CreateWindowExW(0, instance_class_name(u"TavrelSMObj"), u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
    ASSERT_NE(w, 0u);
    EXPECT_EQ(SendMessageW(w, WM_USER + 3, 0, 0), 77);
    // not while a window of the class lives
    EXPECT_FALSE(set_session_class_proc(u"TavrelSMObj", nullptr));
    // The refused change must leave the earlier procedure working, hence the same 77 again.
    EXPECT_EQ(SendMessageW(w, WM_USER + 3, 0, 0), 77);
    // With the window gone the class can be changed again, and the last call, which hands in no
    // procedure, succeeds. The call between them fails for its unknown name.
    DestroyWindow(w);
    EXPECT_FALSE(set_session_class_proc(u"TavrelNothing", own_proc));
    EXPECT_TRUE(set_session_class_proc(u"TavrelSMObj", nullptr));
}

TEST_F(SessionFrame, FrameAndPaneAreSizedInCellsAndFollowTheTerminal) {
    ASSERT_EQ(register_session_classes(), 1);
    create_session_window(25, 80);
    ASSERT_NE(session_frame, 0u);
    ASSERT_NE(session_pane(), 0u);
    EXPECT_EQ(session_cell_width, 8);
    EXPECT_EQ(session_row_height, 16);
    int scroll = GetSystemMetrics(SM_CXVSCROLL);
    // The first size goes through create_session_window and the others through session_frame_fit,
    // and both ways must give the same geometry. The sizes first grow and then shrink.
    struct { int rows, cols; } sizes[] = {{25, 80}, {40, 132}, {2, 32}};
    bool first = true;
    for (auto s : sizes) {
        if (!first) session_frame_fit(s.rows, s.cols);
        first = false;
        // The text area in pixels, from cells of 8 by 16: 25 rows of 80 give 640 by 400.
        // AdjustWindowRectEx adds the borders and caption, and the frame is wider than that by the
        // scroll bar and higher by 54.
        RECT want = {0, 0, s.cols * 8, s.rows * 16};
        AdjustWindowRectEx(&want, WS_OVERLAPPEDWINDOW, 0, 0);
        RECT f = window_rect(session_frame);
        EXPECT_EQ(f.right - f.left, want.right - want.left + scroll) << s.cols;
        EXPECT_EQ(f.bottom - f.top, want.bottom - want.top + 54) << s.rows;
        // the pane: below the tool band, the client's width, 54 less high
        RECT c, p = window_rect(session_pane());
        GetClientRect(session_frame, &c);
        // GetWindowRect answers in screen coordinates, so the corner is converted before it is
        // compared. The pane starts 30 down and is 54 less high than the client area, which leaves
        // 24 below it.
        POINT at = {p.left, p.top};
        ScreenToClient(session_frame, &at);
        EXPECT_EQ(at.x, 0);
        EXPECT_EQ(at.y, 30);
        EXPECT_EQ(p.right - p.left, s.cols * 8 + scroll);
        // This is the pane's outer height. Its client edge is counted within the rows * 16 and not
        // added to them.
        EXPECT_EQ(p.bottom - p.top, s.rows * 16);
        EXPECT_EQ(p.right - p.left, c.right);
        EXPECT_EQ(p.bottom - p.top, c.bottom - 54);
    }
    char16_t title[32];
    GetWindowTextW(session_frame, title, 32);
    EXPECT_EQ(std::u16string(title), u"Tavrel APL-64");
    EXPECT_TRUE(GetWindowLongPtrW(session_frame, GWL_STYLE) & WS_CLIPCHILDREN);
    EXPECT_TRUE(GetWindowLongPtrW(session_pane(), GWL_EXSTYLE) & WS_EX_CLIENTEDGE);
    EXPECT_TRUE(is_own_window_class(session_frame));
    EXPECT_TRUE(is_own_window_class(session_pane()));
    // no terminal size: the start-up's session_rows and session_cols
    session_frame_destroy();
    EXPECT_EQ(session_pane(), 0u);
    // term_state is not put back by the fixture, so the old values are kept here and restored
    // straight after creation, before a failing check could end the test.
    int saved_rows = term_state.session_rows, saved_cols = term_state.session_cols;
    term_state.session_rows = 16;
    term_state.session_cols = 79;
    // Zero rows and columns select the values just set: 79 columns make 632 pixels plus the scroll
    // bar, and 16 rows make 256.
    create_session_window(0, 0);
    term_state.session_rows = saved_rows;
    term_state.session_cols = saved_cols;
    RECT p = window_rect(session_pane());
    EXPECT_EQ(p.right - p.left, 79 * 8 + scroll);
    EXPECT_EQ(p.bottom - p.top, 16 * 16);
}

TEST_F(SessionFrame, TraceWindowsAreToldByTheirClassNames) {
    ASSERT_EQ(register_session_classes(), 1);
    WNDCLASSW other{};
    other.lpfnWndProc = DefWindowProcW;
    // This class has no instance suffix but begins like the popup's, to show how loosely the popup
    // is recognised.
    other.lpszClassName = u"TavrelTraceFormPopupOfAnother";
    ASSERT_NE(RegisterClassW(&other), 0);
    // The popup is matched by its beginning, the other two more strictly: the popup's name begins
    // with TavrelTraceForm and the container's with TavrelTrace, yet neither counts as a form or
    // trace window. is_trace_window accepts both the form and the plain trace class.
    struct { std::u16string cls; bool popup, form, trace; } rows[] = {
        {instance_class_name(u"TavrelTraceFormPopup"), true, false, false},
        {instance_class_name(u"TavrelTraceForm"), false, true, true},
        {instance_class_name(u"TavrelTrace"), false, false, true},
        {instance_class_name(u"TavrelTraceContainer"), false, false, false},
        {u"TavrelTraceFormPopupOfAnother", true, false, false},   // by its beginning only
    };
    for (auto& r : rows) {
        HWND w = CreateWindowExW(0, r.cls.c_str(), u"", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr);
        ASSERT_NE(w, 0u);
        EXPECT_EQ(is_trace_form_popup(w), r.popup) << std::string(r.cls.begin(), r.cls.end());
        EXPECT_EQ(is_trace_form(w), r.form) << std::string(r.cls.begin(), r.cls.end());
        EXPECT_EQ(is_trace_window(w), r.trace) << std::string(r.cls.begin(), r.cls.end());
        DestroyWindow(w);
    }
    // A null handle is answered with false, so callers need not test for it first.
    EXPECT_FALSE(is_trace_window(0));
}

TEST_F(SessionFrame, TenTriesThenExitCodeEight) {
    ASSERT_EQ(register_session_classes(), 1);
    // Nine refusals leave the tenth try to succeed, so there is no exit code. Ten use up the tries
    // and give exit code 8. With 50 the count still stops at 10, which shows that the limit ends
    // the loop and not the supply of failures.
    struct { const char16_t* base; int failures; unsigned exit_code; int tries; } rows[] = {
        {u"TavrelSessionForm", 9, 0, 10}, {u"TavrelSessionForm", 10, 8, 10}, {u"TavrelSessionForm", 50, 8, 10},
        {u"TavrelSession", 9, 0, 10},     {u"TavrelSession", 10, 8, 10},
    };
    for (auto& r : rows) {
        // The window of the row before has to go first, and the messages and counters are cleared
        // so that each row is judged by itself.
        session_frame_destroy();
        questions_reset();
        failing_base = r.base;
        failures_left = r.failures;
        tries = 0;
        left_with = 0;
        create_session_window(10, 40);
        EXPECT_EQ(tries, r.tries) << r.failures;
        EXPECT_EQ(left_with, r.exit_code) << r.failures;
        auto& t = questions_transcript();
        if (r.exit_code) {
            ASSERT_EQ(t.size(), 1u);
            EXPECT_NE(t[0].text.find(u"CreateWindowEx failed with error"), std::u16string::npos);
            // Position 0 means that the message begins with this sentence, while the cause above
            // may stand anywhere in it.
            EXPECT_EQ(t[0].text.find(u"Tavrel APL is unable to start"), 0u);
        } else {
            EXPECT_TRUE(t.empty());
            EXPECT_NE(session_frame, 0u);
            EXPECT_NE(session_pane(), 0u);
        }
    }
}

TEST_F(SessionFrame, FontsAndTheirMetricFallbacks) {
    session_fonts_init(true);
    EXPECT_EQ(session_cell_width, 8);
    EXPECT_EQ(session_row_height, 16);
    LOGFONTW lf{};
    // Slot 0 holds the plain font. A positive lfHeight is the height of the cell, which is why it
    // equals the row height of 16.
    GetObjectW(session_font_set[0], sizeof lf, &lf);
    EXPECT_EQ(lf.lfHeight, 16);
    EXPECT_EQ(lf.lfWidth, 8);
    EXPECT_EQ(lf.lfPitchAndFamily, FIXED_PITCH);
    // The slot number works like two flags: 1 adds italic, 2 adds bold, and 3 has both.
    struct { int set; int weight; uint8_t italic; } variants[] = {{1, 400, 1}, {2, 700, 0}, {3, 700, 1}};
    for (auto& v : variants) {
        LOGFONTW s{};
        ASSERT_TRUE(GetObjectW(session_font_set[v.set], sizeof s, &s));
        EXPECT_EQ(s.lfWeight, v.weight);
        EXPECT_EQ(s.lfItalic, v.italic);
        EXPECT_EQ(s.lfCharSet, DEFAULT_CHARSET);
    }
    LOGFONTW u{};
    ASSERT_TRUE(GetObjectW(ui_font_bold_vertical, sizeof u, &u));
    // Escapement is given in tenths of a degree, so 900 is text turned by 90 degrees.
    EXPECT_EQ(u.lfEscapement, 900);
    EXPECT_EQ(u.lfWeight, 700);
    // a missing private font file: start-up goes on
    setenv("LoadFontFrom", "/nonexistent/tavrel.ttf", 1);
    // The variable is read during this call, so it has to be set before each one. The name is kept
    // even though the file was not found.
    session_fonts_init(true);
    EXPECT_EQ(std::u16string(private_font_file()), u"/nonexistent/tavrel.ttf");
    EXPECT_FALSE(private_font_found());
    // This file exists but holds no font, so private_font_found tells of the file's presence and
    // not of its being usable. A session font must still come out of it.
    setenv("LoadFontFrom", "/proc/self/exe", 1);
    session_fonts_init(true);
    unsetenv("LoadFontFrom");
    EXPECT_TRUE(private_font_found());
    EXPECT_NE(session_font_set[0], 0u);

    // fonts that report no size: the LOGFONT's sizes, else 8 by 16 after a message
    gdi_test_zero_metrics(true);
    // Two fonts to reach the two fallbacks: this one's LOGFONT says 20 by 10, which is used
    // without a message, while the next has no size there either and ends at 16 by 8 with one
    // message.
    HFONT sized = CreateFontW(20, 10, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, u"Tavrel Mono");
    HFONT empty = CreateFontW(0, 0, 0, 0, 400, 0, 0, 0, 0, 0, 0, 0, FIXED_PITCH, u"Tavrel Mono");
    TEXTMETRICW tm;
    measure_font(sized, &tm);
    EXPECT_EQ(tm.tmHeight, 20);
    EXPECT_EQ(tm.tmMaxCharWidth, 10);
    EXPECT_EQ(tm.tmExternalLeading, 0);
    // This also shows that the missing font file above raised no message, since the transcript has
    // not been cleared since SetUp.
    EXPECT_TRUE(questions_transcript().empty());
    measure_font(empty, &tm);
    EXPECT_EQ(tm.tmHeight, 16);
    EXPECT_EQ(tm.tmMaxCharWidth, 8);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text,
              u"There is a problem with fonts. Tavrel APL-64 will try to continue with default font size values.");
    EXPECT_EQ(left_with, 0u);
    // No font at all is worse than one without sizes: a different message is added to the
    // transcript and exit code 1 is asked for.
    measure_font(0, &tm);
    ASSERT_EQ(questions_transcript().size(), 2u);
    EXPECT_EQ(questions_transcript()[1].text.find(u"There is a problem with the installed fonts. Tavrel APL-64 cannot"),
              0u);
    EXPECT_EQ(left_with, 1u);
    // the session keeps working cells when its own font reports nothing
    left_with = 0;
    // Slot 0 then holds the very handle passed in, not a copy, so the caller must not delete it
    // while the session uses it. That is why sized is deleted below and empty is not.
    session_font_change(empty);
    EXPECT_EQ(session_font_set[0], empty);
    EXPECT_EQ(session_cell_width, 8);
    EXPECT_EQ(session_row_height, 16);
    gdi_test_zero_metrics(false);
    DeleteObject(sized);
    session_fonts_release();
    // The second release must be harmless, as the slot is already 0 after the first.
    session_fonts_release();
    EXPECT_EQ(session_font_set[0], 0u);
}

}  // namespace session_frame_test
