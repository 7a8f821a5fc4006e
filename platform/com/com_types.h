// The layer's COM core: result codes, GUIDs, the automation value types
// (BSTR, VARIANT, SAFEARRAY, CY, DECIMAL, DATE) and the interface shapes.
// Interfaces are C++ classes whose first word is their method table, with
// QueryInterface, AddRef and Release first and no virtual destructor, so an
// object built from a plain table of code pointers is called the same way.
#pragma once
#include <cstddef>
#include <cstdint>

typedef int32_t HRESULT;
typedef uint32_t ULONG;
typedef uint32_t LCID;
typedef int32_t DISPID;
typedef uint16_t VARTYPE;
typedef int16_t VARIANT_BOOL;
typedef double DATE;
typedef int32_t SCODE;
typedef char16_t OLECHAR;
typedef OLECHAR* BSTR;

constexpr bool SUCCEEDED(HRESULT h) { return h >= 0; }
constexpr bool FAILED(HRESULT h) { return h < 0; }
constexpr HRESULT hr(uint32_t v) { return HRESULT(v); }

constexpr HRESULT S_OK = 0, S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = hr(0x80004001), E_NOINTERFACE = hr(0x80004002), E_POINTER = hr(0x80004003),
                  E_ABORT = hr(0x80004004), E_FAIL = hr(0x80004005), E_UNEXPECTED = hr(0x8000FFFF),
                  E_ACCESSDENIED = hr(0x80070005), E_OUTOFMEMORY = hr(0x8007000E),
                  E_INVALIDARG = hr(0x80070057);
constexpr HRESULT CLASS_E_NOAGGREGATION = hr(0x80040110), CLASS_E_CLASSNOTAVAILABLE = hr(0x80040111),
                  REGDB_E_CLASSNOTREG = hr(0x80040154), CO_E_CLASSSTRING = hr(0x800401F3),
                  CO_E_DLLNOTFOUND = hr(0x800401F8), CO_E_ERRORINDLL = hr(0x800401F9),
                  CO_E_SERVER_EXEC_FAILURE = hr(0x80080005), MK_E_UNAVAILABLE = hr(0x800401E3),
                  MK_E_SYNTAX = hr(0x800401E4), MK_E_NOOBJECT = hr(0x800401E5);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = hr(0x80020001), DISP_E_MEMBERNOTFOUND = hr(0x80020003),
                  DISP_E_PARAMNOTFOUND = hr(0x80020004), DISP_E_TYPEMISMATCH = hr(0x80020005),
                  DISP_E_UNKNOWNNAME = hr(0x80020006), DISP_E_NONAMEDARGS = hr(0x80020007),
                  DISP_E_BADVARTYPE = hr(0x80020008), DISP_E_EXCEPTION = hr(0x80020009),
                  DISP_E_OVERFLOW = hr(0x8002000A), DISP_E_BADINDEX = hr(0x8002000B),
                  DISP_E_ARRAYISLOCKED = hr(0x8002000D), DISP_E_BADPARAMCOUNT = hr(0x8002000E),
                  DISP_E_PARAMNOTOPTIONAL = hr(0x8002000F);
constexpr HRESULT TYPE_E_ELEMENTNOTFOUND = hr(0x8002802B), TYPE_E_LIBNOTREGISTERED = hr(0x8002801D),
                  TYPE_E_CANTLOADLIBRARY = hr(0x80029C4A);

// ---- GUIDs ----
struct GUID {
    uint32_t Data1;
    uint16_t Data2, Data3;
    uint8_t Data4[8];
};
typedef GUID IID;
typedef GUID CLSID;
static_assert(sizeof(GUID) == 16);

bool IsEqualGUID(const GUID& a, const GUID& b);
extern const GUID GUID_NULL;
extern const IID IID_IUnknown, IID_IDispatch, IID_IClassFactory, IID_IEnumVARIANT;

