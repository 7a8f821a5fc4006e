// Exported objects' COM side once they are set up: the interface array with
// the inner unknown and the class factory, the class object registered when
// COM started the process, and the object that serves a client by its RunMode.
#include <cstdlib>
#include "connection_points.h"
#include "ole_client.h"
#include "ole_server.h"
#include "server_dispatch.h"
#include "server_events.h"
#include "server_iids.h"
#include "server_objects.h"
#include "server_point_container.h"
#include "server_setup.h"
#include "server_trap.h"
#include "server_call_cache.h"
#include "tlib_unload.h"
#include "tlib_records.h"
#include "tlib_export.h"
#include "callline.h"
#include "error.h"
#include "evaluator.h"
#include "execute.h"
#include "names.h"
#include "op.h"
#include "root.h"
#include "tokens.h"
#include "heap.h"
#include "traverse.h"
#include "wrapcall.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"

int creating_instance = 0;

namespace {

// ---- the class factory ----
HRESULT cf_create_instance(com_iface* p, IUnknown* outer, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    IUnknown* made = nullptr;
    if (!server_instance_for(p->object_number, &made, outer) || !made) return E_UNEXPECTED;
    return made->QueryInterface(iid, out);
}

HRESULT cf_lock_server(com_iface*, int lock) {
    server_live_count += lock ? 1 : -1;
    return S_OK;
}

HRESULT cf_not_implemented(com_iface*) { return E_NOTIMPL; }

const com_method class_factory_methods[8] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&cf_create_instance),
    reinterpret_cast<com_method>(&cf_lock_server),
    reinterpret_cast<com_method>(&cf_not_implemented),
    reinterpret_cast<com_method>(&cf_not_implemented),
    reinterpret_cast<com_method>(&cf_not_implemented),
};

// The interfaces a client of an OLEServer reaches: dispatch, container,
// point enumerator and event point, and the type library.
void serving_interfaces(int n, server_object* so) {
    com_iface** own = so->interfaces->own;
    if (!own[SV_DISPATCH]) own[SV_DISPATCH] = sdispatch_new(n);
    if (!own[SV_POINT_CONTAINER]) own[SV_POINT_CONTAINER] = server_point_container_new(n);
    if (!own[SV_ENUM_POINTS]) own[SV_ENUM_POINTS] = server_enum_points_new(n);
    if (!own[SV_EVENT_POINT]) {
        connection_point* c = com_event_point_new(n);
        own[SV_EVENT_POINT] = c ? &c->head : nullptr;
    }
    if (!so->interfaces->type_library) {
        ITypeLib* lib = nullptr;
        if (SUCCEEDED(server_type_library(n, &lib))) so->interfaces->type_library = lib;
    }
}

void setup(int n, server_part* part) {
    server_object* so = part->server;
    if (!so || so->interfaces) return;
    so->interfaces = static_cast<server_interface_array*>(calloc(1, sizeof(server_interface_array)));
    if (!so->interfaces) return;
    so->interfaces->own[SV_UNKNOWN] = server_inner_unknown_new(n);
    so->interfaces->own[SV_CLASS_FACTORY] = com_iface_new(class_factory_methods, "SCLASSFACTORY2", n);
    if (!ole_server_started_by_com() || creating_instance || (part->server_flags & SERVER_IS_INSTANCE) ||
        ole_server_has_exporting_ancestor(n))
        return;
    auto* unknown = reinterpret_cast<IUnknown*>(so->interfaces->own[SV_UNKNOWN]);
    uint32_t flags = part->run_mode == RUN_RUNNING_OBJECT ? REGCLS_MULTIPLEUSE : uint32_t(part->run_mode);
    if (SUCCEEDED(CoRegisterClassObject(so->clsid, unknown, CLSCTX_LOCAL_SERVER, flags, &so->class_cookie))) {
        so->registration |= REGISTERED_CLASS_OBJECT;
        server_class_objects++;
    }
    if (part->run_mode != RUN_RUNNING_OBJECT) return;
    // a client finds the running object by the table alone: it must answer
    // for its members from the start
    serving_interfaces(n, so);
    if (SUCCEEDED(RegisterActiveObject(unknown, so->clsid, 1, &so->active_cookie)))
        so->registration |= REGISTERED_RUNNING_OBJECT;
}

