// The layer's type libraries: the description records (TYPEATTR, FUNCDESC,
// VARDESC ...), the reading and writing interfaces, and the calls that load,
// create and register libraries kept in the layer's own file format.
#pragma once
#include "com_types.h"

// A handle to a type, meaningful only within the library that issued it. In the file format a
// plain value is an index into the library's own types, and one with HREF_IMPORT set is an index
// into its import list.
typedef uint32_t HREFTYPE;
typedef int32_t MEMBERID;
// Passed to ITypeInfo::GetDocumentation in place of a member, this asks about the type itself;
// RegisterTypeLib gets each interface's name this way.
constexpr MEMBERID MEMBERID_NIL = -1;

// The numbers are stored in library files, so renumbering would change the meaning of files
// already written. TKIND_MAX is a bound, not a kind: the file reader refuses any value below 0 or
// from 8 up.
enum TYPEKIND : int32_t {
    TKIND_ENUM = 0, TKIND_RECORD = 1, TKIND_MODULE = 2, TKIND_INTERFACE = 3, TKIND_DISPATCH = 4,
    TKIND_COCLASS = 5, TKIND_ALIAS = 6, TKIND_UNION = 7, TKIND_MAX = 8
};
enum FUNCKIND : int32_t { FUNC_VIRTUAL = 0, FUNC_PUREVIRTUAL = 1, FUNC_NONVIRTUAL = 2, FUNC_STATIC = 3, FUNC_DISPATCH = 4 };
// The values are separate bits. The accessors of one property share a MEMBERID, so the kind is
// what tells its get from its put.
enum INVOKEKIND : int32_t {
    INVOKE_FUNC = 1, INVOKE_PROPERTYGET = 2, INVOKE_PROPERTYPUT = 4, INVOKE_PROPERTYPUTREF = 8
};
enum CALLCONV : int32_t { CC_CDECL = 1, CC_STDCALL = 4 };
enum VARKIND : int32_t { VAR_PERINSTANCE = 0, VAR_STATIC = 1, VAR_CONST = 2, VAR_DISPATCH = 3 };
enum SYSKIND : int32_t { SYS_WIN16 = 0, SYS_WIN32 = 1, SYS_MAC = 2, SYS_WIN64 = 3 };

// Bits to be combined: an out parameter that is also the return value carries PARAMFLAG_FOUT |
// PARAMFLAG_FRETVAL, 2 + 8 = 10.
constexpr uint16_t PARAMFLAG_NONE = 0, PARAMFLAG_FIN = 1, PARAMFLAG_FOUT = 2, PARAMFLAG_FLCID = 4,
                   PARAMFLAG_FRETVAL = 8, PARAMFLAG_FOPT = 0x10, PARAMFLAG_FHASDEFAULT = 0x20;
constexpr uint16_t FUNCFLAG_FRESTRICTED = 1, FUNCFLAG_FSOURCE = 2, FUNCFLAG_FHIDDEN = 0x40;
constexpr int32_t IMPLTYPEFLAG_FDEFAULT = 1, IMPLTYPEFLAG_FSOURCE = 2, IMPLTYPEFLAG_FRESTRICTED = 4;
constexpr uint16_t TYPEFLAG_FAPPOBJECT = 1, TYPEFLAG_FCANCREATE = 2, TYPEFLAG_FHIDDEN = 0x10,
                   TYPEFLAG_FDUAL = 0x40, TYPEFLAG_FDISPATCHABLE = 0x1000;

