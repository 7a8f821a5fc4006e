// ⎕NEW: an instance gets its fields, then its constructors run through the
// machine, the base class's first; and the destructors that run when the
// last reference to an instance goes.
#include <cstdlib>
#include <cstring>
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "oo.h"
#include "op.h"
#include "si.h"
#include "heap.h"
#include "root.h"
#include "syscmd.h"
#include "structural.h"
#include "traverse.h"
#include "arrutil.h"
#include "nspath.h"
#include "text.h"
#include "treestamp.h"
#include "destructor_hold.h"
#include "net_names.h"

void oo_markers_replaced(word* slot, temps_node* instance);
void oo_instantiate_markers();
bool oo_quick_constructor(word fn, word instance);
pocket* new_namespace_in(temps_node* parent);
bool oo_release_plain_instance(pocket* ns);
bool oo_make_sole_level(word* instance_hold, word* class_hold);

namespace {

word* items_of(word v) { return static_cast<word*>(pocket_data(as_pocket(v))); }

// The construction frame: the instance, the classes from the most derived
// down, the constructor chosen for each and its argument.
// NW_OWNER: the space ⎕NEW ran in, whose object owns a GUI-based instance's;
// NW_NAME: ⎕WC's (holder name) when the instance goes under a name.
enum { NW_INSTANCE = 1, NW_CLASSES, NW_CTORS, NW_ARGS, NW_RESULT, NW_OWNER, NW_NAME, NW_REFS = NW_NAME };
enum { NWP_PHASE, NWP_INDEX, NWP_COUNT, NWP_RESULT_EXPECTED, NWP_PLAIN };
enum { PHASE_CHOOSE = 0, PHASE_BASE_ARGUMENT = 1, PHASE_RUN = 2 };

pocket* new_frame() { return operator_frame_top(OO_CONSTRUCT_KIND); }

bool is_field_definition_node(pocket* n) {
    word v = sn_value(n);
    return is_pocket_word(v) && pocket_kind_of(as_pocket(v)) == KIND_PLACEHOLDER &&
           placeholder_subtype(as_pocket(v)) == PH_FIELD_DEF;
}

// The strand count of a constructor's header: -1 niladic, 0 a plain
// argument, n for a strand of n names.
int64_t constructor_arity(word fn) {
    pocket* f = as_pocket(fn);
    if (!is_function_record(f)) return 0;
    uint32_t h = record_header_flags(f);
    if (!(h & HF_RIGHT)) return -1;
    return 0;
}

// Where a search of a tree missed the name: the node a new one hangs from.
pocket* miss_parent = nullptr;
int miss_direction = 0;

pocket* note_miss(pocket* parent, int direction, word, const void*, uint64_t, unsigned) {
    miss_parent = parent;
    miss_direction = direction;
    return nullptr;
}

// The node of the name in the tree (*tree_hold), made there when
// missing and then owned by the instance, as if made with the instance
// current. The tree is the current one only for the search, which neither
// allocates nor fails: the caller's space and tree are never left changed.
pocket* instance_node(word* tree_hold, word* instance_hold, const void* text, uint64_t length, unsigned type,
                      word context) {
    word saved = root_slot(RS_CURRENT_TREE);
    root_slot(RS_CURRENT_TREE) = *tree_hold;
    miss_parent = nullptr;
    pocket* n = symbol_lookup(text, length, type, note_miss, context);
    root_slot(RS_CURRENT_TREE) = saved;
    if (n || !miss_parent) return n;
    n = new_symbol_node(miss_parent, miss_direction, context, text, length, type);
    last_found_node = n;
    word ref = pword(as_pocket(*instance_hold), NS_OWN_REF);
    if ((n->flags & SN_HAS_OWNER) && pword(n, SN_OWNER) != ref) store_counted(&pword(n, SN_OWNER), ref);
    return n;
}

// The field nodes the last instance got, by their definitions in the class,
// good while the heap and every tree stand as they stood when it was made:
// the quick constructor finds its nodes here instead of searching.
constexpr unsigned MADE_FIELDS_MAX = 8;   // tuned: fields remembered per instance
struct made_fields {
    word instance = 0;
    uint64_t epoch = 0, stamp = 0;
    bool sealed = false;
    unsigned count = 0;
    pocket* def[MADE_FIELDS_MAX];
    pocket* node[MADE_FIELDS_MAX];
} made;

void note_made_field(word instance, pocket* def, pocket* node) {
    // a move of the heap makes the nodes noted before it stale
    if (made.instance != instance || made.epoch != g_code_epoch) {
        made.instance = instance;
        made.epoch = g_code_epoch;
        made.count = 0;
    }
    if (made.count < MADE_FIELDS_MAX) {
        made.def[made.count] = def;
        made.node[made.count++] = node;
    }
}

// The instance is complete: from here any change to a tree or the heap
// makes the notes stale.
void seal_made_fields(word instance) {
    made.sealed = made.instance == instance && made.epoch == g_code_epoch;
    made.stamp = g_tree_stamp;
}

}  // namespace

