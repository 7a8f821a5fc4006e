// Reading a type library into records: the library, its enums, coclasses and
// dispatch interfaces in five passes (records first, members second), each
// member's parameters and result resolved to type codes and the records they
// name, other libraries pulled in as their types are met.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "../platform/registry/registry.h"
#include "../session/status_field.h"
#include "heap.h"
#include "ole_client.h"
#include "root.h"
#include "tlib_read.h"
#include "tlib_records.h"

namespace {

// The program's own pseudo library {7A3E51C0-2B6D-4E1F-9C84-5D0F3A6B2E19}.
const GUID UNKNOWN_TYPES_LIBID = {0x7A3E51C0, 0x2B6D, 0x4E1F, {0x9C, 0x84, 0x5D, 0x0F, 0x3A, 0x6B, 0x2E, 0x19}};
// Custom data under one of these two GUIDs makes a plain function count as a property get or put;
// tlib_effective_invkind looks for them.
const GUID PROPGET_MARK = {0x2941FF83, 0x88D8, 0x4F73, {0xB6, 0xA9, 0xBD, 0xF8, 0x71, 0x2D, 0x00, 0x0D}};
const GUID PROPPUT_MARK = {0x29533527, 0x3683, 0x4364, {0xAB, 0xC0, 0xDB, 0x1A, 0xDD, 0x82, 0x2F, 0xA2}};
// The most names asked of GetNames for one function; the member's own name takes the first place,
// which leaves 31 for parameters.
constexpr uint32_t MAX_NAMES = 32;
constexpr int VARARG_EXTRA = 32;   // room a variable argument list gets beyond its declared parameters

// Raw fields are copied with memcpy, so an offset need not be aligned for T. The type given here
// must match the one raw_get uses for the same field.
template <class T>
void raw_put(pocket* p, int at, T v) {
    memcpy(tlib_raw(p) + at, &v, sizeof v);
}
template <class T>
T raw_get(pocket* p, int at) {
    T v;
    memcpy(&v, tlib_raw(p) + at, sizeof v);
    return v;
}

// The status line is left alone for a quiet read, such as that of the standard OLE library in
// tlib_load_stdole.
void progress(int read_flags, const char16_t* text) {
    if (!(read_flags & TLR_QUIET)) session_status_text(text);
}

// A counted character vector of a BSTR (the shared empty one for none).
pocket* text_of(BSTR b) { return bstr_to_array(b); }

// Takes over the caller's count of the new pocket. The old value is released only after the slot
// has been overwritten, so the slot at no time names a released pocket.
void set_slot(pocket* holder, uint64_t slot, pocket* counted) {
    word old = tlib_ref(holder, slot);
    tlib_ref(holder, slot) = as_word(counted);
    if (old) release_slot(&old);
}

// Holds a pocket on the temporaries stack while allocations may move it.
struct held {
    temps_node n;
    // Adds a count of its own, so the caller's pointer keeps whatever count it had. There is no
    // destructor: each hold must be ended by release, or by a bare temps_pop where its count is to
    // be handed on.
    explicit held(pocket* p) { temps_push(&n, p ? add_ref(p) : nullptr); }
    // takes the count the caller has
    held(pocket* p, int) { temps_push(&n, p); }
    // Ask again after anything that allocates; a pointer kept from before may name the pocket's
    // former place.
    pocket* get() const { return as_pocket(n.pocket); }
    // Pops the node before giving up its count. Holds form a stack, so the methods below release
    // them in the reverse order of their making.
    void release() {
        temps_pop(&n);
        if (n.pocket) release_slot(&n.pocket);
    }
};

bool interrupted() { return weak_interrupt_waiting(); }

// The value column of an enum constant, by its own type: signs kept.
pocket* constant_value(const VARIANT* v) {
    // A missing value and a type not listed here both give the empty numeric vector, so the cell
    // still holds a counted value.
    if (!v) return add_ref(shared_empty_numeric());
    switch (v->vt) {
        case VT_I1: return number_scalar_from_i64(v->cVal);
        case VT_UI1: return number_scalar_from_i64(v->bVal);
        case VT_I2: return number_scalar_from_i64(v->iVal);
        case VT_UI2: return number_scalar_from_i64(v->uiVal);
        case VT_I4: case VT_INT: return number_scalar_from_i64(v->lVal);
        // Widened as unsigned: 0xFFFFFFFF becomes 4294967295 here, while the same bits as VT_I4
        // become -1.
        case VT_UI4: case VT_UINT: return number_scalar_from_i64(int64_t(v->ulVal));
        case VT_R4: return float_scalar(double(v->fltVal));
        case VT_R8: return float_scalar(v->dblVal);
        // VARIANT_TRUE is -1 in COM; it is stored as 1.
        case VT_BOOL: return add_ref(v->boolVal ? shared_one() : shared_zero());
        default: return add_ref(shared_empty_numeric());
    }
}

}  // namespace

