// Token pockets, operator frames and operator_resume: the one dispatcher that
// starts a derived function's body and continues it after an inner call.
#include "aplmon.h"
#include "op.h"
#include "bytecode.h"
#include "ap.h"
#include "pcre_search.h"
#include "fnarray.h"
#include "indexassign.h"
#include "dfn.h"
#include "defop.h"
#include "fncall.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "si.h"
#include "structural.h"
#include "tokens.h"
#include "variant.h"
#include "wrapcall.h"
#include "thread.h"
#include "idiom.h"
#include "grade.h"
#include "isolate.h"

pocket* token_pocket_new(word code) {
    word* b = getspace(6);
    b[1] = 1;
    b[2] = (b[2] & ~word(0xFF)) | KIND_TOKEN_POCKET;
    b[3] = 0;
    b[4] = code;
    b[5] = 0;
    return as_pocket(word(b));
}

pocket* token_pocket_new_from(word* slot) {
    pocket* p = token_pocket_new(0);
    pword(p, TP_CODE) = *slot;  // the reference moves in
    *slot = 0;
    return p;
}

void token_pocket_take_copy(pocket* q, pocket* p) {
    g_token_link_epoch++;
    pword(q, 2) = pword(p, 2) & ~TP_BOUND_FLAG;
    for (int i = TP_LEFT; i <= TP_RIGHT; i++) {
        word v = pword(p, i);
        if (is_pocket_word(v)) add_ref(as_pocket(v));
        pword(q, i) = v;
    }
    p->ref_count--;
}

void token_pocket_unshare(word* slot) {
    g_token_link_epoch++;  // the pocket is about to change, a copy or not
    pocket* p = as_pocket(*slot);
    if (p->ref_count <= 1) return;
    pocket* q = token_pocket_new(0);
    p = as_pocket(*slot);  // the allocation may have moved it
    token_pocket_take_copy(q, p);
    *slot = as_word(q);
}

void enclose_space_ref(word* slot) {
    word v = *slot;
    if (!is_pocket_word(v)) return;
    uint64_t tag = as_pocket(v)->flags & 0xFFFF;
    bool travels = tag == 0x50F5 || (tag == 0x58D5 && !(pword(as_pocket(v), 13) & 1));
    if (!travels) return;
    pocket* box = pocket_alloc(ET_NESTED, 0, 1);
    static_cast<word*>(pocket_data(box))[0] = *slot;  // the reference moves in
    *slot = as_word(box);
}

// ---- frames ----
// One reference slot beyond those asked for keeps the token the walk had read
// (next_token_register) while the body runs: a function returning into the
// body must not take the line's end for its own.
pocket* operator_frame_push(unsigned kind, unsigned ref_slots, unsigned plain_words) {
    pocket* f = push_slots_frame(kind, ref_slots + 1 + plain_words, ref_slots + 1);
    of_ref(f, ref_slots + 1) = next_token_register;
    next_token_register = 0;
    return f;
}

void operator_frame_pop() {
    pocket* f = si_top();
    release_slot(&next_token_register);
    word n = pword(f, 4);
    next_token_register = of_ref(f, unsigned(n));
    of_ref(f, unsigned(n)) = 0;
    pop_frame();
}

pocket* operator_frame_top(unsigned kind) {
    pocket* f = si_top();
    if (!f || frame_class_of(f) != FC_MISC || frame_kind(f) != (kind & 0xFF)) system_error(11);
    return f;
}

// ---- the dispatcher ----
namespace {

// The wrapper (code 0) applies the function it holds.
void wrapper_apply() {
    word inner = tp_word(PFUNCTION, TP_LEFT);
    if (is_pocket_word(inner)) add_ref(as_pocket(inner));
    release_slot(&PFUNCTION);
    PFUNCTION = inner;
    apply_function(1);
}

}  // namespace

void bound_search_apply(unsigned code) {
    if (is_pocket_word(Larg.pocket)) signal_error(ERR_SYNTAX, 0, 24, "op", 6675);
    unsigned fn;
    switch (code) {
        case 287: fn = TK_IOTA; break;
        case 288: fn = TK_EPSILON; break;
        case 289: fn = TK_DOWN_SHOE; break;
        case 290: fn = TK_UP_SHOE; break;
        case 291: fn = TK_TILDE; break;
        default: fn = 0; break;
    }
    word bound = tp_word(PFUNCTION, TP_LEFT);
    if (is_pocket_word(bound)) add_ref(as_pocket(bound));
    // ⍳ and ∪ search in the bound table from the left; ∊ ∩ ~ take it on the right
    if (code == 281) {
        // the row search, its matrix bound on the left
        Larg.pocket = bound;
        Larg.accessor = 0;
        idiom_matrix_iota();
        release_register(Larg);
        release_slot(&PFUNCTION);
        release_register(Rarg);
        return;
    }
    if (code == 287 || code == 289) {
        Larg.pocket = bound;
    } else {
        Larg.pocket = Rarg.pocket;
        Rarg.pocket = bound;
        Rarg.accessor = 0;
    }
    Larg.accessor = 0;
    dyadic_handler_table[fn]();
    release_register(Larg);
    release_slot(&PFUNCTION);
    release_register(Rarg);
}

