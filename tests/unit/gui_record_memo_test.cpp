// The object table's memory of the record last found: what it answers must
// be what a walk of the table answers after every kind of change.
#include <gtest/gtest.h>
#include "../../gui/gui_model.h"
#include <cstring>
#include <vector>
#include "heap.h"
#include "test_support.h"

namespace gui_record_memo_test {

namespace {

struct RecordMemo : ::testing::Test {
    void SetUp() override {
        test_support::fresh_workspace();
        gui_table_check();
    }
    // the memory's answer against the walk's, for every number in use and one past
    static void expect_as_walked() {
        for (int k = 1; k <= gui_object_limit(); k++) {
            pocket* walked = gui_record_walk(k);
            EXPECT_EQ(gui_record(k), walked) << k;
            int32_t* h = gui_head(k);
            if (!walked) {
                EXPECT_EQ(h, nullptr) << k;
                continue;
            }
            ASSERT_NE(h, nullptr) << k;
            EXPECT_EQ(h, static_cast<int32_t*>(pocket_data(as_pocket(gui_items(as_word(walked))[REC_HEAD])))) << k;
            EXPECT_EQ(h[H_NUMBER], k);
        }
    }
};

TEST_F(RecordMemo, AnswersAsTheWalkAfterEachChangeOfTheTable) {
    int a = gui_new_record(GC_FORM, 1, nullptr);
    int32_t serial_a = gui_head(a)[H_SERIAL];
    expect_as_walked();
    // dropped, then the number handed out again: the new record's head
    gui_drop_record(a);
    EXPECT_EQ(gui_head(a), nullptr);
    EXPECT_EQ(gui_class_of(a), -1);
    int b = gui_new_record(GC_TIMER, 1, nullptr);
    ASSERT_EQ(b, a);
    EXPECT_NE(gui_head(b)[H_SERIAL], serial_a);
    EXPECT_EQ(gui_class_of(b), GC_TIMER);
    expect_as_walked();
    // enough records that the object vector is made anew, larger
    int first_limit = gui_object_limit();
    std::vector<int> made;
    while (gui_object_limit() == first_limit) made.push_back(gui_new_record(GC_TIMER, 1, nullptr));
    expect_as_walked();
    // a head replaced whole
    pocket* head = pocket_alloc_unsqueezable(ET_INT32, 1, H_WORDS);
    memcpy(pocket_data(head), gui_head(b), H_WORDS * sizeof(int32_t));
    static_cast<int32_t*>(pocket_data(head))[H_CLASS] = GC_FORM;
    EXPECT_EQ(gui_class_of(b), GC_TIMER);
    gui_store(b, REC_HEAD, head);
    EXPECT_EQ(gui_class_of(b), GC_FORM);
    // the heap compacted: every record moved
    int last = made.back();
    for (int k : made) gui_drop_record(k);
    compact(0, 0);
    expect_as_walked();
    EXPECT_EQ(gui_head(last), nullptr);
    // trimmed in place: the numbers past the end are no records
    trim_gui_tables();
    expect_as_walked();
    EXPECT_EQ(gui_record(last), nullptr);
}

// Objects looked up in turn, as an event moves between an object and its
// parents, are each remembered; a change of the table forgets them all.
TEST_F(RecordMemo, RemembersObjectsLookedUpInTurn) {
    std::vector<int> made;
    for (int i = 0; i < 2 * GUI_RECORD_MEMOS + 1; i++) made.push_back(gui_new_record(GC_TIMER, 1, nullptr));
    for (int round = 0; round < 3; round++)
        for (int k : made) {
            ASSERT_NE(gui_head(k), nullptr) << k;
            EXPECT_EQ(gui_head(k)[H_NUMBER], k);
        }
    // two numbers that share a memo, asked for alternately
    int a = made[0], b = made[GUI_RECORD_MEMOS];
    ASSERT_EQ(a & (GUI_RECORD_MEMOS - 1), b & (GUI_RECORD_MEMOS - 1));
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(gui_head(a)[H_NUMBER], a);
        EXPECT_EQ(gui_head(b)[H_NUMBER], b);
    }
    gui_drop_record(made[1]);
    EXPECT_EQ(gui_head(made[1]), nullptr);
    expect_as_walked();
}

}  // namespace

}  // namespace gui_record_memo_test
