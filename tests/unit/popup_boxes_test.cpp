// The system's shared pop-ups: a message box logged by its icon, answered at
// once when pop-ups are suppressed, and captioned by the "MESSAGEBOX"
// template; the exit and rebuild dialogs' fixed answers.
#include <gtest/gtest.h>
#include <syslog.h>

#include <cstdlib>
#include <string>

#include "../../gui/popup_boxes.h"
#include "config.h"
#include "eventlog.h"

namespace popup_boxes_test {

namespace {

std::string logged;
int logged_priority = -1;
void capture_sink(int priority, const char*, const char* text) {
    logged_priority = priority;
    logged = text;
}

const char16_t* caption_store = nullptr;
bool store_says_no_popups = false;
const char16_t* lookup(const char16_t* name) {
    std::u16string n = name;
    if (n == u"Captions\\MESSAGEBOX") return caption_store;
    if (n == u"TAVREL_NOPOPUPS" && store_says_no_popups) return u"1";
    return nullptr;
}

struct PopupBoxes : ::testing::Test {
    void (*kept_sink)(int, const char*, const char*) = nullptr;
    config_value_fn kept_lookup = nullptr;
    void SetUp() override {
        kept_sink = event_log_sink;
        event_log_sink = capture_sink;
        kept_lookup = config_value_hook;
        config_value_hook = lookup;
        caption_store = nullptr;
        store_says_no_popups = false;
        setenv("TAVREL_EVENTLOGGINGLEVEL", "1", 1);
        unsetenv("TAVREL_NOPOPUPS");
        unsetenv("RunAsService");
        questions_reset();
        logged.clear();
    }
    void TearDown() override {
        unsetenv("TAVREL_EVENTLOGGINGLEVEL");
        unsetenv("TAVREL_NOPOPUPS");
        event_log_close();
        event_log_sink = kept_sink;
        config_value_hook = kept_lookup;
        questions_reset();
    }
};

}  // namespace

// Fault mended: errors are logged as errors, warnings as warnings, and any
// other box as information.
TEST_F(PopupBoxes, ABoxIsLoggedByItsIconAndSuppressedItAnswersItsDefault) {
    struct {
        unsigned style;
        int priority;
    } cases[] = {
        {MB_OK | MB_ICONHAND, LOG_ERR},          {MB_OK | MB_ICONEXCLAMATION, LOG_WARNING},
        {MB_YESNO | MB_ICONQUESTION, LOG_INFO},  {MB_OK | MB_ICONASTERISK, LOG_INFO},
        {MB_OK, LOG_INFO},
    };
    setenv("TAVREL_NOPOPUPS", "1", 1);
    for (const auto& c : cases) {
        questions_script({IDNO});
        EXPECT_EQ(show_message_box(0, u"Disk full", u"T", c.style, IDCANCEL), IDCANCEL);
        EXPECT_EQ(logged, "Disk full");
        EXPECT_EQ(logged_priority, c.priority) << c.style;
    }
    EXPECT_TRUE(questions_transcript().empty()) << "nothing was shown";
    EXPECT_EQ(exit_dialog(0, 0), EXIT_DIALOG_SUPPRESSED);
    EXPECT_EQ(logged, "EXIT");
    EXPECT_EQ(rebuild_error_dialog(0, 0), REBUILD_DIALOG_SUPPRESSED);
    EXPECT_EQ(logged, "Load failed to rebuild objects");
    // the environment's 0 wins over a store that says 1
    store_says_no_popups = true;
    questions_script({IDOK});
    setenv("TAVREL_NOPOPUPS", "0", 1);
    EXPECT_FALSE(popups_suppressed());
    unsetenv("TAVREL_NOPOPUPS");
    EXPECT_TRUE(popups_suppressed());
}

TEST_F(PopupBoxes, TheCaptionComesFromTheMessageBoxTemplate) {
    questions_script({IDYES, IDNO});
    EXPECT_EQ(show_message_box(0, u"Go?", u"Saving", MB_YESNO, IDNO), IDYES);
    EXPECT_EQ(questions_transcript().back().caption, u"Saving");
    caption_store = u"{TITLE} - Tavrel session";
    EXPECT_EQ(show_message_box(0, u"Go?", u"Saving", MB_YESNO, IDYES), IDNO);
    EXPECT_EQ(questions_transcript().back().caption, u"Saving - Tavrel session");
}

}  // namespace popup_boxes_test
