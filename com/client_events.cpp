// Events of OLEClient objects: each event interface of the object gets a
// sink of the client's own, advised through the site's advise sink (whose
// tear-down unadvises); a call on a sink becomes the object's APL event.
#include "client_events.h"

#include <cstdlib>
#include <cstring>

#include "../gui/gui_class_hooks.h"
#include "../gui/gui_defer.h"
#include "../gui/event_viewer_feed.h"
#include "../gui/gui_model.h"
#include "client_event_sinks.h"
#include "connection_points.h"
#include "event_sink_dual.h"
#include "error.h"
#include "ole_client.h"
#include "property_sink.h"
#include "server_event_firing.h"
#include "server_iids.h"
#include "small_objects.h"
#include "status.h"
#include "tlib_lookup.h"
#include "tlib_records.h"
#include "tlib_unload.h"
#include "variant_convert.h"

namespace {

// Connects a client's sinks to the event interfaces of its object and maps between event names and
// numbers. ocx_connect_events walks the connection points, or the type library's event sets when
// they cannot be enumerated, and each interface found gets a node, a sink and an Advise call. The
// object later calls sink_invoke, which passes the call on to server_fire_event with the sink's
// IID. Event numbers start at 600 and run on through the library's event sets, so the functions
// that count them must walk the sets in the same order. client_events_install must run before the
// name hooks work.
constexpr int FIRST_OLE_EVENT = 600;
// Method slots of the container and enumerator interfaces called here.
constexpr int CPC_ENUM_POINTS = 3, CPC_FIND_POINT = 4, ENUM_NEXT = 3, ENUM_RESET = 5;

// Argument types are deduced from the call and become the method's signature. Callers therefore
// cast where needed, as with uint32_t(1) for the count passed to the enumerator.
template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

bool same(const IID& a, const IID& b) { return memcmp(&a, &b, sizeof a) == 0; }

using client_sink = event_sink_head;

// Reports no type information, in keeping with sink_type_info, which hands out none.
HRESULT sink_type_info_count(com_iface*, uint32_t* count) {
    if (count) *count = 0;
    return S_OK;
}
HRESULT sink_type_info(com_iface*, uint32_t, LCID, ITypeInfo** out) {
    if (out) *out = nullptr;
    return E_NOTIMPL;
}
// No name is resolved here: a caller has to know the DISPIDs of the events beforehand.
HRESULT sink_ids_of_names(com_iface*, const IID&, OLECHAR**, uint32_t, LCID, DISPID*) { return DISP_E_UNKNOWNNAME; }

// Bundles what read_arguments needs, since a protected call passes a single context pointer.
struct read_job {
    DISPPARAMS* params;
    temps_node* message;
    uint32_t first;
};

// The position (0 first) of argument j of the call: named arguments by
// their DISPIDs where those name distinct positions, the others from the
// last backwards.
uint32_t argument_position(const DISPPARAMS* d, uint32_t j) {
    uint32_t plain = d->cArgs - 1 - j;
    if (j >= d->cNamedArgs || !d->rgdispidNamedArgs) return plain;
    DISPID p = d->rgdispidNamedArgs[j];
    if (p < 0 || uint32_t(p) >= d->cArgs) return plain;
    for (uint32_t k = 0; k < d->cNamedArgs; k++)
        if (k != j && d->rgdispidNamedArgs[k] == p) return plain;
    return uint32_t(p);
}

// The arguments in declaration order, as a nested vector in the job's node.
void read_arguments(void* context) {
    auto* job = static_cast<read_job*>(context);
    DISPPARAMS* d = job->params;
    uint32_t first = job->first;
    // The first cells are left as zeros for the caller to fill; argument positions are counted
    // after them.
    job->message->pocket = as_word(pocket_alloc(ET_NESTED, 1, first + d->cArgs));
    for (uint32_t i = 0; i < first + d->cArgs; i++) gui_items(job->message->pocket)[i] = as_word(add_ref(shared_zero()));
    for (uint32_t j = 0; j < d->cArgs; j++) {
        temps_node one;
        // The node holds the converted value while the conversion runs, so the value is registered
        // as soon as it is made.
        temps_push(&one, nullptr);
        variant_to_array(&one.pocket, &d->rgvarg[j], nullptr, 0, 0, 0);
        // the message is found again: the conversion may have moved it
        word* cell = &gui_items(job->message->pocket)[first + argument_position(d, j)];
        release_slot(cell);
        *cell = one.pocket;
        // The reference now belongs to the message cell. Clearing the node keeps it from holding
        // the same one as well.
        one.pocket = 0;
        temps_pop(&one);
    }
}

HRESULT sink_invoke(com_iface* p, DISPID id, const IID&, LCID, uint16_t, DISPPARAMS* params, VARIANT* result,
                    EXCEPINFO* excep, uint32_t*) {
    // A caller that ignores a failure still finds an empty VARIANT and not leftover memory.
    if (result) VariantInit(result);
    // Two interfaces may use the same DISPID, so the IID kept in the sink goes along to tell them
    // apart. The cast needs the com_iface to stand at the start of the sink.
    return server_fire_event(p->object_number, id, params, result, excep, reinterpret_cast<client_sink*>(p)->iid);
}

const com_method sink_methods[7] = {
    reinterpret_cast<com_method>(&site_query_interface),
    reinterpret_cast<com_method>(&site_add_ref),
    reinterpret_cast<com_method>(&site_release),
    reinterpret_cast<com_method>(&sink_type_info_count),
    reinterpret_cast<com_method>(&sink_type_info),
    reinterpret_cast<com_method>(&sink_ids_of_names),
    reinterpret_cast<com_method>(&sink_invoke),
};

// Fits the callback shape of tlib_find_event; the object number travels in the pointer itself and
// points at nothing.
bool has_sink(const GUID& g, void* n) { return ocx_event_interface_has_sink(int32_t(intptr_t(n)), g); }

// The event interfaces the object's type library names, found one by one
// when the object cannot enumerate its connection points.
void connect_by_library(int32_t n, IUnknown* container) {
    pocket* lib = ole_object_library(n);
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
        IID iid = tlib_guid(s);
        IUnknown* point = nullptr;
        // A library may name interfaces the object offers no point for; those are skipped and the
        // walk goes on.
        if (FAILED(call_slot(container, CPC_FIND_POINT, static_cast<const IID*>(&iid), &point)) || !point) continue;
        ocx_connect_event_interface(n, point, iid);
        point->Release();
    }
}

}  // namespace

