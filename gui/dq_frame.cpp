// ⎕DQ: the frame that holds what its loop needs between callbacks, and the
// loop over it.
#include "gui_model.h"
#include "gui_defer.h"
#include "modal_scope.h"
#include "gui_session_ops.h"
#include "evaluator.h"
#include "idlewait.h"
#include "op.h"
#include "thread.h"
#include "modal_run.h"
#include "si.h"
#include "exec.h"
#include "sm_read.h"
#include "menu_objects.h"
#include "events_shared.h"

using namespace events;

namespace events {

void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

pocket* dq_frame() { return operator_frame_top(DQ_CALLBACK_KIND); }

void dq_frame_push(const dq_state* s) {
    pocket* f = operator_frame_push(DQ_CALLBACK_KIND, DQR_REFS, DQP_PLAIN);
    of_plain(f, DQP_COUNT) = uint64_t(s->count);
    of_plain(f, DQP_ROOT) = s->root;
    of_plain(f, DQP_RESULT_EXPECTED) = result_expected;
    of_plain(f, DQP_CALLING) = 0;
    of_plain(f, DQP_FOR_SR) = 0;
    of_plain(f, DQP_SR_ENDS) = 0;
    of_plain(f, DQP_FOR_NQ) = 0;
    of_plain(f, DQP_NQ_WANTED) = 0;
    for (int i = 0; i < s->count; i++) {
        of_plain(f, DQP_OBJECTS + i) = uint64_t(uint32_t(s->objects[i]));
        of_plain(f, DQP_SERIALS + i) = uint64_t(uint32_t(s->serials[i]));
    }
}

void dq_frame_state(dq_state* s) {
    pocket* f = dq_frame();
    s->count = int(of_plain(f, DQP_COUNT));
    s->root = of_plain(f, DQP_ROOT) != 0;
    for (int i = 0; i < s->count; i++) {
        s->objects[i] = int(int32_t(of_plain(f, DQP_OBJECTS + i)));
        s->serials[i] = int(int32_t(of_plain(f, DQP_SERIALS + i)));
    }
}

}  // namespace events

namespace {

// The loop is over: the frame goes and ⎕DQ's value (counted, or nullptr for
// the empty vector) is the result.
void dq_frame_finish(pocket* ended) {
    result_expected = uint8_t(of_plain(dq_frame(), DQP_RESULT_EXPECTED));
    temps_node e;
    temps_push(&e, ended);
    operator_frame_pop();
    modal_scope_apply();
    temps_pop(&e);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    // ended without an event: the empty text
    set_result(e.pocket ? as_pocket(e.pocket) : add_ref(shared_empty_char()));
}

}  // namespace

