// Running handlers: callbacks, expressions and a handler's value, and the
// action each event gets; handlers run at once for the session and controls.
#include "../apl/dudav/src/utf8form.h"
#include <cstring>
#include "status.h"
#include "gui_model.h"
#include "status_bar.h"
#include "session_object.h"
#include "text.h"
#include "gui_session_ops.h"
#include "callline.h"
#include "sysvars.h"
#include "editobj.h"
#include "evaluator.h"
#include "host.h"
#include "match.h"
#include "oo.h"
#include "op.h"
#include "thread.h"
#include "wrapcall.h"
#include "execute.h"
#include "fnbody.h"
#include "fncall.h"
#include "events_shared.h"

using namespace events;

int gui_running_object = 0;

namespace {

constexpr unsigned DQ_FRAME_CODE = 171;   // ⎕DQ's own code names its frames

// The object's path and the callback's text as UTF-8, whatever characters they hold.
void text_as_utf8(word v, char* out, size_t cap) {
    static char32_t t[520];
    uint64_t k = gui_is_text(v) && gui_count(v) < 510 ? gui_text(v, t, 520) : 0;
    size_t at = 0;
    for (uint64_t i = 0; i < k && at + 7 < cap; i++) at += utf8_encode_char(uint32_t(t[i]) & 0x7FFFFFFF, out + at);
    out[at] = 0;
}

[[noreturn]] void binding_error(int n, const char* format, word name) {
    char obj[1200], fn[2100];
    text_as_utf8(gui_value(n, REC_PATH), obj, sizeof obj);
    text_as_utf8(name, fn, sizeof fn);
    char msg[2400];
    snprintf(msg, sizeof msg, format, fn);
    status_printf2("%s: %s", obj, msg);
    signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
}

// Runs the function in PFUNCTION on Larg/Rarg as a call from here: its value
// (counted) or nullptr; an error it does not trap becomes the caller's.
pocket* run_protected(int n) {
    int outer = gui_running_object;
    gui_running_object = n;
    release_register(Rslt);
    calling_line_keep(DQ_FRAME_CODE);
    int error = run_now_protected(CALLER_GUI_EVENT);
    gui_running_object = outer;
    if (error) {
        calling_line_restore(DQ_FRAME_CODE);
        signal_uncaught_error(error, "qwind2", __LINE__);
    }
    operator_frame_pop();
    word r = take_call_value();
    return is_pocket_word(r) ? as_pocket(r) : nullptr;
}

// Binds the event's callback and loads it with its arguments: the function
// in PFUNCTION, the handler's extra value in Larg, the message in Rarg.
void callback_bind(int n, int event, word message) {
    word entry;
    gui_handler(n, event, &entry);
    word name = gui_entry_value(entry);
    static char32_t t[1024];
    uint64_t moves = g_compaction_count;
    pocket* node = nullptr;
    if (!gui_lookup_name_remembered(name, &node)) {
        uint64_t len = gui_count(name) < 1024 ? gui_text(name, t, 1024) : 0;
        node = len ? gui_lookup_name(t, len) : nullptr;
    }
    // the handler's words are found again only if the heap moved meanwhile
    if (g_compaction_count != moves) {
        gui_handler(n, event, &entry);
        name = gui_entry_value(entry);
    }
    if (!node || (sn_class(node) != NC_FUNCTION) || !is_pocket_word(sn_value(node)))
        binding_error(n, "Callback '%s' is not a defined function", name);
    word extra;
    bool has_extra = gui_entry_extra(entry, &extra);
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(sn_value(node))));
    release_register(Larg);
    release_register(Rarg);
    // a defined function takes what its header asks for: a niladic one no
    // message, a dyadic one the extra value (an empty vector when none)
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RIGHT | HF_LEFT | HF_OPTIONAL_LEFT;
    if (has_extra && (h & HF_LEFT)) Larg.pocket = as_word(add_ref(as_pocket(extra)));
    else if ((h & HF_LEFT) && !(h & HF_OPTIONAL_LEFT)) Larg.pocket = as_word(add_ref(shared_empty_numeric()));
    if (h & HF_RIGHT) {
        Rarg.pocket = as_word(add_ref(as_pocket(message)));
        return;
    }
    // a niladic function is called by its name, as ⍎ calls it
    release_register(Larg);
    release_slot(&PFUNCTION);
    PFUNCTION = TK_EXECUTE;
    execute_value_optional = !(h & HF_RESULT);
    gui_handler(n, event, &entry);
    Rarg.pocket = as_word(add_ref(as_pocket(gui_entry_value(entry))));
}

}  // namespace