// The instance properties of a class's list (props) as nodes of the tree at
// *tree_hold, each holding its getter: for a new instance, and again for one
// whose class is fixed anew, whose nodes then take the new getters.
void oo_put_instance_properties(word* instance_hold, word* tree_hold, word props) {
    uint64_t np = is_pocket_word(props) ? pocket_element_count(as_pocket(props)) : 0;
    temps_node hp;
    temps_push(&hp, np ? add_ref(as_pocket(props)) : nullptr);
    for (uint64_t i = 0; i < np; i++) {
        pocket* e = as_pocket(items_of(hp.pocket)[i]);
        int64_t flags = oo_first_int(items_of(as_word(e))[3]);
        if ((flags & (MF_SHARED | MF_TRIGGER)) || !is_pocket_word(items_of(as_word(e))[1])) continue;
        pocket* text = as_pocket(items_of(as_word(e))[0]);
        pocket* node = instance_node(tree_hold, instance_hold, pocket_data(text), pocket_element_count(text),
                                     pocket_type(text), as_word(text));
        e = as_pocket(items_of(hp.pocket)[i]);
        store_counted(&sn_value(node), items_of(as_word(e))[1]);
        sn_set_class(node, NC_FUNCTION);
        node->flags &= ~(SN_PUBLIC | SN_SHARED);
        if (flags & MF_PUBLIC) node->flags |= SN_PUBLIC;
        node->flags |= SN_PROPERTY_MARKS;
    }
    temps_pop(&hp);
    release_word(hp.pocket);
}

