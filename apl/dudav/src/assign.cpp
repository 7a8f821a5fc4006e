// The assignment driver: every arrow ends here. Names are stored by their
// name class, name lists item by item, members through their namespace; the
// indexed forms go through the store of indexassign.cpp.
#include <initializer_list>
#include "isolate.h"
#include "oo.h"
#include "accessor.h"
#include "arith.h"
#include "arrutil.h"
#include "dfn.h"
#include "error.h"
#include "selassign.h"
#include "heap.h"
#include "selmember.h"
#include "selprop.h"
#include "evaluator.h"
#include "exec.h"
#include "host.h"
#include "indexassign.h"
#include "names.h"
#include "op.h"
#include "xvar.h"
#include "sv_services.h"
#include "databind.h"
#include "si.h"
#include "structural.h"
#include "traverse.h"

static const char* const SOURCE = "iass";
constexpr int MSG_NAMECLASS = 6;
constexpr unsigned CODE_ASSIGN = 58;
constexpr unsigned CODE_QUALIFIED = 69, CODE_PROPERTY = 148, CODE_INSTANCE_MEMBER = 183,
                   CODE_INSTANCE_MEMBER2 = 184;
constexpr uint64_t TAG_DFN_RECORD = 0x5145;
constexpr int TOKEN_LEFT = 3, TOKEN_CODE = 4, TOKEN_RIGHT = 5;

// Stores this file does not serve are refused, never half done: through
// external objects (shared variables, COM, .NET), a value (not a function)
// given to an event, and member tokens whose stores run elsewhere.
[[noreturn]] static void not_served(int line) { signal_error(ERR_NONCE, 0, 0, SOURCE, line); }

static void clear_register(reg_slot& r) {
    r.pocket = 0;
    r.cursor = 0;
    r.accessor = 0;
}

static void move_register(reg_slot& to, reg_slot& from) {
    release_register(to);
    to.pocket = from.pocket;
    clear_register(from);
}

static unsigned kind_of(word v) { return is_pocket_word(v) ? pocket_kind_of(as_pocket(v)) : 16; }

static bool is_wrapper_token(word v) {
    return kind_of(v) == KIND_TOKEN_POCKET && pword(as_pocket(v), TOKEN_CODE) == 0 &&
           pword(as_pocket(v), TOKEN_RIGHT) == 0;
}

// A namespace value: a reference, or a namespace that is attached and not
// the null namespace.
static bool is_namespace_value(word v) {
    if (!is_pocket_word(v)) return false;
    pocket* p = as_pocket(v);
    if (is_namespace_ref(p)) return true;
    return is_namespace_pocket(p) && !(ns_flags(p) & (NSF_UNATTACHED | NSF_NULL));
}

static unsigned namespace_class(word v) {
    pocket* ns = space_of_ref(v);
    return ns && (ns_flags(ns) & NSF_CLASS) ? NC_SPACE_LIKE : NC_NAMESPACE;
}

// ---- the end of every assignment ----
static int assign_end() {
    if (!value_wanted_flag) release_register(Rslt);
    parse_is_assign_token();
    return 0;
}

// ---- function values: their stored form ----
static uint64_t unshare_token_visit(word* slot, uint64_t, uint64_t mask, word) {
    if (kind_of(*slot) == KIND_TOKEN_POCKET) array_unshare(slot);
    return mask;
}

// A link that holds a wrapper takes what the wrapper's first link holds.
static uint64_t unwrap_token_visit(word* slot, uint64_t, uint64_t mask, word) {
    if (kind_of(*slot) != KIND_TOKEN_POCKET) return mask;
    g_token_link_epoch++;
    for (int link : {TOKEN_LEFT, TOKEN_RIGHT}) {
        word w = pword(as_pocket(*slot), link);
        if (!is_wrapper_token(w)) continue;
        word inner = pword(as_pocket(w), TOKEN_LEFT);
        if (is_pocket_word(inner)) add_ref(as_pocket(inner));
        pword(as_pocket(*slot), link) = inner;
        release_word(w);  // the slot is re-read above, after any release
    }
    return mask;
}

