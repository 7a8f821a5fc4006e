// Dfn values, calls, tail calls and returns. The value of {...} is a small
// pocket that points into the stream holding it; a call links that pocket
// itself on the state indicator as the dfn's frame and jumps back into the
// machine, so no APL call grows the machine stack.
//
// Nothing here owns a destructor (errors long-jump across these frames), and
// every heap pointer is re-read after anything that may allocate.
#include "dfn.h"
#include "interrupt_poll.h"
#include "trap.h"
#include "nspath.h"
#include "profile.h"
#include <cstring>
#include "dfnpos.h"
#include "dfnquick.h"
#include "dfnscalar.h"
#include "bcdfn.h"
#include "bytecode.h"
#include <initializer_list>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "tokens.h"
#include "tracestep.h"

namespace {

// The caller's evaluator cells ride in the frame: the dfn's segments reset
// them. Low 19 bits the packed cells (bit k the low bit of cell k, as the
// evaluator packs them), bits 20 and 21 the caller's function-statement
// mark, bit 23 the statement-end flag, the pending
// function's token offset from bit 32. Every call and return does this, so
// the packing is done here inline: eight cells at a time, gathered by a
// multiplication and spread back through a table.
constexpr int CALLER_CELLS = 19;
constexpr unsigned FUNCTION_STATEMENT_SHIFT = 20;
struct spread_table {
    uint64_t of[256];
    constexpr spread_table() : of() {
        for (unsigned v = 0; v < 256; v++)
            for (unsigned k = 0; k < 8; k++)
                if (v >> k & 1) of[v] |= uint64_t(1) << (8 * k);
    }
};
constexpr spread_table spread;

inline uint32_t gather8(const uint8_t* p) {
    uint64_t x;
    memcpy(&x, p, 8);
    return uint32_t(((x & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56);
}

word pack_caller_state() {
    const uint8_t* c = evaluator_cells;
    static_assert(CALLER_CELLS == 19 && sizeof evaluator_cells >= 24, "three cells from the third gather");
    uint32_t bits = gather8(c) | gather8(c + 8) << 8 | (gather8(c + 16) & 7) << 16;
    return word(bits) | word(function_statement & 3) << FUNCTION_STATEMENT_SHIFT | word(statement_end_reached) << 23 |
           function_token_offset << 32;
}
void unpack_caller_state(word w) {
    uint8_t touched = evaluator_cells[EC_DEFERRED_TOUCHED];
    memcpy(evaluator_cells, &spread.of[w & 0xFF], 8);
    memcpy(evaluator_cells + 8, &spread.of[(w >> 8) & 0xFF], 8);
    memcpy(evaluator_cells + 16, &spread.of[(w >> 16) & 7], 3);
    evaluator_cells[EC_DEFERRED_TOUCHED] |= touched;
    statement_end_reached = (w >> 23) & 1;
    // a function assignment in the body leaves its mark for the body only
    function_statement = uint8_t((w >> FUNCTION_STATEMENT_SHIFT) & 3);
    function_token_offset = w >> 32;
}

uint8_t* cursor_byte() { return reinterpret_cast<uint8_t*>(code_register.cursor); }

word* new_dfn_block() {
    word* b = getspace(DFN_WORDS);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | TAG_DFN;
    memset(b + 3, 0, sizeof(word) * (DFN_WORDS - 3));
    b[DW_REFS] = DFN_REF_WORDS;
    return b;
}

// Drops a count of a dfn record that others still hold: its finaliser keeps
// it then and nothing else happens, so the release walk is passed by. The
// last count goes the ordinary way.
inline void drop_dfn_ref(word* slot) {
    word v = *slot;
    if (is_dfn_pocket(v) && as_pocket(v)->ref_count > 1) {
        as_pocket(v)->ref_count--;
        *slot = 0;
        return;
    }
    release_slot(slot);
}

inline void move_in(word* to, reg_slot& from) {
    release_slot(to);
    *to = from.pocket;
    from.pocket = 0;
    from.accessor = 0;
}

// A value (or a name's) dfn is never run in place: the running frame holds
// the arguments and the caller's position. A dfn only PFUNCTION holds is
// taken as it is.
// The words of dfn record d copied into block b (every word is written, so b
// need not be cleared), with the counts of the references it shares.
inline void copy_record(word* b, pocket* d) {
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFFFF)) | TAG_DFN;
    memcpy(b + 3, pw(d) + 3, sizeof(word) * (DFN_WORDS - 3));
    b[DW_LINK] = 0;
    b[DW_ALPHA] = b[DW_OMEGA] = b[DW_HIDDEN] = b[DW_NEXT] = b[DW_CALLER_CODE] = b[DW_CALLER_NAMES] = 0;
#pragma GCC unroll 7
    for (int i : {DW_CODE, DW_AA, DW_WW, DW_NAMES, DW_NAME_NODE, DW_FIX_USER, DW_SCALAR_PROGRAM})
        if (is_pocket_word(b[i])) add_ref(as_pocket(b[i]));
    b[DW_FLAGS] &= DF_CREATED | DF_COMPILED | DF_PLAIN | DF_STOPS | DF_INTERNAL | DF_AA_FUNCTION | DF_WW_FUNCTION;
    b[DW_TRACER] = b[DW_EACH] = b[DW_CALLS] = 0;
}

// A block for a dfn record: a cached frame when there is one.
inline word* frame_block() {
    word* b = dfn_frame_cache_take();
    return b ? b : getspace(DFN_WORDS);
}

// True when the heap may have moved (a block was allocated).
bool instance_for_call() {
    pocket* d = as_pocket(PFUNCTION);
    if (d->ref_count == 1 && pword(d, DW_LINK) == 0) return false;
    word* b = dfn_frame_cache_take();
    bool allocated = !b;
    if (allocated) b = getspace(DFN_WORDS);
    copy_record(b, as_pocket(PFUNCTION));  // re-read: the allocation may move it
    word old = PFUNCTION;
    PFUNCTION = word(b);
    drop_dfn_ref(&old);
    return allocated;
}

// The call is the first thing of its segment: the walk stands on the keyword
// that starts it (read again after the call) or on the line start.
bool first_in_segment() {
    const uint8_t* c = cursor_byte();
    if (!c) return false;
    if (*c == TK_EOL) return true;
    if (*c != TK_KEYWORD) return false;
    unsigned k = c[-1];
    return k == KW_DFN_OPEN_BRACE || k == KW_GUARD || k == KW_DFN_DIAMOND || k == KW_ERROR_GUARD ||
           k == KW_DFN_LINE_OPEN;
}

// A dfn calling itself (the same code at the same brace depth) whose caller
// has no locals: hiding the caller's scope would find nothing to hide.
bool nothing_to_capture(pocket* callee, pocket* near) {
    if (!near || pword(near, DW_CODE) != pword(callee, DW_CODE) || pword(near, DW_DEPTH) != pword(callee, DW_DEPTH) ||
        (pword(near, DW_FLAGS) & DF_PLAIN))
        return false;
    pocket* g = frame_link(near);
    return !g || frame_class_of(g) != FC_LOCALS;
}

// A round that ends on the quick road of the next round's first guard starts
// that round from inside this one (dfn_each_next), on the machine stack:
// after a few such rounds in a row the next starts on the walk instead,
// which unwinds the stack.
constexpr unsigned EACH_QUICK_NESTING_MAX = 16;  // tuned: bounds the stack, rarely reached
bool in_quick_start = false;
unsigned quick_start_nesting = 0;

// The arguments of a round, and the jump that starts its first segment.
[[noreturn]] void start_round(bool quick = true) {
    uint64_t start = dfn_round_prologue();
    // a compiled form for the frame runs in place of the walk (or returns)
    if (is_pocket_word(pword(si_top(), DW_SCALAR_PROGRAM))) bc_dfn_framed_start();
    // a first guard the quick road decides: the walk starts past it (the
    // statement start it needs is made again there, to the same effect)
    if (quick && dfn_kw_code_inline(start) == KW_GUARD) {
        eval_statement_start();
        in_quick_start = true;
        dfn_quick_guard_run(pword(si_top(), DW_OPEN), start);
        in_quick_start = false;
        quick_start_nesting = 0;
        exec_walk_started_statement();
    }
    in_quick_start = false;
    quick_start_nesting = 0;
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

// A dfn calling itself through ∇ as the first thing of a segment reuses its
// frame: the previous round's locals go, the caller's return context stays.
[[noreturn]] void tail_reuse() {
    dfn_round_reuse_frame();
    word taken = PFUNCTION;  // the reference ∇ took
    PFUNCTION = 0;
    drop_dfn_ref(&taken);
    start_round();
}

// An error guard the frame has set stays in force over every call after it:
// such a call is no tail call, or leaving the frame would drop the guard.
bool guard_beneath(pocket* f) {
    for (pocket* b = frame_link(f); b && frame_class_of(b) == FC_LOCALS; b = frame_link(b))
        if (b->flags & LOCALS_TRAP_GUARD) return true;
    return false;
}

}  // namespace

void dfn_niladic_statement() {
    if (PFUNCTION || is_pocket_word(Larg.pocket) || is_pocket_word(Rarg.pocket) || !first_in_segment()) return;
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f) || (pword(f, DW_FLAGS) & (DF_PLAIN | DF_GUARD))) return;
    // a guard's condition, an error guard's numbers and ⍺← give no result
    uint64_t end = pword(f, DW_SEGMENT);
    const uint8_t* b = dfn_code_base();
    if (!end || b[end + 1] != TK_KEYWORD || b[end] == KW_GUARD || b[end] == KW_DEFAULT_ALPHA ||
        b[end] == KW_ERROR_GUARD)
        return;
    pword(f, DW_FLAGS) |= DF_RESULT_SEEN;
    result_expected = uint8_t(pword(f, DW_CALLER_STATE) & 1);
}

