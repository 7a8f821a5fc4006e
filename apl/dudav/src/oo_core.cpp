// The class information of classes and instances, the search for a member
// along an object's class chain, the access rules of members reached from
// outside, ⎕BASE, ⎕CLASS and ⎕INSTANCES.
#include "namecache.h"
#include "oo.h"
#include "accessor.h"
#include <cstring>
#include "error.h"
#include "nameclass.h"
#include "evaluator.h"
#include "fnbody.h"
#include "fncall.h"
#include "dfn.h"
#include "si.h"
#include "sysvars.h"
#include "heap.h"
#include "exec.h"
#include "fnattr.h"
#include "oo_entries.h"
#include "selprop.h"

int oo_base_flag = 0;

// An instance whose class has a base: it has more than one level.
bool oo_has_base_levels(pocket* space);

// Set by name evaluation: a name undefined in the current tree is looked
// for along the class chain (names_eval.cpp calls through it).
pocket* (*oo_member_search_hook)(pocket* symbol) = nullptr;
// A name reached by a dotted chain: found in the object or along its class
// chain, then the access check; the chain's first name is read as a plain
// name is.
pocket* (*oo_dotted_member_hook)(pocket* symbol, pocket* from, bool start) = nullptr;

pocket* class_info_of(pocket* ns) {
    if (!ns || !is_namespace_pocket(ns)) return nullptr;
    word v = pword(ns, NS_CLASS);
    return is_pocket_word(v) ? as_pocket(v) : nullptr;
}

word class_info_item(pocket* ns, int item) {
    pocket* ci = class_info_of(ns);
    if (!ci || pocket_element_count(ci) <= uint64_t(item)) return 0;
    return static_cast<word*>(pocket_data(ci))[item];
}

void class_info_store(word* ns_hold, int item, word v) {
    temps_node hv;
    temps_push(&hv, is_pocket_word(v) ? add_ref(as_pocket(v)) : nullptr);
    if (!is_pocket_word(v)) hv.pocket = v;
    if (!class_info_of(as_pocket(*ns_hold))) {
        pocket* ci = pocket_alloc(ET_NESTED, 1, CI_ITEMS);
        store_counted(&pword(as_pocket(*ns_hold), NS_CLASS), as_word(ci));
        ci->ref_count--;
    }
    pocket* ci = class_info_of(as_pocket(*ns_hold));
    word* cell = &static_cast<word*>(pocket_data(ci))[item];
    word old = *cell;
    *cell = hv.pocket;  // the temporaries' count moves in
    temps_pop(&hv);
    release_word(old);
}

pocket* class_of_space(pocket* ns) {
    if (!ns) return nullptr;
    uint64_t f = ns_flags(ns);
    if (f & (NSF_CLASS | NSF_INTERFACE)) return ns;
    if (f & NSF_INSTANCE) {
        word c = class_info_item(ns, CI_CLASS);
        return is_pocket_word(c) ? as_pocket(c) : nullptr;
    }
    return nullptr;
}

// A .NET type the class derives from is no class of the chain: the bridge
// makes that part of an instance.
static bool is_net_base(word b) {
    return is_pocket_word(b) && (ns_flags(as_pocket(b)) & (NSF_NET_TYPE | NSF_CLASS)) == NSF_NET_TYPE;
}

pocket* base_class_of(pocket* cls) {
    word b = class_info_item(cls, CI_BASE);
    return is_pocket_word(b) && !is_net_base(b) ? as_pocket(b) : nullptr;
}

pocket* oo_net_base_of(pocket* cls) {
    int depth = 0;
    for (pocket* c = cls; c && depth < 256; c = base_class_of(c), depth++) {
        word b = class_info_item(c, CI_BASE);
        if (is_net_base(b)) return as_pocket(b);
    }
    return nullptr;
}

namespace {

uint64_t node_name_length(pocket* node, unsigned* type) {
    uint64_t n = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* t = sn_name(node);
        while (t[n]) n++;
        *type = ET_WCHAR16;
    } else {
        const uint8_t* t = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (t[n]) n++;
        *type = ET_WCHAR8;
    }
    return n;
}

// A node of the class's own tree by the name of another node; nullptr when
// absent or undefined there.
pocket* class_tree_node(pocket* cls, pocket* like) {
    unsigned type;
    uint64_t n = node_name_length(like, &type);
    word header = pword(cls, NS_TREE);
    if (!is_pocket_word(header)) return nullptr;
    // every call of a method looks its name up here
    pocket* m = name_cache_find(like, header, g_code_epoch);
    if (!m) {
        m = symbol_lookup_in_tree(as_pocket(header), sn_name(like), n, type, true);
        if (m && m == last_found_node) name_cache_note(like, header, m, g_code_epoch);
    }
    if (!m || sn_class(m) == NC_UNDEFINED) return nullptr;
    return m;
}

bool is_more_derived(pocket* a, pocket* b) {
    for (pocket* c = a ? base_class_of(a) : nullptr; c; c = base_class_of(c))
        if (c == b) return true;
    return false;
}