bool ocx_read_event(DISPPARAMS* params, temps_node* message, uint32_t first) {
    // A call without parameters is read as one with no arguments, giving just the leading zeros.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    read_job job{params ? params : &none, message, first};
    uint32_t error = 0;
    return gui_protected_call(read_arguments, &job, &error) != 0;
}

event_connection* event_list_node(int32_t n, const IID& iid) {
    event_connection** list = ocx_event_list(n);
    if (!list) return nullptr;
    for (event_connection* e = *list; e; e = e->next)
        if (same(e->iid, iid)) return e;
    // Zeroed memory leaves the new node without a sink; the caller supplies one. Putting it at the
    // head makes the list run newest first.
    auto* e = static_cast<event_connection*>(calloc(1, sizeof(event_connection)));
    if (!e) return nullptr;
    e->iid = iid;
    e->next = *list;
    *list = e;
    return e;
}

// A node alone is not enough: one whose sink was deleted, or could not be made, counts as having
// none.
bool ocx_event_interface_has_sink(int32_t n, const IID& iid) {
    event_connection** list = ocx_event_list(n);
    for (event_connection* e = list ? *list : nullptr; e; e = e->next)
        if (same(e->iid, iid)) return e->sink != nullptr;
    return false;
}

com_iface* client_event_sink_new(int32_t n, const IID& iid) {
    // the interface's description gives the method table its entries
    ITypeInfo* t = event_type_info_of_guid(iid);
    // The sink's methods are those of sink_methods; without type information there is no sink and
    // the result is null.
    com_iface* s = t ? dual_sink_new(n, iid, t, sink_methods) : nullptr;
    if (t) t->Release();
    return s;
}

void client_event_sink_free(com_iface* sink) {
    if (is_dual_sink(sink))
        dual_sink_free(sink);
    else
        com_iface_free(sink);
}

bool is_client_event_sink(const void* iface) {
    // Sinks are recognised by the address of their method table, so a second table with the same
    // entries would not pass.
    return iface && (static_cast<const com_iface*>(iface)->impl_table == sink_methods || is_site_property_sink(iface));
}

int ocx_connect_event_interface(int32_t n, IUnknown* point, const IID& iid) {
    event_connection** list = ocx_event_list(n);
    for (event_connection* e = list ? *list : nullptr; e; e = e->next)
        if (same(e->iid, iid)) return 2;
    event_connection* node = event_list_node(n, iid);
    if (!node) return 1;
    return ocx_advise_event_node(n, point, node);
}

int ocx_advise_event_node(int32_t n, IUnknown* point, event_connection* node) {
    // The sink has to be on the node before Advise, because the point's query for it comes during
    // that call. It stays there even when connecting fails.
    if (!node->sink)
        node->sink = same(node->iid, IID_IPropertyNotifySink) ? site_property_sink_new(n)
                                                              : client_event_sink_new(n, node->iid);
    site_interface_set* site = ocx_object_site(n);
    com_iface* advise = site ? site->slots[SI_ADVISE_SINK] : nullptr;
    if (!node->sink || !advise || !is_advise_sink_object(advise)) return 1;
    uint32_t cookie = 0;
    // the point asks the advise sink for the interface: the site answers with the node's sink
    HRESULT h = static_cast<IConnectionPoint*>(static_cast<void*>(point))
                    ->Advise(reinterpret_cast<IUnknown*>(advise), &cookie);
    // a refused Advise leaves nothing to unadvise later
    if (FAILED(h)) return 1;
    // A connection that cannot be recorded could not be unadvised later, so it is undone at once.
    if (!sink_connection_add(reinterpret_cast<advise_sink_object*>(advise), point, cookie)) {
        static_cast<IConnectionPoint*>(static_cast<void*>(point))->Unadvise(cookie);
        return 1;
    }
    return 0;
}