namespace events {

// The callback bound, then the CurObj fields told whose it is (that may
// allocate: the registers hold all the call needs by then).
void callback_setup(int n, int event, word message) {
    callback_bind(n, event, message);
    status_current_object(n);
}

}  // namespace events

namespace {

// Starts the callback as f&message: the new thread's number is dropped.
void callback_in_thread(int n, int event, temps_node* message) {
    callback_setup(n, event, message->pocket);
    temps_node call;
    temps_push(&call, token_pocket_new(TK_AMPERSAND));
    tp_word(call.pocket, TP_LEFT) = PFUNCTION;  // the reference moves in
    PFUNCTION = call.pocket;
    temps_pop(&call);
    ampersand_apply(0);
    release_register(Rslt);
    release_register(Larg);
    release_register(Rarg);
}

// A callback's value (counted) or nullptr, run as a call from here.
pocket* run_callback(int n, int event, temps_node* message) {
    callback_setup(n, event, message->pocket);
    // no frame of ⎕DQ stands above to excuse a missing value: only a
    // callback whose header has a result is asked for one
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RESULT;
    uint8_t wanted = result_expected;
    result_expected = PFUNCTION != TK_EXECUTE && (h & HF_RESULT);
    pocket* r = run_protected(n);
    result_expected = wanted;
    return r;
}

// An expression runs in the object's namespace and its value is shown.
void run_expression(int n, word entry) {
    temps_node text;
    temps_push(&text, add_ref(as_pocket(gui_entry_value(entry))));
    push_space_frame();
    pocket* ns = gui_space_of_object(n);
    if (ns) set_current_space(as_word(ns));
    release_slot(&PFUNCTION);
    PFUNCTION = TK_EXECUTE;
    release_register(Larg);
    release_register(Rarg);
    Rarg.pocket = text.pocket;
    text.pocket = 0;
    temps_pop(&text);
    uint8_t wanted = result_expected;
    result_expected = 0;
    pocket* r = run_protected(n);
    result_expected = wanted;
    pop_space_frame();
    if (r) {
        release_register(Rarg);
        Rarg.pocket = as_word(r);
        show_line_value(0);
        release_register(Rarg);
    }
}

}  // namespace

namespace events {

// A callback's value as a message for the default processing.
bool is_message(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_NESTED_ARRAY &&
           pocket_rank(as_pocket(v)) == 1 && pocket_element_count(as_pocket(v)) >= 2;
}

}  // namespace events

namespace {

bool in_scope(const dq_state* s, int n);

}  // namespace

