// Binding definitions to names: ⎕FX, the binding step it shares with the
// line editor, and the lookups by which the representation functions find
// the definition a name or a function value stands for.
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "op.h"
#include "si.h"
#include "text.h"
#include "util.h"

// Told of each definition bound by name (the class code fills it): the
// name node and the value it held before, both held.
void (*function_bound_hook)(temps_node* target, temps_node* previous) = nullptr;

// The name node of a dfn record (the dfn code fills it); empty: none.
pocket* (*dfn_record_name_node_hook)(pocket* record) = nullptr;

pocket* function_value_node(pocket* definition) {
    pocket* node = function_value_node_or_null(definition);
    if (!node) system_error(666);
    return node;
}

pocket* function_value_node_or_null(pocket* definition) {
    pocket* node = nullptr;
    if (is_function_record(definition)) {
        pocket* body = record_body(definition);
        int64_t index = label_index_of_code(body_label_code(body, 0));
        pocket* names = record_name_list(definition);
        if (index >= 0 && uint64_t(index) < name_list_count(names)) {
            word e = pocket_item(names, uint64_t(index));
            if (is_pocket_word(e) && pocket_kind_of(as_pocket(e)) == KIND_TREE_NODE) node = as_pocket(e);
        }
    } else if (is_dfn_record(definition) && dfn_record_name_node_hook) {
        node = dfn_record_name_node_hook(definition);
    } else if (is_named_idiom_value(as_word(definition))) {
        node = as_pocket(pword(definition, TP_RIGHT));
    }
    return node ? follow_links(node) : nullptr;
}

uint32_t definition_header_flags(pocket* definition) {
    if (is_function_record(definition)) return record_header_flags(definition);
    if (is_dfn_record(definition)) {
        unsigned sub = unsigned((definition->flags >> 4) & 0xFF);
        return sub == 4 ? HF_DFN_MONADIC_OP : sub == 5 ? HF_DFN_DYADIC_OP : HF_DFN_FUNCTION;
    }
    return 0;
}

namespace {

// The binding in progress: the target node and the definition it held.
temps_node* bind_target = nullptr;
temps_node* bind_previous = nullptr;

pocket* node_in_current_space(pocket* node) {
    bool wide = node->flags & SN_WIDE;
    uint64_t n = 0;
    if (wide) {
        const char16_t* t = sn_name(node);
        while (t[n]) n++;
    } else {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (t[n]) n++;
    }
    const void* text = sn_name(node);
    return symbol_lookup(text, n, wide ? ET_WCHAR16 : ET_WCHAR8, new_symbol_node, as_word(node));
}

}  // namespace

pocket* bind_definition(pocket* attributes) {
    pocket* target = as_pocket(bind_target->pocket);
    word previous = bind_previous->pocket;
    uint64_t inherited = 1;
    if (is_pocket_word(previous) && is_function_record(as_pocket(previous)))
        inherited = (as_pocket(previous)->flags & FR_INHERITED_MASK) >> FR_INHERITED_SHIFT;
    word def = sn_value(target);
    if (is_pocket_word(def) && is_function_record(as_pocket(def))) {
        pocket* d = as_pocket(def);
        d->flags = (d->flags & ~FR_INHERITED_MASK) | (inherited << FR_INHERITED_SHIFT);
    }
    // frames running the old record hold their own references to it: the
    // pendent ones finish it, the suspended ones go on in the new one
    if (is_pocket_word(previous) && is_pocket_word(def)) {
        temps_node fresh;
        temps_push(&fresh, add_ref(as_pocket(def)));
        refix_live_function(&bind_previous->pocket, &fresh.pocket);
        temps_pop(&fresh);
        release_word(fresh.pocket);
    }
    release_slot(&bind_previous->pocket);
    return as_pocket(bind_target->pocket);
}

