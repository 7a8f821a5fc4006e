// Execute (⍎): runs a character vector as a line at a new execution level,
// optionally inside a namespace given by the left argument, and comes back to
// the caller through the machine when the text has run.
//
// Like a defined-function call it never nests the machine: the text's level is
// a space frame with a context frame of kind 4 above it, and the machine calls
// execute_text(1) when the text's statement ends. A cut-back after an error
// pops the space frame, which brings the caller's namespace back.
//
// A timed ⍎ stays at its level and runs its text again from the same tokens
// until every sample is taken; its counters live in a hold frame between the
// space frame and the context frame, so a cut-back drops them with the level.
#include "elemread.h"
#include "nspath.h"
#include <cstring>
#include <ctime>
#include "arrutil.h"
#include "display.h"
#include "error.h"
#include "execute.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "tokens.h"
#include "ibeam.h"
#include "dfn.h"
#include "fncall.h"
#include "fnbody.h"
#include "op.h"

static const char SRC[] = "execute";
constexpr uint32_t ERR_RESULT_MODE = 85;

uint32_t execute_timing_switch = 0;

int64_t performance_ticks() {
    timespec t;
    if (clock_gettime(CLOCK_MONOTONIC, &t) != 0) return 0;
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

namespace {

// The context frame's mode word: the result mode, and whether the level is timed.
constexpr word MODE_MASK = 0xFF;
constexpr word TIMED_LEVEL = 0x100;
constexpr word TAKEN_LEVEL = 0x200;   // the caller takes the text's value

// The source lines of the checks of a timing pair: execute's and the
// tokeniser timing's.
struct pair_lines {
    int rank, length, type, negative, limit;
};
constexpr pair_lines EXECUTE_PAIR_LINES = {1656, 1657, 1660, 1665, 1666};
constexpr pair_lines TOKENISE_PAIR_LINES = {1542, 1543, 1546, 1551, 1552};

// A timing request (samples, repetitions): a 2-item vector of 8, 16 or 32-bit
// integers, neither negative, at most TIMING_SAMPLES_MAX samples.
void read_timing_pair(pocket* l, const pair_lines& at, int64_t* samples, int64_t* repetitions) {
    if (pocket_rank(l) != 1) signal_error(ERR_RANK, 0, 0, SRC, at.rank);
    if (pocket_shape(l)[0] != 2) signal_error(ERR_LENGTH, 0, 0, SRC, at.length);
    unsigned type = pocket_type(l);
    if (type != ET_INT8 && type != ET_INT16 && type != ET_INT32) signal_error(ERR_DOMAIN, 0, 0, SRC, at.type);
    int64_t s = element_as_integer(l, type, 0), r = element_as_integer(l, type, 1);
    if (s < 0 || r < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, at.negative);
    if (s > TIMING_SAMPLES_MAX) signal_error(ERR_LIMIT, 0, 0, SRC, at.limit);
    *samples = s;
    *repetitions = r;
}

// The int32 vector of the sample times but the first; a time too long for
// 32 bits reads as the largest one rather than wrapping.
pocket* ticks_vector(const int64_t* times, int64_t samples) {
    pocket* v = pocket_alloc(ET_INT32, 1, uint64_t(samples));
    int32_t* d = static_cast<int32_t*>(pocket_data(v));
    for (int64_t i = 0; i < samples; i++) {
        int64_t t = times[i + 1];
        d[i] = t > INT32_MAX ? INT32_MAX : t < 0 ? 0 : int32_t(t);
    }
    return v;
}

// The counters of a timed level, an int64 vector held by the frame below its
// context frame: samples, repetitions, the sample being taken, the runs of it
// done, the tick at its start, then one time per sample (the warm-up first).
enum timing_word : int { TW_SAMPLES, TW_REPS, TW_SAMPLE, TW_RUNS, TW_START, TW_TIMES };

int64_t* timing_words(pocket* context) {
    pocket* hold = frame_link(context);
    return static_cast<int64_t*>(pocket_data(as_pocket(frame_payload(hold)[0])));
}

void push_timing_frame(int64_t samples, int64_t repetitions) {
    temps_node hold;
    temps_push(&hold, pocket_alloc(ET_INT64, 1, uint64_t(TW_TIMES + samples + 1)));
    int64_t* t = static_cast<int64_t*>(pocket_data(as_pocket(hold.pocket)));
    memset(t, 0, uint64_t(TW_TIMES + samples + 1) * sizeof(int64_t));
    t[TW_SAMPLES] = samples;
    t[TW_REPS] = repetitions;
    push_hold_frame(&hold.pocket);
    temps_pop(&hold);
}

// The caller's evaluator cells ride in the context frame's spare word, as a
// call's do: the text's statements reset them. Bits 20 and 21 the caller's
// function-statement mark, bit 22 its function-assigned mark, bit 23 the
// statement end flag; bit 24 says the caller uses the text's value, so that
// an assignment ending the text keeps its shy one.
constexpr unsigned FUNCTION_STATEMENT_SHIFT = 20;
constexpr unsigned FUNCTION_ASSIGNED_SHIFT = 22;
constexpr word CALLER_USES_VALUE = word(1) << 24;

word pack_caller_state() {
    return word(evaluator_flags_pack()) | word(function_statement & 3) << FUNCTION_STATEMENT_SHIFT |
           word(function_assigned_flag & 1) << FUNCTION_ASSIGNED_SHIFT | word(statement_end_reached) << 23 |
           function_token_offset << 32;
}

// A qualified call (ns.⎕FX) runs above the frame that keeps its caller's
// space and the marks of its way back, which the result passes through.
static pocket* top_below_space_frame() {
    pocket* f = si_top();
    while (f && frame_class_of(f) == FC_MISC &&
           (frame_kind(f) == MK_SPACE || frame_kind(f) == MK_SPACE_RETURN || frame_kind(f) == MK_FUNCTION_SPENT))
        f = frame_link(f);
    return f;
}

// The execute or ⎕ input level whose last statement is being finished, or
// none (asked only at a statement end). A ⋄ list's frame counts its statements.
pocket* execute_level_at_text_end() {
    pocket* f = top_below_space_frame();
    if (f && frame_class_of(f) == FC_STATEMENTS) {
        if (pword(f, 5) + 1 < pword(f, 4)) return nullptr;
        f = frame_link(f);
    }
    if (!f || frame_class_of(f) != FC_CONTEXT) return nullptr;
    if (frame_kind(f) != CK_EXECUTE && frame_kind(f) != CK_IMMEDIATE) return nullptr;
    return f;
}

// Whether the caller of the text about to run uses its value: ⍎ applied by
// the statement end only where the statement's value is wanted, or where
// that statement itself ends a text whose value is used.
// Whether the caller takes ⍎'s value (an assignment, a function, a result
// that is asked for), not only shows it.
bool caller_takes_value(int mode) {
    if (mode == 2) return true;
    if (mode == 3) return false;
    bool at_end = next_token_register == TK_EOL || (!next_token_register && bound_call_at_statement_end());
    return !at_end || result_expected;
}

bool caller_uses_value(int mode) { return caller_takes_value(mode) || (mode != 3 && execute_keeps_shy_value()); }
void unpack_caller_state(word w) {
    evaluator_flags_unpack(uint32_t(w & 0x7FFFF));
    // the marks of the text's last statement are not the caller's
    function_statement = uint8_t((w >> FUNCTION_STATEMENT_SHIFT) & 3);
    function_assigned_flag = uint8_t((w >> FUNCTION_ASSIGNED_SHIFT) & 1);
    statement_end_reached = (w >> 23) & 1;
    function_token_offset = w >> 32;
}

// The left argument chooses the namespace the text runs in (the space frame
// is already pushed). Rarg is kept in a hold frame meanwhile, since the walk
// may allocate.
void enter_left_namespace() {
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_kind_of(l) == KIND_INTERP_RECORD || pocket_kind_of(l) == KIND_PLACEHOLDER) {
        pocket* ns = space_of_ref(Larg.pocket);
        if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & NSF_NULL)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1675);
        set_current_space(as_word(ns));
        return;
    }
    if (is_simple_char_array(l)) {
        char32_t text[PATH_TEXT_MAX];
        uint64_t n = path_text_of(l, text, PATH_TEXT_MAX);
        push_hold_frame(&Rarg.pocket);
        Rarg.accessor = 0;
        if (walk_path_text(text, n, 1, 0, nullptr, nullptr) < 0) signal_error(ERR_VALUE, 0, 0, SRC, 1650);
        pop_hold_frame(&Rarg.pocket);
        return;
    }
    signal_error(ERR_DOMAIN, 0, 0, SRC, 1677);
}