void release(int n, server_part* part) {
    server_object* so = part->server;
    if (!so) return;
    if (!(part->server_flags & SERVER_IS_INSTANCE)) {
        if (so->registration & REGISTERED_CLASS_OBJECT) {
            CoRevokeClassObject(so->class_cookie);
            server_class_objects--;
        }
        if (so->registration & REGISTERED_RUNNING_OBJECT) RevokeActiveObject(so->active_cookie, nullptr);
        so->registration = 0;
    }
    // interfaces a client still holds stay, answering as of no server
    if (!part->outstanding_refs) server_interfaces_free(so->interfaces);
    else server_interfaces_orphan(so->interfaces);
    so->interfaces = nullptr;
    (void)n;
}

DISPID event_dispid(int n, const char16_t* name) {
    uint32_t length = 0;
    while (name[length]) length++;
    export_member* m = nullptr;
    export_member_list* l = comexport_list(n, EXPORT_EVENTS);
    if (!l || !comexport_find_member(l, name, length, &m) || !m || (m->export_flags & EXPORT_HIDDEN)) return -1;
    return DISPID(exported_event_dispid(n, name, length));
}

constexpr int KEPT_NAMESPACE_ID = SERVER_KEPT_NAMESPACE_ID;
constexpr unsigned INSTANCE_CALL_CODE = 171;   // the frame of the line a call stands on
constexpr uint32_t NAME_UNITS = 256;

struct instance_request {
    int n;
    int made;
};

// A copy of the object's namespace, made as ⎕NS makes one, with an object
// of its own: the new instance.
void copy_step(void* context) {
    auto* r = static_cast<instance_request*>(context);
    pocket* ns = gui_space_of_object(r->n);
    if (!ns) return;
    temps_node space;
    temps_push(&space, add_ref(ns));
    push_space_frame();
    set_current_space(space.pocket);
    temps_pop(&space);
    release_slot(&space.pocket);
    release_register(Larg);
    release_register(Rarg);
    release_slot(&PFUNCTION);
    PFUNCTION = TK_EXECUTE;
    Rarg.pocket = as_word(wide_string_array(u"⎕NS ⎕THIS"));
    uint8_t expected = result_expected;
    result_expected = 1;
    release_register(Rslt);
    calling_line_keep(INSTANCE_CALL_CODE);
    creating_instance = 1;
    int error = run_now_protected(CALLER_OLE_EVENT);
    creating_instance = 0;
    result_expected = expected;
    if (error) {
        calling_line_restore(INSTANCE_CALL_CODE);
        pop_space_frame();
        return;
    }
    operator_frame_pop();
    temps_node copy;
    temps_push(&copy, nullptr);
    copy.pocket = Rslt.pocket;
    Rslt.pocket = 0;
    Rslt.accessor = 0;
    release_slot(&PFUNCTION);
    release_register(Rarg);
    pocket* copied = is_pocket_word(copy.pocket) ? space_of_ref(copy.pocket) : nullptr;
    int made = copied ? gui_object_of_space(copied) : 0;
    if (made > 1 && made != r->n && ole_server_part(made)) {
        gui_other_store(made, KEPT_NAMESPACE_ID, add_ref(as_pocket(copy.pocket)));
        // kept for its clients alone: it goes when close_instance lets go
        gui_head(made)[H_FLAGS] |= OF_GOES_WITH_SPACE;
        // an instance is of its class object's class, whatever its own name
        char16_t name[NAME_UNITS];
        if (ole_server_class_name(r->n, name, NAME_UNITS)) gui_other_store(made, PID_CLASSNAME, wide_string_array(name));
        r->made = made;
    }
    temps_pop(&copy);
    release_slot(&copy.pocket);
    pop_space_frame();
}

constexpr uint64_t RESERVE_EXTRA_WORDS = 2048;   // over the copy's own size

