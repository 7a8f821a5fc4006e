// The queue of trigger calls: an assignment to a field with triggers stores
// the value and queues the call; the queue runs, newest first, before the
// next statement or back at the session, with the state saved around it.
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"

namespace {

// A pending trigger: (next record, caller function, owner space, values),
// the values the (old new) pair or, without an old value, (new).
enum { TQ_NEXT, TQ_FUNCTION, TQ_SPACE, TQ_VALUES, TQ_ITEMS };
// The run's frame: plain words only.
enum { TRP_RESULT_EXPECTED, TRP_RESUME_CODE, TRP_PLAIN };

word* items(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

pocket* trigger_frame() { return operator_frame_top(OO_TRIGGER_KIND); }

bool triggers_running() {
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == (OO_TRIGGER_KIND & 0xFF)) return true;
    return false;
}

[[noreturn]] void triggers_done() {
    pocket* f = trigger_frame();
    int code = int(of_plain(f, TRP_RESUME_CODE));
    result_expected = uint8_t(of_plain(f, TRP_RESULT_EXPECTED));
    operator_frame_pop();
    pop_space_frame();
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    fast_longjmp(executor_resume, code == EXEC_STATEMENT_START ? EXEC_STATEMENT_START : EXEC_SESSION);
}

// The trigger hears of the assignment in a namespace of its own, shown by
// this name; it comes to the caller in front of the values: (space values).
const char16_t TRIGGER_ARGUMENTS[] = u"[TriggerArguments]";

word with_argument_space(word values) {
    temps_node hv;
    temps_push(&hv, as_pocket(values));  // the caller's count moves here
    temps_node hs;
    temps_push(&hs, new_namespace(nullptr));
    push_space_frame();
    set_current_space(hs.pocket);
    pocket* node = symbol_lookup(TRIGGER_ARGUMENTS, sizeof TRIGGER_ARGUMENTS / 2 - 1, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&pword(as_pocket(hs.pocket), NS_NAME), as_word(node));
    pop_space_frame();
    pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
    items(as_word(pair))[0] = hs.pocket;  // both counts move in
    items(as_word(pair))[1] = hv.pocket;
    temps_pop(&hs);
    temps_pop(&hv);
    return as_word(pair);
}

// Takes the newest record and calls its function: ⍺ the object, ⍵ the values.
// The call comes back through oo_trigger_resume, or here when it ends at once.
[[noreturn]] void trigger_steps() {
    for (;;) {
        if (weak_interrupt_waiting()) take_weak_interrupt("oo_trigger", __LINE__);
        word r = root_slot(RS_TRIGGER_QUEUE);
        if (!is_pocket_word(r)) triggers_done();
        temps_node hr;
        temps_push(&hr, as_pocket(r));  // the queue's count moves here
        root_slot(RS_TRIGGER_QUEUE) = items(r)[TQ_NEXT];
        items(r)[TQ_NEXT] = 0;
        set_current_space(items(hr.pocket)[TQ_SPACE]);
        release_register(Larg);
        release_register(Rarg);
        release_register(Rslt);
        release_slot(&PFUNCTION);
        word* d = items(hr.pocket);
        Larg.pocket = d[TQ_SPACE], d[TQ_SPACE] = 0;
        word values = d[TQ_VALUES];
        d[TQ_VALUES] = 0;
        PFUNCTION = d[TQ_FUNCTION], d[TQ_FUNCTION] = 0;
        temps_pop(&hr);
        release_word(hr.pocket);
        Rarg.pocket = with_argument_space(values);
        result_expected = 0;
        apply_function(1);
    }
}

// Before a statement of running code, or back at the session.
void run_pending_triggers(int reason) {
    if (!is_pocket_word(root_slot(RS_TRIGGER_QUEUE))) return;
    if (reason == EXEC_STATEMENT_START && triggers_running()) return;
    push_space_frame();
    pocket* f = operator_frame_push(OO_TRIGGER_KIND, 0, TRP_PLAIN);
    of_plain(f, TRP_RESULT_EXPECTED) = result_expected;
    of_plain(f, TRP_RESUME_CODE) = uint64_t(reason);
    trigger_steps();
}

int install_triggers() {
    exec_services.run_pending_traversals = run_pending_triggers;
    return 0;
}
int triggers_installed = install_triggers();

}  // namespace

void oo_trigger_resume(int resuming) {
    if (!resuming) system_error(11);
    trigger_steps();
}

void oo_queue_trigger(word fn, pocket* owner, word values) {
    temps_node hf, ho, hv;
    temps_push(&hf, add_ref(as_pocket(fn)));
    temps_push(&ho, add_ref(owner));
    temps_push(&hv, as_pocket(values));  // the caller's count moves here
    pocket* r = pocket_alloc(ET_NESTED, 1, TQ_ITEMS);
    word* d = items(as_word(r));
    d[TQ_NEXT] = root_slot(RS_TRIGGER_QUEUE);  // the queue's count moves in
    d[TQ_FUNCTION] = hf.pocket;
    d[TQ_SPACE] = ho.pocket;
    d[TQ_VALUES] = hv.pocket;
    root_slot(RS_TRIGGER_QUEUE) = as_word(r);
    temps_pop(&hv);
    temps_pop(&ho);
    temps_pop(&hf);
}
