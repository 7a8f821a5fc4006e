// Dfn segments: what the walk does when it reaches a dfn keyword (guards,
// error guards, the default left argument, statements and results, lines of
// a multi-line dfn) and the meta-names ⍺ ⍵ ∇ ⍺⍺ ⍵⍵ ∇∇.
//
// A segment runs from the keyword that starts it to the keyword its link
// names; the walk starts before the ending keyword and reads leftwards, so
// the action is chosen when the starting keyword is reached.
#include "dfn.h"
#include "profile.h"
#include "dfnpos.h"
#include "dfnquick.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "tokens.h"
#include "tracestep.h"
#include "trap.h"

namespace {

enum dfn_action : uint8_t {
    A_NONE = 0, A_DFN = 1, A_MONADIC_OP = 2, A_DYADIC_OP = 3, A_RESULT = 4, A_GUARD = 5, A_ERROR_GUARD = 6,
    A_STATEMENT = 7, A_NEXT_LINE = 8, A_ALPHA_TEST = 9, A_ALPHA_STORE = 10,
};

// Rows: the keyword reached (27-35); columns: the keyword its link names.
constexpr uint8_t dfn_action_table[9][9] = {
    {0, 5, 7, 4, 4, 4, 9, 6, 7},
    {0, 0, 4, 4, 4, 4, 0, 0, 4},
    {0, 5, 7, 4, 4, 4, 9, 6, 7},
    {1, 0, 0, 0, 0, 0, 0, 0, 0},
    {2, 0, 0, 0, 0, 0, 0, 0, 0},
    {3, 0, 0, 0, 0, 0, 0, 0, 0},
    {0, 0, 10, 10, 10, 10, 0, 0, 10},
    {0, 0, 4, 4, 4, 4, 0, 0, 4},
    {0, 8, 8, 8, 8, 8, 8, 8, 8},
};

unsigned action_of(unsigned reached, unsigned linked) {
    if (reached < 27 || reached > 35 || linked < 27 || linked > 35) return A_NONE;
    return dfn_action_table[reached - 27][linked - 27];
}

bool is_close(unsigned code) {
    return code == KW_DFN_CLOSE || code == KW_DFN_CLOSE_MONADIC_OP || code == KW_DFN_CLOSE_DYADIC_OP;
}

bool anything_pending() {
    return PFUNCTION || is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket);
}

pocket* running_frame() {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    return f;
}

// Finishes the segment's expression. A call leaves through the machine and
// comes back with the walk on the byte at `reread` (the keyword or the line
// start), which then reaches this step again with the value on its right.
void finish_here(uint64_t reread) {
    code_register.cursor = word(dfn_base_inline() + reread);
    release_slot(&next_token_register);
    finish_pending();
}

// An assignment that ends its segment: like one at a statement end, its
// value goes nowhere (a function assigned is not applied further).
void finish_here_unwanted(uint64_t reread) {
    code_register.cursor = word(dfn_base_inline() + reread);
    release_slot(&next_token_register);
    statement_end_reached = 1;
    finish_pending();
}

[[noreturn]] void result_tail(bool assignment);

// A guard's result that is only ⍺, ⍵ or a constant ends the dfn here, as the
// walk would once it had read the value; otherwise nothing happens.
void quick_result(uint64_t k, uint64_t end, bool checked) {
    word v = dfn_quick_value(k, end, checked);
    if (!v) return;
    // the walk's steps: the value read (an item), then finished at the keyword
    if (Rslt.pocket < SMALL_VALUE_LIMIT) Rslt.pocket = 0;
    else release_register(Rslt);
    Rslt.pocket = as_word(add_ref(as_pocket(v)));
    Rslt.accessor = 0;
    value_is_item = larg_is_item = 1;
    result_expected = uint8_t(pword(si_top(), DW_CALLER_STATE) & 1);
    code_register.cursor = word(dfn_base_inline() + k + 1);
    next_token_register = 0;
    result_tail(false);
}

// From keyword k, the keyword that ends the next segment (k's link): it
// becomes the frame's segment and the cursor stands before it; a new line of
// the dfn gets the line checks.
uint64_t next_segment(uint64_t k) {
    uint64_t end = dfn_kw_link_inline(k);
    if (!end) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    pocket* f = running_frame();
    pword(f, DW_SEGMENT) = end;
    dfn_cursor_before_inline(end);
    // a tracer's step stops before the first segment of a line
    if (trace_step_kind && dfn_kw_code_inline(k) == KW_DFN_LINE_OPEN) trace_step_check_dfn(f, k);
    if (dfn_kw_code_inline(end) == KW_DFN_LINE_OPEN) {
        result_expected_saved = 0;
        if (profile_active) profile_event(PE_LINE, f);
        dfn_segment_checks(f);
    }
    return end;
}

