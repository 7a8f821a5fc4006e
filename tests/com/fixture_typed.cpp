// A server object that describes itself: its type library is made in memory
// through the loading process's type-library creation, its dispatch answers
// GetTypeInfo and GetIDsOfNames from it, and Invoke calls its members by
// DISPID with positional or named arguments.
#include <cstring>
#include <dlfcn.h>

#include "../../platform/com/typelib.h"

namespace {

// Serves one kind of object whose members are described by a type library built in memory.
// typed_class_object hands out the factory, which makes typed objects. The first request for type
// information builds the library and keeps its interface description for the life of the process.
// Names are resolved through that description, and Invoke then acts on the member numbers written
// into it, so the numbers in the library and those in the switch must agree.
bool same(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof a) == 0; }
const IID unknown_iid = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID factory_iid = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID dispatch_iid = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID typeinfo_iid = {0x00020401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
// {6D1E2F74-3A41-4C5B-9E7D-0123456789AB} the interface, 75 the library, 76 the events
GUID fixture(uint32_t d1) { return GUID{d1, 0x3A41, 0x4C5B, {0x9E, 0x7D, 0x01, 0x23, 0x45, 0x67, 0x89, 0xAB}}; }

struct services {
    BSTR (*alloc_len)(const OLECHAR*, uint32_t);
    uint32_t (*string_len)(BSTR);
    HRESULT (*copy_ind)(VARIANT*, const VARIANT*);
    HRESULT (*clear)(VARIANT*);
    HRESULT (*create)(SYSKIND, const OLECHAR*, ICreateTypeLib2**);
};
// Filled on first use and then kept, nulls included. The type-library creator is tested before it
// is called; the string and variant functions are called without a test, so the loading process
// has to supply them.
const services& sys() {
    static services s = [] {
        services r{};
        r.alloc_len = reinterpret_cast<decltype(r.alloc_len)>(dlsym(RTLD_DEFAULT, "_Z17SysAllocStringLenPKDsj"));
        r.string_len = reinterpret_cast<decltype(r.string_len)>(dlsym(RTLD_DEFAULT, "_Z12SysStringLenPDs"));
        r.copy_ind = reinterpret_cast<decltype(r.copy_ind)>(dlsym(RTLD_DEFAULT, "_Z14VariantCopyIndP7VARIANTPKS_"));
        r.clear = reinterpret_cast<decltype(r.clear)>(dlsym(RTLD_DEFAULT, "_Z12VariantClearP7VARIANT"));
        r.create = reinterpret_cast<decltype(r.create)>(
            dlsym(RTLD_DEFAULT, "_Z14CreateTypeLib27SYSKINDPKDsPP15ICreateTypeLib2"));
        return r;
    }();
    return s;
}

// Each number is used twice: as the memid written into the library and as a case in Invoke.
// Clients learn it from the library, so both uses must share these constants.
enum : MEMBERID { ID_ADD = 1, ID_SMALL = 2, ID_JOIN = 3, ID_TOTAL = 4, ID_ITEM = 5 };

// Describes one function at position at. The names array holds n + 1 entries, the function's own
// name first and then its parameters. At most four parameters fit the local array, and with n at 0
// params and flags may be null because they are not read.
void add_func(ICreateTypeInfo* t, uint32_t at, MEMBERID id, INVOKEKIND kind, VARTYPE result,
              const VARTYPE* params, const uint16_t* flags, uint32_t n, const char16_t* const* names) {
    FUNCDESC f{};
    ELEMDESC e[4] = {};
    for (uint32_t i = 0; i < n; i++) e[i].tdesc.vt = params[i], e[i].paramdesc.wParamFlags = flags[i];
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_STDCALL;
    f.cParams = int16_t(n);
    f.elemdescFunc.tdesc.vt = result;
    f.lprgelemdescParam = e;
    // The description goes in before the names, because the names are attached to the function
    // already at that position.
    t->AddFuncDesc(at, &f);
    t->SetFuncAndParamNames(at, const_cast<OLECHAR**>(reinterpret_cast<const OLECHAR* const*>(names)), n + 1);
}

// The library, made once.
ITypeInfo* interface_info() {
    // The initialiser runs once, so every typed object shares one description. A failure is
    // remembered too: the null stays, GetTypeInfo then answers E_NOTIMPL and names are not
    // resolved.
    static ITypeInfo* info = [] {
        ITypeInfo* out = nullptr;
        ICreateTypeLib2* lib = nullptr;
        if (!sys().create || sys().create(SYS_WIN64, u"typed.tlb", &lib) != S_OK) return out;
        lib->SetGuid(fixture(0x6D1E2F75));
        lib->SetName(u"TavrelTypedLib");
        lib->SetDocString(u"Tavrel Typed Library");
        ICreateTypeInfo* t = nullptr;
        lib->CreateTypeInfo(u"ITyped", TKIND_DISPATCH, &t);
        t->SetGuid(fixture(0x6D1E2F74));
        const VARTYPE add[] = {VT_I4, VT_I4};
        // The second parameter is marked optional, which matches Invoke, where a missing b counts
        // as 0.
        const uint16_t add_flags[] = {PARAMFLAG_FIN, PARAMFLAG_FIN | PARAMFLAG_FOPT};
        const char16_t* add_names[] = {u"Add", u"a", u"b"};
        add_func(t, 0, ID_ADD, INVOKE_FUNC, VT_I4, add, add_flags, 2, add_names);
        const VARTYPE small[] = {VT_I2};
        // Shared by the functions with one or two plain input parameters; add_func reads as many
        // entries as it is told.
        const uint16_t in[] = {PARAMFLAG_FIN, PARAMFLAG_FIN};
        const char16_t* small_names[] = {u"Small", u"value"};
        add_func(t, 1, ID_SMALL, INVOKE_FUNC, VT_I2, small, in, 1, small_names);
        const VARTYPE join[] = {VT_BSTR, VT_BSTR};
        const char16_t* join_names[] = {u"Join", u"first", u"second"};
        add_func(t, 2, ID_JOIN, INVOKE_FUNC, VT_BSTR, join, in, 2, join_names);
        const char16_t* total_names[] = {u"Total"};
        add_func(t, 3, ID_TOTAL, INVOKE_PROPERTYGET, VT_I4, nullptr, nullptr, 0, total_names);
        const VARTYPE put[] = {VT_I4};
        const char16_t* put_names[] = {u"Total", u"value"};
        // Total appears twice under one number, once to read and once to write. The invoke kind
        // tells the two apart in the library, and the flags do so in Invoke. The positions, unlike
        // the numbers, must run on without a gap.
        add_func(t, 4, ID_TOTAL, INVOKE_PROPERTYPUT, VT_EMPTY, put, in, 1, put_names);
        // a read-only indexed property answering another object
        const VARTYPE item[] = {VT_I4};
        const char16_t* item_names[] = {u"Item", u"index"};
        add_func(t, 5, ID_ITEM, INVOKE_PROPERTYGET, VT_DISPATCH, item, in, 1, item_names);
        ICreateTypeInfo* ev = nullptr;
        lib->CreateTypeInfo(u"ITypedEvents", TKIND_DISPATCH, &ev);
        ev->SetGuid(fixture(0x6D1E2F76));
        const VARTYPE rang[] = {VT_I4};
        const char16_t* rang_names[] = {u"Rang", u"times"};
        // Number 1 is also ID_ADD, but this belongs to the events interface, which numbers its
        // members separately.
        add_func(ev, 0, 1, INVOKE_FUNC, VT_EMPTY, rang, in, 1, rang_names);
        // the class: the interface by default, the events as its source
        ICreateTypeInfo* co = nullptr;
        lib->CreateTypeInfo(u"Typed", TKIND_COCLASS, &co);
        co->SetGuid(fixture(0x6D1E2F73));
        ICreateTypeInfo* parts[2] = {t, ev};
        for (uint32_t i = 0; i < 2; i++) {
            ITypeInfo* info = nullptr;
            HREFTYPE ref = 0;
            // The creating interface is exchanged for the reading one, ITypeInfo, which is what
            // AddRefTypeInfo takes.
            parts[i]->QueryInterface(typeinfo_iid, reinterpret_cast<void**>(&info));
            // The class refers to an interface through a handle valid in its own description, so
            // the handle must be obtained before AddImplType can use it. The flags follow because
            // they apply to the entry just added at i.
            co->AddRefTypeInfo(info, &ref);
            co->AddImplType(i, ref);
            co->SetImplTypeFlags(i, i ? IMPLTYPEFLAG_FSOURCE : IMPLTYPEFLAG_FDEFAULT);
            info->Release();
        }
        co->Release();
        ev->Release();
        // The reading interface is fetched while t is still held. After the releases below, this
        // reference is the one kept, and it is deliberately held for as long as the process runs.
        t->QueryInterface(typeinfo_iid, reinterpret_cast<void**>(&out));
        t->Release();
        lib->Release();
        return out;
    }();
    return info;
}

struct typed final : IDispatch {
    // The creator holds the first reference. CreateInstance releases it after its query, while
    // Item passes it on in the result.
    ULONG refs = 1;
    int32_t total = 0;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, dispatch_iid)) {
            refs++;
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override {
        ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
    HRESULT GetTypeInfoCount(uint32_t* n) override {
        *n = interface_info() ? 1 : 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override {
        *out = interface_info();
        // The shared description is lent with an extra reference, so the caller's Release cannot
        // use up the one kept in interface_info.
        if (!*out) return E_NOTIMPL;
        (*out)->AddRef();
        return S_OK;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t n, LCID, DISPID* ids) override {
        ITypeInfo* t = interface_info();
        // The library knows both member and parameter names, so no second table is needed here.
        // The parameter numbers it gives are the ones argument() looks for.
        return t ? t->GetIDsOfNames(names, n, ids) : DISP_E_UNKNOWNNAME;
    }
    // Argument k (declaration order) as the caller passed it, named or not.
    static const VARIANT* argument(DISPPARAMS* p, uint32_t k) {
        // Named arguments stand first in rgvarg, in step with their numbers, and positional ones
        // follow, last first. For Add(4, b:=7), rgvarg is 7, 4: parameter 1 is found by name at
        // index 0, and parameter 0 is positional at 2 - 1 - 0 = 1.
        for (uint32_t i = 0; i < p->cNamedArgs; i++)
            if (p->rgdispidNamedArgs[i] == DISPID(k)) return &p->rgvarg[i];
        uint32_t positional = p->cArgs - p->cNamedArgs;
        // Null means the argument was not passed. The pointer otherwise belongs to the caller's
        // array and must not be cleared.
        if (k >= positional) return nullptr;
        return &p->rgvarg[p->cArgs - 1 - k];
    }
    static bool int_of(const VARIANT* v, int32_t* out) {
        VARIANT c;
        // VariantCopyInd clears its destination before writing, so the local has to start as a
        // valid empty variant. The copy also resolves references, so the switch sees plain types.
        c.vt = VT_EMPTY;
        if (!v || sys().copy_ind(&c, v) != S_OK) return false;
        bool ok = true;
        switch (c.vt) {
            case VT_I1: *out = c.cVal; break;
            case VT_I2: *out = c.iVal; break;
            case VT_UI2: *out = c.uiVal; break;
            case VT_UI4: *out = int32_t(c.ulVal); break;
            case VT_I8: *out = int32_t(c.llVal); break;
            case VT_R4: *out = int32_t(c.fltVal); break;
            case VT_I4: *out = c.lVal; break;
            case VT_UI1: *out = c.bVal; break;
            // Fractions are cut off here, so 2.9 becomes 2, where the int_of of fixture_server.cpp
            // would refuse it.
            case VT_R8: *out = int32_t(c.dblVal); break;
            case VT_BOOL: *out = c.boolVal ? 1 : 0; break;
            default: ok = false;
        }
        // Reached for refused types as well, since the copy may own a string or an object
        // reference.
        sys().clear(&c);
        return ok;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        int32_t a = 0, b = 0;
        // methods are not read as properties, as a strict server refuses them
        if (id != ID_TOTAL && id != ID_ITEM && !(flags & DISPATCH_METHOD)) return DISP_E_MEMBERNOTFOUND;
        switch (id) {
            case ID_ADD:
                // A missing a and one that is not a number give the same error, because int_of
                // answers false for null too.
                if (!int_of(argument(p, 0), &a)) return DISP_E_PARAMNOTOPTIONAL;
                // Presence is tested first so that an omitted b keeps its 0, while a b that was
                // given but cannot be converted is an error. Add(4) answers 4.
                if (argument(p, 1) && !int_of(argument(p, 1), &b)) return DISP_E_TYPEMISMATCH;
                if (result) result->vt = VT_I4, result->lVal = a + b;
                return S_OK;
            case ID_SMALL:
                if (!int_of(argument(p, 0), &a)) return DISP_E_TYPEMISMATCH;
                // Narrowed to the declared 16-bit type: 70000 comes back as 4464.
                if (result) result->vt = VT_I2, result->iVal = int16_t(a);
                return S_OK;
            case ID_JOIN: {
                OLECHAR text[256];
                uint32_t k = 0;
                for (uint32_t i = 0; i < 2; i++) {
                    VARIANT c;
                    c.vt = VT_EMPTY;
                    const VARIANT* v = argument(p, i);
                    if (!v || sys().copy_ind(&c, v) != S_OK || c.vt != VT_BSTR) return DISP_E_TYPEMISMATCH;
                    uint32_t n = sys().string_len(c.bstrVal);
                    // Stopping at 250 leaves room in the buffer of 256 for the separator. A first
                    // text of 250 units or more yields 251 units in all, and the second text then
                    // adds nothing.
                    for (uint32_t j = 0; j < n && k < 250; j++) text[k++] = c.bstrVal[j];
                    // The separator is written after the first text even if that is empty: "ab"
                    // and "cd" give "ab|cd", and two empty texts give "|".
                    if (i == 0) text[k++] = u'|';
                    sys().clear(&c);
                }
                // The length is passed explicitly because the buffer has no terminator.
                if (result) result->vt = VT_BSTR, result->bstrVal = sys().alloc_len(text, k);
                return S_OK;
            }
            case ID_TOTAL:
                if (flags & DISPATCH_PROPERTYPUT) {
                    // A property put usually names its value with the reserved put number, which
                    // matches no parameter. With that one argument, argument(p, 0) finds no name
                    // and no positional entry and gives null, so the value is taken from
                    // rgvarg[0].
                    if (!int_of(argument(p, 0), &a) && !(p->cArgs && int_of(&p->rgvarg[0], &a)))
                        return DISP_E_TYPEMISMATCH;
                    total = a;
                    return S_OK;
                }
                if (result) result->vt = VT_I4, result->lVal = total;
                return S_OK;
            case ID_ITEM: {
                // an object whose Total is the index
                if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
                if (!int_of(argument(p, 0), &a)) return DISP_E_PARAMNOTOPTIONAL;
                auto* t = new typed;
                t->total = a;
                // The new object's first reference goes to the result. If no result is wanted, it
                // is released at once, which deletes it.
                if (result) result->vt = VT_DISPATCH, result->pdispVal = t;
                else t->Release();
                return S_OK;
            }
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// One static instance serves all requests, so its reference counts are fixed numbers and it is not
// deleted through Release.
struct typed_factory final : IClassFactory {
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (same(iid, unknown_iid) || same(iid, factory_iid)) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (outer) return CLASS_E_NOAGGREGATION;
        auto* t = new typed;
        HRESULT h = t->QueryInterface(iid, out);
        // After a successful query the caller's reference remains; after a refused one this was
        // the last, and the object goes.
        t->Release();
        return h;
    }
    HRESULT LockServer(int) override { return S_OK; }
} the_factory;

}  // namespace

// {6D1E2F73-3A41-4C5B-9E7D-0123456789AB}
HRESULT typed_class_object(const CLSID& clsid, const IID& iid, void** out) {
    // Leaves out untouched for an unknown class; DllGetClassObject has already set it to null. The
    // identifier is also the one given to the Typed class in the library.
    if (!same(clsid, fixture(0x6D1E2F73))) return CLASS_E_CLASSNOTAVAILABLE;
    return the_factory.QueryInterface(iid, out);
}
