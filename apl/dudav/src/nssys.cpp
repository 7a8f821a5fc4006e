// The namespace system functions ⎕NS ⎕EXPORT ⎕DF, copying names between
// namespaces, and the services the workspace commands use around namespaces.
// ⎕CS is in nscs.cpp.
#include <cstring>
#include "nspath.h"
#include "callin.h"
#include "elemread.h"
#include "error.h"
#include "evaluator.h"
#include "exec.h"
#include "fnbody.h"
#include "fncall.h"
#include "heap.h"
#include "host.h"
#include "file_links.h"
#include "names.h"
#include "si.h"
#include "text.h"
#include "sysvars.h"

static const char SRC[] = "space.c";

uint32_t (*external_call_state_hook)() = nullptr;

// Bit s of entry t: a name of class s may be copied over a name of class t.
static const uint16_t name_class_compatibility[16] = {65535, 0,   516, 152, 152, 0, 0, 152,
                                                      516,   516, 516, 0,   0,   0, 16384, 516};

// A shy result: a system function applied at its statement's end, with
// nothing to use its value, leaves none.
static bool result_used() { return shy_result_wanted(); }

static void set_result(pocket* v) {
    release_register(Rslt);
    Rslt.pocket = as_word(v);
}

static void check_defined(pocket* node) {
    node = follow_links(node);
    if (sn_class(node) == NC_UNDEFINED) signal_error(ERR_VALUE, 0, 0, SRC, 605);
    word v = sn_value(node);
    pocket* ns = (sn_class(node) == NC_NAMESPACE) ? space_of_ref(v) : nullptr;
    if (ns && is_pocket_word(pword(ns, NS_GUI))) signal_error(ERR_NONCE, 0, 0, SRC, 609);
}

static pocket* clone_space(word source, pocket* name_node, int image = 0);
static bool is_own_name(pocket* t, pocket* x);
static void rebind_to_copy(const word* original, const word* root, const word* at, int depth, bool inner_only);

// Copying a whole namespace: a name that only refers to a namespace the
// source owns is copied as it is, and bound to that namespace's copy later,
// so that the copy and the reference stay one object.
constexpr int COPY_WHOLE_SPACE = 2;

// A namespace the source namespace owns (not a reference to another one,
// such as # or a sibling): a copy of the source copies it too.
static bool owned_by(pocket* child, pocket* owner) {
    return owner && space_parent(child) == owner;
}

// Fixes a defined function anew in the current namespace from its lines;
// the registers the caller uses are kept.
static void refix_here(pocket* record) {
    temps_node hr, hrarg, hrslt, hlines;
    temps_push(&hr, add_ref(record));
    temps_push(&hrarg, nullptr);
    temps_push(&hrslt, nullptr);
    hrarg.pocket = Rarg.pocket;
    hrarg.accessor = Rarg.accessor;
    Rarg.pocket = Rarg.accessor = 0;
    hrslt.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    unsigned n = body_line_count(record_body(record));
    pocket* lines = pocket_alloc(ET_NESTED, 1, n);
    memset(pocket_data(lines), 0, (n ? n : 1) * sizeof(word));
    temps_push(&hlines, lines);
    for (unsigned k = 0; k < n; k++) {
        pocket* t = body_line_text(as_pocket(hr.pocket), k);
        static_cast<word*>(pocket_data(as_pocket(hlines.pocket)))[k] = as_word(t);
    }
    temps_pop(&hlines);
    Rarg.pocket = hlines.pocket;
    uint8_t wanted = result_expected;
    result_expected = 0;
    fx_fix_and_bind(nullptr, DEFN_STATE_QUAD_FX);
    result_expected = wanted;
    release_register(Rarg);
    release_register(Rslt);
    Rarg.pocket = hrarg.pocket;
    Rarg.accessor = hrarg.accessor;
    Rslt.pocket = hrslt.pocket;
    hrarg.pocket = hrarg.accessor = hrslt.pocket = 0;
    temps_pop(&hrslt);
    temps_pop(&hrarg);
    temps_pop(&hr);
    release_word(hr.pocket);
}