// The segment that starts at keyword k runs next. A guard or a result the
// quick road takes is done at once, with the walk's effect.
// `fresh`: the quick road has just decided a guard of this frame right after
// a statement start, and nothing has happened since but its own steps: the
// statement start would change nothing (unless the cursor now stands on a
// diamond), and the frame and registers passed the quick road's checks.
int run_segment_from(uint64_t k, bool fresh = false) {
    uint64_t end = next_segment(k);
    unsigned code = dfn_kw_code_inline(end);
    const uint8_t* c = reinterpret_cast<const uint8_t*>(code_register.cursor);
    // the walk goes on in the same loop: an assignment that ended the last
    // segment must not leave the next one's values unwanted (c[i←2])
    statement_end_reached = 0;
    if (!fresh || *c == TK_DIAMOND) eval_statement_start();
    // only a guard's condition or result can take the quick road
    if (code == KW_GUARD) {
        int quick = dfn_quick_guard_run(k, end);
        if (quick >= 0) return quick;
    } else if (dfn_base_inline()[k] == KW_GUARD) {
        quick_result(k, end, fresh);
    }
    return STEP_NONE;
}

// The segment that starts at keyword k is passed over; with none left the
// dfn ends without a result.
int skip_segment(uint64_t k, bool fresh = false) {
    uint64_t next = dfn_kw_link_inline(k);
    if (!next) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    if (is_close(dfn_kw_code_inline(next))) {
        release_register(Rslt);
        dfn_return_and_resume();
    }
    return run_segment_from(next, fresh);
}

// The dfn gives its value: nothing may be left but the value.
[[noreturn]] void result_tail(bool assignment) {
    if (next_token_register) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    running_frame();
    // an assignment ends the dfn without a result
    if (assignment) release_register(Rslt);
    // the operand of an each goes on to the next item in the same frame
    else if (pword(si_top(), DW_EACH)) dfn_each_next();
    dfn_return_and_resume();
}

bool assignment_pending() { return assign_target_pending || PFUNCTION == TK_LEFT_ARROW; }

word saved_result_expected(pocket* f) { return pword(f, DW_CALLER_STATE) & 1; }

// The defining function's line runs across the lines of a dfn written in
// it: the walk goes on at the end of the line that closes the dfn.
int next_line(uint64_t pos) {
    uint8_t* b = dfn_base_inline();
    uint64_t to = uint64_t(b[pos - 5]) << 8 | b[pos - 4];
    pocket* code = as_pocket(code_register.pocket);
    if (!to || pocket_kind_of(code) != KIND_CODE_BODY) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    code_register.cursor = word(b + to);
    pocket* fn = ctl_function_frame();
    if (fn && pword(fn, CF_CODE) == code_register.pocket) pword(fn, CF_LINE) = uint64_t(table_binary_search(code, to));
    else if (fn && is_pocket_word(pword(fn, CF_FUNCTION)) &&
             record_body(as_pocket(pword(fn, CF_FUNCTION))) == code)
        pword(fn, CF_LINE) = uint64_t(table_binary_search(code, to));
    // more statements follow the brace on its line: they run after this one
    if (b[to] == TK_DIAMOND) statement_list_restart();
    return STEP_NONE;
}