// The pseudo library is made on the first call and found by its GUID on later ones. It has a name
// and a version of 1.0, but nothing is read into it here.
pocket* tlib_unknown_types() {
    if (pocket* l = tlib_find_library(UNKNOWN_TYPES_LIBID, -1, 0)) return l;
    held hl(tlib_library_new(), 0);
    pocket* lib;
    pocket* name = wide_string_array(u"Unknown Types");
    // Fetched only now, because making the name may have moved the library.
    lib = hl.get();
    tlib_ref(lib, L_NAME) = as_word(name);
    memcpy(tlib_raw(lib) + LR_LIBID, &UNKNOWN_TYPES_LIBID, 16);
    raw_put<int32_t>(lib, LR_STATE, 1);
    raw_put<int32_t>(lib, LR_MAJOR, 1);
    // The new library goes to the head of the list. The old head moves into its next link as it
    // is, and the count made with the library passes from the hold to the root slot, so the hold
    // is popped without a release.
    tlib_next(lib) = root_slot(RS_TYPE_LIBRARIES);
    root_slot(RS_TYPE_LIBRARIES) = as_word(lib);
    temps_pop(&hl.n);
    return lib;
}

const GUID& tlib_unknown_types_libid() { return UNKNOWN_TYPES_LIBID; }

// Calls tlib_read_library directly, since tlib_load itself begins with a call to this method. A
// failure to find or read the standard library is not reported; the pseudo library is returned
// either way.
pocket* tlib_load_stdole() {
    if (!tlib_find_library(LIBID_STDOLE, -1, 0)) {
        ITypeLib* l = nullptr;
        if (SUCCEEDED(LoadRegTypeLib(LIBID_STDOLE, 2, 0, 0, &l)) && l) {
            TLIBATTR* a = nullptr;
            if (SUCCEEDED(l->GetLibAttr(&a))) {
                tlib_read_library(l, a, TLR_QUIET);
                l->ReleaseTLibAttr(a);
            }
            l->Release();
        }
    }
    return tlib_unknown_types();
}

// Gives a library already in the list if its GUID and version agree, and reads it otherwise. The
// result is null for a null tl, for attributes that can't be had, for a reference from a library
// to itself and for an interrupted read.
pocket* tlib_load(pocket* referring, ITypeLib* tl, int read_flags) {
    held hr(referring);
    tlib_load_stdole();
    // Reading the standard library may have moved the referring record, and its GUID is needed
    // below.
    referring = hr.get();
    TLIBATTR* a = nullptr;
    pocket* result = nullptr;
    if (tl && SUCCEEDED(tl->GetLibAttr(&a)) && a) {
        // a library never links to itself
        if (!(referring && IsEqualGUID(tlib_guid(referring), a->guid))) {
            result = tlib_find_library(a->guid, a->wMajorVerNum, a->wMinorVerNum);
            if (!result) result = tlib_read_library(tl, a, read_flags);
        }
        tl->ReleaseTLibAttr(a);
    }
    hr.release();
    return result;
}

// The version in the key is hexadecimal, as the registry writes it: major 2 and minor 10 look
// under "\2.a". With no such key, or a value that isn't a string, the result is an empty vector,
// which tlib_read_library takes as the sign to use the library's own description.
pocket* tlib_registry_name(const GUID& libid, int major, int minor) {
    OLECHAR g[40];
    StringFromGUID2(libid, g, 40);
    char v[32];
    snprintf(v, sizeof v, "\\%x.%x", unsigned(major), unsigned(minor));
    char16_t key[128] = u"TypeLib\\";
    size_t k = 8;
    for (int i = 0; g[i]; i++) key[k++] = g[i];
    for (int i = 0; v[i]; i++) key[k++] = char16_t(v[i]);
    key[k] = 0;
    char16_t value[128] = {};
    HKEY h = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &h) == ERROR_SUCCESS) {
        DWORD type = 0, size = 255;   // a longer description is not read
        if (RegQueryValueExW(h, u"", nullptr, &type, reinterpret_cast<uint8_t*>(value), &size) != ERROR_SUCCESS ||
            type != REG_SZ)
            value[0] = 0;
        // The size is in bytes, so half of it is the place after the last unit read. This ends a
        // string stored without its zero: 5 units make 10 bytes, and value[5] is cleared. The
        // limit of 127 stays within the array even if the size reported is larger.
        value[size / 2 < 127 ? size / 2 : 127] = 0;
        RegCloseKey(h);
    }
    return wide_string_array(value);
}