namespace {

// Makes the instance of the class, with the fields of its chain. The
// instance is never made current.
pocket* make_instance(word cls_word) {
    made.instance = 0;
    made.sealed = false;
    temps_node hc;
    temps_push(&hc, add_ref(as_pocket(cls_word)));
    pocket* cls = as_pocket(hc.pocket);
    pocket* parent = space_parent(cls);
    pocket* ns;
    if (parent) {
        // made in the class's parent, which need not be made current for it
        temps_node hp;
        temps_push(&hp, add_ref(parent));
        ns = new_namespace_in(&hp);
        temps_pop(&hp);
        release_word(hp.pocket);
    } else {
        ns = new_namespace(nullptr);
    }
    temps_node hi;
    temps_push(&hi, ns);
    cls = as_pocket(hc.pocket);
    // a destructor anywhere down the base chain runs when the instance goes
    uint64_t needs = 0;
    int depth = 0;
    for (pocket* c = cls; c && depth < 256; c = base_class_of(c), depth++) needs |= ns_flags(c) & NSF_NEEDS_DESTRUCTOR;
    ns_flags(ns) |= NSF_INSTANCE | needs;
    // the instance is shown by its class's name
    store_counted(&pword(ns, NS_NAME), pword(cls, NS_NAME));
    // it runs under its class's system variables (a ⎕IO←0 in the script),
    // not those of where ⎕NEW was called
    store_counted(&pword(as_pocket(hi.pocket), NS_SYSVARS), pword(as_pocket(hc.pocket), NS_SYSVARS));
    // a class without base or interfaces: one level, the instance's own tree
    bool sole = oo_make_sole_level(&hi.pocket, &hc.pocket);
    if (!sole) {
        class_info_store(&hi.pocket, CI_CLASS, hc.pocket);
        oo_build_instance_levels(&hi.pocket);
    }
    // fields and properties, each class's in the tree of its own level
    int n = 0;
    for (pocket* c = as_pocket(hc.pocket); c && n < 256; c = base_class_of(c)) n++;
    for (int k = n; k-- > 0;) {
        // chain pointers are re-read from the class each round: allocation moves them
        pocket* c = as_pocket(hc.pocket);
        for (int j = 0; j < k; j++) c = base_class_of(c);
        pocket* tree = sole ? nullptr : oo_level_tree(as_pocket(hi.pocket), c);
        temps_node ht;
        temps_push(&ht, add_ref(tree ? tree : as_pocket(pword(as_pocket(hi.pocket), NS_TREE))));
        // the class's field definitions in its tree's order: the node the walk
        // stands on is held, so that it goes on after the heap moves
        temps_node hl;
        temps_push(&hl, nullptr);
        for (;;) {
            c = as_pocket(hc.pocket);
            for (int j = 0; j < k; j++) c = base_class_of(c);
            pocket* header = as_pocket(pword(c, NS_TREE));
            pocket* at = symtree_next_in(header, is_pocket_word(hl.pocket) ? as_pocket(hl.pocket) : nullptr);
            while (at && !is_field_definition_node(at)) at = symtree_next_in(header, at);
            if (!at) break;
            store_counted(&hl.pocket, as_word(at));
            const char16_t* name = sn_name(at);
            uint64_t len = 0;
            while (name[len]) len++;
            pocket* node = instance_node(&ht.pocket, &hi.pocket, name, len, ET_WCHAR16, as_word(at));
            pocket* def = as_pocket(hl.pocket);
            if (sole) note_made_field(hi.pocket, def, node);
            pocket* ph = as_pocket(sn_value(def));
            int64_t flags = int64_t(pword(ph, FD_FLAGS));
            node->flags &= ~(SN_PUBLIC | SN_SHARED | SN_READONLY);
            if (flags & MF_PUBLIC) node->flags |= SN_PUBLIC;
            if (flags & MF_READONLY) node->flags |= SN_READONLY;
            word v = pword(ph, FD_VALUE);
            if (is_pocket_word(v)) {
                store_counted(&sn_value(node), v);
                sn_set_class(node, is_space_value(v) ? NC_NAMESPACE : NC_VARIABLE);
            }
            // a field with triggers: its class's node carries the mark
            if (def->flags & SN_NOT_BY_NAME) {
                c = as_pocket(hc.pocket);
                for (int j = 0; j < k; j++) c = base_class_of(c);
                if (is_pocket_word(class_info_item(c, CI_PROPERTIES))) node->flags |= SN_NOT_BY_NAME;
            }
        }
        temps_pop(&hl);
        release_word(hl.pocket);
        // the class's instance properties
        c = as_pocket(hc.pocket);
        for (int j = 0; j < k; j++) c = base_class_of(c);
        oo_put_instance_properties(&hi.pocket, &ht.pocket, class_info_item(c, CI_PROPERTIES));
        temps_pop(&ht);
        release_word(ht.pocket);
    }
    seal_made_fields(hi.pocket);
    temps_pop(&hi);
    temps_pop(&hc);
    release_word(hc.pocket);
    return as_pocket(hi.pocket);
}

// The constructor of the class that takes the argument (0: none), or 0.
word choose_constructor(pocket* cls, word arg, bool* has_any) {
    word list = class_info_item(cls, CI_CONSTRUCTORS);
    uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    *has_any = n != 0;
    word plain = 0;
    for (uint64_t i = 0; i < n; i++) {
        list = class_info_item(cls, CI_CONSTRUCTORS);
        word pair = items_of(list)[i];
        word fn = items_of(pair)[0];
        int64_t arity = pocket_element_count(as_pocket(pair)) > 2 ? oo_first_int(items_of(pair)[2])
                                                                   : constructor_arity(fn);
        if (!is_pocket_word(arg)) {
            if (arity < 0) return pair;
            continue;
        }
        if (arity > 0) {
            pocket* a = as_pocket(arg);
            if (pocket_is_array(a) && pocket_rank(a) == 1 && int64_t(pocket_element_count(a)) == arity) return pair;
        } else if (arity == 0 && !plain) {
            plain = pair;
        }
    }
    return plain;
}

void call_in_instance(word fn, word arg, bool wants_result) {
    pocket* f = new_frame();
    // a prototype's instance is made inside a primitive, whose C frames the
    // call leaves for good: their temporaries go, as on an error
    if (is_pocket_word(of_ref(f, NW_RESULT))) {
        temps_release_above(g_temps_base_mark);
        f = new_frame();
    }
    set_current_space(of_ref(f, NW_INSTANCE));
    release_register(Larg);
    release_register(Rarg);
    if (is_pocket_word(arg)) Rarg.pocket = as_word(add_ref(as_pocket(arg)));
    release_slot(&PFUNCTION);
    PFUNCTION = as_word(add_ref(as_pocket(fn)));
    result_expected = wants_result;
    apply_function(1);
}

void finish_construction() {
    pocket* f = new_frame();
    temps_node hi, result;
    temps_push(&hi, add_ref(as_pocket(of_ref(f, NW_INSTANCE))));
    // construction is complete: the destructor may run from now on
    ns_flags(as_pocket(hi.pocket)) &= ~NSF_DESTRUCTOR_QUEUED;
    f = new_frame();
    temps_push(&result, nullptr);
    result.pocket = of_ref(f, NW_RESULT);  // the count moves out
    of_ref(f, NW_RESULT) = 0;
    temps_node named;
    temps_push(&named, nullptr);
    named.pocket = of_ref(f, NW_NAME);  // the count moves out
    of_ref(f, NW_NAME) = 0;
    result_expected = uint8_t(of_plain(f, NWP_RESULT_EXPECTED));
    operator_frame_pop();
    pop_space_frame();
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    if (is_pocket_word(result.pocket)) {
        // a prototype's instance: it takes its marker's places in the
        // result; the next marker, if any, is made next
        oo_markers_replaced(&result.pocket, &hi);
        Rslt.pocket = result.pocket;
        result.pocket = 0;
        nested_content_kind(&Rslt.pocket);
        temps_pop(&named);
        temps_pop(&result);
        temps_pop(&hi);
        release_word(hi.pocket);
        oo_instantiate_markers();
        return;
    }
    if (named.pocket) {
        // ⎕WC with a class: the instance goes under the name, and ⎕WC's
        // value is the name's path
        push_space_frame();
        set_current_space(items_of(named.pocket)[0]);
        pocket* node = lookup_name_array(new_symbol_node, as_pocket(items_of(named.pocket)[1]));
        store_counted(&sn_value(node), hi.pocket);
        sn_set_class(node, NC_NAMESPACE);
        pop_space_frame();
        temps_node hp;
        temps_push(&hp, space_path_vector(space_of_ref(items_of(named.pocket)[0])));
        pocket* leaf = as_pocket(items_of(named.pocket)[1]);
        uint64_t a = pocket_element_count(as_pocket(hp.pocket)), b = pocket_element_count(leaf);
        pocket* path = vector_alloc_unsqueezable(ET_WCHAR16, a + 1 + b);
        leaf = as_pocket(items_of(named.pocket)[1]);
        char16_t* d = static_cast<char16_t*>(pocket_data(path));
        memcpy(d, pocket_data(as_pocket(hp.pocket)), a * sizeof(char16_t));
        d[a] = u'.';
        // the leaf is the wchar32 text ⎕WC made
        for (uint64_t i = 0; i < b; i++) d[a + 1 + i] = char16_t(static_cast<uint32_t*>(pocket_data(leaf))[i]);
        temps_pop(&hp);
        release_word(hp.pocket);
        bool wanted = oo_first_int(items_of(named.pocket)[2]) != 0;
        release_slot(&named.pocket);
        temps_pop(&named);
        temps_pop(&result);
        temps_pop(&hi);
        release_word(hi.pocket);
        if (wanted) {
            Rslt.pocket = as_word(path);
        } else {
            word w = as_word(path);
            release_word(w);
        }
        return;
    }
    temps_pop(&named);
    temps_pop(&result);
    temps_pop(&hi);
    Rslt.pocket = hi.pocket;
}

// The steps of a construction; returns when it is complete.
void construct_steps(int returned) {
    for (;;) {
        pocket* f = new_frame();
        uint64_t phase = of_plain(f, NWP_PHASE), i = of_plain(f, NWP_INDEX), n = of_plain(f, NWP_COUNT);
        if (phase == PHASE_BASE_ARGUMENT) {
            // the :Base text gave the base constructor's argument
            if (!returned) system_error(11);
            returned = 0;
            word v = Rslt.pocket;
            Rslt.pocket = 0;
            Rslt.accessor = 0;
            f = new_frame();
            word old = items_of(of_ref(f, NW_ARGS))[i + 1];
            items_of(of_ref(f, NW_ARGS))[i + 1] = v;
            release_word(old);
            of_plain(f, NWP_PHASE) = PHASE_CHOOSE;
            of_plain(f, NWP_INDEX) = i + 1;
            continue;
        }
        if (phase == PHASE_CHOOSE) {
            if (i >= n) {
                of_plain(f, NWP_PHASE) = PHASE_RUN;
                of_plain(f, NWP_INDEX) = n;
                continue;
            }
            pocket* cls = as_pocket(items_of(of_ref(f, NW_CLASSES))[i]);
            word arg = items_of(of_ref(f, NW_ARGS))[i];
            bool any;
            word pair = choose_constructor(cls, arg, &any);
            if (!pair) {
                // a class based on a GUI class hands an argument no
                // constructor took down to the class of the GUI's object
                bool gui = !any && is_pocket_word(arg) && oo_gui_base_code(cls) >= 0;
                if (i == 0 && (any || (is_pocket_word(arg) && !gui))) {
                    // a class derived from a .NET type: the bridge makes the
                    // instance's .NET part from the argument
                    if (n > 1 && oo_net_base_of(cls)) {
                        store_counted(&items_of(of_ref(f, NW_ARGS))[n - 1], arg);
                        of_plain(f, NWP_INDEX) = n;
                        continue;
                    }
                    // the half-made instance is never destructed
                    signal_error(ERR_LENGTH, 0, 0, "oo_ctors", 213);
                }
                if (gui && i + 1 < n && oo_gui_class_code(cls) < 0)
                    store_counted(&items_of(of_ref(f, NW_ARGS))[i + 1], arg);
                of_plain(f, NWP_INDEX) = i + 1;
                continue;
            }
            store_counted(&items_of(of_ref(f, NW_CTORS))[i], items_of(pair)[0]);
            word base = items_of(pair)[1];
            if (i + 1 < n && is_pocket_word(base) && !pocket_is_array(as_pocket(base))) {
                of_plain(f, NWP_PHASE) = PHASE_BASE_ARGUMENT;
                // nothing here allocates before the call takes the function
                word a = items_of(of_ref(f, NW_ARGS))[i];
                // a niladic constructor's :Base text runs through its monadic caller too
                if (!is_pocket_word(a)) a = as_word(shared_zero());
                returned = 1;
                call_in_instance(base, a, true);
                continue;
            }
            of_plain(f, NWP_INDEX) = i + 1;
            continue;
        }
        // PHASE_RUN: from the base class up
        if (returned) {
            returned = 0;
            release_register(Rslt);
        }
        if (i == 0) break;
        i--;
        of_plain(f, NWP_INDEX) = i;
        pocket* ki = as_pocket(items_of(of_ref(f, NW_CLASSES))[i]);
        if ((ns_flags(ki) & (NSF_NET_TYPE | NSF_CLASS)) == NSF_NET_TYPE) {
            // a .NET base: the bridge makes the instance's .NET part
            if (!oo_net_base_construct) signal_error(ERR_NONCE, 0, 0, "oo_ctors", __LINE__);
            oo_net_base_construct(of_ref(f, NW_INSTANCE), items_of(of_ref(f, NW_ARGS))[i], as_word(ki));
            continue;
        }
        int code = oo_gui_class_code(ki);
        if (code >= 0) {
            // the GUI object, before the constructors of the classes above
            oo_gui_construct(of_ref(f, NW_INSTANCE), items_of(of_ref(f, NW_ARGS))[i], of_ref(f, NW_OWNER), code);
            continue;
        }
        word fn = items_of(of_ref(f, NW_CTORS))[i];
        if (!is_pocket_word(fn)) continue;
        word arg = items_of(of_ref(f, NW_ARGS))[i];
        // a constant-setting niladic constructor of a class without a base
        if (n == 1 && !is_pocket_word(arg) && oo_quick_constructor(fn, of_ref(f, NW_INSTANCE))) continue;
        // a niladic constructor is called through its monadic caller
        if (!is_pocket_word(arg)) arg = as_word(shared_zero());
        returned = 1;
        call_in_instance(fn, arg, false);
    }
    finish_construction();
}

// Nothing of the chain's construction but the class's own constructor: no
// GUI part, no constructor in a base class.
bool frameless_chain(pocket* cls) {
    if (oo_gui_class_code(cls) >= 0 || oo_net_base_of(cls)) return false;
    int depth = 0;
    for (pocket* c = base_class_of(cls); c; c = base_class_of(c)) {
        word list = class_info_item(c, CI_CONSTRUCTORS);
        if (++depth > 256 || oo_gui_class_code(c) >= 0 || (is_pocket_word(list) && pocket_element_count(as_pocket(list))))
            return false;
    }
    return true;
}

bool is_class_value(word v) {
    pocket* ns = is_pocket_word(v) ? space_of_ref(v) : nullptr;
    return ns && is_namespace_pocket(ns);
}

}  // namespace