namespace events {

// A callback's value r (counted, may be nullptr): whether the default
// processing runs; a message other than the event's own replaces it (its
// event and object then in *n and *event).
bool callback_value(pocket* r, int* n, int* event, temps_node* message) {
    if (!r) return true;
    bool run_default = true;
    temps_node res;
    temps_push(&res, r);
    if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY) {
        // its first item: 0 suppresses the default processing
        bool ok;
        int64_t x = pocket_element_count(r) ? gui_int_of(as_word(r), &ok) : 0;
        if (pocket_element_count(r) > 1) x = int64_t(gui_num_at(as_word(r), 0));
        run_default = x != 0;
    } else if (!arrays_match(as_pocket(res.pocket), as_pocket(message->pocket))) {
        // another message: its event runs by default in place of this one
        int e = 0;
        int code = check_message(&res.pocket, &e);
        if (code) signal_error(code == 6 ? ERR_VALUE : ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        pocket* ns;
        int other = message_object(gui_items(res.pocket)[0], &ns);
        if (!other) signal_error(ERR_VALUE, 0, 0, "qwind2", __LINE__);
        if (check_message_items(res.pocket, e)) signal_error(ERR_DOMAIN, 0, 0, "qwind2", __LINE__);
        *event = e;
        *n = other;
        word old = message->pocket;
        message->pocket = res.pocket;
        res.pocket = 0;
        release_word(old);
    }
    temps_pop(&res);
    release_slot(&res.pocket);
    return run_default;
}

// Acts on one event: 1 when it ends the ⎕DQ of s (action 1 on one of its
// objects). value: what the default processing gave (⎕NQ 1 and 2). From the
// ⎕DQ frame (in_frame) a callback is started on the state indicator and this
// never returns for it: the frame resumes when the callback has returned.
int dispatch(int n, int event, temps_node* message, bool run_handler, temps_node* value, const dq_state* s,
             bool in_frame) {
    word entry = 0;
    int action = run_handler ? gui_handler(n, event, &entry) : 0;
    // an inactive object's events get no handler
    if (action && n > 1 && !flag_property(n, PX_ACTIVE) && gui_head(n)[H_CLASS] != GC_TIMER) action = 0;
    // a message made by ⎕NQ keeps its event item as given
    bool run_default = true;
    switch (action) {
        case 1:
            if (!s || in_scope(s, n)) return 1;
            run_default = false;
            break;
        case 104:
            // the callback runs in a thread of its own and gives no value
            callback_in_thread(n, event, message);
            break;
        case 100:
            if (in_frame) frame_callback_start(n, event, message);
            run_default = callback_value(run_callback(n, event, message), &n, &event, message);
            break;
        case 101: run_expression(n, entry); break;
        case 102: {
            // a session operation: what must run the interpreter waits for
            // the next step of the loop, or the session's next line
            bool ok;
            int64_t op = gui_int_of(gui_entry_value(entry), &ok);
            if (ok && gui_session_ops.run) gui_session_ops.run(int(op));
            break;
        }
        case 103: run_default = false; break;
        default: break;
    }
    if (run_default) default_after(n, event, message, value);
    return 0;
}

}  // namespace events

namespace {

// An object ⎕DQ waits for, or one of their children.
bool in_scope(const dq_state* s, int n) {
    if (s->root) return true;
    for (int guard = 0; n > 1 && guard < 1 << 20; guard++) {
        for (int i = 0; i < s->count; i++)
            if (s->objects[i] == n) return true;
        int32_t* h = gui_head(n);
        n = h ? h[H_PARENT] : 0;
    }
    return false;
}

struct now_job {
    int n, event;
    temps_node* message;
    pocket* value;
};

void now_step(void* c) {
    auto* j = static_cast<now_job*>(c);
    callback_setup(j->n, j->event, j->message->pocket);
    // a callback without a result answers nothing rather than failing
    pocket* fn = defined_function_of(PFUNCTION);
    uint32_t h = fn ? record_header_flags(fn) : HF_RESULT;
    uint8_t wanted = result_expected;
    result_expected = PFUNCTION != TK_EXECUTE && (h & HF_RESULT);
    j->value = run_protected(j->n);
    result_expected = wanted;
}

}  // namespace

pocket* gui_run_event_now(int n, int event, word extra, int* ran) {
    *ran = 0;
    word entry;
    if (gui_handler(n, event, &entry) != 100) return nullptr;
    temps_node hold, msg;
    gui_event_message_make(extra, &hold, &msg);
    pocket* name = object_name(n);
    word* first = &gui_items(msg.pocket)[0];
    release_slot(first);
    *first = as_word(name);
    gui_handler(n, event, &entry);
    pocket* d = gui_entry_message_designation(entry, event);
    word* cell = &gui_items(msg.pocket)[1];
    release_slot(cell);
    *cell = as_word(d);
    now_job j{n, event, &msg, nullptr};
    // an error in the callback is its own: the caller only hears it failed
    *ran = edit_run_trapped(now_step, &j) ? -1 : 1;
    temps_pop(&msg);
    temps_pop(&hold);
    release_slot(&msg.pocket);
    release_slot(&hold.pocket);
    return *ran == 1 ? j.value : nullptr;
}