// Fills in the library's own fields, then its types in passes, and links it into the list of
// libraries at the end. Until then only the hold keeps it alive, and a search of the list doesn't
// find it.
pocket* tlib_read_library(ITypeLib* tl, const TLIBATTR* a, int read_flags) {
    pocket* lib = tlib_library_new();
    temps_node hl;
    temps_push(&hl, lib);   // the new count is the hold's
    memcpy(tlib_raw(lib) + LR_LIBID, &a->guid, 16);
    raw_put<int32_t>(lib, LR_STATE, 1);
    raw_put<int32_t>(lib, LR_MAJOR, a->wMajorVerNum);
    raw_put<int32_t>(lib, LR_MINOR, a->wMinorVerNum);
    raw_put<int32_t>(lib, LR_LCID, int32_t(a->lcid));
    // These two flags are kept because tlib_referenced_library hands them to the libraries it
    // loads, which are then read as quietly or as shallowly as this one.
    raw_put<int32_t>(lib, LR_READ_FLAGS, read_flags & (TLR_QUIET | TLR_SHALLOW));
    pocket* name = tlib_registry_name(a->guid, a->wMajorVerNum, a->wMinorVerNum);
    if (!pocket_element_count(name)) {
        // a library no registry key describes (the built-in one) goes by its own description
        BSTR doc = nullptr;
        tl->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
        if (doc && *doc) {
            // The empty registry name is given up before its replacement takes the variable;
            // otherwise its count would be lost.
            word w = as_word(name);
            release_slot(&w);
            name = text_of(doc);
        }
        SysFreeString(doc);
    }
    tlib_ref(as_pocket(hl.pocket), L_NAME) = as_word(name);
    if (!(read_flags & TLR_SHALLOW)) {
        uint32_t n = tl->GetTypeInfoCount();
        static const struct {
            const char16_t* text;
            TYPEKIND kind;
            int extra;
        } passes[] = {{u"Reading Enums", TKIND_ENUM, 0},
                      {u"Reading CoClasses", TKIND_COCLASS, 0},
                      {u"Reading Interfaces", TKIND_DISPATCH, 0},
                      {u"Reading Contents", TKIND_COCLASS, TLR_CONTENTS},
                      {u"Reading Interfaces", TKIND_DISPATCH, TLR_CONTENTS}};
        // Records come before members so that a parameter can name an enum, coclass or interface
        // that stands later in the library. If members were read in the first round, such a type
        // would not be found yet.
        for (const auto& pass : passes) {
            progress(read_flags, pass.text);
            // An interrupt ends the remaining rounds too, since each tests it before its first
            // type.
            for (uint32_t i = 0; i < n && !interrupted(); i++) {
                TYPEKIND k;
                ITypeInfo* t = nullptr;
                if (FAILED(tl->GetTypeInfoType(i, &k)) || k != pass.kind) continue;
                if (FAILED(tl->GetTypeInfo(i, &t)) || !t) continue;
                pocket* l = as_pocket(hl.pocket);
                // Coclasses go before interfaces because only they tell which interfaces are event
                // sources. The interface pass gives flag 1 (default, not source), and
                // tlib_read_interface_record then finds the event set already made instead of
                // adding an interface.
                if (k == TKIND_ENUM) tlib_read_enum(l, t);
                else if (k == TKIND_COCLASS) tlib_read_coclass(l, t, pass.extra ? (read_flags | pass.extra) : 0);
                else tlib_read_interface_record(l, nullptr, t, 1, read_flags | pass.extra);
                t->Release();
            }
        }
        progress(read_flags, u"");
    }
    lib = as_pocket(hl.pocket);
    // Popped without a release: the hold's count becomes that of the list.
    temps_pop(&hl);
    tlib_next(lib) = root_slot(RS_TYPE_LIBRARIES);
    root_slot(RS_TYPE_LIBRARIES) = as_word(lib);
    // Tested after the linking, so tlib_unload is given a library that is in the list. A partly
    // read library is not handed out; the caller gets null.
    if (interrupted()) {
        tlib_unload(lib);
        return nullptr;
    }
    return lib;
}

// Makes the enum's record and a matrix with one row for each variable: name, help, value. The
// matrix is stored in the record before the rows are filled, so the hold on the record keeps it
// alive through the allocations.
void tlib_read_enum(pocket* lib, ITypeInfo* t) {
    TYPEATTR* a = nullptr;
    if (FAILED(t->GetTypeAttr(&a))) return;
    held hl(lib);
    BSTR bname = nullptr;
    t->GetDocumentation(MEMBERID_NIL, &bname, nullptr, nullptr, nullptr);
    pocket* e = tlib_enum_new(hl.get(), a->guid);
    held he(e);
    {
            pocket* made = text_of(bname);   // made before the holder is read: it may move
            set_slot(he.get(), E_NAME, made);
        }
    SysFreeString(bname);
    pocket* m = pocket_alloc_matrix(ET_NESTED, a->cVars, 3);
    // A matrix without rows gets the shared empty character vector here, since the loop below has
    // no cells to fill.
    if (!a->cVars) pword(m, 5) = as_word(add_ref(shared_empty_char()));
    // every cell is a value while the rows are made
    for (uint64_t i = 0; i < uint64_t(a->cVars) * 3; i++) static_cast<word*>(pocket_data(m))[i] = as_word(add_ref(shared_zero()));
    set_slot(he.get(), E_CONSTANTS, m);
    for (uint32_t i = 0; i < a->cVars; i++) {
        VARDESC* vd = nullptr;
        // A constant whose description can't be had keeps the three zeros of its row; the other
        // rows don't shift.
        if (FAILED(t->GetVarDesc(i, &vd))) continue;
        BSTR name = nullptr, help = nullptr;
        uint32_t got = 0;
        t->GetNames(vd->memid, &name, 1, &got);
        t->GetDocumentation(vd->memid, nullptr, &help, nullptr, nullptr);
        pocket* cells[3];
        temps_node hc[3];
        cells[0] = text_of(got ? name : nullptr);
        temps_push(&hc[0], cells[0]);
        cells[1] = text_of(help);
        temps_push(&hc[1], cells[1]);
        // A variable that is not a constant still has a row, with an empty value.
        cells[2] = vd->varkind == VAR_CONST ? constant_value(vd->lpvarValue) : add_ref(shared_empty_numeric());
        temps_push(&hc[2], cells[2]);
        // The record has one type for the whole enum, so each constant overwrites it and the last
        // one read decides.
        if (vd->varkind == VAR_CONST && vd->lpvarValue) raw_put<int32_t>(he.get(), RR_VARTYPE, vd->lpvarValue->vt);
        // The matrix is fetched from the record after the three cells are made, as any of those
        // allocations may have moved it.
        pocket* mat = tlib_at(he.get(), E_CONSTANTS);
        word* items = static_cast<word*>(pocket_data(mat));
        // Runs backwards because the holds must be popped in reverse order. Each cell's
        // placeholder zero is released before the new value takes its place.
        for (int c = 2; c >= 0; c--) {
            temps_pop(&hc[c]);
            release_slot(&items[3 * i + uint32_t(c)]);
            items[3 * i + uint32_t(c)] = hc[c].pocket;   // the counts move in
        }
        if (got) SysFreeString(name);
        SysFreeString(help);
        t->ReleaseVarDesc(vd);
    }
    he.release();
    hl.release();
    t->ReleaseTypeAttr(a);
}