// One link of a type's description; vt must be read first, as it decides which union member holds
// anything. A pointer to a library type is two links: VT_PTR, whose lptdesc leads to
// VT_USERDEFINED with its hreftype. A plain type such as VT_I4 uses neither member. The file
// stores the chain flat, as a list of at most 16 vt values and one href.
struct TYPEDESC {
    union {
        TYPEDESC* lptdesc;     // VT_PTR, VT_SAFEARRAY
        HREFTYPE hreftype;     // VT_USERDEFINED
    };
    VARTYPE vt;
};
struct PARAMDESC {
    void* pparamdescex;
    uint16_t wParamFlags;
};
// Serves for parameters, function results and variables alike.
struct ELEMDESC {
    TYPEDESC tdesc;
    PARAMDESC paramdesc;
};
// Comes from ITypeInfo::GetFuncDesc and goes back through ReleaseFuncDesc. The arrays it points to
// have their lengths in cParams and cScodes.
struct FUNCDESC {
    MEMBERID memid;
    SCODE* lprgscode;
    ELEMDESC* lprgelemdescParam;
    FUNCKIND funckind;
    INVOKEKIND invkind;
    CALLCONV callconv;
    // Signed 16 bits, so 32767 is the largest count it can hold; the file reader refuses a
    // function with more parameters than that.
    int16_t cParams;
    int16_t cParamsOpt;   // -1: a variable argument list
    int16_t oVft;
    int16_t cScodes;
    // The function's result type, not a parameter, so it is not counted in cParams.
    ELEMDESC elemdescFunc;
    uint16_t wFuncFlags;
};
struct VARDESC {
    MEMBERID memid;
    OLECHAR* lpstrSchema;
    // varkind selects the member. Reading lpvarValue for anything but VAR_CONST would take an
    // offset for a pointer.
    union {
        uint32_t oInst;
        VARIANT* lpvarValue;   // VAR_CONST
    };
    ELEMDESC elemdescVar;
    uint16_t wVarFlags;
    VARKIND varkind;
};
// Comes from GetTypeAttr and must be returned with ReleaseTypeAttr on the same object; copy
// whatever is needed later before that call.
struct TYPEATTR {
    GUID guid;
    LCID lcid;
    uint32_t dwReserved;
    MEMBERID memidConstructor, memidDestructor;
    OLECHAR* lpstrSchema;
    uint32_t cbSizeInstance;
    TYPEKIND typekind;
    // cFuncs, cVars and cImplTypes bound the indexes given to GetFuncDesc, GetVarDesc and
    // GetRefTypeOfImplType, which start at 0.
    uint16_t cFuncs, cVars, cImplTypes, cbSizeVft, cbAlignment, wTypeFlags, wMajorVerNum, wMinorVerNum;
    // Has meaning only for TKIND_ALIAS; the file reader checks its references for that kind alone.
    TYPEDESC tdescAlias;
};
// The version parts are plain numbers here, but the registry keys spell them in hexadecimal: minor
// 10 becomes "a".
struct TLIBATTR {
    GUID guid;
    LCID lcid;
    SYSKIND syskind;
    uint16_t wMajorVerNum, wMinorVerNum, wLibFlags;
};

// Declared ahead because ITypeInfo and ITypeLib name each other in their methods.
struct ITypeLib;

// Indexes count positions within the type, while a MEMBERID names a member wherever it stands; the
// two are not interchangeable.
struct ITypeInfo : IUnknown {
    virtual HRESULT GetTypeAttr(TYPEATTR** out) = 0;
    virtual HRESULT GetFuncDesc(uint32_t index, FUNCDESC** out) = 0;
    virtual HRESULT GetVarDesc(uint32_t index, VARDESC** out) = 0;
    // The member's name, then its parameters' names.
    virtual HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t room, uint32_t* count) = 0;
    // Yields only a handle; pass it to GetRefTypeInfo on the same object to reach the interface's
    // description.
    virtual HRESULT GetRefTypeOfImplType(uint32_t index, HREFTYPE* out) = 0;
    virtual HRESULT GetImplTypeFlags(uint32_t index, int32_t* out) = 0;
    virtual HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, MEMBERID* ids) = 0;
    // Any out pointer may be null.
    virtual HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, uint32_t* help_context, BSTR* help_file) = 0;
    virtual HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) = 0;
    virtual HRESULT GetContainingTypeLib(ITypeLib** out, uint32_t* index) = 0;
    // Each description goes back through the release method of its own kind, before the interface
    // pointer itself is released.
    virtual void ReleaseTypeAttr(TYPEATTR* a) = 0;
    virtual void ReleaseFuncDesc(FUNCDESC* f) = 0;
    virtual void ReleaseVarDesc(VARDESC* v) = 0;
};
struct ITypeInfo2 : ITypeInfo {
    // Takes the kind as well as the id, since a property's get and put are separate functions
    // under one id.
    virtual HRESULT GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kind, uint32_t* index) = 0;
    virtual HRESULT GetVarIndexOfMemId(MEMBERID id, uint32_t* index) = 0;
    virtual HRESULT GetFuncCustData(uint32_t index, const GUID& g, VARIANT* out) = 0;
};
struct ITypeLib : IUnknown {
    virtual uint32_t GetTypeInfoCount() = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, ITypeInfo** out) = 0;
    // Tells the kind without handing out an ITypeInfo, so a caller can filter first and has
    // nothing to release for the types it skips.
    virtual HRESULT GetTypeInfoType(uint32_t index, TYPEKIND* out) = 0;
    virtual HRESULT GetTypeInfoOfGuid(const GUID& g, ITypeInfo** out) = 0;
    virtual HRESULT GetLibAttr(TLIBATTR** out) = 0;
    // index -1: the library itself.
    virtual HRESULT GetDocumentation(int32_t index, BSTR* name, BSTR* doc, uint32_t* help_context, BSTR* help_file) = 0;
    virtual void ReleaseTLibAttr(TLIBATTR* a) = 0;
};