// ---- names ----
// The value slot of a name takes Rarg. A placeholder already there stands
// for an external value and would be stored through.
static void store_value(pocket* node, bool variable) {
    word old = sn_value(node);
    if (kind_of(old) == KIND_PLACEHOLDER) {
        unsigned sub = placeholder_subtype(as_pocket(old));
        if (variable && sub == 0) {
            // an external variable: the value goes to its file and the name
            // keeps its placeholder
            temps_node held;
            temps_push(&held, add_ref(as_pocket(old)));
            xvar_store(&held.pocket);
            temps_pop(&held);
            release_slot(&held.pocket);
            return;
        }
        if (variable && sub == PH_SV_SHARE && sv_services.assign) {
            // a shared variable: the share takes the value and the name keeps it
            sv_services.assign(node);
            return;
        }
        if (sub == PH_BINDING && binding_assign_hook) {
            // a bound variable: the entry takes the value and tells its source
            binding_assign_hook(node);
            return;
        }
        // futures and received data are values: the name just takes the new one
        if (!(variable && (sub == 24 || sub == 27 || sub == 28 || sub == 20 || sub == 21))) not_served(__LINE__);
    }
    add_ref(as_pocket(Rarg.pocket));
    sn_value(node) = Rarg.pocket;
    release_word(old);
}

// Whether the name is one of the namespace's own (ns.name←ns runs with
// another namespace current).
static bool own_name_of(pocket* ns, pocket* node) {
    word header = ns ? pword(ns, NS_TREE) : 0;
    if (!is_pocket_word(header)) return false;
    bool wide = node->flags & SN_WIDE;
    uint64_t len = 0;
    while (wide ? sn_name(node)[len] : reinterpret_cast<const uint8_t*>(sn_name(node))[len]) len++;
    return symbol_lookup_in_tree(as_pocket(header), sn_name(node), len, wide ? ET_WCHAR16 : ET_WCHAR8, true) == node;
}

// A namespace stored under a name: an ancestor of the current namespace, or
// the namespace the name belongs to, is held by its reference (no cycle of
// counts), any other by the namespace.
static void store_namespace_value(word* larg) {
    pocket* node = as_pocket(*larg);
    word v = sn_value(node);
    pocket* ns = space_of_ref(v);
    word replacement = 0;
    if (is_on_space_chain(ns) || own_name_of(ns, node)) {
        if (is_namespace_pocket(as_pocket(v)) && is_pocket_word(pword(ns, NS_OWN_REF)))
            replacement = pword(ns, NS_OWN_REF);
    } else if (is_namespace_ref(as_pocket(v)) && ns) {
        replacement = as_word(ns);
    }
    if (!replacement) return;
    add_ref(as_pocket(replacement));
    sn_value(node) = replacement;
    release_word(v);
}

// ∇ in a dfn operator is its running frame: a name takes the derived
// function it stands for, the operator with the frame's operands bound.
static void operator_self_as_derived() {
    pocket* d = as_pocket(Rarg.pocket);
    if (pword(d, DW_KIND) == 2 || !(pword(d, DW_FLAGS) & DF_FROM_OPERATOR)) return;
    pocket* p = token_pocket_new_from(&Rarg.pocket);
    d = as_pocket(tp_word(as_word(p), TP_CODE));
    word aa = pword(d, DW_AA), ww = pword(d, DW_KIND) == 5 ? pword(d, DW_WW) : 0;
    for (word v : {aa, ww})
        if (is_pocket_word(v)) add_ref(as_pocket(v));
    tp_word(as_word(p), TP_LEFT) = aa;
    tp_word(as_word(p), TP_RIGHT) = ww;
    p->flags |= TP_CLOSED_FLAG;
    Rarg.pocket = as_word(p);
}