// Called twice for a coclass in a full read: with flags 0 it makes the record and those of its
// interfaces, and with TLR_CONTENTS it finds them again and reads their members.
void tlib_read_coclass(pocket* lib, ITypeInfo* t, int read_flags) {
    TYPEATTR* a = nullptr;
    if (FAILED(t->GetTypeAttr(&a))) return;
    held hl(lib);
    pocket* c = tlib_find_in_list(tlib_at(lib, L_COCLASSES), a->guid);
    if (!c) {
        BSTR bname = nullptr;
        t->GetDocumentation(MEMBERID_NIL, &bname, nullptr, nullptr, nullptr);
        c = tlib_coclass_new(hl.get(), a->guid);
        // Needed only while the name is made; the pointer is fetched again before this hold ends,
        // and hc takes over below.
        held hc0(c);
        {
            pocket* made = text_of(bname);   // made before the holder is read: it may move
            set_slot(hc0.get(), C_NAME, made);
        }
        c = hc0.get();
        hc0.release();
        SysFreeString(bname);
    }
    held hc(c);
    for (uint32_t i = 0; i < a->cImplTypes && !interrupted(); i++) {
        HREFTYPE ref;
        ITypeInfo* it = nullptr;
        // An implemented type that can't be reached is passed over, and the rest are still read.
        if (FAILED(t->GetRefTypeOfImplType(i, &ref)) || FAILED(t->GetRefTypeInfo(ref, &it)) || !it) continue;
        TYPEATTR* ia = nullptr;
        if (SUCCEEDED(it->GetTypeAttr(&ia))) {
            if (ia->typekind == TKIND_INTERFACE || ia->typekind == TKIND_DISPATCH) {
                int32_t flags = 0;
                // These flags tell a source from an ordinary interface and so decide whether an
                // event set or an interface is made. If the call fails, 0 stands for an ordinary
                // one.
                t->GetImplTypeFlags(i, &flags);
                tlib_read_interface_record(hl.get(), hc.get(), it, flags, read_flags);
            }
            it->ReleaseTypeAttr(ia);
        }
        it->Release();
    }
    hc.release();
    hl.release();
    t->ReleaseTypeAttr(a);
}

// Changes fd->invkind in place and returns the kind declared, so a caller can compare the two;
// tlib_store_method sets EF_KIND_CHANGED when they differ. Only a plain function is looked into,
// and the get mark is tried before the put mark.
int tlib_effective_invkind(ITypeInfo* t, uint32_t i, FUNCDESC* fd) {
    int before = fd->invkind;
    if (fd->invkind != INVOKE_FUNC) return before;
    ITypeInfo2* t2 = nullptr;
    if (FAILED(t->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&t2))) || !t2) return before;
    VARIANT v;
    if (SUCCEEDED(t2->GetFuncCustData(i, PROPGET_MARK, &v)) && v.vt != VT_EMPTY) {
        fd->invkind = INVOKE_PROPERTYGET;
    } else {
        VariantClear(&v);
        if (SUCCEEDED(t2->GetFuncCustData(i, PROPPUT_MARK, &v)) && v.vt != VT_EMPTY) fd->invkind = INVOKE_PROPERTYPUT;
    }
    VariantClear(&v);
    t2->Release();
    return before;
}

namespace {

int kind_slot(int kind) {
    switch (kind) {
        case INVOKE_PROPERTYGET: return I_GETS;
        case INVOKE_PROPERTYPUT: return I_PUTS;
        case INVOKE_PROPERTYPUTREF: return I_PUTREFS;
        default: return I_METHODS;
    }
}

// The names vector: each name followed by U+0000, then one more U+0000.
pocket* names_vector(BSTR* names, uint32_t count) {
    // One unit for the last zero, then each name with its own. A member "Move" with a parameter
    // "x" takes 1 + 5 + 2 = 8 units: Move, 0, x, 0, 0. A null name has length 0 and leaves just
    // its zero, so later names keep their numbers.
    uint64_t n = 1;
    for (uint32_t i = 0; i < count; i++) n += SysStringLen(names[i]) + 1;
    pocket* v = pocket_alloc(ET_WCHAR16, 1, n);
    auto* d = static_cast<char16_t*>(pocket_data(v));
    uint64_t k = 0;
    for (uint32_t i = 0; i < count; i++) {
        uint32_t len = SysStringLen(names[i]);
        if (len) memcpy(d + k, names[i], len * 2);
        k += len;
        d[k++] = 0;
    }
    d[k] = 0;
    return v;
}

}  // namespace

// Resolves one item of the list held in hlist; stores the referenced record.
static int resolve_into(ITypeInfo* t, held& hlib, held& hlist, uint64_t item, const TYPEDESC* td, int read_flags);

