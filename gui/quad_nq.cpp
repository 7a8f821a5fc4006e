// ⎕NQ: its message checked, and the event queued, made at once or its
// handler's callback run.
#include "gui_model.h"
#include "gui_class_hooks.h"
#include "evaluator.h"
#include "oo.h"
#include "exec.h"
#include "events_shared.h"

using namespace events;

// Filled by the COM server code: 4 ⎕NQ of an exported object's event.
bool (*nq_server_event_hook)(bool wanted) = nullptr;

namespace {

bool result_used() { return shy_result_wanted(); }

// The message of ⎕NQ (in Rarg), checked: object, event and the namespace.
// Whether the message names a namespace is left in *in_space. known: the
// message's object when nq_member_call found it already, else -1.
int checked_message(int* event, bool* in_space, int known, bool known_space) {
    int code = check_message(&Rarg.pocket, event);
    if (code) signal_error(code == 6 ? ERR_VALUE : ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    int n = known;
    *in_space = known_space;
    if (known < 0) {
        pocket* space;
        n = message_object(gui_items(Rarg.pocket)[0], &space);
        *in_space = space != nullptr;
    }
    if (n && check_message_items(Rarg.pocket, *event)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return n;
}

int nq_mode() {
    word l = Larg.pocket;
    if (!is_pocket_word(l)) return 0;
    if (pocket_element_count(as_pocket(l)) != 1) signal_error(ERR_LENGTH, 0, 0, "qwind2", __LINE__);
    bool ok;
    int64_t x = gui_int_of(l, &ok);
    if (!ok || x < 0 || x > 4) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    return int(x);
}

// ⎕NQ naming no event of an object whose class calls its members by name:
// the member is called at once and its result is ⎕NQ's. false when the
// message is not such a call. The object it found is left in *found (-1
// when it looked for none).
bool nq_member_call(bool wanted, int* found, bool* found_space) {
    *found = -1;
    word m = Rarg.pocket;
    if (!is_pocket_word(m) || pocket_kind_of(as_pocket(m)) != KIND_NESTED_ARRAY || pocket_rank(as_pocket(m)) != 1 ||
        pocket_element_count(as_pocket(m)) < 2)
        return false;
    pocket* space = nullptr;
    bool named = item_fits(gui_items(m)[0], 'o');
    int n = named ? message_object(gui_items(m)[0], &space) : 0;
    if (named) *found = n, *found_space = space != nullptr;
    const gui_class_hook* c = n > 1 ? gui_class_hook_of(gui_head(n)[H_CLASS]) : nullptr;
    if (!c || !c->call_by_name || !gui_is_text(gui_items(m)[1]) || message_event_number(&Rarg.pocket) >= 0)
        return false;
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    pocket* result = nullptr;
    bool called = c->call_by_name(n, msg.pocket, &result);
    temps_pop(&msg);
    release_slot(&msg.pocket);
    if (!called) {
        if (result) release_word(as_word(result));
        signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (!wanted) {
        if (result) release_word(as_word(result));
        return true;
    }
    set_result(result ? result : add_ref(shared_empty_numeric()));
    return true;
}

// ⎕NQ's message made into an event at once: the Event Viewer is told.
void nq_viewer_note(int n, int event) {
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    event_viewer_note(n, event, &msg, EVK_MADE, 1, event_sequence_next());
    temps_pop(&msg);
    release_slot(&msg.pocket);
}

void nq(int mode) {
    gui_table_check();
    bool wanted = result_used();   // read before a callback runs
    int found = -1;
    bool found_space = false;
    if (mode != 4 && nq_member_call(wanted, &found, &found_space)) return;
    if (mode == 4 && nq_server_event_hook && nq_server_event_hook(wanted)) return;
    int event;
    bool space;
    int n = checked_message(&event, &space, found, found_space);   // the object found above is not looked up again
    if (!n && space) {
        // a plain namespace answers only the class system's two requests
        if ((event != 547 && event != 548) || (mode != 0 && mode != 2)) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
        release_register(Larg);
        quad_nq_monadic();
        return;
    }
    if (!n) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
    if (event == 30) {
        // a Select bound to the session's Load is never raised from code
        word entry;
        bool ok;
        if (gui_handler(n, 30, &entry) == 102 && gui_int_of(gui_entry_value(entry), &ok) == 16386 && ok)
            signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    }
    if (mode == 3) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
    if (mode == 4) {
        release_register(Rslt);
        return;
    }
    // a callback of 1 ⎕NQ runs on the state indicator above a ⎕NQ frame, so
    // that an error in it suspends the callback as under ⎕DQ
    if (mode == 1 && event_action(n, event) == 100) {
        if (event_viewer_recording) nq_viewer_note(n, event);
        nq_callback_in_frame(n, event, wanted);
    }
    temps_node msg;
    temps_push(&msg, add_ref(as_pocket(Rarg.pocket)));
    if (mode == 0) {
        queue_put(n, event, &msg, false, EVK_MADE);
        temps_pop(&msg);
        release_slot(&msg.pocket);
        if (result_used()) set_result(add_ref(shared_empty_numeric()));
        return;
    }
    if (event_viewer_recording) event_viewer_note(n, event, &msg, EVK_MADE, 1, event_sequence_next());
    temps_node value;
    temps_push(&value, nullptr);
    int ends = dispatch(n, event, &msg, mode == 1, &value, nullptr);
    (void)ends;
    temps_pop(&value);
    temps_pop(&msg);
    if (mode == 1) {
        release_slot(&value.pocket);
        if (wanted) set_result(as_pocket(msg.pocket));
        else release_slot(&msg.pocket);
    } else {
        release_slot(&msg.pocket);
        if (!value.pocket) value.pocket = as_word(int_scalar_from_i64(0));
        if (wanted) set_result(as_pocket(value.pocket));
        else release_slot(&value.pocket);
    }
}

}  // namespace

void quad_nq_gui_monadic() { nq(0); }

void quad_nq_gui_dyadic() { nq(nq_mode()); }

