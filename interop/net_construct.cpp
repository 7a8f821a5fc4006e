// ⎕NEW of a namespace that stands for a .NET type: the type's constructor
// set (fetched once and kept under a hidden name), the ⍠ options that pick
// an overload or cast the arguments, and the bridge's construct call.
#include "net_objects.h"
#include "net_calls.h"
#include "error.h"
#include "names.h"
#include "oo.h"
#include "sysvars.h"
#include "text.h"
#include "net_names.h"
#include "root.h"
#include "si.h"
#include "variant.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr int32_t MSG_TEXT = 37;            // "%ls": the message as given
constexpr uint64_t TYPES_LIMIT = 255;       // handles an option may give
constexpr uint64_t NSF_NET = 0x10, NSF_CLASS_ = 0x8;
constexpr int REQUEST_WORDS = 18;           // 144 bytes
constexpr int REQUEST_SLOT = 8;             // where the argument's node lies
const char16_t CTORS[] = u" CTORS";

const variant_option_entry option_table[] = {{1, 13, U"OverloadTypes"}, {2, 11, U"CastToTypes"}, {0, 0, nullptr}};

struct options {
    temps_node value[2];   // OverloadTypes, CastToTypes as given
};

void option_callback(int32_t id, word* value, void* context) {
    auto* o = static_cast<options*>(context);
    temps_node& slot = o->value[id == 2 ? 1 : 0];
    release_slot(&slot.pocket);
    slot.pocket = is_pocket_word(*value) ? as_word(add_ref(as_pocket(*value))) : 0;
}

[[noreturn]] void domain(int line) { signal_error(ERR_DOMAIN, 0, 0, SRC, line); }

// The type handle a namespace reference stands for, or null.
void* type_of_space(word v) {
    if (!is_pocket_word(v) || !is_space_value(v)) return nullptr;
    pocket* ns = space_of_ref(v);
    if (!ns || !is_namespace_pocket(ns)) return nullptr;
    // read before the type handle's lookup, which may move the heap
    int n = gui_object_of_space(ns);
    bool cls = ns_flags(ns) & NSF_CLASS_;
    if (void* t = net_space_type_handle(ns)) return t;
    if (net_handles* h = net_object_handles(n)) return cls ? h->aux : h->object;
    return nullptr;
}

// An option's value as a null-ended array of type handles in out: as many
// as the constructor takes arguments; its count.
uint64_t option_types(temps_node* held, uint64_t wanted, void** out) {
    word v = held->pocket;
    uint64_t m;
    bool single = is_pocket_word(v) && is_space_value(v);
    if (single) m = 1;
    else if (is_pocket_word(v) && pocket_is_array(as_pocket(v))) m = pocket_element_count(as_pocket(v));
    else domain(__LINE__);
    if (m > TYPES_LIMIT || m != wanted) domain(__LINE__);
    if (!single && pocket_kind_of(as_pocket(v)) != KIND_NESTED_ARRAY) domain(__LINE__);
    for (uint64_t i = 0; i < m; i++) {
        // read again each time: a type handle's lookup may move the heap
        v = held->pocket;
        word it = single ? v : static_cast<word*>(pocket_data(as_pocket(v)))[i];
        void* t = type_of_space(it);
        if (!t) domain(__LINE__);
        out[i] = t;
    }
    out[m] = nullptr;
    return m;
}

// The number of arguments the constructor is given.
uint64_t argument_count(word arg, bool given) {
    if (!given) return 0;
    if (!is_pocket_word(arg) || !pocket_is_array(as_pocket(arg))) return 1;
    pocket* a = as_pocket(arg);
    return pocket_rank(a) == 1 ? pocket_element_count(a) : 1;
}