// Pointers and arrays are peeled off by recursion and come back as bits on the inner code: a
// pointer to a SAFEARRAY of VT_I4 gives VT_I4 with TC_ARRAY and TC_BYREF. The record is that of
// the innermost type and carries no count for the caller, who must store it before allocating
// again.
static int resolve_code(ITypeInfo* t, held& hlib, const TYPEDESC* td, int read_flags, pocket** record) {
    *record = nullptr;
    if (td->vt == VT_PTR) return resolve_code(t, hlib, td->lptdesc, read_flags, record) | TC_BYREF;
    if (td->vt == VT_SAFEARRAY) return resolve_code(t, hlib, td->lptdesc, read_flags, record) | TC_ARRAY;
    if (td->vt != VT_USERDEFINED) return td->vt;
    if (!t) return TC_UNSUPPORTED;
    ITypeInfo* rt = nullptr;
    if (FAILED(t->GetRefTypeInfo(td->hreftype, &rt)) || !rt) return VT_USERDEFINED;
    TYPEATTR* a = nullptr;
    int code = VT_USERDEFINED;
    if (SUCCEEDED(rt->GetTypeAttr(&a))) {
        bool shallow = read_flags & TLR_SHALLOW;
        // Loads the library that holds the type, and only when this library's own lists lack it.
        // It may allocate, hence the fresh hlib.get() at each use. A shallow read loads no other
        // library and leaves the record null.
        auto other = [&]() -> pocket* { return shallow ? nullptr : tlib_referenced_library(hlib.get(), rt); };
        switch (a->typekind) {
            case TKIND_ENUM: {
                // An enum keeps the code VT_USERDEFINED; the record beside it tells which enum it
                // is.
                pocket* e = tlib_find_in_list(tlib_at(hlib.get(), L_ENUMS), a->guid);
                if (!e)
                    if (pocket* o = other()) e = tlib_find_in_list(tlib_at(o, L_ENUMS), a->guid);
                *record = e;
                break;
            }
            case TKIND_RECORD: code = TC_UNSUPPORTED; break;
            case TKIND_DISPATCH: {
                code = VT_DISPATCH;
                pocket* r = tlib_find_interface(hlib.get(), a->guid, false, 0);
                if (!r)
                    if (pocket* o = other()) r = tlib_find_interface(o, a->guid, false, 0);
                *record = r;
                break;
            }
            case TKIND_COCLASS: {
                code = TC_COCLASS;
                pocket* c = tlib_find_in_list(tlib_at(hlib.get(), L_COCLASSES), a->guid);
                if (!c)
                    if (pocket* o = other()) c = tlib_find_in_list(tlib_at(o, L_COCLASSES), a->guid);
                *record = c;
                break;
            }
            case TKIND_ALIAS: {
                BSTR n = nullptr;
                rt->GetDocumentation(MEMBERID_NIL, &n, nullptr, nullptr, nullptr);
                code = ole_alias_type_code(n);
                SysFreeString(n);
                // An alias that isn't one of the known OLE names is followed to its target. The
                // call passes rt, not t, because a type reference has meaning only for the type
                // info it came from.
                if (!code) code = resolve_code(rt, hlib, &a->tdescAlias, read_flags, record);
                break;
            }
            default: break;
        }
        rt->ReleaseTypeAttr(a);
    }
    rt->Release();
    return code;
}

static int resolve_into(ITypeInfo* t, held& hlib, held& hlist, uint64_t item, const TYPEDESC* td, int read_flags) {
    pocket* record = nullptr;
    int code = resolve_code(t, hlib, td, read_flags, &record);
    // nothing is allocated between finding the record and storing it
    pocket* list = hlist.get();
    tlib_item_code(list, item) = int16_t(code);
    // The list gets a count of its own on the record, which may belong to another library.
    if (record) set_slot(list, item, add_ref(record));
    return code;
}

// The match is exact, case included. 0 tells resolve_code to follow the alias to the type behind
// it.
int ole_alias_type_code(const OLECHAR* name) {
    if (!name) return 0;
    std::u16string n(name);
    if (n == u"OLE_COLOR") return TC_COLOR;
    if (n == u"OLE_HANDLE") return TC_HANDLE;
    if (n == u"OLE_XPOS_PIXELS" || n == u"OLE_YPOS_PIXELS") return TC_COORD;
    return 0;
}

// Loads the library that contains t and links it to lib as referenced. For a type of lib itself
// tlib_load gives null, so no link is made and the caller is left with what its own search found.
pocket* tlib_referenced_library(pocket* lib, ITypeInfo* t) {
    ITypeLib* tl = nullptr;
    if (FAILED(t->GetContainingTypeLib(&tl, nullptr)) || !tl) return nullptr;
    held hl(lib);
    pocket* other = tlib_load(lib, tl, raw_get<int32_t>(lib, LR_READ_FLAGS));
    tl->Release();
    if (other) {
        // The link may allocate, so the other library is held too and its pointer fetched again
        // afterwards.
        held ho(other);
        tlib_link_add_unique(hl.get(), L_REFERENCED, ho.get());
        other = ho.get();
        ho.release();
    }
    hl.release();
    return other;
}