// The function node of the class's own tree that its item 9 says replaces
// the target's member named like the node, or nullptr.
pocket* override_entry(pocket* cls, pocket* target, pocket* like) {
    for (pocket* r = oo_impl_first(cls); r; r = oo_impl_next(r)) {
        if (oo_impl_target(r) != target || !oo_impl_member_is(r, like)) continue;
        // the target fixed again without Overridable is no longer replaced
        pocket* t = class_tree_node(target, like);
        pocket* ta = t && sn_class(t) == NC_FUNCTION ? function_attributes_of(t) : nullptr;
        if (!ta || !(pword(ta, FS_FLAGS) & MF_OVERRIDABLE)) return nullptr;
        return oo_impl_function_node(cls, r);
    }
    return nullptr;
}

bool is_field_definition(word v) {
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
}

}  // namespace

pocket* oo_override_of(pocket* cls, pocket* target, pocket* like) {
    for (pocket* c = cls; c && c != target; c = base_class_of(c))
        if (pocket* m = override_entry(c, target, like)) return m;
    return nullptr;
}

pocket* oo_defining_class(pocket* from, pocket* like) {
    for (pocket* c = from; c; c = base_class_of(c))
        if (pocket* m = class_tree_node(c, like))
            if (sn_class(m) == NC_FUNCTION || sn_class(m) == NC_OPERATOR) return c;
    return nullptr;
}

// The class whose code runs now: the owner of the innermost function's name.
pocket* running_function_class() {
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        if (frame_class_of(f) == FC_CONTEXT && (frame_kind(f) == CK_PENDENT || frame_kind(f) == CK_SUSPENDED)) {
            word fn = pword(f, CF_FUNCTION);
            if (!is_pocket_word(fn) || !is_function_record(as_pocket(fn))) return nullptr;
            pocket* node = function_value_node_hook ? function_value_node_hook(as_pocket(fn)) : nullptr;
            pocket* owner = node ? node_owner_space(node) : nullptr;
            return owner && (ns_flags(owner) & (NSF_CLASS | NSF_INTERFACE)) ? owner : nullptr;
        }
    }
    return nullptr;
}

// The member by the name of symbol along the chain of the current space's
// class: an Override of a more derived class wins over the running class's
// own member; with ⎕BASE's flag the search starts at the base of the class
// whose code runs.
static pocket* member_search_chain(pocket* symbol);

// A name of the code of a class: a member of the chain, else a name of the
// namespaces the class is defined in.
static pocket* member_search(pocket* symbol) {
    // a name the running code localised hides the members by that name
    if (symbol->flags & SN_LOCALISED) return nullptr;
    if (pocket* m = member_search_chain(symbol)) return m;
    // an assignment makes the name in the object itself
    if (assign_target_pending) return nullptr;
    pocket* cls = class_of_space(current_space());
    for (pocket* ns = cls ? space_parent(cls) : nullptr; ns; ns = space_parent(ns)) {
        word header = pword(ns, NS_TREE);
        if (!is_pocket_word(header)) break;
        unsigned type;
        uint64_t n = node_name_length(symbol, &type);
        pocket* m = symbol_lookup_in_tree(as_pocket(header), sn_name(symbol), n, type, true);
        if (m && sn_class(m) != NC_UNDEFINED) return m;
    }
    return nullptr;
}

static pocket* member_search_chain(pocket* symbol) {
    pocket* here = current_space();
    pocket* cls = class_of_space(here);
    if (!cls) return nullptr;
    if (oo_base_flag) {
        oo_base_flag = 0;
        pocket* from = running_function_class();
        if (!from) from = cls;
        pocket* b = base_class_of(from);
        if (!b) signal_error(ERR_VALUE, 0, 0, "oo_core", 388);
        for (pocket* c = b; c; c = base_class_of(c)) {
            // a public field at the base class's level of the instance
            pocket* t = is_instance_space(here) ? oo_level_tree(here, c) : nullptr;
            if (t && t != as_pocket(pword(here, NS_TREE)))
                if (pocket* m = oo_level_node(here, c, symbol, false))
                    if (sn_class(m) != NC_UNDEFINED && (m->flags & SN_PUBLIC)) return m;
            if (pocket* m = class_tree_node(c, symbol)) return m;
        }
        return nullptr;
    }
    bool instance = is_instance_space(here);
    // the running class matters only where a hit has base classes below it:
    // it is found once, when first needed (the walk of the frames costs)
    pocket* running = nullptr;
    bool running_known = !instance;
    // An instance's levels: the names of the levels below the one whose tree
    // is searched now are searched too, public ones only (a private name is
    // its own class's code's alone).
    word own_tree = instance ? pword(here, NS_TREE) : 0;
    word now = root_slot(RS_CURRENT_TREE);
    pocket* level = instance && oo_has_base_levels(here) ? oo_next_class_level(oo_first_level(here)) : nullptr;
    bool past = true;
    if (level)
        for (pocket* l = level; l; l = oo_next_class_level(oo_level_next(l)))
        if (pword(l, LV_TREE) == now) past = false;
    for (pocket* c = cls; c; c = base_class_of(c)) {
        if (level) {
            pocket* l = level;
            level = oo_next_class_level(oo_level_next(level));
            if (oo_level_class(l) != c) level = nullptr;
            word t = pword(l, LV_TREE);
            if (t == now) {
                past = true;
            } else if (past && t != own_tree && is_pocket_word(t)) {
                unsigned type;
                uint64_t n = node_name_length(symbol, &type);
                pocket* m = symbol_lookup_in_tree(as_pocket(t), sn_name(symbol), n, type, true);
                if (m && sn_class(m) != NC_UNDEFINED) {
                    if (m->flags & SN_PUBLIC) return m;
                    if (!running_known) running = running_function_class(), running_known = true;
                    if (running == c) return m;
                }
            }
        }
        pocket* m = class_tree_node(c, symbol);
        if (!m) continue;
        // an instance field that has no value in the instance
        if (instance && is_field_definition(sn_value(m))) return nullptr;
        // code of a base class reaches a derived member only when it
        // overrides the member that code itself would reach
        if (base_class_of(c)) {
            if (!running_known) running = running_function_class(), running_known = true;
            if (running && running != c && is_more_derived(c, running)) {
                if (!(m->flags & SN_OVERRIDE)) continue;
                pocket* d = oo_defining_class(running, symbol);
                if (!d || override_entry(c, d, symbol) != m) continue;
            }
        }
        return m;
    }
    return nullptr;
}

