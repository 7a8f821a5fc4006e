// Interfaces that arrive in values become objects of the workspace: a new
// OLEClient object with a namespace of its own, bound to the interface. The
// reverse ways find the interface behind a namespace, a handle given out, or
// a name.
#include <cstring>
#include <vector>

#include "../gui/gui_model.h"
#include "error.h"
#include "names.h"
#include "nspath.h"
#include "ole_client.h"
#include "server_setup.h"
#include "variant_convert.h"

void ole_client_adopt(int n, IDispatch* d);

namespace {

// Interfaces given out as numbers, each with a reference held: only these
// numbers are ever taken back as interfaces.
std::vector<IDispatch*> handles;

}  // namespace

void ole_child_namespace(word* slot, IDispatch* d) {
    gui_table_check();
    temps_node ns;
    temps_push(&ns, new_namespace(nullptr));
    word own = pword(as_pocket(ns.pocket), NS_OWN_REF);
    int n = gui_new_record(GC_OLECLIENT, 1, is_pocket_word(own) ? add_ref(as_pocket(own)) : nullptr);
    gui_link_space(as_pocket(ns.pocket), n);
    // the object arrived in a value: it goes when the value's last copy does
    gui_head(n)[H_FLAGS] |= OF_GOES_WITH_SPACE;
    ole_client_adopt(n, d);
    temps_pop(&ns);
    *slot = ns.pocket;
}

int ole_object_wrap(word* slot, IDispatch* d, int32_t) {
    ole_child_namespace(slot, d);
    return 1;
}

int ole_child_object_create(word* slot, IDispatch* d) { return ole_object_wrap(slot, d, 0); }

IDispatch* ole_dispatch_of_namespace(pocket* ns) {
    int n = ns ? gui_object_of_space(ns) : 0;
    if (n && gui_class_of(n) == GC_OLESERVER) {
        // a server hands out the object that would serve a new client of it
        IUnknown* u = nullptr;
        IDispatch* d = nullptr;
        if (server_instance_for(n, &u, nullptr) && u) u->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d));
        return d;
    }
    IDispatch* d = n ? ole_dispatch_of_object(n) : nullptr;
    if (d) d->AddRef();
    return d;
}

uint64_t ole_handle_of(IDispatch* d) {
    for (IDispatch* h : handles)
        if (h == d) return uint64_t(reinterpret_cast<uintptr_t>(d));
    d->AddRef();
    handles.push_back(d);
    return uint64_t(reinterpret_cast<uintptr_t>(d));
}

void ole_handles_release() {
    std::vector<IDispatch*> given;
    given.swap(handles);
    for (IDispatch* h : given) h->Release();
}

IDispatch* ole_dispatch_of_handle(uint64_t handle) {
    for (IDispatch* h : handles)
        if (uint64_t(reinterpret_cast<uintptr_t>(h)) == handle) {
            h->AddRef();
            return h;
        }
    return nullptr;
}

IDispatch* ole_dispatch_of_name(pocket* name) {
    IDispatch* d = name ? ole_dispatch_of_object(gui_object_of_value(as_word(name))) : nullptr;
    if (d) d->AddRef();
    return d;
}
