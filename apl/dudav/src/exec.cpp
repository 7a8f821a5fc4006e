// The top-level execution machine: the one routine that runs APL code, its two
// recovery points, the dispatch of state codes and the statement end.
//
// The machine runs in continuation style: whatever starts or finishes a piece
// of APL work jumps back here with a code instead of returning, so the C stack
// stays flat however deep the APL calls go. Nothing in these frames owns a
// destructor and no heap pointer is kept across a call that may allocate.
#include "exec.h"
#include "op.h"
#include "file_links.h"
#include <csetjmp>
#include <cstdio>
#include "evaluator.h"
#include "heap.h"
#include "host.h"
#include "magicdfn.h"
#include "names.h"
#include "root.h"
#include "si.h"
#include "stack_frames.h"
#include "structural.h"
#include "thread.h"
#include "tokens.h"
#include "walkdone.h"

// The machine is re-entered at its fast recovery point: the compiler must
// know that the call returns more than once.
extern "C" int fast_setjmp(fast_jmp_buf buf) __attribute__((returns_twice));

fast_jmp_buf executor_resume;
uint32_t running_flag = 0;
uint8_t result_wanted = 0;
// One byte per token code: non-zero where a primitive or system function takes
// namespaces as array items. None does yet.
const uint8_t token_attribute_table[223] = {};
uint32_t exit_flags_word = 0;
char16_t* pending_startup_name = nullptr;
int host_call_in_progress = 0;
int hosted_without_session = 0;
machine_services exec_services = {};

// Kept in statics: a long jump back into the machine restores the registers
// of its first entry, so nothing the dispatch needs may live in them.
static volatile int nested_entry = 0;
static volatile int first_code = 0;
// Set by the statement end when a line finished without an error, so that the
// session is not told that an error was just reported.
static volatile int line_finished = 0;

// Frame tags that the after-call step passes over: a dfn frame and a hold frame.
constexpr unsigned TAG_HOLD = frame_tag_of(FC_MISC, MK_HOLD);
constexpr unsigned CALLBACK_FRAME_KIND = 73;
constexpr unsigned DFN_FRAME_KIND = MK_DFN;

[[noreturn]] void jump_to_top_level(int state_code) { longjmp(top_level_recovery_point, state_code); }

[[noreturn]] static void unserved(int code) { system_error_detail(SYSERR_STATE_CODE, code); }

#define SERVICE_OR_FAIL(f, code) \
    do {                         \
        if (!exec_services.f) unserved(code); \
    } while (0)

// ---- the walk ----

[[noreturn]] static void walk(int step) {
    for (;;) {
        eval_walk(step);
        end_statement();  // returns only when a statement list goes on
        eval_statement_start();
        step = STEP_NONE;
    }
}

[[noreturn]] static void start_line() {
    eval_statement_start();
    walk(STEP_NONE);
}

// A statement start made again at the same place changes nothing, but for a
// diamond's statement list (and the first entry of a nested machine, which
// start_or_continue serves).
void exec_walk_started_statement() {
    const uint8_t* c = reinterpret_cast<const uint8_t*>(code_register.cursor);
    if (nested_entry || !is_pocket_word(code_register.pocket) || !c || *c == TK_DIAMOND)
        fast_longjmp(executor_resume, EXEC_START_LINE);
    fast_longjmp(executor_resume, EXEC_CONTINUE);
}

// [next]: the result becomes the right argument, the function just read the
// pending one, and the walk goes on.
[[noreturn]] static void next_step() {
    eval_next_after_call();
    walk(STEP_NONE);
}

static bool is_operator_frame(pocket* f) {
    if (!f || frame_class_of(f) != FC_MISC) return false;
    unsigned tag = frame_tag(f);
    return tag != TAG_DFN && tag != TAG_HOLD;
}

// [operator step]: an operator frame on top takes the value; then [next].
[[noreturn]] static void after_call() {
    pocket* top = si_top();
    if (is_operator_frame(top)) {
        SERVICE_OR_FAIL(operator_resume, EXEC_OPERATOR_STEP);
        exec_services.operator_resume(1, frame_kind(si_top()));
    }
    next_step();
}

void result_check() {
    if (is_pocket_word(Rslt.pocket) || result_expected != 1) return;
    if (result_optional && code_register.cursor &&
        token_ends_statement(reinterpret_cast<const uint8_t*>(code_register.cursor)))
        return;
    pocket* top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == CALLBACK_FRAME_KIND) return;
    // a GUI callback needs no value: without one the event's default processing runs
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == DQ_CALLBACK_KIND) return;
    // the power operator reports a missing value of its operands itself
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == TK_POWER_OP) return;
    signal_error(ERR_VALUE, 22, 0, "parse", __LINE__);
}