uint8_t* dfn_code_base() { return reinterpret_cast<uint8_t*>(as_pocket(code_register.pocket)); }

unsigned dfn_kw_code(uint64_t pos) {
    uint8_t* b = dfn_code_base();
    if (!pos || b[pos + 1] != TK_KEYWORD) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    return b[pos];
}

uint64_t dfn_kw_link(uint64_t pos) {
    uint8_t* b = dfn_code_base();
    return uint64_t(b[pos - 2]) << 8 | b[pos - 1];
}

void dfn_cursor_before(uint64_t pos) {
    uint8_t* b = dfn_code_base();
    code_register.cursor = word(b + pos - (b[pos] == KW_DFN_LINE_OPEN ? 6 : 4));
}

void dfn_segment_checks(pocket* frame) {
    if (pword(frame, DW_FLAGS) & DF_SKIP_CHECKS) return;
    interrupt_poll("dfn", __LINE__);
    // a stop mark on the line the segment ends on suspends before it runs
    if (pword(frame, DW_FLAGS) & DF_STOPS) {
        pocket* code = as_pocket(pword(frame, DW_CODE));
        if (pocket_kind_of(code) != KIND_CODE_BODY) return;
        int64_t line = table_binary_search(code, pword(frame, DW_SEGMENT));
        if (body_line_marks(code, unsigned(line)) & BL_STOP) signal_error(1001, 0, 0, "dfn", __LINE__);
    }
}

