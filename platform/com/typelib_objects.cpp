// The interfaces over a library model: ITypeLib and ICreateTypeLib2 on the
// library, ITypeInfo2 and ICreateTypeInfo2 on each type. A type's count is
// its library's, so a type info handed out keeps the whole library alive.
#include <cstring>
#include <deque>
#include <fstream>
#include <memory>

#include "typelib_model.h"
#include "utf8form.h"

// Serves one in-memory tl_library through COM: library_object owns the model and hands out
// type_objects, which hold just a back pointer and an index into the model's types. Setters write
// straight into the model and getters build a fresh record or BSTR from it, so edits show at once
// and the caller gives back what it got. CreateTypeLib2 starts from an empty model and
// tl_library_object wraps one already filled; the bytes go to disk in SaveAllChanges.
// AddRefTypeInfo turns a type into an HREFTYPE, and GetRefTypeInfo turns that back into a type,
// loading another registered library for an import.
const IID IID_ITypeInfo = {0x00020401, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeLib = {0x00020402, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ICreateTypeInfo = {0x00020405, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ICreateTypeLib2 = {0x0002040F, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ITypeInfo2 = {0x00020412, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_ICreateTypeInfo2 = {0x0002040E, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// Built from pointer and length, so an embedded null is kept and an empty string gives a BSTR of
// length 0, not a null one. The caller owns the result.
BSTR bstr(const std::u16string& s) { return SysAllocStringLen(s.data(), uint32_t(s.size())); }
// Out strings are optional: a null pointer skips the allocation. Whatever the slot held before is
// overwritten, not freed.
void put(BSTR* at, const std::u16string& s) {
    if (at) *at = bstr(s);
}
// Null counts as empty text, so a setter given null clears its field.
std::u16string text(const OLECHAR* s) { return s ? std::u16string(s) : std::u16string(); }

// Case is ignored for a to z alone; other letters must match exactly. Both strings must end
// together: "Add" matches "ADD", but against "Ad" the loop stops at n = 2 while a has 3
// characters, so the result is false.
bool same_name(const std::u16string& a, const OLECHAR* b) {
    size_t n = 0;
    for (; b[n]; n++) {
        if (n >= a.size()) return false;
        char16_t x = a[n], y = b[n];
        if (x >= u'a' && x <= u'z') x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z') y = char16_t(y - 32);
        if (x != y) return false;
    }
    return n == a.size();
}

// Descriptions handed out: one block each, the record first, so the
// Release call finds the block from the record's address.
struct tdesc_nodes {
    // A deque keeps its elements in place while it grows at the end; in a vector, growth would
    // leave the lptdesc pointers into earlier nodes dangling.
    std::deque<TYPEDESC> nodes;
    // Turns the flat list back into a linked chain, one node for each step below top. With vts
    // {VT_PTR, VT_USERDEFINED} and href 3, top gets VT_PTR and a pointer to a node holding
    // VT_USERDEFINED and hreftype 3. The inverse is model_of.
    void fill(TYPEDESC& top, const tl_tdesc& t) {
        TYPEDESC* at = &top;
        for (size_t i = 0; i < t.vts.size(); i++) {
            at->vt = t.vts[i];
            // Must come before lptdesc is set below: in a TYPEDESC the two share storage, so
            // zeroing afterwards would damage the pointer.
            at->hreftype = 0;
            if (t.vts[i] == VT_USERDEFINED) at->hreftype = t.href;
            if ((t.vts[i] == VT_PTR || t.vts[i] == VT_SAFEARRAY) && i + 1 < t.vts.size()) {
                nodes.emplace_back();
                at->lptdesc = &nodes.back();
                at = at->lptdesc;
            }
        }
    }
};
// fd points into params and nodes of its own block, so a filled block must not be copied or moved.
// One delete then frees the description with its parameters and nested types.
struct funcdesc_block {
    FUNCDESC fd;
    std::vector<ELEMDESC> params;
    tdesc_nodes nodes;
};
// value is the storage vd.lpvarValue points at for a constant. It can own a BSTR, which deleting
// the block alone would not free.
struct vardesc_block {
    VARDESC vd;
    VARIANT value;
    tdesc_nodes nodes;
};
struct typeattr_block {
    TYPEATTR ta;
    tdesc_nodes nodes;
};

// Flattens the chain into a list and copies what it needs, so the caller's TYPEDESCs may go away
// afterwards. At most 16 links are followed, which also ends a chain that loops. A null t gives
// the single entry VT_EMPTY, so vts is not left empty.
tl_tdesc model_of(const TYPEDESC* t) {
    tl_tdesc m;
    m.vts.clear();
    for (uint32_t depth = 0; t && depth < 16; depth++) {
        m.vts.push_back(t->vt);
        if (t->vt == VT_USERDEFINED) m.href = t->hreftype;
        t = (t->vt == VT_PTR || t->vt == VT_SAFEARRAY) ? t->lptdesc : nullptr;
    }
    if (m.vts.empty()) m.vts.push_back(VT_EMPTY);
    return m;
}

// Folds the VARIANT types into the few fields of tl_value: integers and booleans in i, floats and
// dates in d, text in s. vt keeps the exact type, so variant_of can pick the right member again.
// Null or a type not listed becomes VT_EMPTY.
tl_value value_of(const VARIANT* v) {
    tl_value m;
    if (!v) return m;
    m.vt = v->vt;
    switch (v->vt) {
        case VT_I1: m.i = v->cVal; break;
        case VT_UI1: m.i = v->bVal; break;
        case VT_I2: m.i = v->iVal; break;
        case VT_UI2: m.i = v->uiVal; break;
        case VT_I4: case VT_INT: case VT_ERROR: m.i = v->lVal; break;
        case VT_UI4: case VT_UINT: m.i = v->ulVal; break;
        // VT_UI8 travels as the same 64 bits: the largest unsigned value is held as i = -1, and
        // variant_of writes those bits back unchanged.
        case VT_I8: case VT_UI8: m.i = v->llVal; break;
        case VT_BOOL: m.i = v->boolVal; break;
        case VT_R4: m.d = v->fltVal; break;
        case VT_R8: case VT_DATE: m.d = v->dblVal; break;
        // The length comes from the BSTR, not from a terminator, so embedded nulls survive.
        case VT_BSTR: m.s = v->bstrVal ? std::u16string(v->bstrVal, SysStringLen(v->bstrVal)) : u""; break;
        default: m.vt = VT_EMPTY; break;
    }
    return m;
}

// Overwrites v without clearing it, so v must own nothing on entry. A text value gives v a BSTR of
// its own, which the holder has to release with VariantClear.
void variant_of(const tl_value& m, VARIANT* v) {
    VariantInit(v);
    v->vt = m.vt;
    switch (m.vt) {
        case VT_I1: v->cVal = int8_t(m.i); break;
        case VT_UI1: v->bVal = uint8_t(m.i); break;
        case VT_I2: v->iVal = int16_t(m.i); break;
        case VT_UI2: v->uiVal = uint16_t(m.i); break;
        case VT_I4: case VT_INT: case VT_ERROR: v->lVal = int32_t(m.i); break;
        case VT_UI4: case VT_UINT: v->ulVal = uint32_t(m.i); break;
        case VT_I8: case VT_UI8: v->llVal = m.i; break;
        case VT_BOOL: v->boolVal = VARIANT_BOOL(m.i); break;
        case VT_R4: v->fltVal = float(m.d); break;
        case VT_R8: case VT_DATE: v->dblVal = m.d; break;
        case VT_BSTR: v->bstrVal = bstr(m.s); break;
        default: v->vt = VT_EMPTY; break;
    }
}

struct library_object;

// A view of one entry in the library's types. It has no count of its own and is destroyed along
// with the library_object that owns it.
struct type_object final : ITypeInfo2, ICreateTypeInfo2 {
    library_object* lib;
    // An index and not a pointer, because CreateTypeInfo can reallocate the vector of tl_type and
    // move every entry. For the same reason a reference from model() must not be kept across the
    // creation of a type.
    uint32_t index;
    type_object(library_object* l, uint32_t i) : lib(l), index(i) {}
    tl_type& model();

    HRESULT QueryInterface(const IID& iid, void** out) override;
    ULONG AddRef() override;
    ULONG Release() override;

    HRESULT GetTypeAttr(TYPEATTR** out) override;
    HRESULT GetFuncDesc(uint32_t i, FUNCDESC** out) override;
    HRESULT GetVarDesc(uint32_t i, VARDESC** out) override;
    HRESULT GetNames(MEMBERID id, BSTR* names, uint32_t room, uint32_t* count) override;
    HRESULT GetRefTypeOfImplType(uint32_t i, HREFTYPE* out) override {
        if (!out) return E_POINTER;
        if (i >= model().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *out = model().impls[i].ref;
        return S_OK;
    }
    HRESULT GetImplTypeFlags(uint32_t i, int32_t* out) override {
        if (!out) return E_POINTER;
        if (i >= model().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        *out = model().impls[i].flags;
        return S_OK;
    }
    HRESULT GetIDsOfNames(OLECHAR** names, uint32_t count, MEMBERID* ids) override;
    HRESULT GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, uint32_t* help, BSTR* file) override;
    HRESULT GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) override;
    HRESULT GetContainingTypeLib(ITypeLib** out, uint32_t* i) override;
    void ReleaseTypeAttr(TYPEATTR* a) override { delete reinterpret_cast<typeattr_block*>(a); }
    void ReleaseFuncDesc(FUNCDESC* f) override { delete reinterpret_cast<funcdesc_block*>(f); }
    // The value is cleared first to free a text constant. GetVarDesc initialises it for plain
    // variables too, so clearing it is right for both kinds.
    void ReleaseVarDesc(VARDESC* v) override {
        auto* b = reinterpret_cast<vardesc_block*>(v);
        VariantClear(&b->value);
        delete b;
    }
    // The id alone does not settle it: the get and put of one property share a memid and differ in
    // invkind, so both are compared.
    HRESULT GetFuncIndexOfMemId(MEMBERID id, INVOKEKIND kind, uint32_t* out) override {
        const auto& f = model().funcs;
        for (uint32_t i = 0; i < f.size(); i++)
            if (f[i].memid == id && f[i].invkind == kind) return *out = i, S_OK;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    HRESULT GetVarIndexOfMemId(MEMBERID id, uint32_t* out) override {
        const auto& v = model().vars;
        for (uint32_t i = 0; i < v.size(); i++)
            if (v[i].memid == id) return *out = i, S_OK;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // A GUID with no entry is not an error: out stays VT_EMPTY and the result is S_OK. The error
    // is kept for a bad function index.
    HRESULT GetFuncCustData(uint32_t i, const GUID& g, VARIANT* out) override {
        if (!out) return E_POINTER;
        VariantInit(out);
        if (i >= model().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        for (const tl_cust& c : model().funcs[i].cust)
            if (IsEqualGUID(c.guid, g)) variant_of(c.value, out);
        return S_OK;
    }

    // ---- creation ----
    HRESULT SetGuid(const GUID& g) override { return model().guid = g, S_OK; }
    // Held in 16 bits; higher bits of f are dropped.
    HRESULT SetTypeFlags(uint32_t f) override { return model().flags = uint16_t(f), S_OK; }
    HRESULT SetDocString(const OLECHAR* d) override { return model().doc = text(d), S_OK; }
    HRESULT SetHelpContext(uint32_t c) override { return model().help = c, S_OK; }
    HRESULT SetVersion(uint16_t a, uint16_t b) override { return model().major = a, model().minor = b, S_OK; }
    HRESULT AddRefTypeInfo(ITypeInfo* t, HREFTYPE* out) override;
    // Copies the description into the model, so f and its arrays are free to go after the call.
    // Names, help text and custom data are not part of a FUNCDESC; the SetFunc... calls add them
    // by index afterwards.
    HRESULT AddFuncDesc(uint32_t i, const FUNCDESC* f) override {
        auto& fs = model().funcs;
        if (!f) return E_INVALIDARG;
        // i equal to the size is allowed and appends. A smaller i inserts and shifts the later
        // functions up by one, which changes the index the other calls must use for them.
        if (i > fs.size()) return TYPE_E_ELEMENTNOTFOUND;
        tl_func m;
        m.memid = f->memid, m.funckind = f->funckind, m.invkind = f->invkind, m.callconv = f->callconv;
        m.params_opt = f->cParamsOpt, m.vft = f->oVft, m.flags = f->wFuncFlags;
        m.result = model_of(&f->elemdescFunc.tdesc);
        for (int16_t k = 0; k < f->cParams; k++) {
            tl_param p;
            p.t = model_of(&f->lprgelemdescParam[k].tdesc);
            p.flags = f->lprgelemdescParam[k].paramdesc.wParamFlags;
            m.params.push_back(std::move(p));
        }
        fs.insert(fs.begin() + i, std::move(m));
        return S_OK;
    }
    // The entry starts with flags 0, so SetImplTypeFlags has to come after this call. As with
    // functions, i may equal the size to append.
    HRESULT AddImplType(uint32_t i, HREFTYPE ref) override {
        auto& m = model().impls;
        if (i > m.size()) return TYPE_E_ELEMENTNOTFOUND;
        m.insert(m.begin() + i, tl_impl{ref, 0});
        return S_OK;
    }
    HRESULT SetImplTypeFlags(uint32_t i, int32_t flags) override {
        if (i >= model().impls.size()) return TYPE_E_ELEMENTNOTFOUND;
        return model().impls[i].flags = flags, S_OK;
    }
    HRESULT AddVarDesc(uint32_t i, const VARDESC* v) override {
        auto& vs = model().vars;
        if (!v) return E_INVALIDARG;
        if (i > vs.size()) return TYPE_E_ELEMENTNOTFOUND;
        tl_var m;
        m.memid = v->memid, m.varkind = v->varkind, m.flags = v->wVarFlags;
        m.t = model_of(&v->elemdescVar.tdesc);
        // lpvarValue is read for VAR_CONST only, since other kinds of variable carry no value
        // there.
        if (v->varkind == VAR_CONST) m.value = value_of(v->lpvarValue);
        vs.insert(vs.begin() + i, std::move(m));
        return S_OK;
    }
    // Replaces the whole list. names[0] is the member's name and the rest follow parameter order,
    // which is what GetIDsOfNames counts on when it turns a name's position into a parameter id.
    HRESULT SetFuncAndParamNames(uint32_t i, OLECHAR** names, uint32_t count) override {
        if (i >= model().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        auto& n = model().funcs[i].names;
        n.clear();
        for (uint32_t k = 0; k < count; k++) n.push_back(text(names[k]));
        return S_OK;
    }
    HRESULT SetVarName(uint32_t i, const OLECHAR* name) override {
        if (i >= model().vars.size()) return TYPE_E_ELEMENTNOTFOUND;
        return model().vars[i].name = text(name), S_OK;
    }
    HRESULT SetTypeDescAlias(const TYPEDESC* t) override { return model().alias = model_of(t), S_OK; }
    HRESULT SetFuncDocString(uint32_t i, const OLECHAR* d) override {
        if (i >= model().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        return model().funcs[i].doc = text(d), S_OK;
    }
    HRESULT SetVarDocString(uint32_t i, const OLECHAR* d) override {
        if (i >= model().vars.size()) return TYPE_E_ELEMENTNOTFOUND;
        return model().vars[i].doc = text(d), S_OK;
    }
    HRESULT SetFuncHelpContext(uint32_t i, uint32_t c) override {
        if (i >= model().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        return model().funcs[i].help = c, S_OK;
    }
    HRESULT LayOut() override { return S_OK; }
    // Each call appends an entry. A null v is stored as VT_EMPTY, by way of value_of.
    HRESULT SetFuncCustData(uint32_t i, const GUID& g, const VARIANT* v) override {
        if (i >= model().funcs.size()) return TYPE_E_ELEMENTNOTFOUND;
        model().funcs[i].cust.push_back(tl_cust{g, value_of(v)});
        return S_OK;
    }
};

struct library_object final : ITypeLib, ICreateTypeLib2 {
    // Starts at 1 for the creator, and also counts the references held on every type_object.
    ULONG refs = 1;
    tl_library m;
    std::u16string path;
    // Held by pointer, so an interface already handed out keeps its address while the vector
    // grows. Entry i stands for m.types[i].
    std::vector<std::unique_ptr<type_object>> types;

    // Adds the missing type objects at the end and leaves existing ones alone. It must run after
    // m.types grows and before types is indexed.
    void sync_types() {
        while (types.size() < m.types.size()) types.push_back(std::make_unique<type_object>(this, uint32_t(types.size())));
    }
    // Both base interfaces carry an IUnknown, so a request for IUnknown is answered through
    // ITypeLib every time; COM tells whether two pointers are one object by comparing that
    // pointer.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITypeLib)) *out = static_cast<ITypeLib*>(this);
        else if (IsEqualGUID(iid, IID_ICreateTypeLib2)) *out = static_cast<ICreateTypeLib2*>(this);
        else return *out = nullptr, E_NOINTERFACE;
        refs++;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    // Reaching zero deletes the type objects as well, through their unique_ptrs. n is a copy
    // because refs is gone after the delete.
    ULONG Release() override {
        ULONG n = --refs;
        if (!n) delete this;
        return n;
    }
    uint32_t GetTypeInfoCount() override { return uint32_t(m.types.size()); }
    HRESULT GetTypeInfo(uint32_t i, ITypeInfo** out) override {
        if (!out) return E_POINTER;
        if (i >= m.types.size()) return *out = nullptr, TYPE_E_ELEMENTNOTFOUND;
        sync_types();
        // The reference belongs to the type info going out, whose Release gives it back to this
        // same count.
        refs++;
        *out = types[i].get();
        return S_OK;
    }
    HRESULT GetTypeInfoType(uint32_t i, TYPEKIND* out) override {
        if (!out) return E_POINTER;
        if (i >= m.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        *out = TYPEKIND(m.types[i].kind);
        return S_OK;
    }
    // The first type with the GUID wins. The null check on out for a hit is left to GetTypeInfo.
    HRESULT GetTypeInfoOfGuid(const GUID& g, ITypeInfo** out) override {
        for (uint32_t i = 0; i < m.types.size(); i++)
            if (IsEqualGUID(m.types[i].guid, g)) return GetTypeInfo(i, out);
        if (out) *out = nullptr;
        return TYPE_E_ELEMENTNOTFOUND;
    }
    // The record is a copy on the heap, which the caller returns through ReleaseTLibAttr.
    HRESULT GetLibAttr(TLIBATTR** out) override {
        if (!out) return E_POINTER;
        auto* a = new TLIBATTR{m.libid, m.lcid, SYSKIND(m.syskind), m.major, m.minor, m.flags};
        *out = a;
        return S_OK;
    }
    HRESULT GetDocumentation(int32_t i, BSTR* name, BSTR* doc, uint32_t* help, BSTR* file) override {
        // -1 asks about the library itself; 0 and up are type indexes. Types have no help file of
        // their own, so both cases give the library's.
        if (i == -1) {
            put(name, m.name), put(doc, m.doc), put(file, m.help_file);
            if (help) *help = m.help;
            return S_OK;
        }
        if (i < 0 || uint32_t(i) >= m.types.size()) return TYPE_E_ELEMENTNOTFOUND;
        const tl_type& t = m.types[size_t(i)];
        put(name, t.name), put(doc, t.doc), put(file, m.help_file);
        if (help) *help = t.help;
        return S_OK;
    }
    void ReleaseTLibAttr(TLIBATTR* a) override { delete a; }

    // Names are unique within the library, compared with case. The new type goes at the end, so
    // the indexes and local HREFTYPEs of earlier types stay valid.
    HRESULT CreateTypeInfo(const OLECHAR* name, TYPEKIND kind, ICreateTypeInfo** out) override {
        if (!out || !name) return E_INVALIDARG;
        for (const tl_type& t : m.types)
            if (t.name == name) return *out = nullptr, hr(0x800288C6);   // TYPE_E_NAMECONFLICT
        tl_type t;
        t.kind = kind;
        t.name = name;
        m.types.push_back(std::move(t));
        sync_types();
        refs++;
        *out = static_cast<ICreateTypeInfo2*>(types.back().get());
        return S_OK;
    }
    HRESULT SetName(const OLECHAR* n) override { return m.name = text(n), S_OK; }
    HRESULT SetVersion(uint16_t a, uint16_t b) override { return m.major = a, m.minor = b, S_OK; }
    HRESULT SetGuid(const GUID& g) override { return m.libid = g, S_OK; }
    HRESULT SetDocString(const OLECHAR* d) override { return m.doc = text(d), S_OK; }
    HRESULT SetHelpFileName(const OLECHAR* p) override { return m.help_file = text(p), S_OK; }
    HRESULT SetHelpContext(uint32_t c) override { return m.help = c, S_OK; }
    HRESULT SetLcid(LCID l) override { return m.lcid = l, S_OK; }
    HRESULT SetLibFlags(uint32_t f) override { return m.flags = uint16_t(f), S_OK; }
    // Writes the whole model to a neighbouring ".new" file and renames it over the target. A
    // failure on the way leaves the earlier file as it was, and the model can be saved again
    // later.
    HRESULT SaveAllChanges() override {
        std::string bytes = tl_file_write(m);
        std::string name;
        // the path as UTF-8, a pair one character
        for (uint64_t i = 0; i < path.size();) {
            // Four bytes is the longest UTF-8 form of one character. utf16_next moves i on, by two
            // units for a surrogate pair, so the loop has no step of its own.
            char b[4];
            name.append(b, utf8_encode_scalar(utf16_next(path.data(), path.size(), &i), b));
        }
        std::string tmp = name + ".new";
        {
            std::ofstream f(tmp, std::ios::binary | std::ios::trunc);
            if (!f) return hr(0x800288C5);   // STG_E_ACCESSDENIED-like: TYPE_E_IOERROR
            f.write(bytes.data(), std::streamsize(bytes.size()));
            // Flushing here brings out a write error, such as a full disk, before the rename could
            // replace the good file. The stream is closed by the end of the scope.
            if (!f.flush()) return hr(0x800288C5);
        }
        // a reader never sees half a file
        if (rename(tmp.c_str(), name.c_str()) != 0) return hr(0x800288C5);
        return S_OK;
    }
};

// Looked up afresh on each call, so it holds good after the vector has moved.
tl_type& type_object::model() { return lib->m.types[index]; }
// IUnknown is answered through ITypeInfo2 each time, to keep one identity for the object. The
// reference goes on the library's count.
HRESULT type_object::QueryInterface(const IID& iid, void** out) {
    if (!out) return E_POINTER;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_ITypeInfo) || IsEqualGUID(iid, IID_ITypeInfo2))
        *out = static_cast<ITypeInfo2*>(this);
    else if (IsEqualGUID(iid, IID_ICreateTypeInfo) || IsEqualGUID(iid, IID_ICreateTypeInfo2))
        *out = static_cast<ICreateTypeInfo2*>(this);
    else return *out = nullptr, E_NOINTERFACE;
    lib->refs++;
    return S_OK;
}
ULONG type_object::AddRef() { return ++lib->refs; }
ULONG type_object::Release() { return lib->Release(); }

// The counts are taken at the time of the call, so a description got before an AddFuncDesc does
// not show the new function. The caller frees it with ReleaseTypeAttr.
HRESULT type_object::GetTypeAttr(TYPEATTR** out) {
    if (!out) return E_POINTER;
    const tl_type& t = model();
    auto* b = new typeattr_block{};
    TYPEATTR& a = b->ta;
    a.guid = t.guid;
    a.lcid = lib->m.lcid;
    a.memidConstructor = a.memidDestructor = MEMBERID_NIL;
    a.typekind = TYPEKIND(t.kind);
    a.cFuncs = uint16_t(t.funcs.size());
    a.cVars = uint16_t(t.vars.size());
    a.cImplTypes = uint16_t(t.impls.size());
    a.cbSizeVft = uint16_t(7 * sizeof(void*));
    a.cbAlignment = 8;
    a.wTypeFlags = t.flags;
    a.wMajorVerNum = t.major, a.wMinorVerNum = t.minor;
    // tdescAlias has a meaning for aliases only; for other kinds it keeps the zeros of the new
    // block.
    if (t.kind == TKIND_ALIAS) b->nodes.fill(a.tdescAlias, t.alias);
    *out = &b->ta;
    return S_OK;
}

// Rebuilds the FUNCDESC from the model in a block of its own, so later edits to the function do
// not reach it. ReleaseFuncDesc frees it.
HRESULT type_object::GetFuncDesc(uint32_t i, FUNCDESC** out) {
    if (!out) return E_POINTER;
    if (i >= model().funcs.size()) return *out = nullptr, TYPE_E_ELEMENTNOTFOUND;
    const tl_func& f = model().funcs[i];
    auto* b = new funcdesc_block{};
    FUNCDESC& d = b->fd;
    d.memid = f.memid;
    d.funckind = FUNCKIND(f.funckind), d.invkind = INVOKEKIND(f.invkind), d.callconv = CALLCONV(f.callconv);
    d.cParams = int16_t(f.params.size());
    d.cParamsOpt = f.params_opt;
    d.oVft = f.vft;
    d.wFuncFlags = f.flags;
    b->nodes.fill(d.elemdescFunc.tdesc, f.result);
    // Sized once before any element is used; growing it later would move the ELEMDESCs that
    // lprgelemdescParam points at.
    b->params.resize(f.params.size());
    for (size_t k = 0; k < f.params.size(); k++) {
        b->nodes.fill(b->params[k].tdesc, f.params[k].t);
        b->params[k].paramdesc.wParamFlags = f.params[k].flags;
    }
    d.lprgelemdescParam = b->params.empty() ? nullptr : b->params.data();
    *out = &b->fd;
    return S_OK;
}

HRESULT type_object::GetVarDesc(uint32_t i, VARDESC** out) {
    if (!out) return E_POINTER;
    if (i >= model().vars.size()) return *out = nullptr, TYPE_E_ELEMENTNOTFOUND;
    const tl_var& v = model().vars[i];
    auto* b = new vardesc_block{};
    VARDESC& d = b->vd;
    d.memid = v.memid;
    d.varkind = VARKIND(v.varkind);
    d.wVarFlags = v.flags;
    b->nodes.fill(d.elemdescVar.tdesc, v.t);
    // Needed for plain variables too, because ReleaseVarDesc clears the value whatever the
    // varkind.
    VariantInit(&b->value);
    // For a non-constant, lpvarValue stays null from the zeroed block.
    if (v.varkind == VAR_CONST) {
        variant_of(v.value, &b->value);
        d.lpvarValue = &b->value;
    }
    *out = &b->vd;
    return S_OK;
}

// Functions are searched before variables and the first with the id answers, so a property's get
// and put need the same names. Each BSTR is the caller's to free.
HRESULT type_object::GetNames(MEMBERID id, BSTR* names, uint32_t room, uint32_t* count) {
    if (!names || !count) return E_POINTER;
    *count = 0;
    for (const tl_func& f : model().funcs)
        if (f.memid == id) {
            // Stops at room: with names Add, a, b and room 2 the caller gets Add and a, and count
            // 2.
            for (size_t k = 0; k < f.names.size() && *count < room; k++) names[(*count)++] = bstr(f.names[k]);
            return S_OK;
        }
    for (const tl_var& v : model().vars)
        if (v.memid == id) {
            if (room) names[(*count)++] = bstr(v.name);
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}

// names[0] is the member and the others are its parameters, whose ids are their positions from 0.
// For a function with names {Add, a, b}, asking for Add and b gives its memid and 1, as b is at p
// = 2.
HRESULT type_object::GetIDsOfNames(OLECHAR** names, uint32_t count, MEMBERID* ids) {
    if (!names || !ids || !count) return E_INVALIDARG;
    // Set up front, so a name that is not found keeps MEMBERID_NIL in its place while the others
    // are still resolved.
    for (uint32_t k = 0; k < count; k++) ids[k] = MEMBERID_NIL;
    for (const tl_func& f : model().funcs)
        if (!f.names.empty() && same_name(f.names[0], names[0])) {
            ids[0] = f.memid;
            HRESULT h = S_OK;
            for (uint32_t k = 1; k < count; k++) {
                for (size_t p = 1; p < f.names.size(); p++)
                    if (same_name(f.names[p], names[k])) ids[k] = MEMBERID(p - 1);
                if (ids[k] == MEMBERID_NIL) h = DISP_E_UNKNOWNNAME;
            }
            return h;
        }
    // A variable has no parameters, so asking for more than one name fails, though ids[0] is
    // already filled.
    for (const tl_var& v : model().vars)
        if (same_name(v.name, names[0])) return ids[0] = v.memid, count == 1 ? S_OK : DISP_E_UNKNOWNNAME;
    return DISP_E_UNKNOWNNAME;
}

HRESULT type_object::GetDocumentation(MEMBERID id, BSTR* name, BSTR* doc, uint32_t* help, BSTR* file) {
    const tl_type& t = model();
    // MEMBERID_NIL asks about the type itself and not a member.
    if (id == MEMBERID_NIL) {
        put(name, t.name), put(doc, t.doc), put(file, lib->m.help_file);
        if (help) *help = t.help;
        return S_OK;
    }
    for (const tl_func& f : t.funcs)
        if (f.memid == id) {
            put(name, f.names.empty() ? u"" : f.names[0]), put(doc, f.doc), put(file, lib->m.help_file);
            if (help) *help = f.help;
            return S_OK;
        }
    for (const tl_var& v : t.vars)
        if (v.memid == id) {
            put(name, v.name), put(doc, v.doc), put(file, lib->m.help_file);
            if (help) *help = v.help;
            return S_OK;
        }
    return TYPE_E_ELEMENTNOTFOUND;
}

HRESULT type_object::GetRefTypeInfo(HREFTYPE ref, ITypeInfo** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    // With the top bit clear, ref is a type index in this library. With it set, the rest is an
    // import index: 0x80000002 means imports[2].
    if (!(ref & HREF_IMPORT)) return lib->GetTypeInfo(ref, out);
    uint32_t k = ref & ~HREF_IMPORT;
    if (k >= lib->m.imports.size()) return TYPE_E_ELEMENTNOTFOUND;
    const tl_import& m = lib->m.imports[k];
    ITypeLib* other = nullptr;
    HRESULT h = LoadRegTypeLib(m.libid, m.major, m.minor, 0, &other);
    if (FAILED(h)) return h;
    h = other->GetTypeInfoOfGuid(m.type, out);
    // Only the reference from LoadRegTypeLib is dropped; the type info returned holds its own.
    other->Release();
    return h;
}

HRESULT type_object::GetContainingTypeLib(ITypeLib** out, uint32_t* i) {
    if (!out) return E_POINTER;
    // The reference is for the ITypeLib pointer given out; the caller releases it.
    lib->refs++;
    *out = lib;
    if (i) *i = index;
    return S_OK;
}

// A type of this library gives its plain index. Any other is recorded by library and type GUID, so
// it can be found again through the registry and no pointer to it has to be kept.
HRESULT type_object::AddRefTypeInfo(ITypeInfo* t, HREFTYPE* out) {
    if (!t || !out) return E_INVALIDARG;
    for (auto& own : lib->types)
        if (static_cast<ITypeInfo*>(own.get()) == t) return *out = own->index, S_OK;
    ITypeLib* other = nullptr;
    if (FAILED(t->GetContainingTypeLib(&other, nullptr)) || !other) return E_INVALIDARG;
    TLIBATTR* la = nullptr;
    TYPEATTR* ta = nullptr;
    HRESULT h = other->GetLibAttr(&la);
    if (SUCCEEDED(h)) h = t->GetTypeAttr(&ta);
    if (SUCCEEDED(h)) {
        tl_import m{la->guid, la->wMajorVerNum, la->wMinorVerNum, ta->guid};
        auto& im = lib->m.imports;
        size_t k = 0;
        while (k < im.size() && !(IsEqualGUID(im[k].libid, m.libid) && IsEqualGUID(im[k].type, m.type))) k++;
        // A type already imported reuses its slot. New ones go at the end, so HREFTYPEs given out
        // earlier keep their meaning. The second import made, k = 1, comes out as 0x80000001.
        if (k == im.size()) im.push_back(m);
        *out = HREF_IMPORT | HREFTYPE(k);
    }
    // Both pointers start as null, so after a failure halfway only what was obtained is released.
    // The attributes go back before the library that made them.
    if (ta) t->ReleaseTypeAttr(ta);
    if (la) other->ReleaseTLibAttr(la);
    other->Release();
    return h;
}

}  // namespace

// The single reference from construction passes to the caller. Type objects are made at once for
// the types already in the model.
ITypeLib* tl_library_object(tl_library&& lib, const std::u16string& path) {
    auto* o = new library_object;
    o->m = std::move(lib);
    o->path = path;
    o->sync_types();
    return o;
}

// No file is touched here: the path is only stored, and a bad one shows up in SaveAllChanges.
HRESULT CreateTypeLib2(SYSKIND kind, const OLECHAR* path, ICreateTypeLib2** out) {
    if (!out || !path) return E_INVALIDARG;
    tl_library m;
    m.syskind = kind;
    // The cast down holds because tl_library_object creates nothing but library_object. It is
    // needed to reach the ICreateTypeLib2 side.
    auto* o = static_cast<library_object*>(tl_library_object(std::move(m), path));
    *out = o;
    return S_OK;
}
