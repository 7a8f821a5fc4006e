// Accepting a completion candidate: the missing characters typed, control
// characters skipped, a full queue stops the typing; folders typed quoted;
// the remembered choice of each prefix, newest first within the count.
#include <gtest/gtest.h>
#include <string>
#include "../../session/completion_accept.h"
#include "../../session/key_queue.h"

namespace completion_accept_test {

namespace {

std::u32string queued_text() {
    std::u32string s;
    int32_t code, aux;
    bool marker = false;
    while (key_queue_take(&code, &aux)) {
        if (marker) s += char32_t(code);
        marker = !marker && code < 0;
    }
    return s;
}

TEST(CompletionAccept, TypesTheRestAndStopsWhenTheQueueIsFull) {
    session_discard_typeahead();
    completion_history_clear();
    EXPECT_EQ(completion_accept(U"al", 2, U"alp\tha", 6, 2, 0, nullptr, 0), 3u);
    EXPECT_EQ(queued_text(), U"pha");
    // a long candidate types only while the queue has room
    std::u32string long_name(400, U'x');
    size_t typed = completion_accept(U"x", 1, long_name.data(), long_name.size(), 1, 0, nullptr, 0);
    EXPECT_EQ(typed, size_t(KEY_QUEUE_SIZE / 2));
    EXPECT_EQ(queued_text().size(), typed);
    // a workspace folder: the command, then the folder quoted
    EXPECT_EQ(completion_accept(U")lo", 3, U")load /ws/one", 13, 3, 100, U"/ws/one", 7), 12u);
    EXPECT_EQ(queued_text(), U"ad \"/ws/one\"");
}

TEST(CompletionAccept, RemembersTheChoiceOfEachPrefix) {
    session_discard_typeahead();
    completion_history_clear();
    completion_history_configure(true, 2);
    completion_accept(U"a", 1, U"alpha", 5, 1, 0, nullptr, 0);
    completion_accept(U"a", 1, U"alps", 4, 1, 0, nullptr, 0);
    completion_accept(U"b", 1, U"beta", 4, 1, 0, nullptr, 0);
    size_t n;
    const char32_t* c = completion_remembered(U"a", 1, &n);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(std::u32string(c, n), U"alps") << "a later choice replaces the earlier";
    completion_accept(U"c", 1, U"chi", 3, 1, 0, nullptr, 0);
    EXPECT_EQ(completion_remembered(U"a", 1, &n), nullptr) << "only the newest two are kept";
    EXPECT_NE(completion_remembered(U"c", 1, &n), nullptr);
    completion_history_configure(false, 10);
    EXPECT_EQ(completion_remembered(U"c", 1, &n), nullptr) << "history off keeps none";
    completion_history_configure(true, 10);
    queued_text();
}

}  // namespace

}  // namespace completion_accept_test