// Builds one type. Order matters: a reference must come from AddRefTypeInfo before a description
// can use it, and a member must be added before its index is given a name, help text or flags.
struct ICreateTypeInfo : IUnknown {
    virtual HRESULT SetGuid(const GUID& g) = 0;
    virtual HRESULT SetTypeFlags(uint32_t flags) = 0;
    virtual HRESULT SetDocString(const OLECHAR* doc) = 0;
    virtual HRESULT SetHelpContext(uint32_t context) = 0;
    virtual HRESULT SetVersion(uint16_t major, uint16_t minor) = 0;
    // A type of this or another library, as the HREFTYPE the descriptions use.
    virtual HRESULT AddRefTypeInfo(ITypeInfo* t, HREFTYPE* out) = 0;
    virtual HRESULT AddFuncDesc(uint32_t index, const FUNCDESC* f) = 0;
    virtual HRESULT AddImplType(uint32_t index, HREFTYPE ref) = 0;
    virtual HRESULT SetImplTypeFlags(uint32_t index, int32_t flags) = 0;
    virtual HRESULT AddVarDesc(uint32_t index, const VARDESC* v) = 0;
    // names[0] is the function's own name and the parameters' names follow, the order GetNames
    // returns them in.
    virtual HRESULT SetFuncAndParamNames(uint32_t index, OLECHAR** names, uint32_t count) = 0;
    virtual HRESULT SetVarName(uint32_t index, const OLECHAR* name) = 0;
    virtual HRESULT SetTypeDescAlias(const TYPEDESC* t) = 0;
    virtual HRESULT SetFuncDocString(uint32_t index, const OLECHAR* doc) = 0;
    virtual HRESULT SetVarDocString(uint32_t index, const OLECHAR* doc) = 0;
    virtual HRESULT SetFuncHelpContext(uint32_t index, uint32_t context) = 0;
    // Called once the members are in place; in COM this step assigns the vtable and instance
    // offsets.
    virtual HRESULT LayOut() = 0;
};
struct ICreateTypeInfo2 : ICreateTypeInfo {
    virtual HRESULT SetFuncCustData(uint32_t index, const GUID& g, const VARIANT* v) = 0;
};
// Builds a whole library: CreateTypeInfo for each type, the setters for the library's own
// attributes, and SaveAllChanges last.
struct ICreateTypeLib2 : IUnknown {
    virtual HRESULT CreateTypeInfo(const OLECHAR* name, TYPEKIND kind, ICreateTypeInfo** out) = 0;
    virtual HRESULT SetName(const OLECHAR* name) = 0;
    virtual HRESULT SetVersion(uint16_t major, uint16_t minor) = 0;
    virtual HRESULT SetGuid(const GUID& g) = 0;
    virtual HRESULT SetDocString(const OLECHAR* doc) = 0;
    virtual HRESULT SetHelpFileName(const OLECHAR* path) = 0;
    virtual HRESULT SetHelpContext(uint32_t context) = 0;
    virtual HRESULT SetLcid(LCID lcid) = 0;
    virtual HRESULT SetLibFlags(uint32_t flags) = 0;
    // Writes the file named at creation.
    virtual HRESULT SaveAllChanges() = 0;
};

extern const IID IID_ITypeInfo, IID_ITypeInfo2, IID_ITypeLib, IID_ICreateTypeInfo, IID_ICreateTypeInfo2,
    IID_ICreateTypeLib2;
// The OLE Automation library, built in: {00020430-0000-0000-C000-000000000046} 2.0.
extern const GUID LIBID_STDOLE;

// A library file of the layer's format. Anything else (a Windows program's
// resources among them) is TYPE_E_CANTLOADLIBRARY.
HRESULT LoadTypeLib(const OLECHAR* path, ITypeLib** out);
// Through HKCR\TypeLib\{LIBID}\major.minor\lcid\win32: the exact version, else
// the highest minor of that major above the one asked; the locale's key, else
// 0, else the first. TYPE_E_LIBNOTREGISTERED when none.
HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID lcid, ITypeLib** out);
// Writes the library's keys and its dispatch interfaces' Interface keys.
HRESULT RegisterTypeLib(ITypeLib* lib, const OLECHAR* path, const OLECHAR* help_dir);
// Removes the one version named, matched exactly, unlike LoadRegTypeLib, which also accepts a
// higher minor.
HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID lcid, SYSKIND kind);
HRESULT CreateTypeLib2(SYSKIND kind, const OLECHAR* path, ICreateTypeLib2** out);
