// Deferred GUI actions (queue growth, a number handed out again, actions that
// queue actions, errors inside a run) and the row list of OCXClass and Class
// objects, on records made by hand.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "../../gui/gui_model.h"
#include "../../gui/gui_defer.h"
#include "error.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "root.h"
#include "test_support.h"

namespace gui_defer_test {

namespace {

using test_support::fresh_workspace;

std::vector<std::pair<int, int>> calls;   // (object, arg) of each action run
void record_call(int n, int arg) { calls.emplace_back(n, arg); }

void workspace_with_table() {
    fresh_workspace();
    deferred_actions_reset();
    calls.clear();
    gui_table_check();
}

int new_object(int cls = GC_FORM) { return gui_new_record(cls, 1, nullptr); }

TEST(DeferredActions, QueueGrowsBySixteenAndIsFreedAfterARun) {
    workspace_with_table();
    int n = new_object();
    EXPECT_EQ(deferred_actions_capacity(), 0);
    for (int i = 0; i < 16; i++) defer_gui_action(n, record_call, i);
    EXPECT_EQ(deferred_actions_capacity(), 16);
    defer_gui_action(n, record_call, 16);
    EXPECT_EQ(deferred_actions_capacity(), 32);
    EXPECT_NE(run_deferred_gui_actions(), 0);
    ASSERT_EQ(calls.size(), 17u);
    for (int i = 0; i < 17; i++) EXPECT_EQ(calls[i], std::make_pair(n, i));   // queued order, no merging
    EXPECT_EQ(deferred_actions_capacity(), 0);
    EXPECT_EQ(run_deferred_gui_actions(), 0);   // nothing queued
    defer_gui_action(n, record_call, 0);
    EXPECT_EQ(deferred_actions_capacity(), 16);
    deferred_actions_reset();
}

TEST(DeferredActions, ANumberHandedOutAgainGetsNoActionOfTheObjectThatWent) {
    workspace_with_table();
    int a = new_object(), b = new_object();
    defer_gui_action(a, record_call, 1);
    defer_gui_action(b, record_call, 2);
    gui_drop_record(a);
    int again = new_object();
    ASSERT_EQ(again, a);   // the lowest free number
    run_deferred_gui_actions();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(b, 2));
    EXPECT_NE(gui_record(again), nullptr);
    // nothing is queued for an object that does not exist
    defer_gui_action(99, record_call, 3);
    EXPECT_EQ(deferred_actions_pending(), 0);
}

TEST(DeferredActions, DeletionGoesAtTheRunAndSkipsTheReplacement) {
    workspace_with_table();
    int a = new_object();
    defer_gui_action(a, gui_object_delete, 0);
    EXPECT_NE(gui_record(a), nullptr);   // still there until the run
    run_deferred_gui_actions();
    EXPECT_EQ(gui_record(a), nullptr);
    // queued, then dropped and replaced before the run: the new one stays
    int b = new_object();
    defer_gui_action(b, gui_object_delete, 0);
    gui_drop_record(b);
    int c = new_object();
    ASSERT_EQ(c, b);
    run_deferred_gui_actions();
    EXPECT_NE(gui_record(c), nullptr);
}

void run_queue() { run_deferred_gui_actions(); }

TEST(DeferredActions, AQueuedDeletionWaitsForTheLineCheckNotForACollection) {
    workspace_with_table();
    auto saved = run_deferred_gui_actions_hook;
    run_deferred_gui_actions_hook = run_queue;
    int a = new_object();
    EXPECT_EQ(deferred_gui_actions_waiting, 0);
    defer_gui_action(a, gui_object_delete, 0);
    EXPECT_EQ(deferred_gui_actions_waiting, 1);
    // a collection runs inside allocations: it leaves the objects alone
    heap_collect();
    EXPECT_NE(gui_record(a), nullptr);
    run_waiting_gui_actions();   // what the lines of functions and dfns run
    EXPECT_EQ(gui_record(a), nullptr);
    EXPECT_EQ(deferred_gui_actions_waiting, 0);
    run_deferred_gui_actions_hook = saved;
}

int second_object;
int nested_result;
void queue_another(int, int) {
    nested_result = run_deferred_gui_actions();   // a run in a run does nothing
    defer_gui_action(second_object, record_call, 7);
}

TEST(DeferredActions, AnActionThatQueuesAnotherRunsBothInOnePass) {
    workspace_with_table();
    int a = new_object();
    second_object = new_object();
    nested_result = -1;
    defer_gui_action(a, queue_another, 0);
    run_deferred_gui_actions();
    EXPECT_EQ(nested_result, 0);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], std::make_pair(second_object, 7));
    EXPECT_EQ(deferred_actions_capacity(), 0);
}

void failing_action(int, int) {
    temps_node t;
    temps_push(&t, add_ref(shared_zero()));   // released by the trap
    signal_error(ERR_DOMAIN, 0, 0, "test", __LINE__);
}