// A simple numeric left argument asks for timing, which the timing switch
// must have allowed; the switch serves one ⍎.
bool is_timing_request(pocket* l) {
    return pocket_kind_of(l) == KIND_SIMPLE_ARRAY && (element_type_table[pocket_type(l)].class_bits & ETC_NUMERIC);
}

[[noreturn]] void execute_end();

void enter_timing(pocket* l) {
    if (execute_timing_switch != 1) signal_error(ERR_DOMAIN, 0, 0, SRC, 1669);
    execute_timing_switch = 0;
    int64_t samples, repetitions;
    read_timing_pair(l, EXECUTE_PAIR_LINES, &samples, &repetitions);
    push_timing_frame(samples, repetitions);
}

// Runs the text of the level again from its last token, in the namespace it
// started in (the space frame below the counters keeps it).
[[noreturn]] void run_text_again() {
    release_register(Rslt);
    pocket* space = frame_link(frame_link(si_top()));
    if (frame_class_of(space) == FC_MISC && frame_kind(space) == MK_SPACE) set_current_space(frame_payload(space)[0]);
    pocket* code = as_pocket(code_register.pocket);
    uint64_t n = pocket_shape(code)[0];
    code_register.cursor = word(static_cast<uint8_t*>(pocket_data(code)) + n - 1);
    line_state[LS_RESULT_MODE] = line_state[LS_RESULT_MODE_COPY];
    result_expected_saved = false;
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

// A run of a timed text has ended: count it, close the sample when its runs
// are done, and run the text again until the last sample is closed. Then the
// ticks become the result. With no repetitions no run is made: each sample
// is the counter's own cost.
void timed_run_finished() {
    int64_t now = performance_ticks();
    int64_t* t = timing_words(si_top());
    if (t[TW_REPS]) t[TW_RUNS]++;
    for (;;) {
        if (t[TW_RUNS] < t[TW_REPS]) run_text_again();
        t[TW_TIMES + t[TW_SAMPLE]] = now - t[TW_START];
        t[TW_SAMPLE]++;
        t[TW_RUNS] = 0;
        if (t[TW_SAMPLE] > t[TW_SAMPLES]) break;
        now = t[TW_START] = performance_ticks();
        if (!t[TW_REPS]) now = performance_ticks();
    }
    int64_t times[TIMING_SAMPLES_MAX + 1];
    int64_t samples = t[TW_SAMPLES];
    memcpy(times, t + TW_TIMES, uint64_t(samples + 1) * sizeof(int64_t));
    pocket* v = ticks_vector(times, samples);
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

[[noreturn]] void execute_start(int mode) {
    walk_cursor_restore();
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1617);
    pocket* r = as_pocket(Rarg.pocket);
    if (!is_simple_char_array(r)) signal_error(ERR_DOMAIN, 0, 0, SRC, 1617);
    if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, SRC, 1626);
    if (pocket_rank(r) == 1 && pocket_shape(r)[0] == 0) {
        // no text, no result
        if (mode == 2) signal_error(ERR_RESULT_MODE, 0, 0, SRC, 1634);
        release_register(Larg);
        release_register(Rarg);
        release_slot(&PFUNCTION);
        fast_longjmp(executor_resume, EXEC_RETURNED_CHECKED);
    }
    word state = pack_caller_state() | (caller_uses_value(mode) ? CALLER_USES_VALUE : 0);
    // the text's last statement gives the caller a value it takes
    bool takes = caller_takes_value(mode) && !execute_value_optional;
    execute_value_optional = 0;
    push_space_frame();
    bool timed = false;
    if (is_pocket_word(Larg.pocket)) {
        if (is_timing_request(as_pocket(Larg.pocket))) {
            enter_timing(as_pocket(Larg.pocket));
            timed = true;
        } else {
            enter_left_namespace();
        }
    }
    release_register(Larg);
    release_slot(&PFUNCTION);
    push_context_frame(CK_EXECUTE);
    word* w = pw(si_top());
    w[CF_UNSET] = state;
    w[CF_LINE] = (mode == 2 || mode == 3 ? word(mode) : 0) | (timed ? TIMED_LEVEL : 0) | (takes ? TAKEN_LEVEL : 0);
    if (mode == 2) line_state[LS_RESULT_MODE] = 2;
    else if (mode == 3) line_state[LS_RESULT_MODE] = 0;
    line_state[LS_RESULT_MODE_COPY] = line_state[LS_RESULT_MODE];
    execute_tokenise_rarg();
    // a result is wanted only where the caller uses one
    result_expected_saved = mode == 2;
    if (timed) {
        timing_words(si_top())[TW_START] = performance_ticks();
        if (!timing_words(si_top())[TW_REPS]) execute_end();
    }
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

// The function a text's statement left, out of the wrapper the statement end
// put round it; 0 when the value is an array or an operator (those stay values).
word function_of_text_value(word v) {
    while (is_token_pocket(v) && tp_word(v, TP_CODE) == 0 && !tp_word(v, TP_RIGHT)) v = tp_word(v, TP_LEFT);
    if (!is_pocket_word(v)) return v >= TK_PLUS && v < TK_FUNCTION_POCKET ? v : 0;
    if (is_dfn_pocket(v)) return pword(as_pocket(v), DW_KIND) == 2 ? v : 0;
    if (is_token_pocket(v)) {
        // an operator still waiting for its operands is not a function
        bool bare = !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT);
        return bare || function_needs_operand(v) ? 0 : v;
    }
    if (pocket* fn = defined_function_of(v)) return record_header_flags(fn) & HF_LEFT_OPERAND ? 0 : v;
    return 0;
}

