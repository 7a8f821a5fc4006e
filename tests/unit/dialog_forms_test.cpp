// Dialogs as form views: the rows a dialog shows, and keys that move, tick,
// choose, type, press the default button and cancel, each reaching the
// dialog procedure as the mouse would.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../../platform/comctl/lists_bars.h"
#include "../../platform/dialogs/dialog_box.h"
#include "../../platform/dialogs/form_view.h"
#include "../../platform/dialogs/questions.h"
#include "../../platform/windows/controls.h"
#include "window_test_support.h"

namespace dialog_forms_test {

namespace {

std::vector<std::pair<int, int>> commands;   // (id, notification) the dialog procedure saw

intptr_t form_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    if (msg == WM_INITDIALOG) {
        HWND list = GetDlgItem(d, 30);
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"alpha"));
        SendMessageW(list, LB_ADDSTRING, 0, LPARAM(u"beta"));
        SendMessageW(list, LB_SETCURSEL, 0, 0);
        return 1;
    }
    if (msg != WM_COMMAND) return 0;
    int id = int(wp & 0xFFFF), code = int(wp >> 16);
    if (id != 11) commands.push_back({id, code});   // the field's own notifications aside
    if (id == IDOK || id == IDCANCEL) {
        EndDialog(d, id == IDOK ? 100 + int(IsDlgButtonChecked(d, 20)) : id);
        return 1;
    }
    return 0;
}

const dialog_item form_items[] = {
    {u"STATIC", u"&Name", 10, 0, 5, 5, 40, 12},
    {u"EDIT", u"old", 11, WS_TABSTOP | ES_AUTOHSCROLL, 50, 5, 100, 14},
    {u"BUTTON", u"&Keep", 20, WS_TABSTOP | BS_AUTOCHECKBOX, 5, 25, 80, 12},
    {u"LISTBOX", u"", 30, WS_TABSTOP | LBS_NOTIFY, 5, 40, 80, 40},
    {u"BUTTON", u"OK", IDOK, WS_TABSTOP | BS_DEFPUSHBUTTON, 5, 90, 50, 14},
    {u"BUTTON", u"Cancel", IDCANCEL, WS_TABSTOP, 60, 90, 50, 14},
};
const dialog_template form_template{u"Settings", 0, 200, 120, form_items, 6};

struct DialogForms : ::testing::Test {
    void SetUp() override {
        platform_windows_reset();
        commands.clear();
        form_view_script_reset();
        form_view_set_reader(nullptr);
    }
    void TearDown() override {
        platform_windows_reset();
        form_view_script_reset();
        form_view_set_reader(nullptr);   // a later test's dialogs have nobody to answer them
    }
};

}  // namespace

TEST_F(DialogForms, RowsShowLabelsValuesChecksChoicesAndTheFocus) {
    HWND d = CreateDialogIndirectParamW(0, &form_template, 0, form_proc, 0);
    ASSERT_TRUE(d);
    EXPECT_EQ(form_view_lines(d), (std::vector<std::u16string>{
                                      u"== Settings ==", u"  Name", u"> Name: old", u"  [ ] Keep", u"  [alpha]",
                                      u"  <OK> (Enter)", u"  <Cancel>"}));
    DestroyWindow(d);
}

TEST_F(DialogForms, KeysReachTheProcedureAsClicksWould) {
    HWND d = CreateDialogIndirectParamW(0, &form_template, 0, form_proc, 0);
    HWND edit = GetDlgItem(d, 11), check = GetDlgItem(d, 20), list = GetDlgItem(d, 30);
    EXPECT_EQ(GetFocus(), edit);
    form_view_key(d, {0, u'!', false});   // the field starts selected: typing replaces it
    form_view_key(d, {0, u'?', false});
    EXPECT_EQ(window_test_support::window_text(edit), u"!?");
    form_view_key(d, {VK_BACK, 0, false});
    EXPECT_EQ(window_test_support::window_text(edit), u"!");
    form_view_key(d, {VK_TAB, 0, false});
    EXPECT_EQ(GetFocus(), check);
    form_view_key(d, {VK_SPACE, 0, false});
    EXPECT_EQ(IsDlgButtonChecked(d, 20), unsigned(BST_CHECKED));
    // a click on the box gives the procedure the same command
    ShowWindow(d, SW_SHOW);
    RECT r;
    GetWindowRect(check, &r);
    platform_inject_mouse(WM_LBUTTONDOWN, r.left + 2, r.top + 2, MK_LBUTTON);
    platform_inject_mouse(WM_LBUTTONUP, r.left + 2, r.top + 2, 0);
    window_test_support::pump();
    EXPECT_EQ(IsDlgButtonChecked(d, 20), unsigned(BST_UNCHECKED));
    ASSERT_GE(commands.size(), 2u);
    EXPECT_EQ(commands[commands.size() - 1], commands[commands.size() - 2]);
    EXPECT_EQ(commands.back(), (std::pair<int, int>{20, int(BN_CLICKED)}));
    form_view_key(d, {VK_TAB, 0, false});
    EXPECT_EQ(GetFocus(), list);
    form_view_key(d, {VK_DOWN, 0, false});
    EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(commands.back(), (std::pair<int, int>{30, int(LBN_SELCHANGE)}));
    form_view_key(d, {VK_DOWN, 0, false});   // past the end: nothing
    EXPECT_EQ(commands.back(), (std::pair<int, int>{30, int(LBN_SELCHANGE)}));
    EXPECT_EQ(std::count(commands.begin(), commands.end(), std::pair<int, int>{30, int(LBN_SELCHANGE)}), 1);
    form_view_key(d, {VK_TAB, 0, true});     // Shift+Tab goes back
    EXPECT_EQ(GetFocus(), check);
    form_view_key(d, {VK_TAB, 0, true});
    form_view_key(d, {VK_TAB, 0, true});     // and wraps round to the last row
    EXPECT_EQ(GetFocus(), GetDlgItem(d, IDCANCEL));
    DestroyWindow(d);
}