// The registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (upper case):
// 39 characters with the terminator; returns the characters written, 0 when
// room is short.
int StringFromGUID2(const GUID& g, OLECHAR* out, int room);
// Braced registry form only, any case; else CO_E_CLASSSTRING.
HRESULT IIDFromString(const OLECHAR* text, IID* out);
// A braced GUID, or a ProgID looked up in the registry (its CurVer followed).
HRESULT CLSIDFromString(const OLECHAR* text, CLSID* out);
HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* out);
// The ProgID of a class, in memory from CoTaskMemAlloc.
HRESULT ProgIDFromCLSID(const CLSID& clsid, OLECHAR** out);
// A random (version 4) GUID.
HRESULT UuidCreate(GUID* out);

void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* p);

// ---- strings ----
// A BSTR points after a 32-bit byte count; its characters end with a 0.
BSTR SysAllocString(const OLECHAR* s);
BSTR SysAllocStringLen(const OLECHAR* s, uint32_t chars);        // s may be null
BSTR SysAllocStringByteLen(const char* s, uint32_t bytes);       // s may be null
int SysReAllocStringLen(BSTR* b, const OLECHAR* s, uint32_t chars);
void SysFreeString(BSTR b);
uint32_t SysStringLen(BSTR b);
uint32_t SysStringByteLen(BSTR b);
// Tests: strings allocated and not yet freed.
long bstr_live_count();

// ---- value types ----
enum : VARTYPE {
    VT_EMPTY = 0, VT_NULL = 1, VT_I2 = 2, VT_I4 = 3, VT_R4 = 4, VT_R8 = 5, VT_CY = 6, VT_DATE = 7,
    VT_BSTR = 8, VT_DISPATCH = 9, VT_ERROR = 10, VT_BOOL = 11, VT_VARIANT = 12, VT_UNKNOWN = 13,
    VT_DECIMAL = 14, VT_I1 = 16, VT_UI1 = 17, VT_UI2 = 18, VT_UI4 = 19, VT_I8 = 20, VT_UI8 = 21,
    VT_INT = 22, VT_UINT = 23, VT_VOID = 24, VT_HRESULT = 25, VT_PTR = 26, VT_SAFEARRAY = 27,
    VT_CARRAY = 28, VT_USERDEFINED = 29, VT_LPSTR = 30, VT_LPWSTR = 31, VT_RECORD = 36,
    VT_INT_PTR = 37, VT_UINT_PTR = 38, VT_FILETIME = 64, VT_BLOB = 65, VT_STREAM = 66,
    VT_STORAGE = 67, VT_STREAMED_OBJECT = 68, VT_STORED_OBJECT = 69, VT_BLOB_OBJECT = 70,
    VT_CF = 71, VT_CLSID = 72, VT_VECTOR = 0x1000, VT_ARRAY = 0x2000, VT_BYREF = 0x4000,
    VT_RESERVED = 0x8000, VT_TYPEMASK = 0x0FFF
};
constexpr VARIANT_BOOL VARIANT_TRUE = -1, VARIANT_FALSE = 0;

union CY {
    struct {
        uint32_t Lo;
        int32_t Hi;
    };
    int64_t int64;
};
static_assert(sizeof(CY) == 8);

struct DECIMAL {
    uint16_t wReserved;
    uint8_t scale;   // powers of ten to divide by, 0-28
    uint8_t sign;    // 0x80 negative
    uint32_t Hi32;
    uint64_t Lo64;
};
static_assert(sizeof(DECIMAL) == 16);
constexpr uint8_t DECIMAL_NEG = 0x80;

struct IUnknown;
struct IDispatch;
struct SAFEARRAY;

// 24 bytes: the type word, three reserved words, then the value (or its
// address under VT_BYREF) at offset 8; a DECIMAL fills the first 16 bytes,
// its reserved word being the type word.
struct VARIANT {
    union {
        struct {
            VARTYPE vt;
            uint16_t wReserved1, wReserved2, wReserved3;
            union {
                int64_t llVal;
                int32_t lVal;
                uint8_t bVal;
                int16_t iVal;
                float fltVal;
                double dblVal;
                VARIANT_BOOL boolVal;
                SCODE scode;
                CY cyVal;
                DATE date;
                BSTR bstrVal;
                IUnknown* punkVal;
                IDispatch* pdispVal;
                SAFEARRAY* parray;
                int8_t cVal;
                uint16_t uiVal;
                uint32_t ulVal;
                uint64_t ullVal;
                int32_t intVal;
                uint32_t uintVal;
                char* pcVal;
                void* byref;
                VARIANT* pvarVal;
                struct {
                    void* pvRecord;
                    void* pRecInfo;
                } brecord;
            };
        };
        DECIMAL decVal;
    };
};
static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, llVal) == 8);
typedef VARIANT VARIANTARG;

