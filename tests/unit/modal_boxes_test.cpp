// The boxes' run routines against the layer's dialogs: the message box type
// built from Btns, Default and Style, a FileBox choice longer than the file
// buffer read whole, and the filter list handed to the file dialog.
#include <gtest/gtest.h>

#include <string>

#include "../../gui/gui_class_hooks.h"
#include "../../gui/gui_model.h"
#include "../../gui/modal_boxes.h"
#include "../../gui/modal_run.h"
#include "../../platform/dialogs/file_dialog.h"
#include "../../platform/dialogs/questions.h"
#include "elemread.h"
#include "test_support.h"
#include "window_test_support.h"

namespace modal_boxes_test {

namespace {

constexpr int GC_MSGBOX = 15, GC_FILEBOX = 17, GC_BROWSEBOX = 80;
constexpr int ID_FILTERS = 45, ID_FILE = 46, ID_FILESTYLE = 20, ID_DIRECTORY = 40, ID_BTNS = 53;

using test_support::chars;
using test_support::nest;

struct ModalBoxes : window_test_support::gui_test {
    void SetUp() override {
        gui_test::SetUp();
        modal_boxes_install();
        questions_reset();
        file_dialog_reset();
    }
    void TearDown() override {
        // Hooks and run routines are set per class, not per object, so they would stay in force
        // after the test unless set back to null.
        for (int cls : {GC_MSGBOX, GC_FILEBOX, GC_BROWSEBOX}) {
            gui_class_hook_set(cls, nullptr);
            gui_modal_routine_set(cls, nullptr);
        }
        questions_reset();
        file_dialog_reset();
        gui_windows_reset();
    }
    void run(int n) { modal_dialogs_run(&n, 1); }
    std::u16string text16(word v) {
        std::u16string s;
        for (uint64_t i = 0; i < gui_count(v); i++) s += char16_t(pocket_char(as_pocket(v), i));
        return s;
    }
};

}  // namespace

// The type is three parts or-ed together. Button names match in either case, abort as well as YES.
// Default counts from 1; default 1 and a lone OK add no bits, since MB_DEFBUTTON1 and MB_OK are 0,
// so the first row comes to 0.
TEST_F(ModalBoxes, TheMessageBoxTypeIsTheButtonsTheDefaultAndTheIcon) {
    struct {
        const char32_t* style;
        std::vector<std::u32string> btns;
        int dflt;
        unsigned type;
    } cases[] = {
        {U"Msg", {U"OK"}, 1, MB_OK},
        {U"Warn", {U"OK", U"CANCEL"}, 2, MB_OKCANCEL | MB_DEFBUTTON2 | MB_ICONEXCLAMATION},
        {U"Error", {U"abort", U"retry", U"ignore"}, 3, MB_ABORTRETRYIGNORE | MB_DEFBUTTON3 | MB_ICONHAND},
        {U"Query", {U"Yes", U"No", U"Cancel"}, 1, MB_YESNOCANCEL | MB_ICONQUESTION},
        {U"Info", {U"YES", U"NO"}, 2, MB_YESNO | MB_DEFBUTTON2 | MB_ICONASTERISK},
        {U"Query", {U"RETRY", U"CANCEL"}, 1, MB_RETRYCANCEL | MB_ICONQUESTION},
    };
    for (const auto& c : cases) {
        int n = gui_new_record(GC_MSGBOX, 1, nullptr);
        gui_store(n, REC_PROPS + PX_STYLE, chars(c.style));
        gui_set_given(n, PX_STYLE, true);
        gui_store(n, REC_PROPS + PX_DEFAULT, test_support::int_scalar(c.dflt));
        gui_set_given(n, PX_DEFAULT, true);
        std::vector<pocket*> made;
        for (const auto& b : c.btns) made.push_back(chars(b));
        // Btns is a nested vector with one character vector per button. The words go in without an
        // added reference, and the names are not released here afterwards.
        pocket* names = pocket_alloc(ET_NESTED, 1, made.size());
        for (size_t i = 0; i < made.size(); i++) static_cast<word*>(pocket_data(names))[i] = as_word(made[i]);
        gui_other_store(n, ID_BTNS, names);
        questions_script({IDOK});   // someone answers: the box is shown
        run(n);
        ASSERT_FALSE(questions_transcript().empty());
        EXPECT_EQ(questions_transcript().back().flags, c.type) << int(c.type);
        questions_reset();
    }
}

// Fault mended: a choice longer than the 8192-unit buffer is read again into
// a larger one, never taken for a cancel.
TEST_F(ModalBoxes, AFileBoxChoiceLongerThanItsBufferIsReadWhole) {
    int n = gui_new_record(GC_FILEBOX, 1, nullptr);
    gui_other_store(n, ID_FILESTYLE, chars(U"Multi"));
    std::u16string answer;
    // A name is 96 + 3 = 99 units. The first takes 106 with /tmp/ and its quotes, the other 99
    // take 102 each with a space and quotes: 106 + 10098 = 10204 units, more than the first buffer
    // holds.
    std::u16string long_name(96, u'n');
    for (int i = 0; i < 100; i++) {
        // Gives each name its number in three digits, so 99 becomes 099 and the last name can be
        // told from a cut or repeated one.
        std::u16string digits = u"000";
        digits[0] += char16_t(i / 100), digits[1] += char16_t(i / 10 % 10), digits[2] += char16_t(i % 10);
        answer += (i ? u" \"" : u"\"") + std::u16string(i ? u"" : u"/tmp/") + long_name + digits + u"\"";
    }
    // One answer serves two dialog calls: the first fails for want of room, the second gets the
    // same choice whole.
    file_dialog_script({answer});
    run(n);
    ASSERT_EQ(file_dialog_transcript().size(), 2u);
    EXPECT_EQ(file_dialog_transcript()[0].error, FNERR_BUFFERTOOSMALL);
    EXPECT_TRUE(file_dialog_transcript()[1].chosen);
    // Only the first quoted name carries a directory. The box splits it off into ID_DIRECTORY and
    // leaves 100 bare names in ID_FILE.
    word files = gui_other_value(n, ID_FILE);
    ASSERT_EQ(gui_count(files), 100u);
    EXPECT_EQ(text16(gui_items(files)[99]), long_name + u"099");
    EXPECT_EQ(text16(gui_other_value(n, ID_DIRECTORY)), u"/tmp/");
}

TEST_F(ModalBoxes, TheFilterListIsEveryFileWhenNoneIsGiven) {
    int n = gui_new_record(GC_FILEBOX, 1, nullptr);
    // The list has nulls inside it, so the length is given outright: 15 + 1 + 3 + 2 = 21 units. A
    // string built from the pointer alone would stop after the first name.
    EXPECT_EQ(std::u16string(filebox_filter_string(n), 21), std::u16string(u"All Files (*.*)\0*.*\0\0", 21));
    // A filter is given as pattern, then name; the dialog's list wants the name first.
    gui_other_store(n, ID_FILTERS, nest({nest({chars(U"*.txt"), chars(U"Text")})}));
    EXPECT_EQ(std::u16string(filebox_filter_string(n), 12), std::u16string(u"Text\0*.txt\0\0", 12));
    // the dialog is given that list and the first filter
    file_dialog_script({u""});
    run(n);
    ASSERT_EQ(file_dialog_transcript().size(), 1u);
    EXPECT_EQ(file_dialog_transcript()[0].filters, (std::vector<std::u16string>{u"Text", u"*.txt"}));
    // Filter indexes count from 1.
    EXPECT_EQ(file_dialog_transcript()[0].filter_index, 1u);
    EXPECT_EQ(file_dialog_transcript()[0].title, u"Open");
}

}  // namespace modal_boxes_test