int make_dfn(unsigned kind, uint64_t pos) {
    uint64_t open = dfn_kw_link(pos);
    // a brace the linker could not pair
    if (!open || dfn_kw_code(open) != KW_DFN_OPEN_BRACE) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    word* b = new_dfn_block();
    uint8_t* base = dfn_code_base();
    b[DW_CODE] = as_word(add_ref(as_pocket(code_register.pocket)));
    if (is_pocket_word(name_table_register)) b[DW_NAMES] = as_word(add_ref(as_pocket(name_table_register)));
    b[DW_OPEN] = open;
    b[DW_BODY_START] = dfn_kw_link(open);
    b[DW_DEPTH] = base[open - 3];
    b[DW_KIND] = kind;
    b[DW_FLAGS] = DF_CREATED;
    code_register.cursor = word(base + open - 4);
    release_slot(&next_token_register);
    next_token_register = word(b);
    if (kind == 2 && (compile_mode() & 4)) bc_compile(as_pocket(next_token_register), 0, 0);
    return kind == 2 ? STEP_FUNCTION : dfn_operator_token();
}

int dfn_operator_token() {
    // a monadic operator waits in a derived function for its left operand; a
    // dyadic one takes its right operand now
    if (pword(as_pocket(next_token_register), DW_KIND) == 5)
        // with nothing on its right (name←{...}) it stays a bare operator
        return is_pocket_word(Larg.pocket) || PFUNCTION ? bind_dyadic_operator() : STEP_FUNCTION;
    pocket* p = token_pocket_new_from(&next_token_register);
    next_token_register = as_word(p);
    return STEP_FUNCTION;
}

