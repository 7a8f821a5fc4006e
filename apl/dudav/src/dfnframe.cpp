// Dfn frames on the state indicator: their pop (by a return or a cut-back),
// line numbers and the owning scope, → inside a dfn, and the continuation at
// an error guard once it has caught an error.
#include "dfn.h"
#include "profile.h"
#include "dfnpos.h"
#include "dfntrace.h"
#include "dmx.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "frameview.h"
#include "heap.h"
#include "display.h"
#include "linerender.h"
#include "names.h"
#include "tokens.h"
#include "trap.h"
#include "tracestep.h"

namespace {

// The pop of the dfn frame on top: the frame goes, then its locals beneath
// it, and only then the scopes it hid come back (their swaps were made with
// the callee's locals not yet in force).
// Every call pops a frame, so its words are released here rather than by the
// heap's generic walk of records. A count that stays above its kind's floor
// is only lowered, and a plain array's last count frees it at once: neither
// is seen by anyone. Anything else (a last count with a finaliser, a record
// whose finaliser sees every release) is left, with the words not yet
// released, to the full release: returns false then.
bool release_frame_quickly(pocket* f) {
    if (f->ref_count != 1 || pword(f, DW_REFS) != DFN_REF_WORDS) return false;
    word* w = pw(f) + DW_CODE;
#pragma GCC unroll 12
    for (uint64_t i = 0; i < DFN_REF_WORDS; i++) {
        if (w[i] < SMALL_VALUE_LIMIT) continue;
        pocket* q = as_pocket(w[i]);
        unsigned k = pocket_kind_of(q);
        uint64_t c = q->ref_count - 1;
        if (k == KIND_INTERP_RECORD) {
            // its finaliser sees every release; a dfn record others hold
            // only loses the count
            if (!is_dfn_pocket(w[i]) || c == 0) return false;
            q->ref_count = c;
            w[i] = 0;
            continue;
        }
        if (c > kind_release_rule[k].floor) {
            q->ref_count = c;
            w[i] = 0;
            continue;
        }
        if (k != KIND_SIMPLE_ARRAY || (q->flags & FLAG_MAPPED)) return false;
        _relpref(&w[i]);
    }
    if (dfn_frame_cache_put(f)) return true;
    f->ref_count = 0;
    heap_free_block(pw(f));
    return true;
}

void dfn_frame_pop() {
    if (profile_active) profile_event(PE_RETURN, si_top());
    pocket* f = si_top();
    if (!pword(f, DW_HIDDEN)) {
        // nothing hidden to bring back (the common case)
        word s = as_word(si_unlink_top());
        if (!release_frame_quickly(as_pocket(s))) _relpref(&s);
        dfn_pop_locals();
        if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
        return;
    }
    temps_node hidden;
    temps_push(&hidden, as_pocket(pword(f, DW_HIDDEN)));
    pword(f, DW_HIDDEN) = 0;
    word s = as_word(si_unlink_top());
    if (!release_frame_quickly(as_pocket(s))) _relpref(&s);
    dfn_pop_locals();
    if (apl_thread_count > 1 && thread_chain_refresh_hook) thread_chain_refresh_hook();
    if (hidden.pocket) release_captured_scope(&hidden.pocket);
    temps_pop(&hidden);
}

bool code_is_body(pocket* code) { return pocket_kind_of(code) == KIND_CODE_BODY; }

// A dfn named where it was written in the session, or fixed under a name,
// answers for itself; one written in a defined function's lines is reported
// by that function (its line numbers are the function's).
pocket* record_name_node(pocket* record) {
    word n = pword(record, DW_NAME_NODE);
    if (is_pocket_word(n)) return as_pocket(n);
    if (code_is_body(as_pocket(pword(record, DW_CODE)))) return nullptr;
    return dfn_written_name(record);
}

inline pocket* owning_function(pocket* owner) { return owner && is_function_record(owner) ? owner : nullptr; }

// The function a frame stands for: a named dfn itself, else the defined
// function whose text holds the dfn (none for a dfn typed in the session).
pocket* frame_function(pocket* frame) {
    if (record_name_node(frame)) return frame;
    return owning_function(find_scope_frame(frame, 0));
}

}  // namespace

