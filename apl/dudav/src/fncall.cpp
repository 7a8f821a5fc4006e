// Calling a defined function: the set-up, the line loop the execution machine
// drives, the end of the function and the return to its caller, and →.
//
// Nothing here returns to its caller: each step ends with a jump into the
// machine, so APL call depth never grows the machine stack. No frame here owns
// anything with a destructor, and heap pointers are re-read after allocation.
#include "aplmon.h"
#include "interrupt_poll.h"
#include "thread.h"
#include "fncall.h"
#include "walkdone.h"
#include "bytecode.h"
#include "profile.h"
#include <cstring>
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "host.h"
#include "names.h"
#include "nspath.h"
#include "si.h"
#include "tokens.h"
#include "dfn.h"
#include "quickline.h"
#include "op.h"
#include "linemarks.h"
#include "tracestep.h"

// Classes: a function starts in an instance at its class's level (phase 0
// before its names are localised, 1 once its frame is pushed).
void (*oo_call_level_hook)(pocket* fn, int phase) = nullptr;
int oo_quick_new_statement(pocket* frame, pocket* body, int k);

int header_result_names(pocket* function, uint16_t* out, int max);
pocket* template_result_node(pocket* function);
int ctl_skip_clause_end = 0;
uint64_t ctl_start_statement = 0;
uint8_t member_call_span = 0;
uint8_t continuation_call = 0;

// Frames the delivery of a function result pops (kinds of other modules).
constexpr unsigned MK_INDEXING = 0x46;

