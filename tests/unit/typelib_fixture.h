// A small type library written through the layer's creation interfaces: an
// enum, a dispatch interface with the awkward members (vararg, restricted,
// LCID, property-get custom data, indexed get, default member), two event
// sets and a coclass; and a temporary registry folder to register it in.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "../../platform/com/typelib.h"
#include "../../platform/registry/registry.h"
#include "temp_root.h"

namespace typelib_fixture {

// {A1B2C3D0-0000-4000-8000-00000000000n}
inline GUID fixture_guid(uint8_t n) { return GUID{0xA1B2C3D0, 0, 0x4000, {0x80, 0, 0, 0, 0, 0, 0, n}}; }
// The numbers 1 to 6 are taken; tests that need further identifiers pass others, such as 0x20. The
// registry test spells out the identifier of number 2 as text, so renumbering IID_SHAPE breaks it.
inline const GUID LIBID = fixture_guid(1), IID_SHAPE = fixture_guid(2), IID_EVENTS = fixture_guid(3),
                  IID_MORE = fixture_guid(4), CLSID_SHAPE = fixture_guid(5), GUID_COLORS = fixture_guid(6);
inline const GUID PROPGET_MARK = {0x2941FF83, 0x88D8, 0x4F73, {0xB6, 0xA9, 0xBD, 0xF8, 0x71, 0x2D, 0x00, 0x0D}};

// A parameter or a result in short form, filled by position. For a pointer or an array, inner is
// the element type; href counts only where the type itself or its inner type is VT_USERDEFINED.
struct param {
    VARTYPE vt;
    uint16_t flags;
    VARTYPE inner = VT_EMPTY;   // VT_PTR / VT_USERDEFINED chains: the pointee
    HREFTYPE href = 0;
};

// Stores the address of inner in t, so the caller must keep inner alive and in place for as long
// as t is read. One level of pointer or array is covered.
inline void fill_tdesc(TYPEDESC& t, TYPEDESC& inner, const param& p) {
    t.vt = p.vt;
    if (p.vt == VT_USERDEFINED) t.hreftype = p.href;
    if (p.vt == VT_PTR || p.vt == VT_SAFEARRAY) {
        inner.vt = p.inner;
        if (p.inner == VT_USERDEFINED) inner.hreftype = p.href;
        t.lptdesc = &inner;
    }
}

// Here at is the function's position in the type and id its member id; the two differ throughout
// IShape. The first name is the function's and the rest are its parameters', in order. An opt of
// -1 marks a variable argument list.
inline void add_func(ICreateTypeInfo* t, uint32_t at, MEMBERID id, INVOKEKIND kind, param result,
                     std::vector<param> ps, std::vector<const char16_t*> names, int16_t opt = 0,
                     uint16_t flags = 0) {
    FUNCDESC f{};
    f.memid = id;
    f.funckind = FUNC_DISPATCH;
    f.invkind = kind;
    f.callconv = CC_STDCALL;
    f.cParams = int16_t(ps.size());
    f.cParamsOpt = opt;
    f.wFuncFlags = flags;
    std::vector<ELEMDESC> e(ps.size());
    // Sized once, as the descriptors keep pointers into it and growing would move the elements.
    // The extra last element serves the result, so there is one even without parameters.
    std::vector<TYPEDESC> inner(ps.size() + 1);
    for (size_t i = 0; i < ps.size(); i++) {
        fill_tdesc(e[i].tdesc, inner[i], ps[i]);
        e[i].paramdesc.wParamFlags = ps[i].flags;
    }
    fill_tdesc(f.elemdescFunc.tdesc, inner.back(), result);
    f.lprgelemdescParam = e.data();
    // The descriptor points into vectors that end with this call, so AddFuncDesc has to take its
    // own copy. An ASSERT that fails leaves only this helper, not the test that called it.
    ASSERT_EQ(t->AddFuncDesc(at, &f), S_OK);
    std::vector<OLECHAR*> n;
    for (auto* s : names) n.push_back(const_cast<OLECHAR*>(s));
    ASSERT_EQ(t->SetFuncAndParamNames(at, n.data(), uint32_t(n.size())), S_OK);
}

inline void add_const(ICreateTypeInfo* t, uint32_t at, const char16_t* name, VARTYPE vt, int64_t v,
                      const char16_t* help) {
    VARIANT value;
    VariantInit(&value);
    value.vt = vt;
    // Written through the 64-bit member whatever the type. On a little-endian machine a narrower
    // member reads the low bytes, so -1 is still -1 as VT_I1 and 65535 is still 65535 as VT_UI2.
    value.llVal = v;
    VARDESC d{};
    d.memid = MEMBERID(at + 1);
    d.varkind = VAR_CONST;
    d.lpvarValue = &value;
    d.elemdescVar.tdesc.vt = vt;
    ASSERT_EQ(t->AddVarDesc(at, &d), S_OK);
    t->SetVarName(at, name);
    t->SetVarDocString(at, help);
}

// Writes the library to path; version major.minor.
inline void write_library(const std::u16string& path, uint16_t major = 1, uint16_t minor = 0, LCID lcid = 0) {
    ICreateTypeLib2* lib = nullptr;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN64, path.c_str(), &lib), S_OK);
    lib->SetGuid(LIBID);
    lib->SetVersion(major, minor);
    lib->SetLcid(lcid);
    lib->SetName(u"ShapeLib");
    lib->SetDocString(u"Shape Type Library");
    lib->SetHelpFileName(u"shapes.chm");

    // The enum is made first because IShape needs a reference to it for the result of Colour.
    ICreateTypeInfo* colors = nullptr;
    ASSERT_EQ(lib->CreateTypeInfo(u"Colors", TKIND_ENUM, &colors), S_OK);
    colors->SetGuid(GUID_COLORS);
    add_const(colors, 0, u"Red", VT_I4, 0, u"the colour red");
    add_const(colors, 1, u"Big", VT_UI2, 65535, u"Red");
    add_const(colors, 2, u"Below", VT_I1, -1, u"");

    ICreateTypeInfo* shape = nullptr;
    ASSERT_EQ(lib->CreateTypeInfo(u"IShape", TKIND_DISPATCH, &shape), S_OK);
    shape->SetGuid(IID_SHAPE);
    shape->SetTypeFlags(TYPEFLAG_FDISPATCHABLE);
    shape->SetDocString(u"A shape");
    HREFTYPE colors_ref = 0;
    ITypeInfo* colors_info = nullptr;
    // AddRefTypeInfo takes the reading interface, so it is asked for here and its reference is
    // given back once colors_ref is known.
    colors->QueryInterface(IID_ITypeInfo, reinterpret_cast<void**>(&colors_info));
    ASSERT_EQ(shape->AddRefTypeInfo(colors_info, &colors_ref), S_OK);
    colors_info->Release();
    // Width is described as a variable, not as a get and put pair, so it counts in cVars and not
    // among the functions.
    VARDESC width{};
    width.memid = 1;
    width.varkind = VAR_DISPATCH;
    width.elemdescVar.tdesc.vt = VT_I4;
    shape->AddVarDesc(0, &width);
    shape->SetVarName(0, u"Width");
    add_func(shape, 0, 2, INVOKE_FUNC, {VT_BOOL, 0}, {{VT_I4, PARAMFLAG_FIN}, {VT_VARIANT, PARAMFLAG_FIN | PARAMFLAG_FOPT}},
             {u"Move", u"x", u"y"});
    shape->SetFuncDocString(0, u"Moves the shape");
    shape->SetFuncHelpContext(0, 42);
    // With -1 for the optional count the last parameter must be a SAFEARRAY of VARIANT, which
    // collects the remaining arguments.
    add_func(shape, 1, 3, INVOKE_FUNC, {VT_I4, 0},
             {{VT_BSTR, PARAMFLAG_FIN}, {VT_I4, PARAMFLAG_FIN}, {VT_SAFEARRAY, PARAMFLAG_FIN, VT_VARIANT}},
             {u"Items", u"first", u"second", u"rest"}, -1);
    add_func(shape, 2, 4, INVOKE_FUNC, {VT_EMPTY, 0}, {}, {u"Hidden"}, 0, FUNCFLAG_FRESTRICTED);
    add_func(shape, 3, 5, INVOKE_FUNC, {VT_USERDEFINED, 0, VT_EMPTY, colors_ref}, {}, {u"Colour"});
    VARIANT mark;
    VariantInit(&mark);
    mark.vt = VT_I4;
    mark.lVal = 1;
    // Function 3 is Colour, added just above; the index is a position, not the member id 5. No
    // other function carries this mark, so a reader can also be tested on one without it.
    static_cast<ICreateTypeInfo2*>(shape)->SetFuncCustData(3, PROPGET_MARK, &mark);
    // The get and the put share member id 6 and their name and differ only in the invoke kind, yet
    // they take two positions.
    add_func(shape, 4, 6, INVOKE_PROPERTYGET, {VT_BSTR, 0}, {}, {u"Caption"});
    add_func(shape, 5, 6, INVOKE_PROPERTYPUT, {VT_EMPTY, 0}, {{VT_BSTR, PARAMFLAG_FIN}}, {u"Caption"});
    add_func(shape, 6, 7, INVOKE_PROPERTYGET, {VT_VARIANT, 0}, {{VT_I4, PARAMFLAG_FIN}}, {u"Item", u"index"});
    // Member id 0 is the default member in automation.
    add_func(shape, 7, 0, INVOKE_FUNC, {VT_VARIANT, 0}, {}, {u"Value"});
    add_func(shape, 8, 8, INVOKE_FUNC, {VT_I4, 0}, {{VT_I4, PARAMFLAG_FIN}, {VT_I4, PARAMFLAG_FLCID}},
             {u"Local", u"n", u"lcid"});
    // The result is declared twice, as the function's type and as an out parameter marked as the
    // return value, so a reader must not count that parameter as an argument.
    add_func(shape, 9, 9, INVOKE_PROPERTYGET, {VT_I4, 0}, {{VT_PTR, PARAMFLAG_FOUT | PARAMFLAG_FRETVAL, VT_I4}},
             {u"Count", u"result"});

    // Ids run from 100 in both sets, so Clicked and Opened are both 100 and only the interface
    // tells them apart. The first event of a set takes two doubles, the others nothing.
    auto events = [&](const char16_t* name, const GUID& iid, std::vector<const char16_t*> names) {
        ICreateTypeInfo* e = nullptr;
        ASSERT_EQ(lib->CreateTypeInfo(name, TKIND_DISPATCH, &e), S_OK);
        e->SetGuid(iid);
        for (uint32_t i = 0; i < names.size(); i++) {
            if (i == 0)
                add_func(e, 0, 100, INVOKE_FUNC, {VT_EMPTY, 0}, {{VT_R8, PARAMFLAG_FIN}, {VT_R8, PARAMFLAG_FIN}},
                         {names[0], u"x", u"y"});
            else
                add_func(e, i, MEMBERID(100 + i), INVOKE_FUNC, {VT_EMPTY, 0}, {}, {names[i]});
        }
        e->Release();
    };
    events(u"IShapeEvents", IID_EVENTS, {u"Clicked", u"Moved", u"Closed"});
    events(u"IMoreEvents", IID_MORE, {u"Opened", u"Saved", u"Printed", u"Gone"});

    ICreateTypeInfo* coclass = nullptr;
    ASSERT_EQ(lib->CreateTypeInfo(u"Shape", TKIND_COCLASS, &coclass), S_OK);
    coclass->SetGuid(CLSID_SHAPE);
    // The unsaved library is read through its other interface to find the types by GUID, so each
    // type must have had its GUID set by now.
    ITypeLib* reader = nullptr;
    lib->QueryInterface(IID_ITypeLib, reinterpret_cast<void**>(&reader));
    const GUID* impls[] = {&IID_SHAPE, &IID_EVENTS, &IID_MORE};
    for (uint32_t i = 0; i < 3; i++) {
        ITypeInfo* t = nullptr;
        ASSERT_EQ(reader->GetTypeInfoOfGuid(*impls[i], &t), S_OK);
        HREFTYPE r = 0;
        coclass->AddRefTypeInfo(t, &r);
        coclass->AddImplType(i, r);
        // Index 0 is the default interface; the two event sets are sources, which the object calls
        // instead of implementing.
        coclass->SetImplTypeFlags(i, i == 0 ? IMPLTYPEFLAG_FDEFAULT : IMPLTYPEFLAG_FSOURCE);
        t->Release();
    }
    reader->Release();
    coclass->Release();
    shape->Release();
    colors->Release();
    // Saving comes after every type is complete, and before the last release of the library.
    ASSERT_EQ(lib->SaveAllChanges(), S_OK);
    lib->Release();
}

// Widens byte by byte, so it is right only for ASCII text.
inline std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
// A null string gives an empty one, so a name that was not returned can be compared without a
// check. Characters beyond one byte are cut.
inline std::string narrow(const OLECHAR* s) {
    std::string r;
    for (; s && *s; s++) r += char(*s);
    return r;
}

// A temporary folder holding the registry files and the library files.
struct scratch {
    // Must stay ahead of dir, which is initialised from it; members are built in the order they
    // are declared.
    test_support::temp_folder folder{"typelib_test"};
    std::string dir = folder.path;
    scratch() {
        registry_set_folder(dir.c_str());
        registry_set_read_only(false);
    }
    // Runs before the members are destroyed, so the registry has let go of the folder by the time
    // the folder object ends.
    ~scratch() { registry_set_folder(nullptr); }
    std::u16string file(const char* name) const { return u16(dir + "/" + name); }
};

}  // namespace typelib_fixture