void operator_resume(int flag, unsigned code) {
    if (flag == 0 && is_token_pocket(PFUNCTION) && (as_pocket(PFUNCTION)->flags & TP_TRAIN_FLAG)) code = 210;
    switch (code) {
        case 0: wrapper_apply(); break;
        case 5:
        case 209: operator_frame_pop(); break;
        case 158: break;
        case DQ_CALLBACK_KIND:
            if (!flag || !exec_services.dq_resume_after_callback) system_error(11);
            exec_services.dq_resume_after_callback();
            break;
        case 64:
        case 65: reduce_apply(flag, code, -1); break;
        case 66:
        case 67: scan_apply(flag, code, -1); break;
        case 68: dot_apply(flag); break;
        case 210: train_apply(flag); break;
        case 72: power_apply(flag); break;
        case 56: compose_apply(flag); break;
        case 74: commute_apply(flag); break;
        case 73: ampersand_apply(flag); break;
        case 71: each_apply(flag); break;
        case FNARRAY_CODE: fnarray_apply(flag); break;
        case EXTFN_CODE: external_call_dispatch(); break;
        case TASK_KIND: isolate_task_resume(); break;
        case 69: space_bound_finish(); break;
        case 75: ibeam_apply(flag); break;
        case 98: axis_apply(flag); break;
        case 85: rank_apply(flag); break;
        case 19: return_to_caller(flag); break;
        case 251:
        case 252: variant_apply(flag, code); break;
        case 249:
        case 250: search_apply(flag, code); break;
        case 89: key_apply(flag); break;
        case OO_CONSTRUCT_KIND: oo_construct_resume(flag); break;
        case OO_FIX_KIND: oo_fix_resume(flag); break;
        case OO_DESTRUCT_KIND: oo_destruct_resume(flag); break;
        case OO_TRIGGER_KIND: oo_trigger_resume(flag); break;
        case 58: modified_assign_apply(flag); break;
        // a name list whose item was a property: its setter has returned
        case MK_STRAND_ASSIGN: iass_assign(1); break;
        case BC_CALL_FRAME_KIND: bc_call_resume();
        case 281:
        case 287:
        case 288:
        case 289:
        case 290:
        case 291: bound_search_apply(code); break;
        // A∘⍋ and A∘⍒ once their collation table is cached
        case 305: grade_bound_apply(1); break;
        case 306: grade_bound_apply(-1); break;
        default:
            if (internal_operator_code(code)) system_error(11);
            if (code == 512 && is_dfn_pocket(tp_word(PFUNCTION, TP_CODE))) dfn_operator_call();
            if (code == 512 && defined_function_of(tp_word(PFUNCTION, TP_CODE))) defined_operator_call();
            if (code == 512) signal_error(ERR_SYNTAX, 0, 0, "op", 646);
            if (code == TK_LEFT_BRACE) dfn_closure_call();
            // a code that names no operator routine
            signal_error(ERR_NONCE, 0, 0, "op", 530);
    }
    if (flag == 0) return;
    // the body is done; a value at the line's end finishes the statement
    fast_longjmp(executor_resume, returned_value_code());
}

// apply_function's path for a token pocket with its arguments: complete it
// when it still lacks an operand, else run its body.
int apply_derived_function() {
    // each operator level of a chain runs a level down the machine stack
    if (!machine_stack_room()) [[unlikely]] signal_error(ERR_LIMIT, 0, 0, "op", 240);
    // a deep chain run level by level is looked through once, not at each level
    if (!(as_pocket(PFUNCTION)->flags & TP_BOUND_FLAG)) {
        if (needs_left_operand()) complete_derived();
        mark_chain_bound();
    }
    if (deferred_values_enabled) [[unlikely]] {
        // an operator's derived function reads futures as its use table says
        word code = tp_word(PFUNCTION, TP_CODE);
        if (code < 256) {
            bool dyadic = is_pocket_word(Larg.pocket);
            if (dyadic) force_deferred_value(&Larg.pocket, 2, int(code), 56);
            force_deferred_value(&Rarg.pocket, dyadic ? 4 : 1, int(code), 56);
        }
    }
    uint32_t ticket = 0;
    if (aplmon_active) [[unlikely]] {
        word l = tp_word(PFUNCTION, TP_LEFT), r = tp_word(PFUNCTION, TP_RIGHT);
        ticket = aplmon_enter_primitive(Larg.pocket, unsigned(is_pocket_word(l) ? 512 : l),
                                        unsigned(tp_word(PFUNCTION, TP_CODE)), unsigned(is_pocket_word(r) ? 512 : r),
                                        Rarg.pocket);
    }
    operator_resume(0, unsigned(tp_word(PFUNCTION, TP_CODE) < SMALL_CODE_LIMIT ? tp_word(PFUNCTION, TP_CODE) : 512));
    if (ticket) aplmon_leave(ticket);
    result_check();
    return 0;
}

static struct op_services_init {
    op_services_init() { exec_services.operator_resume = operator_resume; }
} op_services_init_instance;
