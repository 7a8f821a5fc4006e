// The two dialogs of loads and copies: the report of objects a load could not
// re-make (its lines, where it goes, the dialog's layout) and the question
// before an object is replaced by one of the same name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "../../gui/confirm_replace.h"
#include "../../gui/popup_boxes.h"
#include "../../gui/rebuild_errors.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/resources/resources.h"
#include "../../platform/windows/controls.h"
#include "config.h"
#include "eventlog.h"
#include "window_test_support.h"

namespace load_dialogs_test {

namespace {

// Holds only the text of the latest event, since capture_sink overwrites it. SetUp empties it, and
// a test clears it again before a step whose own logging it wants to see.
std::string logged;
void capture_sink(int, const char*, const char* text) { logged = text; }
// Answers null for any name, so while it is hooked no setting arrives through config_value_hook.
const char16_t* no_settings(const char16_t*) { return nullptr; }

struct LoadDialogs : ::testing::Test {
    // The sink and the lookup are globals shared by the whole test program. SetUp keeps the old
    // values here and TearDown puts them back, so the tests that run afterwards do not log into
    // this file's string.
    void (*kept_sink)(int, const char*, const char*) = nullptr;
    config_value_fn kept_lookup = nullptr;
    void SetUp() override {
        kept_sink = event_log_sink;
        event_log_sink = capture_sink;
        kept_lookup = config_value_hook;
        config_value_hook = no_settings;
        // The last argument makes setenv replace a value already in the environment, so the level
        // is 1 however the tests were started.
        setenv("TAVREL_EVENTLOGGINGLEVEL", "1", 1);
        unsetenv("TAVREL_NOPOPUPS");
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);
        // Called only for its side effect: taking the text empties the list, so objects recorded
        // by an earlier test cannot show up in this one.
        rebuild_error_take_text(false);
        logged.clear();
    }
    void TearDown() override {
        unsetenv("TAVREL_EVENTLOGGINGLEVEL");
        unsetenv("TAVREL_NOPOPUPS");
        event_log_close();
        event_log_sink = kept_sink;
        config_value_hook = kept_lookup;
        form_view_script_reset();
        form_view_set_reader(nullptr);
        platform_windows_reset();
    }
};

// The buffer starts as an empty string, so a window whose text cannot be read gives an empty
// result, not stack garbage. Texts longer than 4095 units come back cut.
std::u16string text_of(HWND w) {
    char16_t b[4096];
    b[0] = 0;
    GetWindowTextW(w, b, 4096);
    return b;
}

}  // namespace

TEST_F(LoadDialogs, TheReportHasOneLineAnObjectNewestFirst) {
    std::u16string longer(60, u'x');
    rebuild_error_add_named(u"#.F", u"Form", u"Its window could not be created.");
    rebuild_error_add_named(longer.c_str(), u"OLEClient", u"Class not registered.");
    std::u16string padded = rebuild_error_take_text(false);
    // A name of 60 characters is cut to its first 45 plus three dots, which makes 48 again, the
    // width that the short name is padded to.
    std::u16string cut = std::u16string(45, u'x') + u"...";
    // The object added second comes first. "#.F" has 3 characters and gets 45 spaces, 48 in all,
    // so the bracketed types of both lines start in the same column.
    EXPECT_EQ(padded, cut + u" (OLEClient). Class not registered.\r\n" + u"#.F" + std::u16string(45, u' ') +
                          u" (Form). Its window could not be created.\r\n");
    EXPECT_EQ(rebuild_error_take_text(false), u"") << "the list is emptied";
    // quiet lines do not pad the name; a long one is still cut
    rebuild_error_add_named(u"#.F", u"Form", u"gone");
    rebuild_error_add_named(longer.c_str(), u"Form", u"gone");
    // With true the short name is followed by its type at once, while the order and the cut at 48
    // stay as they were.
    EXPECT_EQ(rebuild_error_take_text(true), cut + u" (Form). gone\r\n#.F (Form). gone\r\n");
    // exactly 48 characters is kept whole
    std::u16string just(48, u'y');
    rebuild_error_add_named(just.c_str(), u"Form", u"m");
    EXPECT_EQ(rebuild_error_take_text(true), just + u" (Form). m\r\n");
}