namespace {

// The caller's evaluator cells ride in the context frame's spare word: the
// callee's statements reset them. Low 19 bits the packed cells, bits 20 and
// 21 the caller's function-statement mark, bit 23 the statement end flag,
// bits 25 to 31 the member call span, the pending function's token offset
// from bit 32.
constexpr unsigned FUNCTION_STATEMENT_SHIFT = 20;
constexpr unsigned SPAN_SHIFT = 25;
constexpr word SPAN_MASK = 0x7F;
constexpr word CALLED_BY_CONTINUATION = word(1) << 24;
word pack_caller_state() {
    return word(evaluator_flags_pack()) | word(function_statement & 3) << FUNCTION_STATEMENT_SHIFT |
           word(statement_end_reached) << 23 | function_token_offset << 32;
}
void unpack_caller_state(word w) {
    evaluator_flags_unpack(uint32_t(w & 0x7FFFF));
    // a function assignment on the callee's last line is not the caller's
    function_statement = uint8_t((w >> FUNCTION_STATEMENT_SHIFT) & 3);
    statement_end_reached = (w >> 23) & 1;
    function_token_offset = w >> 32;
}

pocket* frame_function(pocket* frame) { return as_pocket(pword(frame, CF_FUNCTION)); }

void weak_interrupt_check(int line) {
    interrupt_poll("fncall", line);
}

[[noreturn]] void end_of_function(int mode);

// A function locked against suspension passes its stop marks by: the stop
// would suspend its caller instead, at a line with no mark, again each time
// that line is resumed.
bool takes_stops(pocket* frame) { return record_may_suspend(frame_function(frame)); }

// The line loop: the line in the frame's word 5 runs next.
[[noreturn]] void next_line(int mode) {
    quick_lines_enter();
    // taken at once: nothing between here and the line's start may switch
    // threads while it is pending
    uint64_t start_statement = ctl_start_statement;
    ctl_start_statement = 0;
    pocket* f = si_top();
    pocket* body = record_body(frame_function(f));
    unsigned n = body_line_count(body);
    for (;;) {
        if (__builtin_expect(deferred_gui_actions_waiting, 0)) {
            // between lines nothing is half done: the queued GUI actions
            // run here, and may move what the loop holds
            run_waiting_gui_actions();
            quick_lines_begin();
            f = si_top();
            body = record_body(frame_function(f));
            n = body_line_count(body);
        }
        if (apl_thread_count > 1 && !start_statement && thread_time_slice()) {
            // other APL threads had their turn between lines: what the
            // quick lines took as fixed may have moved
            quick_lines_begin();
            f = si_top();
            body = record_body(frame_function(f));
        }
        uint64_t line = pword(f, CF_LINE);
        if (line >= n || line == 0) end_of_function(mode);
        uint8_t* base = body_bytes(body);
        uint8_t* c = base + body_line_last(body, unsigned(line));
        if (*c == TK_COMMENT) c -= 3;
        uint32_t marks = body_line_marks(body, unsigned(line));
        // blank lines are not worth a trip through the machine, unless the
        // profiler is to see them
        if (*c == TK_EOL && !(marks & (BL_STOP | BL_TRACE | BL_MONITOR)) && !profile_active) {
            pword(f, CF_LINE) = line + 1;
            continue;
        }
        if (code_register.pocket != as_word(body)) {
            release_register(code_register);
            code_register.pocket = as_word(add_ref(body));
        }
        // a stop or an interrupt comes with the cursor on its line, which the
        // report shows, and before anything of the line is set up
        code_register.cursor = word(c);
        if (output_paint_waiting()) output_paint_take();
        if (weak_interrupt_waiting()) {
            // nothing of the line before is pending any more
            release_slot(&next_token_register);
            take_weak_interrupt("fncall", 613);
        }
        line_state[LS_RESULT_MODE_COPY] = 0;
        line_state[LS_TRACE_LINE] = 0;
        if ((marks & BL_STOP) && mode < 4 && takes_stops(f)) signal_error(1001, 0, 0, "fncall", 649);
        if (trace_step_kind && mode < 4) trace_step_check(f);
        if (marks & BL_TRACE) line_state[LS_RESULT_MODE_COPY] = line_state[LS_TRACE_LINE] = 1;
        line_state[LS_SKIP_SEPARATOR] = 0;
        if (profile_active) profile_event(PE_LINE, f);
        if (ctl_skip_clause_end && !start_statement) {
            ctl_skip_clause_end = 0;
            if (*c == TK_KEYWORD && c[-1] == KW_CLAUSE_END) c -= 5;
        }
        code_register.cursor = word(c);
        if (marks & BL_MONITOR) monitor_line_start(f, false);
        // a step must see every line: the fast roads run on past them
        bool fast = !marks && !profile_active && !trace_step_kind && !aplmon_active;
        if (start_statement) {
            // a jump into the middle of a diamond line: the walk starts there
            statement_list_first = start_statement - 1;
            start_statement = 0;
            fast_longjmp(executor_resume, EXEC_START_LINE);
        }
        if (fast && is_pocket_word(pword(frame_function(f), FR_BYTECODE))) {
            // a compiled function runs its lines from its compiled form, and
            // is back here at each loop head and branch, and for the lines it
            // hands to the walk (a :For loop's own, whose record the walk keeps)
            int64_t r = bc_run_lines(f, line);
            if (r >= 0) {
                f = si_top();
                body = record_body(frame_function(f));
                pword(f, CF_LINE) = uint64_t(r);
                mode = 2;
                continue;
            }
        }
        if (fast) {
            // the commonest lines run here, without a trip through the machine
            // (it runs on to the following lines, which the profiler must see)
            int k = quick_line(f, body, line, c);
            // name←⎕NEW Class has a road of its own, which goes on with the line
            if (k >= 0 && quick_line_new_possible) k = oo_quick_new_statement(f, body, k);
            if (k < 0) {
                mode = k == QL_JUMPED ? 2 : 1;
                continue;
            }

            statement_list_first = uint64_t(k);
        }
        fast_longjmp(executor_resume, EXEC_START_LINE);
    }
}

// The node the function's result name i stands for now: after a ⎕CS in the
// function its local names live in the namespace it changed to. May make
// the node (allocates); the function is read again from the frame on top.
pocket* result_node(const uint16_t* names, int i) {
    pocket* list = record_name_list(frame_function(si_top()));
    return relookup_symbol(as_pocket(pocket_item(list, names[i])));
}

bool holds_result(pocket* node) {
    unsigned cls = sn_class(node);
    return is_pocket_word(sn_value(node)) && (cls == NC_VARIABLE || cls == NC_NAMESPACE || cls == NC_SPACE_LIKE);
}

// Fetches the result by name before the names are restored. True when it
// is a function value, which waits in function_result_register.
bool fetch_result(pocket* function) {
    uint32_t h = record_header_flags(function);
    if (!(h & HF_RESULT)) return false;
    uint16_t names[256];
    // one result name: the template has its node, sparing the header's reading
    pocket* kept = h & HF_RESULT_LIST ? nullptr : template_result_node(function);
    int m = kept ? 1 : header_result_names(function, names, 256);
    if (m == 0) return false;
    if (!(h & HF_RESULT_LIST)) {
        pocket* node = kept ? relookup_symbol(kept) : result_node(names, 0);
        if (holds_result(node)) {
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(as_pocket(sn_value(node))));
        } else if (sn_class(node) == NC_FUNCTION && sn_value(node)) {
            // a function value waits in its own register for the delivery
            word v = sn_value(node);
            if (is_pocket_word(v)) add_ref(as_pocket(v));
            release_register(function_result_register);
            function_result_register.pocket = v;
            return true;
        }
        return false;
    }
    for (int i = 0; i < m; i++)
        if (!holds_result(result_node(names, i))) return false;
    temps_node hv;
    temps_push(&hv, pocket_alloc(ET_NESTED, 1, uint64_t(m)));
    memset(pocket_data(as_pocket(hv.pocket)), 0, size_t(m) * sizeof(word));
    for (int i = 0; i < m; i++) {
        pocket* node = result_node(names, i);
        static_cast<word*>(pocket_data(as_pocket(hv.pocket)))[i] = as_word(add_ref(as_pocket(sn_value(node))));
    }
    temps_pop(&hv);
    release_register(Rslt);
    Rslt.pocket = hv.pocket;
    return false;
}