// The (constructor ...) entry of the class that takes no argument, or 0; any
// tells whether the class has constructors at all.
pocket* oo_instance_for_bridge(word cls) { return make_instance(cls); }

word oo_niladic_constructor(pocket* cls, bool* any) {
    word list = class_info_item(cls, CI_CONSTRUCTORS);
    uint64_t n = is_pocket_word(list) ? pocket_element_count(as_pocket(list)) : 0;
    *any = n != 0;
    // as choose_constructor with no argument: the first niladic one
    for (uint64_t i = 0; i < n; i++) {
        word pair = items_of(list)[i];
        const word* p = items_of(pair);
        int64_t arity = pocket_element_count(as_pocket(pair)) > 2 ? oo_first_int(p[2]) : constructor_arity(p[0]);
        if (arity < 0) return pair;
    }
    return 0;
}

// The node the instance just made got for the field definition, or nullptr.
pocket* oo_made_field_node(word instance, pocket* def) {
    if (!made.sealed || made.instance != instance || made.epoch != g_code_epoch || made.stamp != g_tree_stamp)
        return nullptr;
    for (unsigned i = 0; i < made.count; i++)
        if (made.def[i] == def) return made.node[i];
    return nullptr;
}

namespace {
// ⎕WC with a class: the (holder name wanted) triple its instance goes
// under waits in Rslt.
bool wc_request = false;
}

