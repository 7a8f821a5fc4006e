// NetControl objects: a .NET control the bridge makes by class name and
// hands over as a COM interface, hosted from then on through the OLE site
// of hosted controls; the count of controls made in the process.
#include <cstdlib>
#include "net_objects.h"
#include "net_calls.h"
#include "error.h"
#include "root.h"
#include "text.h"
#include "../com/ocx_site.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

namespace {

constexpr const char* SRC = "dotnet";
constexpr uint64_t CLASS_UNITS = 256;   // class names beyond 255 characters are cut
constexpr int ID_BASECLASS = 8, ID_CLASSNAME = 9;

int32_t control_count = 0;

// What a NetControl being made is given, and what its check made.
char16_t class_name[CLASS_UNITS];
IUnknown* made_interface = nullptr;
void* made_type = nullptr;

void stage(int id, word v) {
    if (id < 0) {
        class_name[0] = 0;
        return;
    }
    if ((id == ID_CLASSNAME || (id == ID_BASECLASS && !class_name[0])) && is_pocket_word(v) && gui_is_text(v)) {
        uint64_t k = copy_chars_from_array(class_name, CLASS_UNITS - 1, as_pocket(v), false);
        class_name[k] = 0;
    }
}

// The control of the class given, and its COM interface; false when any
// step gives nothing.
bool make_control() {
    // what a creation refused after its check left behind
    if (made_interface) made_interface->Release(), made_interface = nullptr;
    net_release_handle(made_type);
    made_type = nullptr;
    if (!class_name[0] || !load_bridge_library(nullptr)) return false;
    static char16_t full[CLASS_UNITS];
    uint64_t k = 0;
    while (class_name[k]) k++;
    void* found = net_using_find_type(class_name, k, full, CLASS_UNITS);
    if (!found) return false;
    net_release_handle(found);
    void* scope = net_using_handle();
    temps_node node;
    temps_push(&node, nullptr);
    void* type = nullptr;
    void* control = net_call<void*>(net_domain_for(scope), NW_CREATE_CONTROL, scope,
                                    static_cast<const char16_t*>(full), &node, &type);
    temps_pop(&node);
    release_slot(&node.pocket);
    if (!control) {
        net_release_handle(type);
        return false;
    }
    IUnknown* iface = nullptr;
    uintptr_t failed = net_call<uintptr_t>(net_domain_for(control), NW_CONTROL_INTERFACE, control, &iface);
    // the COM interface keeps the control from here on
    net_release_handle(control);
    if (failed || !iface) {
        // without an interface nothing is hosted
        if (iface) iface->Release();
        net_release_handle(type);
        return false;
    }
    made_interface = iface;
    made_type = type;
    return true;
}

// The control is made while the object's values are checked, so that a
// control that cannot be had leaves no object.
void commit(int n) {
    if (n) return;
    if (!make_control()) signal_error(ERR_DOMAIN, 0, 0, SRC, __LINE__);
}

void control_created(int n) {
    IUnknown* iface = made_interface;
    void* type = made_type;
    made_interface = nullptr;
    made_type = nullptr;
    if (!iface) return;
    auto* s = static_cast<ocx_site*>(calloc(1, sizeof(ocx_site)));
    if (s) {
        s->interfaces = site_interface_set_new(n);
        s->control = control_interface_table_new(iface);
    }
    iface->Release();
    if (!s || !s->interfaces || !s->control) {
        ocx_site_free(s);
        net_release_handle(type);
        return;
    }
    ocx_site_attach(n, s);
    net_handles* h = net_object_handles(n);
    *h = net_handles{};
    h->aux = type;
    control_count++;
}

// The site goes first, then the type handle and the second handle, once.
void control_destroyed(int n) {
    ocx_site_destroy(n);
    net_handles* h = net_object_handles(n);
    if (!h) return;
    void* held[4] = {h->aux, h->object, h->sink, h->class_type};
    *h = net_handles{};
    if (net_library_loaded())
        for (void* x : held) net_release_handle(x);
}

const gui_class_hook control_row = {stage, commit, control_created, nullptr, nullptr, control_destroyed, nullptr,
                                    nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

int32_t net_control_count() { return control_count; }

void net_control_install() { gui_class_hook_set(GC_NET_CONTROL, &control_row); }