// ---- the statement end ----

// A function left by the statement travels as a value: a code or a plain
// definition is wrapped in a fresh token pocket marked complete.
static void function_statement_value() {
    word f = next_token_register;
    bool wrap = !is_pocket_word(f) || pocket_kind_of(as_pocket(f)) != KIND_TOKEN_POCKET;
    if (wrap) {
        word* b = getspace(6);
        b[1] = 1;
        b[2] = KIND_TOKEN_POCKET | 0x80;
        b[3] = next_token_register;  // the function (its count moves with it)
        b[4] = 0;
        b[5] = 0;
        next_token_register = word(b);
    } else if (exec_services.wrap_derived_function) {
        exec_services.wrap_derived_function();
    }
    release_register(Rslt);
    Rslt.pocket = next_token_register;
    next_token_register = 0;
    function_statement = 1;
}

static void show_value() {
    if (!is_pocket_word(Rslt.pocket)) return;
    if (deferred_values_enabled && exec_services.force_deferred_result)
        exec_services.force_deferred_result(EXEC_SHOW_RESULT);
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    release_register(Rslt);
    show_line_value(EXEC_RUN_PREPARED);
    release_register(Rarg);
}

// A statement of a traced function line: its value goes to the trace output.
static void trace_value() {
    if (!is_pocket_word(Rslt.pocket)) return;
    release_register(Rarg);
    Rarg.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    release_register(Rslt);
    session_trace_output(0, 0);
    release_register(Rarg);
}

// The line is done: the error path unwinds it without a report and comes
// back through the session code (or to a nested caller's own recovery point).
[[noreturn]] static void line_done() {
    line_finished = 1;
    signal_error(error_code_reset, 0, 0, "parse", __LINE__);
}

void end_statement() {
    result_expected = result_expected_saved;
    finish_pending();
    // The walk leaves the line-start code as its mark: no function.
    if (next_token_register == TK_EOL) next_token_register = 0;
    if (next_token_register) function_statement_value();

    pocket* top = si_top();
    // a name list's property setter returned at the statement's end: the
    // list's other names are assigned before the statement is done
    if (top && frame_tag(top) == frame_tag_of(FC_MISC, MK_STRAND_ASSIGN)) {
        iass_assign(1);
        top = si_top();
    }
    if (top && frame_class_of(top) == FC_STATEMENTS) {
        // A statement of a ⋄ list that is not the last one: its value is shown
        // like a line's, and the walk goes on with the next statement.
        unsigned k = 0;
        for (pocket* f = frame_link(top); f; f = frame_link(f))
            if (is_level_frame(f) || is_dfn_frame(f)) { k = frame_kind(f); break; }
        // (the last statement's value goes the ordinary way: an executed
        // text's is its result)
        bool last = pword(top, 5) + 1 >= pword(top, 4);
        if (!last && k == CK_PENDENT && line_state[LS_TRACE_LINE]) trace_value();
        else if (!last && (k == CK_SESSION || k == CK_SUSPENDED || k == CK_PENDENT || k == CK_EXECUTE || k == DFN_FRAME_KIND))
            show_value();
        if (!last && k == CK_PENDENT) walk_statement_done();
        if (statement_list_step()) return;
        top = si_top();
    }
    if (!top) line_done();
    unsigned cls = frame_class_of(top), kind = frame_kind(top);
    bool accepted = cls == FC_BASE || cls == FC_CONTEXT || is_dfn_frame(top) ||
                    (cls == FC_MISC && kind == CALLBACK_FRAME_KIND);
    if (!accepted) signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    if (cls == FC_BASE || is_dfn_frame(top)) kind = cls == FC_BASE ? CK_SESSION : DFN_FRAME_KIND;
    switch (kind) {
    case CK_SESSION:
    case CK_SUSPENDED:
    case DFN_FRAME_KIND:
        show_value();
        line_done();
    case CK_PENDENT:
        SERVICE_OR_FAIL(call_defined_function, EXEC_DEFINED_NEXT);
        exec_services.call_defined_function(1);
        break;
    case CK_IMMEDIATE:
        SERVICE_OR_FAIL(quad_input_end, EXEC_SHOW_RESULT);
        exec_services.quad_input_end(1);
        break;
    case CK_EXECUTE:
        SERVICE_OR_FAIL(execute_text_end, EXEC_SHOW_RESULT);
        exec_services.execute_text_end(1);
        break;
    case CK_MAGIC_COMPILE: magic_run_dfn(1, nullptr);
    case CALLBACK_FRAME_KIND:
        release_slot(&PFUNCTION);
        PFUNCTION = pword(top, MISC_HEADER_WORDS);
        if (is_pocket_word(PFUNCTION)) add_ref(as_pocket(PFUNCTION));
        call_function_object();
    default:
        signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    }
    line_done();
}