// Fills one entry of a member table in order: raw fields, names, result, parameters. Resolving a
// type can load a whole library, so the table is looked up again from its holder at each store.
// The entry must already exist in the table.
void tlib_store_method(ITypeInfo* t, pocket* lib, pocket* holder, int slot, uint64_t entry, uint32_t index,
                       BSTR* names, uint32_t name_count, FUNCDESC* fd, int entry_kind, int read_flags) {
    held hlib(lib), hhold(holder);
    // the parameters as declared, the LCID one dropped, a vararg tail widened
    ELEMDESC params[0x7FFF / 64 + VARARG_EXTRA + 1];
    int declared = fd->cParams;
    // The array has 511 + 32 + 1 = 544 places, so at most 512 declared parameters are taken and 32
    // remain for a variable argument list.
    const int room = int(sizeof params / sizeof params[0]) - VARARG_EXTRA;
    if (declared > room) declared = room;
    int n = 0;
    BSTR kept_names[MAX_NAMES + 1];
    uint32_t kept = 0;
    if (name_count) kept_names[kept++] = names[0];
    for (int i = 0; i < declared; i++) {
        // Parameter i is named by names[i + 1], as names[0] is the member. Skipping the locale
        // parameter together with its name keeps the two lists in step.
        if (fd->lprgelemdescParam[i].paramdesc.wParamFlags & PARAMFLAG_FLCID) continue;
        params[n++] = fd->lprgelemdescParam[i];
        if (uint32_t(i + 1) < name_count && kept <= MAX_NAMES) kept_names[kept++] = names[i + 1];
    }
    int cparams = n;
    bool vararg = fd->cParamsOpt == -1;
    if (vararg) {
        // The last declared parameter stands for the variable list and is itself replaced. With
        // two declared, first is 1 and n is 34: places 1 to 33 become optional variants.
        int first = cparams > 0 ? cparams - 1 : 0;
        n = cparams + VARARG_EXTRA;
        for (int j = first; j < n; j++) {
            params[j] = ELEMDESC{};
            params[j].tdesc.vt = VT_VARIANT;
            params[j].paramdesc.wParamFlags = PARAMFLAG_FOPT;
        }
    }
    BSTR empty = SysAllocString(u"");
    BSTR all_names[MAX_NAMES + VARARG_EXTRA + 2];
    uint32_t total = 0;
    for (uint32_t i = 0; i < kept; i++) all_names[total++] = kept_names[i];
    // A member without a name still fills place 0, or the first parameter's name would be taken
    // for the member's.
    if (!total) all_names[total++] = empty;
    while (total < uint32_t(n) + 1 && total < sizeof all_names / sizeof all_names[0]) all_names[total++] = empty;

    pocket* table = tlib_at(hhold.get(), slot);
    // This reference is good only until the next allocation, so the raw fields are filled before
    // names_vector runs.
    tlib_entry_raw& raw = tlib_entry(table, entry);
    raw.memid = fd->memid;
    raw.func_index = int16_t(index);
    raw.entry_flags = uint8_t(fd->invkind != entry_kind ? EF_KIND_CHANGED : 0);
    raw.optional_count = 0;
    if (n > 0) {
        int first_opt = -1;
        for (int j = 0; j < n && first_opt < 0; j++)
            if (params[j].paramdesc.wParamFlags & PARAMFLAG_FOPT) first_opt = j;
        // Counts from the first parameter marked optional to the end, marked or not: four
        // parameters with the mark first at index 2 give 2. Without marks the function's own count
        // is used if it is positive. The stored byte stops at 255.
        int opt = first_opt >= 0 ? n - first_opt : fd->cParamsOpt > 0 ? fd->cParamsOpt : 0;
        tlib_entry(table, entry).optional_count = uint8_t(opt > 255 ? 255 : opt);
    }
    // names
    pocket* nv = names_vector(all_names, total);
    // Each entry has three slots: parameters at 3 * entry, the result at + 1 and the names at + 2.
    set_slot(tlib_at(hhold.get(), slot), 3 * entry + 2, nv);
    SysFreeString(empty);
    // result
    {
        // The list is held while its type is resolved. It is then popped without a release, so its
        // one count moves into the table.
        held hlist(tlib_type_list_new(1), 0);
        VARTYPE vt = fd->elemdescFunc.tdesc.vt;
        if (vt == VT_PTR || vt == VT_SAFEARRAY || vt == VT_USERDEFINED)
            resolve_into(t, hlib, hlist, 0, &fd->elemdescFunc.tdesc, read_flags);
        else
            tlib_item_code(hlist.get(), 0) = int16_t(vt);
        pocket* list = hlist.get();
        temps_pop(&hlist.n);
        set_slot(tlib_at(hhold.get(), slot), 3 * entry + 1, list);
    }
    // Without parameters no list is stored, and the slot stays as the new table left it.
    if (n > 0) {
        held hlist(tlib_type_list_new(uint64_t(n)), 0);
        for (int j = 0; j < n; j++) {
            const ELEMDESC& e = params[j];
            // 0x8000 marks the places added beyond the declared parameters. In the case of two
            // declared, these are places 2 to 33; place 1 stands for the declared one and is not
            // marked.
            tlib_item_flags(hlist.get(), uint64_t(j)) = uint16_t(e.paramdesc.wParamFlags | (j >= cparams ? 0x8000 : 0));
            VARTYPE vt = e.tdesc.vt;
            if (vt == VT_PTR || vt == VT_SAFEARRAY || vt == VT_USERDEFINED)
                resolve_into(t, hlib, hlist, uint64_t(j), &e.tdesc, read_flags);
            else
                tlib_item_code(hlist.get(), uint64_t(j)) = int16_t(vt);
        }
        pocket* list = hlist.get();
        temps_pop(&hlist.n);
        set_slot(tlib_at(hhold.get(), slot), 3 * entry, list);
    }
    hhold.release();
    hlib.release();
}

