// NetClient objects made by ⎕WC and their members: obj.Name reads a .NET
// property or field, obj.Name←v writes one, and a method is a function that
// calls it; the member is asked of the bridge by name at each use.
#include "net_objects.h"
#include "net_calls.h"
#include "ap.h"
#include "error.h"
#include "names.h"
#include "net_names.h"
#include "root.h"
#include "search.h"
#include "sysvars.h"
#include "text.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

pocket* net_type_method(int n, int event, word message, int* handled);

namespace {

constexpr const char* SRC = "dotnet";
constexpr uint64_t NAME_UNITS = 256;       // longer member names are not asked for
constexpr int ID_BASECLASS = 8, ID_CLASSNAME = 9, ID_METHODLIST = 442, ID_EVENTLIST = 444, ID_PROPLIST = 445;
constexpr int32_t KIND_PROPERTY = 1, KIND_METHOD = 2;
constexpr int32_t SELECT_TYPE = 4, SELECT_AS_GIVEN = 2;

uint64_t node_text(pocket* node, char16_t* t) { return net_node_text(node, t, NAME_UNITS); }

}  // namespace

uint64_t net_node_text(pocket* node, char16_t* t, uint64_t cap) {
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k + 1 < cap) t[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k + 1 < cap) t[k] = s[k], k++;
    }
    t[k] = 0;
    return k;
}

namespace {

// The selector of the bridge's member search for object n: a NetType
// object's (an instance of a class derived from a .NET type has one), and
// whether ⎕WX of the object's namespace asks for arrays as they are.
int32_t binding_flags(int n) {
    int32_t f = gui_class_of(n) == GC_NET_TYPE ? SELECT_TYPE : 0;
    if (space_wx(n ? gui_space_of_object(n) : nullptr) & 2) f |= SELECT_AS_GIVEN;
    return f;
}

}  // namespace

// Asks the bridge for member name of object n: its kind (0 when none) and
// handle (to be released by the caller).
int32_t net_member_lookup(int n, const char16_t* name, void** member) {
    *member = nullptr;
    net_handles* h = net_object_handles(n);
    if (!h || !name[0]) return 0;
    // the GUI's own Size and Posn of a hosted control never reach .NET
    if (gui_class_of(n) == GC_NET_CONTROL) {
        const char16_t* own[] = {u"Size", u"Posn"};
        for (const char16_t* o : own) {
            uint64_t i = 0;
            while (o[i] && o[i] == name[i]) i++;
            if (!o[i] && !name[i]) return 0;
        }
    }
    if (!h->object && !h->aux) return 0;
    int32_t kind = 0;
    void* object = h->object;
    void* aux = h->aux;
    uintptr_t found = net_call<uintptr_t>(net_domain_for(object, aux), NW_FIND_MEMBER, object, aux, name, &kind,
                                          member, binding_flags(n));
    if (!found) {
        net_release_handle(*member);
        *member = nullptr;
        return 0;
    }
    return kind;
}

namespace {

int32_t member_lookup(int n, const char16_t* name, void** member) { return net_member_lookup(n, name, member); }

pocket* property_get(int n, void* member) {
    net_handles* h = net_object_handles(n);
    void* object = h->object;
    temps_node v;
    temps_push(&v, nullptr);
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(object, member), NW_GET_PROPERTY, object, member,
                                                 &v.pocket));
    temps_pop(&v);
    net_release_handle(member);
    if (status) {
        release_slot(&v.pocket);
        net_status(status, __LINE__);
    }
    if (!is_pocket_word(v.pocket)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    return as_pocket(v.pocket);
}

pocket* method_value(pocket* ns, const char16_t* name) {
    temps_node hs, hn;
    temps_push(&hs, add_ref(ns));
    uint64_t k = 0;
    while (name[k]) k++;
    temps_push(&hn, utf16_to_char32_array(name, nullptr, 0, k, 0));
    pocket* f = external_function_new(pword(as_pocket(hs.pocket), NS_OWN_REF), hn.pocket, 0,
                                      APF_RIGHT | APF_RESULT, ECK_DOTNET);
    temps_pop(&hn);
    release_slot(&hn.pocket);
    temps_pop(&hs);
    release_slot(&hs.pocket);
    return f;
}