// The result check of a niladic method reached as name.Member, made with the
// cursor where a chain reading of the name stands: a missing result is
// reported under the member, as there.
void member_result_check(word caller_state) {
    word span = (caller_state >> SPAN_SHIFT) & SPAN_MASK;
    if (!span || is_pocket_word(Rslt.pocket) || !code_register.cursor) return;
    word at = code_register.cursor;
    code_register.cursor = at + span;
    result_check();
    code_register.cursor = at;
}

[[noreturn]] void return_to_caller(uint32_t h, word caller_state, bool function_result) {
    unpack_caller_state(caller_state);
    pocket* top = si_top();
    // a niladic call kept its caller's registers in an evaluation frame
    if (!(h & HF_RIGHT) && top && frame_class_of(top) == FC_EVAL) si_discard_frame();
    // a niladic call is made as its token is read: the statement ends there
    // when the token to its left ends it
    bool at_statement_end = next_token_register == TK_EOL ||
                            (!(h & HF_RIGHT) && token_ends_statement(walk_cursor()));
    if ((h & HF_SHY) && at_statement_end && !result_expected && !execute_keeps_shy_value()) release_register(Rslt);
    top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == MK_SPACE) pop_space_frame();
    if (function_result) deliver_function_result();
    // no walk waits for the value: the continuation that called goes on
    if (caller_state & CALLED_BY_CONTINUATION) fast_longjmp(executor_resume, EXEC_RETURNED_CHECKED);
    if (h & HF_RIGHT) {
        if (!at_statement_end) fast_longjmp(executor_resume, EXEC_RETURNED_CHECKED);
        // called by the statement end: the value finishes the statement
        next_token_register = 0;
    }
    member_result_check(caller_state);
    // a niladic call from a compiled dfn goes on in its call record
    top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == BC_CALL_FRAME_KIND)
        fast_longjmp(executor_resume, EXEC_RETURNED_CHECKED);
    fast_longjmp(executor_resume, EXEC_VALUE);
}

// The header's trace mark shows the result as the function returns.
void trace_result() {
    temps_node keep;
    temps_push(&keep, nullptr);
    keep.pocket = Rarg.pocket;
    Rarg.pocket = is_pocket_word(Rslt.pocket) ? as_word(add_ref(as_pocket(Rslt.pocket))) : 0;
    Rarg.accessor = 0;
    session_trace_output(0, 0);
    release_register(Rarg);
    Rarg.pocket = keep.pocket;
    temps_pop(&keep);
}