pocket* frame_function_walk(pocket* frame, dfn_scope_memo* memo) {
    if (!is_dfn_frame(frame)) {
        // the frames that end a run in find_scope_frame
        unsigned c = frame_class_of(frame);
        if (c == FC_CONTEXT || c == FC_BASE) memo->code = 0;
        return nullptr;
    }
    word code = pword(frame, DW_CODE);
    if (memo->code != code) {
        memo->code = code;
        memo->owner_known = false;
    }
    if (record_name_node(frame)) return frame;
    if (!memo->owner_known) {
        memo->owner = find_scope_frame(frame, 0);
        memo->owner_known = true;
    }
    return owning_function(memo->owner);
}

// The line a dfn frame stands at. A suspended frame stands at its stored
// segment; the top frame at the evaluator's position; a frame that called
// another at the position its callee saved; failing those, at the line of the
// frame below that runs the same code (a dfn's segment inside a function's line).
int64_t dfn_frame_line(pocket* frame) {
    pocket* code = as_pocket(pword(frame, DW_CODE));
    if (!code_is_body(code)) return 0;
    word cw = as_word(code);
    uint64_t at = pword(frame, DW_SEGMENT);
    if (dfn_flags(frame) & DFN_SUSPENDED) return table_binary_search(code, at);
    if (frame == si_top()) {
        if (code_register.pocket == cw && code_register.cursor)
            return table_binary_search(code, uint64_t(code_register.cursor - code_register.pocket));
    } else {
        // the callee nearest above the frame that was called from its code
        word saved = NO_CURSOR;
        for (pocket* g = si_top(); g && g != frame; g = frame_link(g)) {
            if (is_dfn_frame(g) && pword(g, DW_CALLER_CODE) == cw) saved = pword(g, DW_CALLER_CURSOR);
            else if (frame_class_of(g) == FC_CONTEXT && pword(g, CF_CODE) == cw) saved = pword(g, CF_CURSOR);
        }
        if (saved != NO_CURSOR) return table_binary_search(code, saved);
    }
    if (at) return table_binary_search(code, at);
    for (pocket* g = frame_link(frame); g; g = frame_link(g)) {
        if (is_dfn_frame(g)) {
            if (pword(g, DW_CODE) == cw) return dfn_frame_line(g);
            continue;
        }
        if (frame_class_of(g) == FC_CONTEXT) {
            word fn = pword(g, CF_FUNCTION);
            if (is_pocket_word(fn) && is_function_record(as_pocket(fn)) && record_body(as_pocket(fn)) == code)
                return int64_t(pword(g, CF_LINE));
            if (frame_kind(g) != CK_PENDENT && frame_kind(g) != CK_SUSPENDED) break;
        }
        if (frame_class_of(g) == FC_BASE) break;
    }
    return 0;
}

pocket* find_scope_frame(pocket* frame, int want_frame) {
    word code = pword(frame, DW_CODE);
    pocket* found = frame;
    for (pocket* f = frame_link(frame); f; f = frame_link(f)) {
        unsigned cls = frame_class_of(f);
        if (cls == FC_CONTEXT) {
            word fn = pword(f, CF_FUNCTION);
            if (is_pocket_word(fn) && is_function_record(as_pocket(fn)) &&
                as_word(record_body(as_pocket(fn))) == code)
                found = f;
            break;
        }
        if (cls == FC_BASE) break;
        if (is_dfn_frame(f)) {
            if (pword(f, DW_CODE) != code) break;
            found = f;
        }
    }
    if (want_frame || found == frame) return found;
    return frame_class_of(found) == FC_CONTEXT ? as_pocket(pword(found, CF_FUNCTION)) : found;
}