// The ⍠ options on top of the state indicator (under the construction's
// own frame for a base), as type handles for a constructor given count
// arguments; which of the two were given.
void apply_type_options(bool base, uint64_t count, void** overload, void** cast, bool* has_overload,
                        bool* has_cast) {
    options o{};
    temps_push(&o.value[0], nullptr);
    temps_push(&o.value[1], nullptr);
    // frames move with the heap: taken just before the walk counts them
    pocket* frame = si_top();
    if (base)
        frame = frame && frame_class_of(frame) == FC_MISC && frame_kind(frame) == OO_CONSTRUCT_KIND
                    ? frame_link(frame)
                    : nullptr;
    if (frame) variant_apply_options(frame, option_table, 1, option_callback, &o);
    *has_overload = is_pocket_word(o.value[0].pocket);
    *has_cast = is_pocket_word(o.value[1].pocket);
    if (*has_overload) option_types(&o.value[0], count, overload);
    if (*has_cast) option_types(&o.value[1], count, cast);
    temps_pop(&o.value[1]);
    release_slot(&o.value[1].pocket);
    temps_pop(&o.value[0]);
    release_slot(&o.value[0].pocket);
}

bool net_new() {
    word r = Rarg.pocket, cls = 0, arg = 0;
    bool given = false;
    if (!is_pocket_word(r)) return false;
    if (is_space_value(r)) {
        cls = r;
    } else if (pocket_kind_of(as_pocket(r)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(r)) <= 1) {
        uint64_t m = pocket_element_count(as_pocket(r));
        if (m < 1 || m > 2) return false;
        cls = static_cast<word*>(pocket_data(as_pocket(r)))[0];
        if (m == 2) arg = static_cast<word*>(pocket_data(as_pocket(r)))[1], given = true;
        if (!is_pocket_word(cls) || !is_space_value(cls)) return false;
    } else {
        return false;
    }
    pocket* ns = space_of_ref(cls);
    if (!ns || !is_namespace_pocket(ns) || (ns_flags(ns) & (NSF_NET | NSF_CLASS_)) != NSF_NET) return false;
    if (gui_object_of_space(ns)) return false;
    // the options are checked before the bridge is asked anything
    static void* overload[TYPES_LIMIT + 1];
    static void* cast[TYPES_LIMIT + 1];
    bool has_overload, has_cast;
    apply_type_options(false, argument_count(arg, given), overload, cast, &has_overload, &has_cast);
    if (!load_bridge_library(nullptr)) domain(__LINE__);
    // the constructor set: asked once per type, kept even when there is none
    // the namespace is held: the lookups below may move the heap
    temps_node hns;
    temps_push(&hns, add_ref(space_of_ref(is_space_value(Rarg.pocket)
                                              ? Rarg.pocket
                                              : static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[0])));
    void* ctors = net_type_constructors(as_pocket(hns.pocket));
    temps_pop(&hns);
    release_slot(&hns.pocket);
    if (!ctors) {
        static char16_t said[] = u"There are no constructors available for the specified type";
        signal_error(ERR_DOMAIN, MSG_TEXT, 0, SRC, __LINE__, said);
    }
    uint64_t request[REQUEST_WORDS] = {};
    request[0] = REQUEST_WORDS * 8;
    request[2] = reinterpret_cast<uintptr_t>(ctors);
    request[3] = has_overload ? reinterpret_cast<uintptr_t>(overload) : 0;
    request[4] = has_cast ? reinterpret_cast<uintptr_t>(cast) : 0;
    auto* node = reinterpret_cast<temps_node*>(&request[REQUEST_SLOT]);
    word a = is_space_value(Rarg.pocket) ? 0 : (pocket_element_count(as_pocket(Rarg.pocket)) == 2 ? static_cast<word*>(pocket_data(as_pocket(Rarg.pocket)))[1] : 0);
    temps_push(node, is_pocket_word(a) ? add_ref(as_pocket(a)) : nullptr);
    release_register(Rarg);
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(ctors), NW_CONSTRUCT, request));
    temps_pop(node);
    if (status) {
        release_slot(&node->pocket);
        net_status(status, __LINE__);
    }
    if (!is_pocket_word(node->pocket)) domain(__LINE__);
    release_register(Larg);
    release_slot(&PFUNCTION);
    release_register(Rslt);
    Rslt.pocket = node->pocket;
    return true;
}