// ---- the dispatch ----

static word line_data(word code) {
    pocket* p = as_pocket(code);
    return word(pocket_data(p));
}

static uint64_t line_length(word code) {
    pocket* p = as_pocket(code);
    return pocket_rank(p) ? pocket_shape(p)[0] : 1;
}

[[noreturn]] static void to_session() {
    // whatever long jump brought the machine here left the frames below it
    machine_frames_left(uintptr_t(__builtin_frame_address(0)));
    // other APL threads run while the session waits; a thread other than 0
    // that comes here has stopped and ends
    thread_session_hook();
    uint32_t flags = exit_flags_word;
    exit_flags_word = 0;
    // the line is done with the instance its assignment target was found in
    release_slot(&held_value2);
    if (!(flags & 4)) {
        if (root_slot(RS_DESTRUCTOR_QUEUE) && exec_services.run_pending_destructors)
            exec_services.run_pending_destructors(EXEC_SESSION);
        if (root_slot(RS_TRIGGER_QUEUE) && exec_services.run_pending_traversals)
            exec_services.run_pending_traversals(EXEC_SESSION);
    }
    running_flag = 0;
    int reported = !line_finished;
    line_finished = 0;
    session_loop(reported ? 1 : 0);
}

// The default action: start or continue the line, or, the first time after a
// nested entry, resume the suspended work on top of the state indicator.
[[noreturn]] static void start_or_continue() {
    if (nested_entry) {
        nested_entry = 0;
        pocket* top = si_top();
        if (top && frame_class_of(top) == FC_CONTEXT &&
            (frame_kind(top) == CK_SUSPENDED || frame_kind(top) == CK_PENDENT) &&
            exec_services.resume_defined_frame) {
            exec_services.resume_defined_frame();
            unserved(EXEC_START_LINE);
        }
        if (!hosted_without_session) to_session();
        // Hosted without a session there is nowhere to go back to.
        system_error(SYSERR_NESTED_NOTHING);
    }
    if (!is_pocket_word(code_register.pocket) || !code_register.cursor) to_session();
    start_line();
}

// Code 53: the line the session loop prepared.
[[noreturn]] static void run_prepared_line() {
    int pending = new_line_mode;
    word vector = g_root[RW_TOKEN_VECTOR];
    if (!pending && !is_pocket_word(vector) && !is_pocket_word(code_register.pocket)) to_session();
    if (pending && pending != EXEC_START_LINE) {
        new_line_mode = 0;
        fast_longjmp(executor_resume, pending);
    }
    if (is_pocket_word(vector)) {
        release_register(code_register);
        code_register.pocket = vector;  // the count moves with it
        g_root[RW_TOKEN_VECTOR] = 0;
    }
    if (!is_pocket_word(code_register.pocket)) to_session();
    running_flag = 1;
    uint64_t n = line_length(code_register.pocket);
    uint64_t at = new_line_position ? uint64_t(new_line_position) : uint64_t(new_line_last_token);
    if (at >= n) at = n ? n - 1 : 0;
    code_register.cursor = line_data(code_register.pocket) + at;
    pocket* top = si_top();
    result_expected_saved = top && frame_class_of(top) == FC_CONTEXT && frame_kind(top) == CK_IMMEDIATE;
    start_line();
}

[[noreturn]] static void first_entry() {
    edit_only_first_entry();
    fflush(stderr);
    // what the load writes is no error report: the session starts as after a line
    line_finished = 1;
    if (char16_t* name = pending_startup_name) {
        pending_startup_name = nullptr;
        SERVICE_OR_FAIL(load_startup, EXEC_FIRST_ENTRY);
        exec_services.load_startup(name);
    }
    to_session();
}