// A name read through a dotted chain from another space: members of an object
// are visible only when public; constructors and destructors never by name.
static pocket* cast_member(pocket* symbol, bool* through_interface);

static pocket* dotted_member_access(pocket* m, pocket* from, pocket* here);

static pocket* dotted_member(pocket* name, pocket* from, bool start) {
    pocket* here = current_space();
    // A member the object does not hold itself (a method, a shared field) is
    // found along the class chain without first making the object an empty
    // node by its name; that node would be made and dropped at every call.
    if (!oo_base_flag && !assign_target_pending && !(ns_flags(here) & NSF_CAST_VIEW) && is_oo_space(here)) {
        pocket* owner = sn_owner_ref(name);
        bool own = !owner || owner == here ||
                   (is_namespace_ref(owner) && pword(owner, REF_TARGET) == as_word(here)) ||
                   sn_class(name) == NC_SYSTEM || node_owner_space(name) == here;
        if (!own && !lookup_node_name(lookup_no_insert, name)) {
            if (pocket* m = member_search_chain(name)) return dotted_member_access(m, from, here);
        }
    }
    pocket* symbol = relookup_symbol(name);
    here = current_space();
    if (!is_oo_space(here)) return symbol;
    pocket* m = symbol;
    if (oo_cast_instance(here)) {
        // the view's instance becomes the current space and the search
        // starts at the class viewed as
        bool reached = false;
        m = cast_member(symbol, &reached);
        here = current_space();
        if (reached || (m->flags & SN_PUBLIC)) return m;
    } else if (oo_base_flag) {
        m = member_search_chain(symbol);
        // a property of the GUI class the chain is based on
        if (!m && oo_gui_member_exists(here, symbol)) m = symbol;
        if (!m) signal_error(ERR_VALUE, 0, 0, "oo_core", 417);
    } else if (sn_class(m) == NC_UNDEFINED) {
        // the names around a class are not its members, but the chain's first
        // name reaches them as a plain name does (the session's line too,
        // while code of the class is suspended); what else it may be the
        // name's evaluation finds
        pocket* found = start ? member_search(symbol) : member_search_chain(symbol);
        if (found) m = found;
        else if (!start && !assign_target_pending && !oo_gui_member_exists(here, symbol))
            signal_error(ERR_VALUE, 0, 0, "oo_core", 459);
    }
    return dotted_member_access(m, from, here);
}

// The access rules of a member reached from another space.
static pocket* dotted_member_access(pocket* m, pocket* from, pocket* here) {
    if ((m->flags & SN_PROPERTY_MARKS) == SN_NOT_BY_NAME && sn_class(m) == NC_FUNCTION)
        signal_error(ERR_SYNTAX, 0, 0, "oo_core", 157);
    if (from == here || sn_class(m) == NC_UNDEFINED || (m->flags & SN_PUBLIC)) return m;
    // code of the class itself reaches its private members through ⎕THIS and
    // through references to its own instances
    pocket* cls = class_of_space(here);
    pocket* running = running_function_class();
    bool inside = running && cls && (running == cls || is_more_derived(cls, running));
    if (!inside) signal_error(ERR_VALUE, 0, 0, "oo_core", 139);
    return m;
}

// An instance field read where no instance is current.
static void resolve_member_value(word* slot, int, int) {
    if (is_field_definition(*slot))
        signal_error(ERR_SYNTAX, 102, 0, "oo_core", 131, u"Cannot access instance field from within a class");
}

// ⎕BASE: the current space, with the member search after the dot starting at
// the base class of the class whose code runs.
static void quad_base() {
    pocket* cls = class_of_space(current_space());
    if (!cls) signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 146);
    pocket* from = running_function_class();
    if (!base_class_of(from ? from : cls)) signal_error(ERR_VALUE, 0, 0, "oo_core", 417);
    oo_base_flag = 1;
    release_register(Rslt);
    Rslt.pocket = as_word(add_ref(current_space()));
}

