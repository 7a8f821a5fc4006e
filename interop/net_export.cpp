// (2100⌶): the workspace's classes built as .NET types of an assembly kept
// in memory for later ⎕USING searches; the binder's .NET kind builds them
// into the assembly file its record names. Each class is defined after the class
// it derives from; then its exported members (those SetMethodInfo made
// Public or Protected) are added and the type is created.
#include "net_objects.h"
#include "net_calls.h"
#include <cstring>
#include "arrutil.h"
#include "bound.h"
#include "error.h"
#include "fnattr.h"
#include "heap.h"
#include "ibeam.h"
#include "names.h"
#include "oo.h"
#include "root.h"
#include "../gui/gui_model.h"

namespace {

constexpr int NW_EXPORT_BEGIN = 22, NW_DEFINE_TYPE = 23, NW_ADD_METHOD = 24, NW_ADD_FIELD = 26, NW_CREATE_TYPE = 29,
              NW_EXPORT_FINISH = 30;
constexpr int CLASS_LIMIT = 256;           // classes one export takes
constexpr uint64_t NAME_UNITS = 256;       // class and member names beyond 255 characters are cut
constexpr uint64_t NSF_NET_TYPE = 0x10;
constexpr uint64_t REQUEST_BYTES = 56, DESCRIPTION_BYTES = 5756;
constexpr uint64_t EXPORTED = 1 | 128;     // Public or Protected

void* active_assembly = nullptr;

bool exportable(pocket* p) {
    if (!is_namespace_pocket(p)) return false;
    uint64_t f = ns_flags(p);
    return (f & NSF_CLASS) && !(f & (NSF_INSTANCE | NSF_INTERFACE | NSF_NET_TYPE)) &&
           is_pocket_word(pword(p, NS_NAME));
}

uint64_t node_text16(pocket* node, char16_t* out) {
    uint64_t k = 0;
    if (node->flags & SN_WIDE) {
        const char16_t* s = sn_name(node);
        while (s[k] && k + 1 < NAME_UNITS) out[k] = s[k], k++;
    } else {
        const uint8_t* s = reinterpret_cast<const uint8_t*>(sn_name(node));
        while (s[k] && k + 1 < NAME_UNITS) out[k] = s[k], k++;
    }
    out[k] = 0;
    return k;
}

struct export_state {
    temps_node list;             // the classes, counted
    uint64_t count;
    void* builder;
    void* types[CLASS_LIMIT];    // each class's type builder
    bool defined[CLASS_LIMIT];
};

pocket* class_at(export_state* s, uint64_t i) {
    return as_pocket(static_cast<word*>(pocket_data(as_pocket(s->list.pocket)))[i]);
}

int64_t index_of(export_state* s, pocket* cls) {
    for (uint64_t i = 0; i < s->count; i++)
        if (class_at(s, i) == cls) return int64_t(i);
    return -1;
}

// Pass A: the base first when it is exported too, then the class.
bool define_type(export_state* s, uint64_t i, int depth) {
    if (s->defined[i]) return s->types[i] != nullptr;
    s->defined[i] = true;
    pocket* base = base_class_of(class_at(s, i));
    int64_t b = base ? index_of(s, base) : -1;
    if (b >= 0 && depth < CLASS_LIMIT && !define_type(s, uint64_t(b), depth + 1)) return false;
    static char16_t name[NAME_UNITS], base_name[NAME_UNITS];
    node_text16(as_pocket(pword(class_at(s, i), NS_NAME)), name);
    base = base_class_of(class_at(s, i));
    base_name[0] = 0;
    if (base && is_pocket_word(pword(base, NS_NAME))) node_text16(as_pocket(pword(base, NS_NAME)), base_name);
    void** iface = net_interface();
    s->types[i] = net_call<void*>(iface, NW_DEFINE_TYPE, s->builder, static_cast<void*>(nullptr), int32_t(0),
                                  static_cast<const char16_t*>(name), static_cast<const char16_t*>(base_name),
                                  uintptr_t(1));
    return s->types[i] != nullptr;
}

// The definition of a public or protected instance field the node names, or null.
pocket* public_field(pocket* x) {
    if (sn_class(x) != NC_VARIABLE || !is_pocket_word(sn_value(x))) return nullptr;
    pocket* v = as_pocket(sn_value(x));
    if (pocket_kind_of(v) != KIND_PLACEHOLDER || placeholder_subtype(v) != PH_FIELD_DEF) return nullptr;
    return (pword(v, FD_FLAGS) & (MF_PUBLIC | MF_NET_PROTECTED)) ? v : nullptr;
}

// The definition kept beside a public or protected shared field the node
// names (its .NET type, its flags), or null; the node's text is in name.
pocket* public_shared_field(pocket* x, const char16_t* name, uint64_t n) {
    // a shared field without a value yet is a name that has none
    if ((sn_class(x) != NC_VARIABLE && sn_class(x) != NC_UNDEFINED) || !n || name[0] == u' ') return nullptr;
    static char16_t hidden[SHARED_FIELD_PREFIX_UNITS + NAME_UNITS];
    memcpy(hidden, SHARED_FIELD_PREFIX, SHARED_FIELD_PREFIX_UNITS * sizeof(char16_t));
    memcpy(hidden + SHARED_FIELD_PREFIX_UNITS, name, n * sizeof(char16_t));
    pocket* d = symbol_lookup(hidden, SHARED_FIELD_PREFIX_UNITS + n, ET_WCHAR16, lookup_no_insert, 0);
    if (!d || sn_class(d) != NC_VARIABLE || !is_pocket_word(sn_value(d))) return nullptr;
    pocket* v = as_pocket(sn_value(d));
    if (pocket_kind_of(v) != KIND_NESTED_ARRAY || pocket_element_count(v) != 2) return nullptr;
    uint64_t flags = uint64_t(first_int(static_cast<word*>(pocket_data(v))[1]));
    return flags & (MF_PUBLIC | MF_NET_PROTECTED) ? v : nullptr;
}

// A field's .NET attributes: 1 Public, 32 Virtual, 64 Static, 128 Protected, 1024 Final.
uint32_t field_attributes(uint64_t member) {
    return (member & MF_PUBLIC ? 1 : 0) | (member & MF_NET_VIRTUAL ? 32 : 0) | (member & MF_SHARED ? 64 : 0) |
           (member & MF_NET_PROTECTED ? 128 : 0) | (member & MF_NET_FINAL ? 1024 : 0);
}

// Pass B: the exported fields and functions of the class, then its type is made.
bool define_members(export_state* s, uint64_t i) {
    void* type = s->types[i];
    void** iface = net_interface();
    temps_node hc;
    temps_push(&hc, add_ref(class_at(s, i)));
    push_space_frame();
    set_current_space(hc.pocket);
    bool ok = true;
    for (pocket* x = symtree_next(nullptr); x && ok; x = symtree_next(x)) {
        static char16_t member[NAME_UNITS];
        if (pocket* f = public_field(x)) {
            // the node holds the field's .NET type, the empty text when none was named
            node_text16(x, member);
            word t = pword(f, FD_TYPE);
            uint32_t attributes = field_attributes(pword(f, FD_FLAGS));
            temps_node field;
            temps_push(&field, add_ref(is_pocket_word(t) ? as_pocket(t) : shared_empty_char()));
            ok = net_call<uintptr_t>(iface, NW_ADD_FIELD, type, static_cast<const char16_t*>(member), &field,
                                     attributes) != 0;
            temps_pop(&field);
            release_slot(&field.pocket);
            continue;
        }
        if (sn_class(x) == NC_VARIABLE || sn_class(x) == NC_UNDEFINED) {
            uint64_t n = node_text16(x, member);
            pocket* d = public_shared_field(x, member, n);
            if (!d) continue;
            temps_node field;
            temps_push(&field, add_ref(as_pocket(static_cast<word*>(pocket_data(d))[0])));
            uint32_t attributes = field_attributes(uint64_t(first_int(static_cast<word*>(pocket_data(d))[1])));
            ok = net_call<uintptr_t>(iface, NW_ADD_FIELD, type, static_cast<const char16_t*>(member), &field,
                                     attributes) != 0;
            temps_pop(&field);
            release_slot(&field.pocket);
            continue;
        }
        pocket* a = function_attributes_of(x);
        if (!a || !(pword(a, FS_FLAGS) & EXPORTED)) continue;
        node_text16(x, member);
        ok = net_call<uintptr_t>(iface, NW_ADD_METHOD, type, static_cast<const char16_t*>(member), x) != 0;
    }
    pop_space_frame();
    temps_pop(&hc);
    release_slot(&hc.pocket);
    return ok && net_call<uintptr_t>(iface, NW_CREATE_TYPE, type) != 0;
}

// The passes over the workspace's classes with the description given: the
// builder from entry 22, each class's type (bases first), its members and
// the type made, then the assembly finished from the builder. The finished
// assembly's handle, or null; *ok whether every pass succeeded.
void* build_assembly(void** iface, uint8_t* description, uintptr_t thread_entry, const char16_t* name,
                     const char16_t* second_name, bool* ok, bool active) {
    static export_state s;
    s = export_state{};
    // the list is pushed on the temporaries stack when there is one
    s.count = heap_gather_pockets(exportable, &s.list);
    uint64_t gathered = s.count;
    if (s.count > uint64_t(CLASS_LIMIT)) s.count = CLASS_LIMIT;
    // each class of the workspace's own assembly is known by its NetType object
    if (active)
        for (uint64_t i = 0; i < s.count; i++) net_class_type_object(class_at(&s, i));
    uint64_t request[REQUEST_BYTES / 8] = {REQUEST_BYTES, reinterpret_cast<uintptr_t>(description)};
    s.builder = net_call<void*>(iface, NW_EXPORT_BEGIN, request, thread_entry);
    *ok = s.builder != nullptr;
    for (uint64_t i = 0; *ok && i < s.count; i++) *ok = define_type(&s, i, 0);
    for (uint64_t i = 0; *ok && i < s.count; i++) *ok = define_members(&s, i);
    for (uint64_t i = 0; i < s.count; i++) net_release_handle(s.types[i]);
    // the types of an earlier build are no longer the classes'
    if (active)
        for (uint64_t i = 0; i < s.count; i++)
            if (net_handles* h = net_object_handles(gui_object_of_space(class_at(&s, i)))) {
                void* held[2] = {h->object, h->aux};
                h->object = h->aux = nullptr;
                for (void* x : held) net_release_handle(x);
            }
    void* assembly = nullptr;
    if (s.builder) {
        assembly = net_call<void*>(iface, NW_EXPORT_FINISH, s.builder, name, second_name, description);
        net_release_handle(s.builder);
        if (!assembly) *ok = false;
    }
    if (gathered) {
        temps_pop(&s.list);
        release_slot(&s.list.pocket);
    }
    return assembly;
}

void export_active_workspace() {
    bool ok = false;
    void** iface = load_bridge_library(nullptr);
    if (iface) {
        // the description: the assembly's name at byte 520, output kind 6
        static uint8_t description[DESCRIPTION_BYTES];
        for (uint8_t& b : description) b = 0;
        const char16_t* title = u"TavrelActiveWorkspace";
        for (int k = 0; title[k]; k++) reinterpret_cast<char16_t*>(description + BIND_TARGET)[k] = title[k];
        *reinterpret_cast<int32_t*>(description + BIND_KIND) = 6;
        void* assembly = build_assembly(iface, description, 0, title, title, &ok, true);
        // the new assembly replaces the one built before
        if (assembly || ok) {
            net_release_handle(active_assembly);
            active_assembly = assembly;
        }
        // each class learns the .NET type built for it
        if (ok) {
            temps_node list;
            uint64_t n = heap_gather_pockets(exportable, &list);
            for (uint64_t i = 0; i < n && i < uint64_t(CLASS_LIMIT); i++)
                net_class_type(as_pocket(static_cast<word*>(pocket_data(as_pocket(list.pocket)))[i]));
            if (n) {
                temps_pop(&list);
                release_slot(&list.pocket);
            }
        }
    }
    release_register(Rslt);
    Rslt.pocket = as_word(scalar_int_array(ok ? 1 : 0));
}

// The binder's .NET kind: the assembly its record describes, built and let
// go (the bridge wrote the file).
int export_for_binder(pocket* record) {
    void** iface = load_bridge_library(nullptr);
    if (!iface) return 0;
    static uint8_t description[DESCRIPTION_BYTES];
    memcpy(description, pocket_data(record), DESCRIPTION_BYTES);
    *reinterpret_cast<uint32_t*>(description + BIND_FLAGS) |= 4;
    static char16_t names[2][BIND_TEXT_UNITS + 1];
    for (int k = 0; k < 2; k++) {
        memcpy(names[k], description + (k ? BIND_SERVER_TEXT : BIND_TARGET), BIND_TEXT_UNITS * 2);
        names[k][BIND_TEXT_UNITS] = 0;
    }
    bool ok = false;
    void* assembly = build_assembly(iface, description, 0, names[0], names[1], &ok, false);
    net_release_handle(assembly);
    return ok ? 1 : 0;
}

}  // namespace

void net_release_active_assembly() {
    void* a = active_assembly;
    active_assembly = nullptr;
    net_release_handle(a);
}

void net_export_install() {
    ibeam_install(2100, export_active_workspace);
    bind_net_builder = export_for_binder;
}