int bind_new_definition(word* definition, pocket* attributes, bool from_editor, pocket** bound) {
    *bound = nullptr;
    temps_node hold_target, hold_previous;
    temps_push(&hold_target, nullptr);
    temps_push(&hold_previous, nullptr);
    pocket* node = function_value_node(as_pocket(*definition));
    hold_target.pocket = as_word(add_ref(node));
    pocket* target = node_in_current_space(as_pocket(hold_target.pocket));
    release_slot(&hold_target.pocket);
    hold_target.pocket = as_word(add_ref(target));
    // an idiom is bound as the plain function value: its name is the node's
    if (is_named_idiom_value(*definition)) release_slot(&pword(as_pocket(*definition), TP_RIGHT));

    unsigned cls = sn_class(target);
    if (cls != NC_UNDEFINED && cls != NC_FUNCTION && cls != NC_OPERATOR) {
        temps_release_above(hold_target.link);
        return -1;
    }
    // nothing allocates from here until the new definition is in place
    target = as_pocket(hold_target.pocket);
    hold_previous.pocket = sn_value(target);
    word prev = hold_previous.pocket;
    if (from_editor && is_pocket_word(prev) && is_function_record(as_pocket(prev)) &&
        function_on_si(si_top(), as_pocket(prev)) == 2)
        report_pendent_warning();
    // the old value, kept for the hook (binding lets it go)
    temps_node hold_old;
    temps_push(&hold_old, function_bound_hook && is_pocket_word(prev) ? add_ref(as_pocket(prev)) : nullptr);
    target = as_pocket(hold_target.pocket);
    sn_value(target) = *definition;
    *definition = 0;
    bool op = definition_header_flags(as_pocket(sn_value(target))) & HF_LEFT_OPERAND;
    sn_set_class(target, op ? NC_OPERATOR : NC_FUNCTION);

    temps_node* saved_target = bind_target;
    temps_node* saved_previous = bind_previous;
    bind_target = &hold_target;
    bind_previous = &hold_previous;
    *bound = bind_definition(attributes);
    bind_target = saved_target;
    bind_previous = saved_previous;
    // classes that include the namespace take the new definition; the hook
    // allocates, so what was bound is held where the compactor moves it
    temps_node hold_bound;
    if (function_bound_hook) {
        temps_push(&hold_bound, *bound ? add_ref(*bound) : nullptr);
        function_bound_hook(&hold_target, &hold_old);
        *bound = hold_bound.pocket ? as_pocket(hold_bound.pocket) : nullptr;
    }
    // the namespace holds what was bound: letting go of the holds frees nothing of it
    temps_release_above(hold_target.link);
    return 0;
}

void fx_fix_and_bind(pocket* attributes, uint64_t state) {
    temps_node hold_def, hold_target;
    temps_push(&hold_def, nullptr);
    temps_push(&hold_target, nullptr);
    if (!is_pocket_word(Rarg.pocket)) signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
    hold_def.pocket = as_word(add_ref(as_pocket(Rarg.pocket)));

    // what is to be bound
    for (;;) {
        pocket* d = as_pocket(hold_def.pocket);
        unsigned k = pocket_kind_of(d);
        if (is_function_record(d) || is_named_idiom_value(hold_def.pocket)) break;
        if (k == KIND_INTERP_RECORD) {
            if (!is_dfn_record(d)) signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
            break;
        }
        if ((k == KIND_SIMPLE_ARRAY || k == KIND_NESTED_ARRAY) &&
            (k == KIND_NESTED_ARRAY || is_simple_char_array(d))) {
            defn_fix(state, true);
            pocket* r = as_pocket(Rslt.pocket);
            if (pocket_is_array(r)) {
                temps_release_above(hold_def.link);
                return;  // a line index: nothing is bound
            }
            release_slot(&hold_def.pocket);
            hold_def.pocket = Rslt.pocket;
            Rslt.pocket = 0;
            continue;
        }
        signal_error(ERR_DOMAIN, 0, 0, "fixapfns", __LINE__);
    }

    pocket* bound = nullptr;
    int outcome = bind_new_definition(&hold_def.pocket, attributes, false, &bound);
    if (outcome < 0) {
        // the name holds something else: the header is at fault, nothing is bound
        release_register(Rslt);
        Rslt.pocket = as_word(scalar_int_array(int32_t(index_origin())));
        temps_release_above(hold_def.link);
        return;
    }
    hold_target.pocket = bound ? as_word(add_ref(bound)) : 0;
    release_register(Rslt);
    if (!bound) {
        Rslt.pocket = as_word(scalar_int_array(int32_t(index_origin())));
    } else if (result_expected || execute_wants_shy_result()) {
        Rslt.pocket = as_word(symbol_name_vector(as_pocket(hold_target.pocket)));
    }
    temps_release_above(hold_def.link);
}

