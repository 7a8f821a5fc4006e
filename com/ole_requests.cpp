// Requests of OLEClient objects besides member use: ⎕NQ of a member by name,
// OLEQueryInterface, Browse, and the object's default member (DISPID 0).
#include <cstring>

#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "com_registry.h"
#include "error.h"
#include "client_event_sinks.h"
#include "client_events.h"
#include "fdispatch.h"
#include "ole_client.h"
#include "tlib_unload.h"
#include "variant_convert.h"

namespace {

constexpr uint32_t NAME_UNITS = 256;
constexpr int EV_QUERY_INTERFACE = 543, EV_BROWSE = 585;

// A simple text item as a 0-ended name; false when it is none or too long.
bool name_of(word v, char16_t* out) {
    out[0] = 0;
    if (!is_pocket_word(v) || !gui_is_text(v) || pocket_element_count(as_pocket(v)) >= NAME_UNITS) return false;
    char32_t t[NAME_UNITS];
    uint64_t n = gui_text(v, t, NAME_UNITS);
    for (uint64_t i = 0; i < n; i++) out[i] = t[i] < 0x10000 ? char16_t(t[i]) : u'?';
    out[n] = 0;
    return true;
}

// An interface named as a braced IID or by its registered name.
bool iid_of(const char16_t* name, IID* out) {
    if (name[0] == u'{') return IIDFromString(name, out) == S_OK;
    return name[0] && interface_iid_by_name(name, out);
}

// Item k of the message (0 when it has none).
word message_item(word message, uint64_t k) {
    return pocket_element_count(as_pocket(message)) > k ? gui_items(message)[k] : 0;
}

// Browse: the interface or class named (a braced GUID or a registered
// interface name, or nothing) and a type-library file. A name that does not
// resolve ends it before anything changes. Type libraries are not read: a
// file loads nothing, and without one the named interface becomes the
// object's while its registered library stays unloaded. The answer is
// whether a library was loaded.
pocket* browse(int n, word message) {
    char16_t name[NAME_UNITS];
    IID iid;
    bool named = false;
    word w = message_item(message, 2);
    if (w && pocket_element_count(as_pocket(w))) {
        if (!name_of(w, name)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        if (!iid_of(name, &iid)) return add_ref(shared_zero());
        named = true;
    }
    word file = message_item(message, 3);
    if (file && pocket_element_count(as_pocket(file))) {
        if (!gui_is_text(file)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
        // at most 255 characters; no file is loaded either way
        return add_ref(shared_zero());
    }
    ole_client_record* r = ole_client_of(n);
    if (named && r) {
        r->interface_id = iid;
        r->has_interface_id = true;
        ocx_connect_events(n);
    }
    return add_ref(shared_zero());
}

struct default_read {
    VARIANT* v;
    word out;
};

void convert_default(void* context) {
    auto* r = static_cast<default_read*>(context);
    variant_to_array(&r->out, r->v, nullptr, 0, 0, 0);
}

}  // namespace

pocket* ole_query_interface(IUnknown* from, word message) {
    char16_t name[NAME_UNITS];
    IID iid;
    if (!from || !name_of(message_item(message, 2), name) || !iid_of(name, &iid))
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    void* got = nullptr;
    if (from->QueryInterface(iid, &got) != S_OK || !got) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    IDispatch* child;
    if (memcmp(&iid, &IID_IDispatch, sizeof iid) == 0) {
        child = static_cast<IDispatch*>(got);
    } else {
        // no automation interface: a wrapper holding its one reference stands in
        fdispatch_wrapper* w = fdispatch_create(0);
        if (!w) {
            static_cast<IUnknown*>(got)->Release();
            signal_error(ERR_LIMIT, 378, 0, "ocxclass", __LINE__);
        }
        w->wrapped = static_cast<IUnknown*>(got);
        child = reinterpret_cast<IDispatch*>(w);
        child->AddRef();
    }
    temps_node ns;
    temps_push(&ns, nullptr);
    ole_child_namespace(&ns.pocket, child);
    temps_pop(&ns);
    return as_pocket(ns.pocket);
}

bool ole_call_by_name(int n, word message, pocket** result) {
    *result = nullptr;
    if (!is_pocket_word(message) || pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (pocket_element_count(as_pocket(message)) < 2) signal_error(ERR_LENGTH, 0, 0, "ocxclass", __LINE__);
    if (pocket_rank(as_pocket(message)) != 1) signal_error(ERR_RANK, 0, 0, "ocxclass", __LINE__);
    word second = gui_items(message)[1];
    if (!is_pocket_word(second) || pocket_kind_of(as_pocket(second)) != KIND_SIMPLE_ARRAY)
        signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) return false;
    char16_t name[NAME_UNITS];
    DISPID id;
    if (!name_of(second, name)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    if (ole_member_dispid(d, name, &id) != S_OK) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    temps_node m;
    temps_push(&m, add_ref(as_pocket(message)));
    word out = 0;
    // a method first, then a property read when the member is no method; a
    // method's own failure is the one told
    HRESULT h = ole_call_member(n, d, name, id, DISPATCH_METHOD, &m.pocket, 2, &out, 3);
    if (h == DISP_E_MEMBERNOTFOUND) h = ole_call_member(n, d, name, id, DISPATCH_PROPERTYGET, &m.pocket, 2, &out, 2);
    ole_after_call();
    temps_pop(&m);
    release_slot(&m.pocket);
    if (FAILED(h)) signal_error(ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    *result = out ? as_pocket(out) : nullptr;
    return true;
}

pocket* ole_object_method(int n, int event, word message, int* handled) {
    *handled = 0;
    // what the type information answers
    if (pocket* v = ole_type_info_method(n, event, message, handled); *handled) return v;
    if (pocket* v = client_sink_method(n, event, message, handled); *handled) return v;
    if (event == EV_QUERY_INTERFACE) {
        *handled = 1;
        return ole_query_interface(ole_dispatch_of_object(n), message);
    }
    if (event == EV_BROWSE) {
        *handled = 1;
        return browse(n, message);
    }
    return nullptr;
}

pocket* ole_default_value_get(int n) {
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) return nullptr;
    DISPPARAMS p{nullptr, nullptr, 0, 0};
    VARIANT out;
    VariantInit(&out);
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    uint32_t arg_error = 0;
    HRESULT h = d->Invoke(DISPID_VALUE, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &p, &out, &e,
                          &arg_error);
    ole_after_call();
    if (FAILED(h)) {
        ole_record_error(n, h, &e, false);
        excepinfo_clear(&e);
        return nullptr;
    }
    excepinfo_clear(&e);
    // the VARIANT is cleared before a conversion error leaves
    default_read r{&out, 0};
    uint32_t error = 0;
    bool ok = gui_protected_call(convert_default, &r, &error);
    VariantClear(&out);
    if (!ok) signal_error(error ? error : ERR_DOMAIN, 0, 0, "ocxclass", __LINE__);
    return as_pocket(r.out);
}

bool ole_default_value_set(int n, word value) {
    IDispatch* d = ole_dispatch_of_object(n);
    if (!d) return false;
    word result = 0;
    temps_node v;
    temps_push(&v, is_pocket_word(value) ? add_ref(as_pocket(value)) : nullptr);
    // a nested value's items are the arguments
    HRESULT h = ole_call_member(n, d, u"", DISPID_VALUE, DISPATCH_PROPERTYPUT, &v.pocket, 0, &result, 1 | CALL_ITEMS);
    ole_after_call();
    temps_pop(&v);
    release_slot(&v.pocket);
    release_slot(&result);
    return SUCCEEDED(h);
}