bool (*net_new_hook)() = nullptr;

void quad_new() {
    if (!wc_request && net_new_hook && net_new_hook()) return;
    temps_node hwc;
    temps_push(&hwc, nullptr);
    temps_node* wc = nullptr;
    if (wc_request) {
        wc_request = false;
        hwc.pocket = Rslt.pocket;  // the count moves in
        Rslt.pocket = 0;
        Rslt.accessor = 0;
        wc = &hwc;
    }
    // the class, and the constructor's argument when there is one
    word cls = 0, arg = 0;
    pocket* r = as_pocket(Rarg.pocket);
    int gui_code = -1;
    if (is_class_value(Rarg.pocket)) {
        cls = Rarg.pocket;
    } else if (pocket_kind_of(r) == KIND_NESTED_ARRAY) {
        if (pocket_rank(r) > 1) signal_error(ERR_RANK, 0, 0, "oo_ctors", 656);
        uint64_t n = pocket_element_count(r);
        if (n > 2 || n == 0) signal_error(ERR_LENGTH, 0, 0, "oo_ctors", 657);
        cls = items_of(Rarg.pocket)[0];
        if (n == 2) arg = items_of(Rarg.pocket)[1];
        if (!is_class_value(cls)) {
            // a GUI class by name: a class based on it is made on the spot
            pocket* t = is_pocket_word(cls) ? as_pocket(cls) : nullptr;
            if (!t || pocket_kind_of(t) != KIND_SIMPLE_ARRAY || !is_simple_char_array(t) || pocket_rank(t) > 1)
                signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 637);
            static char32_t name[64];
            uint64_t k = pocket_element_count(t);
            if (k < 64 && oo_gui.class_code) {
                k = path_text_of(t, name, 64);
                gui_code = oo_gui.class_code(name, k);
            }
            if (gui_code < 0) signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 631);
        }
    } else {
        signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 672);
    }
    // the instance, when made before the construction frame
    temps_node hinst;
    temps_push(&hinst, nullptr);
    temps_node hmade;
    temps_push(&hmade, nullptr);
    if (gui_code >= 0) {
        temps_node hold_arg;
        temps_push(&hold_arg, is_pocket_word(arg) ? add_ref(as_pocket(arg)) : nullptr);
        hmade.pocket = as_word(oo_gui_base_class(gui_code));
        temps_pop(&hold_arg);
        arg = hold_arg.pocket;
        if (is_pocket_word(arg)) as_pocket(arg)->ref_count--;   // Rarg still holds it
        cls = hmade.pocket;
    }
    pocket* c = space_of_ref(cls);
    if (!(ns_flags(c) & NSF_CLASS)) signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 619);
    if (ns_flags(c) & 0x400000) signal_error(ERR_DOMAIN, 0, 0, "oo_ctors", 623);
    temps_node hc, ha;
    temps_push(&hc, add_ref(c));
    temps_push(&ha, is_pocket_word(arg) ? add_ref(as_pocket(arg)) : nullptr);
    temps_pop(&ha);
    temps_pop(&hc);
    temps_pop(&hmade);
    release_word(hmade.pocket);   // hc holds the class now
    temps_push(&hc, nullptr);
    hc.pocket = as_word(c);
    temps_push(&ha, nullptr);
    ha.pocket = arg;
    int n = 0;
    for (pocket* k = as_pocket(hc.pocket); k && n < 256; k = base_class_of(k)) n++;
    // a .NET type the chain derives from comes last
    if (oo_net_base_of(as_pocket(hc.pocket))) n++;
    // A class made with no argument, whose constructor (if any) is done at
    // once and whose base classes have none, needs no construction frame.
    if (!wc && !is_pocket_word(ha.pocket) && !is_pocket_word(Larg.pocket) && frameless_chain(as_pocket(hc.pocket))) {
        hinst.pocket = as_word(make_instance(hc.pocket));
        // a half-made instance is never destructed
        ns_flags(as_pocket(hinst.pocket)) |= NSF_DESTRUCTOR_QUEUED;
        bool any;
        word pair = choose_constructor(as_pocket(hc.pocket), 0, &any);
        // a :Base call runs its text through the machine
        if (pair && n > 1 && is_pocket_word(items_of(pair)[1]) && !pocket_is_array(as_pocket(items_of(pair)[1])))
            any = true, pair = 0;
        if (pair ? oo_quick_constructor(items_of(pair)[0], hinst.pocket) : !any) {
            ns_flags(as_pocket(hinst.pocket)) &= ~NSF_DESTRUCTOR_QUEUED;
            temps_pop(&ha);
            temps_pop(&hc);
            release_word(hc.pocket);
            temps_pop(&hinst);
            temps_pop(&hwc);
            release_register(Larg);
            release_register(Rarg);
            release_slot(&PFUNCTION);
            release_register(Rslt);
            Rslt.pocket = hinst.pocket;  // the count moves out
            return;
        }
    }
    push_space_frame();
    pocket* f = operator_frame_push(OO_CONSTRUCT_KIND, NW_REFS, NWP_PLAIN);
    of_plain(f, NWP_PHASE) = PHASE_CHOOSE;
    of_plain(f, NWP_INDEX) = 0;
    of_plain(f, NWP_COUNT) = uint64_t(n);
    of_plain(f, NWP_RESULT_EXPECTED) = result_expected;
    if (wc) {
        of_ref(f, NW_OWNER) = as_word(add_ref(as_pocket(items_of(wc->pocket)[0])));
        of_ref(f, NW_NAME) = wc->pocket;  // the count moves in
        wc->pocket = 0;
    } else {
        of_ref(f, NW_OWNER) = as_word(add_ref(current_space()));
    }
    pocket* classes = pocket_alloc(ET_NESTED, 1, uint64_t(n));
    of_ref(new_frame(), NW_CLASSES) = as_word(classes);
    pocket* ctors = pocket_alloc(ET_NESTED, 1, uint64_t(n));
    of_ref(new_frame(), NW_CTORS) = as_word(ctors);
    pocket* args = pocket_alloc(ET_NESTED, 1, uint64_t(n));
    of_ref(new_frame(), NW_ARGS) = as_word(args);
    f = new_frame();
    int k = 0;
    for (pocket* x = as_pocket(hc.pocket); x && k < n; x = base_class_of(x))
        items_of(of_ref(f, NW_CLASSES))[k++] = as_word(add_ref(x));
    if (pocket* b = oo_net_base_of(as_pocket(hc.pocket)); b && k < n)
        items_of(of_ref(f, NW_CLASSES))[k++] = as_word(add_ref(b));
    items_of(of_ref(f, NW_ARGS))[0] = ha.pocket;  // the count moves in
    temps_pop(&ha);
    // a prototype's instance: the result it goes into waits in Larg
    of_ref(new_frame(), NW_RESULT) = Larg.pocket;  // the count moves in
    Larg.pocket = 0;
    Larg.accessor = 0;
    pocket* inst = is_pocket_word(hinst.pocket) ? as_pocket(hinst.pocket) : make_instance(hc.pocket);
    // a half-made instance is never destructed
    ns_flags(inst) |= NSF_DESTRUCTOR_QUEUED;
    of_ref(new_frame(), NW_INSTANCE) = as_word(inst);  // the count moves in
    hinst.pocket = 0;
    temps_pop(&hc);
    release_word(hc.pocket);
    temps_pop(&hinst);
    temps_pop(&hwc);
    release_register(Rarg);
    construct_steps(0);
}

