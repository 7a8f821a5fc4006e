// The dispatch interface of an exported object: names and DISPIDs come from
// the type library made for its class, and every call goes to the APL
// member of that name.
#include "server_dispatch.h"
#include "server_objects.h"
#include "server_call_cache.h"
#include "server_stock_properties.h"
#include "../gui/gui_model.h"

namespace {

constexpr uint32_t MEMBER_NAME_UNITS = 255;

// The dispinterface of the object's class from the library its server holds.
HRESULT held_type_info(com_iface* p, ITypeInfo** out) {
    *out = nullptr;
    server_part* sp = server_part_of(p->object_number);
    if (!sp || !sp->server || !sp->server->interfaces) return E_NOTIMPL;
    server_interface_array* ifs = sp->server->interfaces;
    auto* lib = reinterpret_cast<ITypeLib*>(ifs->type_library);
    if (lib && SUCCEEDED(type_library_dispinterface(lib, sp->server->dispatch_iid, out)) && *out) return S_OK;
    // an object found in the running-object table was set up before its
    // class was written into the workspace's library: read the library again
    ITypeLib* made = nullptr;
    if (FAILED(server_type_library(p->object_number, &made)) || !made) return E_NOTIMPL;
    if (lib) lib->Release();
    ifs->type_library = made;
    return type_library_dispinterface(made, sp->server->dispatch_iid, out);
}

HRESULT sd_get_type_info_count(com_iface*, uint32_t* count) {
    if (!count) return E_POINTER;
    *count = 1;
    return S_OK;
}

HRESULT sd_get_type_info(com_iface* p, uint32_t index, LCID, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (index != 0) return DISP_E_BADINDEX;
    ITypeLib* lib = nullptr;
    if (FAILED(server_type_library(p->object_number, &lib)) || !lib) return DISP_E_BADINDEX;
    server_part* sp = server_part_of(p->object_number);
    HRESULT h = sp && sp->server ? type_library_dispinterface(lib, sp->server->dispatch_iid, out) : E_NOTIMPL;
    lib->Release();
    return SUCCEEDED(h) && *out ? S_OK : DISP_E_BADINDEX;
}

HRESULT sd_get_ids_of_names(com_iface* p, const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
    ITypeInfo* info = nullptr;
    if (FAILED(held_type_info(p, &info)) || !info) return E_NOTIMPL;
    HRESULT h = info->GetIDsOfNames(names, count, ids);
    info->Release();
    return h;
}

// The whole road of a call: the member's name from its DISPID, then the call.
[[gnu::noinline]] HRESULT member_invoke(com_iface* p, DISPID id, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                                       EXCEPINFO* excep, bool quick_refused) {
    server_call_key key{p, id, quick_refused};
    // a container's stock properties come before the members
    HRESULT stock = control_stock_property(p->object_number, id, result);
    if (stock != E_FAIL) return stock;
    char16_t member[MEMBER_NAME_UNITS + 1];
    server_interface_array* array = server_of_object(p->object_number);
    // a DISPID called before needs no look in the library
    if (!array || !server_cached_member(array, id, member, MEMBER_NAME_UNITS + 1)) {
        ITypeInfo* info = nullptr;
        if (FAILED(held_type_info(p, &info)) || !info) return DISP_E_MEMBERNOTFOUND;
        BSTR name = nullptr;
        uint32_t got = 0;
        HRESULT h = info->GetNames(id, &name, 1, &got);
        info->Release();
        if (FAILED(h) || got == 0 || !name) {
            SysFreeString(name);
            return DISP_E_MEMBERNOTFOUND;
        }
        uint32_t n = SysStringLen(name);
        if (n > MEMBER_NAME_UNITS) n = MEMBER_NAME_UNITS;
        for (uint32_t i = 0; i < n; i++) member[i] = name[i];
        member[n] = 0;
        SysFreeString(name);
        if (array) server_remember_member(array, id, member, n);
    }
    if (result) VariantInit(result);
    // calls arriving while this one runs wait their turn
    int allowed = com_callbacks_allowed;
    com_callbacks_allowed = 0;
    static DISPPARAMS none = {nullptr, nullptr, 0, 0};
    HRESULT h = server_member_call(p->object_number, member, params ? params : &none, result, excep, flags, &key);
    com_callbacks_allowed = allowed;
    if (SUCCEEDED(h) && result && result->vt == VT_DISPATCH)
        server_retain_dispatch(result->pdispVal, reinterpret_cast<IDispatch*>(p));
    return h;
}

HRESULT sd_invoke(com_iface* p, DISPID id, const IID& iid, LCID, uint16_t flags, DISPPARAMS* params,
                  VARIANT* result, EXCEPINFO* excep, uint32_t*) {
    if (!IsEqualGUID(iid, GUID_NULL)) return E_INVALIDARG;
    // a member called before may answer without a frame (never a stock property's DISPID)
    HRESULT quick;
    bool refused = false;
    if (server_quick_call(p, id, flags, params, result, &quick, &refused)) return quick;
    return member_invoke(p, id, flags, params, result, excep, refused);
}

const com_method sdispatch_methods[7] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&sd_get_type_info_count),
    reinterpret_cast<com_method>(&sd_get_type_info),
    reinterpret_cast<com_method>(&sd_get_ids_of_names),
    reinterpret_cast<com_method>(&sd_invoke),
};

}  // namespace

com_iface* sdispatch_new(int32_t n) { return com_iface_new(sdispatch_methods, "SDISPATCH", n); }

HRESULT type_library_dispinterface(ITypeLib* lib, const IID& iid, ITypeInfo** out) {
    *out = nullptr;
    if (!lib) return E_NOTIMPL;
    uint32_t count = lib->GetTypeInfoCount();
    for (uint32_t i = 0; i < count; i++) {
        TYPEKIND kind;
        if (FAILED(lib->GetTypeInfoType(i, &kind)) || kind != TKIND_DISPATCH) continue;
        ITypeInfo* info = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &info)) || !info) continue;
        TYPEATTR* a = nullptr;
        bool same = SUCCEEDED(info->GetTypeAttr(&a)) && a && IsEqualGUID(a->guid, iid);
        if (a) info->ReleaseTypeAttr(a);
        if (same) {
            *out = info;
            return S_OK;
        }
        info->Release();
    }
    return E_NOTIMPL;
}

HRESULT server_type_library(int n, ITypeLib** out) {
    *out = nullptr;
    for (int k = n; k > 1; k = gui_parent_of(k)) {
        int c = gui_class_of(k);
        if (c != GC_OLESERVER && c != GC_ACTIVEXCONTROL) continue;
        server_part* sp = server_part_of(k);
        if (!sp || !sp->server) continue;
        if (SUCCEEDED(LoadRegTypeLib(sp->server->libid, 1, 0, LOCALE_SYSTEM_DEFAULT, out)) && *out) return S_OK;
    }
    return E_NOTIMPL;
}
