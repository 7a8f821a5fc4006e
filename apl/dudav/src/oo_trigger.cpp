// The queue of trigger calls: an assignment to a field with triggers stores
// the value and queues the call; the queue runs, newest first, before the
// next statement or back at the session, with the state saved around it,
// each trigger function called itself in the space that holds the field.
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "interrupt_poll.h"
#include "names.h"
#include "oo.h"
#include "op.h"
#include "root.h"
#include "si.h"

namespace {

// A pending trigger: (next record, trigger function, space to run in, the
// field's name, its old value or 0 when it had none, the new value).
enum { TQ_NEXT, TQ_FUNCTION, TQ_SPACE, TQ_NAME, TQ_OLD, TQ_NEW, TQ_ITEMS };
// An image saved with triggers pending may hold records of the layout before:
// (next record, the caller the class fix wrote, space, values).
enum { OLD_TQ_VALUES = 3, OLD_TQ_ITEMS };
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

// Moves the record's item into a variable of the current space.
void item_to_variable(temps_node* record, int item, const char16_t* name, uint64_t length) {
    pocket* node = symbol_lookup(name, length, ET_WCHAR16, new_symbol_node, 0);
    word* d = items(record->pocket);  // read after the lookup: the heap may have moved
    word old = sn_value(node);
    sn_value(node) = d[item];  // the record's count moves in
    d[item] = 0;
    sn_set_class(node, NC_VARIABLE);
    release_word(old);
}

// The trigger's argument: a namespace of its own, made in the root and
// shown by this name, holding Name, NewValue and, when the field had a
// value before, OldValue, moved out of the record. A record of an older
// image gives its caller the empty namespace and the values.
const char16_t TRIGGER_ARGUMENTS[] = u"[TriggerArguments]";

word trigger_arguments(temps_node* record) {
    bool old_layout = pocket_element_count(as_pocket(record->pocket)) == OLD_TQ_ITEMS;
    push_space_frame();
    set_current_space(root_slot(RS_ROOT_SPACE));
    temps_node hs;
    temps_push(&hs, new_namespace(nullptr));
    set_current_space(hs.pocket);
    pocket* node = symbol_lookup(TRIGGER_ARGUMENTS, sizeof TRIGGER_ARGUMENTS / 2 - 1, ET_WCHAR16, new_symbol_node, 0);
    store_counted(&pword(as_pocket(hs.pocket), NS_NAME), as_word(node));
    if (old_layout) {
        pop_space_frame();
        pocket* pair = pocket_alloc(ET_NESTED, 1, 2);
        items(as_word(pair))[0] = hs.pocket;  // both counts move in
        items(as_word(pair))[1] = items(record->pocket)[OLD_TQ_VALUES];
        items(record->pocket)[OLD_TQ_VALUES] = 0;
        temps_pop(&hs);
        return as_word(pair);
    }
    if (is_pocket_word(items(record->pocket)[TQ_OLD])) item_to_variable(record, TQ_OLD, u"OldValue", 8);
    item_to_variable(record, TQ_NEW, u"NewValue", 8);
    item_to_variable(record, TQ_NAME, u"Name", 4);
    pop_space_frame();
    temps_pop(&hs);
    return hs.pocket;  // the count moves to the caller
}

// Takes the newest record and calls its trigger function in the record's
// space, with the argument namespace when it takes a right argument. The
// call comes back through oo_trigger_resume, or here when it ends at once.
[[noreturn]] void trigger_steps() {
    for (;;) {
        interrupt_poll("oo_trigger", __LINE__);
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
        PFUNCTION = d[TQ_FUNCTION], d[TQ_FUNCTION] = 0;
        if (pocket_element_count(as_pocket(hr.pocket)) == OLD_TQ_ITEMS) {
            // an older image's record: its caller takes the space on its left
            // and (argument-namespace values) on its right, and fills the namespace
            Larg.pocket = d[TQ_SPACE], d[TQ_SPACE] = 0;
            Rarg.pocket = trigger_arguments(&hr);
        } else if (record_header_flags(as_pocket(PFUNCTION)) & (HF_RIGHT | HF_RIGHT_LIST)) {
            Rarg.pocket = trigger_arguments(&hr);
        }
        temps_pop(&hr);
        release_word(hr.pocket);
        result_expected = 0;
        continuation_call = 1;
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

// The field's name as a vector of 16-bit characters.
pocket* name_vector(pocket* node) {
    bool wide = node->flags & SN_WIDE;
    uint64_t n = 0;
    if (wide) {
        while (sn_name(node)[n]) n++;
    } else {
        while (reinterpret_cast<const uint8_t*>(sn_name(node))[n]) n++;
    }
    temps_node hn;
    temps_push(&hn, add_ref(node));
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    node = as_pocket(hn.pocket);
    auto* out = static_cast<uint16_t*>(pocket_data(v));
    for (uint64_t i = 0; i < n; i++)
        out[i] = wide ? sn_name(node)[i] : reinterpret_cast<const uint8_t*>(sn_name(node))[i];
    temps_pop(&hn);
    release_word(hn.pocket);
    return v;
}

}  // namespace

void oo_trigger_resume(int resuming) {
    if (!resuming) system_error(11);
    trigger_steps();
}

void oo_queue_trigger(word fn, pocket* field, word old_value, word new_value) {
    temps_node hf, hs, ho, hv, hname;
    temps_push(&hf, add_ref(as_pocket(fn)));
    temps_push(&hs, add_ref(node_owner_space(field)));
    temps_push(&ho, is_pocket_word(old_value) ? add_ref(as_pocket(old_value)) : nullptr);
    temps_push(&hv, add_ref(as_pocket(new_value)));
    temps_push(&hname, name_vector(field));
    pocket* r = pocket_alloc(ET_NESTED, 1, TQ_ITEMS);
    word* d = items(as_word(r));
    d[TQ_NEXT] = root_slot(RS_TRIGGER_QUEUE);  // the queue's count moves in
    d[TQ_FUNCTION] = hf.pocket;
    d[TQ_SPACE] = hs.pocket;
    d[TQ_NAME] = hname.pocket;
    d[TQ_OLD] = ho.pocket;
    d[TQ_NEW] = hv.pocket;
    root_slot(RS_TRIGGER_QUEUE) = as_word(r);
    temps_pop(&hname);
    temps_pop(&hv);
    temps_pop(&ho);
    temps_pop(&hs);
    temps_pop(&hf);
}

void oo_trigger_function_bound(temps_node* target, temps_node* previous) {
    pocket* space = current_space();
    if (!space || (ns_flags(space) & NSF_INSTANCE) || !is_pocket_word(previous->pocket)) return;
    word fn = sn_value(as_pocket(target->pocket));
    if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn)) ||
        (record_header_flags(as_pocket(fn)) & (HF_LEFT | HF_OPTIONAL_LEFT | HF_LEFT_OPERAND)))
        return;
    word list = class_info_item(space, CI_PROPERTIES);
    uint64_t n = is_pocket_word(list) && pocket_type(as_pocket(list)) == ET_NESTED ? pocket_element_count(as_pocket(list)) : 0;
    // nothing here allocates: storing releases the old definition at most
    for (uint64_t i = 0; i < n; i++) {
        word e = items(list)[i];
        if (!is_pocket_word(e) || pocket_type(as_pocket(e)) != ET_NESTED || pocket_element_count(as_pocket(e)) < 4) continue;
        if (!(oo_first_int(items(e)[3]) & MF_TRIGGER) || items(e)[2] != previous->pocket) continue;
        store_counted(&items(e)[2], fn);
    }
}