void VariantInit(VARIANT* v);
// Frees what the value owns (string, array, interface reference) and leaves
// VT_EMPTY; by-reference values own nothing.
HRESULT VariantClear(VARIANT* v);
HRESULT VariantCopy(VARIANT* to, const VARIANT* from);
HRESULT VariantCopyInd(VARIANT* to, const VARIANT* from);
// Changes of type the interpreter needs: to and from text for currency and
// decimals (text read and written with "." for the decimal point), the
// numeric types among themselves with their range checks, and any value to
// itself. Others answer DISP_E_TYPEMISMATCH.
constexpr uint16_t VARIANT_NOVALUEPROP = 1;
HRESULT VariantChangeType(VARIANT* to, const VARIANT* from, uint16_t flags, VARTYPE vt);

// ---- arrays ----
struct SAFEARRAYBOUND {
    uint32_t cElements;
    int32_t lLbound;
};
struct SAFEARRAY {
    uint16_t cDims;
    uint16_t fFeatures;
    uint32_t cbElements;
    uint32_t cLocks;
    void* pvData;
    SAFEARRAYBOUND rgsabound[1];   // cDims of them, the last dimension first
};
enum : uint16_t {
    FADF_AUTO = 0x1, FADF_STATIC = 0x2, FADF_EMBEDDED = 0x4, FADF_FIXEDSIZE = 0x10, FADF_RECORD = 0x20,
    FADF_HAVEIID = 0x40, FADF_HAVEVARTYPE = 0x80, FADF_BSTR = 0x100, FADF_UNKNOWN = 0x200,
    FADF_DISPATCH = 0x400, FADF_VARIANT = 0x800
};

// Bounds are given first dimension first, as callers write them; null when
// the type cannot be held or the size overflows.
SAFEARRAY* SafeArrayCreate(VARTYPE vt, uint32_t dims, const SAFEARRAYBOUND* bounds);
SAFEARRAY* SafeArrayCreateVector(VARTYPE vt, int32_t lower, uint32_t count);
HRESULT SafeArrayDestroy(SAFEARRAY* a);
HRESULT SafeArrayCopy(SAFEARRAY* from, SAFEARRAY** to);
uint32_t SafeArrayGetDim(SAFEARRAY* a);
uint32_t SafeArrayGetElemsize(SAFEARRAY* a);
HRESULT SafeArrayGetVartype(SAFEARRAY* a, VARTYPE* vt);
// dim counts from 1, the first dimension.
HRESULT SafeArrayGetLBound(SAFEARRAY* a, uint32_t dim, int32_t* out);
HRESULT SafeArrayGetUBound(SAFEARRAY* a, uint32_t dim, int32_t* out);
HRESULT SafeArrayLock(SAFEARRAY* a);
HRESULT SafeArrayUnlock(SAFEARRAY* a);
HRESULT SafeArrayAccessData(SAFEARRAY* a, void** data);
HRESULT SafeArrayUnaccessData(SAFEARRAY* a);
// indices: one per dimension, first dimension first. Elements are copied
// both ways (strings, variants and references too).
HRESULT SafeArrayPtrOfIndex(SAFEARRAY* a, const int32_t* indices, void** at);
HRESULT SafeArrayGetElement(SAFEARRAY* a, const int32_t* indices, void* out);
HRESULT SafeArrayPutElement(SAFEARRAY* a, const int32_t* indices, const void* in);
// Tests: arrays created and not yet destroyed.
long safearray_live_count();

// ---- calls ----
struct EXCEPINFO {
    uint16_t wCode;
    uint16_t wReserved;
    BSTR bstrSource;
    BSTR bstrDescription;
    BSTR bstrHelpFile;
    uint32_t dwHelpContext;
    void* pvReserved;
    HRESULT (*pfnDeferredFillIn)(EXCEPINFO*);
    SCODE scode;
};
struct DISPPARAMS {
    VARIANTARG* rgvarg;          // last argument first
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};
constexpr DISPID DISPID_UNKNOWN = -1, DISPID_VALUE = 0, DISPID_PROPERTYPUT = -3, DISPID_NEWENUM = -4;
constexpr uint16_t DISPATCH_METHOD = 1, DISPATCH_PROPERTYGET = 2, DISPATCH_PROPERTYPUT = 4,
                   DISPATCH_PROPERTYPUTREF = 8;