[[noreturn]] void end_of_function(int mode) {
    pocket* f = si_top();
    pword(f, CF_LINE) = 0;
    weak_interrupt_check(747);
    pocket* fn = frame_function(f);
    pocket* body = record_body(fn);
    uint32_t header_marks = body_line_marks(body, 0);
    if ((header_marks & BL_STOP) && mode < 4 && takes_stops(f)) {
        // the report shows the header, the line the stop belongs to
        if (code_register.pocket == as_word(body)) code_register.cursor = word(body_bytes(body) + body_line_last(body, 0));
        signal_error(1001, 0, 0, "fncall", 758);
    }
    uint32_t h = record_header_flags(fn);
    bool function_result = fetch_result(fn);
    if (header_marks & BL_TRACE) trace_result();
    if (header_marks & BL_MONITOR) monitor_line_end(si_top(), 0);
    word state = pword(si_top(), CF_UNSET);
    si_profile_unwind();
    while (si_top() && frame_class_of(si_top()) == FC_LOCALS) si_release_frame_locals();
    if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
    return_to_caller(h, state, function_result);
}

[[noreturn]] void line_finished(int mode) {
    if (mode == 7) {
        release_register(Rarg);
    } else if (mode != 6) {
        release_register(Rarg);
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        if (line_state[LS_TRACE_LINE]) session_trace_output(0, 0);
        else if (is_pocket_word(Rarg.pocket)) show_line_value(EXEC_RUN_PREPARED);
        release_register(Rarg);
    }
    pocket* f = si_top();
    bool counts = mode == 1 || mode == 6 || mode == 7;
    // a branch charged its line already; a resumed line's time was the session's
    if (pword(f, CF_MONITOR + 1)) {
        if (counts) monitor_line_end(f, unsigned(pword(f, CF_LINE)));
        else pword(f, CF_MONITOR + 1) = pword(f, CF_MONITOR + 3) = 0;
    }
    if (counts) {
        if (profile_active) profile_event(PE_LINE_END, f);
        pword(f, CF_LINE) += 1;
    }
    next_line(mode);
}

[[noreturn]] void call_start() {
    word span = member_call_span;
    member_call_span = 0;
    word by_continuation = continuation_call ? CALLED_BY_CONTINUATION : 0;
    continuation_call = 0;
    pocket* fn = as_pocket(PFUNCTION);
    uint32_t h = record_header_flags(fn);
    check_valence(h);
    word state = pack_caller_state() | (span & SPAN_MASK) << SPAN_SHIFT | by_continuation;
    uint8_t no_left = !is_pocket_word(Larg.pocket);
    // a method runs at its class's level of the instance: its names are
    // localised there
    bool in_object = oo_call_level_hook && (ns_flags(current_space()) & NSF_INSTANCE);
    uint32_t ticket = aplmon_active ? aplmon_enter(AA_TRADFN_INIT) : 0;
    if (in_object) oo_call_level_hook(fn, 0);
    // the template made when the function was fixed spares the header scan
    if (function_template(fn)) localise_from_template();
    else localise_by_header(fn);
    push_context_frame(CK_PENDENT);
    if (in_object) oo_call_level_hook(as_pocket(PFUNCTION), 1);
    word* w = pw(si_top());
    w[CF_UNSET] = state;
    line_state[LS_NO_LEFT_ARG] = no_left;
    line_state[LS_SKIP_SEPARATOR] = 0;
    line_state[LS_CLEARED_ON_POP] = 0;
    fn = as_pocket(PFUNCTION);
    pocket* names = record_name_list(fn);
    name_table_register = as_word(add_ref(names));
    w[CF_LEVEL_NAMES] = as_word(add_ref(names));
    code_register.pocket = as_word(add_ref(record_body(fn)));
    code_register.cursor = 0;
    w[CF_FUNCTION] = PFUNCTION;
    PFUNCTION = 0;
    w[CF_LINE] = 1;
    if (body_line_marks(record_body(fn), 0) & BL_MONITOR) monitor_line_start(si_top(), true);
    if (ticket) aplmon_leave(ticket);
    next_line(0);
}