TEST_F(LoadDialogs, TheReportIsShownInTheDialogOnceOrOnlyLoggedWhenNobodyAnswers) {
    rebuild_error_report();
    EXPECT_EQ(logged, "") << "an empty list reports nothing";
    // Static because the reader lambda below captures nothing; it can reach these strings only if
    // they outlive the call without being captured.
    static std::u16string list_seen, caption_seen, label_seen;
    list_seen.clear();
    // The reader is asked for a key while the dialog is still up, so this is the moment to read
    // its texts. The Return it hands back then presses Close and lets rebuild_error_report come
    // back.
    form_view_set_reader([](HWND d, form_key* k) -> int {
        list_seen = text_of(GetDlgItem(d, REBUILD_LIST));
        label_seen = text_of(GetDlgItem(d, REBUILD_LABEL));
        caption_seen = text_of(d);
        *k = {VK_RETURN, 0, false};   // Close
        return 1;
    });
    rebuild_error_add_named(u"#.F.B", u"Button", u"Its window could not be created.");
    rebuild_error_report();
    EXPECT_EQ(logged, "Load failed to rebuild objects");
    EXPECT_EQ(caption_seen, u"Tavrel APL-64 Load Error");
    EXPECT_EQ(label_seen, u"The following objects could not be rebuilt:");
    EXPECT_NE(list_seen.find(u"#.F.B"), std::u16string::npos);
    EXPECT_NE(list_seen.find(u" (Button). Its window could not be created.\r\n"), std::u16string::npos);
    // Emptied first, so that a text found here after the second report could only come from a
    // dialog shown again.
    list_seen.clear();
    rebuild_error_report();
    EXPECT_EQ(list_seen, u"") << "reported once";

    // The reader stays installed, so a dialog that appeared in spite of this variable would fill
    // list_seen and fail the check below.
    setenv("TAVREL_NOPOPUPS", "1", 1);
    logged.clear();
    rebuild_error_add_named(u"#.G", u"Form", u"x");
    rebuild_error_report();
    EXPECT_EQ(logged, "Load failed to rebuild objects");
    EXPECT_EQ(list_seen, u"") << "suppressed: no dialog";
    // The objects are taken off the list even when they are only logged, so they do not turn up in
    // a later report.
    EXPECT_EQ(rebuild_error_take_text(false), u"");
}

TEST_F(LoadDialogs, TheRebuildDialogKeepsItsButtonInTheCornerAndItsAnswers) {
    static RECT button, list;
    static intptr_t closed_by;
    // The last argument reaches the dialog procedure as the text for the list, line breaks
    // included.
    HWND d = CreateDialogIndirectParamW(0, &rebuild_errors_template, 0, load_error_dialog_proc, LPARAM(u"a\r\nb"));
    ASSERT_TRUE(d);
    EXPECT_EQ(text_of(GetDlgItem(d, REBUILD_LIST)), u"a\r\nb");
    for (auto [w, h] : {std::pair{500, 400}, std::pair{200, 150}}) {
        // WM_SIZE carries the client width in the low half of the parameter and the height in the
        // high half. Only the message is sent, so the layout has to follow these numbers and not
        // the window's real size.
        SendMessageW(d, WM_SIZE, 0, LPARAM((h << 16) | w));
        HWND b = GetDlgItem(d, IDCANCEL), l = GetDlgItem(d, REBUILD_LIST);
        GetWindowRect(b, &button);
        GetWindowRect(l, &list);
        // GetWindowRect answers in screen coordinates. Subtracting the screen position of the
        // client corner gives places inside the dialog: at 500 by 400 the button ends at 495 and
        // 395.
        POINT origin{0, 0};
        ClientToScreen(d, &origin);
        EXPECT_EQ(button.right - origin.x, w - 5);
        EXPECT_EQ(button.bottom - origin.y, h - 5);
        EXPECT_EQ(button.right - button.left, 75) << "the button keeps its size";
        EXPECT_EQ(list.left - origin.x, 5);
        EXPECT_EQ(list.right - list.left, w - 10);
        // The list's height depends on the button's actual height, which is read and not assumed.
        // At 200 by 150 the list is 190 wide and 115 less the button's height tall.
        EXPECT_EQ(list.bottom - list.top, h - (button.bottom - button.top) - 35);
    }
    EXPECT_TRUE(load_error_dialog_proc(d, WM_CTLCOLOREDIT, 0, 0) != 0) << "grey behind the list";
    DestroyWindow(d);
    // Close and Escape answer 1, the window's close box 0
    struct {
        std::u16string keys;
        intptr_t answer;
    } rows[] = {{u"\r", 1}, {u"\x1b", 1}};
    for (const auto& r : rows) {
        form_view_script(r.keys);
        // The modal call returns only once the dialog has ended, so the scripted keys must be in
        // place before it.
        closed_by = DialogBoxIndirectParamW(0, &rebuild_errors_template, 0, load_error_dialog_proc, LPARAM(u""));
        EXPECT_EQ(closed_by, r.answer);
        form_view_script_reset();
    }
    d = CreateDialogIndirectParamW(0, &rebuild_errors_template, 0, load_error_dialog_proc, LPARAM(u""));
    SendMessageW(d, WM_CLOSE, 0, 0);
    // An ended dialog made by CreateDialogIndirectParamW still exists as a window, hence the
    // DestroyWindow that follows.
    EXPECT_TRUE(dialog_ended(d));
    DestroyWindow(d);
}