// ⍎ whose text's value is a function gives the walk that function, as if it
// had been read where ⍎ stood: it becomes the pending function with nothing
// on its right, and the token left of ⍎ (kept, or read again) comes next.
[[noreturn]] void return_function_value(word f) {
    if (is_pocket_word(f)) add_ref(as_pocket(f));
    release_register(Rslt);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    PFUNCTION = f;
    function_statement = 0;   // the text's statement end set it, not the caller's walk
    if (next_token_register == TK_EOL) next_token_register = 0;
    fast_longjmp(executor_resume, next_token_register ? EXEC_FUNCTION : EXEC_CONTINUE);
}

// Whether the value the text's last statement left is an array (a namespace
// reference included) rather than a function or operator.
bool text_value_is_array() {
    word v = Rslt.pocket;
    return is_pocket_word(v) && (pocket_is_array(as_pocket(v)) || is_space_value(v));
}

// The text has run: back to the caller.
[[noreturn]] void execute_end() {
    pocket* top = si_top();
    word mode_word = pword(top, CF_LINE);
    if (mode_word & TIMED_LEVEL) {
        timed_run_finished();   // comes back only when the last sample is taken
        top = si_top();
    }
    word mode = mode_word & MODE_MASK;
    // a text ending in a function assignment defines the name and gives no
    // result: the assigned function is no value of the caller's
    if (function_assigned_flag && !text_value_is_array()) release_register(Rslt);
    if (mode == 2 && !is_pocket_word(Rslt.pocket)) signal_error(ERR_RESULT_MODE, 0, 0, SRC, 1766);
    if (mode == 3) release_register(Rslt);
    word state = pword(top, CF_UNSET);
    si_profile_unwind();
    unpack_caller_state(state);
    top = si_top();
    if ((mode_word & TIMED_LEVEL) && top && frame_class_of(top) == FC_MISC && frame_kind(top) == MK_HOLD) {
        word counters;
        pop_hold_frame_release(&counters);
        top = si_top();
    }
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == MK_SPACE) pop_space_frame();
    // a function value goes back to a plain walk only: an operator applying
    // ⍎ (on top now) takes values
    top = si_top();
    if (mode == 0 && is_pocket_word(Rslt.pocket) && !(top && frame_class_of(top) == FC_MISC && frame_tag(top) != TAG_DFN && frame_kind(top) != MK_HOLD)) {
        word f = function_of_text_value(Rslt.pocket);
        if (f) return_function_value(f);
    }
    // the statement end applied ⍎: its value finishes the statement
    fast_longjmp(executor_resume, returned_value_code(EXEC_RETURNED));
}

}  // namespace

