// Dual event sinks: the method table's first seven entries are the slot
// stubs of IUnknown and IDispatch; each further entry is a libffi closure
// built from its event's description, so integer, pointer and floating-point
// arguments alike are read where the caller put them and reach Invoke as
// VARIANTs of their declared types.
#include "event_sink_dual.h"

#include <cstdlib>
#include <cstring>
#include <ffi.h>

namespace {

// IUnknown's three methods and IDispatch's four fill entries 0 to 6. Invoke is the last of them,
// and the first event follows at 7.
constexpr int FIRST_EVENT_SLOT = 7, INVOKE_SLOT = 6;
constexpr HRESULT S_FALSE_RESULT = 1;

struct dual_sink;

// The closure keeps the address of its slot, and libffi reads cif and types at each call. A slot
// must therefore stay where it is, with its arrays alive, as long as its code can be called.
struct dual_slot {
    dual_sink* owner;
    ffi_closure* closure;
    // The address to call, which may differ from the writable address in closure. This one goes
    // into the method table; closure is the one to free.
    void* code;
    ffi_cif cif;
    ffi_type** types;    // the interface pointer, then each parameter
    VARTYPE* vts;        // each parameter's VARIANT type
    MEMBERID memid;
    uint32_t params;
};

// head must stay first, because the sink is passed around as a com_iface pointer and cast back.
struct dual_sink {
    event_sink_head head;
    com_method* table;
    uint32_t count;
    dual_slot* slots;
};

// Structures passed by value, described by their size in words.
ffi_type* variant_elements[] = {&ffi_type_uint64, &ffi_type_uint64, &ffi_type_uint64, nullptr};
// Size and alignment start at 0 because ffi_prep_cif works them out from the elements: three
// 8-byte words make the 24 bytes of a 64-bit VARIANT.
ffi_type variant_by_value = {0, 0, FFI_TYPE_STRUCT, variant_elements};
ffi_type* decimal_elements[] = {&ffi_type_uint64, &ffi_type_uint64, nullptr};
ffi_type decimal_by_value = {0, 0, FFI_TYPE_STRUCT, decimal_elements};

// How a parameter arrives and what its VARIANT says.
ffi_type* argument_type(const TYPEDESC& d, VARTYPE* vt) {
    switch (d.vt) {
        case VT_R8: case VT_DATE: *vt = d.vt; return &ffi_type_double;
        case VT_R4: *vt = VT_R4; return &ffi_type_float;
        case VT_I1: *vt = VT_I1; return &ffi_type_sint8;
        case VT_UI1: *vt = VT_UI1; return &ffi_type_uint8;
        case VT_I2: case VT_BOOL: *vt = d.vt; return &ffi_type_sint16;
        case VT_UI2: *vt = VT_UI2; return &ffi_type_uint16;
        // VT_HRESULT is a type for descriptions, not for a VARIANT's content, so the value is
        // labelled VT_I4.
        case VT_I4: case VT_INT: case VT_ERROR: case VT_HRESULT: *vt = d.vt == VT_HRESULT ? VARTYPE(VT_I4) : d.vt; return &ffi_type_sint32;
        case VT_UI4: case VT_UINT: *vt = d.vt; return &ffi_type_uint32;
        case VT_I8: case VT_CY: *vt = d.vt; return &ffi_type_sint64;
        case VT_UI8: *vt = VT_UI8; return &ffi_type_uint64;
        // an enum of the library travels as its 32-bit value
        case VT_USERDEFINED: *vt = VT_I4; return &ffi_type_sint32;
        case VT_VARIANT: *vt = VT_VARIANT; return &variant_by_value;
        case VT_DECIMAL: *vt = VT_DECIMAL; return &decimal_by_value;
        // The recursion is wanted only for the pointed-to VARIANT type; the argument itself
        // travels as a pointer. A pointer to VT_I4 gives 0x4000 | 3 = 0x4003.
        case VT_PTR: {
            VARTYPE inner = VT_EMPTY;
            if (d.lptdesc) argument_type(*d.lptdesc, &inner);
            *vt = VARTYPE(VT_BYREF | (inner == VT_EMPTY ? VARTYPE(VT_VARIANT) : inner));
            return &ffi_type_pointer;
        }
        // The element type is combined with VT_ARRAY, so an array of VT_BSTR gives 0x2000 | 8 =
        // 0x2008. Without an element description it counts as an array of VARIANTs.
        case VT_SAFEARRAY: {
            VARTYPE inner = VT_VARIANT;
            if (d.lptdesc) argument_type(*d.lptdesc, &inner);
            *vt = VARTYPE(VT_ARRAY | inner);
            return &ffi_type_pointer;
        }
        default: *vt = d.vt; return &ffi_type_pointer;
    }
}

// A VARIANT of the declared type holding the argument's bits.
void fill_variant(VARIANT* v, VARTYPE vt, const void* at) {
    memset(v, 0, sizeof *v);
    // A VARIANT argument already carries its own type, so it is copied whole instead of being
    // wrapped in another.
    if (vt == VT_VARIANT) {
        memcpy(v, at, sizeof *v);
        return;
    }
    v->vt = vt;
    switch (vt) {
        case VT_R8: case VT_DATE: memcpy(&v->dblVal, at, 8); break;
        case VT_R4: memcpy(&v->fltVal, at, 4); break;
        case VT_I1: case VT_UI1: memcpy(&v->bVal, at, 1); break;
        case VT_I2: case VT_BOOL: case VT_UI2: memcpy(&v->iVal, at, 2); break;
        case VT_I4: case VT_INT: case VT_ERROR: case VT_UI4: case VT_UINT: memcpy(&v->lVal, at, 4); break;
        case VT_I8: case VT_CY: case VT_UI8: memcpy(&v->llVal, at, 8); break;
        // A DECIMAL overlies the whole VARIANT, including the bytes of vt, so the type has to be
        // set again after the copy.
        case VT_DECIMAL: memcpy(v, at, sizeof(DECIMAL)); v->vt = VT_DECIMAL; break;
        // Strings, interfaces, arrays and by-reference values are copied as bare pointers, with no
        // new reference or duplicate; they remain the caller's.
        default: memcpy(&v->byref, at, sizeof(void*)); break;
    }
}

using invoke_fn = HRESULT (*)(com_iface*, DISPID, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                              uint32_t*);

// The closure's body: the arguments as IDispatch orders them (the first
// one last), then the sink's own Invoke; the caller is told S_FALSE.
void slot_called(ffi_cif*, void* ret, void** args, void* user) {
    auto* s = static_cast<dual_slot*>(user);
    com_iface* self = *static_cast<com_iface**>(args[0]);
    // An event without parameters needs no array, so null counts as a failure only when there are
    // parameters.
    VARIANT* vars = s->params ? static_cast<VARIANT*>(calloc(s->params, sizeof(VARIANT))) : nullptr;
    if (s->params && !vars) {
        *static_cast<ffi_arg*>(ret) = ffi_arg(S_FALSE_RESULT);
        return;
    }
    // args[0] is the interface pointer, so parameter i is at args[1 + i]. With three parameters,
    // the first goes to vars[2] and the last to vars[0].
    for (uint32_t i = 0; i < s->params; i++) fill_variant(&vars[s->params - 1 - i], s->vts[i], args[1 + i]);
    DISPPARAMS d{vars, nullptr, s->params, 0};
    VARIANT result;
    VariantInit(&result);
    EXCEPINFO e;
    memset(&e, 0, sizeof e);
    // Invoke is taken from the implementation table, not the public one. Its HRESULT is not passed
    // on to the control.
    reinterpret_cast<invoke_fn>(self->impl_table[INVOKE_SLOT])(self, s->memid, GUID_NULL, LOCALE_SYSTEM_DEFAULT,
                                                               DISPATCH_METHOD, &d, &result, &e, nullptr);
    VariantClear(&result);
    // The structure was zeroed, so strings Invoke did not set are null, which SysFreeString
    // accepts.
    SysFreeString(e.bstrSource), SysFreeString(e.bstrDescription), SysFreeString(e.bstrHelpFile);
    // Only the array is freed. Clearing its VARIANTs would release values that belong to the
    // caller.
    free(vars);
    *static_cast<ffi_arg*>(ret) = ffi_arg(S_FALSE_RESULT);
}

// On failure, whatever was allocated stays in the slot for slot_free to clean up, so the slot must
// start zeroed.
bool slot_make(dual_slot* s, const FUNCDESC* f) {
    s->params = uint32_t(f->cParams > 0 ? f->cParams : 0);
    s->memid = f->memid;
    s->types = static_cast<ffi_type**>(calloc(s->params + 1, sizeof(ffi_type*)));
    // The extra element keeps the request above zero bytes when there are no parameters; calloc
    // may answer null for zero.
    s->vts = static_cast<VARTYPE*>(calloc(s->params + 1, sizeof(VARTYPE)));
    if (!s->types || !s->vts) return false;
    s->types[0] = &ffi_type_pointer;
    for (uint32_t i = 0; i < s->params; i++) s->types[1 + i] = argument_type(f->lprgelemdescParam[i].tdesc, &s->vts[i]);
    if (ffi_prep_cif(&s->cif, FFI_DEFAULT_ABI, s->params + 1, &ffi_type_sint32, s->types) != FFI_OK) return false;
    s->closure = static_cast<ffi_closure*>(ffi_closure_alloc(sizeof(ffi_closure), &s->code));
    if (!s->closure) return false;
    // The code address may be called only once this has succeeded, so the table entry is written
    // after slot_make returns true.
    return ffi_prep_closure_loc(s->closure, &s->cif, slot_called, s, s->code) == FFI_OK;
}

void slot_free(dual_slot* s) {
    if (s->closure) ffi_closure_free(s->closure);
    free(s->types);
    free(s->vts);
}

}  // namespace