void oo_new_named_instance(word holder, word name, bool wanted) {
    temps_node hh, hn, hw;
    temps_push(&hh, as_pocket(holder));   // the counts move in
    temps_push(&hn, as_pocket(name));
    temps_push(&hw, int_scalar_from_i64(wanted));
    pocket* v = pocket_alloc(ET_NESTED, 1, 3);
    items_of(as_word(v))[0] = hh.pocket;
    items_of(as_word(v))[1] = hn.pocket;
    items_of(as_word(v))[2] = hw.pocket;   // and on into the triple
    temps_pop(&hw);
    temps_pop(&hn);
    temps_pop(&hh);
    release_register(Rslt);
    Rslt.pocket = as_word(v);
    wc_request = true;
    // ⎕NEW goes on through the machine when a constructor runs
    quad_new();
}

void oo_construct_resume(int resuming) {
    if (!resuming) system_error(11);
    construct_steps(1);
}

// ---- destructors ----
// Instances whose last reference went wait in the destructor queue; before
// the session takes the next line their destructors run, the most derived
// class's first. A )CLEAR waits for them.
void (*after_destructors_hook)() = nullptr;

namespace {

enum { DS_INSTANCE = 1, DS_CALLS, DS_REFS = DS_CALLS };
enum { DSP_INDEX, DSP_RESULT_EXPECTED, DSP_RESUMED, DSP_RESUME_CODE, DSP_PLAIN };
int clear_after_destructors = 0;

pocket* destruct_frame() { return operator_frame_top(OO_DESTRUCT_KIND); }

// The destructors of the instance's chain, most derived first.
pocket* destructor_calls(pocket* inst) {
    temps_node hi;
    temps_push(&hi, add_ref(inst));
    uint64_t n = 0;
    for (pocket* c = class_of_space(as_pocket(hi.pocket)); c; c = base_class_of(c))
        if (is_pocket_word(class_info_item(c, CI_DESTRUCTOR))) n++;
    pocket* v = pocket_alloc(ET_NESTED, 1, n);
    uint64_t k = 0;
    for (pocket* c = class_of_space(as_pocket(hi.pocket)); c && k < n; c = base_class_of(c)) {
        word d = class_info_item(c, CI_DESTRUCTOR);
        if (is_pocket_word(d)) items_of(as_word(v))[k++] = as_word(add_ref(as_pocket(d)));
    }
    temps_pop(&hi);
    release_word(hi.pocket);
    return v;
}

[[noreturn]] void destructors_done() {
    pocket* f = destruct_frame();
    bool resumed = of_plain(f, DSP_RESUMED);
    int code = int(of_plain(f, DSP_RESUME_CODE));
    result_expected = uint8_t(of_plain(f, DSP_RESULT_EXPECTED));
    operator_frame_pop();
    pop_space_frame();
    release_register(Larg);
    release_register(Rarg);
    release_register(Rslt);
    release_slot(&PFUNCTION);
    if (clear_after_destructors) {
        clear_after_destructors = 0;
        // a load waits for the destructors as a clear does
        void (*then)() = after_destructors_hook;
        after_destructors_hook = nullptr;
        if (then) then();
        else request_clear_at_top_level(1);
        abort_to_top_level(-1);
    }
    (void)resumed;
    // run in the middle of code: the statement the run came before starts
    fast_longjmp(executor_resume, code == EXEC_STATEMENT_START ? EXEC_STATEMENT_START : EXEC_SESSION);
}

void destruct_steps(int returned) {
    for (;;) {
        pocket* f = destruct_frame();
        if (returned) {
            returned = 0;
            release_register(Rslt);
            release_register(Rarg);
            f = destruct_frame();
            of_plain(f, DSP_RESUMED) = 1;
        }
        word calls = of_ref(f, DS_CALLS);
        uint64_t i = of_plain(f, DSP_INDEX);
        if (is_pocket_word(calls) && i < pocket_element_count(as_pocket(calls))) {
            of_plain(f, DSP_INDEX) = i + 1;
            set_current_space(of_ref(f, DS_INSTANCE));
            f = destruct_frame();
            release_register(Larg);
            release_register(Rarg);
            Rarg.pocket = as_word(add_ref(shared_zero()));
            release_slot(&PFUNCTION);
            PFUNCTION = as_word(add_ref(as_pocket(items_of(of_ref(f, DS_CALLS))[i])));
            result_expected = 0;
            returned = 1;
            apply_function(1);
            continue;
        }
        // the instance is done: the next one from the queue
        release_slot(&of_ref(f, DS_INSTANCE));
        release_slot(&of_ref(destruct_frame(), DS_CALLS));
        word q = root_slot(RS_DESTRUCTOR_QUEUE);
        if (!is_pocket_word(q)) break;
        pocket* inst = as_pocket(q);
        root_slot(RS_DESTRUCTOR_QUEUE) = pword(inst, NS_QUEUE_LINK);
        pword(inst, NS_QUEUE_LINK) = 0;
        of_ref(destruct_frame(), DS_INSTANCE) = q;  // the queue's count moves in
        pocket* v = destructor_calls(inst);
        f = destruct_frame();
        of_ref(f, DS_CALLS) = as_word(v);
        of_plain(f, DSP_INDEX) = 0;
    }
    destructors_done();
}

// Destructors already running finish the queue themselves.
bool destructors_running() {
    for (pocket* f = si_top(); f; f = frame_link(f))
        if (frame_class_of(f) == FC_MISC && frame_kind(f) == (OO_DESTRUCT_KIND & 0xFF)) return true;
    return false;
}

// At the session, or before a statement of running code when the last
// reference of an instance went (reason EXEC_STATEMENT_START): the statement
// starts again once the destructors have run.
void run_pending_destructors(int reason) {
    if (!is_pocket_word(root_slot(RS_DESTRUCTOR_QUEUE))) return;
    if (reason == EXEC_STATEMENT_START && destructors_running()) return;
    push_space_frame();
    pocket* f = operator_frame_push(OO_DESTRUCT_KIND, DS_REFS, DSP_PLAIN);
    of_plain(f, DSP_RESUME_CODE) = uint64_t(reason);
    of_plain(f, DSP_INDEX) = 0;
    of_plain(f, DSP_RESULT_EXPECTED) = result_expected;
    of_plain(f, DSP_RESUMED) = 0;
    destruct_steps(0);
}

// A Ctrl-C while destructors run stops them: the instances still queued go
// without theirs, or a destructor that makes instances would start the run
// again at the next line for ever.
void drop_queued_destructors() {
    if (!destructors_running()) return;
    destructors_held++;
    while (is_pocket_word(root_slot(RS_DESTRUCTOR_QUEUE))) {
        word q = root_slot(RS_DESTRUCTOR_QUEUE);
        root_slot(RS_DESTRUCTOR_QUEUE) = pword(as_pocket(q), NS_QUEUE_LINK);
        pword(as_pocket(q), NS_QUEUE_LINK) = 0;
        release_word(q);  // the queue's count
    }
    destructors_held--;
}

int install_destructors() {
    exec_services.run_pending_destructors = run_pending_destructors;
    destructors_interrupted_hook = drop_queued_destructors;
    instance_contents_release_hook = oo_release_plain_instance;
    return 0;
}
int destructors_installed = install_destructors();

}  // namespace

