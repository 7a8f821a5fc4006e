// Function values in compiled traditional functions: classes of named
// defined functions, dfns written inside a function, function assignment.
#include "bc_fnvalues.h"
#include "bcdfn.h"
#include "bytecode.h"
#include "dfn.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "nspath.h"
#include "op.h"
#include "root.h"
#include "si.h"
#include "tokens.h"

unsigned bc_named_function_class(pocket* node) {
    if (sn_class(node) != NC_FUNCTION) return 0;
    word v = sn_value(node);
    if (is_dfn_pocket(v)) return pword(as_pocket(v), DW_KIND) == 2 ? 2 : 0;
    if (!is_pocket_word(v) || !is_function_record(as_pocket(v))) return 0;
    uint32_t h = record_header_flags(as_pocket(v));
    if (h & (HF_LEFT_OPERAND | HF_RIGHT_OPERAND)) return 0;
    return h & HF_RIGHT ? 2 : h & HF_LEFT ? 0 : 3;
}

const char* bc_nested_dfn_unit(pocket* body, pocket* names, uint64_t open, temps_node* hold) {
    hold->pocket = as_word(dfn_record_from_body(body, names, open, 2));
    return bc_compile_dfn(hold, 0);
}

// A dfn operator: the operator alone in PFUNCTION, as a name holding it
// gives it (the walk's making binds a dyadic one to what its registers hold).
static void make_nested_operator(uint64_t close, unsigned kind) {
    release_slot(&PFUNCTION);
    temps_node left;
    temps_push(&left, nullptr);
    left.pocket = Larg.pocket;
    Larg.pocket = 0;
    Larg.accessor = 0;
    make_dfn(kind, close);
    Larg.pocket = left.pocket;
    temps_pop(&left);
    word v = next_token_register;
    next_token_register = 0;
    if (is_token_pocket(v) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT)) {
        word op = tp_word(v, TP_CODE);
        if (is_pocket_word(op)) add_ref(as_pocket(op));
        release_slot(&v);
        v = op;
    }
    PFUNCTION = v;
}

void bc_make_nested_dfn(uint64_t close, unsigned unit) {
    unsigned kw = dfn_kw_code(close);
    if (kw == KW_DFN_CLOSE_MONADIC_OP || kw == KW_DFN_CLOSE_DYADIC_OP) {
        make_nested_operator(close, kw == KW_DFN_CLOSE_MONADIC_OP ? 4 : 5);
        return;
    }
    make_dfn(2, close);
    release_slot(&PFUNCTION);
    PFUNCTION = next_token_register;
    next_token_register = 0;
    if (!unit || !is_dfn_pocket(PFUNCTION) || bc_dfn_form(as_pocket(PFUNCTION))) return;
    // read after the dfn was made: the heap may have moved
    pocket* list = record_name_list(as_pocket(pword(si_top(), CF_FUNCTION)));
    if (unit - 1 >= name_list_count(list)) return;
    word proto = pocket_item(list, unit - 1);
    if (!is_dfn_pocket(proto) || !bc_dfn_form(as_pocket(proto))) return;
    temps_node hold;
    temps_push(&hold, nullptr);
    hold.pocket = PFUNCTION;
    PFUNCTION = 0;
    pocket* d = as_pocket(hold.pocket);
    // the form reads the name list its unit was compiled with (the same
    // nodes, perhaps with the enclosures it added)
    word unit_names = pword(as_pocket(proto), DW_NAMES);
    if (pword(d, DW_NAMES) != unit_names) {
        release_slot(&pword(d, DW_NAMES));
        pword(d, DW_NAMES) = is_pocket_word(unit_names) ? as_word(add_ref(as_pocket(unit_names))) : unit_names;
    }
    bc_dfn_attach(&hold, add_ref(bc_dfn_form(as_pocket(proto))), 0);
    temps_pop(&hold);
    PFUNCTION = hold.pocket;
}

