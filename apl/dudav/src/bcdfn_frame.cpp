// The compiled dfn in its own frame: runs the compiled form of a dfn that
// calls out (defined functions, nested dfns, ⍣) inside the frame its call
// pushed as for the walk, in place of the walk's segments.
//
// Its names live in their nodes and ⍺ ⍵ in the frame, as under the walk, so
// an error stops in a frame the walk could have left, at the token the walk
// would stand on, and anything that resumes or cuts the frame back finds it
// as the walk keeps it. A call that leaves through the machine waits in the
// call record of compiled lines (bccall.cpp); its return continues here.
#include "aplmon.h"
#include "bcdfn.h"
#include <cstdint>
#include "bytecode.h"
#include "bc_selassign.h"
#include "bc_steps.h"
#include "dfn.h"
#include "dfnpos.h"
#include "error.h"
#include "fnbody.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "heap.h"
#include "index.h"
#include "indexassign.h"
#include "names.h"
#include "op.h"
#include "profile.h"
#include "si.h"
#include "startup.h"
#include "thread.h"
#include "tokens.h"
#include "tracestep.h"

namespace {

constexpr unsigned SLOTS_MAX = 64;               // tuned: a unit with more is the walk's
constexpr uintptr_t STACK_ROOM = uintptr_t(1) << 20;  // tuned: machine stack a chain of runs may take
constexpr uint32_t CODE_START = 4;

// A framed run nests on the machine stack when it calls another compiled
// dfn that returns to it; past the room the callee takes the walk, which
// unwinds the stack.
bool stack_room_left() {
    static uintptr_t first = 0;
    uintptr_t here = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
    uintptr_t top = reinterpret_cast<uintptr_t>(c_stack_base);
    if (!top) {
        if (!first || here > first) first = here;
        top = first;
    }
    return here <= top && top - here < STACK_ROOM;
}

// Where the frame's unit starts in a compiled form: an operator's form may
// hold the unit of the pure loop first.
inline uint32_t unit_at(const uint32_t* words) {
    return bc_sub(words[3]) & BC_DFN_FRAMED ? 0 : bc_number(words[3]);
}

inline const uint32_t* code_words(const temps_node& form) {
    const uint32_t* words = static_cast<const uint32_t*>(pocket_data(as_pocket(form.pocket)));
    return words + unit_at(words);
}

inline pocket* frame() { return si_top(); }

inline const word* name_items() {
    word n = pword(frame(), DW_NAMES);
    return is_pocket_word(n) ? &pword(as_pocket(n), 3) : nullptr;
}

inline reg_slot& register_of(unsigned r) { return r == BR_LARG ? Larg : r == BR_RARG ? Rarg : Rslt; }

inline void put(reg_slot& r, word v) {
    if (r.pocket) release_register(r);
    r.pocket = v;
    r.accessor = 0;
}

// An error raised now is reported at the token the tokoff word at pc
// names, where the walk stands; the word is consumed.
inline void locate(const uint32_t* code, uint32_t& pc) {
    if (bc_op(code[pc]) != BC_TOKOFF) return;
    code_register.cursor = word(dfn_base_inline() + bc_number(code[pc++]));
    function_token_offset = 0;
    walk_cursor_moved = 0;
}

// The value of the name whose node is item k of the name list, counted:
// a variable's as it stands, anything else as the walk reads a name (a
// function there is a changed class: the code was compiled for an array).
word read_name(unsigned k) {
    pocket* node = as_pocket(name_items()[k]);
    word v = sn_value(node);
    unsigned c = sn_class(node);
    if ((c == NC_VARIABLE || c == NC_LABEL) && is_pocket_word(v) && pocket_is_array(as_pocket(v))) {
        add_ref(as_pocket(v));
        return v;
    }
    if (c == NC_FUNCTION || c == NC_OPERATOR) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    assign_target_pending = 0;
    release_register(Rslt);
    if (evaluate_name(node, 1, 0) != STEP_VALUE) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    v = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    return v;
}

// name←Rslt inside the dfn: the name becomes local to it first, as the
// walk's arrow makes it. The value stays in Rslt when keep is set; fn_flag
// is the walk's mark of a function value.
void assign_local(unsigned k, bool keep, uint8_t fn_flag = 0) {
    bc_store_by_arrow(
        [k] {
            release_slot(&PFUNCTION);
            PFUNCTION = TK_LEFT_ARROW;
            return dfn_localise_target(as_pocket(name_items()[k]));
        },
        keep, fn_flag);
    // the statement goes on: its values are wanted again
    statement_end_reached = 0;
}

// name←PFUNCTION: the function travels as the walk's function statement
// makes it travel (a primitive in a wrapper, a derived function closed).
void assign_function(unsigned k) {
    word f = PFUNCTION;
    PFUNCTION = 0;
    if (f < SMALL_CODE_LIMIT) {
        pocket* w = token_pocket_new(0);
        pword(w, TP_LEFT) = f;
        f = as_word(w);
    }
    if (is_token_pocket(f)) as_pocket(f)->flags |= TP_CLOSED_FLAG;
    release_register(Rslt);
    Rslt.pocket = f;
    assign_local(k, false, 1);
}

// A function the name holds, as an operator's operand.
word operand_function(unsigned k) {
    pocket* node = follow_links(as_pocket(name_items()[k]));
    word v = sn_value(node);
    bool ok = sn_class(node) == NC_FUNCTION && is_pocket_word(v);
    if (ok && is_function_record(as_pocket(v))) ok = record_header_flags(as_pocket(v)) & HF_RIGHT;
    if (!ok) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    return as_word(add_ref(as_pocket(v)));
}

// Operand k (1 ⍺⍺, 2 ⍵⍵) of the operator running in the frame, counted;
// a missing one gives the walk's error.
word operand_of(unsigned k) {
    pocket* f = frame();
    // a frame holding a traced result keeps it where ⍵⍵ was
    word v = k == 1 ? pword(f, DW_AA) : (pword(f, DW_FLAGS) & DF_HELD_RESULT) ? 0 : pword(f, DW_WW);
    if (!v) {
        meta_name(k + 2);
        signal_error(ERR_VALUE, 0, 0, "optimise_execbc", 569);
    }
    if (is_pocket_word(v)) add_ref(as_pocket(v));
    return v;
}

// A primitive, or a derived function of primitives and arrays alone, which
// fails as a primitive does (under its own token).
bool of_primitives(word f, int depth = 0) {
    if (f < SMALL_CODE_LIMIT) return true;
    if (!is_token_pocket(f) || depth > 8) return false;
    if (is_pocket_word(tp_word(f, TP_CODE))) return false;
    for (int i = 0; i < 2; i++) {
        word o = tp_word(f, i ? TP_RIGHT : TP_LEFT);
        if (is_pocket_word(o) && pocket_is_array(as_pocket(o))) continue;
        if (!of_primitives(o, depth + 1)) return false;
    }
    return true;
}

// The next round of a tail call of the dfn by itself, as the walk's reuse
// of the frame makes it: the round's locals go, the new arguments come in.
void next_round() {
    dfn_round_reuse_frame();
    dfn_round_prologue();
}

// The tracer's step before the line whose first segment starts at keyword
// `start`: the walk's segment and cursor, then its test (which may suspend
// the frame there and go back to the session).
void step_test(uint64_t start) {
    pocket* f = frame();
    uint64_t end = dfn_kw_link(start);
    pword(f, DW_SEGMENT) = end;
    dfn_cursor_before(end);
    function_token_offset = 0;
    walk_cursor_moved = 0;
    trace_step_check_dfn(f, start);
}

[[noreturn]] void run(bool resumed) {
    pocket* bc = resumed ? bc_call_form() : bc_dfn_form(frame());
    const uint32_t* words = static_cast<const uint32_t*>(pocket_data(bc));
    const unsigned nslots = bc_number(words[unit_at(words) + 2]);
    temps_node form;
    temps_push(&form, nullptr);
    temps_node slots[SLOTS_MAX];
    for (unsigned i = 0; i < nslots; i++) temps_push(&slots[i], nullptr);
    uint32_t pc = CODE_START;
    if (resumed) pc = bc_call_take_back(&form, slots, nslots);
    else form.pocket = as_word(add_ref(bc));
    const uint32_t* code = code_words(form);
    const word* names = name_items();
    uint32_t named_at = 0;  // the token of the name whose function is loaded
    // found again after every step that may allocate
    auto refresh = [&]() {
        code = code_words(form);
        names = name_items();
    };
    // the run's values go before the frame ends
    auto let_go = [&]() {
        for (unsigned i = nslots; i-- > 0;) {
            release_slot(&slots[i].pocket);
            temps_pop(&slots[i]);
        }
        release_slot(&form.pocket);
        temps_pop(&form);
    };
    for (;;) {
        uint32_t w = code[pc++];
        switch (bc_op(w)) {
        case BC_TOKOFF: break;
        case BC_LOAD: {
            unsigned r = bc_sub(w), kind = bc_kind(w), k = bc_index(w);
            word v = 0;
            if (r == 5 || r == 7) {
                // an operand of the derived function being built
                if (kind == BK_TOKEN) {
                    v = k;
                } else if (kind == BK_SLOT) {
                    v = slots[k].pocket;
                    slots[k].pocket = 0;
                } else if (kind == BK_SYM_FUNCTION) {
                    v = operand_function(k);
                } else if (kind == BK_OPERAND) {
                    v = operand_of(k);
                } else {
                    v = names[k];
                    if (is_pocket_word(v)) add_ref(as_pocket(v));
                }
                word& to = tp_word(PFUNCTION, r == 5 ? TP_LEFT : TP_RIGHT);
                release_slot(&to);
                to = v;
                break;
            }
            if (r == 6) {
                if (kind == BK_SYM_FUNCTION) {
                    if (bc_op(code[pc]) == BC_TOKOFF) named_at = bc_number(code[pc++]);
                    bc_load_function(follow_links(as_pocket(names[k])));
                } else if (kind == BK_SYM_NILADIC) {
                    locate(code, pc);
                    bc_load_niladic(follow_links(as_pocket(names[k])));
                } else if (kind == BK_TOKEN) {
                    release_slot(&PFUNCTION);
                    PFUNCTION = k;  // a primitive

                } else if (k) {
                    // ⍺⍺ or ⍵⍵, a function for this form
                    word f = operand_of(k);
                    release_slot(&PFUNCTION);
                    PFUNCTION = f;
                } else {
                    // ∇: the running dfn, which the call copies
                    release_slot(&PFUNCTION);
                    PFUNCTION = as_word(add_ref(frame()));
                }
                break;
            }
            switch (kind) {
            case BK_REGISTER: {
                v = bc_take_register(register_of(k), bc_copy(w));
                if (r == BR_NONE) {
                    release_slot(&v);
                    continue;
                }
                break;
            }
            case BK_SLOT:
                if (k < 2) {
                    locate(code, pc);
                    v = pword(frame(), k == 0 ? DW_ALPHA : DW_OMEGA);
                    if (!is_pocket_word(v)) {
                        meta_name(k);  // the walk's error for a missing argument
                        signal_error(ERR_VALUE, 0, 0, "optimise_execbc", 569);
                    }
                    add_ref(as_pocket(v));
                    break;
                }
                v = bc_take_slot(slots[k].pocket, bc_copy(w));
                break;
            case BK_LST: v = as_word(add_ref(as_pocket(names[k]))); break;
            case BK_TOKEN: v = as_word(add_ref(k ? shared_one() : shared_zero())); break;
            case BK_NAMEDCONST: v = as_word(add_ref(shared_empty_numeric())); break;
            case BK_OPERAND:
                locate(code, pc);
                v = operand_of(k);
                break;
            case BK_SYM_ARRAY:
                locate(code, pc);
                v = read_name(k);
                refresh();
                break;
            default: signal_error(ERR_INTERNAL, 0, 0, "optimise_execbc", 357);
            }
            put(register_of(r), v);
            break;
        }
        case BC_STORE: {
            unsigned k = bc_index(w);
            if (bc_sub(w) == 6 && bc_kind(w) == BK_SYM_FUNCTION) {
                named_at = 0;
                locate(code, pc);
                assign_function(k);
                refresh();
                break;
            }
            if (bc_sub(w) == 6) {
                // a derived function that is another's operand waits here
                release_slot(&slots[k].pocket);
                slots[k].pocket = PFUNCTION;
                PFUNCTION = 0;
                break;
            }
            if (bc_kind(w) == BK_SYM_ARRAY) {
                locate(code, pc);
                assign_local(k, bc_copy(w));
                refresh();
                break;
            }
            reg_slot& from = register_of(bc_sub(w));
            // slot 0 is ⍺, set by a default left argument
            word& s = k == 0 ? pword(frame(), DW_ALPHA) : slots[k].pocket;
            release_slot(&s);
            s = bc_take_register(from, bc_copy(w));
            break;
        }
        case BC_DERV: {
            if (!bc_number(w)) {
                // ∇∇: the operator in PFUNCTION takes the operands that follow
                pocket* p = token_pocket_new_from(&PFUNCTION);
                p->flags |= TP_CLOSED_FLAG;
                PFUNCTION = as_word(p);
            } else {
                bc_load_derived(bc_number(w));
            }
            refresh();
            break;
        }
        case BC_WRAP:
            if (bc_sub(w)) {
                // a step of a selective assignment
                uint32_t at[2] = {0, 0};
                for (unsigned i = 0; i < 2 && bc_op(code[pc]) == BC_TOKOFF; i++) at[i] = bc_number(code[pc++]);
                bc_sel_step(w, at, slots, names, [](uint32_t p) {
                    code_register.cursor = word(dfn_base_inline() + p);
                    function_token_offset = 0;
                    walk_cursor_moved = 0;
                });
                refresh();
                break;
            }
            // an assignment's target: the name's own node
            release_register(Larg);
            Larg.pocket = as_word(add_ref(as_pocket(names[bc_number(w)])));
            break;
        case BC_BRACKETINDEX: {
            // X[…]: Larg X, Rarg the first part; the argument words give the
            // others, last first, pushed as the walk's semicolons push them
            uint32_t at = pc - 1;
            uint32_t parts[16];
            unsigned n = 0;
            while (bc_op(code[pc]) == BC_ARGUMENT && n < 16) parts[n++] = code[pc++];
            locate(code, pc);
            // back here from a default property's getter with its value
            if (!Larg.pocket) [[unlikely]] bc_default_value();
            if (bc_sub(w) & 2) release_register(Rarg);
            bc_push_index_parts(parts, n, slots);
            release_register(Rslt);
            // an assignment's target is selected as a reference to its places
            if (bc_sub(w) & 1) indexed_target_select();
            else {
                // an instance: its default property's getter, as the walk calls it
                if (!pocket_is_array(as_pocket(Larg.pocket))) [[unlikely]]
                    if (int k = bc_default_getter()) {
                        if (k == 2) bc_pop_index_parts(parts, n, slots);
                        bc_call(&form, slots, nslots, k == 1 ? pc : at, true, true, k == 2);
                        refresh();
                        break;
                    }
                bracket_select();
            }
            release_register(Larg);
            release_register(Rarg);
            refresh();
            break;
        }
        case BC_UNWRAP: {
            // Rarg stored through the target in Larg by the interpreter's
            // assignment (a trigger may leave through the machine); the
            // value is left in Rslt; number 0: the function register holds
            // the modified assignment f← already
            locate(code, pc);
            // a second offset: where f's own errors stand
            if (bc_op(code[pc]) == BC_TOKOFF)
                function_token_offset = bc_token_offset(dfn_base_inline() + bc_number(code[pc++]) - 1);
            if (bc_number(w)) {
                release_slot(&PFUNCTION);
                PFUNCTION = TK_LEFT_ARROW;
            }
            release_register(Rslt);
            function_value_flag = 0;
            bc_call(&form, slots, nslots, pc, false, false);
            refresh();
            break;
        }
        case BC_OPTOS: {
            // a dfn written here, made from its text as the walk makes it
            make_dfn(2, bc_number(w));
            release_slot(&PFUNCTION);
            PFUNCTION = next_token_register;
            next_token_register = 0;
            refresh();
            break;
        }
        case BC_EVAL: {
            unsigned f = bc_number(w);
            if (f && f <= TK_NOT_EQUAL && bc_scalar_apply(f)) {
                refresh();  // the scalar's result may have moved the code
                if (bc_op(code[pc]) == BC_TOKOFF) pc++;
                break;
            }
            locate(code, pc);
            // a second word: the function's own token, where what it refuses is shown
            if (bc_op(code[pc]) == BC_TOKOFF) {
                // counted as the walk counts it: from the tokens of a line
                pocket* text = as_pocket(code_register.pocket);
                uint8_t* tokens = pocket_kind_of(text) == KIND_CODE_BODY ? dfn_base_inline()
                                                                        : static_cast<uint8_t*>(pocket_data(text));
                function_token_offset = word(dfn_base_inline() + bc_number(code[pc++]) - tokens) - 1;
            }
            // a derived function or primitive a name holds fails at the name
            if (named_at && of_primitives(PFUNCTION)) code_register.cursor = word(dfn_base_inline() + named_at);
            named_at = 0;
            release_register(Rslt);
            if (f) {
                release_slot(&PFUNCTION);
                PFUNCTION = f;
                apply_function(0);
            } else {
                // a defined function may leave through the machine: the run's
                // values wait in a call record above the frame
                bool wanted = w & BC_EVAL_AS_CALLER ? pword(frame(), DW_CALLER_STATE) & 1 : w & 32;
                bool niladic = w & BC_EVAL_NILADIC;
                if (niladic) {
                    release_register(Larg);
                    release_register(Rarg);
                }
                bc_call(&form, slots, nslots, pc, wanted, niladic);
            }
            refresh();
            break;
        }
        case BC_TAILRECURSE: {
            for (unsigned i = 2; i < nslots; i++) release_slot(&slots[i].pocket);
            next_round();
            refresh();
            pc = bc_number(w);
            break;
        }
        case BC_JUMPFALSE:
        case BC_JUMPTRUE: {
            locate(code, pc);
            int truth = ctl_condition();
            if (truth == (bc_op(w) == BC_JUMPTRUE)) pc = bc_number(w);
            break;
        }
        case BC_JUMP: pc = bc_number(w); break;
        case BC_DFNLINE: {
            if (bc_sub(w) & BC_DFNLINE_STEP) {
                if (trace_step_kind) step_test(bc_number(w));
                break;
            }
            // as the walk enters a new line: the segment and cursor first,
            // where a stop suspends and an interrupt stands
            uint64_t end = bc_number(w);
            pocket* f = frame();
            pword(f, DW_SEGMENT) = end;
            dfn_cursor_before(end);
            function_token_offset = 0;
            walk_cursor_moved = 0;
            result_expected_saved = 0;
            if (profile_active) profile_event(PE_LINE, f);
            dfn_segment_checks(f);
            refresh();
            break;
        }
        case BC_DEFINED: {
            bool given = pword(frame(), DW_ALPHA) != 0;
            release_register(Rarg);
            Rarg.pocket = as_word(add_ref(given != bool(w & 32) ? shared_one() : shared_zero()));
            break;
        }
        case BC_STRAND: {
            // the items are joined right to left, as the walk joins them
            uint32_t first = pc;
            while (bc_op(code[pc]) == BC_ARGUMENT) pc++;
            uint32_t n = pc - first;
            locate(code, pc);
            bc_join_strand(
                n, [&](uint32_t k) { return code[first + k]; },
                [&](uint32_t a) {
                    if (bc_kind(a) != BK_SLOT) return as_word(add_ref(as_pocket(names[bc_index(a)])));
                    word v = slots[bc_index(a)].pocket;
                    slots[bc_index(a)].pocket = 0;
                    return v;
                },
                refresh);
            break;
        }
        case BC_RET: {
            // the segment the value came from, for a step that holds it
            if (trace_step_kind && !(w & 32) && bc_op(code[pc]) == BC_TOKOFF)
                pword(frame(), DW_SEGMENT) = dfn_kw_link(bc_number(code[pc]) - 1);
            locate(code, pc);
            let_go();
            // the walk's end of a result: the caller's wish for a value
            result_expected = uint8_t(pword(frame(), DW_CALLER_STATE) & 1);
            // every guard failed: the dfn ends without a result
            if (w & 32) {
                release_register(Rslt);
                dfn_return_and_resume();
            }
            // a stepped dfn stops at its closing line with the value held
            if (trace_step_kind) trace_step_hold_result(frame());
            if (pword(frame(), DW_EACH)) dfn_each_next();
            dfn_return_and_resume();
        }
        default: signal_error(ERR_INTERNAL, 0, 0, "optimise_execbc", 357);
        }
    }
}

}  // namespace