// The walk has finished a statement of a ⋄ list (its frame on top) on the
// line of the function whose frame lies right under it: the quick road runs
// what it can of the rest, as the line loop would have had the line started
// there. Returns when the walk goes on, the list's index then on the
// statement before the one the walk starts next.
void quick_rest_of_line() {
    pocket* list = si_top();
    pocket* f = frame_link(list);
    if (!f || frame_class_of(f) != FC_CONTEXT || frame_kind(f) != CK_PENDENT) return;
    // whatever a statement start or the line's end would have to see
    if (profile_active || aplmon_active || trace_step_kind || deferred_gui_actions_waiting || apl_thread_count > 1 ||
        weak_interrupt_waiting() || line_state[LS_TRACE_LINE] || pword(f, CF_MONITOR + 1) ||
        root_slot(RS_DESTRUCTOR_QUEUE) || root_slot(RS_TRIGGER_QUEUE))
        return;
    word fw = pword(f, CF_FUNCTION);
    if (!is_pocket_word(fw) || is_pocket_word(pword(as_pocket(fw), FR_BYTECODE))) return;
    pocket* body = record_body(as_pocket(fw));
    uint64_t line = pword(f, CF_LINE);
    if (code_register.pocket != as_word(body) || line == 0 || line >= body_line_count(body) ||
        body_line_marks(body, unsigned(line)))
        return;
    uint8_t* c = body_bytes(body) + body_line_last(body, unsigned(line));
    if (*c == TK_COMMENT) c -= 3;
    word* w = pw(list);
    uint64_t next = w[5] + 1;
    if (*c != TK_DIAMOND || next >= w[4]) return;
    quick_lines_enter();
    int r = quick_line_rest(f, body, line, c, unsigned(next));
    if (r >= 0) {
        if (uint64_t(r) > next) w[5] = uint64_t(r) - 1;
        return;
    }
    // the line is done: its end as the walk's last statement would have made it
    heap_free_block(pw(si_unlink_top()));
    release_register(Rarg);
    next_line(r == QL_JUMPED ? 2 : 1);
}

// The machine's nested entry with a function frame on top: continue it.
void resume_defined_frame() {
    pocket* f = si_top();
    set_frame_kind(f, CK_PENDENT);
    call_defined_function(3);
}

}  // namespace

void restore_code_position() {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_CONTEXT || !is_pocket_word(pword(f, CF_FUNCTION))) system_error(44);
    pocket* body = record_body(frame_function(f));
    if (code_register.pocket != as_word(body)) {
        release_register(code_register);
        code_register.pocket = as_word(add_ref(body));
    }
    uint64_t line = pword(f, CF_LINE);
    code_register.cursor = line >= 1 && line < body_line_count(body)
                               ? word(body_bytes(body) + body_line_last(body, unsigned(line)))
                               : 0;
    release_slot(&name_table_register);
    name_table_register = pword(f, CF_LEVEL_NAMES);
    if (is_pocket_word(name_table_register)) add_ref(as_pocket(name_table_register));
}

void resume_frame_space(pocket* frame) {
    temps_node hold;
    temps_push(&hold, add_ref(frame));
    // making the namespace current may release the one left: the frame is re-read
    if (is_pocket_word(pword(frame, CF_SPACE)) && pword(frame, CF_SPACE) != root_slot(RS_CURRENT_SPACE))
        set_current_space(pword(frame, CF_SPACE));
    frame = as_pocket(hold.pocket);
    if (frame->flags & CONTEXT_FULL_FORM) {
        word object = pword(frame, CF_CURRENT_OBJECT);
        if (is_pocket_word(object)) add_ref(as_pocket(object));
        word old = root_slot(RS_PENDING_INSTANCE);
        root_slot(RS_PENDING_INSTANCE) = object;
        release_word(old);
        // the frame keeps its caller's level: its own function's comes back
        word fn = pword(frame, CF_FUNCTION);
        if (oo_call_level_hook && is_pocket_word(fn) && (ns_flags(current_space()) & NSF_INSTANCE)) {
            oo_call_level_hook(as_pocket(fn), 0);
            oo_call_level_hook(as_pocket(pword(as_pocket(hold.pocket), CF_FUNCTION)), 1);
        }
    }
    temps_pop(&hold);
    release_word(hold.pocket);
}