int named_function_step() {
    word f = next_token_register;
    bool bare = is_token_pocket(f) && tp_word(f, TP_CODE) && !tp_word(f, TP_LEFT) && !tp_word(f, TP_RIGHT);
    if (!bare) {
        int step = named_bound_operator_step();
        return step < 0 ? STEP_FUNCTION : step;
    }
    // a named operator (op←¨, op←{⍺⍺ ⍵}) takes its operands afresh at each use
    word code = tp_word(f, TP_CODE);
    if (is_pocket_word(code)) add_ref(as_pocket(code));
    next_token_register = code;
    release_slot(&f);
    if (is_dfn_pocket(code)) return dfn_operator_token();
    if (code == TK_DOT || code == TK_POWER_OP || code == TK_RANK || code == TK_VARIANT_OP || code == TK_JOT)
        return bind_dyadic_operator();
    pocket* p = token_pocket_new_from(&next_token_register);
    next_token_register = as_word(p);
    return STEP_FUNCTION;
}

void dfn_operator_call() {
    // PFUNCTION is the derived function: the operator's dfn and its operands.
    // The call runs a fresh record of the dfn with the operands bound.
    if (compile_mode() & 2) bc_dfn_operator_call_hook(as_pocket(PFUNCTION));
    word* b = frame_block();
    pocket* d = as_pocket(tp_word(PFUNCTION, TP_CODE));
    // the record's own operands (none when it was never bound) give way
    word aa = pword(d, DW_AA), ww = pword(d, DW_WW);
    copy_record(b, d);
    for (word v : {aa, ww})
        if (is_pocket_word(v)) as_pocket(v)->ref_count--;
    b[DW_AA] = tp_word(PFUNCTION, TP_LEFT);
    b[DW_WW] = tp_word(PFUNCTION, TP_RIGHT);
    for (int i : {DW_AA, DW_WW})
        if (is_pocket_word(b[i])) add_ref(as_pocket(b[i]));
    b[DW_FLAGS] |= DF_FROM_OPERATOR;
    word old = PFUNCTION;
    PFUNCTION = word(b);
    release_slot(&old);
    dfn_close_operands();
    parse_call_defined();
}

void parse_call_defined() {
    walk_cursor_restore();
    dfn_scalar_call();
    if (bc_dfn_try()) fast_longjmp(executor_resume, returned_value_code());
    pocket* top = si_top();
    bool first = first_in_segment();
    bool quiet_left = next_token_register == 0 || next_token_register == TK_RIGHT_TACK;
    bool guarded = top && guard_beneath(top);
    if (top && as_word(top) == PFUNCTION && first && quiet_left && !(pword(top, DW_FLAGS) & (DF_GUARD | DF_PLAIN)) &&
        !guarded)
        tail_reuse();

    // The operand of an each, called for its first item, keeps its frame for
    // the others (a closure's captured names are swapped in afresh for every
    // item: not this road).
    bool each_items = each_frame_calls(top, PFUNCTION) && !is_pocket_word(axis_register);

    // A recursive call through a name as the first thing of a segment of the
    // running dfn: that frame is done, and the callee returns straight to its
    // caller.
    pocket* near = top ? nearest_dfn_frame_inline(top) : nullptr;
    pocket* callee = as_pocket(PFUNCTION);
    bool same = near && pword(near, DW_CODE) == pword(callee, DW_CODE);
    bool take_over = near == top && same && first && quiet_left && !guarded &&
                     !(pword(near, DW_FLAGS) & (DF_GUARD | DF_PLAIN | DF_FROM_OPERATOR)) &&
                     pword(near, DW_DEPTH) >= pword(callee, DW_DEPTH);
    uint64_t inherit = near && same ? pword(near, DW_FLAGS) & (DF_STOPS | DF_SKIP_CHECKS) : 0;

    temps_node t_code, t_names, t_next;
    word caller_cursor = 0, caller_state = 0;
    if (take_over) {
        pocket* n = top;
        temps_push(&t_code, as_pocket(pword(n, DW_CALLER_CODE)));
        temps_push(&t_names, as_pocket(pword(n, DW_CALLER_NAMES)));
        temps_push(&t_next, as_pocket(pword(n, DW_NEXT)));
        pword(n, DW_CALLER_CODE) = pword(n, DW_CALLER_NAMES) = pword(n, DW_NEXT) = 0;
        caller_cursor = pword(n, DW_CALLER_CURSOR);
        caller_state = pword(n, DW_CALLER_STATE);
        // the frame's own pop: its locals go and its hidden scopes come back
        class5_pop_table[MK_DFN]();
    }

    bool moved = instance_for_call();
    pocket* f = as_pocket(PFUNCTION);
    pword(f, DW_FLAGS) =
        (pword(f, DW_FLAGS) & (DF_CREATED | DF_COMPILED | DF_PLAIN | DF_FROM_OPERATOR | DF_STOPS | DF_INTERNAL)) | inherit;
    pword(f, DW_EACH) = each_items;
    PFUNCTION = 0;
    si_link_frame(f);  // PFUNCTION's count is now the link's
    // the frame found before is the caller's, unless the top went or the heap moved
    pocket* caller = take_over || moved ? nearest_dfn_frame_inline(frame_link(f)) : near;
    if (!nothing_to_capture(f, caller)) capture_scope(f, caller);
    if (is_pocket_word(axis_register)) restore_captured_scope();  // a closure's triples ride there
    f = si_top();

    if (take_over) {
        release_register(code_register);
        release_slot(&name_table_register);
        pword(f, DW_NEXT) = t_next.pocket;
        pword(f, DW_CALLER_NAMES) = t_names.pocket;
        pword(f, DW_CALLER_CODE) = t_code.pocket;
        temps_pop(&t_next);
        temps_pop(&t_names);
        temps_pop(&t_code);
        pword(f, DW_CALLER_CURSOR) = caller_cursor;
        pword(f, DW_CALLER_STATE) = caller_state;
    } else {
        pword(f, DW_NEXT) = next_token_register;
        next_token_register = 0;
        pword(f, DW_CALLER_STATE) = pack_caller_state();
        pword(f, DW_CALLER_CURSOR) = cursor_offset(code_register.pocket, code_register.cursor);
        pword(f, DW_CALLER_CODE) = code_register.pocket;
        pword(f, DW_CALLER_NAMES) = name_table_register;
        name_table_register = 0;
    }
    code_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_CODE))));
    code_register.accessor = 0;
    code_register.cursor = 0;
    if (is_pocket_word(pword(f, DW_NAMES))) name_table_register = as_word(add_ref(as_pocket(pword(f, DW_NAMES))));
    start_round();
}