// Stores the names and the type of a variable as one entry of the property table. The type goes
// into the result slot; the parameter slot is not touched, as a variable has no parameters.
void tlib_store_property(ITypeInfo* t, pocket* lib, pocket* iface, uint64_t entry, BSTR name, VARDESC* vd,
                         int read_flags) {
    held hlib(lib), hhold(iface);
    BSTR one[1] = {name};
    BSTR empty = SysAllocString(u"");
    if (!name) one[0] = empty;
    pocket* nv = names_vector(one, 1);
    // a property's names are its name and one ending U+0000 only
    pocket* table = tlib_at(hhold.get(), I_PROPERTIES);
    set_slot(table, 3 * entry + 2, nv);
    SysFreeString(empty);
    tlib_entry(table, entry) = tlib_entry_raw{vd->memid, 0, 0, int16_t(-1)};
    held hlist(tlib_type_list_new(1), 0);
    VARTYPE vt = vd->elemdescVar.tdesc.vt;
    if (vt == VT_PTR || vt == VT_SAFEARRAY || vt == VT_USERDEFINED)
        resolve_into(t, hlib, hlist, 0, &vd->elemdescVar.tdesc, read_flags);
    else
        tlib_item_code(hlist.get(), 0) = int16_t(vt);
    pocket* list = hlist.get();
    temps_pop(&hlist.n);
    set_slot(tlib_at(hhold.get(), I_PROPERTIES), 3 * entry + 1, list);
    hhold.release();
    hlib.release();
}

// Works in two steps chosen by read_flags: without TLR_CONTENTS it makes a missing record, with it
// the members of an existing one are read. Asking for contents first gives null, since no record
// is made then. The pointer returned carries no count for the caller.
pocket* tlib_read_interface_record(pocket* lib, pocket* coclass, ITypeInfo* t, int impl_flags, int read_flags) {
    TYPEATTR* a = nullptr;
    if (FAILED(t->GetTypeAttr(&a))) return nullptr;
    held hl(lib), hc(coclass);
    bool source = impl_flags & IMPLTYPEFLAG_FSOURCE;
    pocket* r = nullptr;
    if (source) {
        r = tlib_find_in_list(tlib_at(lib, L_EVENT_SETS), a->guid);
    } else {
        r = tlib_find_interface(lib, a->guid, false, 0);
        // An interface already known as an event set is treated as one, even if the caller's flags
        // don't say so.
        if (!r && (r = tlib_find_in_list(tlib_at(lib, L_EVENT_SETS), a->guid))) source = true;
    }
    bool contents = (read_flags & TLR_CONTENTS) && !(read_flags & TLR_SHALLOW);
    if (!contents && !r) {
        BSTR bname = nullptr;
        t->GetDocumentation(MEMBERID_NIL, &bname, nullptr, nullptr, nullptr);
        r = source ? tlib_event_set_new(hl.get(), a->guid) : tlib_interface_new(hl.get(), a->guid);
        held hr0(r);
        {
            pocket* made = text_of(bname);   // made before the holder is read: it may move
            set_slot(hr0.get(), I_NAME, made);
        }
        r = hr0.get();
        hr0.release();
        SysFreeString(bname);
    }
    held hr(r);
    if (contents && r && !(raw_get<int32_t>(r, RR_STATE_BITS) & 1)) {
        // Set before the members are read, so a later pass, or another coclass with the same
        // interface, doesn't read them a second time.
        raw_put<int32_t>(r, RR_STATE_BITS, raw_get<int32_t>(r, RR_STATE_BITS) | 1);
        // For an interface that isn't a source this leaves out the restricted ones, whose flag is
        // 4: flags 0 and 1 pass, 4 and 5 don't. An event set is read whatever its flags.
        if (source || (impl_flags & 7) <= 2) {
            progress(read_flags, u"Reading Properties");
            {
            pocket* made = tlib_member_table_new(a->cVars);   // made before the holder is read: it may move
            set_slot(hr.get(), I_PROPERTIES, made);
        }
            for (uint32_t i = 0; i < a->cVars && !interrupted(); i++) {
                VARDESC* vd = nullptr;
                // The entry number is the variable's index, so one that can't be described leaves
                // its entry as the new table made it.
                if (FAILED(t->GetVarDesc(i, &vd))) continue;
                BSTR name = nullptr;
                uint32_t got = 0;
                t->GetNames(vd->memid, &name, 1, &got);
                tlib_store_property(t, hl.get(), hr.get(), i, got ? name : nullptr, vd, read_flags);
                if (got) SysFreeString(name);
                t->ReleaseVarDesc(vd);
            }
            progress(read_flags, u"Counting Methods");
            // Indexed by the invoke kind itself (1, 2, 4 or 8). The functions are counted first
            // because each table is made at its full size.
            uint64_t counts[9] = {};
            for (uint32_t i = 0; i < a->cFuncs; i++) {
                FUNCDESC* fd = nullptr;
                if (FAILED(t->GetFuncDesc(i, &fd))) continue;
                // The count must go by the changed kind, as the filling loop below does, or the
                // tables would have the wrong sizes.
                tlib_effective_invkind(t, i, fd);
                if (!(fd->wFuncFlags & FUNCFLAG_FRESTRICTED) && fd->invkind <= 8) counts[fd->invkind]++;
                t->ReleaseFuncDesc(fd);
            }
            progress(read_flags, u"Reading Methods");
            for (int kind : {1, 2, 4, 8}) {
                // A kind without functions gets no table.
                if (!counts[kind]) continue;
                {
            pocket* made = tlib_member_table_new(counts[kind]);   // made before the holder is read: it may move
            set_slot(hr.get(), uint64_t(kind_slot(kind)), made);
        }
                uint64_t entry = 0;
                for (uint32_t i = 0; i < a->cFuncs && !interrupted(); i++) {
                    FUNCDESC* fd = nullptr;
                    if (FAILED(t->GetFuncDesc(i, &fd))) continue;
                    int entry_kind = tlib_effective_invkind(t, i, fd);
                    // Entries are numbered within their kind, not by function index. The last test
                    // keeps the entry within the table if more functions can be described now than
                    // when they were counted.
                    if (!(fd->wFuncFlags & FUNCFLAG_FRESTRICTED) && fd->invkind == kind && entry < counts[kind]) {
                        BSTR names[MAX_NAMES] = {};
                        uint32_t got = 0;
                        t->GetNames(fd->memid, names, MAX_NAMES, &got);
                        tlib_store_method(t, hl.get(), hr.get(), kind_slot(kind), entry++, i, names, got, fd,
                                          entry_kind, read_flags);
                        for (uint32_t k = 0; k < got; k++) SysFreeString(names[k]);
                    }
                    // The declared kind is put back before the descriptor returns to the type info
                    // that owns it.
                    fd->invkind = INVOKEKIND(entry_kind);
                    t->ReleaseFuncDesc(fd);
                }
            }
        }
        progress(read_flags, u"");
        // Also reached for an interface whose members were left out above, so its coclass is still
        // linked to it.
        if (hc.get()) tlib_link_add(hc.get(), hr.get(), source);
    }
    r = hr.get();
    hr.release();
    hc.release();
    hl.release();
    t->ReleaseTypeAttr(a);
    return r;
}