// A class, interface or instance of a saved image, inside a namespace being
// copied from it, keeps its own record (rebuilt name by name it would be a
// plain namespace): the record moves under the copy. The target is held.
static void adopt_image_space(temps_node* target, word v) {
    release_slot(&sn_value(as_pocket(target->pocket)));
    sn_set_class(as_pocket(target->pocket), NC_UNDEFINED);
    sn_value(as_pocket(target->pocket)) = as_word(add_ref(as_pocket(v)));
    sn_set_class(as_pocket(target->pocket), NC_NAMESPACE);
    store_counted(&pword(space_of_ref(v), NS_PARENT), pword(current_space(), NS_OWN_REF));
}

void copy_name_into_space(pocket* source, int mode) {
    int image = mode & COPY_FROM_IMAGE;
    mode &= ~COPY_FROM_IMAGE;
    source = follow_links(source);
    if (!is_pocket_word(sn_value(source))) signal_error(ERR_VALUE, 0, 0, SRC, 354);
    temps_node hs;
    temps_push(&hs, source);
    source->ref_count++;
    pocket* target = lookup_node_name(new_symbol_node, source);
    source = as_pocket(hs.pocket);
    if (target != source) {
        unsigned sc = sn_class(source), tc = sn_class(target);
        if (!(name_class_compatibility[tc] & (1u << sc))) signal_error(ERR_DOMAIN, 0, 0, SRC, 379);
        word v = sn_value(source);
        pocket* ns = sc == NC_NAMESPACE ? space_of_ref(v) : nullptr;
        bool owned = ns && !(ns_flags(ns) & (NSF_UNATTACHED | NSF_NULL)) && (mode == 0 || mode == COPY_WHOLE_SPACE) &&
                     owned_by(ns, node_owner_space(source));
        if (owned && image && (ns_flags(ns) & NSF_LINK_KEEPERS)) {
            // also an instance made there under another name
            temps_node ht;
            temps_push(&ht, add_ref(target));
            adopt_image_space(&ht, sn_value(as_pocket(hs.pocket)));
            temps_pop(&ht);
            release_word(ht.pocket);
            source = as_pocket(hs.pocket);
            source->ref_count--;
            temps_pop(&hs);
            return;
        }
        if (owned && (mode == 0 || is_own_name(ns, source))) {
            // a namespace of its own: the copy is a new one named by the target
            temps_node ht;
            temps_push(&ht, add_ref(target));
            release_slot(&sn_value(target));
            sn_set_class(target, NC_UNDEFINED);
            pocket* copy = clone_space(sn_value(as_pocket(hs.pocket)), as_pocket(ht.pocket), image);
            release_word(as_word(copy));
            temps_pop(&ht);
            release_word(ht.pocket);
            source = as_pocket(hs.pocket);
            source->ref_count--;
            temps_pop(&hs);
            return;
        }
        if ((mode == 0 || mode == COPY_WHOLE_SPACE) && (sc == NC_FUNCTION || sc == NC_OPERATOR) && is_pocket_word(v) &&
            is_function_record(as_pocket(v)) && !record_source_hidden(as_pocket(v)) &&
            function_value_node(as_pocket(v)) == source) {
            // a defined function's names belong to the namespace it was fixed
            // in: the copy is fixed again from its text in this one
            refix_here(as_pocket(v));
            source = as_pocket(hs.pocket);
            source->ref_count--;
            temps_pop(&hs);
            return;
        }
        if (is_file_backed(v)) [[unlikely]] {
            // the value names its node: the copy's names the target
            temps_node ht;
            temps_push(&ht, add_ref(target));
            pocket* copy = file_backed_variable_copy(sn_value(as_pocket(hs.pocket)), &ht.pocket);
            temps_pop(&ht);
            target = as_pocket(ht.pocket);
            target->ref_count--;  // name nodes belong to their namespace
            v = as_word(copy);
            as_pocket(v)->ref_count--;  // the target takes the count below
        }
        if (is_pocket_word(v)) as_pocket(v)->ref_count++;
        release_slot(&sn_value(target));
        sn_set_class(target, NC_UNDEFINED);
        sn_value(target) = v;
        sn_set_class(target, sc == NC_LABEL ? NC_VARIABLE : sc);
    }
    source->ref_count--;
    temps_pop(&hs);
}