struct reserve_job {
    pocket* ns;
    bool taken;
};

void reserve_step(void* context) {
    auto* r = static_cast<reserve_job*>(context);
    reg_slot& held = reg(OBJECT_SIZE_REGISTER);
    release_register(held);
    held.pocket = as_word(add_ref(r->ns));
    uint64_t bytes = object_size_walk(nullptr);
    release_register(held);
    if (!bytes) return;
    // taken and freed with the rover on it: the copy's allocations find it
    word* block = getspace(bytes / 4 + RESERVE_EXTRA_WORDS);
    heap_free_block(block);
    g_heap.rover = block;
    r->taken = true;
}

// The last client of an instance has gone: it lets its namespace go.
void close_instance(int n) {
    if (!gui_other_value(n, KEPT_NAMESPACE_ID)) return;
    gui_other_store(n, KEPT_NAMESPACE_ID, add_ref(shared_empty_numeric()));
}

}  // namespace

void server_libraries_written() {
    // the servers' own copies answer GetIDsOfNames and name DISPIDs: they are read again when next asked
    for (int n = 2, end = gui_object_limit(); n < end; n++) {
        server_part* sp = ole_server_part(n);
        server_interface_array* a = sp && sp->server ? sp->server->interfaces : nullptr;
        if (!a || !a->type_library) continue;
        a->type_library->Release();
        a->type_library = nullptr;
    }
    server_interfaces_epoch++;
    // so are the DISPIDs the clients were told through them
    ole_member_forget();
    // the workspace's clients read the new library; whoever else held the old keeps it
    temps_node old;
    temps_push(&old, tlib_retire(workspace_type_library_guid()));
    if (!old.pocket) {
        temps_pop(&old);
        return;
    }
    for (int n = 2, end = gui_object_limit(); n < end; n++)
        if (gui_class_of(n) == GC_OLECLIENT && ole_object_library(n) == as_pocket(old.pocket)) ole_type_info_attach(n);
    temps_pop(&old);
    if (as_pocket(old.pocket)->ref_count == 1) tlib_unload(as_pocket(old.pocket));
    release_slot(&old.pocket);
}

bool server_reserve_space(pocket* ns) {
    if (!ns) return false;
    reserve_job r{ns, false};
    uint32_t error = 0;
    return server_trapped_call(reserve_step, &r, &error) && r.taken;
}

int server_instance_for(int n, IUnknown** out, IUnknown* outer) {
    *out = nullptr;
    server_part* sp = server_part_of(n);
    server_object* so = sp ? ole_server_object(n) : nullptr;
    if (!so || !so->interfaces) return 0;
    if (sp->run_mode == RUN_SINGLE_USE || sp->run_mode == RUN_RUNNING_OBJECT) {
        serving_interfaces(n, so);
        *out = reinterpret_cast<IUnknown*>(so->interfaces->own[SV_UNKNOWN]);
        return n;
    }
    if (sp->run_mode != RUN_MULTI_USE && sp->run_mode != RUN_MULTI_USE_SEPARATE) return 0;
    // every client gets an instance of its own, a copy of the namespace,
    // made only where the workspace has room for it
    if (!server_reserve_space(gui_space_of_object(n))) return 0;
    instance_request r{n, 0};
    uint32_t error = 0;
    if (!gui_protected_call(copy_step, &r, &error) || !r.made) return 0;
    ole_server_mark_instance(r.made);
    server_object* made = ole_server_object(r.made);
    if (!made) return 0;
    if (!made->interfaces) setup(r.made, ole_server_part(r.made));
    if (!made->interfaces) return 0;
    made->outer_unknown = outer;
    serving_interfaces(r.made, made);
    *out = reinterpret_cast<IUnknown*>(made->interfaces->own[SV_UNKNOWN]);
    return r.made;
}

void server_setup_install() {
    ole_server_setup_hook = setup;
    ole_server_release_hook = release;
    server_close_instance_hook = close_instance;
    server_event_dispid_hook = event_dispid;
}
