// Automation arrays: a descriptor with the bounds (kept last dimension
// first, as the descriptor's readers expect), the element storage with the
// first dimension varying fastest, and the element type kept just before
// the descriptor. Strings, variants and interface references in an array
// belong to it: they are copied in and out and freed with it.
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "com_types.h"

namespace {

std::atomic<long> live{0};
constexpr size_t PREFIX = 16;   // the element type sits in the word before the descriptor

uint32_t element_size(VARTYPE vt) {
    switch (vt) {
        case VT_I1: case VT_UI1: return 1;
        case VT_I2: case VT_UI2: case VT_BOOL: return 2;
        case VT_I4: case VT_UI4: case VT_INT: case VT_UINT: case VT_R4: case VT_ERROR: return 4;
        case VT_I8: case VT_UI8: case VT_R8: case VT_CY: case VT_DATE: return 8;
        case VT_BSTR: case VT_UNKNOWN: case VT_DISPATCH: return sizeof(void*);
        case VT_VARIANT: return sizeof(VARIANT);
        case VT_DECIMAL: return sizeof(DECIMAL);
        default: return 0;
    }
}

uint16_t features_of(VARTYPE vt) {
    switch (vt) {
        case VT_BSTR: return FADF_BSTR | FADF_HAVEVARTYPE;
        case VT_UNKNOWN: return FADF_UNKNOWN | FADF_HAVEVARTYPE;
        case VT_DISPATCH: return FADF_DISPATCH | FADF_HAVEVARTYPE;
        case VT_VARIANT: return FADF_VARIANT | FADF_HAVEVARTYPE;
        default: return FADF_HAVEVARTYPE;
    }
}

VARTYPE& vartype_of(SAFEARRAY* a) { return *reinterpret_cast<VARTYPE*>(reinterpret_cast<uint8_t*>(a) - 4); }

size_t descriptor_size(uint32_t dims) {
    return offsetof(SAFEARRAY, rgsabound) + size_t(dims ? dims : 1) * sizeof(SAFEARRAYBOUND);
}

// Bound of the d-th dimension, counting the first as 0.
SAFEARRAYBOUND& bound(SAFEARRAY* a, uint32_t d) { return a->rgsabound[a->cDims - 1 - d]; }

// Element count, or false when it overflows.
bool element_count(SAFEARRAY* a, uint64_t* out) {
    uint64_t n = 1;
    for (uint32_t d = 0; d < a->cDims; d++) {
        uint64_t c = bound(a, d).cElements;
        if (c && n > UINT64_MAX / c) return false;
        n *= c;
    }
    *out = n;
    return true;
}

void free_elements(SAFEARRAY* a) {
    uint64_t n = 0;
    if (!a->pvData || !element_count(a, &n)) return;
    if (a->fFeatures & FADF_BSTR) {
        auto* s = static_cast<BSTR*>(a->pvData);
        for (uint64_t i = 0; i < n; i++) SysFreeString(s[i]), s[i] = nullptr;
    } else if (a->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        auto* u = static_cast<IUnknown**>(a->pvData);
        for (uint64_t i = 0; i < n; i++)
            if (u[i]) u[i]->Release(), u[i] = nullptr;
    } else if (a->fFeatures & FADF_VARIANT) {
        auto* v = static_cast<VARIANT*>(a->pvData);
        for (uint64_t i = 0; i < n; i++) VariantClear(&v[i]);
    }
}

// Copies one element into place: a string or variant is duplicated and a
// reference counted; the old value at `to` is freed first.
HRESULT copy_element(SAFEARRAY* a, void* to, const void* from) {
    if (a->fFeatures & FADF_BSTR) {
        BSTR src = *static_cast<const BSTR*>(from);
        BSTR n = src ? SysAllocStringLen(src, SysStringLen(src)) : nullptr;
        if (src && !n) return E_OUTOFMEMORY;
        SysFreeString(*static_cast<BSTR*>(to));
        *static_cast<BSTR*>(to) = n;
    } else if (a->fFeatures & (FADF_UNKNOWN | FADF_DISPATCH)) {
        IUnknown* src = *static_cast<IUnknown* const*>(from);
        if (src) src->AddRef();
        IUnknown*& at = *static_cast<IUnknown**>(to);
        if (at) at->Release();
        at = src;
    } else if (a->fFeatures & FADF_VARIANT) {
        return VariantCopy(static_cast<VARIANT*>(to), static_cast<const VARIANT*>(from));
    } else {
        memcpy(to, from, a->cbElements);
    }
    return S_OK;
}

}  // namespace

SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds) {
    uint32_t size = element_size(vt);
    if (!size || dims == 0 || dims > 0xFFFF || !bounds) return nullptr;
    uint8_t* block = static_cast<uint8_t*>(calloc(1, PREFIX + descriptor_size(dims)));
    if (!block) return nullptr;
    auto* a = reinterpret_cast<SAFEARRAY*>(block + PREFIX);
    a->cDims = uint16_t(dims);
    a->fFeatures = features_of(vt);
    a->cbElements = size;
    vartype_of(a) = vt;
    for (uint32_t d = 0; d < dims; d++) bound(a, d) = bounds[d];
    uint64_t n = 0;
    if (!element_count(a, &n) || n > (uint64_t(1) << 48) / size) {
        free(block);
        return nullptr;
    }
    a->pvData = calloc(n ? n : 1, size);
    if (!a->pvData) {
        free(block);
        return nullptr;
    }
    live++;
    return a;
}

SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower, uint32_t count) {
    SAFEARRAYBOUND b{count, lower};
    return SafeArrayCreate(vt, 1, &b);
}

HRESULT SafeArrayDestroy(SAFEARRAY* a) {
    if (!a) return S_OK;
    if (a->cLocks) return DISP_E_ARRAYISLOCKED;
    free_elements(a);
    free(a->pvData);
    free(reinterpret_cast<uint8_t*>(a) - PREFIX);
    live--;
    return S_OK;
}

HRESULT SafeArrayCopy(SAFEARRAY* from, SAFEARRAY** to) {
    if (!from || !to) return E_INVALIDARG;
    *to = nullptr;
    auto* b = static_cast<SAFEARRAYBOUND*>(malloc(size_t(from->cDims ? from->cDims : 1) * sizeof(SAFEARRAYBOUND)));
    if (!b) return E_OUTOFMEMORY;
    for (uint32_t d = 0; d < from->cDims; d++) b[d] = bound(from, d);
    SAFEARRAY* c = SafeArrayCreate(vartype_of(from), from->cDims, b);
    free(b);
    if (!c) return E_OUTOFMEMORY;
    uint64_t n = 0;
    element_count(from, &n);
    for (uint64_t i = 0; i < n; i++) {
        HRESULT h = copy_element(c, static_cast<uint8_t*>(c->pvData) + i * c->cbElements,
                                 static_cast<uint8_t*>(from->pvData) + i * c->cbElements);
        if (FAILED(h)) {
            SafeArrayDestroy(c);
            return h;
        }
    }
    *to = c;
    return S_OK;
}

uint32_t SafeArrayGetDim(SAFEARRAY* a) { return a ? a->cDims : 0; }
uint32_t SafeArrayGetElemsize(SAFEARRAY* a) { return a ? a->cbElements : 0; }

HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt) {
    if (!a || !vt) return E_INVALIDARG;
    *vt = vartype_of(a);
    return S_OK;
}

HRESULT SafeArrayGetLBound(SAFEARRAY* a, uint32_t dim, int32_t* out) {
    if (!a || !out) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    *out = bound(a, dim - 1).lLbound;
    return S_OK;
}

HRESULT SafeArrayGetUBound(SAFEARRAY* a, uint32_t dim, int32_t* out) {
    if (!a || !out) return E_INVALIDARG;
    if (dim < 1 || dim > a->cDims) return DISP_E_BADINDEX;
    const SAFEARRAYBOUND& b = bound(a, dim - 1);
    *out = int32_t(int64_t(b.lLbound) + int64_t(b.cElements) - 1);
    return S_OK;
}

HRESULT SafeArrayLock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    if (a->cLocks == 0xFFFFFFFFu) return E_UNEXPECTED;
    a->cLocks++;
    return S_OK;
}

HRESULT SafeArrayUnlock(SAFEARRAY* a) {
    if (!a) return E_INVALIDARG;
    if (!a->cLocks) return E_UNEXPECTED;
    a->cLocks--;
    return S_OK;
}

HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data) {
    if (!a || !data) return E_INVALIDARG;
    HRESULT h = SafeArrayLock(a);
    if (FAILED(h)) return h;
    *data = a->pvData;
    return S_OK;
}

HRESULT SafeArrayUnaccessData(SAFEARRAY* a) { return SafeArrayUnlock(a); }

HRESULT SafeArrayPtrOfIndex(SAFEARRAY* a, const int32_t* indices, void** at) {
    if (!a || !indices || !at) return E_INVALIDARG;
    uint64_t offset = 0, stride = 1;
    for (uint32_t d = 0; d < a->cDims; d++) {
        const SAFEARRAYBOUND& b = bound(a, d);
        int64_t i = int64_t(indices[d]) - b.lLbound;
        if (i < 0 || uint64_t(i) >= b.cElements) return DISP_E_BADINDEX;
        offset += uint64_t(i) * stride;
        stride *= b.cElements;
    }
    *at = static_cast<uint8_t*>(a->pvData) + offset * a->cbElements;
    return S_OK;
}

HRESULT SafeArrayGetElement(SAFEARRAY* a, const int32_t* indices, void* out) {
    void* at = nullptr;
    HRESULT h = SafeArrayPtrOfIndex(a, indices, &at);
    if (FAILED(h)) return h;
    if (!out) return E_INVALIDARG;
    // the caller's slot holds nothing yet: copy into a cleared one
    memset(out, 0, a->cbElements);
    return copy_element(a, out, at);
}

HRESULT SafeArrayPutElement(SAFEARRAY* a, const int32_t* indices, const void* in) {
    void* at = nullptr;
    HRESULT h = SafeArrayPtrOfIndex(a, indices, &at);
    if (FAILED(h)) return h;
    if (!in) return E_INVALIDARG;
    // strings and references are passed as themselves, not through a slot
    if (a->fFeatures & (FADF_BSTR | FADF_UNKNOWN | FADF_DISPATCH)) return copy_element(a, at, &in);
    return copy_element(a, at, in);
}

long safearray_live_count() { return live.load(); }