void oo_destruct_resume(int resuming) {
    if (!resuming) system_error(11);
    destruct_steps(1);
}

namespace {
// The instances the session reaches: they outlive a clear or a load.
struct session_instances {
    pocket** list;
    size_t count, room;
    bool failed;
};

word note_session_instance(pocket* p, void* user) {
    auto* s = static_cast<session_instances*>(user);
    if (s->failed || pocket_kind_of(p) == KIND_POCKET_LIST || p == root_namespace()) return 0;
    if (pocket_kind_of(p) == KIND_INTERP_RECORD && is_namespace_pocket(p) && (ns_flags(p) & NSF_INSTANCE)) {
        if (s->count == s->room) {
            size_t more = s->room ? s->room * 2 : 64;
            auto** l = static_cast<pocket**>(realloc(s->list, more * sizeof(pocket*)));
            if (!l) {
                s->failed = true;
                return 0;
            }
            s->list = l, s->room = more;
        }
        s->list[s->count++] = p;
    }
    return 1;
}

int by_address(const void* a, const void* b) {
    auto x = *static_cast<pocket* const*>(a), y = *static_cast<pocket* const*>(b);
    return x < y ? -1 : x > y;
}
}  // namespace

// )CLEAR and )LOAD: every live instance with a destructor is queued, and the
// clear waits until they have run; the session's own instances live on and
// are left alone. Returns false when there is none.
bool oo_queue_all_destructors() {
    session_instances kept{nullptr, 0, 0, false};
    word h = root_slot(RS_SESSION_HOLDER);
    if (is_pocket_word(h)) pocket_walk(as_pocket(h), note_session_instance, 0, &kept);
    if (kept.failed) kept.count = 0;
    if (kept.count) qsort(kept.list, kept.count, sizeof(pocket*), by_address);
    bool any = false;
    for (word* p = g_heap.start; *p; p += (int64_t(*p) < 0 ? -int64_t(*p) : int64_t(*p))) {
        if (int64_t(*p) >= 0) continue;
        pocket* q = reinterpret_cast<pocket*>(p);
        if (pocket_kind_of(q) != KIND_INTERP_RECORD || !is_namespace_pocket(q) || q->ref_count == 0) continue;
        if ((ns_flags(q) & 0x300008 & ~uint64_t(0)) != NSF_NEEDS_DESTRUCTOR || !(ns_flags(q) & NSF_INSTANCE)) continue;
        if (kept.count && bsearch(&q, kept.list, kept.count, sizeof(pocket*), by_address)) continue;
        ns_flags(q) |= NSF_DESTRUCTOR_QUEUED;
        pword(q, NS_QUEUE_LINK) = root_slot(RS_DESTRUCTOR_QUEUE);
        root_slot(RS_DESTRUCTOR_QUEUE) = as_word(q);
        q->ref_count++;
        any = true;
    }
    free(kept.list);
    if (any) clear_after_destructors = 1;
    return any;
}
