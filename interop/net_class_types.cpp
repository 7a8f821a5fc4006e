// APL classes as the bridge knows them: the NetType object that stands for a
// class, and the .NET type built for it that the bridge asks for by the
// class's name.
#include "net_objects.h"
#include "net_calls.h"
#include "oo.h"
#include "root.h"
#include "heap.h"
#include "names.h"
#include "nameclass.h"
#include "../gui/gui_model.h"
#include "plugin_entries.h"
#include "net_library.h"

namespace {

constexpr uint64_t NAME_UNITS = 256;   // longer class names are not looked for

// The NetType object whose namespace is the class the node names, or 0.
int class_object_of_node(pocket* node) {
    if (!node || sn_class(node) != NC_NAMESPACE || !is_space_value(sn_value(node))) return 0;
    pocket* cls = space_of_ref(sn_value(node));
    if (!cls || !is_namespace_pocket(cls) || !(ns_flags(cls) & NSF_CLASS)) return 0;
    int k = gui_object_of_space(cls);
    return gui_class_of(k) == GC_NET_TYPE ? k : 0;
}

}  // namespace

void* net_find_class_type(int n, const char16_t* name) {
    if (!name) return nullptr;
    uint64_t length = 0;
    while (name[length] && length < NAME_UNITS) length++;
    if (!length || length >= NAME_UNITS) return nullptr;
    // from the object's namespace outwards; the root ends the search
    for (pocket* ns = gui_space_of_object(n); ns; ns = space_parent(ns)) {
        pocket* header = as_pocket(pword(ns, NS_TREE));
        int k = class_object_of_node(symbol_lookup_in_tree(header, name, length, ET_WCHAR16, true));
        if (k) return net_object_handles(k)->aux;
        if (gui_object_of_space(ns) == 1) break;
    }
    return nullptr;
}

namespace {

constexpr int NW_TYPE_FROM_DOTTED_NAME = 81;
constexpr uint64_t PATH_UNITS = 1024;          // a class's dotted path
constexpr uint64_t NSF_NET_ROOT = 0x80;        // outer namespaces are no part of a type's name
constexpr int NESTING_LIMIT = 64;              // enclosing classes followed

uint64_t node_name(pocket* ns, char16_t* out, uint64_t cap) {
    word w = pword(ns, NS_NAME);
    return is_pocket_word(w) ? net_node_text(as_pocket(w), out, cap) : 0;
}

void* class_type(pocket* cls, int depth);

// The .NET type of the class: its dotted path (from the root or the first
// namespace that starts a type path), or its name within the type of an
// enclosing class, asked of the bridge.
void* computed_type(pocket* cls, int depth) {
    static char16_t path[PATH_UNITS];
    pocket* parent = space_parent(cls);
    void* outer = nullptr;
    uint64_t at = PATH_UNITS - 1;
    path[at] = 0;
    auto prepend = [&](pocket* ns) -> bool {
        char16_t part[256];
        uint64_t n = node_name(ns, part, 256);
        if (!n || n + 1 > at) return false;
        if (at < PATH_UNITS - 1) path[--at] = u'.';
        at -= n;
        for (uint64_t k = 0; k < n; k++) path[at + k] = part[k];
        return true;
    };
    if (!prepend(cls)) return nullptr;
    int p = parent ? gui_object_of_space(parent) : 0;
    if (parent && gui_class_of(p) == GC_NET_TYPE && (ns_flags(parent) & NSF_CLASS) && depth < NESTING_LIMIT) {
        temps_node hc;
        temps_push(&hc, add_ref(cls));
        outer = class_type(parent, depth + 1);
        temps_pop(&hc);
        release_slot(&hc.pocket);
    } else {
        for (pocket* ns = parent; ns && gui_object_of_space(ns) != 1 && !(ns_flags(ns) & NSF_NET_ROOT);
             ns = space_parent(ns))
            if (!prepend(ns)) return nullptr;
    }
    void* scope = net_using_handle();
    return net_call<void*>(net_interface(), NW_TYPE_FROM_DOTTED_NAME, outer, scope,
                           static_cast<const char16_t*>(path + at));
}

void* class_type(pocket* cls, int depth) {
    int n = gui_object_of_space(cls);
    net_handles* h = gui_class_of(n) == GC_NET_TYPE ? net_object_handles(n) : nullptr;
    if (!h) return nullptr;
    if (h->aux) return h->aux;
    void* t = computed_type(cls, depth);
    // the object may have moved in the table while the bridge was asked
    if (net_handles* again = net_object_handles(n)) again->aux = t;
    return t;
}

}  // namespace