// pos: the reached keyword (or line start); link: the keyword ending the
// segment that starts there; reread: the byte the walk reads again after a
// call made while the segment is finished.
int dfn_step(unsigned code, uint64_t pos, uint64_t link, uint64_t reread) {
    unsigned linked = link ? dfn_kw_code_inline(link) : 0;
    unsigned action = action_of(code, linked);
    switch (action) {
    case A_DFN:
    case A_MONADIC_OP:
    case A_DYADIC_OP: return make_dfn(action == A_DFN ? 2 : action == A_MONADIC_OP ? 4 : 5, pos);
    case A_NEXT_LINE: return next_line(pos);
    case A_RESULT: {
        pocket* f = running_frame();
        bool assignment = assignment_pending();
        result_expected = assignment ? 0 : uint8_t(saved_result_expected(f));
        if (assignment) finish_here_unwanted(reread);
        else finish_here(reread);
        if (trace_step_kind && !assignment) trace_step_hold_result(running_frame());
        result_tail(assignment);
    }
    case A_STATEMENT: {
        pocket* f = running_frame();
        if (assignment_pending()) {
            result_expected = 0;
            finish_here_unwanted(reread);
            release_register(Rslt);
            release_slot(&next_token_register);
            return run_segment_from(link);
        }
        if (anything_pending() || (pword(f, DW_FLAGS) & DF_RESULT_SEEN)) {
            pword(f, DW_FLAGS) |= DF_RESULT_SEEN;
            result_expected = uint8_t(saved_result_expected(f));
            finish_here(reread);
            if (trace_step_kind) trace_step_hold_result(running_frame());
            result_tail(false);
        }
        return run_segment_from(link);
    }
    case A_GUARD:
    case A_ERROR_GUARD: {
        pocket* f = running_frame();
        bool pending = anything_pending();
        pword(f, DW_FLAGS) |= DF_GUARD;
        finish_here(reread);
        f = running_frame();
        pword(f, DW_FLAGS) &= ~DF_GUARD;
        if (next_token_register || !is_pocket_word(Rslt.pocket))
            signal_error(pending ? ERR_VALUE : ERR_SYNTAX, 0, 0, "dfn", __LINE__);
        release_register(Rarg);
        Rarg.pocket = Rslt.pocket;
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        if (action == A_GUARD) {
            if (ctl_condition()) return run_segment_from(link);
            return skip_segment(link);
        }
        // the guard's codes: a trap localised to this dfn; its expression
        // runs only when an error is caught (the position names the guard)
        trap_localise(link, unsigned(link), 0);
        pocket* t = si_unlink_top();
        pocket* d = si_top();
        pword(t, 3) = pword(d, 3);
        pword(d, 3) = as_word(t);
        si_frame_count++;
        si_reshaped();
        return skip_segment(link);
    }
    case A_ALPHA_TEST: {
        if (anything_pending()) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
        pocket* f = running_frame();
        if (is_pocket_word(pword(f, DW_ALPHA)) || (pword(f, DW_FLAGS) & DF_ALPHA_FN)) return skip_segment(link);
        return run_segment_from(link);
    }
    case A_ALPHA_STORE: {
        finish_here(reread);
        pocket* f = running_frame();
        if (is_pocket_word(pword(f, DW_ALPHA)) || (pword(f, DW_FLAGS) & DF_ALPHA_FN))
            signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
        if (is_pocket_word(Rslt.pocket)) {
            pword(f, DW_ALPHA) = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
        } else if (next_token_register) {
            pword(f, DW_ALPHA) = next_token_register;
            next_token_register = 0;
            pword(f, DW_FLAGS) |= DF_ALPHA_FN;
        } else {
            signal_error(ERR_VALUE, 0, 0, "dfn", __LINE__);
        }
        unsigned next = dfn_kw_code_inline(link);
        if (next == KW_GUARD || next == KW_DEFAULT_ALPHA || next == KW_ERROR_GUARD)
            signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
        if (is_close(next)) dfn_return_and_resume();
        return run_segment_from(link);
    }
    default: signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    }
}

}  // namespace

pocket* meta_frame(pocket** space_frame) {
    *space_frame = nullptr;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (is_dfn_frame(f)) return f;
        unsigned cls = frame_class_of(f);
        // a text run by ⍎ inside a dfn sees the dfn's ⍺ and ⍵; a defined
        // function's level hides them
        if (cls == FC_BASE) return nullptr;
        if (cls == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED)) return nullptr;
        if (cls == FC_MISC && frame_kind(f) == MK_SPACE && !*space_frame) *space_frame = f;
    }
    return nullptr;
}

