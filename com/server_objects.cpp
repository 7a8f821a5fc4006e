// Server parts, server objects and interface arrays of exported objects, and
// the shared IUnknown of their interface objects with the counts that keep
// a server alive.
#include <cstdlib>
#include <cstring>
#include <vector>
#include "server_objects.h"
#include "server_iids.h"
#include "connection_points.h"
#include "server_call_cache.h"
#include "host_process.h"
#include "../gui/gui_model.h"

// Keeps an exported object's interfaces alive as long as clients hold them. A reference raises
// three counts: the interface's ref_count, the object's outstanding_refs and the process's
// server_live_count; a release lowers them again. The object's last release runs server_teardown,
// while server_destroy ends the server even if clients remain and moves the interfaces they hold
// to the orphans list. An aggregated object also passes queries and counts to its outer unknown,
// except through the methods of its inner unknown.
int32_t server_live_count = 0;
int32_t server_class_objects = 0;
void (*server_close_instance_hook)(int n) = nullptr;
void (*server_last_release_hook)() = nullptr;

namespace {

// Not an index into own: server_own_query_interface takes this entry from type_library instead.
constexpr int TYPE_LIBRARY_ENTRY = 18;   // the foreign ITypeLib, in the QueryInterface table

server_part* owner_part(com_iface* p) { return p->object_number ? server_part_of(p->object_number) : nullptr; }

IUnknown* outer_of(server_part* sp) { return sp && sp->server ? sp->server->outer_unknown : nullptr; }

}  // namespace

// The zeroed memory matters: a null entry in own reads as an interface not made, and a null
// dispatch_iid as no dispinterface.
server_object* server_object_new() {
    auto* s = static_cast<server_object*>(calloc(1, sizeof(server_object)));
    if (!s) return nullptr;
    s->interfaces = static_cast<server_interface_array*>(calloc(1, sizeof(server_interface_array)));
    if (!s->interfaces) {
        free(s);
        return nullptr;
    }
    return s;
}

server_interface_array* server_of_object(int n) {
    server_part* sp = server_part_of(n);
    return sp && sp->server ? sp->server->interfaces : nullptr;
}

IDispatch* server_dispatch(int n) {
    server_interface_array* a = server_of_object(n);
    return a ? reinterpret_cast<IDispatch*>(a->own[SV_DISPATCH]) : nullptr;
}

IUnknown* server_object_unknown(int n) {
    server_interface_array* a = server_of_object(n);
    return a ? reinterpret_cast<IUnknown*>(a->own[SV_UNKNOWN]) : nullptr;
}

HRESULT server_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!p->object_number) return E_NOINTERFACE;
    if (IUnknown* outer = outer_of(owner_part(p))) return outer->QueryInterface(iid, out);
    return server_own_query_interface(p, iid, out);
}

// Does not ask the outer unknown, so an outer object can query through the inner one without the
// question coming back to it.
HRESULT server_own_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    server_interface_array* a = p->object_number ? server_of_object(p->object_number) : nullptr;
    if (!a) return E_NOINTERFACE;
    struct row {
        const IID* iid;
        int entry;
    };
    // IPerPropertyBrowsing (entry 14) is never handed out
    static const row rows[] = {
        {&IID_IUnknown, SV_UNKNOWN},
        {&IID_IClassFactory, SV_CLASS_FACTORY},
        {&IID_IDispatch, SV_DISPATCH},
        {&IID_ITypeLib, TYPE_LIBRARY_ENTRY},
        {&IID_IOleObject, SV_OLE_OBJECT},
        {&IID_IOleInPlaceObject, SV_INPLACE_OBJECT},
        {&IID_IOleInPlaceActiveObject, SV_INPLACE_ACTIVE},
        {&IID_IViewObject2, SV_VIEW_OBJECT},
        {&IID_IViewObject, SV_VIEW_OBJECT},
        {&IID_IPersistStreamInit, SV_PERSIST_STREAM},
        {&IID_IPersist, SV_PERSIST_STREAM},
        {&IID_IPersistStorage, SV_PERSIST_STORAGE},
        {&IID_IPersistPropertyBag, SV_PROPERTY_BAG},
        {&IID_IConnectionPointContainer, SV_POINT_CONTAINER},
        {&IID_IProvideClassInfo2, SV_CLASS_INFO},
        {&IID_IProvideClassInfo, SV_CLASS_INFO},
        {&IID_IOleControl, SV_OLE_CONTROL},
        {&IID_IConnectionPoint, SV_EVENT_POINT},
        {&IID_IDataObject, SV_DATA_OBJECT},
        {&IID_IEnumConnectionPoints, SV_ENUM_POINTS},
    };
    int entry = -1;
    for (const row& r : rows) {
        if (IsEqualGUID(iid, *r.iid)) {
            entry = r.entry;
            break;
        }
    }
    // The class's own dispinterface differs from server to server, so it cannot stand in the
    // static table. The GUID_NULL test keeps a server without one from answering to a null
    // identifier.
    if (entry < 0) {
        server_part* sp = server_part_of(p->object_number);
        if (sp && sp->server && !IsEqualGUID(sp->server->dispatch_iid, GUID_NULL) &&
            IsEqualGUID(iid, sp->server->dispatch_iid))
            entry = SV_DISPATCH;
    }
    IUnknown* u = entry == TYPE_LIBRARY_ENTRY ? a->type_library
                  : entry >= 0                ? reinterpret_cast<IUnknown*>(a->own[entry])
                                              : nullptr;
    if (!u) return E_NOINTERFACE;
    // The reference is counted on the interface handed out, which may be another than p; each
    // keeps its own ref_count.
    u->AddRef();
    *out = u;
    return S_OK;
}