[[noreturn]] static void dispatch(int code) {
    switch (code) {
    case EXEC_OPERATOR_START:
    case EXEC_OPERATOR_START2: {
        SERVICE_OR_FAIL(operator_resume, code);
        word f = PFUNCTION;
        unsigned fn = is_pocket_word(f) ? unsigned(pword(as_pocket(f), 4)) : unsigned(f);
        exec_services.operator_resume(0, fn);
        result_check();
        after_call();
    }
    case EXEC_CALL_FUNCTION: call_function_object();
    case EXEC_RETURNED:
    case EXEC_RETURNED_CHECKED:
        result_check();
        after_call();
    case EXEC_VALUE:
        result_check();
        walk(STEP_VALUE);
    case EXEC_FUNCTION:
    function_step:
        // the walk's function step: apply a pending function (its result
        // becomes the right argument) or take Larg as the right argument, and
        // the function just read becomes the pending one
        walk(STEP_FUNCTION);
    case EXEC_CONTINUE: walk(STEP_NONE);
    case EXEC_OPERAND_13:
    case EXEC_OPERAND_14: {
        if (is_pocket_word(Rarg.pocket)) goto function_step;
        SERVICE_OR_FAIL(operator_resume, code);
        word f = PFUNCTION;
        exec_services.operator_resume(0, is_pocket_word(f) ? unsigned(pword(as_pocket(f), 4)) : unsigned(f));
        next_step();
    }
    case EXEC_DEFINED_NEXT:
        SERVICE_OR_FAIL(call_defined_function, code);
        exec_services.call_defined_function(3);
        unserved(code);
    case EXEC_LINE_END:
        if (!is_pocket_word(code_register.pocket)) to_session();
        code_register.cursor = line_data(code_register.pocket) + line_length(code_register.pocket) - 1;
        start_line();
    case EXEC_DEFINED_MODE2:
    case EXEC_DEFINED_MODE6:
    case EXEC_DEFINED_MODE7:
        SERVICE_OR_FAIL(call_defined_function, code);
        exec_services.call_defined_function(code == EXEC_DEFINED_MODE2 ? 2 : code == EXEC_DEFINED_MODE6 ? 6 : 7);
        unserved(code);
    case EXEC_STATEMENT_START: start_line();
    case EXEC_OPERATOR_STEP:
        SERVICE_OR_FAIL(operator_resume, code);
        exec_services.operator_resume(1, si_top() ? frame_kind(si_top()) : 0);
        next_step();
    case EXEC_SESSION: to_session();
    case EXEC_RUN_PREPARED: run_prepared_line();
    case EXEC_DQ_AFTER_CALLBACK:
        SERVICE_OR_FAIL(dq_resume_after_callback, code);
        exec_services.dq_resume_after_callback();
        SERVICE_OR_FAIL(operator_resume, code);
        exec_services.operator_resume(1, si_top() ? frame_kind(si_top()) : 0);
        next_step();
    case EXEC_OPERATOR_TOP:
        SERVICE_OR_FAIL(operator_resume, code);
        exec_services.operator_resume(0, si_top() ? frame_kind(si_top()) : 0);
        result_check();
        after_call();
    case EXEC_APPLY_PENDING:
        apply_function(0);
        after_call();
    case EXEC_SHOW_RESULT:
        show_value();
        line_finished = 1;
        to_session();
    case EXEC_SELECTIVE_DONE:
        strand_context = 1;
        assign_target_pending = 0;
        walk(STEP_VALUE);
    case EXEC_JOIN_DEFERRED:
        if (exec_services.force_deferred_result) exec_services.force_deferred_result(63);
        walk(STEP_VALUE);
    case EXEC_JOIN: walk(STEP_VALUE);
    case EXEC_FIRST_ENTRY: first_entry();
    case 0:
    case EXEC_START_LINE: start_or_continue();
    default:
        // No part of the interpreter sends any other code: reaching here means
        // the state was corrupted, and resuming a line blindly would run
        // whatever the registers happen to hold. Work that might look as if
        // it needed a code of its own is served without one: APL threads
        // switch by swapping the machine's recovery points (thread.cpp); ⎕DQ
        // resumes through its operator frame; callbacks of native calls and
        // calls from foreign threads run as wrapped calls (wrapcall.cpp,
        // serve_thread_requests); dotted names, assignments, properties and
        // deferred values finish inside the walk; ⍎ and ⎕ input end through
        // their frames (execute_text_end, quad_input_end); compiled code
        // runs from the line loop and the dfn call; )LOAD, )CLEAR and )OFF
        // run where the session runs the command.
        unserved(code);
    }
}

[[noreturn]] void immediate_execute(int nested, int initial_code) {
    nested_entry = nested;
    first_code = initial_code;
    int code = setjmp(top_level_recovery_point);
    if (code) {
        host_call_in_progress = 0;
        dispatch(code);
    }
    code = fast_setjmp(executor_resume);
    if (code == 0) {
        code = first_code;
        first_code = 0;
    }
    dispatch(code);
}

[[noreturn]] void immediate_execute(int state_code) { immediate_execute(0, state_code); }