int dfn_return() {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    release_register(code_register);
    code_register.pocket = pword(f, DW_CALLER_CODE);
    pword(f, DW_CALLER_CODE) = 0;
    code_register.cursor = cursor_from_offset(code_register.pocket, pword(f, DW_CALLER_CURSOR));
    release_slot(&name_table_register);
    name_table_register = pword(f, DW_CALLER_NAMES);
    pword(f, DW_CALLER_NAMES) = 0;
    release_slot(&next_token_register);
    next_token_register = pword(f, DW_NEXT);
    pword(f, DW_NEXT) = 0;
    unpack_caller_state(pword(f, DW_CALLER_STATE));
    class5_pop_table[MK_DFN]();
    return returned_value_code();
}

void dfn_return_and_resume() {
    int code = dfn_return();
    fast_longjmp(executor_resume, code);
}

namespace {

// The frame on top may run the next item of its each: it ended with a value
// in the plain way (no suspension, tracer window, closure frame or anything
// pending), and beneath its round's locals lies the each frame that called
// it, with an item left.
bool each_round_repeats(pocket* f) {
    if (!pword(f, DW_EACH) || (f->flags & (DFN_SUSPENDED | DFN_TAIL_POP | FRAME_TRAP_EXEC_MARK)) ||
        (pword(f, DW_TRACER) & DW_TRACER_KEY_MASK) || (pword(f, DW_FLAGS) & DF_PLAIN))
        return false;
    if (!is_pocket_word(Rslt.pocket) || PFUNCTION || next_token_register || is_pocket_word(Larg.pocket) ||
        is_pocket_word(Rarg.pocket) || is_pocket_word(axis_register))
        return false;
    pocket* g = frame_link(f);
    while (g && frame_class_of(g) == FC_LOCALS && !(g->flags & LOCALS_CLOSURE_FRAME)) g = frame_link(g);
    return each_frame_has_next(g);
}

}  // namespace

