// Persistence of an exported control: its state value through a stream, a
// storage's stream named after its class, and its exported properties
// through a container's property bag.
#include <cstdlib>
#include <cstring>

#include "array_streams.h"
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "comexport.h"
#include "ole_server.h"
#include "server_iids.h"
#include "server_objects.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"

using namespace axc;

namespace {

constexpr int ID_SAVED_STATE = 0x7A31;   // the state value kept with the object beside its properties
// Buffer size in UTF-16 units, the closing 0 included, so a name has at most 255 units.
// stream_name and bag_name both write up to this bound without being told the room.
constexpr uint32_t NAME_UNITS = 256;
constexpr uint32_t STREAM_READ_MODE = 0x10, STREAM_CREATE_MODE = 0x1011;
// Positions in the callee's method table, counted from 0. They match the places of stream_load and
// stream_save in stream_methods, so storage_load and storage_save depend on that table's order.
constexpr int PERSIST_STREAM_LOAD = 5, PERSIST_STREAM_SAVE = 6;
constexpr int EV_PRECREATE_ = 534;
constexpr uint64_t INVOKE_GET = 2, INVOKE_PUT = 4;

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }
HRESULT fine(com_iface*) { return S_OK; }

// Answers S_OK without touching *out when the interface has no object number or its object has no
// server part, so the caller's CLSID then keeps its earlier contents.
HRESULT get_class_id(com_iface* p, CLSID* out) {
    if (!out) return E_POINTER;
    if (!p->object_number) return S_OK;
    server_part* sp = ole_server_part(p->object_number);
    if (sp && sp->server) *out = sp->server->clsid;
    return S_OK;
}

// The class name text with "StreamStorage" after it, cut to 255 units.
void stream_name(int n, char16_t* out) {
    // Loading and saving both take the name from here and must keep doing so, or a saved stream
    // would not be found again. A 250-unit class name leaves room for five more units, giving the
    // name plus "Strea" and the closing 0 at index 255.
    uint32_t k = ole_server_class_name(n, out, NAME_UNITS);
    if (k >= NAME_UNITS) k = NAME_UNITS - 1;
    for (const char* s = "StreamStorage"; *s && k + 1 < NAME_UNITS; s++) out[k++] = char16_t(*s);
    out[k] = 0;
}

// Asks the same object for its stream interface, so the storage methods can hand their work to
// stream_load and stream_save. The reference returned belongs to the caller, who must Release it;
// null means the query failed.
IUnknown* own_stream_init(com_iface* p) {
    void* got = nullptr;
    if (server_query_interface(p, IID_IPersistStreamInit, &got) != S_OK) return nullptr;
    return static_cast<IUnknown*>(got);
}

// ---- IPersistStorage ----
HRESULT storage_load(com_iface* p, IUnknown* storage) {
    if (!storage) return E_POINTER;
    IUnknown* init = own_stream_init(p);
    if (!init) return E_FAIL;
    char16_t name[NAME_UNITS];
    stream_name(p->object_number, name);
    IUnknown* stream = nullptr;
    HRESULT h = call_slot(storage, STORAGE_OPEN_STREAM, static_cast<const char16_t*>(name), (void*)nullptr,
                          STREAM_READ_MODE, 0u, &stream);
    // Success with a null stream counts as failure too. Once the stream is open, the result of the
    // stream's own load is what the container gets.
    if (h == S_OK && stream) {
        h = call_slot(init, PERSIST_STREAM_LOAD, stream);
        stream->Release();
    } else {
        h = E_FAIL;
    }
    init->Release();
    return h;
}

HRESULT storage_save(com_iface* p, IUnknown* storage, int32_t) {
    if (!storage) return E_POINTER;
    IUnknown* init = own_stream_init(p);
    if (!init) return E_FAIL;
    char16_t name[NAME_UNITS];
    stream_name(p->object_number, name);
    IUnknown* stream = nullptr;
    HRESULT h = call_slot(storage, STORAGE_CREATE_STREAM, static_cast<const char16_t*>(name), STREAM_CREATE_MODE, 0u,
                          0u, &stream);
    if (h == S_OK && stream) {
        h = call_slot(init, PERSIST_STREAM_SAVE, stream, 0);
        // Commit runs only after a successful save, and its result becomes the answer. Any other
        // outcome of the save, whatever its code, is reported as E_FAIL.
        h = h == S_OK ? static_cast<IStream*>(stream)->Commit(0) : E_FAIL;
        stream->Release();
    } else {
        h = E_FAIL;
    }
    init->Release();
    return h;
}