// ---- ⎕CLASS and ⎕INSTANCES ----
namespace {

bool implements(pocket* cls, pocket* iface) {
    word list = class_info_item(cls, CI_INTERFACES);
    uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    for (uint64_t i = 0; i < n; i++)
        if (static_cast<word*>(pocket_data(as_pocket(list)))[i] == as_word(iface)) return true;
    return false;
}

bool is_of_class(pocket* inst, pocket* cls) {
    for (pocket* c = class_of_space(inst); c; c = base_class_of(c))
        if (c == cls || implements(c, cls)) return true;
    return false;
}

pocket* space_argument(word v, int line) {
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & 1)) signal_error(ERR_DOMAIN, 0, 0, "oo_classes", line);
    return ns;
}

word* items(pocket* v) { return static_cast<word*>(pocket_data(v)); }

}  // namespace

void quad_instances() {
    pocket* cls = space_argument(Rarg.pocket, 118);
    // counted first, gathered after the one allocation, in heap order
    uint64_t n = 0;
    for (int pass = 0; pass < 2; pass++) {
        pocket* r = nullptr;
        if (pass == 1) {
            temps_node hc;
            temps_push(&hc, add_ref(cls));
            r = pocket_alloc(ET_NESTED, 1, n);
            if (!n) items(r)[0] = as_word(add_ref(shared_empty_numeric()));
            temps_pop(&hc);
            cls = as_pocket(hc.pocket);
            cls->ref_count--;
        }
        uint64_t k = 0;
        for (word* p = g_heap.start; *p; p = p + (int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p))) {
            if (int64_t(*p) >= 0) continue;
            pocket* q = reinterpret_cast<pocket*>(p);
            if (pocket_kind_of(q) != KIND_INTERP_RECORD || !is_namespace_pocket(q) || q->ref_count == 0) continue;
            uint64_t f = ns_flags(q);
            if ((f & 1) || !(f & NSF_INSTANCE) || (f & NSF_DESTRUCTOR_QUEUED) || !is_of_class(q, cls)) continue;
            if (pass == 1 && k < n) items(r)[k] = as_word(add_ref(q));
            k++;
        }
        if (pass == 0) n = k;
        else {
            release_register(Rarg);
            release_register(Rslt);
            Rslt.pocket = as_word(r);
        }
    }
}

void quad_class_monadic() {
    pocket* ns = space_argument(Rarg.pocket, 20);
    pocket* cls = class_of_space(ns);
    if (!cls) signal_error(ERR_NONCE, 0, 0, "oo_classes", 48);
    uint64_t n = 0;
    for (pocket* c = cls; c; c = base_class_of(c)) n++;
    temps_node hc, hr;
    temps_push(&hc, add_ref(cls));
    temps_push(&hr, pocket_alloc(ET_NESTED, 1, n));
    uint64_t k = 0;
    for (pocket* c = as_pocket(hc.pocket); c; c = base_class_of(c), k++) {
        word list = class_info_item(c, CI_INTERFACES);
        uint64_t m = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        temps_node hx;
        temps_push(&hx, add_ref(c));
        pocket* e = pocket_alloc(ET_NESTED, 1, m + 1);
        c = as_pocket(hx.pocket);
        temps_pop(&hx);
        c->ref_count--;
        items(e)[0] = as_word(add_ref(c));
        list = class_info_item(c, CI_INTERFACES);
        for (uint64_t i = 0; i < m; i++) items(e)[i + 1] = as_word(add_ref(as_pocket(items(as_pocket(list))[i])));
        items(as_pocket(hr.pocket))[k] = as_word(e);
    }
    temps_pop(&hr);
    temps_pop(&hc);
    release_word(hc.pocket);
    release_register(Rarg);
    release_register(Rslt);
    Rslt.pocket = hr.pocket;
}

// A cast: the instance seen as one of its classes or interfaces, a view of
// its own that shares the instance's fields and reaches the members of the
// class or interface viewed as (cast_member).
void quad_class_dyadic() {
    pocket* inst = space_argument(Rarg.pocket, 20);
    pocket* as = space_argument(Larg.pocket, 32);
    if (!(ns_flags(inst) & NSF_INSTANCE)) signal_error(ERR_DOMAIN, 0, 0, "oo_cast", 31);
    if (!(ns_flags(as) & (NSF_CLASS | NSF_INTERFACE))) signal_error(ERR_DOMAIN, 0, 0, "oo_cast", 32);
    // a view cast again casts its instance
    if (pocket* viewed = oo_cast_instance(inst)) inst = viewed;
    if (!is_of_class(inst, as)) signal_error(ERR_DOMAIN, 0, 0, "oo_cast", 44);
    temps_node hi, ha;
    temps_push(&hi, add_ref(inst));
    temps_push(&ha, add_ref(as));
    release_register(Larg);
    release_register(Rarg);
    if (class_of_space(inst) == as) {
        // the instance's own class: the instance itself
        temps_pop(&ha);
        release_word(ha.pocket);
        temps_pop(&hi);
        release_register(Rslt);
        Rslt.pocket = hi.pocket;
        return;
    }
    pocket* view = new_namespace(nullptr);
    temps_node hv;
    temps_push(&hv, view);
    ns_flags(view) |= NSF_INSTANCE | NSF_CAST_VIEW;
    // shown as an instance of the class viewed as
    store_counted(&pword(view, NS_NAME), pword(as_pocket(ha.pocket), NS_NAME));
    pocket* ci = pocket_alloc(ET_NESTED, 1, CI_ITEMS);
    pocket* src = class_info_of(as_pocket(hi.pocket));
    uint64_t n = src ? pocket_element_count(src) : 0;
    for (uint64_t i = 0; i < n && i < CI_ITEMS; i++) {
        word w = items(src)[i];
        if (i == CI_CAST) continue;
        if (is_pocket_word(w)) add_ref(as_pocket(w));
        items(ci)[i] = w;
    }
    store_counted(&pword(as_pocket(hv.pocket), NS_CLASS), as_word(ci));
    ci->ref_count--;
    pocket* rec = oo_cast_record_new(ha.pocket, hi.pocket);
    items(as_pocket(pword(as_pocket(hv.pocket), NS_CLASS)))[CI_CAST] = as_word(rec);
    temps_pop(&hv);
    temps_pop(&ha);
    release_word(ha.pocket);
    temps_pop(&hi);
    release_word(hi.pocket);
    release_register(Rslt);
    Rslt.pocket = hv.pocket;
}