// The session's editor events (Fix, Format, AfterFix) run the handlers of
// the Session object ⎕SE, else of the root standing for it: Rarg holds the
// event's items. −1 no handler, 0 refused, 1 go on, 2 go on with the third
// item of the handler's result in Rslt. A negated event only asks whether
// a handler would run (1) or not (−1).
int session_editor_event(int event) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS)) || !gui_record(1)) return -1;
    // the Session object when the session has one, else the root
    int se = session_object_number();
    if (!se) se = 1;
    word entry;
    int action = gui_handler(se, event < 0 ? -event : event, &entry);
    if (!action) return -1;
    if (event < 0) return 1;  // asked only whether a handler is there
    if (action == 103) return 0;
    if (action != 100 && action != 101) return 1;
    uint64_t k = is_pocket_word(Rarg.pocket) ? pocket_element_count(as_pocket(Rarg.pocket)) : 0;
    temps_node message;
    temps_push(&message, pocket_alloc(ET_NESTED, 1, k + 2));
    for (uint64_t i = 0; i < k + 2; i++) gui_items(message.pocket)[i] = 0;
    pocket* object = gui_text_value(u"⎕SE");
    gui_items(message.pocket)[0] = as_word(object);
    pocket* name = gui_text_value(gui_event_name(event));
    gui_items(message.pocket)[1] = as_word(name);
    for (uint64_t i = 0; i < k; i++) gui_items(message.pocket)[i + 2] = as_word(add_ref(as_pocket(gui_items(Rarg.pocket)[i])));
    int answer = 1;
    // at the prompt no line is running: the call has no token to stand on
    word saved_offset = function_token_offset, saved_cursor = code_register.cursor;
    bool no_line = !is_pocket_word(code_register.pocket);
    if (no_line) function_token_offset = code_register.cursor = 0;
    auto saved_end = statement_end_reached;
    statement_end_reached = 0;
    pocket* r = nullptr;
    int error = 0;
    if (action == 101) {
        run_expression(se, entry);
    } else {
        // run here, not as ⎕NQ runs it: no line waits to take an error
        callback_setup(se, event, message.pocket);
        uint8_t wanted = result_expected;
        result_expected = 0;  // a handler need not give a result
        int outer = gui_running_object;
        gui_running_object = se;
        release_register(Rslt);
        error = run_now_protected(CALLER_GUI_EVENT);
        gui_running_object = outer;
        result_expected = wanted;
        word v = take_call_value();
        r = !error && is_pocket_word(v) ? as_pocket(v) : nullptr;
        if (error && is_pocket_word(v)) release_word(v);
    }
    statement_end_reached = saved_end;
    if (no_line) {
        function_token_offset = saved_offset;
        code_register.cursor = saved_cursor;
    }
    if (r) {
        temps_node res;
        temps_push(&res, r);
        if (pocket_kind_of(r) == KIND_SIMPLE_ARRAY && !is_simple_char_array(r)) {
            // its first item: 0 refuses
            answer = pocket_element_count(r) && gui_num_at(as_word(r), 0) == 0 ? 0 : 1;
        } else if (pocket_kind_of(r) == KIND_NESTED_ARRAY && pocket_rank(r) == 1 && pocket_element_count(r) > 2) {
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(as_pocket(gui_items(res.pocket)[2])));
            answer = 2;
        }
        temps_pop(&res);
        release_slot(&res.pocket);
    }
    temps_pop(&message);
    release_slot(&message.pocket);
    // a handler that fails refuses
    return error ? 0 : answer;
}