// The base of a class derived from a .NET type: its constructor set run for
// the instance's .NET object, with the argument its :Base gave.
void base_construct(word instance, word arg, word base) {
    temps_node hi, ha, hb;
    temps_push(&hi, add_ref(as_pocket(instance)));
    temps_push(&ha, is_pocket_word(arg) ? add_ref(as_pocket(arg)) : nullptr);
    temps_push(&hb, add_ref(as_pocket(base)));
    oo_attach_net_type_object(&hi.pocket);
    // a text (or a nested scalar) is the constructor's one argument unless
    // ⎕WX asks that arrays be passed as they are
    bool as_given = current_wx() & 2;
    word a = ha.pocket;
    if (!as_given && is_pocket_word(a) && pocket_is_array(as_pocket(a)) &&
        (is_simple_char_array(as_pocket(a)) ||
         (pocket_kind_of(as_pocket(a)) == KIND_NESTED_ARRAY && pocket_rank(as_pocket(a)) == 0))) {
        bool scalar = pocket_kind_of(as_pocket(a)) == KIND_NESTED_ARRAY;
        pocket* v = pocket_alloc(ET_NESTED, 1, 1);
        word inner = scalar ? static_cast<word*>(pocket_data(as_pocket(ha.pocket)))[0] : ha.pocket;
        static_cast<word*>(pocket_data(v))[0] = as_word(add_ref(as_pocket(inner)));
        release_slot(&ha.pocket);
        ha.pocket = as_word(v);
    }
    // the options ⎕NEW was given pick the base type's overload, checked
    // before the bridge is asked anything
    static void* overload[TYPES_LIMIT + 1];
    static void* cast[TYPES_LIMIT + 1];
    bool has_overload, has_cast;
    apply_type_options(true, argument_count(ha.pocket, is_pocket_word(ha.pocket)), overload, cast, &has_overload,
                       &has_cast);
    if (!load_bridge_library(nullptr) || !net_object_handles(gui_object_of_space(as_pocket(hi.pocket))))
        domain(__LINE__);
    void* ctors = net_type_constructors(as_pocket(hb.pocket));
    if (!ctors) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    int n = gui_object_of_space(as_pocket(hi.pocket));
    uint64_t request[REQUEST_WORDS] = {};
    request[0] = REQUEST_WORDS * 8;
    request[1] = reinterpret_cast<uintptr_t>(net_object_handles(n)->object);
    request[2] = reinterpret_cast<uintptr_t>(ctors);
    request[3] = has_overload ? reinterpret_cast<uintptr_t>(overload) : 0;
    request[4] = has_cast ? reinterpret_cast<uintptr_t>(cast) : 0;
    auto* node = reinterpret_cast<temps_node*>(&request[REQUEST_SLOT]);
    temps_push(node, nullptr);
    node->pocket = ha.pocket;
    ha.pocket = 0;
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(ctors), NW_CONSTRUCT, request));
    temps_pop(node);
    // an instance made here had no .NET object: the one made is its own
    int made = status ? 0 : net_object_number_of(node->pocket);
    net_handles* h = net_object_handles(n);
    if (made && made != n && h && !h->object) {
        net_handles* m = net_object_handles(made);
        h->object = m->object;
        m->object = nullptr;
    }
    release_slot(&node->pocket);
    temps_pop(&hb);
    release_slot(&hb.pocket);
    temps_pop(&ha);
    release_slot(&ha.pocket);
    temps_pop(&hi);
    release_slot(&hi.pocket);
    net_status(status, __LINE__);
}

}  // namespace

void* net_type_constructors(pocket* ns) {
    temps_node hns;
    temps_push(&hns, add_ref(ns));
    void* ctors = net_hidden_handle_in(as_pocket(hns.pocket), CTORS);
    if (!ctors) {
        void* type = net_space_type_handle(as_pocket(hns.pocket));
        ctors = net_call<void*>(net_domain_for(type), NW_LIST_CONSTRUCTORS, type, static_cast<void*>(nullptr));
        if (ctors) net_hidden_handle_store(as_pocket(hns.pocket), CTORS, ctors);
    }
    temps_pop(&hns);
    release_slot(&hns.pocket);
    return ctors;
}

void net_construct_install() {
    net_new_hook = net_new;
    oo_net_base_construct = base_construct;
}