void deliver_function_result() {
    for (;;) {
        pocket* top = si_top();
        if (!top || frame_class_of(top) != FC_MISC) break;
        unsigned kind = frame_kind(top);
        if (kind == MK_DFN || kind == MK_INDEXING) break;
        if (kind == MK_FUNCTION_SPENT || kind == MK_SPACE_RETURN) {
            pop_frame();
            continue;
        }
        if (kind != MK_SPACE) signal_error(ERR_SYNTAX, 0, 0, "fncall", 1061);
        // returning to another namespace: the function keeps the one it came
        // from, so that it runs there when it is applied
        word saved = frame_payload(top)[0];
        word f = function_result_register.pocket;
        bool bound = is_token_pocket(f) && tp_word(f, TP_CODE) == 69;
        if (is_pocket_word(saved) && saved != root_slot(RS_CURRENT_SPACE) && !bound) {
            pocket* b = token_pocket_new(69);
            b->flags |= TP_CLOSED_FLAG;
            pword(b, TP_LEFT) = function_result_register.pocket;   // the reference moves in
            function_result_register.pocket = as_word(b);
            pword(b, TP_RIGHT) = as_word(add_ref(current_space()));
        }
        pop_space_frame();
    }
    word f = function_result_register.pocket;
    function_result_register.pocket = 0;
    function_result_register.accessor = 0;
    // a plain wrapper stands for the function it holds
    if (is_token_pocket(f) && tp_word(f, TP_CODE) == 0 && is_pocket_word(tp_word(f, TP_LEFT)) &&
        !tp_word(f, TP_RIGHT)) {
        word inner = as_word(add_ref(as_pocket(tp_word(f, TP_LEFT))));
        release_word(f);
        f = inner;
    }
    release_register(Rslt);
    release_slot(&next_token_register);
    next_token_register = f;
    fast_longjmp(executor_resume, EXEC_FUNCTION);
}

uint32_t (*session_flag_swap_hook)(uint32_t value) = nullptr;

uint32_t swap_session_flag(uint32_t value) {
    if (session_flag_swap_hook) return session_flag_swap_hook(value);
    static uint32_t flag = 0;
    uint32_t old = flag;
    flag = value;
    return old;
}

bool nearest_level_suspended() {
    for (pocket* f = si_top(); f && frame_class_of(f) != FC_BASE; f = frame_link(f)) {
        if (is_dfn_frame(f)) return (dfn_flags(f) & DFN_SUSPENDED) != 0;
        if (frame_class_of(f) != FC_CONTEXT) continue;
        unsigned k = frame_kind(f);
        if (k == CK_SUSPENDED) return true;
        if (k == CK_PENDENT) return false;
    }
    return false;
}

void quad_input(int mode) {
    if (mode == 0) {
        // The asking expression goes on after the input: everything it has on
        // the state indicator (parentheses, brackets, operators) stays below
        // the input level, and its evaluator cells ride in the level's frame.
        word caller = pack_caller_state();
        release_slot(&next_token_register);
        push_eval_frame(0);
        push_context_frame(CK_IMMEDIATE);
        pword(si_top(), CF_UNSET) = caller;
        line_state[LS_RESULT_MODE_COPY] = line_state[LS_RESULT_MODE];
        // no session window to activate here: its key is 0
        pword(si_top(), CF_LINE) = 0;
        abort_to_top_level(0);
    }
    pocket* top = si_top();
    if (!top || frame_class_of(top) != FC_CONTEXT || frame_kind(top) != CK_IMMEDIATE) system_error(44);
    word caller = pword(top, CF_UNSET);
    bool gave_function = function_statement != 0;
    resume_frame_space(top);
    si_profile_unwind();
    if (si_top() && frame_class_of(si_top()) == FC_EVAL) si_discard_frame();
    if (mode == 2) {
        // the wait for the input passed ⎕RTL: the asking expression gets
        // TIMEOUT, the input level is gone (no new prompt for it)
        unpack_caller_state(caller);
        function_statement = 0;
        signal_error(1006, 0, 0, "fncall", __LINE__);   // TIMEOUT
    }
    if (function_result_register.pocket) deliver_function_result();
    // the input must be an array: a function is no value for the expression
    if (gave_function) signal_error(ERR_SYNTAX, 0, 0, "fncall", __LINE__);
    if (line_state[LS_RESULT_MODE] == 2 && !is_pocket_word(Rslt.pocket))
        signal_error(ERR_VALUE, 0, 0, "fncall", 1514);
    unpack_caller_state(caller);
    function_statement = 0;
    value_is_item = 1;
    fast_longjmp(executor_resume, EXEC_VALUE);
}