void dfn_each_next() {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f) || !each_round_repeats(f)) {
        if (f && is_dfn_frame(f)) pword(f, DW_EACH) = 0;
        dfn_return_and_resume();
    }
    // as a return and a new call would: the round's locals go, the value
    // fills its slot, the next items become ⍺ and ⍵; the caller's context,
    // hidden scopes and code stay in the frame; the profiler books the round
    if (profile_active) profile_event(PE_RETURN, f);
    temps_node hold;
    temps_push(&hold, si_unlink_top());  // the SI's count moves into the node
    dfn_pop_round_locals();
    each_frame_next(si_top());  // may allocate: the node keeps the frame
    f = as_pocket(hold.pocket);
    temps_pop(&hold);
    si_link_frame(f);
    unpack_caller_state(pword(f, DW_CALLER_STATE));
    pword(f, DW_CALLER_STATE) = pack_caller_state();
    bool quick = true;
    if (in_quick_start) quick = ++quick_start_nesting < EACH_QUICK_NESTING_MAX;
    else quick_start_nesting = 0;
    start_round(quick);
}

pocket* dfn_record_from_body(pocket* body, pocket* name_list, uint64_t first, unsigned sub_kind) {
    temps_node hb, hn;
    temps_push(&hb, add_ref(body));
    temps_push(&hn, add_ref(name_list));
    word* b = new_dfn_block();
    body = as_pocket(hb.pocket);
    name_list = as_pocket(hn.pocket);
    temps_pop(&hn);
    temps_pop(&hb);
    // the node counts pass to the record's words
    b[DW_CODE] = as_word(body);
    b[DW_NAMES] = as_word(name_list);
    uint8_t* s = body_bytes(body);
    b[DW_OPEN] = first;
    b[DW_BODY_START] = uint64_t(s[first - 2]) << 8 | s[first - 1];
    b[DW_DEPTH] = s[first - 3];
    b[DW_KIND] = sub_kind;
    b[DW_FLAGS] = DF_CREATED;
    // name←{ : the name stands left of the arrow before the brace
    int64_t q = int64_t(first) - 4;
    while (q > 0 && s[q] == TK_WHITE) q -= 2;
    if (q > 0 && s[q] == TK_LEFT_ARROW) {
        q--;
        while (q > 0 && s[q] == TK_WHITE) q -= 2;
        int64_t index = -1;
        if (s[q] >= TK_FIRST_NAME) index = s[q] - TK_FIRST_NAME;
        else if (s[q] == TK_LONG && s[q - 3] == TK_FIRST_NAME) index = int64_t(s[q - 2]) << 8 | s[q - 1];
        if (index >= 0 && uint64_t(index) < name_list_count(name_list)) {
            word e = pocket_item(name_list, uint64_t(index));
            if (is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE)
                b[DW_NAME_NODE] = as_word(add_ref(as_pocket(e)));
        }
    }
    return as_pocket(word(b));
}

// Installed before main: the cut-back, the machine and the fixing code find
// these services.
static const int installed = (dfn_install(), 0);

// A round's start as the walk makes it: the arguments come in, the first
// segment is chosen, and the checks due at a segment are made. Answers the
// body's first word.
uint64_t dfn_round_prologue() {
    pocket* f = si_top();
    move_in(&pword(f, DW_ALPHA), Larg);
    move_in(&pword(f, DW_OMEGA), Rarg);
    f = si_top();
    pword(f, DW_FLAGS) &= ~(DF_ALPHA_FN | DF_RESULT_SEEN | DF_GUARD);
    uint64_t start = pword(f, DW_BODY_START);
    pword(f, DW_SEGMENT) = start;
    dfn_cursor_before_inline(start);
    if (profile_active) profile_dfn_round();
    if (!(pword(f, DW_FLAGS) & DF_SKIP_CHECKS) && ((pword(f, DW_FLAGS) & DF_STOPS) || between_lines_flagged()))
        dfn_segment_checks(f);
    if (trace_step_kind) trace_step_check_dfn(si_top(), pword(si_top(), DW_OPEN));
    if (__builtin_expect(deferred_gui_actions_waiting, 0) && !(pword(si_top(), DW_FLAGS) & DF_SKIP_CHECKS))
        run_waiting_gui_actions();
    return start;
}

// A tail call of the dfn by itself keeps its frame: the round's locals go,
// the caller's return context stays.
void dfn_round_reuse_frame() {
    if (profile_active) profile_event(PE_RETURN, si_top());
    temps_node hold;
    temps_push(&hold, si_unlink_top());  // the SI's count moves into the node
    dfn_pop_round_locals();
    pocket* f = as_pocket(hold.pocket);
    temps_pop(&hold);
    si_link_frame(f);
}