int assign_name(unsigned token_code) {
    int f = function_value_flag;
    function_value_flag = 0;
    function_assigned_flag = f != 0;
    if (f == 1 && is_dfn_pocket(Rarg.pocket) && pword(as_pocket(Rarg.pocket), DW_KIND) != 2) operator_self_as_derived();
    if (f && is_dfn_pocket(Rarg.pocket)) dfn_detach();
    word v = Rarg.pocket;
    pocket* node = as_pocket(Larg.pocket);
    if (kind_of(v) == KIND_TOKEN_POCKET) {
        word saved = PFUNCTION;
        PFUNCTION = v;
        int wraps = parse_peek_token();
        PFUNCTION = saved;
        if (wraps && pword(as_pocket(v), TOKEN_LEFT) != 0) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 500);
    }
    // a property or a field with triggers: the class's function assigns
    if (!f && (node->flags & SN_NOT_BY_NAME) && (is_property_node(node) || is_triggered_field(node))) {
        oo_assign_member(node);
        // a queued trigger came back: the heap may have moved
        node = as_pocket(Larg.pocket);
        v = Rarg.pocket;
    }
    bool space = !f && is_namespace_value(v);
    unsigned c = sn_class(node);
    switch (c) {
    case NC_VARIABLE:
        if (f) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 517);
        // a ReadOnly field keeps its value
        if (node->flags & SN_READONLY) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 720);
        store_value(node, true);
        if (space) {
            // an external variable keeps its placeholder
            if (sn_value(as_pocket(Larg.pocket)) == Rarg.pocket) store_namespace_value(&Larg.pocket);
            sn_set_class(as_pocket(Larg.pocket), namespace_class(Rarg.pocket));
        }
        break;
    case NC_UNDEFINED:
        // a name of an isolate: the isolate takes the value
        if (isolate_name(node)) [[unlikely]] {
            isolate_invoke(node, f != 0);
            break;
        }
        // a property of the GUI object the namespace is: set as ⎕WS does
        if (!f && oo_gui_member_assign(node)) break;
        if (is_pocket_word(sn_value(node))) {
            if (kind_of(sn_value(node)) != KIND_PLACEHOLDER) system_error(62);
            if (f) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 547);
        }
        // a field declared without a value keeps its access
        if (!is_oo_space(node_owner_space(node))) node->flags &= ~SN_ATTR30;
        store_value(node, false);
        node = as_pocket(Larg.pocket);
        if (space) {
            store_namespace_value(&Larg.pocket);
            sn_set_class(as_pocket(Larg.pocket), namespace_class(Rarg.pocket));
        } else {
            sn_set_class(node, f == 0 ? NC_VARIABLE : f == 1 ? NC_FUNCTION : NC_OPERATOR);
        }
        break;
    case NC_SYSTEM:
        assign_system_variable(int(sn_sysvar_id(node)));
        break;
    case NC_PROPERTY:
        // a function assigned to an event is its handler; an array is the
        // value that reading the event gives
        if ((f == 1 || f == 0) && oo_is_event_value(sn_value(node))) {
            oo_event_set_handler(node, Rarg.pocket);
            break;
        }
        if (f) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 592);
        not_served(__LINE__);
    case NC_FUNCTION:
    case NC_OPERATOR:
        if (!f) signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 609);
        store_value(node, false);
        sn_set_class(as_pocket(Larg.pocket), f == 1 ? NC_FUNCTION : NC_OPERATOR);
        break;
    case NC_NAMESPACE:
    case NC_SPACE_LIKE:
        if (f) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 614);
        // brackets on an outside object: its indexer stores
        if (oo_bracket_assign_pending && oo_gui_default_assign(node)) [[unlikely]] break;
        store_value(node, false);
        // a bound .NET object keeps its binding: the entry holds the new one
        if (space && is_binding_entry(sn_value(as_pocket(Larg.pocket)))) break;
        if (space) {
            store_namespace_value(&Larg.pocket);
            sn_set_class(as_pocket(Larg.pocket), namespace_class(Rarg.pocket));
        } else {
            sn_set_class(as_pocket(Larg.pocket), NC_VARIABLE);
        }
        break;
    default:
        signal_error(ERR_SYNTAX, MSG_NAMECLASS, 0, SOURCE, 629);
    }
    // a variable of a namespace bound as a whole: its data source hears of it
    if (!f && (c == NC_VARIABLE || c == NC_UNDEFINED) && binding_member_hook && binding_tables_alive) [[unlikely]]
        binding_member_hook(as_pocket(Larg.pocket));
    (void)token_code;  // deferred values are forced by the store once futures exist
    // Name nodes belong to their namespace: the register's count is dropped
    // without a release.
    as_pocket(Larg.pocket)->ref_count--;
    clear_register(Larg);
    return f;
}

