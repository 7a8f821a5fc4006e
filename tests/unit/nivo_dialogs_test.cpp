// The client dialogs' reply matching and option sets, and the keys that aim
// a command at one window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "../../apl/dudav/src/keycodes.h"
#include "../../comms/nivo_windows.h"
#include "../../session/key_queue.h"
#include "../../session/window_keys.h"

namespace nivo_dialogs_test {

namespace {

// The length goes along with the pointer, so the matcher is told where the text ends and a case
// can stop in the middle of a number.
int64_t token_of(const std::string& s) { return nivo_reply_token(s.data(), int64_t(s.size())); }

}  // namespace

TEST(NivoDialogs, ReplyTokenIsTheTopLevelWholeNumber) {
    // A token counts only as an unsigned whole number directly inside the object that follows the
    // name: of {"x":{"token":5},"token":6} the 5 is passed over and 6 is the answer. Every other
    // outcome is -1, so a token of -3 reads the same as none. A number cut off by the end of the
    // text gives -1 too, while one closed by its brace counts even if the array never closes.
    const struct {
        const char* text;
        int64_t token;
    } cases[] = {
        {R"(["ReplyOptionsDialog",{"index":1,"token":7}])", 7},
        {R"(["ReplyOptionsDialog",{"token": 7}])", 7},   // white space is JSON's own
        {R"( [ "ReplyTaskDialog" , { "value" : "a\"token\":9" , "token" : 12 } ] )", 12},
        {R"(["ReplyStringDialog",{"x":{"token":5},"token":6}])", 6},
        {R"(["ReplyStringDialog",{"x":{"token":5}}])", -1},
        {R"(["ReplyStringDialog",{"x":["token",5]}])", -1},
        {R"(["ReplyOptionsDialog",{"token":"7"}])", -1},
        {R"(["ReplyOptionsDialog",{"token":7.5}])", -1},
        {R"(["ReplyOptionsDialog",{"token":-3}])", -1},
        {R"(["ReplyOptionsDialog",{"token":7)", -1},
        {R"(["ReplyOptionsDialog",{"token":7},)", 7},   // what follows the object is not the token's business
        {R"({"token":7})", -1},
        {R"(["ReplyOptionsDialog",{}])", -1},
        {"", -1},
    };
    for (const auto& c : cases) EXPECT_EQ(token_of(c.text), c.token) << c.text;
}

TEST(NivoDialogs, OnlyTheThreeReplyNamesAreTakenAside) {
    const struct {
        const char* text;
        bool taken;
    } cases[] = {
        {R"(["ReplyOptionsDialog",{"index":0,"token":99}])", true},
        {R"(["ReplyTaskDialog",{"token":99}])", true},
        {R"(["ReplyStringDialog",{"value":"x"}])", true},
        {R"(["Execute",{"text":"1+1\n","token":99}])", false},
        {R"(["ReplyOptionsDialogs",{"token":99}])", false},
        {R"(["ReplyOptionsDialog"])", false},
    };
    // The name must match whole, so one letter more is refused, and an object must follow it. The
    // token plays no part: 99 belongs to no dialog opened here, and the third row has none, yet
    // both are taken.
    for (const auto& c : cases) EXPECT_EQ(nivo_capture_reply(c.text, int64_t(strlen(c.text))), c.taken) << c.text;
}

TEST(NivoDialogs, OptionSetsAndTheirResults) {
    const struct {
        int type;
        std::vector<std::string> names;
        std::vector<int> results;
    } cases[] = {
        {0, {"Abort", "Retry", "Ignore"}, {ND_ABORT, ND_RETRY, ND_IGNORE}},
        {1, {"Cancel", "Retry", "Continue"}, {ND_CANCEL, ND_RETRY, ND_CONTINUE}},
        {2, {}, {}},
        {3, {"OK"}, {ND_OK}},
        {4, {"OK", "Cancel"}, {ND_OK, ND_CANCEL}},
        {5, {"Retry", "Cancel"}, {ND_RETRY, ND_CANCEL}},
        {6, {"Yes", "No"}, {ND_YES, ND_NO}},
        {7, {"Yes", "No", "Cancel"}, {ND_YES, ND_NO, ND_CANCEL}},
        {9, {}, {}},
    };
    for (const auto& c : cases) {
        const char* const* names;
        const int* results;
        int n = nivo_dialog_options(c.type, &names, &results);
        // The count must match before the loop indexes the expected vectors. For types 2 and 9 it
        // is 0, and neither pointer is read.
        ASSERT_EQ(n, int(c.names.size())) << c.type;
        for (int i = 0; i < n; i++) {
            EXPECT_EQ(names[i], c.names[size_t(i)]);
            EXPECT_EQ(results[i], c.results[size_t(i)]);
        }
    }
}

TEST(NivoDialogs, WithoutAClientEveryDialogAnswersAtOnce) {
    static const int own[] = {ND_OK};
    // The last argument comes back as the answer, although own holds only ND_OK.
    EXPECT_EQ(nivo_options_dialog(own, "Save?", "Title", 7, ND_NO), ND_NO);
    const nivo_task_button buttons[] = {{101, "One"}, {102, "Two"}, {0, nullptr}};
    EXPECT_EQ(nivo_task_dialog("Title", ND_CANCEL, buttons, "Pick", nullptr), ND_CANCEL);
    char value[8] = "old";
    // The buffer is emptied even though the answer is a cancel, so "old" does not survive the
    // call.
    EXPECT_EQ(nivo_string_dialog("Title", "Name", value, sizeof value), ND_CANCEL);
    EXPECT_STREQ(value, "");
}

TEST(WindowKeys, ACommandGoesToTheWindowNamedBeforeIt) {
    // The queue is global, so its count is cleared before and after to keep the tests apart.
    key_queue_count = 0;
    ASSERT_EQ(session_queue_window_command(5, -87), 1);
    const int32_t queued[] = {INPUT_TAKE_NEXT, KEY_SELECT_WINDOW, INPUT_TAKE_NEXT, 5, INPUT_TAKE_NEXT, -87};
    ASSERT_EQ(key_queue_count, 6);
    for (int i = 0; i < 6; i++) EXPECT_EQ(key_queue[i].code, queued[i]) << i;
    key_queue_count = 0;

    // what the reader sees after the markers: the select code, the key, the command
    session_window_route_reset();
    int32_t key = 0;
    // The result is 0 for a code outside a sequence, 1 for one held back, and 2 when the command
    // is complete and key is filled in.
    EXPECT_EQ(session_window_route('a', &key), 0);
    EXPECT_EQ(session_window_route(KEY_SELECT_WINDOW, &key), 1);
    EXPECT_EQ(session_window_route(-1, &key), 1);  // a key of no window is still a key
    EXPECT_EQ(session_window_route(-44, &key), 2);
    EXPECT_EQ(key, -1);
    EXPECT_EQ(session_window_route(-44, &key), 0);  // the next command is the session's again
}

TEST(WindowKeys, AllSixOrNone) {
    // Five places are free and a command needs six. A partial one would leave the router waiting,
    // and it would take later codes for the missing key or command.
    key_queue_count = KEY_QUEUE_SIZE - 5;
    EXPECT_EQ(session_queue_window_command(3, -4), 0);
    EXPECT_EQ(key_queue_count, KEY_QUEUE_SIZE - 5);
    key_queue_count = 0;
}

}  // namespace nivo_dialogs_test