void bc_function_assignment_setup(pocket* node) {
    // the function travels as the walk's function statement makes it travel:
    // a primitive in a wrapper, a derived function closed
    word f = PFUNCTION;
    PFUNCTION = 0;
    if (f < SMALL_CODE_LIMIT) {
        temps_node hold;
        temps_push(&hold, add_ref(node));
        pocket* w = token_pocket_new(0);
        node = as_pocket(hold.pocket);
        temps_pop(&hold);
        node->ref_count--;
        pword(w, TP_LEFT) = f;
        f = as_word(w);
    }
    if (is_dfn_pocket(f) && pword(as_pocket(f), DW_KIND) == 4) {
        // a monadic dfn operator waits in a bare derived function, as the
        // walk's making leaves it for the name
        temps_node hold;
        temps_push(&hold, add_ref(node));
        temps_node op;
        temps_push(&op, nullptr);
        op.pocket = f;
        pocket* w = token_pocket_new_from(&op.pocket);
        temps_pop(&op);
        node = as_pocket(hold.pocket);
        temps_pop(&hold);
        node->ref_count--;
        f = as_word(w);
    }
    if (is_token_pocket(f)) as_pocket(f)->flags |= TP_CLOSED_FLAG;
    release_register(Larg);
    release_register(Rarg);
    Larg.pocket = as_word(add_ref(node));
    Rarg.pocket = f;
    PFUNCTION = TK_LEFT_ARROW;
    statement_end_reached = 1;
    // an operator without operands names an operator, as the walk stores it
    bool bare_operator = (is_token_pocket(f) && tp_word(f, TP_CODE) != 0 && !tp_word(f, TP_LEFT) &&
                          !tp_word(f, TP_RIGHT)) ||
                         bound_operator_of(f);
    function_value_flag = bare_operator ? 2 : 1;
}

// The operator a name's value stands for: a dfn operator a name holds
// waits in a bare derived function, which takes its operands at each use.
word named_operator_value(pocket* node) {
    word v = sn_value(node);
    if (is_token_pocket(v) && !tp_word(v, TP_LEFT) && !tp_word(v, TP_RIGHT) && is_dfn_pocket(tp_word(v, TP_CODE)))
        return tp_word(v, TP_CODE);
    return v;
}

unsigned bc_named_operator_class(pocket* node) {
    if (sn_class(node) == NC_FUNCTION) {
        // a name given a dyadic dfn operator holds it bare, in the class of
        // a function, and the walk binds it to its operands where it is read
        word f = sn_value(node);
        return is_dfn_pocket(f) && pword(as_pocket(f), DW_KIND) == 5 ? 5 : 0;
    }
    if (sn_class(node) != NC_OPERATOR) return 0;
    word v = named_operator_value(node);
    if (is_dfn_pocket(v)) {
        word k = pword(as_pocket(v), DW_KIND);
        return k == 4 || k == 5 ? unsigned(k) : 0;
    }
    if (!is_pocket_word(v) || !is_function_record(as_pocket(v))) return 0;
    uint32_t h = record_header_flags(as_pocket(v));
    return h & HF_RIGHT_OPERAND ? 5 : h & HF_LEFT_OPERAND ? 4 : 0;
}

void bc_load_operator(pocket* node, bool dyadic) {
    if (bc_named_operator_class(node) != (dyadic ? 5u : 4u)) signal_error(ERR_SYNTAX, 469, 0, "optimise_execbc", 187);
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(named_operator_value(node))));
}

void bc_bind_operands() {
    // a traditional operator may change namespace before it calls its
    // operands: they keep the namespaces they were written in
    word p = PFUNCTION;
    if (!is_token_pocket(p)) return;
    word op = tp_word(p, TP_CODE);
    if (!is_pocket_word(op) || is_token_pocket(op) || is_dfn_pocket(op)) return;
    pocket* q = bind_to_namespace(as_pocket(p), 0);
    if (is_function_operand_word(pword(q, TP_RIGHT))) bind_to_namespace(q, 1);
}