namespace {

// A line the tracer's search may stop at: one with code, or with a mark.
bool line_has_code(pocket* body, unsigned line) {
    const uint8_t* c = body_bytes(body) + body_line_last(body, line);
    if (*c == TK_EOL) return false;
    return !(*c == TK_COMMENT && c[-3] == TK_EOL);
}

bool line_is_stoppable(pocket* body, unsigned line) {
    unsigned n = body_line_count(body);
    if (line <= 1 || line + 1 == n) return true;
    if (body_line_marks(body, line) & (BL_STOP | BL_TRACE | BL_MONITOR)) return true;
    return line_has_code(body, line);
}

}  // namespace

void stoppable_lines() {
    pocket* fn = is_pocket_word(Rarg.pocket) ? defined_function_of(Rarg.pocket) : nullptr;
    if (!fn) signal_error(ERR_DOMAIN, 0, 0, "fncall", __LINE__);
    pocket* body = record_body(fn);
    unsigned n = body_line_count(body);
    uint64_t m = 0;
    for (unsigned i = 0; i < n; i++)
        if (line_is_stoppable(body, i)) m++;
    pocket* r = pocket_alloc(ET_INT16, 1, m);
    body = record_body(as_pocket(Rarg.pocket));   // the allocation may have moved it
    int16_t* out = static_cast<int16_t*>(pocket_data(r));
    for (unsigned i = 0, j = 0; i < n; i++)
        if (line_is_stoppable(body, i)) out[j++] = int16_t(i);
    release_register(Rslt);
    Rslt.pocket = as_word(r);
}

void check_valence(uint32_t h) {
    bool left = is_pocket_word(Larg.pocket);
    if (!left && (h & HF_LEFT) && !(h & HF_OPTIONAL_LEFT)) signal_error(ERR_SYNTAX, 23, 0, "fncall", 965);
    if (left && !(h & HF_LEFT)) signal_error(ERR_SYNTAX, 24, 0, "fncall", 970);
}

void bc_lines_go_on() { next_line(2); }

void walk_statement_done() { quick_rest_of_line(); }

void call_defined_function(int mode) {
    switch (mode) {
    case 0: call_start();
    case 3:
        restore_code_position();
        next_line(mode);
    case 5:
        // from the tracer: the function goes on in the namespace it had
        if (si_top() && frame_class_of(si_top()) == FC_CONTEXT) resume_frame_space(si_top());
        resume_defined_frame();
        system_error(44);
    default: line_finished(mode);
    }
}

pocket* defined_function_of(word v) {
    if (!is_pocket_word(v)) return nullptr;
    pocket* p = as_pocket(v);
    return is_function_record(p) ? p : nullptr;
}

int defined_function_name(pocket* function) {
    if (record_header_flags(function) & HF_RIGHT) {
        release_slot(&next_token_register);
        next_token_register = as_word(add_ref(function));
        return STEP_FUNCTION;
    }
    // niladic: runs now; the caller's registers wait in an evaluation frame
    push_niladic_call(function);
    call_defined_function(0);
}

void push_niladic_call(pocket* function) {
    result_before_niladic();
    temps_node hold;  // the frame's allocation may move the function
    temps_push(&hold, add_ref(function));
    push_eval_frame(0);
    temps_pop(&hold);
    PFUNCTION = hold.pocket;
}

int64_t table_binary_search(pocket* body, uint64_t offset) {
    unsigned n = body_line_count(body);
    if (!n || offset > body_line_last(body, n - 1)) return 0;
    unsigned lo = 0, hi = n - 1;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (body_line_last(body, mid) < offset) lo = mid + 1;
        else hi = mid;
    }
    return lo;
}