void* net_class_type(pocket* cls) {
    if (!cls || !is_namespace_pocket(cls)) return nullptr;
    return class_type(cls, 0);
}

int net_class_type_object(pocket* cls) {
    int n = gui_object_of_space(cls);
    if (gui_class_of(n) == GC_NET_TYPE) return n;
    temps_node hc, ph;
    temps_push(&hc, add_ref(cls));
    temps_push(&ph, pocket_alloc(ET_NESTED, 1, 0));
    gui_items(ph.pocket)[0] = as_word(add_ref(shared_empty_numeric()));
    oo_gui.create(as_pocket(hc.pocket), GC_NET_TYPE, ph.pocket, space_parent(as_pocket(hc.pocket)));
    temps_pop(&ph);
    release_slot(&ph.pocket);
    temps_pop(&hc);
    n = gui_object_of_space(as_pocket(hc.pocket));
    release_slot(&hc.pocket);
    return gui_class_of(n) == GC_NET_TYPE ? n : 0;
}

namespace {

plugin_error_frame* copy_frames = nullptr;

struct space_copy {
    int source;
    int made;
};

// The namespace copied as for export, the copy given a NetType object of
// its own and none of the names it found through ⎕USING.
void copy_for_object(void* context) {
    auto* job = static_cast<space_copy*>(context);
    pocket* ns = gui_space_of_object(job->source);
    temps_node h;
    temps_push(&h, add_ref(as_pocket(pword(ns, NS_OWN_REF))));
    graph_prepare_for_export(&h.pocket);
    pocket* copy = space_of_ref(h.pocket);
    int n = gui_object_of_space(copy);
    if (gui_class_of(n) != GC_NET_TYPE || n == job->source) n = net_class_type_object(copy);
    if (n) {
        push_space_frame();
        set_current_space(as_word(gui_space_of_object(n)));
        // the handles are the source's: they stay with it
        net_names_forget_copied();
        pop_space_frame();
    }
    temps_pop(&h);
    release_slot(&h.pocket);
    job->made = n;
}

}  // namespace

int net_class_instance_object(int class_object, void* object, void* aux) {
    (void)aux;   // the instance's own object has none
    if (run_deferred_gui_actions_hook) run_deferred_gui_actions_hook();
    pocket* cls = gui_space_of_object(class_object);
    if (!cls || !is_namespace_pocket(cls) || gui_class_of(class_object) != GC_NET_TYPE) return 0;
    if (!(ns_flags(cls) & NSF_CLASS)) {
        // a plain namespace: each .NET object gets a copy of it; one that
        // cannot be copied binds nothing
        space_copy job{class_object, 0};
        if (plugin_trapped(&copy_frames, false, copy_for_object, nullptr, &job)) return 0;
        net_handles* h = job.made ? net_object_handles(job.made) : nullptr;
        if (!h) return 0;
        h->object = object;
        h->aux = nullptr;
        return job.made;
    }
    temps_node hi;
    temps_push(&hi, oo_instance_for_bridge(as_word(cls)));
    oo_attach_net_type_object(&hi.pocket);
    int n = gui_object_of_space(as_pocket(hi.pocket));
    temps_pop(&hi);
    release_slot(&hi.pocket);
    net_handles* h = gui_class_of(n) == GC_NET_TYPE ? net_object_handles(n) : nullptr;
    if (!h) return 0;
    h->object = object;
    h->aux = nullptr;
    // the class's .NET type: as bound, else as built for it
    net_handles* c = net_object_handles(class_object);
    void* type = c ? (c->class_type ? c->class_type : c->aux) : nullptr;
    void* copy = type ? net_call<void*>(net_handle_domain(type), NW_DUPLICATE, type) : nullptr;
    if (net_handles* again = net_object_handles(n)) again->class_type = copy;
    return n;
}
