// Questions to the user: a message-box request split into a task dialog's
// instruction and content, its buttons and icon, answers remembered under
// "Confirmations\" and read back without a dialog, pop-ups suppressed, and
// the default answer when the resource library has no task-dialog entry.
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "../../gui/task_dialogs.h"
#include "../../appmain/app_main.h"
#include "../../platform/registry/registry.h"
#include "../../platform/settings/ini_store.h"
#include "../../platform/settings/registry_store.h"
#include "../../session/config_lookup.h"
#include "startup.h"
#include "temp_root.h"

namespace task_dialogs_test {

namespace {

// What the stand-in for the resource library's entry saw and answers.
struct seen_dialog {
    int calls = 0;
    std::u16string title, main, content, verification;
    unsigned common = 0;
    int icon = -1, default_button = 0, width = 0, buttons = 0;
    int answer = 0, ticked = 0;
    long status = 0;
} seen;

// Someone at the display: without one every pop-up is suppressed.
int display_user(const char16_t*, const char16_t*, const std::vector<int>&, int) { return 0; }

long entry(const task_dialog_config* c, int* pressed, int*, int* verified) {
    seen.calls++;
    seen.title = c->title;
    seen.main = c->main_instruction ? c->main_instruction : u"";
    seen.content = c->content ? c->content : u"";
    seen.verification = c->verification ? c->verification : u"";
    seen.common = c->common_buttons;
    seen.icon = c->icon;
    seen.default_button = c->default_button;
    seen.width = c->width;
    seen.buttons = c->button_count;
    *pressed = seen.answer;
    *verified = seen.ticked;
    return seen.status;
}

struct TaskDialogs : ::testing::Test {
    std::string dir;
    void SetUp() override {
        dir = test_support::make_temp_folder("task_dialogs_test");
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
        // the settings the dialogs read; the GUI layer, which a child session
        // forked later would find set up for another thread, is left alone
        config_lookup_install();
        command_line_copy = nullptr;
        setenv("INIFILE", "HKEY_CURRENT_USER\\Software\\TaskDialogsTest", 1);
        unsetenv("TAVREL_NOPOPUPS");
        settings_root_forget();
        questions_reset();
        seen = seen_dialog{};
        themed_task_dialog = entry;
        questions_set_asker(display_user);
    }
    void TearDown() override {
        themed_task_dialog = nullptr;
        questions_set_asker(nullptr);
        unsetenv("INIFILE");
        unsetenv("TAVREL_NOPOPUPS");
        settings_root_forget();
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
};

}  // namespace

TEST_F(TaskDialogs, AMessageSplitsAtItsFirstFullStopOutsideQuotes) {
    struct {
        const char16_t* text;
        const char16_t* main;
        const char16_t* content;
    } cases[] = {
        {u"Save the workspace? It has changed.", u"Save the workspace? It has changed", u""},
        {u"File saved.  \r\nIt was big.", u"File saved", u"It was big."},
        {u"Name \"a.b\" is taken. Use another", u"Name \"a.b\" is taken", u"Use another"},
        {u"No stop here", u"No stop here", u""},
    };
    for (auto& c : cases) {
        message_box_ex(0, c.text, u"T", MB_OK, IDOK, nullptr);
        EXPECT_EQ(seen.main, c.main) << std::string(c.main, c.main + 1);
        EXPECT_EQ(seen.content, c.content);
    }
    // an empty title is the product's
    message_box_ex(0, u"x", u"", MB_OK, IDOK, nullptr);
    EXPECT_EQ(seen.title, u"Tavrel APL-64");
}

TEST_F(TaskDialogs, ButtonsAndIconsComeFromTheMessageBoxType) {
    struct {
        unsigned type;
        unsigned common;
        int icon;
    } cases[] = {
        {MB_OK, TDCBF_OK, TD_NO_ICON},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, TDCBF_OK | TDCBF_CANCEL, TD_WARNING_ICON},
        {MB_YESNOCANCEL | MB_ICONASTERISK, TDCBF_YES | TDCBF_NO | TDCBF_CANCEL, TD_INFORMATION_ICON},
        {MB_YESNO | MB_ICONHAND, TDCBF_YES | TDCBF_NO, TD_ERROR_ICON},
        {MB_YESNO | MB_ICONQUESTION, TDCBF_YES | TDCBF_NO, TD_NO_ICON},
        {MB_ABORTRETRYIGNORE, TDCBF_RETRY | TDCBF_CANCEL | TDCBF_CLOSE, TD_NO_ICON},
        {MB_CANCELTRYCONTINUE, TDCBF_RETRY | TDCBF_CANCEL | TDCBF_CLOSE, TD_NO_ICON},
        {MB_RETRYCANCEL, TDCBF_RETRY | TDCBF_CANCEL, TD_NO_ICON},
        {0xE, 0, TD_NO_ICON},
    };
    for (auto& c : cases) {
        message_box_ex(0, u"Q", u"T", c.type, IDOK, nullptr);
        EXPECT_EQ(seen.common, c.common) << c.type;
        EXPECT_EQ(seen.icon, c.icon) << c.type;
    }
}

TEST_F(TaskDialogs, ATickedAnswerIsRememberedAndAnsweredWithoutADialog) {
    seen.answer = IDNO;
    seen.ticked = 1;
    EXPECT_EQ(message_box_confirm(0, u"Overwrite it?", u"T", MB_YESNO, IDYES, u"Overwrite"), IDNO);
    EXPECT_EQ(seen.calls, 1);
    EXPECT_EQ(seen.verification, u"Do not ask this question again");
    EXPECT_EQ(seen.width, 200);
    int stored = 0;
    ASSERT_TRUE(confirmation_load(u"Overwrite", &stored));
    EXPECT_EQ(stored, IDNO);
    // asked again: the remembered answer, nothing shown
    EXPECT_EQ(message_box_confirm(0, u"Overwrite it?", u"T", MB_YESNO, IDYES, u"Overwrite"), IDNO);
    EXPECT_EQ(seen.calls, 1);
    // a stored -1 asks again; an unticked answer is not kept
    confirmation_save(u"Overwrite", -1);
    seen.ticked = 0;
    seen.answer = IDYES;
    EXPECT_EQ(message_box_confirm(0, u"Overwrite it?", u"T", MB_YESNO, IDNO, u"Overwrite"), IDYES);
    EXPECT_EQ(seen.calls, 2);
    EXPECT_FALSE(confirmation_load(u"Overwrite", &stored));
    // without a key there is no check box and no memory
    message_box_ex(0, u"x", u"T", MB_OK, IDOK, nullptr);
    EXPECT_EQ(seen.verification, u"");
}

TEST_F(TaskDialogs, WithoutTheEntryOrWithPopUpsSuppressedTheDefaultAnswers) {
    // a failing entry answers the default
    seen.status = -1;
    seen.answer = IDNO;
    EXPECT_EQ(message_box_ex(0, u"Go on?", u"T", MB_YESNO, IDYES, nullptr), IDYES);
    // no entry at all: the default button, never 0
    themed_task_dialog = nullptr;
    EXPECT_EQ(message_box_ex(0, u"Go on?", u"T", MB_YESNOCANCEL, IDCANCEL, nullptr), IDCANCEL);
    themed_task_dialog = entry;
    setenv("TAVREL_NOPOPUPS", "1", 1);
    int calls = seen.calls;
    EXPECT_EQ(message_box_ex(0, u"Go on?", u"T", MB_YESNO, IDNO, nullptr), IDNO);
    EXPECT_EQ(message_box_hooked(0, u"T", MB_YESNO, IDNO, nullptr, u"%ls", u"Go on?"), IDNO);
    EXPECT_EQ(seen.calls, calls);
    EXPECT_TRUE(questions_transcript().empty());
}

TEST_F(TaskDialogs, TheHookedMessageBoxRemembersAnAnswerGivenWithItsBoxTicked) {
    confirmation_record r;
    r.key = u"Quit";
    questions_script({IDYES | QUESTION_TICKED});
    EXPECT_EQ(message_box_hooked(0, u"Quit", MB_YESNO, IDNO, &r, u"Quit with %d changes in %ls?", 3, u"WS"), IDYES);
    ASSERT_EQ(questions_transcript().size(), 1u);
    EXPECT_EQ(questions_transcript()[0].text, u"Quit with 3 changes in WS?");
    EXPECT_EQ(questions_transcript()[0].check_text, u"Don't show me this message again");
    EXPECT_EQ(r.result_flags & CONFIRM_TICKED, CONFIRM_TICKED);
    EXPECT_EQ(message_box_hooked(0, u"Quit", MB_YESNO, IDNO, &r, u"again"), IDYES);
    EXPECT_EQ(questions_transcript().size(), 1u);
    // unticked: answered, not kept
    confirmation_record o;
    o.key = u"Other";
    questions_script({IDNO});
    EXPECT_EQ(message_box_hooked(0, u"T", MB_YESNO, IDYES, &o, u"x"), IDNO);
    int stored;
    EXPECT_FALSE(confirmation_load(u"Other", &stored));
    EXPECT_EQ(o.result_flags, 0u);
}

}  // namespace task_dialogs_test