static int assign_to_name() {
    if (assign_name(CODE_ASSIGN)) {
        traverse_apply(unshare_token_visit, nullptr, &Rarg.pocket, TRAV_MASK_NESTED_TOKENS, 0);
        traverse_apply(unwrap_token_visit, nullptr, &Rarg.pocket, TRAV_MASK_NESTED_TOKENS, 0);
        if (value_wanted_flag) {
            release_slot(&PFUNCTION);
            PFUNCTION = Rarg.pocket;
            clear_register(Rarg);
            // the assignment is over and its function goes on pending in the
            // walk: a parenthesis, bracket or operator further left reads as usual
            function_statement = 0;
            if (si_top() && frame_tag(si_top()) == TAG_COMPOSITION)
                signal_error(ERR_SYNTAX, 0, 0, SOURCE, 122);
            if (kind_of(PFUNCTION) == KIND_TOKEN_POCKET && pword(as_pocket(PFUNCTION), TOKEN_CODE) == 0) {
                word wrapper = PFUNCTION;
                word inner = pword(as_pocket(wrapper), TOKEN_LEFT);
                if (is_pocket_word(inner)) add_ref(as_pocket(inner));
                PFUNCTION = inner;
                release_word(wrapper);
            }
            parse_is_assign_token();
            return 1;
        }
    }
    move_register(Rslt, Rarg);
    return assign_end();
}

// ---- name lists: (A B C)←V ----
static uint64_t count_of_value(word v) {
    if (!is_pocket_word(v) || !pocket_is_array(as_pocket(v))) return 1;
    pocket* p = as_pocket(v);
    return shape_product_checked(pocket_rank(p), p->w);
}

// Runs the list's assignments from the index in the strand frame on top.
// `depth` is the frame count with that frame on top. An item that is a
// property leaves through its setter; the setter's return comes back here
// (resumed) through the operator step or the statement end.
static int strand_run(int64_t depth, bool resumed) {
    for (;;) {
        word* pl = frame_payload(si_top());
        if (resumed) {
            // the property's setter ran statements of its own
            value_wanted_flag = uint8_t(pl[4]);
            resumed = false;
        } else {
            if (pl[2] >= pl[3]) break;
            array_item_at(&Larg.pocket, as_pocket(pl[0]), pl[2]);
            pl = frame_payload(si_top());
            array_item_at(&Rarg.pocket, as_pocket(pl[1]), pl[2]);
            isolate_store_may_wait = 1;
            iass_assign(0);
            isolate_store_may_wait = 0;
            // an isolate's name: the list goes on once iEvaluate has returned
            if (isolate_store_waiting) [[unlikely]] isolate_store_start(true);
        }
        release_register(Larg);
        if (Rslt.pocket == 0)
            move_register(Rslt, Rarg);
        else
            release_register(Rarg);
        if (si_frame_count != depth) {
            // the item's assignment left a frame of its own: the machine
            // runs it and comes back through entry 1
            if (!value_wanted_flag) release_register(Rslt);
            fast_longjmp(executor_resume, EXEC_RETURNED_CHECKED);
        }
        release_register(Rslt);
        frame_payload(si_top())[2]++;
    }
    release_register(Rslt);
    word* pl = frame_payload(si_top());
    Rslt.pocket = pl[1];  // the whole value is the assignment's value
    pl[1] = 0;
    pop_frame();
    return assign_end();
}

static int strand_start() {
    if (function_value_flag) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 153);
    uint64_t names = count_of_value(Larg.pocket), values = count_of_value(Rarg.pocket);
    if (names == 1 && values != 1) signal_error(ERR_LENGTH, 0, 0, SOURCE, 160);
    if (values != 1 && pocket_is_array(as_pocket(Rarg.pocket))) {
        acc_init(&left_accessor, &Larg.pocket, 0);
        acc_init(&right_accessor, &Rarg.pocket, 0);
        scalar_args_conform();
    }
    pocket* f = push_slots_frame(MK_STRAND_ASSIGN, 5, 2);
    word* pl = frame_payload(f);
    pl[0] = Larg.pocket;
    pl[1] = Rarg.pocket;
    pl[2] = 0;
    pl[3] = names > values ? names : values;
    pl[4] = value_wanted_flag;
    clear_register(Larg);
    clear_register(Rarg);
    return strand_run(si_frame_count, false);
}