int ocx_connect_events(int32_t n) {
    ole_client_record* r = ole_client_of(n);
    if (!r || r->events_connected) return 1;
    // Set before the work starts, so a call that comes back here meanwhile returns at once. A
    // failed attempt is not repeated either.
    r->events_connected = true;
    IUnknown* u = r->interfaces ? r->interfaces->slots[IS_UNKNOWN] : nullptr;
    if (!u && r->interfaces) u = r->interfaces->slots[IS_DISPATCH];
    void* got = nullptr;
    if (!u || FAILED(u->QueryInterface(IID_IConnectionPointContainer, &got)) || !got) return 1;
    auto* container = static_cast<IUnknown*>(got);
    IUnknown* points = nullptr;
    if (SUCCEEDED(call_slot(container, CPC_ENUM_POINTS, &points)) && points) {
        call_slot(points, ENUM_RESET);
        for (;;) {
            IUnknown* point = nullptr;
            uint32_t fetched = 0;
            // The enumerator hands over a counted point, released below whether or not it was
            // connected.
            if (call_slot(points, ENUM_NEXT, uint32_t(1), &point, &fetched) != S_OK || !point) break;
            IID iid;
            int done = 0;
            if (SUCCEEDED(static_cast<IConnectionPoint*>(static_cast<void*>(point))->GetConnectionInterface(&iid)))
                done = ocx_connect_event_interface(n, point, iid);
            point->Release();
            // An interface already in the list ends the walk, so an enumerator that starts over
            // cannot keep it running.
            if (done == 2) break;
        }
        points->Release();
    } else {
        connect_by_library(n, container);
    }
    container->Release();
    return 1;
}

void ocx_connect_if_client(int32_t n) {
    int32_t* h = n > 0 ? gui_head(n) : nullptr;
    if (h && h[H_CLASS] == GC_OLECLIENT) ocx_connect_events(n);
}

int ocx_event_number_of_name(int n, const char32_t* name, uint64_t len) {
    ocx_connect_if_client(n);
    pocket* lib = ole_client_of(n) ? ole_object_library(n) : nullptr;
    if (!lib || !len || len >= 256) return -1;
    char16_t text[256];
    for (uint64_t i = 0; i < len; i++) {
        // A character that needs two units is refused, not replaced, so it cannot match some other
        // name.
        if (name[i] > 0xFFFF) return -1;
        text[i] = char16_t(name[i]);
    }
    text[len] = 0;
    uint64_t number = 0;
    // only the interfaces the object is connected to are looked in
    if (!tlib_find_event(lib, text, len, true, has_sink, reinterpret_cast<void*>(intptr_t(n)), &number)) return -1;
    return FIRST_OLE_EVENT + int(number);
}

// Read in place: the Event Viewer names events with it as they occur.
bool ocx_event_name_of_number(int n, int event, char16_t* out, size_t room) {
    pocket* lib = event >= FIRST_OLE_EVENT && gui_record(n) ? ole_object_library(n) : nullptr;
    // For an event below 600 this difference wraps to a huge value, but lib is then null and the
    // loop does not run.
    uint64_t number = uint64_t(event - FIRST_OLE_EVENT);
    for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
        pocket* t = tlib_at(s, I_METHODS);
        // Example: with sets of 3 and 5 methods, event 604 gives number 4. The first set takes off
        // 3, which leaves 1, the second method of the second set.
        if (number < tlib_entries(t)) return tlib_name_at(tlib_entry_names(t, number), 0, out, room) > 0;
        number -= tlib_entries(t);
    }
    return false;
}

bool ole_clients_listen() {
    int limit = gui_object_limit();
    for (int k = 1; k < limit; k++) {
        ole_client_record* r = ole_client_of(k);
        if (!r || !r->events) continue;
        pocket* lib = ole_object_library(k);
        uint64_t first = 0;
        for (pocket* s = lib ? tlib_at(lib, L_EVENT_SETS) : nullptr; s; s = as_pocket(tlib_next(s))) {
            uint64_t count = tlib_event_count(s);
            word entry;
            if (ocx_event_interface_has_sink(k, tlib_guid(s)))
                for (uint64_t i = 0; i < count; i++)
                    if (gui_handler(k, FIRST_OLE_EVENT + int(first + i), &entry)) return true;
            // Sets without a sink are counted too, or the numbers of all later events would shift.
            first += count;
        }
    }
    return false;
}

void client_events_install() {
    gui_object_event_name_hook = ocx_event_number_of_name;
    event_viewer_object_event_name_hook = ocx_event_name_of_number;
    server_event_firing_install();
}