static int install_hooks() {
    oo_member_search_hook = member_search;
    oo_dotted_member_hook = dotted_member;
    resolve_placeholder_hook = resolve_member_value;
    niladic_services[NL_BASE] = quad_base;
    return 0;
}
static int hooks_installed = install_hooks();

// ---- properties and triggered fields: assignments call a function ----
bool same_name(pocket* text, pocket* node) {
    unsigned type;
    uint64_t n = node_name_length(node, &type);
    if (pocket_element_count(text) != n) return false;
    for (uint64_t i = 0; i < n; i++) {
        uint32_t a = type == ET_WCHAR16 ? sn_name(node)[i] : reinterpret_cast<const uint8_t*>(sn_name(node))[i];
        unsigned t = pocket_type(text);
        uint32_t b = t == ET_WCHAR32 ? static_cast<uint32_t*>(pocket_data(text))[i]
                     : t == ET_WCHAR16 ? static_cast<uint16_t*>(pocket_data(text))[i]
                                       : static_cast<uint8_t*>(pocket_data(text))[i];
        if (a != b) return false;
    }
    return true;
}

// The public name at the level of the class viewed as, or of a class below
// it, that the instance keeps in a tree of its own; nullptr when none.
static pocket* cast_level_member(pocket* inst, pocket* as, pocket* symbol) {
    for (pocket* c = as; c; c = base_class_of(c)) {
        pocket* t = oo_level_tree(inst, c);
        if (!t || as_word(t) == pword(inst, NS_TREE)) continue;
        pocket* m = oo_level_node(inst, c, symbol, false);
        if (m && sn_class(m) != NC_UNDEFINED && (m->flags & SN_PUBLIC)) return m;
    }
    return nullptr;
}

// A name through a cast view. Seen as an interface, the instance shows the
// interface's members only, each reaching the function that implements it;
// seen as a base class, it shows that class's members, an Override of a
// more derived class still winning.
static pocket* cast_member(pocket* symbol, bool* through_interface) {
    // the view may be a temporary that only the current space holds: it and
    // the name node of its tree live until the name is found in the instance
    temps_node hv, ha;
    temps_push(&hv, add_ref(current_space()));
    temps_push(&ha, add_ref(oo_cast_class(current_space())));
    set_current_space(as_word(oo_cast_instance(current_space())));
    // the name in the instance's own tree (the lookup may move the heap)
    if (pocket* again = lookup_node_name(new_symbol_node, symbol)) symbol = again;
    pocket* as = as_pocket(ha.pocket);
    pocket* cls = class_of_space(current_space());
    pocket* m = nullptr;
    if (ns_flags(as) & NSF_INTERFACE) {
        m = oo_implementing_member(cls, as, symbol);
        if (!m) m = oo_implementing_property(current_space(), as, symbol);
        if (!m && !class_tree_node(as, symbol)) signal_error(ERR_VALUE, 0, 0, "oo_core", 459);
        // the function is reached as the interface's member, whatever its own access
        if (m) *through_interface = true;
    } else if (pocket* f = cast_level_member(current_space(), as, symbol)) {
        // a field of the class viewed as, or of one below it, at its level
        m = f;
    } else if (sn_class(symbol) == NC_UNDEFINED) {
        pocket* at = as;
        for (; at && !m; at = m ? at : base_class_of(at)) m = class_tree_node(at, symbol);
        if (!m) signal_error(ERR_VALUE, 0, 0, "oo_core", 459);
        // the most derived override of the member found
        if (sn_class(m) == NC_FUNCTION || sn_class(m) == NC_OPERATOR)
            if (pocket* o = oo_override_of(cls, at, symbol)) m = o;
        if (is_field_definition(sn_value(m))) m = symbol;
    }
    temps_pop(&ha);
    release_word(ha.pocket);
    temps_pop(&hv);
    release_word(hv.pocket);
    if (m) return m;
    // the instance's own member of the same name
    if (sn_class(symbol) != NC_UNDEFINED) return symbol;
    m = member_search_chain(symbol);
    if (!m) signal_error(ERR_VALUE, 0, 0, "oo_core", 459);
    return m;
}