namespace {

// Returns the object's total, not the interface's: two references on one interface and one on
// another give 3. An orphan has only its own count to return.
ULONG inner_add_ref(com_iface* p) {
    p->ref_count++;
    server_live_count++;
    server_part* sp = owner_part(p);
    return sp ? ULONG(++sp->outstanding_refs) : ULONG(p->ref_count);
}

std::vector<server_interface_array*> orphans;

bool unheld(const server_interface_array* a) {
    for (com_iface* q : a->own)
        if (q && q->ref_count > 0) return false;
    return true;
}

// The last reference on an orphaned array's interfaces frees the array.
void release_orphan(com_iface* p) {
    for (size_t i = 0; i < orphans.size(); i++) {
        server_interface_array* a = orphans[i];
        bool holds = false;
        for (com_iface* q : a->own) holds = holds || q == p;
        if (!holds) continue;
        if (unheld(a)) {
            // The array leaves the list before it is freed. The free takes p with it, which is why
            // inner_release reads the count beforehand.
            orphans.erase(orphans.begin() + std::ptrdiff_t(i));
            server_interfaces_free(a);
        }
        return;
    }
}

ULONG inner_release(com_iface* p) {
    int n = p->object_number;
    server_part* sp = owner_part(p);
    p->ref_count--;
    server_live_count--;
    if (!sp) {
        ULONG left = ULONG(p->ref_count);
        if (left == 0) release_orphan(p);
        return left;
    }
    sp->outstanding_refs--;
    // Runs when this one interface is let go, even if others of the same object are still held.
    if (p->ref_count == 0 && p->release_hook) p->release_hook(p);
    // Copied after the hook, so that a change it makes to the count is seen, and before the
    // teardown, after which neither p nor sp is read again.
    int32_t left = sp->outstanding_refs;
    if (left == 0) server_teardown(n);
    // an interpreter started only to serve ends with its last client
    if (server_live_count >= 0 && (server_live_count == 0 || server_live_count <= server_class_objects) &&
        !in_host_process && server_last_release_hook)
        server_last_release_hook();
    return ULONG(left);
}

const com_method inner_unknown_methods[3] = {
    reinterpret_cast<com_method>(&server_own_query_interface),
    reinterpret_cast<com_method>(&inner_add_ref),
    reinterpret_cast<com_method>(&inner_release),
};

}  // namespace

com_iface* server_inner_unknown_new(int n) { return com_iface_new(inner_unknown_methods, "SUNKNOWN", n); }

// The object's own counts rise even when it is aggregated, but the number returned is then the
// outer's.
ULONG server_add_ref(com_iface* p) {
    ULONG inner = inner_add_ref(p);
    if (IUnknown* outer = outer_of(owner_part(p))) return outer->AddRef();
    return inner;
}

ULONG server_release(com_iface* p) {
    // The outer goes first: inner_release may tear down the server, and with it the record of who
    // the outer is.
    if (IUnknown* outer = outer_of(owner_part(p))) outer->Release();
    return inner_release(p);
}

void server_interfaces_free(server_interface_array* array) {
    if (!array) return;
    server_interfaces_epoch++;
    for (com_iface* p : array->own) {
        if (connection_point* c = as_connection_point(p)) connection_point_free(c);
        else com_iface_free(p);
    }
    if (array->type_library) array->type_library->Release();
    if (array->parent_dispatch) array->parent_dispatch->Release();
    free(array);
}