// Callers reach these by position, so the order is the COM interface's own and must not change.
// Methods that are not supported still need an entry to keep the later ones in place.
const com_method storage_methods[10] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_class_id),
    reinterpret_cast<com_method>(&not_implemented),   // IsDirty
    reinterpret_cast<com_method>(&fine),              // InitNew
    reinterpret_cast<com_method>(&storage_load),
    reinterpret_cast<com_method>(&storage_save),
    reinterpret_cast<com_method>(&not_implemented),   // SaveCompleted
    reinterpret_cast<com_method>(&not_implemented),   // HandsOffStorage
};

// ---- IPersistStreamInit ----
HRESULT stream_load(com_iface* p, IStream* s) {
    if (!s) return E_POINTER;
    word value = 0;
    temps_node held;
    // The slot is on the temporaries list while the array is built. Each way out must pop it first
    // and then release the pocket, as both paths below do.
    temps_push(&held, nullptr);
    int e = array_from_stream(&held.pocket, s);
    value = held.pocket;
    // An empty slot is a failure even when the reader reports no error, so a stored state is never
    // replaced by nothing.
    if (e || !value) {
        temps_pop(&held);
        release_slot(&held.pocket);
        return E_FAIL;
    }
    // server_load_state adds a reference for the object, so the one held here is still released
    // below.
    server_load_state(p->object_number, &held.pocket);
    temps_pop(&held);
    release_slot(&held.pocket);
    return S_OK;
}

HRESULT stream_save(com_iface* p, IStream* s, int32_t) {
    if (!s) return E_POINTER;
    // Without a stored state value there is nothing to write, and the save fails before the stream
    // is touched.
    word v = gui_other_value(p->object_number, ID_SAVED_STATE);
    if (!v) return E_FAIL;
    temps_node held;
    // The added reference keeps the value alive during the write, even if the object's own state
    // is replaced meanwhile.
    temps_push(&held, add_ref(as_pocket(v)));
    int e = array_to_stream(&held.pocket, s);
    temps_pop(&held);
    release_slot(&held.pocket);
    return e ? E_FAIL : S_OK;
}

HRESULT stream_size_max(com_iface* p, uint64_t* out) {
    if (!out) return E_POINTER;
    return array_stream_size_max(p->object_number, out);
}

// Initialising afresh loads no state; it only posts the event to the object and succeeds whatever
// becomes of it.
HRESULT stream_init_new(com_iface* p) {
    gui_post_event(p->object_number, EV_PRECREATE_, 0);
    return S_OK;
}

const com_method stream_methods[9] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_class_id),
    reinterpret_cast<com_method>(&not_implemented),   // IsDirty
    reinterpret_cast<com_method>(&stream_load),
    reinterpret_cast<com_method>(&stream_save),
    reinterpret_cast<com_method>(&stream_size_max),
    reinterpret_cast<com_method>(&stream_init_new),
};

// ---- IPersistPropertyBag ----
struct bag_walk {
    // Both pointers are borrowed from the container for the length of one walk, so no reference is
    // added. log is null when saving.
    IUnknown* bag;
    IUnknown* log;
    bool loading;
};

// The name a member goes by in the bag (its COM property name, else its own), 0-ended.
void bag_name(const export_member* m, char16_t* out) {
    const char16_t* s = m->property_name ? m->property_name : m->name;
    uint32_t k = 0;
    // A property name is read up to its closing 0, while the member's own name is also bounded by
    // its stored length.
    uint32_t limit = m->property_name ? NAME_UNITS - 1 : m->name_length;
    for (; s[k] && k < limit && k + 1 < NAME_UNITS; k++) out[k] = s[k];
    out[k] = 0;
}

// A fixed dispatch id wins; otherwise the object is asked to look the name up. DISPID_UNKNOWN
// makes property_step skip the member.
DISPID member_dispid(IDispatch* d, const export_member* m, char16_t* name) {
    if (m->dispatch_id != NO_DISPATCH_ID) return DISPID(m->dispatch_id);
    DISPID id = DISPID_UNKNOWN;
    OLECHAR* names[1] = {name};
    if (d->GetIDsOfNames(GUID_NULL, names, 1, LOCALE_SYSTEM_DEFAULT, &id) != S_OK) return DISPID_UNKNOWN;
    return id;
}