// Loads the library of the object's own type info. An interface that the library's records lack is
// added in two steps, first the record and then its members, because a call for contents alone
// makes no record.
pocket* tlib_load_for_object(IDispatch* d, int read_flags) {
    ITypeInfo* t = nullptr;
    if (!d || FAILED(d->GetTypeInfo(0, LOCALE_SYSTEM_DEFAULT, &t)) || !t) return nullptr;
    TYPEATTR* a = nullptr;
    pocket* lib = nullptr;
    ITypeLib* tl = nullptr;
    if (SUCCEEDED(t->GetTypeAttr(&a)) && SUCCEEDED(t->GetContainingTypeLib(&tl, nullptr)) && tl) {
        lib = tlib_load(nullptr, tl, read_flags);
        tl->Release();
        if (lib && !tlib_find_interface(lib, a->guid, false, 0)) {
            held hl(lib);
            tlib_read_interface_record(lib, nullptr, t, 1, read_flags);
            tlib_read_interface_record(hl.get(), nullptr, t, 1, read_flags | TLR_CONTENTS);
            lib = hl.get();
            hl.release();
        }
    }
    if (a) t->ReleaseTypeAttr(a);
    t->Release();
    return lib;
}

// The same two steps for an event interface. The source flag makes the search and the new record
// go to the event sets, even if the library already has this interface as an ordinary one.
pocket* tlib_load_event_interface(ITypeInfo* t) {
    TYPEATTR* a = nullptr;
    if (FAILED(t->GetTypeAttr(&a))) return nullptr;
    ITypeLib* tl = nullptr;
    pocket* lib = nullptr;
    if (SUCCEEDED(t->GetContainingTypeLib(&tl, nullptr)) && tl) {
        lib = tlib_load(nullptr, tl, 0);
        tl->Release();
        if (lib && !tlib_find_in_list(tlib_at(lib, L_EVENT_SETS), a->guid)) {
            held hl(lib);
            tlib_read_interface_record(lib, nullptr, t, IMPLTYPEFLAG_FSOURCE, 0);
            tlib_read_interface_record(hl.get(), nullptr, t, IMPLTYPEFLAG_FSOURCE, TLR_CONTENTS);
            lib = hl.get();
            hl.release();
        }
    }
    t->ReleaseTypeAttr(a);
    return lib;
}

// Both parts are decimal, and a missing one falls back to 1 or 0: "2.10" gives 2 and 10, "5" gives
// 5 and 0, ".3" gives 1 and 3. Characters other than digits and dots are skipped, and a second dot
// ends the reading.
void tlib_parse_version(const char16_t* text, int* major, int* minor) {
    int v[2] = {0, 0};
    bool seen[2] = {false, false};
    int part = 0;
    for (; text && *text && part < 2; text++) {
        if (*text == u'.') {
            part++;
            continue;
        }
        if (*text >= u'0' && *text <= u'9') v[part] = v[part] * 10 + (*text - u'0'), seen[part] = true;
    }
    *major = seen[0] ? v[0] : 1;
    *minor = seen[1] ? v[1] : 0;
}

// On success the caller owns the library and must release it, as tlib_confirm_load does; out is
// null when the GUID can't be parsed.
HRESULT tlib_load_registered(const char16_t* guid, const char16_t* version, const char16_t* locale, ITypeLib** out) {
    *out = nullptr;
    GUID g;
    HRESULT h = CLSIDFromString(guid, &g);
    if (FAILED(h)) return h;
    int major, minor;
    tlib_parse_version(version, &major, &minor);
    LCID lcid = 0;
    // The locale is read up to its first character that isn't a digit; a null or empty text gives
    // 0, the neutral locale.
    for (; locale && *locale >= u'0' && *locale <= u'9'; locale++) lcid = lcid * 10 + LCID(*locale - u'0');
    return LoadRegTypeLib(g, uint16_t(major), uint16_t(minor), lcid, out);
}