pocket* oo_implementing_member(pocket* cls, pocket* iface, pocket* like) {
    for (pocket* c = cls; c; c = base_class_of(c))
        for (pocket* r = oo_impl_first(c); r; r = oo_impl_next(r))
            if (oo_impl_target(r) == iface && oo_impl_member_is(r, like)) {
                pocket* m = oo_impl_function_node(c, r);
                return m && sn_class(m) != NC_UNDEFINED ? m : nullptr;
            }
    return nullptr;
}

namespace {
pocket* property_impl_record(pocket* cls, pocket* iface, pocket* like, pocket** at) {
    for (pocket* c = cls; c; c = base_class_of(c))
        for (pocket* r = oo_impl_first(c); r; r = oo_impl_next(r))
            if (oo_impl_target(r) == iface && oo_impl_member_is(r, like) && oo_impl_property_name(r)) {
                *at = c;
                return r;
            }
    return nullptr;
}
}  // namespace

bool oo_implements_by_property(pocket* cls, pocket* iface, pocket* like) {
    pocket* at = nullptr;
    return property_impl_record(cls, iface, like, &at) != nullptr;
}

pocket* oo_implementing_property(pocket* inst, pocket* iface, pocket* like) {
    pocket* c = nullptr;
    pocket* r = property_impl_record(class_of_space(inst), iface, like, &c);
    if (!r) return nullptr;
    pocket* text = oo_impl_property_name(r);
    pocket* level = oo_level_tree(inst, c);
    if (!level && is_pocket_word(pword(inst, NS_TREE))) level = as_pocket(pword(inst, NS_TREE));
    pocket* trees[2] = {level, is_pocket_word(pword(c, NS_TREE)) ? as_pocket(pword(c, NS_TREE)) : nullptr};
    for (pocket* t : trees) {
        if (!t) continue;
        pocket* m = symbol_lookup_in_tree(t, pocket_data(text), pocket_element_count(text), pocket_type(text), true);
        if (m && sn_class(m) != NC_UNDEFINED) return m;
    }
    return nullptr;
}

word oo_property_entry_item(pocket* node, unsigned item) {
    // from the class at whose level the node lives: a base's property is its own
    for (pocket* c = oo_node_level_class(node); c; c = base_class_of(c)) {
        word list = class_info_item(c, CI_PROPERTIES);
        uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
        for (uint64_t i = 0; i < n; i++) {
            pocket* e = as_pocket(items(as_pocket(list))[i]);
            if (same_name(as_pocket(items(e)[0]), node))
                return pocket_element_count(e) > item ? items(e)[item] : 0;
        }
    }
    return 0;
}

word oo_assignment_function(pocket* node) { return oo_property_entry_item(node, 2); }

// An assignment to a property: the class's function runs in its place (⍺ the
// object, ⍵ the value) and its shy result is the assignment's. A field with
// triggers is assigned as it is, its trigger function queued.
void oo_assign_member(pocket* node) {
    word fn = oo_assignment_function(node);
    bool trigger = is_triggered_field(node);
    bool bracket = false;
    if (oo_bracket_assign_pending) {
        // an assignment through brackets: the bracket setter hears the items
        oo_bracket_assign_pending = 0;
        word bset = oo_property_entry_item(node, 5);
        word stash = oo_take_bracket_stash(node_owner_space(node));
        if (is_pocket_word(stash)) {
            temps_node hs, hn;
            temps_push(&hs, as_pocket(stash));
            temps_push(&hn, add_ref(node));
            pocket* args = pocket_alloc(ET_NESTED, 1, 4);
            for (int i = 0; i < 3; i++) items(args)[i] = as_word(add_ref(as_pocket(items(as_pocket(hs.pocket))[i])));
            items(args)[3] = Rarg.pocket;  // the register's count moves in
            Rarg.pocket = as_word(args);
            Rarg.accessor = 0;
            temps_pop(&hn);
            node = as_pocket(hn.pocket);
            node->ref_count--;
            temps_pop(&hs);
            release_word(hs.pocket);
            fn = oo_property_entry_item(node, 5);
            bracket = true;
        } else if (is_pocket_word(bset)) {
            signal_error(ERR_SYNTAX, 0, 0, "oo_props", 523);
        }
    }
    if (!is_pocket_word(fn)) {
        if (!trigger) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 310);
        return;  // a field without its trigger's caller is assigned as it is
    }
    if (trigger && (node->flags & SN_READONLY)) signal_error(ERR_SYNTAX, 0, 0, "oo_core", 720);
    if (trigger) {
        // the field is assigned as usual; its trigger hears the old and the
        // new value once the statement is done
        word old = sn_value(node);
        oo_queue_trigger(fn, node, is_pocket_word(old) && !is_field_definition(old) ? old : 0, Rarg.pocket);
        return;
    }
    temps_node hf, hn;
    temps_push(&hf, add_ref(as_pocket(fn)));
    temps_push(&hn, add_ref(node));
    if (bracket) oo_enter_object_of(as_pocket(hn.pocket));
    node = as_pocket(hn.pocket);
    pocket* owner = node_owner_space(node);
    // the name node's register count goes without a release
    node->ref_count--;
    Larg.pocket = 0;
    Larg.accessor = 0;
    Larg.pocket = as_word(add_ref(owner));
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&hf);
    release_slot(&PFUNCTION);
    PFUNCTION = hf.pocket;
    apply_function(1);
}