namespace events {

// The callback of the event in `message` starts above the frame. Nothing of
// this C frame or its callers is needed again: the event waits in the frame
// and the loop goes on from dq_steps when the callback has returned.
[[noreturn]] void frame_callback_start(int n, int event, temps_node* message) {
    pocket* f = dq_frame();
    release_slot(&of_ref(f, DQR_MESSAGE));
    of_ref(f, DQR_MESSAGE) = message->pocket;  // the count moves in
    message->pocket = 0;
    of_plain(f, DQP_OBJECT) = uint64_t(uint32_t(n));
    of_plain(f, DQP_EVENT) = uint64_t(uint32_t(event));
    // the loop's node for the event is the last temporary of these C frames
    temps_pop(message);
    callback_setup(n, event, of_ref(dq_frame(), DQR_MESSAGE));
    of_plain(dq_frame(), DQP_CALLING) = 1;
    release_register(Rslt);
    result_expected = PFUNCTION != TK_EXECUTE;
    apply_function(1);
    // a function that ran at once has its value in Rslt: the frame resumes
    // as after any call, leaving these C frames behind
    fast_longjmp(executor_resume, EXEC_OPERATOR_STEP);
}

// The callback's value is in Rslt: it decides the default processing. The
// message that went to the default processing is left in *msg (counted).
void dq_after_callback(temps_node* msg) {
    pocket* f = dq_frame();
    of_plain(f, DQP_CALLING) = 0;
    int n = int(int32_t(of_plain(f, DQP_OBJECT))), event = int(int32_t(of_plain(f, DQP_EVENT)));
    msg->pocket = of_ref(f, DQR_MESSAGE);  // the count moves out
    of_ref(f, DQR_MESSAGE) = 0;
    word r = take_call_value();
    bool run_default = callback_value(is_pocket_word(r) ? as_pocket(r) : nullptr, &n, &event, msg);
    if (run_default) default_after(n, event, msg, nullptr);
}

void dq_after_callback() {
    temps_node msg;
    temps_push(&msg, nullptr);
    dq_after_callback(&msg);
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

// 1 ⎕NQ with a callback: a frame of no objects holds the event while the
// callback runs above it.
[[noreturn]] void nq_callback_in_frame(int n, int event, bool wanted) {
    dq_state s;
    s.count = 0;
    s.root = false;
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    dq_frame_push(&s);
    of_plain(dq_frame(), DQP_FOR_NQ) = 1;
    of_plain(dq_frame(), DQP_NQ_WANTED) = wanted;
    frame_callback_start(n, event, &msg);
}

}  // namespace events

namespace {

// The callback of 1 ⎕NQ has returned: the default processing runs, and the
// message is ⎕NQ's value when its caller uses it.
void nq_after_callback() {
    temps_node msg;
    temps_push(&msg, nullptr);
    dq_after_callback(&msg);
    pocket* f = dq_frame();
    bool wanted = of_plain(f, DQP_NQ_WANTED) != 0;
    result_expected = uint8_t(of_plain(f, DQP_RESULT_EXPECTED));
    operator_frame_pop();
    temps_pop(&msg);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    if (wanted) {
        set_result(as_pocket(msg.pocket));
    } else {
        release_slot(&msg.pocket);
        release_register(Rslt);
    }
}

// The loop of ⎕DQ over its frame; resumed: a callback has just returned.
void dq_steps(bool resumed) {
    if (resumed) dq_after_callback();
    modal_scope_begin(resumed);
    for (;;) {
        interrupt_check();
        run_deferred_gui_actions();   // objects whose names went are gone first
        if (gui_session_ops.run_posted) gui_session_ops.run_posted();
        dq_state s;
        dq_frame_state(&s);
        // an object that is done ends ⎕DQ before anything waits
        if (dq_done(&s)) return dq_frame_finish(nullptr);
        int n, serial, event;
        pocket* taken = queue_take(&n, &serial, &event);
        if (!taken) {
            uint64_t next = timers_fire();
            if (queue_has_own()) continue;
            if (!next && external_sources_live()) next = monotonic_ms() + EXTERNAL_WAIT_MS;
            if (!next || thread_wait(TS_DELAY, queue_not_empty, nullptr, next) < 0) return dq_frame_finish(nullptr);
            continue;
        }
        temps_node msg;
        temps_push(&msg, taken);
        int ends = object_alive(n, serial) ? dispatch(n, event, &msg, true, nullptr, &s, true) : 0;
        temps_pop(&msg);
        if (ends) return dq_frame_finish(as_pocket(msg.pocket));
        release_slot(&msg.pocket);
    }
}

}  // namespace

void quad_dq() {
    gui_table_check();
    word r = Rarg.pocket;
    dq_state s;
    s.count = 0;
    s.root = false;
    // a reference is one object, never an empty list
    bool reference = is_pocket_word(r) && (pocket_kind_of(as_pocket(r)) == KIND_INTERP_RECORD ||
                                           pocket_kind_of(as_pocket(r)) == KIND_PLACEHOLDER);
    if (is_pocket_word(r) && !reference && pocket_rank(as_pocket(r)) > 1)
        signal_error(ERR_RANK, 0, 0, "qwind2", __LINE__);
    if (is_pocket_word(r) && !reference && pocket_kind_of(as_pocket(r)) != KIND_NESTED_ARRAY && !gui_is_text(r) &&
        pocket_element_count(as_pocket(r)))
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (!is_pocket_word(r) || (!reference && pocket_element_count(as_pocket(r)) == 0)) {
        set_result(add_ref(shared_empty_numeric()));
        return;
    }
    gui_table_check();
    if (pocket_kind_of(as_pocket(Rarg.pocket)) == KIND_NESTED_ARRAY) {
        uint64_t m = pocket_element_count(as_pocket(Rarg.pocket));
        for (uint64_t i = 0; i < m; i++) dq_add(&s, gui_items(Rarg.pocket)[i]);
    } else {
        dq_add(&s, Rarg.pocket);
    }
    release_register(Rarg);
    // a popup Menu pops up: what it chooses waits for the next ⎕DQ
    if (s.count == 1 && !s.root && gui_menu_dq(s.objects[0])) {
        set_result(add_ref(shared_empty_numeric()));
        return;
    }
    dq_frame_push(&s);
    dq_steps(false);
}

void gui_dq_resume() {
    if (of_plain(dq_frame(), DQP_FOR_NQ)) return nq_after_callback();
    if (of_plain(dq_frame(), DQP_FOR_SR)) return sr_events_served(sr_serve_steps(true));
    dq_steps(true);
}

bool gui_frame_is_nq(pocket* f) { return of_plain(f, DQP_FOR_NQ) != 0; }

int gui_innermost_dq(int* objects, int cap) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        if (of_plain(f, DQP_FOR_NQ) || of_plain(f, DQP_FOR_SR)) continue;
        int k = 0;
        if (of_plain(f, DQP_ROOT) && k < cap) objects[k++] = 1;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count && k < cap; i++) {
            int n = int(int32_t(of_plain(f, DQP_OBJECTS + i)));
            int serial = int(int32_t(of_plain(f, DQP_SERIALS + i)));
            if (object_alive(n, serial) || box_answered(n, serial)) objects[k++] = n;
        }
        return k;
    }
    return -1;
}

void gui_dq_box_answered(int n) {
    int32_t* h = gui_head(n);
    if (!h) return;
    // a box belongs to the thread that made it: only its ⎕DQs can list it
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count; i++)
            if (int(int32_t(of_plain(f, DQP_OBJECTS + i))) == n &&
                int(int32_t(of_plain(f, DQP_SERIALS + i))) == h[H_SERIAL])
                of_plain(f, DQP_SERIALS + i) = uint64_t(uint32_t(~h[H_SERIAL]));
    }
}

bool gui_dq_box_is_answered(int n) {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_MISC || frame_kind(f) != DQ_CALLBACK_KIND) continue;
        if (of_plain(f, DQP_FOR_NQ) || of_plain(f, DQP_FOR_SR)) continue;
        int count = int(of_plain(f, DQP_COUNT));
        for (int i = 0; i < count; i++)
            if (int(int32_t(of_plain(f, DQP_OBJECTS + i))) == n &&
                box_answered(n, int(int32_t(of_plain(f, DQP_SERIALS + i)))))
                return true;
        return false;
    }
    return false;
}

int gui_frame_callback_object() {
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == DQ_CALLBACK_KIND)
            return of_plain(f, DQP_CALLING) ? int(of_plain(f, DQP_OBJECT)) : 0;
    return 0;
}