// A text that cannot be tokenised fails on the caller's line: the new level
// lends it the caller's code and names, so the error is reported there and a
// trap or guard of the caller sees it.
static void lend_caller_line() {
    pocket* top = si_top();
    if (!top || frame_class_of(top) != FC_CONTEXT || is_pocket_word(code_register.pocket)) return;
    word* w = pw(top);
    if (!is_pocket_word(w[CF_CODE])) return;
    discard_line_name_table();
    release_slot(&token_register);
    code_register.pocket = as_word(add_ref(as_pocket(w[CF_CODE])));
    code_register.cursor = cursor_from_offset(w[CF_CODE], w[CF_CURSOR]);
    if (is_pocket_word(w[CF_NAME_TABLE])) name_table_register = as_word(add_ref(as_pocket(w[CF_NAME_TABLE])));
}

// The scanner signals some failures itself (a limit, a full workspace): they
// too fail on the caller's line.
static error_hook_fn hook_outside_text;
static void text_scan_failed(uint32_t code) {
    lend_caller_line();
    if (error_hook_fn outer = hook_outside_text) outer(code);
}

void execute_tokenise_rarg() {
    hook_outside_text = one_shot_error_hook;
    one_shot_error_hook = text_scan_failed;
    int status = tokenise_line();
    one_shot_error_hook = hook_outside_text;
    if (status < 0) lend_caller_line();
    if (status == SCAN_OPEN_QUOTE) signal_error(ERR_DOMAIN, 0, 0, SRC, 1713);
    if (status == SCAN_TOO_MANY_NAMES) signal_error(ERR_LIMIT, 0, 0, SRC, 1710);
    if (status < 0) signal_error(ERR_SYNTAX, 0, 0, SRC, 1713);   // an open dfn or a refused keyword
    // the text's dfn braces are paired as a session line's are: an unlinked
    // brace cannot be made into a function
    if (exec_reader_services.link_control_structures) exec_reader_services.link_control_structures();
    release_register(Rarg);
    release_register(code_register);
    code_register.pocket = g_root[RW_TOKEN_VECTOR];   // the count moves with it
    g_root[RW_TOKEN_VECTOR] = 0;
    pocket* code = as_pocket(code_register.pocket);
    uint64_t n = pocket_shape(code)[0];
    code_register.cursor = word(static_cast<uint8_t*>(pocket_data(code)) + n - 1);
}

