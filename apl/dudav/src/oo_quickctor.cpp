// The quick road of a niladic constructor that only gives instance fields
// constant scalars: its assignments are made here, without a frame, when
// nothing of its run could be seen (no stop, trace, monitor, profile or
// step, no error it could meet, no allocation); else the machine calls it.
#include "aplmon.h"
#include "evaluator.h"
#include "fnbody.h"
#include "heap.h"
#include "names.h"
#include "oo.h"
#include "profile.h"
#include "tokens.h"
#include "treestamp.h"

int template_local_nodes(pocket* function, pocket** out, int max, pocket** result, pocket** args);
bool oo_has_base_levels(pocket* space);
pocket* oo_level_tree(pocket* space, pocket* cls);
pocket* oo_made_field_node(word instance, pocket* def);

namespace {

constexpr unsigned CTOR_ASSIGNS_MAX = 8;   // tuned: a longer line takes the machine
constexpr int CTOR_LOCALS_MAX = 64;        // tuned: as many localised names as are checked

bool is_placeholder_def(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
}

// A value whose release runs nothing and frees at most its own block.
bool plain_old(word v) {
    return !is_pocket_word(v) || (as_pocket(v)->flags & (0xF | FLAG_MAPPED)) == KIND_SIMPLE_ARRAY;
}

// A line of declarations only.
bool declaration_line(pocket* body, unsigned i) {
    const uint8_t* bytes = body_bytes(body);
    uint64_t a = body_line_start(body, i), z = body_line_last(body, i);
    if (z < a + 5 || bytes[a + 5] != TK_KEYWORD || (bytes[a + 4] != KW_ACCESS && bytes[a + 4] != KW_IMPLEMENTS))
        return false;
    for (uint64_t b = a + 1; b <= z; b++)
        if (bytes[b] == TK_DIAMOND) return false;
    return true;
}

// The niladic constructor its monadic caller (Z←CALLER X ⋄ name ⋄ Z←0)
// calls, found as the caller's run finds it in the class; nullptr when the
// function is not such a caller.
pocket* niladic_of_caller(pocket* caller, pocket* ctree) {
    if (!is_function_record(caller) || is_dfn_record(caller)) return nullptr;
    if ((record_header_flags(caller) & ~HF_ALWAYS) != (HF_VALID | HF_RESULT | HF_RIGHT)) return nullptr;
    word bw = pword(caller, FR_BODY), lw = pword(caller, FR_NAME_LIST);
    if (!is_pocket_word(bw) || !is_pocket_word(lw)) return nullptr;
    pocket* body = as_pocket(bw);
    if (body_line_count(body) != 3) return nullptr;
    for (unsigned i = 0; i < 3; i++)
        if (body_line_marks(body, i) || (i && body_label_code(body, i))) return nullptr;
    uint64_t a = body_line_start(body, 1);
    const uint8_t* bytes = body_bytes(body);
    if (body_line_last(body, 1) != a + 1 || bytes[a + 1] < TK_FIRST_NAME) return nullptr;
    pocket* list = as_pocket(lw);
    unsigned k = bytes[a + 1] - TK_FIRST_NAME;
    if (k >= pocket_block_words(list) - 3) return nullptr;
    word e = pocket_item(list, k);
    if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return nullptr;
    pocket* name = as_pocket(e);
    pocket* node = lookup_node_name_in_tree(ctree, name);
    if (!node || sn_class(node) != NC_FUNCTION || (node->flags & SN_PROPERTY_MARKS) != SN_NOT_BY_NAME) return nullptr;
    word f = sn_value(node);
    return is_pocket_word(f) ? as_pocket(f) : nullptr;
}

// What the analysis of a constructor found: the field nodes of the class
// its statements assign and the constants they take. Kept for the next ⎕NEW
// of the class while nothing it rests on could have changed: the heap has not
// moved (the code epoch), no node has left a class's tree (the shared tree
// stamp), and the records it read are the very same.
struct field_assign {
    pocket* def;     // the field's definition node in the class's tree
    word def_value;  // its placeholder
    pocket* name;    // the name node the statement names it by
    word value;
};

struct ctor_plan {
    word caller = 0, cls = 0, ctree = 0, caller_body = 0, caller_names = 0;
    uint32_t caller_header = 0, header = 0;
    pocket* niladic = nullptr;   // the constructor's node in the class's tree
    word fn = 0, body = 0, names = 0, templ = 0;
    uint64_t epoch = 0, stamp = 0;
    unsigned count = 0;
    field_assign todo[CTOR_ASSIGNS_MAX];
};

constexpr int CTOR_PLANS = 4;   // tuned: classes whose plans are kept at once
ctor_plan plans[CTOR_PLANS];
int next_plan = 0;

uint32_t header_of(pocket* f) { return uint32_t(record_header_flags(f)); }

bool lines_unmarked(pocket* body) {
    unsigned n = body_line_count(body);
    for (unsigned i = 0; i < n; i++)
        if (body_line_marks(body, i)) return false;
    return true;
}

bool plan_holds(const ctor_plan& P, word fw, pocket* cls) {
    if (P.caller != fw || P.cls != as_word(cls) || P.epoch != g_code_epoch || P.stamp != g_shared_tree_stamp)
        return false;
    pocket* caller = as_pocket(fw);
    if (pword(cls, NS_TREE) != P.ctree || pword(caller, FR_BODY) != P.caller_body ||
        pword(caller, FR_NAME_LIST) != P.caller_names || header_of(caller) != P.caller_header)
        return false;
    pocket* node = P.niladic;
    if (sn_value(node) != P.fn || sn_class(node) != NC_FUNCTION || (node->flags & SN_PROPERTY_MARKS) != SN_NOT_BY_NAME)
        return false;
    pocket* fn = as_pocket(P.fn);
    if (pword(fn, FR_BODY) != P.body || pword(fn, FR_NAME_LIST) != P.names || pword(fn, FR_TEMPLATE) != P.templ ||
        header_of(fn) != P.header)
        return false;
    // stops, traces and monitors are set in place
    if (!lines_unmarked(as_pocket(P.caller_body)) || !lines_unmarked(as_pocket(P.body))) return false;
    for (unsigned i = 0; i < P.count; i++)
        if (sn_value(P.todo[i].def) != P.todo[i].def_value) return false;
    return true;
}

// Reads the constructor the caller fw calls in the class: true with the plan
// filled when it only gives instance fields constant scalars.
bool make_plan(ctor_plan& P, word fw, pocket* cls, pocket* ctree) {
    pocket* fn = niladic_of_caller(as_pocket(fw), ctree);
    if (!fn || !is_function_record(fn) || is_dfn_record(fn)) return false;
    if ((record_header_flags(fn) & ~(HF_SHY | HF_ALWAYS)) != HF_VALID) return false;
    word bw = pword(fn, FR_BODY), lw = pword(fn, FR_NAME_LIST);
    if (!is_pocket_word(bw) || !is_pocket_word(lw)) return false;
    pocket* body = as_pocket(bw);
    unsigned last = body_line_count(body) - 1;
    if (body_line_count(body) < 2 || last > 8) return false;
    for (unsigned i = 0; i <= last; i++) {
        if (body_line_marks(body, i) || (i && body_label_code(body, i))) return false;
        if (i && i < last && !declaration_line(body, i)) return false;
    }
    pocket* locals[CTOR_LOCALS_MAX];
    pocket* result = nullptr;
    pocket* args[2] = {nullptr, nullptr};
    int nlocals = template_local_nodes(fn, locals, CTOR_LOCALS_MAX, &result, args);
    if (nlocals < 0 || result) return false;
    pocket* list = as_pocket(lw);
    uint64_t names = pocket_block_words(list) - 3;
    word own = pword(cls, NS_OWN_REF);
    // the last line, read leftwards: name←constant, statements apart by ⋄
    const uint8_t* start = body_bytes(body) + body_line_start(body, last);
    const uint8_t* q = body_bytes(body) + body_line_last(body, last);
    if (*q == TK_COMMENT) q -= 3;
    unsigned count = 0;
    for (;;) {
        if (q <= start || count == CTOR_ASSIGNS_MAX) return false;
        word v;
        if (*q == TK_PRIMCONST) {
            unsigned k = q[-1];
            if (k >= names) return false;
            v = pocket_item(list, k);
            q -= 2;
        } else if (*q == TK_NONE || *q == 1) {
            v = g_root[*q == TK_NONE ? RW_ZERO : RW_ONE];
            q -= 1;
        } else {
            return false;
        }
        // a simple scalar, stored as it is
        if (!is_pocket_word(v) || (as_pocket(v)->flags & 0xFF) != KIND_SIMPLE_ARRAY) return false;
        if (*q != TK_LEFT_ARROW || q[-1] < TK_FIRST_NAME) return false;
        unsigned k = q[-1] - TK_FIRST_NAME;
        q -= 2;
        if (k >= names) return false;
        word e = pocket_item(list, k);
        if (!is_pocket_word(e) || pocket_kind_of(as_pocket(e)) != KIND_TREE_NODE) return false;
        pocket* name = as_pocket(e);
        if (sn_class(name) == NC_SYSTEM) return false;
        for (int i = 0; i < nlocals; i++)
            if (locals[i] == name) return false;
        // an instance field of the class, whose node the class's tree owns
        pocket* def = lookup_node_name_in_tree(ctree, name);
        if (!def || !is_placeholder_def(sn_value(def))) return false;
        if (!(def->flags & SN_HAS_OWNER) || pword(def, SN_OWNER) != own) return false;
        P.todo[count++] = {def, sn_value(def), name, v};
        if (*q == TK_DIAMOND) {
            q--;
            continue;
        }
        if (q != start) return false;
        break;
    }
    // the node the caller reaches the constructor by
    pocket* caller = as_pocket(fw);
    uint64_t a = body_line_start(as_pocket(pword(caller, FR_BODY)), 1);
    unsigned k = body_bytes(as_pocket(pword(caller, FR_BODY)))[a + 1] - TK_FIRST_NAME;
    pocket* cname = as_pocket(pocket_item(as_pocket(pword(caller, FR_NAME_LIST)), k));
    pocket* node = lookup_node_name_in_tree(ctree, cname);
    if (!node || sn_value(node) != as_word(fn) || !(node->flags & SN_HAS_OWNER) || pword(node, SN_OWNER) != own)
        return false;
    P.caller = fw;
    P.cls = as_word(cls);
    P.ctree = as_word(ctree);
    P.caller_body = pword(caller, FR_BODY);
    P.caller_names = pword(caller, FR_NAME_LIST);
    P.caller_header = header_of(caller);
    P.niladic = node;
    P.fn = as_word(fn);
    P.body = bw;
    P.names = lw;
    P.templ = pword(fn, FR_TEMPLATE);
    P.header = header_of(fn);
    P.count = count;
    P.epoch = g_code_epoch;
    P.stamp = g_shared_tree_stamp;
    return true;
}

}  // namespace

