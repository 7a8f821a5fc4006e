// Name evaluation: what a name token stands for (a value, a function, an
// operator or an assignment target) by its symbol entry, and whether the
// token just read makes the next name a target.
#include "aplmon.h"
#include "defop.h"
#include "fnbody.h"
#include "accessor.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fncall.h"
#include "names.h"
#include "dfn.h"
#include "si.h"
#include "util.h"
#include "oo.h"
#include "externalise.h"
#include "namecache.h"
#include "heap.h"
#include "isolate.h"
#include "ap.h"
#include "net_names.h"

pocket* (*net_name_hook)(pocket* node) = nullptr;
pocket* (*net_type_names_hook)(uint64_t mask) = nullptr;
bool (*net_signal_hook)(bool* shown) = nullptr;

pocket* variable_value(pocket* symbol) {
    word v = sn_value(symbol);
    if (!is_pocket_word(v)) signal_error(ERR_VALUE, 0, 0, "parse", __LINE__);
    pocket* p = add_ref(as_pocket(v));
    if (pocket_kind_of(p) == KIND_PLACEHOLDER) [[unlikely]] {
        // values of external objects are fetched when read; futures, received
        // data (20, 21) and the .NET kinds 24, 27 and 28 stay as they are,
        // but an externalised value (27 of its own) is read like a variable's
        unsigned sub = placeholder_subtype(p);
        if (sub == 27) {
            temps_node hold;
            temps_push(&hold, p);
            externalised_value(&hold.pocket);
            temps_pop(&hold);
            p = as_pocket(hold.pocket);
        } else if (sub != 24 && sub != 28 && sub != 20 && sub != 21) {
            temps_node hold;
            temps_push(&hold, p);
            resolve_value_default(&hold.pocket);
            temps_pop(&hold);
            p = as_pocket(hold.pocket);
        }
    }
    return p;
}

static int target_entry(pocket* symbol) {
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(symbol));
    return STEP_VALUE;
}

int evaluate_name(pocket* symbol, int allow_path, int not_call) {
    if (sn_class(symbol) == NC_LINK) symbol = follow_links(symbol);
    value_is_item = 1;
    switch (sn_class(symbol)) {
        case NC_UNDEFINED:
            // a member of an object's class chain (shared fields, methods)
            if (oo_member_search_hook && is_oo_space(current_space())) {
                pocket* m = oo_member_search_hook(symbol);
                if (m && m != symbol) return evaluate_name(m, allow_path, not_call);
            }
            if (assign_target_pending) {
                // a value an earlier assignment fetched and did not send back
                if (is_pocket_word(sn_value(symbol))) [[unlikely]] isolate_target_drop(symbol);
                return target_entry(symbol);
            }
            // a name of an isolate: what it is comes from the isolate (a
            // function's local there is the function's own)
            if (isolate_space() && !(symbol->flags & SN_LOCALISED)) [[unlikely]]
                return isolate_syntax_query(symbol);
            // a property of the GUI object the namespace is
            if (pocket* v = oo_gui_member_value(symbol)) {
                // a member of an external object that is a function
                if (is_external_function(as_word(v))) {
                    release_slot(&next_token_register);
                    next_token_register = as_word(v);
                    return named_function_step();
                }
                release_register(Rslt);
                Rslt.pocket = as_word(v);
                return STEP_VALUE;
            }
            // a .NET type or namespace that ⎕USING reaches
            if (net_name_hook && !(symbol->flags & SN_LOCALISED))
                if (pocket* ns = net_name_hook(symbol)) {
                    release_register(Rslt);
                    Rslt.pocket = as_word(ns);
                    return STEP_VALUE;
                }
            // the ⎕PATH and parent searches come with namespaces in functions
            signal_error(ERR_VALUE, 0, 0, "parse", __LINE__);
        case NC_LABEL:
        case NC_VARIABLE:
        case NC_PROPERTY: {
            if (assign_target_pending) return target_entry(symbol);
            // an event runs its handler where its name stands
            if (sn_class(symbol) == NC_PROPERTY && oo_is_event_value(sn_value(symbol))) [[unlikely]] {
                word h = oo_event_handler(sn_value(symbol));
                if (pocket* fn = defined_function_of(h))
                    return record_header_flags(fn) & HF_LEFT_OPERAND ? defined_operator_token(fn)
                                                                     : defined_function_name(fn);
                release_slot(&next_token_register);
                next_token_register = as_word(add_ref(as_pocket(h)));
                if (is_dfn_pocket(h))
                    return pword(as_pocket(next_token_register), DW_KIND) == 2 ? STEP_FUNCTION : dfn_operator_token();
                if (pocket_kind_of(as_pocket(h)) == KIND_TOKEN_POCKET) return named_function_step();
                // an array assigned to the event
                release_slot(&next_token_register);
                release_register(Rslt);
                Rslt.pocket = as_word(add_ref(as_pocket(h)));
                return STEP_VALUE;
            }
            pocket* v = variable_value(symbol);
            release_register(Rslt);
            Rslt.pocket = as_word(v);
            return STEP_VALUE;
        }
        case NC_FUNCTION:
        case NC_METHOD:
        case NC_OPERATOR:
            // A function name alone before the arrow is its target (a change
            // of name class, which the assignment reports); with a target to
            // its left it is the function of a modified assignment, and left
            // of a target already taken it applies to the assigned value.
            if (assign_target_pending &&
                !applied_function_name(symbol, reinterpret_cast<const uint8_t*>(code_register.cursor)))
                return target_entry(symbol);
            // a numbered or keyed property under brackets: its bracket getter
            if (PFUNCTION == TK_AXIS && is_property_node(symbol)) [[unlikely]]
                if (word g = oo_property_bracket(symbol, false, index_origin()))
                    if (pocket* fn = defined_function_of(g)) return defined_function_name(fn);
            if (pocket* fn = defined_function_of(sn_value(symbol)))
                return record_header_flags(fn) & HF_LEFT_OPERAND ? defined_operator_token(fn) : defined_function_name(fn);
            if (is_dfn_pocket(sn_value(symbol))) {
                release_slot(&next_token_register);
                next_token_register = as_word(add_ref(as_pocket(sn_value(symbol))));
                return pword(as_pocket(next_token_register), DW_KIND) == 2 ? STEP_FUNCTION : dfn_operator_token();
            }
            if (is_pocket_word(sn_value(symbol)) && pocket_kind_of(as_pocket(sn_value(symbol))) == KIND_TOKEN_POCKET) { release_slot(&next_token_register); next_token_register = as_word(add_ref(as_pocket(sn_value(symbol)))); return named_function_step(); }
            signal_error(ERR_NONCE, 0, 0, "parse", __LINE__);
        case NC_NAMESPACE:
        case NC_SPACE_LIKE: {
            if (assign_target_pending) return target_entry(symbol);
            // brackets on an instance with a default property read that property
            if (PFUNCTION == TK_AXIS) [[unlikely]] {
                if (word g = oo_default_bracket(symbol))
                    if (pocket* fn = defined_function_of(g)) return defined_function_name(fn);
                // an outside object's own indexer selects
                if (pocket* v = oo_gui_default_bracket(symbol, false, index_origin())) {
                    release_register(Rslt);
                    Rslt.pocket = as_word(v);
                    return STEP_VALUE;
                }
            }
            pocket* ns = space_of_ref(sn_value(symbol));
            if (!ns) signal_error(ERR_VALUE, 0, 0, "parse", __LINE__);
            release_register(Rslt);
            Rslt.pocket = as_word(add_ref(ns));
            return STEP_VALUE;
        }
        default: signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
    }
}