void quad_fx() { fx_fix_and_bind(nullptr, DEFN_STATE_QUAD_FX); }

// ---- name lookups of the representation functions ----

bool rarg_name_lookup(bool by_item) {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (!a || !is_simple_char_array(a)) signal_error(ERR_DOMAIN, 34, 0, "fixapfns", __LINE__);
    if (pocket_rank(a) > 1) signal_error(ERR_RANK, 0, 0, "fixapfns", __LINE__);
    static char16_t text[4096];
    uint64_t n = array_element_count(a);
    pocket* node = nullptr;
    if (n < 4096) {
        bool fits = true;
        for (uint64_t i = 0; i < n; i++) {
            uint32_t c = char_array_item_code(a, i);
            if (c > 0xFFFF) fits = false;
            text[i] = char16_t(c);
        }
        if (fits) node = lookup_trimmed_name(text, n);
    }
    release_register(Rarg);
    if (!node) return false;
    Rarg.pocket = as_word(add_ref(follow_links(node)));
    return true;
}

void rarg_name_to_definition(bool by_item) {
    pocket* a = is_pocket_word(Rarg.pocket) ? as_pocket(Rarg.pocket) : nullptr;
    if (a && (is_function_record(a) || is_dfn_record(a) || pocket_kind_of(a) == KIND_TOKEN_POCKET)) return;
    if (!rarg_name_lookup(by_item)) return;
    pocket* node = as_pocket(Rarg.pocket);
    unsigned cls = sn_class(node);
    word v = sn_value(node);
    // a named dfn operator is kept as an operator without operands
    if (is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_TOKEN_POCKET && pword(as_pocket(v), 3) == 0 &&
        pword(as_pocket(v), 5) == 0 && is_pocket_word(pword(as_pocket(v), 4)) &&
        is_dfn_record(as_pocket(pword(as_pocket(v), 4))))
        v = pword(as_pocket(v), 4);
    if ((cls == NC_FUNCTION || cls == NC_OPERATOR) && is_pocket_word(v)) {
        add_ref(as_pocket(v));
        release_register(Rarg);
        Rarg.pocket = v;
        return;
    }
    release_register(Rarg);
}

void rarg_function_or_null(bool by_item) {
    rarg_name_to_definition(by_item);
    if (!is_pocket_word(Rarg.pocket)) return;
    pocket* d = as_pocket(Rarg.pocket);
    if (is_function_record(d) && !record_source_hidden(d)) return;
    if (is_dfn_record(d) || pocket_kind_of(d) == KIND_TOKEN_POCKET) return;
    release_register(Rarg);
}

// ---- services of this module to the machine ----

namespace {

void link_session_line() {
    if (is_pocket_word(token_register)) ctl_link_line_reversed(as_pocket(token_register));
}

const int fx_installed = (function_value_node_hook = function_value_node,
                          exec_reader_services.link_control_structures = link_session_line,
                          exec_reader_services.line_editor_open = line_editor_open, 1);

}  // namespace