constexpr LCID LOCALE_USER_DEFAULT = 0x400, LOCALE_SYSTEM_DEFAULT = 0x800;

struct ITypeInfo;

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;
};
struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, ITypeInfo** out) = 0;
    virtual HRESULT GetIDsOfNames(const IID& iid, OLECHAR** names, uint32_t count, LCID lcid, DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& iid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, EXCEPINFO* excep, uint32_t* arg_error) = 0;
};
struct IEnumVARIANT : IUnknown {
    virtual HRESULT Next(ULONG count, VARIANT* items, ULONG* fetched) = 0;
    virtual HRESULT Skip(ULONG count) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(IEnumVARIANT** out) = 0;
};
struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(int lock) = 0;
};

// ---- activation ----
constexpr uint32_t CLSCTX_INPROC_SERVER = 0x1, CLSCTX_INPROC_HANDLER = 0x2, CLSCTX_LOCAL_SERVER = 0x4,
                   CLSCTX_REMOTE_SERVER = 0x10, CLSCTX_SERVER = 0x15, CLSCTX_ALL = 0x17;
constexpr uint32_t REGCLS_SINGLEUSE = 0, REGCLS_MULTIPLEUSE = 1;

// Set-up calls of the platform: nothing to set up here.
HRESULT OleInitialize(void* reserved);
HRESULT CoInitializeSecurity(void*, long, void*, void*, uint32_t, uint32_t, void*, uint32_t, void*);
// The apartment's message filter (an IMessageFilter): the new one is held,
// the one it replaces handed back with its reference (released when
// previous is null). The layer has one apartment and no calls from others,
// so the filter is kept for whoever asks, never called by the layer.
HRESULT CoRegisterMessageFilter(IUnknown* filter, IUnknown** previous);

// Class objects this process registered, then in-process servers: the
// shared object named by HKCR\CLSID\{…}\InprocServer32, asked through its
// DllGetClassObject. A class of another program (LocalServer32 only) cannot
// be started: CO_E_SERVER_EXEC_FAILURE.
HRESULT CoRegisterClassObject(const CLSID& clsid, IUnknown* factory, uint32_t context, uint32_t flags,
                              uint32_t* cookie);
HRESULT CoRevokeClassObject(uint32_t cookie);
HRESULT CoGetClassObject(const CLSID& clsid, uint32_t context, void* server_info, const IID& iid, void** out);
HRESULT CoCreateInstance(const CLSID& clsid, IUnknown* outer, uint32_t context, const IID& iid, void** out);

// The running-object table of this process.
HRESULT RegisterActiveObject(IUnknown* object, const CLSID& clsid, uint32_t flags, uint32_t* cookie);
HRESULT RevokeActiveObject(uint32_t cookie, void* reserved);
HRESULT GetActiveObject(const CLSID& clsid, void* reserved, IUnknown** out);

// Monikers: only "clsid:" display names, bound through activation; other
// texts are MK_E_SYNTAX.
struct IBindCtx : IUnknown {};
struct IMoniker : IUnknown {
    virtual HRESULT BindToObject(IBindCtx* bind, IMoniker* left, const IID& iid, void** out) = 0;
    // The display name, in memory from CoTaskMemAlloc.
    virtual HRESULT GetDisplayName(IBindCtx* bind, IMoniker* left, OLECHAR** out) = 0;
};
extern const IID IID_IBindCtx, IID_IMoniker;
HRESULT CreateBindCtx(uint32_t reserved, IBindCtx** out);
HRESULT MkParseDisplayName(IBindCtx* bind, const OLECHAR* name, ULONG* eaten, IMoniker** out);
HRESULT BindMoniker(IMoniker* moniker, uint32_t options, const IID& iid, void** out);

// Tests: forget this process's registered class objects, running objects and
// loaded servers' factories (the shared objects stay loaded).
void com_layer_reset();