TEST_F(DialogForms, ModalDialogsEndByTheirDefaultButtonOrByCancel) {
    struct row {
        std::u16string keys;
        intptr_t result;
    } rows[] = {
        {u"\r", 100},            // Enter in the field: the default button
        {u"\t \r", 101},         // tick, then Enter
        {u"\t \x1b", IDCANCEL},  // Escape cancels whatever was ticked
        {u"\t\t\t\t\r", IDCANCEL},   // Enter on a push button presses that one
        {u"", 100},              // nobody to ask: the default button
    };
    for (const row& r : rows) {
        form_view_script(r.keys);
        EXPECT_EQ(DialogBoxIndirectParamW(0, &form_template, 0, form_proc, 0), r.result) << int(r.keys.size());
        form_view_script_reset();
    }
}

TEST_F(DialogForms, ADialogThatWillNotEndIsCancelledWhenNobodyAnswers) {
    auto stubborn = [](HWND, unsigned msg, WPARAM, LPARAM) -> intptr_t { return msg == WM_INITDIALOG; };
    EXPECT_EQ(DialogBoxIndirectParamW(0, &form_template, 0, stubborn, 0), IDCANCEL);
}

TEST_F(DialogForms, TheReaderAnswersWhenNoKeysAreScripted) {
    static std::u16string typed;
    typed = u"\t ";
    form_view_set_reader([](HWND, form_key* k) -> int {
        if (typed.empty()) {
            *k = {VK_RETURN, 0, false};
            return 1;
        }
        *k = {typed[0] == u'\t' ? VK_TAB : VK_SPACE, 0, false};
        typed.erase(0, 1);
        return 1;
    });
    EXPECT_EQ(DialogBoxIndirectParamW(0, &form_template, 0, form_proc, 0), 101);
    EXPECT_EQ(form_view_last_lines()[3], u"  [x] Keep");
}

// A procedure answering private messages 0x8000 + n: n's low byte says how.
intptr_t answering_proc(HWND d, unsigned msg, WPARAM wp, LPARAM) {
    if (msg == WM_CTLCOLORBTN) {
        SetWindowLongPtrW(d, DWLP_MSGRESULT, 9);
        return 42;   // a brush: answered by value, the slot aside
    }
    if (msg < 0x8000) return 0;
    switch (msg - 0x8000) {
        case 1: SetWindowLongPtrW(d, DWLP_MSGRESULT, intptr_t(wp)); return 1;
        case 2: return 1;       // handled, no answer set
        case 3: return 5;       // answered directly
        case 4: SetWindowLongPtrW(d, DWLP_MSGRESULT, 7); return 0;   // left to the default
        case 5:                 // another message answered while this one is handled
            SendMessageW(d, 0x8001, 7, 0);
            return 3;
        default: return 0;
    }
}

TEST_F(DialogForms, AProcedureAnswersThroughItsResultSlotWhenItSetsOne) {
    HWND d = CreateDialogIndirectParamW(0, &form_template, 0, answering_proc, 0);
    ASSERT_TRUE(d);
    struct row {
        unsigned msg;
        WPARAM wp;
        LRESULT answer;
    } rows[] = {
        {0x8001, 11, 11}, {0x8001, 0, 0},   // TRUE with the slot set: the slot, even 0
        {0x8002, 0, 1}, {0x8003, 0, 5}, {0x8004, 0, 0},
        {0x8005, 0, 3},                     // the inner answer does not leak out
        {WM_CTLCOLORBTN, 0, 42},
    };
    for (const row& r : rows)
        EXPECT_EQ(SendMessageW(d, r.msg, r.wp, 0), r.answer) << std::hex << r.msg << " " << r.wp;
    DestroyWindow(d);
}

}  // namespace dialog_forms_test