pocket* member(pocket* ns, int n, pocket* node) {
    char16_t name[NAME_UNITS];
    node_text(node, name);
    void* m;
    int32_t kind = member_lookup(n, name, &m);
    if (kind == KIND_PROPERTY) return property_get(n, m);
    net_release_handle(m);
    if (kind == KIND_METHOD) return method_value(ns, name);
    return net_event_handler_value(ns, n, node);
}

// A member the bridge knows by name, or an on-name: asked without reading.
bool member_known(pocket* ns, int n, pocket* node) {
    char16_t name[NAME_UNITS];
    node_text(node, name);
    void* m;
    int32_t kind = member_lookup(n, name, &m);
    net_release_handle(m);
    if (kind) return true;
    if (name[0] != u'o' || name[1] != u'n') return false;
    pocket* v = net_event_handler_value(ns, n, node);
    if (!v) return false;
    word w = as_word(v);
    release_word(w);
    return true;
}

bool member_set(pocket* ns, int n, pocket* node) {
    char16_t name[NAME_UNITS];
    node_text(node, name);
    void* m;
    int32_t kind = member_lookup(n, name, &m);
    if (kind != KIND_PROPERTY) {
        net_release_handle(m);
        return kind != KIND_METHOD && net_event_handler_set(ns, n, node);
    }
    void* object = net_object_handles(n)->object;
    temps_node v;
    temps_push(&v, is_pocket_word(Rarg.pocket) ? add_ref(as_pocket(Rarg.pocket)) : nullptr);
    int32_t status =
        int32_t(net_call<uintptr_t>(net_domain_for(object, m), NW_SET_PROPERTY, object, m, &v.pocket));
    temps_pop(&v);
    release_slot(&v.pocket);
    net_release_handle(m);
    net_status(status, __LINE__);
    return true;
}

// A .NET method used as a function: the member is found again by its name
// and invoked with the right argument; what the bridge leaves is the result.
void method_call() {
    pocket* f = as_pocket(PFUNCTION);
    pocket* ns = space_of_ref(external_function_owner(f));
    int n = ns && is_namespace_pocket(ns) ? gui_object_of_space(ns) : 0;
    if (!gui_object_is_net(n)) signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    char16_t name[NAME_UNITS];
    uint64_t k = copy_chars_from_array(name, NAME_UNITS - 1, as_pocket(external_function_name(f)), false);
    name[k] = 0;
    void* m;
    if (member_lookup(n, name, &m) != KIND_METHOD) {
        net_release_handle(m);
        signal_error(ERR_VALUE, 0, 0, SRC, __LINE__);
    }
    void* object = net_object_handles(n)->object;
    temps_node v;
    temps_push(&v, nullptr);
    v.pocket = Rarg.pocket;   // the count moves in
    Rarg.pocket = 0;
    Rarg.accessor = 0;
    int32_t status = int32_t(net_call<uintptr_t>(net_domain_for(object, m), NW_INVOKE, object, m, &v));
    temps_pop(&v);
    net_release_handle(m);
    if (status) {
        release_slot(&v.pocket);
        net_status(status, __LINE__);
    }
    release_register(Rslt);
    Rslt.pocket = v.pocket;
}