bool execute_keeps_shy_value() {
    pocket* f = execute_level_at_text_end();
    if (!f) return false;
    // the expression that asked for ⎕ input always takes its value
    if (frame_kind(f) == CK_IMMEDIATE) return true;
    return pword(f, CF_UNSET) & CALLER_USES_VALUE;
}

bool execute_wants_shy_result() { return execute_keeps_shy_value() || execute_value_taken(); }

bool shy_result_wanted() { return !statement_end_reached || result_expected_saved || execute_wants_shy_result(); }

void execute_text(int mode) {
    if (mode == 1) execute_end();
    execute_start(mode);
}

void execute_monadic() { execute_start(0); }
void execute_dyadic() { execute_start(0); }

void execute_with_mode() {
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 23, 0, SRC, __LINE__);
    pocket* l = as_pocket(Larg.pocket);
    if (pocket_is_array(l) && pocket_rank(l) > 15) signal_error(ERR_RANK, 41, 0, SRC, __LINE__);
    int64_t m = -1;
    if (pocket_kind_of(l) == KIND_SIMPLE_ARRAY && element_count_or_one(l) != 0) {
        unsigned type = pocket_type(l);
        if (type == ET_FLOAT64) {
            double x = *static_cast<const double*>(pocket_data(l));
            if (x == 0 || x == 1) m = int64_t(x);
        } else if (element_type_table[type].class_bits & ETC_NUMERIC) {
            m = element_as_integer(l, type, 0);
        }
    }
    if (m != 0 && m != 1) signal_error(ERR_DOMAIN, 41, 0, SRC, __LINE__);
    // the left argument chose the mode; it names no namespace
    release_register(Larg);
    execute_start(int(m) + 2);
}