namespace {

// The tree the class's code runs in when it runs in the instance: with base
// classes, the class's own level's (the call makes it the lookup tree).
pocket* running_tree(pocket* inst, pocket* cls) {
    pocket* t = oo_has_base_levels(inst) ? oo_level_tree(inst, cls) : nullptr;
    word w = t ? as_word(t) : pword(inst, NS_TREE);
    return is_pocket_word(w) ? as_pocket(w) : nullptr;
}

// The plan of the constructor fw for the instance, kept or made now; nullptr
// when the machine must call it.
const ctor_plan* plan_for(word fw, word instance) {
    if (deferred_values_enabled || tracer_stepping || profile_active || aplmon_active) return nullptr;
    if (!is_pocket_word(fw) || !is_pocket_word(instance)) return nullptr;
    pocket* inst = as_pocket(instance);
    if (!is_namespace_pocket(inst) || !(ns_flags(inst) & NSF_INSTANCE)) return nullptr;
    pocket* cls = class_of_space(inst);
    if (!cls || is_pocket_word(pword(inst, NS_GUI))) return nullptr;
    word itree = as_word(running_tree(inst, cls)), ctree = pword(cls, NS_TREE);
    if (!is_pocket_word(itree) || !is_pocket_word(ctree)) return nullptr;
    for (int i = 0; i < CTOR_PLANS; i++)
        if (plan_holds(plans[i], fw, cls)) return &plans[i];
    ctor_plan& fresh = plans[next_plan];
    fresh.caller = 0;
    if (!make_plan(fresh, fw, cls, as_pocket(ctree))) {
        fresh.caller = 0;
        return nullptr;
    }
    next_plan = (next_plan + 1) % CTOR_PLANS;
    return &fresh;
}

// The plan oo_quick_constructor_ready found, for the apply that follows it.
const ctor_plan* ready_plan = nullptr;
word ready_fw = 0, ready_instance = 0;
unsigned ready_fields = 0;
pocket* const* ready_defs = nullptr;
pocket* const* ready_nodes = nullptr;

}  // namespace