// MethodList, EventList and PropList of a .NET object: the bridge's names
// of members of that kind, each once; nullptr for other properties.
pocket* member_list(int n, int id) {
    int32_t mask = id == ID_METHODLIST ? 256 : id == ID_EVENTLIST ? 8 : id == ID_PROPLIST ? 4 : 0;
    net_handles* h = net_object_handles(n);
    if (!mask || !h || (!h->object && !h->aux)) return nullptr;
    void* object = h->object;
    void* aux = h->aux;
    word names = net_call<word>(net_domain_for(object, aux), NW_MEMBER_NAMES, object, aux, mask,
                                int32_t(gui_class_of(n) == GC_NET_TYPE), uintptr_t(0));
    if (!is_pocket_word(names)) return nullptr;
    // ∪ runs on the registers: those of the expression around wait aside
    temps_node hl, hr, hz;
    temps_push(&hl, nullptr);
    temps_push(&hr, nullptr);
    temps_push(&hz, nullptr);
    hl.pocket = Larg.pocket, hr.pocket = Rarg.pocket, hz.pocket = Rslt.pocket;
    Larg.pocket = Rslt.pocket = 0;
    Larg.accessor = Rarg.accessor = Rslt.accessor = 0;
    Rarg.pocket = names;   // the count moves in
    prim_unique();
    pocket* r = as_pocket(Rslt.pocket);
    Rslt.pocket = 0;
    release_register(Rarg);
    temps_pop(&hz);
    temps_pop(&hr);
    temps_pop(&hl);
    Larg.pocket = hl.pocket, Rarg.pocket = hr.pocket, Rslt.pocket = hz.pocket;
    return r;
}

// NetClient by ⎕WC: the .NET object of its ClassName, found through the
// current namespace's ⎕USING.
void client_created(int n) {
    word t = gui_other_value(n, ID_CLASSNAME);
    if (!is_pocket_word(t) || !gui_is_text(t) || !pocket_element_count(as_pocket(t))) return;
    char16_t name[NAME_UNITS];
    uint64_t k = copy_chars_from_array(name, NAME_UNITS - 1, as_pocket(t), false);
    name[k] = 0;
    if (!load_bridge_library(nullptr)) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    void* scope = net_using_handle();
    void* type = nullptr;
    void* object = net_call<void*>(net_domain_for(scope), NW_FIND_TYPE, scope, static_cast<const char16_t*>(name),
                                   uintptr_t(0), &type);
    net_release_handle(type);
    if (!object) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    net_handles* h = net_object_handles(n);
    h->object = object;
    h->aux = h->sink = nullptr;
}

// Its handles go while the bridge is there to take them.
void handles_destroyed(int n) {
    net_handles* h = net_object_handles(n);
    if (!h) return;
    void* held[4] = {h->object, h->aux, h->sink, h->class_type};
    *h = net_handles{};
    if (net_library_loaded())
        for (void* x : held) net_release_handle(x);
}

// NetType by ⎕WC: its BaseClass, when given, must be a type ⎕USING
// reaches; checked before the object is made.
char16_t base_class[NAME_UNITS];

void type_stage(int id, word v) {
    if (id < 0) base_class[0] = 0;
    if (id == ID_BASECLASS && is_pocket_word(v) && gui_is_text(v)) {
        uint64_t k = copy_chars_from_array(base_class, NAME_UNITS - 1, as_pocket(v), false);
        base_class[k] = 0;
    }
}

void type_commit(int n) {
    if (n || !base_class[0]) return;
    uint64_t k = 0;
    while (base_class[k]) k++;
    void* type = load_bridge_library(nullptr) ? net_using_find_type(base_class, k) : nullptr;
    if (!type) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
    net_release_handle(type);
}

const gui_class_hook client_row = {nullptr, nullptr, client_created, member_list, nullptr, handles_destroyed, nullptr,
                                   member, member_set, net_member_index, net_member_index_set, nullptr, member_known};
const gui_class_hook type_row = {type_stage, type_commit, nullptr, member_list, net_type_method, handles_destroyed, nullptr,
                                 member, member_set, net_member_index, net_member_index_set, nullptr, member_known};

}  // namespace

void net_members_install() {
    gui_class_hook_set(GC_NET_CLIENT, &client_row);
    gui_class_hook_set(GC_NET_TYPE, &type_row);
    net_member_call_hook = method_call;
}