// ---- branch ----
namespace {

int64_t branch_target() {
    pocket* r = as_pocket(Rarg.pocket);
    if (r == shared_zero()) return 0;
    if (r == shared_one()) return 1;
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "fncall", 1260);
    // Rarg's own accessor: the compactor follows the one bound to the
    // register, which must not point into this frame once it has returned
    acc_init_target(&right_accessor, &Rarg.pocket, ET_INT32);
    right_accessor.routine(&right_accessor);
    return right_accessor.value.i32;
}

bool branch_is_empty() {
    word v = Rarg.pocket;
    if (!is_pocket_word(v)) return true;
    pocket* r = as_pocket(v);
    if (!pocket_is_array(r)) return false;
    if (pocket_rank(r) == 0) return false;
    uint64_t count = 1;
    for (unsigned i = 0; i < pocket_rank(r); i++) count *= pocket_shape(r)[i];
    return count == 0;
}

[[noreturn]] void branch_into(pocket* f, int64_t target, int mode) {
    uint64_t n = body_line_count(record_body(frame_function(f)));
    if (target > 0 && uint64_t(target) < n) {
        // leaving a :With may move the frame
        ctl_branch_leaves(target);
        f = si_top();
    }
    pword(f, CF_LINE) = target > 0 ? uint64_t(target) < n ? uint64_t(target) : n : n;
    call_defined_function(mode);
}

}  // namespace

void branch_to_line() {
    if (next_token_register && next_token_register != TK_EOL) signal_error(ERR_SYNTAX, 0, 0, "fncall", 1237);
    if (branch_is_empty()) {
        release_register(Rarg);
        return;
    }
    int64_t target = branch_target();
    release_register(Rarg);
    PFUNCTION = 0;
    // The branch leaves this line: where its walk stood beside the arrow is
    // forgotten, or the caller's line would be read at this line's offset.
    walk_cursor_moved = 0;
    for (;;) {
        pocket* f = si_top();
        // a thread whose own function is the branch has no line to go to
        if (!f) signal_error(ERR_SYNTAX, 0, 0, "fncall", 1359);
        unsigned cls = frame_class_of(f), kind = frame_kind(f);
        if (cls == FC_CONTEXT && kind == CK_PENDENT) {
            if (line_state[LS_TRACE_LINE]) {
                line_state[LS_TRACE_LINE] = 0;
                session_trace_output(1, target);
                f = si_top();
            }
            if (pword(f, CF_MONITOR + 1)) monitor_line_end(f, unsigned(pword(f, CF_LINE)));
            if (profile_active) profile_event(PE_LINE_END, f);
            branch_into(f, target, 2);
        }
        if (cls == FC_CONTEXT && kind == CK_SUSPENDED) {
            // → from the session above a suspended function resumes it, in
            // the namespace it ran in (the session may have changed it)
            restore_code_position();
            set_frame_kind(f, CK_PENDENT);
            line_state[LS_SKIP_SEPARATOR] = 1;
            resume_frame_space(f);
            branch_into(si_top(), target, 4);
        }
        if (cls == FC_BASE || (cls == FC_CONTEXT && kind == CK_IMMEDIATE)) {
            // nothing to resume: the line ends
            signal_error(error_code_reset, 0, 0, "fncall", 1300);
        }
        if (cls == FC_CONTEXT) {
            si_profile_unwind();
            release_slot(&next_token_register);
            continue;
        }
        if (cls == FC_STATEMENTS) {
            heap_free_block(pw(si_unlink_top()));
            continue;
        }
        if (cls == FC_MISC) {
            if (kind == MK_DFN) dfn_branch(target);
            if (kind == MK_THREAD || kind == MK_THREAD_BOUNDARY || kind == MK_THREAD_BOUNDARY2 || kind == MK_UNWIND_END)
                signal_error(ERR_SYNTAX, 0, 0, "fncall", 1359);
            si_pop_misc_frame();
            continue;
        }
        signal_error(ERR_SYNTAX, 0, 0, "fncall", 1370);
    }
}

void fncall_install() {
    exec_services.call_defined_function = call_defined_function;
    exec_services.resume_defined_frame = resume_defined_frame;
    exec_services.quad_input_end = quad_input;
    si_locals_pop_hook = release_localisation_frame;
    localisation_template_hook = localisation_frame_new;
}

// Installed before main: the machine and the cut-back find these services.
static const int installed = (fncall_install(), 0);