void server_interfaces_orphan(server_interface_array* array) {
    if (!array) return;
    // The zero cuts each interface from its object: later queries get E_NOINTERFACE, and later
    // releases take the orphan path of inner_release without touching the part.
    for (com_iface* q : array->own)
        if (q) q->object_number = 0;
    if (unheld(array)) server_interfaces_free(array);
    else orphans.push_back(array);
}

namespace {
// Each pending block begins with the pointer to the next, read before the block is freed. The
// interface array is not freed here, so callers must have dealt with it first.
void server_object_free(server_object* s) {
    if (!s) return;
    while (s->pending_list) {
        void* next = *static_cast<void**>(s->pending_list);
        free(s->pending_list);
        s->pending_list = next;
    }
    free(s);
}
}  // namespace

void server_teardown(int n) {
    server_part* sp = server_part_of(n);
    if (!sp || !sp->server) return;
    server_object* s = sp->server;
    // The parent's reference is taken out of the array so that server_interfaces_free does not
    // drop it. It is released at the very end, since it may be the parent's last and start a
    // teardown there too.
    IUnknown* parent = s->interfaces ? s->interfaces->parent_dispatch : nullptr;
    if (s->interfaces) s->interfaces->parent_dispatch = nullptr;
    if (sp->run_mode == RUN_SINGLE_USE || sp->run_mode == RUN_RUNNING_OBJECT) {
        if (!in_host_process) {
            server_interfaces_free(s->interfaces);
            s->interfaces = nullptr;
            server_object_free(s);
            sp->server = nullptr;
        }
    } else if ((sp->server_flags & SERVER_IS_INSTANCE) && !(sp->server_flags & SERVER_CLOSING)) {
        // Closing the object may lead back into this function; the flag makes that second pass
        // skip the branch.
        sp->server_flags |= SERVER_CLOSING;
        server_interface_array* a = s->interfaces;
        // With the array detached, a server_destroy reached from the hook finds no interfaces, and
        // the array is freed once, below.
        s->interfaces = nullptr;
        // the GUI side releases the namespace and closes the object
        if (server_close_instance_hook) server_close_instance_hook(n);
        server_interfaces_free(a);
        sp = server_part_of(n);
        // The hook may have destroyed the object and s with it, so s is freed only if the part,
        // looked up again, still points at it.
        if (sp && sp->server == s) {
            server_object_free(s);
            sp->server = nullptr;
        }
    }
    if (parent) parent->Release();
}

void server_destroy(int n) {
    server_part* sp = server_part_of(n);
    if (!sp) return;
    if (server_object* s = sp->server) {
        if (!(sp->server_flags & SERVER_IS_INSTANCE)) {
            if (s->registration & REGISTERED_CLASS_OBJECT) {
                CoRevokeClassObject(s->class_cookie);
                server_class_objects--;
            }
            if (sp->run_mode == RUN_RUNNING_OBJECT && (s->registration & REGISTERED_RUNNING_OBJECT)) RevokeActiveObject(s->active_cookie, nullptr);
        }
        // interfaces a client still holds stay, answering as of no server
        if (!sp->outstanding_refs) server_interfaces_free(s->interfaces);
        else server_interfaces_orphan(s->interfaces);
        server_object_free(s);
        sp->server = nullptr;
    }
}

// Makes the returned object hold a reference to its caller until its own teardown or a later call
// here. An object that returns itself is left alone, since a reference to itself would keep its
// count from reaching zero.
void server_retain_dispatch(IDispatch* returned, IDispatch* caller) {
    if (!returned || returned == caller) return;
    auto* p = reinterpret_cast<com_iface*>(returned);
    // only the interpreter's own dispatch objects carry an owner
    if (p->public_table != com_call_thunks || !p->object_number) return;
    server_interface_array* a = server_of_object(p->object_number);
    if (!a || reinterpret_cast<void*>(a->own[SV_DISPATCH]) != static_cast<void*>(returned)) return;
    // The new reference is added before the old one is dropped: when both are the same caller and
    // the old one is its last, the other order would end it.
    if (caller) caller->AddRef();
    if (a->parent_dispatch) a->parent_dispatch->Release();
    a->parent_dispatch = caller;
}

// Has its own way in because a query for IID_IConnectionPoint leads to the event point. The caller
// owns the reference it gets.
HRESULT server_property_sink_point(com_iface* p, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    server_interface_array* a = p->object_number ? server_of_object(p->object_number) : nullptr;
    if (!a || !a->own[SV_PROPSINK_POINT]) return E_NOINTERFACE;
    auto* u = reinterpret_cast<IUnknown*>(a->own[SV_PROPSINK_POINT]);
    u->AddRef();
    *out = u;
    return S_OK;
}