// ---- re-fixing a class ----
// The new class takes the old one's place everywhere (names, instances,
// derived classes); instances keep their field values and get the fields the
// new class adds, with their initial values.
void (*oo_replace_step_hook)() = nullptr;

namespace {

struct repoint_state {
    pocket* old_class;
    pocket* new_class;
    pocket* old_ref;
    uint64_t moved;
    word* keep;   // the replacement's own hold of the old class
};

void repoint_slot(word* slot, void* user) {
    repoint_state* s = static_cast<repoint_state*>(user);
    if (*slot != as_word(s->old_class) || slot == s->keep) return;
    // the old class's own record and its reference keep what they hold
    word* a = reinterpret_cast<word*>(s->old_class);
    if (slot >= a && slot < a + pocket_block_words(s->old_class)) return;
    if (s->old_ref) {
        word* r = reinterpret_cast<word*>(s->old_ref);
        if (slot >= r && slot < r + pocket_block_words(s->old_ref)) return;
    }
    *slot = as_word(s->new_class);
    s->moved++;
}

// A level that names the old class names the new one; the old class's own
// levels are set aside (another tag) and keep theirs.
struct level_repoint {
    word old_ref;
    word new_ref;
    uint64_t moved;
};

void repoint_level(pocket* p, void* user) {
    level_repoint* s = static_cast<level_repoint*>(user);
    if (pocket_kind_of(p) != KIND_INTERP_RECORD || (p->flags & 0xFFFF) != OO_LEVEL_TAG) return;
    if (pword(p, LV_CLASS) != s->old_ref) return;
    pword(p, LV_CLASS) = s->new_ref;
    s->moved++;
}

bool is_field_node_of(pocket* cls, pocket* node) {
    pocket* header = as_pocket(pword(cls, NS_TREE));
    uint64_t len = 0;
    if (node->flags & SN_WIDE) {
        while (sn_name(node)[len]) len++;
    } else {
        while (reinterpret_cast<const uint8_t*>(sn_name(node))[len]) len++;
    }
    pocket* def = symbol_lookup_in_tree(header, sn_name(node), len, (node->flags & SN_WIDE) ? ET_WCHAR16 : ET_WCHAR8,
                                        true);
    return def && is_field_definition(sn_value(def));
}

// The tree of the class's level in the instance (its own tree when the
// level keeps none).
pocket* instance_level_tree(pocket* inst, pocket* cls) {
    pocket* t = oo_level_tree(inst, cls);
    return t ? t : as_pocket(pword(inst, NS_TREE));
}

// Whether the class has an instance property by the node's name.
bool has_instance_property(pocket* cls, pocket* node) {
    word list = class_info_item(cls, CI_PROPERTIES);
    uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    for (uint64_t i = 0; i < n; i++) {
        pocket* e = as_pocket(items(as_pocket(list))[i]);
        if (!same_name(as_pocket(items(e)[0]), node)) continue;
        return !(oo_first_int(items(e)[3]) & (MF_SHARED | MF_TRIGGER)) && is_pocket_word(items(e)[1]);
    }
    return false;
}

}  // namespace

void oo_put_instance_properties(word* instance_hold, word* tree_hold, word props);