com_iface* dual_sink_new(int32_t n, const IID& iid, ITypeInfo* t, const com_method* impl) {
    TYPEATTR* a = nullptr;
    if (!t || FAILED(t->GetTypeAttr(&a)) || !a) return nullptr;
    // The count is copied out because the attributes may not be read after ReleaseTypeAttr.
    uint32_t count = a->cFuncs;
    t->ReleaseTypeAttr(a);
    if (count < 1 || count > DUAL_SINK_MAX_FUNCTIONS) return nullptr;
    auto* p = reinterpret_cast<dual_sink*>(com_iface_new(impl, "DUAL_DISPATCH", n, sizeof(dual_sink)));
    if (!p) return nullptr;
    p->head.iid = iid;
    p->table = static_cast<com_method*>(calloc(FIRST_EVENT_SLOT + count, sizeof(com_method)));
    p->slots = static_cast<dual_slot*>(calloc(count, sizeof(dual_slot)));
    bool ok = p->table && p->slots;
    if (ok) {
        // count is set only when both arrays exist, and it bounds the cleanup loop in
        // dual_sink_free.
        p->count = count;
        for (int k = 0; k < FIRST_EVENT_SLOT; k++) p->table[k] = com_call_thunks[k];
        p->head.head.public_table = p->table;
    }
    // Function k gets table entry 7 + k, so function 2 is entry 9. The first failure ends the loop
    // and the whole sink is given up.
    for (uint32_t k = 0; ok && k < count; k++) {
        FUNCDESC* f = nullptr;
        p->slots[k].owner = p;
        ok = SUCCEEDED(t->GetFuncDesc(k, &f)) && f && slot_make(&p->slots[k], f);
        // The description is released whether or not the slot was made; the slot keeps its own
        // copies of what it needs.
        if (f) t->ReleaseFuncDesc(f);
        if (ok) p->table[FIRST_EVENT_SLOT + k] = p->slots[k].code;
    }
    if (!ok) {
        dual_sink_free(&p->head.head);
        return nullptr;
    }
    return &p->head.head;
}

// Both tests are needed: the table must not be the shared stubs, and the name must match. The
// pointer must be null or a live com_iface.
bool is_dual_sink(const void* iface) {
    auto* c = static_cast<const com_iface*>(iface);
    return c && c->public_table != com_call_thunks && c->name && !strcmp(c->name, "DUAL_DISPATCH");
}

// Also takes a half-built sink from dual_sink_new, whose unmade slots are still zero. The closures
// and the method table go here, so no call through the interface may be running or follow.
void dual_sink_free(com_iface* c) {
    if (!c) return;
    auto* p = reinterpret_cast<dual_sink*>(c);
    for (uint32_t k = 0; p->slots && k < p->count; k++) slot_free(&p->slots[k]);
    free(p->slots);
    free(p->table);
    com_iface_free(c);
}