// GetTipText runs at once, while the control waits for the tip: the
// message is the name, the event, p1 and p2 in ⎕IO and the buffer's text; a
// result of more than 4 items whose item 4 is text fills the buffer. Whether
// it did; an object whose action is not a callback, or a callback that is
// no function, gives nothing.
bool gui_tip_text_now(int n, int64_t p1, int64_t p2, char16_t* buffer, int size) {
    constexpr int EVENT = 325;
    if (size <= 0 || !gui_record(n)) return false;
    word entry;
    if (gui_handler(n, EVENT, &entry) != 100 || (n > 1 && !flag_property(n, PX_ACTIVE))) return false;
    {
        // a name that is no function would be an error raised across the control
        static char32_t t[1024];
        word name = gui_entry_value(entry);
        uint64_t len = gui_count(name) < 1024 ? gui_text(name, t, 1024) : 0;
        pocket* node = len ? gui_lookup_name(t, len) : nullptr;
        if (!node || sn_class(node) != NC_FUNCTION || !is_pocket_word(sn_value(node))) return false;
    }
    int io = current_io();
    temps_node message;
    temps_push(&message, pocket_alloc(ET_NESTED, 1, 5));
    for (int i = 0; i < 5; i++) gui_items(message.pocket)[i] = as_word(add_ref(shared_zero()));
    auto put = [&](int i, pocket* v) {
        word* cell = &gui_items(message.pocket)[i];
        release_slot(cell);
        *cell = as_word(v);
    };
    put(0, object_name(n));
    gui_handler(n, EVENT, &entry);
    put(1, gui_entry_message_designation(entry, EVENT));
    put(2, int_scalar_from_i64(p1 + io));
    put(3, int_scalar_from_i64(p2 + io));
    int given = 0;
    while (given < size && buffer[given]) given++;
    pocket* text = vector_alloc_unsqueezable(ET_WCHAR16, uint64_t(given));
    memcpy(pocket_data(text), buffer, size_t(given) * sizeof(char16_t));
    put(4, text);
    // at the prompt no line is running: the call has no token to stand on
    word saved_offset = function_token_offset, saved_cursor = code_register.cursor;
    bool no_line = !is_pocket_word(code_register.pocket);
    if (no_line) function_token_offset = code_register.cursor = 0;
    auto saved_end = statement_end_reached;
    statement_end_reached = 0;
    callback_setup(n, EVENT, message.pocket);
    uint8_t wanted = result_expected;
    result_expected = 0;  // a handler need not give a result
    int outer = gui_running_object;
    gui_running_object = n;
    release_register(Rslt);
    int error = run_now_protected(CALLER_GUI_EVENT);
    gui_running_object = outer;
    result_expected = wanted;
    word v = take_call_value();
    statement_end_reached = saved_end;
    if (no_line) {
        function_token_offset = saved_offset;
        code_register.cursor = saved_cursor;
    }
    bool filled = false;
    if (is_pocket_word(v)) {
        temps_node res;
        temps_push(&res, as_pocket(v));
        pocket* r = as_pocket(res.pocket);
        if (!error && pocket_kind_of(r) == KIND_NESTED_ARRAY && pocket_rank(r) == 1 && pocket_element_count(r) > 4) {
            word tip = gui_items(res.pocket)[4];
            // a longer tip than the buffer takes is cut to it
            if (gui_is_text(tip) && pocket_rank(as_pocket(tip)) <= 1 && gui_count(tip) < 4096) {
                static char32_t wide[4097];
                uint64_t k = gui_text(tip, wide, 4097);
                int m = 0;
                for (uint64_t i = 0; i < k && m + 1 < size; i++) buffer[m++] = wide[i] < 0x10000 ? char16_t(wide[i]) : u'?';
                buffer[m] = 0;
                filled = true;
            }
        }
        temps_pop(&res);
        release_slot(&res.pocket);
    }
    temps_pop(&message);
    release_slot(&message.pocket);
    return filled;
}