// Called for each exported member by bag_load and bag_save. Events are skipped, and a function
// takes part only if it is flagged as a property put when loading or a property get when saving;
// variables need no flag.
void property_step(int n, int kind, export_member* m, void* data) {
    auto* w = static_cast<bag_walk*>(data);
    if (kind == EXPORT_EVENTS) return;
    uint64_t wanted = w->loading ? INVOKE_PUT : INVOKE_GET;
    if (kind == EXPORT_FUNCTIONS && !(m->export_flags & wanted)) return;
    IDispatch* d = server_dispatch(n);
    if (!d) return;
    char16_t name[NAME_UNITS];
    bag_name(m, name);
    DISPID id = member_dispid(d, m, name);
    if (id == DISPID_UNKNOWN) return;
    VARIANT v;
    VariantInit(&v);
    if (w->loading) {
        // a variable without a signature is read as a VARIANT
        uint32_t entry = kind == EXPORT_VARIABLES ? 0 : (m->signature ? m->signature->count - 1 : 0);
        // The type tells the bag what to convert to. A variable uses entry 0 and a function its
        // last entry: with a count of 3, types[2]. With a count of 0 the index wraps to the
        // largest uint32_t, the test fails and VT_VARIANT is used.
        v.vt = m->signature && m->signature->count > entry ? VARTYPE(m->signature->types[entry] & 0xFFFF) : VT_VARIANT;
        // VT_EMPTY leaves the choice of type to the bag.
        if (v.vt == VT_VARIANT) v.vt = VT_EMPTY;
        if (call_slot(w->bag, BAG_READ, static_cast<const char16_t*>(name), &v, w->log) != S_OK) {
            VariantClear(&v);
            return;   // the bag does not hold it: the value stays
        }
        // COM requires the new value of a property put to be passed as a named argument with this
        // id.
        DISPID named = DISPID_PROPERTYPUT;
        DISPPARAMS params{&v, &named, 1, 1};
        // The result is ignored, so one refused property does not stop the rest from loading.
        d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr, nullptr, nullptr);
    } else {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        // A property that cannot be read is left out of the bag.
        if (d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr) == S_OK)
            call_slot(w->bag, BAG_WRITE, static_cast<const char16_t*>(name), &v);
    }
    VariantClear(&v);
}

// Succeeds once there is a bag, however many properties were missing or refused.
HRESULT bag_load(com_iface* p, IUnknown* bag, IUnknown* log) {
    if (!bag) return E_POINTER;
    bag_walk w{bag, log, true};
    comexport_for_each_member(p->object_number, property_step, &w);
    return S_OK;
}

// The two flags are ignored: every property that can be read is written, whether changed or not.
HRESULT bag_save(com_iface* p, IUnknown* bag, int32_t, int32_t) {
    if (!bag) return E_POINTER;
    bag_walk w{bag, nullptr, false};
    comexport_for_each_member(p->object_number, property_step, &w);
    return S_OK;
}

const com_method bag_methods[7] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_class_id),
    reinterpret_cast<com_method>(&fine),   // InitNew
    reinterpret_cast<com_method>(&bag_load),
    reinterpret_cast<com_method>(&bag_save),
};

word saved_state(int n) { return gui_other_value(n, ID_SAVED_STATE); }

}  // namespace

// The object takes a reference of its own and the caller keeps the one in slot. An empty slot, or
// a number with no object behind it, changes nothing.
void server_load_state(int n, word* slot) {
    if (!slot || !*slot || !gui_head(n)) return;
    gui_other_store(n, ID_SAVED_STATE, add_ref(as_pocket(*slot)));
}

void persist_install() { server_state_value_hook = saved_state; }

com_iface* persist_storage_new(int32_t n) { return com_iface_new(storage_methods, "IPERSISTSTORAGE", n); }
com_iface* persist_stream_new(int32_t n) { return com_iface_new(stream_methods, "IPERSISTSTREAMINIT", n); }
com_iface* persist_property_bag_new(int32_t n) { return com_iface_new(bag_methods, "IPERSISTPROPERTYBAG", n); }