// → n inside a dfn: a line of a multi-line dfn restarts there at its first
// segment; anything else ends the dfn without a result.
void dfn_branch(int64_t target) {
    pocket* f = si_top();
    if (!f || !is_dfn_frame(f)) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    if (dfn_flags(f) & DFN_SUSPENDED) dfn_resume_suspended(target);
    pocket* code = as_pocket(pword(f, DW_CODE));
    if (target > 0 && code_is_body(code) && uint64_t(target) < body_line_count(code)) {
        if (uint64_t end = dfn_line_segment(f, target)) {
            pword(f, DW_SEGMENT) = end;
            dfn_resume_line();
            if (profile_active) profile_event(PE_LINE, f);
            fast_longjmp(executor_resume, EXEC_START_LINE);
        }
    }
    release_register(Rslt);
    dfn_return_and_resume();
}

// An error guard caught an error: the dfn it belongs to is on top again; its
// guard levels go and the guard's expression gives the dfn's result.
void dfn_guard_continue(uint64_t position, unsigned depth) {
    (void)depth;
    // the dfn whose localisation holds the guard; whatever it called goes
    pocket* f = nullptr;
    for (pocket* d = si_top(); d && !f; d = frame_link(d)) {
        if (is_level_frame(d)) return;
        if (!is_dfn_frame(d)) continue;
        for (pocket* g = frame_link(d); g && frame_class_of(g) == FC_LOCALS; g = frame_link(g))
            if ((g->flags & LOCALS_TRAP_GUARD) && pword(g, TRAP_FRAME_DEPTH) == position) f = d;
    }
    if (!f) return;
    // Popping the guard levels brings back the ⎕DMX of their time; the
    // guard's expression must see the error it caught.
    temps_node dmx;
    dmx_hold(&dmx);
    f = si_cut_back(f);
    if (!f || !is_dfn_frame(f)) {
        temps_pop(&dmx);
        release_word(dmx.pocket);
        return;
    }
    // the guard levels set since this guard, and the guard itself (locals
    // given back by a callee's return may lie between them)
    for (;;) {
        pocket* above = f;
        pocket* hit = nullptr;
        for (pocket* g = frame_link(f); g && frame_class_of(g) == FC_LOCALS; above = g, g = frame_link(g))
            if (g->flags & LOCALS_TRAP_GUARD) {
                hit = g;
                break;
            }
        if (!hit) break;
        uint64_t at = pword(hit, TRAP_FRAME_DEPTH);
        // to the top, where the localisation pop takes it
        pword(above, 3) = pword(hit, 3);
        pword(hit, 3) = si_head;
        si_head = as_word(hit);
        si_reshaped();
        si_release_frame_locals();
        f = si_top();
        if (at == position) break;
    }
    dmx_reinstate(&dmx);
    temps_pop(&dmx);
    release_word(dmx.pocket);
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    release_slot(&next_token_register);
    // the cut-back made room: the next error finds its blocks again
    dmx_reserve();
    f = si_top();
    release_register(code_register);
    code_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_CODE))));
    release_slot(&name_table_register);
    if (is_pocket_word(pword(f, DW_NAMES))) name_table_register = as_word(add_ref(as_pocket(pword(f, DW_NAMES))));
    pword(f, DW_FLAGS) &= ~DF_GUARD;
    uint64_t end = dfn_kw_link(position);
    if (!end) signal_error(ERR_SYNTAX, 0, 0, "dfn", __LINE__);
    pword(f, DW_SEGMENT) = end;
    dfn_cursor_before(end);
    fast_longjmp(executor_resume, EXEC_START_LINE);
}

void dfn_install() {
    class5_pop_table[MK_DFN] = dfn_frame_pop;
    dfn_frame_function = frame_function;
    trap_dfn_guard_hook = dfn_guard_continue;
    dfn_record_from_body_hook = dfn_record_from_body;
    dfn_record_name_node_hook = record_name_node;
    dfn_unwind_suspend_test = dfn_suspends;
}