bool bc_dfn_framed(pocket* d) {
    pocket* b = bc_dfn_form(d);
    return b && (bc_sub(static_cast<const uint32_t*>(pocket_data(b))[3]) & BC_DFN_FRAMED);
}

namespace {

// An operator's unit serves the operand classes it was compiled for (the
// flags of its third header word).
bool operands_fit(pocket* f, uint32_t header) {
    if (!(pword(f, DW_FLAGS) & DF_FROM_OPERATOR)) return false;
    word aa = pword(f, DW_AA), ww = pword(f, DW_WW);
    bool aa_fn = !is_pocket_word(aa) || !pocket_is_array(as_pocket(aa));
    bool ww_fn = !is_pocket_word(ww) || !pocket_is_array(as_pocket(ww));
    unsigned classes = bc_sub(header);
    return aa_fn == bool(classes & BC_DFN_AA_FUNCTION) &&
           (pword(f, DW_KIND) != 5 || ww_fn == bool(classes & BC_DFN_WW_FUNCTION));
}

}  // namespace

void bc_dfn_framed_start() {
    pocket* f = frame();
    if (!f || !is_dfn_frame(f)) return;
    pocket* bc = bc_dfn_form(f);
    if (!bc) return;
    const uint32_t* words = static_cast<const uint32_t*>(pocket_data(bc));
    const uint32_t at = unit_at(words);
    if (!(bc_sub(words[at + 3]) & BC_DFN_FRAMED)) return;
    word flags = pword(f, DW_FLAGS);
    if ((flags & DF_PLAIN) || (pword(f, DW_KIND) == 2 ? (flags & DF_FROM_OPERATOR) != 0 : !operands_fit(f, words[at + 3])) ||
        (pword(f, DW_TRACER) & DW_TRACER_KEY_MASK) || tracer_stepping || deferred_values_enabled || aplmon_active ||
        is_pocket_word(axis_register) || next_token_register ||
        pword(f, DW_CODE) != code_register.pocket)
        return;
    if (bc_number(words[at + 2]) > SLOTS_MAX || !stack_room_left()) return;
    // a dfn whose loop could not take the call for what the line starts
    // look at runs its frame's unit; a call the loop let go is the walk's
    if (at && pword(f, DW_KIND) == 2 &&
        (bc_dfn_walk_remakes() ||
         !((flags & DF_STOPS) || profile_active || apl_thread_count > 1 || trace_step_kind)))
        return;
    run(false);
}

void bc_dfn_framed_resume() { run(true); }