// ---- members: ns.name←V ----
static int member_finish(int inner) {
    pop_frame();
    pop_space_frame();
    if (inner) fast_longjmp(executor_resume, EXEC_FUNCTION);
    return 1;
}

int assign_member_target(int entry) {
    if (entry == 1) return member_finish(0);
    word code = pword(as_pocket(Larg.pocket), TOKEN_CODE);
    if (code == CODE_PROPERTY || code == CODE_INSTANCE_MEMBER || code == CODE_INSTANCE_MEMBER2)
        not_served(__LINE__);
    if (code != CODE_QUALIFIED) return 0;
    // the member's frames are popped as soon as the store returns
    isolate_store_may_wait = 0;
    push_space_frame();
    pocket* f = push_slots_frame(MK_MEMBER_ASSIGN, 1, 1);
    frame_payload(f)[0] = Larg.pocket;  // the token moves into the frame
    clear_register(Larg);
    pocket* token = as_pocket(frame_payload(si_top())[0]);
    word node = pword(token, TOKEN_LEFT);
    add_ref(as_pocket(node));
    Larg.pocket = node;
    set_current_space(pword(as_pocket(frame_payload(si_top())[0]), TOKEN_RIGHT));
    return member_finish(iass_assign(0));
}

// ---- the driver ----
int iass_assign(int entry) {
    switch (entry) {
    case 0: break;
    case 1: return strand_run(si_frame_count, true);
    default: not_served(__LINE__);  // the indexed and property stores
    }
    word target = Larg.pocket;
    switch (kind_of(target)) {
    case KIND_TREE_NODE: return assign_to_name();
    case KIND_ASSIGN_REF: {
        word n = pword(as_pocket(target), REF_NAME);
        if (is_pocket_word(n) && is_token_pocket(n) && pword(as_pocket(n), TOKEN_CODE) == CODE_QUALIFIED) {
            // ns.⎕AVU[i]←v: stored in the namespace the token carries; the
            // reference is read from Larg again after each allocation
            push_space_frame();
            set_current_space(pword(as_pocket(pword(as_pocket(Larg.pocket), REF_NAME)), TOKEN_RIGHT));
            pocket* ref = as_pocket(Larg.pocket);
            word token = pword(ref, REF_NAME);
            pword(ref, REF_NAME) = as_word(add_ref(as_pocket(pword(as_pocket(token), TOKEN_LEFT))));
            release_slot(&token);
            selassi_store();
            pop_space_frame();
            return assign_end();
        }
        // a selection in a property's value: the merged value goes through set
        pocket* property = is_pocket_word(n) ? selprop_property_of(as_pocket(n)) : nullptr;
        pocket* member = !property && kind_of(n) == KIND_TREE_NODE && selprop_is_holder(as_pocket(n)) ? selmember_of(as_pocket(n)) : nullptr;
        if (property) selprop_store(property, as_pocket(n));
        else if (member) selmember_store(member, as_pocket(n));
        else selassi_store();
        return assign_end();
    }
    case KIND_NESTED_ARRAY: return strand_start();
    case KIND_TOKEN_POCKET:
        if (!assign_member_target(0)) signal_error(ERR_SYNTAX, 0, 0, SOURCE, 436);
        return 0;
    case KIND_PLACEHOLDER: {
        unsigned sub = placeholder_subtype(as_pocket(target));
        if (sub == 14 || sub == 23) not_served(__LINE__);
        signal_error(ERR_SYNTAX, 0, 0, SOURCE, 444);
    }
    default: signal_error(ERR_SYNTAX, 0, 0, SOURCE, 448);
    }
}

void assign_handler() {
    // an indexed or selective target in an isolate: its value is read first
    if (isolate_names_made) [[unlikely]]
        if (kind_of(Larg.pocket) == KIND_ASSIGN_REF)
            if (pocket* node = isolate_unread_target(Larg.pocket)) isolate_target_read(node, false);
    // a store into an isolate's name runs iEvaluate once the assignment is
    // otherwise done
    isolate_store_may_wait = 1;
    int f = iass_assign(0);
    isolate_store_may_wait = 0;
    if (isolate_store_waiting) [[unlikely]] isolate_store_start(false);
    if (f) fast_longjmp(executor_resume, EXEC_FUNCTION);
}