void time_tokenising() {
    if (!is_pocket_word(Larg.pocket)) signal_error(ERR_DOMAIN, 23, 0, SRC, 1541);
    pocket* l = as_pocket(Larg.pocket);
    if (!is_timing_request(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, TOKENISE_PAIR_LINES.type);
    int64_t samples, repetitions;
    read_timing_pair(l, TOKENISE_PAIR_LINES, &samples, &repetitions);
    if (!is_pocket_word(Rarg.pocket) || !is_simple_char_array(as_pocket(Rarg.pocket)))
        signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    if (pocket_rank(as_pocket(Rarg.pocket)) > 1) signal_error(ERR_RANK, 0, 0, SRC, __LINE__);
    // the line being run keeps its name list; each tokenising makes its own
    push_hold_frame(&name_table_register);
    int64_t times[TIMING_SAMPLES_MAX + 1];
    int status = SCAN_OK;
    for (int64_t i = 0; i <= samples && status != SCAN_OPEN_QUOTE && status != SCAN_TOO_MANY_NAMES; i++) {
        int64_t start = performance_ticks();
        for (int64_t k = 0; k < repetitions; k++) {
            status = tokenise_line();
            release_slot(&token_register);
            discard_line_name_table();
            if (status == SCAN_OPEN_QUOTE || status == SCAN_TOO_MANY_NAMES) break;
        }
        times[i] = performance_ticks() - start;
    }
    pop_hold_frame(&name_table_register);
    if (status == SCAN_OPEN_QUOTE) signal_error(ERR_DOMAIN, 0, 0, SRC, 1571);
    if (status == SCAN_TOO_MANY_NAMES) signal_error(ERR_LIMIT, 0, 0, SRC, 1570);
    pocket* v = ticks_vector(times, samples);
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

static void execute_text_end_service(int mode) { execute_text(mode); }

void execute_install() {
    exec_services.execute_text_end = execute_text_end_service;
    ibeam_install(85, execute_with_mode);
}

static struct execute_installer {
    execute_installer() { execute_install(); }
} execute_installer_instance;

uint8_t execute_value_optional = 0;

// A function that makes its result only when it is used asks this at the end
// of a statement: whether the statement is a ⍎ text's own whose value the
// caller of ⍎ takes.
bool execute_value_taken() {
    pocket* top = top_below_space_frame();
    // of a text with diamonds only the last statement's value is the caller's
    if (top && frame_class_of(top) == FC_STATEMENTS) {
        if (pword(top, 5) + 1 < pword(top, 4)) return false;
        top = frame_link(top);
    }
    return top && frame_class_of(top) == FC_CONTEXT && frame_kind(top) == CK_EXECUTE &&
           (pword(top, CF_LINE) & TAKEN_LEVEL);
}