TEST(DeferredActions, AnErrorEndsTheRunAndTheRestWaitForTheNext) {
    workspace_with_table();
    int a = new_object(), b = new_object();
    defer_gui_action(a, record_call, 1);
    defer_gui_action(b, failing_action, 0);
    defer_gui_action(a, record_call, 2);
    temps_node* mark = g_temps_head;
    uint32_t frames = si_frame_count;
    int result = -1;
    int code = test_support::dispatched([&] { result = run_deferred_gui_actions(); });
    EXPECT_EQ(code, 0);   // absorbed: the error never reached the top level
    EXPECT_EQ(result, 0);
    EXPECT_EQ(g_temps_head, mark);
    EXPECT_EQ(si_frame_count, frames);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(deferred_actions_pending(), 1);
    EXPECT_EQ(deferred_gui_actions_waiting, 1);   // the next line check tries again
    EXPECT_NE(run_deferred_gui_actions(), 0);
    EXPECT_EQ(deferred_gui_actions_waiting, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1], std::make_pair(a, 2));
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(ProtectedDepth, GivesTheDepthUnderItsOwnTrap) {
    workspace_with_table();
    word v = as_word(test_support::nest({test_support::int_scalar(1), test_support::nest({test_support::int_scalar(2)})}));
    int64_t d = 0;
    int ok = 0;
    EXPECT_EQ(test_support::dispatched([&] { ok = protected_depth(&v, &d); }), 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(d, -2);   // uneven depths: negative under ⎕ML 1
    release_slot(&v);
}

TEST(ObjectCensus, TheFirstDecidingClassAnswers) {
    struct census_case {
        std::vector<int> classes;
        int expected;
    } cases[] = {
        {{}, 3},
        {{GC_FORM, GC_BUTTON}, 3},
        {{GC_OLESERVER}, 4},
        {{GC_OLESERVER, GC_NETTYPE}, 2},
        {{GC_NETTYPE, GC_ACTIVEXCONTROL}, 2},
        {{GC_FORM, GC_ACTIVEXCONTROL, GC_NETTYPE}, 0},
    };
    for (const auto& c : cases) {
        workspace_with_table();
        for (int cls : c.classes) new_object(cls);
        EXPECT_EQ(workspace_object_census(), c.expected) << c.classes.size();
    }
    // with no deciding object, a class in the workspace answers 2
    workspace_with_table();
    pocket* ns = new_namespace(test_support::node("K"));
    ns_flags(ns) |= NSF_CLASS;
    word w = as_word(ns);
    release_slot(&w);
    EXPECT_EQ(workspace_object_census(), 2);
    new_object(GC_ACTIVEXCONTROL);
    EXPECT_EQ(workspace_object_census(), 0);
}

// ---- the row list ----

uint32_t count_of(int n) { return gui_record(n)->ref_count; }

void rows_grow_and_reuse() {
    EXPECT_EQ(gui_row_count(), 0);
    std::vector<int> objs;
    for (int i = 0; i < 16; i++) objs.push_back(new_object(GC_OCXCLASS));
    EXPECT_EQ(gui_row_assign(objs[0]), 1);
    EXPECT_EQ(gui_row_count(), 15);
    for (int i = 1; i < 15; i++) EXPECT_EQ(gui_row_assign(objs[i]), i + 1);
    EXPECT_EQ(gui_row_count(), 15);
    EXPECT_EQ(gui_row_assign(objs[15]), 16);
    EXPECT_EQ(gui_row_count(), 25);
    // an object with a row keeps it, and its count stays
    uint32_t before = count_of(objs[3]);
    EXPECT_EQ(gui_row_assign(objs[3]), 4);
    EXPECT_EQ(count_of(objs[3]), before);
    // the lowest emptied row is taken first
    gui_row_release(3);
    EXPECT_EQ(count_of(objs[2]), before - 1);
    int extra = new_object(GC_OCXCLASS);
    EXPECT_EQ(gui_row_assign(extra), 3);
    // rows outside the list are ignored
    for (int r : {0, -1, 26, 1000}) gui_row_release(r);
    EXPECT_EQ(gui_row_assign(extra), 3);
    EXPECT_EQ(gui_row_count(), 25);
    // an object that goes gives its row back
    gui_drop_record(objs[1]);
    EXPECT_EQ(gui_row_assign(new_object(GC_OCXCLASS)), 2);
    EXPECT_EQ(heap_check_guarded(), 0);
}

TEST(GuiRows, FirstListHasFifteenRowsAndGrowsByTen) {
    // also with every pocket moved at each allocation: the list moves as it grows
    test_support::run_both_ways(workspace_with_table, [] {}, [] { test_support::op(rows_grow_and_reuse); });
}

TEST(GuiRows, AFullListGivesNoRowUntilOneIsReleased) {
    workspace_with_table();
    for (int i = 0; i < 255; i++) ASSERT_EQ(gui_row_assign(new_object(GC_OCXCLASS)), i + 1);
    EXPECT_EQ(gui_row_count(), 255);
    int late = new_object(GC_OCXCLASS);
    EXPECT_EQ(gui_row_assign(late), 0);
    EXPECT_EQ(gui_row_count(), 255);
    gui_row_release(200);
    EXPECT_EQ(gui_row_assign(late), 200);
}

// A collection walks every item of the table: what the row list holds by count
// lives, even when the object vector no longer holds it too.
TEST(GuiRows, ACollectionKeepsWhatTheRowsHoldAndWhatSurvivesAnExpunge) {
    workspace_with_table();
    int forms[3], classes[3];
    for (int i = 0; i < 3; i++) {
        forms[i] = new_object(GC_FORM);
        classes[i] = new_object(GC_OCXCLASS);
        ASSERT_EQ(gui_row_assign(classes[i]), i + 1);
    }
    gui_drop_record(forms[1]);
    gui_drop_record(classes[1]);
    heap_collect();
    EXPECT_EQ(heap_check_guarded(), 0);
    for (int i : {0, 2}) {
        ASSERT_NE(gui_record(forms[i]), nullptr);
        ASSERT_NE(gui_record(classes[i]), nullptr);
        EXPECT_EQ(gui_head(classes[i])[H_CLASS], GC_OCXCLASS);
        EXPECT_EQ(gui_row_assign(classes[i]), i + 1);   // the row it had
    }
    EXPECT_EQ(gui_record(forms[1]), nullptr);
    EXPECT_EQ(gui_row_assign(new_object(GC_OCXCLASS)), 2);   // the expunged one's row is free
    // the row the last holder of a record: the object vector lets go of it first
    word* cell = &gui_items(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS])[classes[2] - 1];
    word old = *cell;
    *cell = as_word(add_ref(shared_zero()));
    release_word(old);
    heap_collect();
    EXPECT_EQ(heap_check_guarded(), 0);
    EXPECT_EQ(collect_count(), 0u);
    gui_row_release(3);   // its count goes with the row
    EXPECT_EQ(heap_check_guarded(), 0);
}