void parse_is_assign_token() {
    word t = next_token_register;
    if (t == TK_LEFT_ARROW || t == 298 || t == 303 || t == 316) {
        assign_target_pending = 1;
        return;
    }
    if (t != TK_AXIS) {
        assign_target_pending = 0;
        return;
    }
    // [ : the bracket frame keeps whether the bracket is an assignment target
    bool skip = PFUNCTION == TK_AXIS;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) != FC_EVAL) continue;
        if (skip) {
            skip = false;
            continue;
        }
        if (frame_kind(f) != 2) break;
        assign_target_pending = (pword(f, EF_UNSET) >> 1) & 1;
        return;
    }
    signal_error(ERR_SYNTAX, 0, 0, "parse", __LINE__);
}

// Names of a line are entries of the namespace that was current when it was
// tokenised; one read in another namespace is looked up again there.
// The search when the node is not the current space's own.
static pocket* resolve_symbol(pocket* symbol) {
    word tree = root_slot(RS_CURRENT_TREE);
    if (pocket* known = name_cache_find(symbol, tree, g_code_epoch)) return known;
    uint64_t epoch = g_code_epoch;
    pocket* again = lookup_node_name(new_symbol_node, symbol);
    if (!again) return symbol;
    // a link's target may change under it: only a plain answer is kept
    if (again == last_found_node) name_cache_note(symbol, tree, again, epoch);
    return again;
}

pocket* relookup_symbol(pocket* symbol) {
    // read on every name token: a node owned by the current space directly
    // (or owned by none, which means the current space) needs no resolving
    pocket* owner = sn_owner_ref(symbol);
    pocket* here = current_space();
    if (!owner || owner == here) return symbol;
    if (is_namespace_ref(owner) && pword(owner, REF_TARGET) == as_word(here)) return symbol;
    if (sn_class(symbol) == NC_SYSTEM || node_owner_space(symbol) == here) return symbol;
    // only a real search is measured: the checks above cost less than a clock read
    if (aplmon_active) [[unlikely]] {
        uint32_t ticket = aplmon_enter(AA_NAME_LOOKUP);
        pocket* found = resolve_symbol(symbol);
        aplmon_leave(ticket);
        return found;
    }
    return resolve_symbol(symbol);
}

// A niladic function about to run alone as a dfn statement: its value is the
// statement's, none ending the dfn without a result as any statement that is
// not an assignment; the call is asked a value as the dfn's caller asks one.
void dfn_niladic_statement();

void result_before_niladic() {
    if (PFUNCTION || is_pocket_word(Larg.pocket)) return;
    if (token_ends_statement(reinterpret_cast<const uint8_t*>(code_register.cursor)))
        result_expected = result_expected_saved;
    else dfn_niladic_statement();
}