namespace {

int value_result(word v) {
    if (Rslt.pocket < SMALL_VALUE_LIMIT) {
        Rslt.pocket = 0;
        Rslt.accessor = 0;
    } else {
        release_register(Rslt);
    }
    Rslt.pocket = as_word(add_ref(as_pocket(v)));
    return STEP_VALUE;
}

int function_result(word v) {
    release_slot(&next_token_register);
    next_token_register = is_pocket_word(v) ? as_word(add_ref(as_pocket(v))) : v;
    return STEP_FUNCTION;
}

// ⍵⍵: none while the word holds a stepped dfn's result.
word dfn_ww_operand(pocket* f) { return (pword(f, DW_FLAGS) & DF_HELD_RESULT) ? 0 : pword(f, DW_WW); }

int operand_value(word v) {
    if (!v) signal_error(ERR_VALUE, 0, 0, "dfn", __LINE__);
    unsigned cls = value_name_class(v);
    if (cls == NC_VARIABLE || cls == NC_NAMESPACE || cls == NC_SPACE_LIKE) return value_result(v);
    if (cls == NC_FUNCTION) return function_result(v);
    signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
}

}  // namespace

int dfn_quick_guard_run(uint64_t start, uint64_t end) {
    int condition = dfn_quick_guard(start, end);
    if (condition < 0) return -1;
    // as the walk leaves a guard: its value consumed, nothing read pending
    release_register(Rslt);
    next_token_register = 0;
    return condition ? run_segment_from(end, true) : skip_segment(end, true);
}

int dfn_keyword_token(uint8_t* c) {
    uint64_t pos = uint64_t(c - dfn_base_inline());
    unsigned code = c[0];
    uint64_t link = dfn_kw_link_inline(pos);
    return dfn_step(code, pos, link, pos + 1);
}

bool dfn_line_start_applies() {
    pocket* f = si_top();
    return f && is_dfn_frame(f) && pword(f, DW_CODE) == code_register.pocket &&
           !(pword(f, DW_FLAGS) & DF_PLAIN);
}

bool dfn_segment_start_drops_assignment(const uint8_t* c, bool line_start) {
    uint64_t pos = uint64_t(c - dfn_base_inline());
    unsigned code = line_start ? unsigned(KW_DFN_DIAMOND) : c[0];
    uint64_t link = line_start ? pword(si_top(), DW_SEGMENT) : dfn_kw_link_inline(pos);
    unsigned action = action_of(code, link ? dfn_kw_code_inline(link) : 0);
    return action == A_STATEMENT || action == A_RESULT;
}

int dfn_line_start(uint8_t* c) {
    uint64_t pos = uint64_t(c - dfn_base_inline());
    pocket* f = si_top();
    return dfn_step(KW_DFN_DIAMOND, pos, pword(f, DW_SEGMENT), pos);
}

// Everything but a plain ⍵ or ⍺ value or ∇ found past evaluation frames.
[[gnu::noinline]] static int meta_name_other(unsigned n) {
    pocket* space;
    pocket* f = meta_frame(&space);
    if (!f) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    value_is_item = 1;
    switch (n) {
    case 0: {
        word a = pword(f, DW_ALPHA);
        if (pword(f, DW_FLAGS) & DF_ALPHA_FN) return function_result(a);
        if (!is_pocket_word(a)) signal_error(ERR_VALUE, 0, 0, "dfn", __LINE__);
        return value_result(a);
    }
    case 1: {
        word w = pword(f, DW_OMEGA);
        if (!is_pocket_word(w)) signal_error(ERR_VALUE, 0, 0, "dfn", __LINE__);
        return value_result(w);
    }
    case 2: return function_result(as_word(f));
    case 3: return operand_value(pword(f, DW_AA));
    case 4: return operand_value(dfn_ww_operand(f));
    case 5:
        // the operator itself, waiting for its operands again
        if (pword(f, DW_KIND) == 2) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
        release_slot(&next_token_register);
        next_token_register = as_word(add_ref(f));
        return dfn_operator_token();
    default: signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    }
}

int meta_name(unsigned n) {
    // ⍵, ⍺ and ∇ are read most: their frame is found here, past the
    // evaluation frames of parentheses and brackets (the search meta_frame
    // makes)
    if (n <= 2) {
        pocket* f = si_top();
        while (f && !is_dfn_frame(f) && frame_class_of(f) == FC_EVAL) f = frame_link(f);
        if (f && is_dfn_frame(f) && n == 2) {
            value_is_item = 1;
            return function_result(as_word(f));
        }
        if (f && is_dfn_frame(f)) {
            word v = pword(f, n == 0 ? DW_ALPHA : DW_OMEGA);
            if (is_pocket_word(v) && (n == 1 || !(pword(f, DW_FLAGS) & DF_ALPHA_FN))) {
                value_is_item = 1;
                return value_result(v);
            }
        }
    }
    return meta_name_other(n);
}