// A named namespace that carries object n.
void name_object(const char* name, int n) {
    pocket* ns = new_namespace(test_support::node(name));
    word w = as_word(ns);
    release_slot(&w);
    pocket* node = symbol_lookup(name, strlen(name), ET_CHAR8, lookup_no_insert, 0);
    gui_link_space(space_of_ref(sn_value(node)), n);
}

TEST(GuiRows, ClassObjectRowByNameAndKind) {
    workspace_with_table();
    int ocx = new_object(GC_OCXCLASS), cls = new_object(GC_CLASS), form = new_object(GC_FORM);
    name_object("X", ocx);
    name_object("C", cls);
    name_object("F", form);
    int row = gui_row_assign(ocx);
    ASSERT_NE(row, 0);
    struct row_case {
        const char32_t* name;
        int row, control;
    } cases[] = {
        {U"X", row, GC_OCXCONTROL},
        {U"C", 0, GC_VBXCONTROL},   // a Class object without a row
        {U"F", 0, 0},               // another kind
        {U"Nothing", 0, 0},         // no object
    };
    for (const auto& c : cases) {
        word v = as_word(test_support::chars(c.name));
        int control = -1;
        EXPECT_EQ(gui_class_object_row(v, &control), c.row);
        EXPECT_EQ(control, c.control);
        release_slot(&v);
    }
    // a reference names it too
    pocket* node = symbol_lookup("X", 1, ET_CHAR8, lookup_no_insert, 0);
    int control = 0;
    EXPECT_EQ(gui_class_object_row(sn_value(node), &control), row);
    EXPECT_EQ(control, GC_OCXCONTROL);
}

// The compactor gives the object vector's free tail back to the heap, keeps
// ten entries and every object below the highest one still alive.
TEST(ObjectTable, CompactionTrimsTheFreeTailOfTheObjectVector) {
    workspace_with_table();
    auto saved_hook = trim_gui_tables_hook;
    trim_gui_tables_hook = trim_gui_tables;
    std::vector<int> made;
    for (int i = 0; i < 40; i++) made.push_back(new_object());
    auto length = [] {
        return pocket_element_count(as_pocket(gui_items(root_slot(RS_GUI_OBJECTS))[T_OBJECTS]));
    };
    EXPECT_GE(length(), 41u);
    for (int n : made)
        if (n != made[4] && n != made[20]) gui_drop_record(n);
    compact(0, -1);
    EXPECT_EQ(length(), uint64_t(made[20]));
    ASSERT_NE(gui_head(made[20]), nullptr);
    EXPECT_EQ(gui_head(made[20])[H_NUMBER], made[20]);
    gui_drop_record(made[20]);
    compact(0, -1);
    EXPECT_EQ(length(), 10u);
    EXPECT_EQ(gui_head(made[4])[H_NUMBER], made[4]);
    // numbers are handed out again from the lowest, and the vector grows again
    for (int i = 0; i < 30; i++) new_object();
    EXPECT_GE(length(), 31u);
    EXPECT_EQ(trim_gui_tables(), 1);
    EXPECT_EQ(trim_gui_tables(), 0);
    trim_gui_tables_hook = saved_hook;
}

}  // namespace

}  // namespace gui_defer_test
