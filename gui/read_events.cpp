// Events served while a read waits: ⎕SR's, and those of the session's objects.
#include "gui_model.h"
#include "session_object.h"
#include "gui_defer.h"
#include "evaluator.h"
#include "op.h"
#include "thread.h"
#include "sm_read.h"
#include "events_shared.h"

using namespace events;

namespace events {

// While ⎕SR reads, the events waiting end a round of its read; they are
// served here from a ⎕DQ frame of no objects above ⎕SR's frame, and the read
// goes on in the same field unless one of them ends it.

// The action an object's handler gives an event; an inactive object's
// events get none.
int event_action(int n, int event) {
    word entry;
    int action = gui_handler(n, event, &entry);
    if (action && n > 1 && !flag_property(n, PX_ACTIVE) && gui_head(n)[H_CLASS] != GC_TIMER) action = 0;
    return action;
}

}  // namespace events

namespace {

bool in_session_tree(int n, int se) {
    for (int depth = 0; n > 0 && depth < 1 << 16; depth++, n = gui_parent_of(n))
        if (n == se) return true;
    return false;
}

// A thread's objects are served by that thread. The session's own (thread
// 0's) events that run no code are served by whichever thread holds the
// session's wait; one whose handler runs code waits for thread 0, so that
// the code runs there and never inside another thread's read.
bool session_wait_serves(const int32_t* slot) {
    if (message_is_mine(slot)) return true;
    uint32_t owner = uint32_t(gui_head(slot[QH_OBJECT])[H_THREAD]);
    if (owner != 0 && thread_number_live(owner)) return false;
    int action = event_action(slot[QH_OBJECT], slot[QH_EVENT]);
    return action != 100 && action != 101 && action != 104;
}

}  // namespace

int gui_run_session_events() {
    int se = session_object_number();
    if (!se) return 0;
    int ran = 0;
    bool checked = false;
    for (;;) {
        int32_t* e = queue_ends();
        if (!e) break;
        int64_t k = -1;
        uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
        bool lone = thread_count() == 1;
        scope_seen seen;
        for (uint64_t i = 0; i < uint64_t(e[1]) && k < 0; i++) {
            const int32_t* slot = e + 2 + ((uint64_t(e[0]) + i) % cap) * QH_WORDS;
            if (object_alive(slot[QH_OBJECT], slot[QH_SERIAL]) && in_session_tree(slot[QH_OBJECT], se) &&
                (lone || session_wait_serves(slot)) && message_ready(slot, seen))
                k = int64_t(i);
        }
        if (k < 0) break;
        // an interrupt is taken before each event, not at a prompt with none;
        // what the check did to the queue is looked at again
        if (!checked) {
            interrupt_check();
            checked = true;
            continue;
        }
        checked = false;
        int n, serial, event;
        temps_node msg;
        temps_push(&msg, queue_take_at(e, k, &n, &serial, &event));
        if (object_alive(n, serial)) dispatch(n, event, &msg, true, nullptr, nullptr);
        temps_pop(&msg);
        release_slot(&msg.pocket);
        ran++;
    }
    return ran;
}

namespace {

// Actions 1 to 99 end ⎕DQ's wait: they end ⎕SR's read.
bool action_ends_read(int action) { return action >= 1 && action <= 99; }

}  // namespace

namespace events {

// Serves until no event waits; 1 when one ended ⎕SR. The frame goes.
int sr_serve_steps(bool resumed) {
    if (resumed) dq_after_callback();
    for (;;) {
        interrupt_check();
        run_deferred_gui_actions();
        if (!queue_has_own()) break;
        int n, serial, event;
        temps_node msg;
        temps_push(&msg, queue_take(&n, &serial, &event));
        if (object_alive(n, serial)) {
            if (action_ends_read(event_action(n, event))) of_plain(dq_frame(), DQP_SR_ENDS) = 1;
            dq_state s;
            dq_frame_state(&s);
            dispatch(n, event, &msg, true, nullptr, &s, true);
        }
        temps_pop(&msg);
        release_slot(&msg.pocket);
    }
    pocket* f = dq_frame();
    int ends = int(of_plain(f, DQP_SR_ENDS));
    result_expected = uint8_t(of_plain(f, DQP_RESULT_EXPECTED));
    operator_frame_pop();
    return ends;
}

}  // namespace events

namespace {

int sr_serve_events() {
    dq_state s;
    s.count = 0;
    s.root = false;
    dq_frame_push(&s);
    of_plain(dq_frame(), DQP_FOR_SR) = 1;
    return sr_serve_steps(false);
}

int sr_event_waiting(uint64_t* next_due) {
    *next_due = 0;
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) ||
        pocket_kind_of(as_pocket(root_slot(RS_GUI_OBJECTS))) != KIND_NESTED_ARRAY)
        return 0;
    *next_due = timers_fire();
    int32_t* e = queue_ends();
    int64_t k = queue_own_first(e);
    if (k < 0) return 0;
    uint64_t cap = pocket_element_count(as_pocket(queue_ring()));
    const int32_t* slot = e + 2 + ((uint64_t(e[0]) + uint64_t(k)) % cap) * QH_WORDS;
    if (!object_alive(slot[QH_OBJECT], slot[QH_SERIAL])) return 1;
    return action_ends_read(event_action(slot[QH_OBJECT], slot[QH_EVENT])) ? 2 : 1;
}

// The names ⎕SR lists are checked as ⎕DQ checks its list.
// The list is held on the temporaries stack: making the object table and
// looking names up allocate, and the pockets move.
void sr_check_objects(pocket* names) {
    temps_node list;
    temps_push(&list, add_ref(names));
    gui_table_check();
    dq_state s;
    s.count = 0;
    s.root = false;
    uint64_t n = pocket_element_count(as_pocket(list.pocket));
    for (uint64_t i = 0; i < n; i++) dq_add(&s, gui_items(list.pocket)[i], true);
    temps_pop(&list);
    release_slot(&list.pocket);
}

}  // namespace

void gui_sr_install() { sr_gui = {sr_check_objects, sr_event_waiting, sr_serve_events}; }

