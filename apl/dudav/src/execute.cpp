// Execute (⍎): runs a character vector as a line at a new execution level,
// optionally inside a namespace given by the left argument, and comes back to
// the caller through the machine when the text has run.
//
// Like a defined-function call it never nests the machine: the text's level is
// a space frame with a context frame of kind 4 above it, and the machine calls
// execute_text(1) when the text's statement ends. A cut-back after an error
// pops the space frame, which brings the caller's namespace back.
#include "nspath.h"
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "tokens.h"

static const char SRC[] = "execute";
constexpr uint32_t ERR_RESULT_MODE = 85;

namespace {

// The caller's evaluator cells ride in the context frame's spare word, as a
// call's do: the text's statements reset them. Bit 24 says the caller uses
// the text's value, so that an assignment ending the text keeps its shy one.
constexpr word CALLER_USES_VALUE = word(1) << 24;

word pack_caller_state() {
    return word(evaluator_flags_pack()) | word(statement_end_reached) << 23 | function_token_offset << 32;
}

// The execute level whose last statement is being finished, or none (asked
// only at a statement end). A ⋄ list's frame counts its statements.
pocket* execute_level_at_text_end() {
    pocket* f = si_top();
    if (f && frame_class_of(f) == FC_STATEMENTS) {
        if (pword(f, 5) + 1 < pword(f, 4)) return nullptr;
        f = frame_link(f);
    }
    if (!f || frame_class_of(f) != FC_CONTEXT || frame_kind(f) != CK_EXECUTE) return nullptr;
    return f;
}

// Whether the caller of the text about to run uses its value: ⍎ applied by
// the statement end only where the statement's value is wanted, or where
// that statement itself ends a text whose value is used.
bool caller_uses_value(int mode) {
    if (mode == 2) return true;
    if (mode == 3) return false;
    bool at_end = next_token_register == TK_EOL || (!next_token_register && bound_call_at_statement_end());
    if (!at_end || result_expected) return true;
    return execute_keeps_shy_value();
}
void unpack_caller_state(word w) {
    evaluator_flags_unpack(uint32_t(w & 0x7FFFF));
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
    // a numeric left argument asks for timing, which this build does not offer
    if (pocket_is_array(l) && pocket_type(l) != ET_NESTED) signal_error(ERR_DOMAIN, 0, 0, SRC, 1669);
    signal_error(ERR_DOMAIN, 0, 0, SRC, 1677);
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
    push_space_frame();
    if (is_pocket_word(Larg.pocket)) enter_left_namespace();
    release_register(Larg);
    release_slot(&PFUNCTION);
    push_context_frame(CK_EXECUTE);
    word* w = pw(si_top());
    w[CF_UNSET] = state;
    w[CF_LINE] = mode == 2 || mode == 3 ? word(mode) : 0;
    if (mode == 2) line_state[LS_RESULT_MODE] = 2;
    else if (mode == 3) line_state[LS_RESULT_MODE] = 0;
    line_state[LS_RESULT_MODE_COPY] = line_state[LS_RESULT_MODE];
    int status = tokenise_line();
    if (status == SCAN_OPEN_QUOTE) signal_error(ERR_DOMAIN, 0, 0, SRC, 1713);
    if (status == SCAN_TOO_MANY_NAMES) signal_error(ERR_LIMIT, 0, 0, SRC, 1710);
    if (status < 0) signal_error(ERR_SYNTAX, 0, 0, SRC, 1713);   // an open dfn or a refused keyword
    release_register(Rarg);
    release_register(code_register);
    code_register.pocket = g_root[RW_TOKEN_VECTOR];   // the count moves with it
    g_root[RW_TOKEN_VECTOR] = 0;
    pocket* code = as_pocket(code_register.pocket);
    uint64_t n = pocket_shape(code)[0];
    code_register.cursor = word(static_cast<uint8_t*>(pocket_data(code)) + n - 1);
    // a result is wanted only where the caller uses one
    result_expected_saved = mode == 2;
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

// The text has run: back to the caller.
[[noreturn]] void execute_end() {
    pocket* top = si_top();
    word mode = pword(top, CF_LINE);
    if (mode == 2 && !is_pocket_word(Rslt.pocket)) signal_error(ERR_RESULT_MODE, 0, 0, SRC, 1766);
    if (mode == 3) release_register(Rslt);
    word state = pword(top, CF_UNSET);
    si_profile_unwind();
    unpack_caller_state(state);
    top = si_top();
    if (top && frame_class_of(top) == FC_MISC && frame_kind(top) == MK_SPACE) pop_space_frame();
    if (next_token_register == TK_EOL) {
        // the statement end applied ⍎: its value finishes the statement
        next_token_register = 0;
        fast_longjmp(executor_resume, EXEC_VALUE);
    }
    fast_longjmp(executor_resume, EXEC_RETURNED);
}

}  // namespace

bool execute_keeps_shy_value() {
    pocket* f = execute_level_at_text_end();
    return f && (pword(f, CF_UNSET) & CALLER_USES_VALUE);
}

void execute_text(int mode) {
    if (mode == 1) execute_end();
    execute_start(mode);
}

void execute_monadic() { execute_start(0); }
void execute_dyadic() { execute_start(0); }

static void execute_text_end_service(int mode) { execute_text(mode); }

void execute_install() { exec_services.execute_text_end = execute_text_end_service; }

static struct execute_installer {
    execute_installer() { execute_install(); }
} execute_installer_instance;