void oo_replace_class(pocket* old_class, pocket* new_class) {
    temps_node ho, hn;
    temps_push(&ho, add_ref(old_class));
    temps_push(&hn, add_ref(new_class));
    oo_set_levels_aside(&ho);
    // no allocation runs during the walks: the pointers stay put
    old_class = as_pocket(ho.pocket);
    new_class = as_pocket(hn.pocket);
    repoint_state s{old_class, new_class, nullptr, 0, &ho.pocket};
    word r = pword(old_class, NS_OWN_REF);
    if (is_pocket_word(r)) s.old_ref = as_pocket(r);
    for_each_reference(repoint_slot, &s);
    new_class->ref_count += s.moved;
    old_class->ref_count -= s.moved;
    if (s.old_ref && is_pocket_word(pword(new_class, NS_OWN_REF))) {
        level_repoint l{r, pword(new_class, NS_OWN_REF), 0};
        heap_for_each_pocket(repoint_level, &l);
        as_pocket(l.new_ref)->ref_count += l.moved;
        as_pocket(l.old_ref)->ref_count -= l.moved;
    }
    // instances take the fields the new class adds
    uint64_t n = 0;
    for (word* p = g_heap.start; *p; p += (int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p))) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        if (pocket_kind_of(q) == KIND_INTERP_RECORD && is_namespace_pocket(q) && (ns_flags(q) & NSF_INSTANCE) &&
            q->ref_count && is_of_class(q, as_pocket(hn.pocket)))
            n++;
    }
    if (n) {
        temps_node hl;
        temps_push(&hl, pocket_alloc(ET_NESTED, 1, n));
        uint64_t k = 0;
        for (word* p = g_heap.start; *p; p += (int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p))) {
            if (int64_t(*p) >= 0) continue;
            pocket* q = reinterpret_cast<pocket*>(p);
            if (pocket_kind_of(q) == KIND_INTERP_RECORD && is_namespace_pocket(q) && (ns_flags(q) & NSF_INSTANCE) &&
                q->ref_count && is_of_class(q, as_pocket(hn.pocket)) && k < n)
                items(as_pocket(hl.pocket))[k++] = as_word(add_ref(q));
        }
        push_space_frame();
        for (uint64_t i = 0; i < k; i++) {
            if (oo_replace_step_hook) oo_replace_step_hook();
            set_current_space(items(as_pocket(hl.pocket))[i]);
            // its levels follow the new hierarchy, each keeping its tree
            {
                temps_node hi;
                temps_push(&hi, add_ref(as_pocket(items(as_pocket(hl.pocket))[i])));
                oo_build_instance_levels(&hi.pocket);
                temps_pop(&hi);
                release_word(hi.pocket);
            }
            // a property of the old class that the new one lacks, or has
            // no longer as an instance property, goes before the fields come
            word old_props = class_info_item(as_pocket(ho.pocket), CI_PROPERTIES);
            uint64_t nop = is_pocket_word(old_props) ? pocket_element_count(as_pocket(old_props)) : 0;
            for (uint64_t j = 0; j < nop; j++) {
                old_props = class_info_item(as_pocket(ho.pocket), CI_PROPERTIES);
                pocket* text = as_pocket(items(as_pocket(old_props))[j]);
                text = as_pocket(items(text)[0]);
                pocket* tree = instance_level_tree(current_space(), as_pocket(hn.pocket));
                pocket* node = symbol_lookup_in_tree(tree, pocket_data(text), pocket_element_count(text),
                                                     pocket_type(text), true);
                if (node && sn_class(node) == NC_FUNCTION && is_property_node(node) &&
                    !has_instance_property(as_pocket(hn.pocket), node))
                    symbol_expunge(node);
            }
            for (int depth = 0;; depth++) {
                pocket* c = as_pocket(hn.pocket);
                for (int d = 0; c && d < depth; d++) c = base_class_of(c);
                if (!c) break;
                temps_node hf;
                temps_push(&hf, oo_field_definitions(c));
                uint64_t m = pocket_element_count(as_pocket(hf.pocket));
                for (uint64_t j = 0; j < m; j++) {
                    pocket* def = as_pocket(items(as_pocket(hf.pocket))[j]);
                    c = as_pocket(hn.pocket);
                    for (int d = 0; c && d < depth; d++) c = base_class_of(c);
                    pocket* node = oo_level_node(current_space(), c, def, true);
                    def = as_pocket(items(as_pocket(hf.pocket))[j]);
                    pocket* ph = as_pocket(sn_value(def));
                    int64_t flags = int64_t(pword(ph, FD_FLAGS));
                    if (sn_class(node) == NC_UNDEFINED && !is_pocket_word(sn_value(node))) {
                        word v = pword(ph, FD_VALUE);
                        if (is_pocket_word(v)) {
                            store_counted(&sn_value(node), v);
                            sn_set_class(node, is_space_value(v) ? NC_NAMESPACE : NC_VARIABLE);
                        }
                    }
                    node->flags &= ~(SN_PUBLIC | SN_READONLY | SN_NOT_BY_NAME);
                    if (flags & MF_PUBLIC) node->flags |= SN_PUBLIC;
                    if (flags & MF_READONLY) node->flags |= SN_READONLY;
                    // the triggers the new class has for the field, and only those
                    c = as_pocket(hn.pocket);
                    for (int d = 0; c && d < depth; d++) c = base_class_of(c);
                    if ((def->flags & SN_NOT_BY_NAME) && is_pocket_word(class_info_item(c, CI_PROPERTIES)))
                        node->flags |= SN_NOT_BY_NAME;
                }
                temps_pop(&hf);
                release_word(hf.pocket);
            }
            // a field of the old class that no class of the new chain has goes
            temps_node hg;
            temps_push(&hg, oo_field_definitions(as_pocket(ho.pocket)));
            uint64_t g = pocket_element_count(as_pocket(hg.pocket));
            for (uint64_t j = 0; j < g; j++) {
                // the old class's fields lived at the level the new class took
                pocket* node = oo_level_node(current_space(), as_pocket(hn.pocket),
                                             as_pocket(items(as_pocket(hg.pocket))[j]), false);
                if (!node || sn_class(node) == NC_UNDEFINED) continue;
                if (!is_field_node_of(as_pocket(hn.pocket), node)) symbol_expunge(node);
            }
            temps_pop(&hg);
            release_word(hg.pocket);
            // the instance's property nodes hold the new class's getters
            for (int depth = 0;; depth++) {
                pocket* c = as_pocket(hn.pocket);
                for (int d = 0; c && d < depth; d++) c = base_class_of(c);
                if (!c) break;
                temps_node hi, ht;
                temps_push(&hi, add_ref(current_space()));
                temps_push(&ht, add_ref(instance_level_tree(current_space(), c)));
                c = as_pocket(hn.pocket);
                for (int d = 0; c && d < depth; d++) c = base_class_of(c);
                oo_put_instance_properties(&hi.pocket, &ht.pocket, class_info_item(c, CI_PROPERTIES));
                temps_pop(&ht);
                release_word(ht.pocket);
                temps_pop(&hi);
                release_word(hi.pocket);
            }
        }
        pop_space_frame();
        temps_pop(&hl);
        release_word(hl.pocket);
    }
    oo_restore_levels();
    temps_pop(&hn);
    release_word(hn.pocket);
    temps_pop(&ho);
    release_word(ho.pocket);
}