// ---- copies of a namespace ----
// The names of the current namespace's tree, counted, in a nested vector
// (held by the caller).
static pocket* current_space_nodes() {
    uint64_t n = symtree_node_count(nullptr);
    pocket* list = pocket_alloc(ET_NESTED, 1, n);
    word* d = static_cast<word*>(pocket_data(list));
    memset(d, 0, (n ? n : 1) * sizeof(word));
    uint64_t k = 0;
    for (pocket* x = symtree_next(nullptr); x && k < n; x = symtree_next(x)) d[k++] = as_word(add_ref(x));
    return list;
}

// The name nodes of the namespace in the slot, pushed on the temporaries
// stack in hl.
static void push_space_nodes(temps_node* hl, const word* space) {
    push_space_frame();
    set_current_space(*space);   // read after the frame's allocation
    temps_push(hl, current_space_nodes());
    pop_space_frame();
}

// Copies every defined name of namespace source into the current one
// (mode 0: namespaces it owns are copied, values are shared).
static void copy_space_names(const word* source, int image) {
    temps_node hl;
    push_space_nodes(&hl, source);
    uint64_t n = pocket_shape(as_pocket(hl.pocket))[0];
    for (uint64_t k = 0; k < n; k++) {
        pocket* x = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
        unsigned c = sn_class(x);
        if (c == NC_UNDEFINED || c == NC_SYSTEM || !is_pocket_word(sn_value(x))) continue;
        copy_name_into_space(x, COPY_WHOLE_SPACE | image);
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

// Target takes source's system variables (⎕IO ⎕ML ... of the copied space).
static void take_system_variables(pocket* target, pocket* source) {
    word vars = pword(source, NS_SYSVARS);
    if (!is_pocket_word(vars) || pword(target, NS_SYSVARS) == vars) return;
    word old = pword(target, NS_SYSVARS);
    pword(target, NS_SYSVARS) = as_word(add_ref(as_pocket(vars)));
    if (root_slot(RS_CURRENT_SPACE) == as_word(target)) {
        // the current record is the target's: it follows
        add_ref(as_pocket(vars));
        word was = root_slot(RS_SYSVAR_RECORD);
        root_slot(RS_SYSVAR_RECORD) = vars;
        release_word(was);
    }
    release_word(old);
}

// A new namespace under the current one, named by name_node (or unnamed),
// holding a copy of source's names, its system variables and display form.
// Counted for the caller.
static pocket* clone_space(word source, pocket* name_node, int image) {
    temps_node hs, hn;
    temps_push(&hs, add_ref(space_of_ref(source)));
    pocket* ns = new_namespace(name_node);
    temps_push(&hn, ns);
    take_system_variables(as_pocket(hn.pocket), as_pocket(hs.pocket));
    word df = pword(as_pocket(hs.pocket), NS_DISPLAY);
    if (is_pocket_word(df)) pword(as_pocket(hn.pocket), NS_DISPLAY) = as_word(add_ref(as_pocket(df)));
    push_space_frame();
    set_current_space(hn.pocket);
    copy_space_names(&hs.pocket, image);
    pop_space_frame();
    temps_pop(&hn);
    temps_pop(&hs);
    release_word(hs.pocket);
    return as_pocket(hn.pocket);
}

static void clone_object(const word* copy);

// The copy of the namespace in Rarg is named by the element `last` of the
// current namespace, which must be undefined or a namespace; the copy
// becomes current.
static void name_namespace_value(const char32_t* last, uint64_t last_n) {
    pocket* node = resolve_path_element_strict(last, last_n);
    unsigned c = sn_class(follow_links(node));
    if (c != NC_UNDEFINED && c != NC_NAMESPACE) signal_error(ERR_DOMAIN, 0, 0, SRC, 259);
    temps_node hnode;
    temps_push(&hnode, add_ref(node));
    release_slot(&sn_value(as_pocket(hnode.pocket)));
    sn_set_class(as_pocket(hnode.pocket), NC_UNDEFINED);
    pocket* copy = clone_space(Rarg.pocket, as_pocket(hnode.pocket));
    temps_node hc;
    temps_push(&hc, copy);
    rebind_to_copy(&Rarg.pocket, &hc.pocket, &hc.pocket, 0, true);
    clone_object(&hc.pocket);
    set_current_space(hc.pocket);
    temps_pop(&hc);
    release_word(hc.pocket);
    temps_pop(&hnode);
    release_word(hnode.pocket);
}

// ⎕NS with a namespace: an unnamed copy, or with a name, the names copied
// into the namespace of that name (made when missing).
// The copy in the slot takes the object the source in Rarg is, if any.
static void clone_object(const word* copy) {
    pocket* source = space_of_ref(Rarg.pocket);
    if (gui_space_cloned_hook && source && is_pocket_word(pword(source, NS_GUI)))
        gui_space_cloned_hook(source, space_of_ref(*copy));
}

static void ns_clone(bool has_left) {
    bool wanted = result_used();
    push_space_frame();
    if (!has_left) {
        temps_node hc;
        temps_push(&hc, clone_space(Rarg.pocket, nullptr));
        rebind_to_copy(&Rarg.pocket, &hc.pocket, &hc.pocket, 0, true);
        clone_object(&hc.pocket);
        temps_pop(&hc);
        release_register(Rarg);
        set_result(as_pocket(hc.pocket));
        pop_space_frame();
        return;
    }
    char32_t text[PATH_TEXT_MAX];
    pocket* l = as_pocket(Larg.pocket);
    if (!is_simple_char_array(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, 472);
    uint64_t n = path_text_of(l, text, PATH_TEXT_MAX);
    temps_node start;
    temps_push(&start, add_ref(current_space()));
    if (walk_path_text(text, n, 1, 0, nullptr, nullptr) >= 0) {
        // an existing namespace takes the names and the system variables,
        // and the object when it is none already
        pocket* source = space_of_ref(Rarg.pocket);
        if (source && is_pocket_word(pword(source, NS_GUI)) && is_pocket_word(pword(current_space(), NS_GUI)))
            signal_error(ERR_NONCE, 0, 0, SRC, 518);
        take_system_variables(current_space(), space_of_ref(Rarg.pocket));
        copy_space_names(&Rarg.pocket, 0);
        temps_node hc;
        temps_push(&hc, add_ref(current_space()));
        rebind_to_copy(&Rarg.pocket, &hc.pocket, &hc.pocket, 0, true);
        clone_object(&hc.pocket);
        temps_pop(&hc);
        release_word(hc.pocket);
    } else {
        set_current_space(start.pocket);
        const char32_t* last = nullptr;
        uint64_t last_n = 0;
        if (walk_path_text(text, n, 0, 1, &last, &last_n) < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 472);
        name_namespace_value(last, last_n);
    }
    release_register(Rarg);
    if (wanted) set_result(current_space_path());
    temps_pop(&start);
    release_word(start.pocket);
    pop_space_frame();
}

// The name x is the one namespace t was made under (not another name
// referring to it): t keeps its own copy of that name's node.
static bool is_own_name(pocket* t, pocket* x) {
    word own = pword(t, NS_NAME);
    if (!is_pocket_word(own)) return false;
    pocket* o = as_pocket(own);
    if ((o->flags & SN_WIDE) != (x->flags & SN_WIDE)) return false;
    if (x->flags & SN_WIDE) {
        const char16_t *a = sn_name(o), *b = sn_name(x);
        for (; *a && *a == *b; a++, b++) {}
        return *a == *b;
    }
    const uint8_t* a = reinterpret_cast<const uint8_t*>(sn_name(o));
    const uint8_t* b = reinterpret_cast<const uint8_t*>(sn_name(x));
    for (; *a && *a == *b; a++, b++) {}
    return *a == *b;
}

// The copy (inside `copy`, made from `original`) of namespace t that
// `original` owns at some depth; nullptr when t is not inside it. No allocation.
static pocket* copy_of_inner(pocket* original, pocket* copy, pocket* t, int depth) {
    if (t == original) return copy;
    if (depth > MAX_SPACE_ANCESTORS) return nullptr;
    pocket* parent = space_parent(t);
    if (!parent) return nullptr;
    pocket* cp = copy_of_inner(original, copy, parent, depth + 1);
    word own = pword(t, NS_NAME);
    if (!cp || !is_pocket_word(own) || !(as_pocket(own)->flags & SN_WIDE)) return nullptr;
    const char16_t* name = sn_name(as_pocket(own));
    uint64_t n = 0;
    while (name[n]) n++;
    word tree = pword(cp, NS_TREE);
    if (!is_pocket_word(tree)) return nullptr;
    pocket* x = symbol_lookup_in_tree(as_pocket(tree), name, n, ET_WCHAR16, true);
    if (!x || sn_class(x) != NC_NAMESPACE) return nullptr;
    pocket* c = space_of_ref(sn_value(x));
    return c && space_parent(c) == cp ? c : nullptr;
}

// Names in the copy `at` (and the namespaces it owns) that designate the
// namespace `original` the copy `root` was made from designate the copy: a
// detached copy must not reach back into the workspace.
static void rebind_to_copy(const word* original, const word* root, const word* at, int depth, bool inner_only) {
    if (depth > MAX_SPACE_ANCESTORS) return;
    temps_node hl;
    push_space_nodes(&hl, at);
    uint64_t n = pocket_shape(as_pocket(hl.pocket))[0];
    for (uint64_t k = 0; k < n; k++) {
        pocket* x = as_pocket(static_cast<word*>(pocket_data(as_pocket(hl.pocket)))[k]);
        if (sn_class(x) != NC_NAMESPACE) continue;
        word v = sn_value(x);
        pocket* t = space_of_ref(v);
        if (!t) continue;
        pocket* copy = space_of_ref(*root);
        pocket* inner = t != space_of_ref(*original) && !(space_parent(t) == space_of_ref(*at) && is_own_name(t, x))
                            ? copy_of_inner(space_of_ref(*original), copy, t, 0)
                            : nullptr;
        if (inner) {
            // a reference to a namespace the original owns: the copy's own
            word w = is_namespace_ref(as_pocket(v)) ? pword(inner, NS_OWN_REF) : as_word(inner);
            if (!is_pocket_word(w)) continue;
            add_ref(as_pocket(w));
            sn_value(x) = w;
            release_word(v);
        } else if (!inner_only && t == space_of_ref(*original)) {
            // no allocation here: the copy's own reference or record is taken
            word w = is_namespace_ref(as_pocket(v)) ? pword(copy, NS_OWN_REF) : as_word(copy);
            if (!is_pocket_word(w)) continue;
            add_ref(as_pocket(w));
            sn_value(x) = w;
            release_word(v);
        } else if (space_parent(t) == space_of_ref(*at) && is_own_name(t, x)) {
            temps_node ht;
            temps_push(&ht, add_ref(t));
            rebind_to_copy(original, root, &ht.pocket, depth + 1, inner_only);
            temps_pop(&ht);
            release_word(ht.pocket);
        }
    }
    temps_pop(&hl);
    release_word(hl.pocket);
}

// An unnamed copy of the namespace in the slot (a temporary or register, so
// it follows the heap), counted for the caller (the object representation
// takes one). References to the namespace itself lead to the copy.
pocket* namespace_copy_of(const word* source) {
    push_space_frame();
    temps_node hc;
    temps_push(&hc, clone_space(*source, nullptr));
    rebind_to_copy(source, &hc.pocket, &hc.pocket, 0, false);
    pop_space_frame();
    temps_pop(&hc);
    return as_pocket(hc.pocket);
}

void (*gui_space_cloned_hook)(pocket* source, pocket* copy) = nullptr;

// ---- ⎕NS ----
void space_copy_names(bool has_left) {
    // an object representation of a namespace is copied like the namespace
    bool representation = is_pocket_word(Rarg.pocket) && is_namespace_pocket(as_pocket(Rarg.pocket)) &&
                          (ns_flags(as_pocket(Rarg.pocket)) & NSF_UNATTACHED);
    if (is_pocket_word(Rarg.pocket) && (representation || is_space_value(Rarg.pocket))) {
        pocket* ns = space_of_ref(Rarg.pocket);
        if (ns && (ns_flags(ns) & NSF_NULL)) signal_error(ERR_DOMAIN, 0, 0, SRC, 433);
        if (ns && (ns_flags(ns) & (NSF_ROOT | NSF_SESSION))) signal_error(ERR_DOMAIN, 0, 0, SRC, 436);
        // a GUI object's copy is made by the GUI layer
        if (ns && is_pocket_word(pword(ns, NS_GUI)) && !gui_space_cloned_hook)
            signal_error(ERR_NONCE, 0, 0, SRC, 518);
        ns_clone(has_left);
        return;
    }
    bool wanted = result_used();
    push_space_frame();
    resolve_name_list(check_defined);
    if (has_left) {
        char32_t text[PATH_TEXT_MAX];
        pocket* l = as_pocket(Larg.pocket);
        if (!is_simple_char_array(l)) signal_error(ERR_DOMAIN, 0, 0, SRC, 567);
        uint64_t n = path_text_of(l, text, PATH_TEXT_MAX);
        if (walk_path_text(text, n, 1, 1, nullptr, nullptr) < 0) signal_error(ERR_DOMAIN, 0, 0, SRC, 567);
    } else {
        enter_new_namespace(nullptr);
    }
    pocket* list = as_pocket(Rarg.pocket);
    uint64_t count = name_list_count(list);
    for (uint64_t k = 0; k < count; k++) {
        list = as_pocket(Rarg.pocket);
        copy_name_into_space(as_pocket(pocket_item(list, k)), 0);
    }
    release_register(Rarg);
    if (has_left) {
        if (wanted) set_result(current_space_path());
    } else {
        set_result(add_ref(current_space()));
    }
    pop_space_frame();
}

void quad_ns_monadic() { space_copy_names(false); }
void quad_ns_dyadic() { space_copy_names(true); }

// ---- ⎕EXPORT ----
constexpr uint64_t EXPORT_SHIFT = 22;

// Item k of a simple numeric array as a whole number; false when it is none.
static bool fetch_integer_item(pocket* a, uint64_t k, int64_t* out) {
    const void* d = pocket_data(a);
    unsigned t = pocket_type(a);
    if (is_integer_type(t)) {
        *out = element_int(d, t, k);
        return true;
    }
    if (t != ET_FLOAT64) return false;
    double x = static_cast<const double*>(d)[k];
    if (x != x || x < -1e15 || x > 1e15 || x != double(int64_t(x))) return false;
    *out = int64_t(x);
    return true;
}

static pocket* exportable(pocket* node) {
    node = follow_links(node);
    return defined_function_of(sn_value(node));
}

static void export_common(bool has_left) {
    bool wanted = !has_left || result_used();
    uint64_t settings_n = 0;
    if (has_left) {
        pocket* l = as_pocket(Larg.pocket);
        if (pocket_rank(l) > 1) signal_error(ERR_RANK, 0, 0, SRC, 3555);
        settings_n = array_element_count(l);
    }
    resolve_name_list(nullptr);
    uint64_t count = name_list_count(as_pocket(Rarg.pocket));
    if (has_left) {
        if (settings_n != 1 && settings_n != count) signal_error(ERR_LENGTH, 0, 0, SRC, 3557);
        for (uint64_t k = 0; k < count; k++) {
            pocket* fn = exportable(as_pocket(pocket_item(as_pocket(Rarg.pocket), k)));
            if (!fn) continue;
            int64_t v = 0;
            if (!fetch_integer_item(as_pocket(Larg.pocket), settings_n == 1 ? 0 : k, &v))
                signal_error(ERR_DOMAIN, 0, 0, SRC, 3557);
            fn->flags = (fn->flags & ~(uint64_t(3) << EXPORT_SHIFT)) | (uint64_t(v & 3) << EXPORT_SHIFT);
        }
    }
    if (wanted) {
        pocket* r = pocket_alloc(ET_INT8, 1, count);
        int8_t* d = static_cast<int8_t*>(pocket_data(r));
        for (uint64_t k = 0; k < count; k++) {
            pocket* fn = exportable(as_pocket(pocket_item(as_pocket(Rarg.pocket), k)));
            d[k] = fn ? int8_t((fn->flags >> EXPORT_SHIFT) & 3) : 0;
        }
        set_result(r);
    }
    release_register(Rarg);
}

void quad_export_monadic() { export_common(false); }
void quad_export_dyadic() { export_common(true); }

// ---- ⎕DF ----
void quad_df_dyadic() { signal_error(ERR_NONCE, 0, 0, SRC, 4055); }

void quad_df_monadic() {
    bool wanted = result_used();
    pocket* cur = current_space();
    word old = pword(cur, NS_DISPLAY);
    bool remove = is_null_space(Rarg.pocket);
    if (!remove && (!is_pocket_word(Rarg.pocket) || !is_simple_char_array(as_pocket(Rarg.pocket))))
        signal_error(ERR_DOMAIN, 0, 0, SRC, 4064);
    temps_node previous;
    temps_push(&previous, is_pocket_word(old) ? as_pocket(old) : nullptr);
    pword(cur, NS_DISPLAY) = remove ? 0 : as_word(add_ref(as_pocket(Rarg.pocket)));
    release_register(Rarg);
    if (wanted) {
        if (is_pocket_word(previous.pocket)) {
            set_result(as_pocket(previous.pocket));   // the cell's count moves to the result
            previous.pocket = 0;
        } else {
            // no display form: the null object
            pocket* null_ns = new_namespace(nullptr);
            ns_flags(null_ns) |= NSF_NULL | NSF_UNATTACHED;
            set_result(null_ns);
        }
    }
    release_slot(&previous.pocket);
    temps_pop(&previous);
}

// ---- services of the workspace commands ----
bool syscmd_si_check() {
    pocket* se = session_namespace();
    if (!se) return false;
    for (pocket* f = si_top(); f; f = frame_link(f)) {
        uint64_t n = pocket_block_words(f);
        for (uint64_t i = 4; i < n; i++) {
            word w = pword(f, i);
            if (!is_pocket_word(w)) continue;
            if (w == as_word(se) || w == pword(se, NS_OWN_REF)) return true;
        }
    }
    return false;
}

uint32_t syscmd_refusal(const char16_t* command, int print) {
    uint32_t flags = external_call_state_hook ? external_call_state_hook() : 0;
    if (call_in_attached()) flags |= 0x80000000u;
    if (flags == 0x80000000u && !hosted_without_session) flags = 0;
    if (!print || !flags) return flags;
    struct reason { uint32_t mask; const char16_t* text; };
    static const reason reasons[] = {
        {0xF, u"with external call on the stack."},
        {0x10, u"when called out to .NET."},
        {0x80000000u, u"with attachments to external threads."},
        {0x20, u"when the interpreter has called back into APL code"},
    };
    for (const reason& r : reasons) {
        if (!(flags & r.mask)) continue;
        char16_t line[256];
        uint64_t n = 0;
        for (const char16_t* s = u"Can't "; *s; s++) line[n++] = *s;
        for (const char16_t* s = command; *s && n < 120; s++) line[n++] = *s;
        line[n++] = u' ';
        for (const char16_t* s = r.text; *s && n < 250; s++) line[n++] = *s;
        line[n++] = u'\n';
        line[n] = 0;
        host_output_counted(line, ET_WCHAR16, n);
    }
    return flags;
}
