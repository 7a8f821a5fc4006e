// The thread services behind the Threads window: descriptions, texts,
// selection, pause marks and the session's input test, over a thread list
// with threads that have not started.
#include <gtest/gtest.h>
#include <string>
#include "op.h"
#include "si.h"
#include "test_support.h"
#include "thread.h"
#include "thread_internal.h"
#include "threaddebug.h"
#include "sitext.h"
#include "startup.h"

namespace threaddebug_test {

using namespace thread_core;
using namespace test_support;

namespace {

struct ThreadDebug : ::testing::Test {
    void SetUp() override {
        fresh_workspace();
        root_thread();
    }
    void TearDown() override { threads_reset(); }
    // A thread that has not run, with a state, flags and, when framed, one
    // frame of the given kind on its own chain.
    apl_thread* add(uint32_t number, int state, uint32_t flags = 0, int frame_kind = -1) {
        apl_thread* t = thread_new_record();
        t->number = number;
        t->state = state;
        t->flags = flags;
        if (frame_kind >= 0) t->ref(RW_SI) = as_word(new_slots_frame(unsigned(frame_kind), 1, 0));
        list.push_back(t);
        apl_thread_count = int(list.size());
        return t;
    }
    static std::u32string describe(uint32_t n, size_t size) {
        char32_t b[64];
        size_t k = thread_describe(n, b, size);
        EXPECT_EQ(b[k], 0u);
        return std::u32string(b, k);
    }
};

TEST_F(ThreadDebug, DescriptionsHaveTheNameWhenItFits) {
    apl_thread* t = add(3, TS_DELAY);
    EXPECT_EQ(describe(3, 64), U"Tid:3");
    t->ref(RW_TNAMEV) = as_word(chars(U"worker"));
    EXPECT_EQ(describe(3, 64), U"Tid:3 (worker)");
    EXPECT_EQ(describe(3, 21), U"Tid:3 (worker)");
    t = find_thread(3);
    release_slot(&t->ref(RW_TNAMEV));
    t->ref(RW_TNAMEV) = as_word(chars(U"a-rather-long-worker-name"));
    EXPECT_EQ(describe(3, 30), U"Tid:3");    // no room for the name
    EXPECT_EQ(describe(3, 20), U"");         // no room at all
    EXPECT_EQ(describe(9, 64), U"");         // no such thread
}

// The Threads window's Location: a thread not yet started says so; one
// with nothing on its chain has no line; no thread waits on tokens.
TEST_F(ThreadDebug, LocationsOfThreadsNotStartedOrWithoutFrames) {
    add(1, TS_PENDING);
    add(2, TS_PENDING + 1);
    add(3, TS_DELAY);
    struct { uint32_t n; const char16_t* location; } cases[] = {
        {0, u""}, {1, u"--Not Yet Started--"}, {2, u"--Not Yet Started--"}, {3, u""}, {9, u""},
    };
    for (auto& c : cases) {
        char16_t out[64];
        size_t n = thread_location_text(c.n, out, 64);
        EXPECT_EQ(std::u16string(out, n), c.location) << c.n;
        EXPECT_EQ(thread_treq_text(c.n, out, 64), 0u) << c.n;
    }
    char16_t small[6];
    EXPECT_EQ(thread_location_text(1, small, 6), 5u);   // cut to the room
    EXPECT_EQ(std::u16string(small), u"--Not");
}

TEST_F(ThreadDebug, StatusAndStateTexts) {
    add(1, 18);
    add(2, 29, 0x01);
    add(4, 77);
    struct { uint32_t n; const char32_t *status, *state; } cases[] = {
        {0, U"Normal", U"Session"},   // thread 0 owns the session
        {1, U"Normal", U"⎕DQ"},
        {2, U"Paused", U"⎕TGET (Ready to continue)"},
        {4, U"Normal", U""},
        {5, U"Terminated", U""},
    };
    for (auto& c : cases) {
        EXPECT_EQ(std::u32string(thread_status_text(c.n)), c.status) << c.n;
        EXPECT_EQ(std::u32string(thread_state_text(c.n)), c.state) << c.n;
    }
    thread_select(1);
    EXPECT_EQ(std::u32string(thread_state_text(1)), U"Session");
    EXPECT_EQ(std::u32string(thread_state_text(0)), U"(no stack)");
}

TEST_F(ThreadDebug, PausingSparesTheSessionThreadAndThreadsWithNothingToRun) {
    add(1, TS_DELAY, 0, 0x12);
    add(2, TS_DELAY);              // nothing on its chain
    add(3, TS_SESSION, 0, 0x12);
    thread_select(3);
    EXPECT_EQ(thread_toggle_pause(1), 0);
    EXPECT_TRUE(thread_is_paused(1));
    EXPECT_EQ(std::u32string(thread_status_text(1)), U"Paused");
    EXPECT_EQ(thread_toggle_pause(1), 1);
    EXPECT_FALSE(thread_is_paused(1));
    thread_toggle_pause(2);
    thread_toggle_pause(3);
    EXPECT_FALSE(thread_is_paused(2));
    EXPECT_FALSE(thread_is_paused(3));
    threads_set_pause_all(true);
    EXPECT_TRUE(thread_is_paused(1));
    EXPECT_FALSE(thread_is_paused(3));
    threads_set_pause_all(false);
    EXPECT_FALSE(thread_is_paused(1));
    EXPECT_EQ(thread_toggle_interruptible(1), 0);
    EXPECT_EQ(thread_toggle_interruptible(1), 1);
}

TEST_F(ThreadDebug, TheSelectionGoesToASuspendedThreadElseStaysWithTheRunningOne) {
    list[0]->state = TS_RUNNING;
    add(1, TS_DELAY);
    EXPECT_EQ(selected_or_suspended_thread(), 0);
    select_suspended_thread();
    EXPECT_EQ(selected_or_suspended_thread(), 0);
    add(2, TS_SESSION);
    select_suspended_thread();
    EXPECT_EQ(selected_or_suspended_thread(), 2);
    EXPECT_EQ(std::u32string(thread_state_text(0)), U"(no stack)");
}

TEST_F(ThreadDebug, SessionInputIsWantedWhileAThreadWaitsAtTheSession) {
    EXPECT_TRUE(session_input_wanted(false, 0));   // one thread, not executing
    list[0]->state = TS_RUNNING;
    add(1, TS_DELAY);
    EXPECT_FALSE(session_input_wanted(false, 0));
    add(2, TS_SESSION);
    EXPECT_TRUE(session_input_wanted(false, 0));
    EXPECT_FALSE(session_input_wanted(true, 2));   // thread 2 itself does not count
}

TEST_F(ThreadDebug, ExternalCallsAreFoundOnEveryThreadsChain) {
    EXPECT_EQ(external_call_state(), 0u);
    add(1, TS_DELAY, 0, 0x13);
    EXPECT_EQ(external_call_state(), 4u);
    add(2, TS_DELAY, 0, 0xBF);
    EXPECT_EQ(external_call_state(), 0x24u);
    add(3, TS_DELAY, 0, 0x8E);                      // an APL thread's own boundary
    EXPECT_EQ(external_call_state(), 0x24u);
    EXPECT_EQ(thread_window_key(1), 0);
    EXPECT_EQ(thread_window_key(9), -1);
    EXPECT_EQ(thread_of_window_key(77, -5), -5);
}

TEST_F(ThreadDebug, AnActivatedThreadRunsNextAndTheRunningOneGivesWay) {
    list[0]->state = TS_RUNNING;
    add(1, TS_PENDING);
    add(2, TS_PENDING);
    apl_thread* third = add(3, TS_PENDING, FLAG_PAUSED, 0x12);
    thread_activate(3);
    // without pause marking the pause stays, and a paused thread is not taken
    EXPECT_TRUE(thread_is_paused(3));
    EXPECT_EQ(pick_next(false)->number, 1u);
    EXPECT_TRUE(list[0]->flags & FLAG_YIELD);

    uint32_t saved = threads_flags;
    threads_flags = THREADS_PAUSE_MARKING;
    thread_activate(3);
    EXPECT_FALSE(thread_is_paused(3));
    EXPECT_EQ(pick_next(false), third);
    EXPECT_EQ(pick_next(false)->number, 1u);   // once only
    // the thread itself, or one that is gone, is never scheduled
    thread_activate(0);
    thread_activate(9);
    EXPECT_EQ(pick_next(false)->number, 1u);
    threads_flags = saved;
}

TEST_F(ThreadDebug, SwitchingFromTheWindowSelectsAThreadAtTheSessionElseInterruptsIt) {
    list[0]->state = TS_RUNNING;
    add(1, TS_SESSION, 0, 0x12);
    add(2, TS_DELAY, 0, 0x12);
    struct { uint32_t n; bool selected, interrupted; } cases[] = {
        {1, true, false},    // suspended: the session goes to it
        {2, false, true},    // busy: stopped where it runs, then at the session
        {7, false, false},   // no such thread: nothing happens
    };
    for (auto& c : cases) {
        thread_select(0);
        thread_switch_from_window(c.n);
        apl_thread* t = find_thread(c.n);
        EXPECT_EQ(selected_or_suspended_thread() == int64_t(c.n), c.selected) << c.n;
        EXPECT_EQ(t && (t->flags & FLAG_INTERRUPT), c.interrupted) << c.n;
        EXPECT_EQ(scheduled_next == t && t, c.interrupted) << c.n;
    }
    scheduled_next = nullptr;
}

TEST_F(ThreadDebug, AnErrorWithPauseMarkingPausesTheOthersThatHaveSomethingToRun) {
    list[0]->state = TS_RUNNING;
    add(1, TS_DELAY, FLAG_SELECTED, 0x12);
    add(2, TS_DELAY, FLAG_PAUSED);                  // nothing on its chain
    add(3, TS_DELAY, FLAG_UNINTERRUPTIBLE, 0x12);   // left as it is
    list[0]->flags |= FLAG_PAUSED;
    uint32_t saved = threads_flags;
    threads_flags = 0;
    error_services.thread_suspended_marks();        // marking off: nothing changes
    EXPECT_FALSE(thread_is_paused(1));
    EXPECT_TRUE(thread_is_paused(2));
    threads_flags = THREADS_PAUSE_MARKING;
    error_services.thread_suspended_marks();
    EXPECT_EQ(selected_or_suspended_thread(), 0);
    EXPECT_FALSE(thread_is_paused(0));
    EXPECT_TRUE(thread_is_paused(1));
    EXPECT_FALSE(thread_is_paused(2));
    EXPECT_FALSE(thread_is_paused(3));
    threads_flags = saved;
}

TEST_F(ThreadDebug, RestartingLetsSuspendedThreadsGoOnAndTheSessionGoesToOneStillWaiting) {
    // a defined function suspended on top of thread 1's own chain
    pocket* fn = fix({U"r←f"}, U"f");
    ASSERT_NE(fn, nullptr);
    push_context_frame(CK_SUSPENDED);
    pword(si_top(), CF_FUNCTION) = as_word(fn);
    pocket* suspended = si_unlink_top();

    list[0]->state = TS_RUNNING;
    apl_thread* waiting = add(1, TS_SESSION, FLAG_PAUSED | FLAG_SELECTED);
    waiting->ref(RW_SI) = as_word(suspended);
    apl_thread* idle = add(2, TS_SESSION);               // at the session, nothing suspended
    apl_thread* busy = add(3, TS_DELAY, FLAG_PAUSED, 0x12);
    EXPECT_EQ(pick_next(false), nullptr);                // none of them can run
    threads_restart();
    EXPECT_TRUE(waiting->restart);
    EXPECT_FALSE(idle->restart);
    EXPECT_FALSE(busy->restart);
    for (uint32_t n : {0u, 1u, 2u, 3u}) EXPECT_FALSE(thread_is_paused(n)) << n;
    EXPECT_EQ(selected_or_suspended_thread(), 2);
    EXPECT_TRUE(list[0]->flags & FLAG_YIELD);
    EXPECT_EQ(pick_next(false), waiting);                // it goes on when next run

    // with no other thread at the session the running one keeps it
    waiting->restart = false;
    idle->state = TS_DELAY;
    waiting->state = TS_DELAY;
    threads_restart();
    EXPECT_EQ(selected_or_suspended_thread(), 0);
}

// A thread that waits at the session with one frame of its own, sharing
// the spawner's namespace, tree and system variables as a spawned one does.
apl_thread* waiting_thread(ThreadDebug& fx, uint32_t number) {
    apl_thread* t = fx.add(number, TS_SESSION, 0, 0x12);
    t->started = true;
    t->ref(RW_SPACE) = counted_word(root_slot(RS_CURRENT_SPACE));
    t->ref(RW_TREE) = counted_word(root_slot(RS_CURRENT_TREE));
    t->ref(RW_SYSVARS) = counted_word(root_slot(RS_SYSVAR_RECORD));
    return t;
}

struct seen {
    uint32_t number = 99;
    pocket* top = nullptr;
    word rarg = 1;
    bool could_switch = true;
    uint32_t nested = 99;
    pocket* nested_top = nullptr;
    uint32_t after_nested = 99;
};

void look(void* user) {
    auto* s = static_cast<seen*>(user);
    s->number = current_thread_number();
    s->top = si_top();
    s->rarg = Rarg.pocket;
    s->could_switch = pick_next(false) != nullptr || thread_time_slice() || thread_slice_over();
}

TEST_F(ThreadDebug, AThreadAtTheSessionIsMadeCurrentForACallAndTheRunningOneComesBack) {
    apl_thread* t = waiting_thread(*this, 4);
    pocket* own = as_pocket(t->ref(RW_SI));
    add(6, TS_PENDING);   // ready to run: no switch goes to it meanwhile
    pocket* mine = si_top();
    pocket* value = int_scalar_from_u64(7);
    release_register(Rarg);
    Rarg.pocket = as_word(value);
    seen s;
    EXPECT_EQ(thread_run_as(4, look, &s), 0);
    EXPECT_EQ(s.number, 4u);
    EXPECT_EQ(s.top, own);
    EXPECT_EQ(s.rarg, 0u) << "the lent thread's registers";
    EXPECT_FALSE(s.could_switch);
    EXPECT_EQ(current_thread_number(), 0u);
    EXPECT_EQ(si_top(), mine);
    EXPECT_EQ(Rarg.pocket, as_word(value));
    EXPECT_EQ(t->ref(RW_SI), as_word(own)) << "its chain back in its record";
    EXPECT_FALSE(thread_lent());

    // inside the call, the lender can be asked for again
    EXPECT_EQ(thread_run_as(4, [](void* user) {
        auto* s = static_cast<seen*>(user);
        EXPECT_TRUE(thread_lent());
        EXPECT_EQ(thread_run_as(0, [](void* u) {
            auto* s = static_cast<seen*>(u);
            s->nested = current_thread_number();
            s->nested_top = si_top();
        }, s), 0);
        s->after_nested = current_thread_number();
    }, &s), 0);
    EXPECT_EQ(s.nested, 0u);
    EXPECT_EQ(s.nested_top, mine);
    EXPECT_EQ(s.after_nested, 4u);

    // the running thread itself; threads that run elsewhere, have not
    // started, are being killed, or do not exist are refused
    EXPECT_EQ(thread_run_as(0, look, &s), 0);
    EXPECT_EQ(s.top, mine);
    add(5, TS_DELAY, 0, 0x12)->started = true;
    waiting_thread(*this, 7)->killed = true;
    for (uint32_t n : {5u, 6u, 7u, 9u}) {
        s.number = 99;
        EXPECT_EQ(thread_run_as(n, look, &s), -1) << n;
        EXPECT_EQ(s.number, 99u) << n;
    }
    EXPECT_EQ(current_thread_number(), 0u);
}

// An error inside the call ends it there: the frames and temporaries it
// left go, and both threads are as they were.
TEST_F(ThreadDebug, AnErrorInsideALentThreadsCallStaysInsideIt) {
    apl_thread* t = waiting_thread(*this, 4);
    pocket* own = as_pocket(t->ref(RW_SI));
    pocket* mine = si_top();
    int64_t frames = si_frame_count;
    temps_node* temps = g_temps_head;
    static int64_t lent_frames = 0;
    int answer = 0;
    int jumped = dispatched([&] {
        answer = thread_run_as(4, [](void*) {
            lent_frames = si_frame_count;
            push_slots_frame(0x12, 1, 0);
            static temps_node held;
            temps_push(&held, chars(U"left behind"));
            signal_error(ERR_DOMAIN, 0, 0, "test", 1);
        }, nullptr);
    });
    EXPECT_EQ(jumped, 0) << "no jump to the top level";
    EXPECT_EQ(answer, int(ERR_DOMAIN));
    EXPECT_EQ(current_thread_number(), 0u);
    EXPECT_EQ(si_top(), mine);
    EXPECT_EQ(si_frame_count, frames);
    EXPECT_EQ(g_temps_head, temps);
    EXPECT_EQ(t->ref(RW_SI), as_word(own));
    EXPECT_EQ(t->frames, lent_frames) << "the pushed frame is gone from its chain";
    EXPECT_EQ(frame_link(own), nullptr);
    EXPECT_FALSE(thread_lent());
}

}  // namespace

}  // namespace threaddebug_test