// Whether oo_quick_constructor would find the constructor quick for the
// instance once its n fields (nodes, by their definitions defs) are fresh;
// changes nothing. The arrays must stand until that call.
bool oo_quick_constructor_ready(word fw, word instance, pocket* const* defs, pocket* const* nodes, unsigned n) {
    ready_plan = plan_for(fw, instance);
    ready_fw = fw, ready_instance = instance;
    ready_defs = defs, ready_nodes = nodes, ready_fields = n;
    return ready_plan != nullptr;
}

bool oo_quick_constructor(word fw, word instance) {
    const ctor_plan* P = nullptr;
    unsigned known = 0;
    if (ready_plan && ready_fw == fw && ready_instance == instance) {
        P = ready_plan;
        known = ready_fields;
    } else {
        P = plan_for(fw, instance);
    }
    ready_plan = nullptr;
    if (!P) return false;
    word itree = as_word(running_tree(as_pocket(instance), class_of_space(as_pocket(instance))));
    // the instance's own nodes, each of a plain value it may drop
    pocket* nodes[CTOR_ASSIGNS_MAX];
    for (unsigned i = 0; i < P->count; i++) {
        pocket* node = nullptr;
        for (unsigned j = 0; j < known && !node; j++)
            if (ready_defs[j] == P->todo[i].def) node = ready_nodes[j];
        if (!node) node = oo_made_field_node(instance, P->todo[i].def);
        if (!node) node = lookup_node_name_in_tree(as_pocket(itree), P->todo[i].name);
        if (!node || (node->flags & SN_PROPERTY_MARKS)) return false;
        unsigned c = sn_class(node);
        word old = sn_value(node);
        if (c == NC_UNDEFINED ? is_pocket_word(old) : (c != NC_VARIABLE || !plain_old(old))) return false;
        nodes[i] = node;
    }
    // the statements run from the left
    for (unsigned i = P->count; i-- > 0;) {
        pocket* node = nodes[i];
        word v = P->todo[i].value;
        word old = sn_value(node);
        add_ref(as_pocket(v));
        sn_value(node) = v;
        release_word(old);
        if (sn_class(node) == NC_UNDEFINED) sn_set_class(node, NC_VARIABLE);
    }
    return true;
}