// ---- suspension ----
// An error stops a dfn where it stands, as it stops a defined function, when
// a line end lies between the failing segment and the dfn's closing brace:
// its lines can be looked at and run again. An error on the closing line (so
// in every one-line dfn) ends the dfn, and its caller takes the error.

// The number of line ends among the dfn's own segment ends from the keyword
// at `k` (included) to the closing brace; those of dfns inside it are passed
// over with their segments.
static int dfn_line_ends_from(pocket* record, uint64_t k) {
    pocket* code = as_pocket(pword(record, DW_CODE));
    if (!code_is_body(code)) return 0;
    const uint8_t* b = reinterpret_cast<const uint8_t*>(code);
    uint64_t limit = uint64_t(code->size_words) * sizeof(word);
    int lines = 0;
    if (k && k + 1 < limit && b[k + 1] == TK_KEYWORD && b[k] == KW_DFN_LINE_OPEN) lines++;
    // each step moves to a later keyword; the bound guards against a bad link
    for (uint64_t steps = 0; k && steps < limit; steps++) {
        uint64_t next = uint64_t(b[k - 2]) << 8 | b[k - 1];
        if (!next || next + 1 >= limit || b[next + 1] != TK_KEYWORD) return 0;
        unsigned c = b[next];
        if (c == KW_DFN_CLOSE || c == KW_DFN_CLOSE_MONADIC_OP || c == KW_DFN_CLOSE_DYADIC_OP) return lines;
        if (c == KW_DFN_LINE_OPEN) lines++;
        if (next <= k) return 0;
        k = next;
    }
    return 0;
}

int dfn_suspends(pocket* frame) {
    uint64_t at = pword(frame, DW_SEGMENT);
    return dfn_line_ends_from(frame, at ? at : pword(frame, DW_OPEN)) > 0;
}

// → n from the session above a suspended dfn: a line of the dfn runs again
// from its first segment; any other target ends the dfn without a result.
void dfn_resume_suspended(int64_t target) {
    pocket* f = si_top();
    f->flags &= ~(DFN_SUSPENDED | FRAME_TRAP_EXEC_MARK);
    pocket* code = as_pocket(pword(f, DW_CODE));
    uint64_t end = 0;
    if (target > 0 && code_is_body(code) && uint64_t(target) < body_line_count(code))
        end = dfn_line_segment(f, target);
    // a dfn of one line stands on line 0, where its code is: going on from
    // the line it stands on runs the segment it stopped before
    else if (target == 0 && frame_current_line(f) == 0)
        end = pword(f, DW_SEGMENT);
    bool at_closing = end && dfn_segment_is_closing(f, end);
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    release_slot(&next_token_register);
    line_state[LS_SKIP_SEPARATOR] = 1;
    // a value held at the closing line is the dfn's result when it goes on
    // from there; from any other line it is forgotten
    word held = trace_take_held_result(si_top());
    if (held && !at_closing) {
        release_slot(&held);
        held = 0;
    }
    if (held) {
        Rslt.pocket = held;
        Rslt.accessor = 0;
        result_expected = uint8_t(pword(si_top(), DW_CALLER_STATE) & 1);
    }
    if (!end || held) {
        // the dfn's own code and names are the line's again for the return
        release_register(code_register);
        f = si_top();
        code_register.pocket = as_word(add_ref(as_pocket(pword(f, DW_CODE))));
        release_slot(&name_table_register);
        if (is_pocket_word(pword(f, DW_NAMES)))
            name_table_register = as_word(add_ref(as_pocket(pword(f, DW_NAMES))));
        dfn_return_and_resume();
    }
    f = si_top();
    pword(f, DW_FLAGS) &= ~(DF_GUARD | DF_RESULT_SEEN);
    pword(f, DW_SEGMENT) = end;
    result_expected_saved = 0;
    // its position taken up again, and its trace window painted again
    dfn_trace_stop(1);
    if (profile_active) profile_event(PE_LINE, si_top());
    fast_longjmp(executor_resume, EXEC_START_LINE);
}