TEST_F(LoadDialogs, ConfirmTextsAreTheirTemplatesFilledAndCut) {
    // This template has 257 units. Cut to 255 it ends in "%s ta", and with an empty argument 250 +
    // 3 = 253 units remain.
    std::u16string long_pattern = std::u16string(250, u'a') + u"%s tail";
    // Longer than the output can hold: 255 units are kept and the last of the 256 is the
    // terminator.
    std::u16string arg300(300, u'z');
    struct {
        std::u16string pattern, argument, out;
    } rows[] = {
        {u"Replace %s?", u"foo", u"Replace foo?"},
        {u"Replace %ls?", u"foo", u"Replace foo?"},
        {u"100%% of %s", u"it", u"100% of it"},
        {u"%s and %s", u"A", u"A and %s"},   // one argument, one place
        {u"no place", u"foo", u"no place"},
        {u"%s", arg300, std::u16string(255, u'z')},   // the result fits 256 units
        // the template is cut to 255 first: "%s tail" loses its end
        {long_pattern, u"", std::u16string(250, u'a') + u" ta"},
    };
    char16_t out[CONFIRM_TEXT_UNITS];
    for (const auto& r : rows) {
        confirm_format(r.pattern.c_str(), r.argument.c_str(), out);
        EXPECT_EQ(std::u16string(out), r.out) << int(&r - rows);
    }
}

TEST_F(LoadDialogs, TheConfirmDialogShowsBothObjectsAndEndsWithTheButtonPressed) {
    confirm_dialog_params p{};
    // The loop assigns before it tests, so the terminating zero is copied too. It checks no
    // length; the texts given to it must fit their fields.
    auto put = [](char16_t* to, const char16_t* s) {
        for (int i = 0; (to[i] = s[i]); i++) {
        }
    };
    put(p.texts[1], u"Fn1");
    put(p.texts[2], u"Fn1  120 bytes  2026-12-01");
    put(p.texts[3], u"Fn1  88 bytes  2026-12-18");
    HICON icon = LoadIconW(0, MAKEINTRESOURCEW(32512));
    // One icon serves all three places, so the loop below shows that each control received an
    // icon, not which one of the three it was.
    p.icons[0] = p.icons[1] = p.icons[2] = icon;
    HWND d = CreateDialogIndirectParamW(0, &confirm_template, 0, confirm_dialog_proc, LPARAM(&p));
    ASSERT_TRUE(d);
    EXPECT_EQ(text_of(d), u"Confirm Object Replace");
    EXPECT_EQ(text_of(GetDlgItem(d, CONFIRM_NAME_TEXT)), u"This workspace already contains an object named 'Fn1'.");
    EXPECT_EQ(text_of(GetDlgItem(d, CONFIRM_OLD_TEXT)), u"Fn1  120 bytes  2026-12-01");
    EXPECT_EQ(text_of(GetDlgItem(d, CONFIRM_NEW_TEXT)), u"Fn1  88 bytes  2026-12-18");
    for (int id : {CONFIRM_APP_ICON, CONFIRM_OLD_ICON, CONFIRM_NEW_ICON})
        EXPECT_EQ(HICON(SendMessageW(GetDlgItem(d, id), STM_GETICON, 0, 0)), icon) << id;
    // a text formatted again from its template, not from what it shows now
    confirm_dialog_set_text(CONFIRM_NAME_TEXT, u"Fn2");
    // The setter takes no window, so it finds the open dialog by itself. After the first filling
    // the shown text has no place mark left, which is why the template is needed again.
    EXPECT_EQ(text_of(GetDlgItem(d, CONFIRM_NAME_TEXT)), u"This workspace already contains an object named 'Fn2'.");
    confirm_dialog_set_text(CONFIRM_CAPTION, u" - #.ns");
    EXPECT_EQ(text_of(d), u"Confirm Object Replace - #.ns");
    // any command ends it with its identifier
    SendMessageW(d, WM_COMMAND, 4321, 0);
    EXPECT_TRUE(dialog_ended(d));
    DestroyWindow(d);
    struct {
        std::u16string keys;
        // Return alone presses Yes, the button that starts with the focus; one Tab moves on to No;
        // Escape cancels.
        intptr_t answer;
    } rows[] = {{u"\r", IDYES}, {u"\t\r", IDNO}, {u"\x1b", IDCANCEL}};
    for (const auto& r : rows) {
        form_view_script(r.keys);
        EXPECT_EQ(confirm_dialog_show(0, &p), r.answer) << int(&r - rows);
        form_view_script_reset();
    }
}

}  // namespace load_dialogs_test
