// OLEAddEventSink, OLEDeleteEventSink and OLEListEventSinks of OLEClient
// objects: sinks for event interfaces the program names, beside the ones
// the client connects by itself, their removal and their list.
#include "client_event_sinks.h"

#include <cstdlib>
#include <cstring>

#include "../gui/gui_model.h"
#include "../platform/registry/registry.h"
#include "client_events.h"
#include "com_registry.h"
#include "connection_points.h"
#include "error.h"
#include "root.h"
#include "ocx_site.h"
#include "ole_client.h"
#include "server_iids.h"
#include "small_objects.h"
#include "tlib_read.h"
#include "tlib_records.h"

namespace {

// Adds, removes and lists event sinks for interfaces that a program names on one client object.
// Each sink hangs on an event_connection node in the object's list, which the client's own
// connecting also fills, so nodes are looked up by IID before one is added. An add goes from name
// to IID, checks that the interface is dispatchable, connects it, then loads its type information.
// A delete unadvises before it frees the sink and leaves the node behind with a null sink.
// client_sink_method leads the three event numbers to these functions and signals a domain error
// for a bad name or a failed add.
constexpr int EV_ADD_SINK = 540, EV_DELETE_SINK = 541, EV_LIST_SINKS = 542;
constexpr int CPC_FIND_POINT = 4;
constexpr uint32_t NAME_UNITS = 256;

// Calls a COM method by its position in the object's method table, with the object as first
// argument. The function type is built from the arguments as passed, so their types must be
// exactly those of the method.
template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

bool same(const IID& a, const IID& b) { return memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

// Loaded libraries are asked first and their ITypeLib is not released here. The registry route
// finds the library through typelib_of_class, which also looks under the interface keys, so an IID
// works as well as a CLSID.
ITypeInfo* event_type_info_of_guid(const GUID& g) {
    for (pocket* lib = tlib_first_library(); lib; lib = as_pocket(tlib_next(lib))) {
        ITypeLib* tl = tlib_library_typelib(lib);
        ITypeInfo* t = nullptr;
        if (tl && SUCCEEDED(tl->GetTypeInfoOfGuid(g, &t)) && t) return t;
    }
    char16_t library[128];
    int major = 0, minor = 0;
    GUID libid;
    if (!typelib_of_class(g, library, &major, &minor) || CLSIDFromString(library, &libid) != S_OK) return nullptr;
    ITypeLib* tl = nullptr;
    if (FAILED(LoadRegTypeLib(libid, uint16_t(major), uint16_t(minor), LOCALE_SYSTEM_DEFAULT, &tl)) || !tl)
        return nullptr;
    ITypeInfo* t = nullptr;
    if (FAILED(tl->GetTypeInfoOfGuid(g, &t))) t = nullptr;
    // The type information keeps its library alive, so the reference from the load can go now.
    tl->Release();
    return t;
}

namespace {

// The client's connection point for the interface (counted), or null.
IUnknown* find_point(int32_t n, const IID& iid) {
    ole_client_record* r = ole_client_of(n);
    IUnknown* u = r && r->interfaces ? r->interfaces->slots[IS_UNKNOWN] : nullptr;
    // An object held only through its IDispatch can still be asked for its connection points.
    if (!u && r && r->interfaces) u = r->interfaces->slots[IS_DISPATCH];
    void* got = nullptr;
    if (!u || FAILED(u->QueryInterface(IID_IConnectionPointContainer, &got)) || !got) return nullptr;
    auto* container = static_cast<IUnknown*>(got);
    IUnknown* point = nullptr;
    if (FAILED(call_slot(container, CPC_FIND_POINT, &iid, &point))) point = nullptr;
    container->Release();
    return point;
}

event_connection* node_of(int32_t n, const IID& iid) {
    event_connection** list = ocx_event_list(n);
    for (event_connection* e = list ? *list : nullptr; e; e = e->next)
        if (same(e->iid, iid)) return e;
    return nullptr;
}

// Unadvises the site's connections to points of the interface: the object
// then holds no pointer to the sink about to go.
void unadvise_interface(int32_t n, const IID& iid) {
    site_interface_set* site = ocx_object_site(n);
    com_iface* advise = site ? site->slots[SI_ADVISE_SINK] : nullptr;
    if (!advise || !is_advise_sink_object(advise)) return;
    sink_connection** at = &reinterpret_cast<advise_sink_object*>(advise)->connections;
    // The variable at holds the address of the link leading to c, so the head and later nodes are
    // unlinked alike. After a removal it stays where it is, as that link already leads to the next
    // connection.
    while (sink_connection* c = *at) {
        IID its;
        auto* point = static_cast<IConnectionPoint*>(static_cast<void*>(c->point));
        if (SUCCEEDED(point->GetConnectionInterface(&its)) && same(its, iid)) {
            *at = c->next;
            point->Unadvise(c->cookie);
            c->point->Release();
            free(c);
        } else {
            at = &c->next;
        }
    }
}

// The registry's name of an interface into out (room units); empty when it has none.
void registered_name(const IID& iid, char16_t* out, uint32_t room) {
    out[0] = 0;
    char16_t path[64] = u"Interface\\";
    StringFromGUID2(iid, path + 10, 39);
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return;
    // The size is in bytes and keeps one unit back for the ending 0: with room 256, at most 510
    // bytes are read and the 0 lands no further than out[255].
    DWORD type = 0, size = DWORD((room - 1) * 2);
    if (RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<uint8_t*>(out), &size) == ERROR_SUCCESS &&
        type == REG_SZ)
        out[size / 2] = 0;
    else
        out[0] = 0;
    RegCloseKey(key);
}

// Item 2 of the message as a 0-ended name; false when it is no text or too long.
bool message_name(word message, char16_t* out) {
    out[0] = 0;
    // A message without a third item yields true and an empty name, which the caller turns down by
    // its own test.
    if (!is_pocket_word(message) || pocket_element_count(as_pocket(message)) < 3) return true;
    word v = gui_items(message)[2];
    if (!is_pocket_word(v) || !gui_is_text(v) || pocket_element_count(as_pocket(v)) >= NAME_UNITS) return false;
    char32_t t[NAME_UNITS];
    uint64_t k = gui_text(v, t, NAME_UNITS);
    // The count was tested to be below NAME_UNITS, so the ending 0 fits. A character above 0xFFFF
    // has no single unit and becomes a question mark.
    for (uint64_t i = 0; i < k; i++) out[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[k] = 0;
    return true;
}

}  // namespace

bool event_interface_of_name(const char16_t* name, IID* out) {
    if (!name || !name[0]) return false;
    if (name[0] == u'{') return CLSIDFromString(name, out) == S_OK;
    return interface_iid_by_name(name, out);
}

bool iid_is_dispatchable(const IID& iid) {
    if (same(iid, IID_IDispatch)) return true;
    ITypeInfo* t = event_type_info_of_guid(iid);
    if (!t) return false;
    TYPEATTR* a = nullptr;
    bool yes = false;
    if (SUCCEEDED(t->GetTypeAttr(&a)) && a) {
        yes = a->typekind == TKIND_DISPATCH || (a->wTypeFlags & (TYPEFLAG_FDUAL | TYPEFLAG_FDISPATCHABLE));
        // The attributes belong to t and must be given back before t itself is released.
        t->ReleaseTypeAttr(a);
    }
    t->Release();
    return yes;
}

// The result tells whether the node has a sink, not whether a connection point accepted it. Adding
// an interface that already has one changes no connection and gives 1 again.
int ocx_add_event_sink(int32_t n, const char16_t* name) {
    IID iid;
    if (!ole_client_of(n) || !event_interface_of_name(name, &iid) || !iid_is_dispatchable(iid)) return 0;
    if (IUnknown* point = find_point(n, iid)) {
        event_connection* node = node_of(n, iid);
        if (!node) {
            ocx_connect_event_interface(n, point, iid);
        } else if (!node->sink) {
            // a sink deleted before: connected again with a new one
            ocx_advise_event_node(n, point, node);
        }
        point->Release();
    }
    // Without a connection point, or when connecting gave no sink, the interface still gets a node
    // and a sink here, just not an advised one.
    event_connection* node = event_list_node(n, iid);
    if (node && !node->sink) node->sink = client_event_sink_new(n, iid);
    if (ITypeInfo* t = event_type_info_of_guid(iid)) {
        tlib_load_event_interface(t);
        t->Release();
    }
    node = node_of(n, iid);
    return node && node->sink ? 1 : 0;
}

int ocx_delete_event_sink(int32_t n, const char16_t* name) {
    IID iid;
    if (!ole_client_of(n) || !event_interface_of_name(name, &iid)) return 0;
    event_connection* node = node_of(n, iid);
    // The node outlives its sink, so a second delete of the same interface ends here with 0.
    if (!node || !node->sink) return 0;
    unadvise_interface(n, iid);
    com_iface* sink = node->sink;
    // Cleared before the sink is freed, so that a search of the list cannot meet a freed sink.
    node->sink = nullptr;
    if (is_client_event_sink(sink)) client_event_sink_free(sink);
    return 1;
}

pocket* ocx_list_event_sinks(int32_t n) {
    ocx_connect_if_client(n);
    uint64_t k = 0;
    event_connection** list = ocx_event_list(n);
    for (event_connection* e = list ? *list : nullptr; e; e = e->next)
        if (e->sink) k++;
    temps_node h;
    // The vector holds counted zeros until the names arrive, so it is valid during the allocations
    // below and release_slot has something to release in each cell.
    temps_push(&h, pocket_alloc(ET_NESTED, 1, k));
    word* items = static_cast<word*>(pocket_data(as_pocket(h.pocket)));
    if (!k) items[0] = as_word(add_ref(shared_empty_char()));
    for (uint64_t i = 0; i < k; i++) items[i] = as_word(add_ref(shared_zero()));
    // the list runs newest first: filled from the back, it reads in the order added
    uint64_t at = k;
    // Example: A added, then B, gives the list B, A and k = 2. B goes to items[1] and A to
    // items[0]. The test for a sink must match the counting loop, or at would not end at 0.
    for (event_connection* e = list ? *list : nullptr; e; e = e->next) {
        if (!e->sink) continue;
        char16_t text[NAME_UNITS];
        registered_name(e->iid, text, NAME_UNITS);
        uint64_t len = 0;
        while (text[len]) len++;
        pocket* v = len ? pocket_alloc(ET_WCHAR16, 1, len) : add_ref(shared_empty_char());
        if (len) memcpy(pocket_data(v), text, len * 2);
        // The cell is looked up after the name's pocket is allocated, so no pointer into the
        // vector is held across that allocation.
        word* cell = &static_cast<word*>(pocket_data(as_pocket(h.pocket)))[--at];
        release_slot(cell);
        *cell = as_word(v);
    }
    temps_pop(&h);
    return as_pocket(h.pocket);
}

pocket* client_sink_method(int n, int event, word message, int* handled) {
    *handled = 0;
    if (event != EV_ADD_SINK && event != EV_DELETE_SINK && event != EV_LIST_SINKS) return nullptr;
    *handled = 1;
    if (event == EV_LIST_SINKS) return ocx_list_event_sinks(n);
    char16_t name[NAME_UNITS];
    if (!message_name(message, name) || !name[0]) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (event == EV_DELETE_SINK) return scalar_int_array(ocx_delete_event_sink(n, name));
    if (!ocx_add_event_sink(n, name)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    // non-zero: the address of the site's IUnknown
    site_interface_set* s = ocx_object_site(n);
    // (a float holds a user address exactly)
    double at = s && s->slots[SI_UNKNOWN] ? double(reinterpret_cast<uintptr_t>(s->slots[SI_UNKNOWN])) : 1;
    return float_scalar(at);
}
