// The layer's type-library module: a library written through the creation
// interfaces reads back member for member, damaged files are refused whole,
// the registry finds versions and locales, other libraries' types resolve,
// and the OLE Automation library is there without a file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "../../platform/com/typelib.h"
#include "typelib_fixture.h"

namespace typelib_layer_test {
using namespace typelib_fixture;

// Binary mode keeps each byte as it is on disk. A file that cannot be opened gives an empty
// string, not an error.
std::string file_bytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}
void put_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// The caller owns the reference returned and must release it. A failed lookup is recorded but does
// not stop the test, so the result can be null.
ITypeInfo* type_of(ITypeLib* lib, const GUID& g) {
    ITypeInfo* t = nullptr;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(g, &t), S_OK);
    return t;
}

TEST(TypeLibFile, WrittenLibraryReadsBackMemberForMember) {
    scratch s;
    write_library(s.file("shape.tlb"));
    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &lib), S_OK);
    TLIBATTR* la = nullptr;
    ASSERT_EQ(lib->GetLibAttr(&la), S_OK);
    EXPECT_TRUE(IsEqualGUID(la->guid, LIBID));
    EXPECT_EQ(la->wMajorVerNum, 1);
    lib->ReleaseTLibAttr(la);
    // The enum, IShape, the two event sets and the coclass.
    EXPECT_EQ(lib->GetTypeInfoCount(), 5u);
    BSTR name = nullptr, doc = nullptr, file = nullptr;
    // Index -1 asks about the library itself rather than one of its types; null is passed for the
    // part that is not wanted.
    lib->GetDocumentation(-1, &name, &doc, nullptr, &file);
    EXPECT_EQ(narrow(name), "ShapeLib");
    EXPECT_EQ(narrow(doc), "Shape Type Library");
    EXPECT_EQ(narrow(file), "shapes.chm");
    SysFreeString(name), SysFreeString(doc), SysFreeString(file);

    ITypeInfo* shape = type_of(lib, IID_SHAPE);
    ASSERT_TRUE(shape);
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(shape->GetTypeAttr(&ta), S_OK);
    EXPECT_EQ(ta->typekind, TKIND_DISPATCH);
    // The get and the put of Caption count separately, and Width is not here but in cVars.
    EXPECT_EQ(ta->cFuncs, 10);
    EXPECT_EQ(ta->cVars, 1);
    shape->ReleaseTypeAttr(ta);

    // Items: vararg, a SAFEARRAY of VARIANT last
    FUNCDESC* fd = nullptr;
    // GetFuncDesc goes by position: 1 is Items, whose member id is 3.
    ASSERT_EQ(shape->GetFuncDesc(1, &fd), S_OK);
    EXPECT_EQ(fd->memid, 3);
    EXPECT_EQ(fd->cParams, 3);
    EXPECT_EQ(fd->cParamsOpt, -1);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.vt, VT_SAFEARRAY);
    EXPECT_EQ(fd->lprgelemdescParam[2].tdesc.lptdesc->vt, VT_VARIANT);
    shape->ReleaseFuncDesc(fd);

    // Colour returns the enum of the same library through its HREFTYPE
    ASSERT_EQ(shape->GetFuncDesc(3, &fd), S_OK);
    ASSERT_EQ(fd->elemdescFunc.tdesc.vt, VT_USERDEFINED);
    ITypeInfo* colors = nullptr;
    // An HREFTYPE means something only to the type it was read from, so shape has to resolve it,
    // and it is read before the descriptor is released.
    ASSERT_EQ(shape->GetRefTypeInfo(fd->elemdescFunc.tdesc.hreftype, &colors), S_OK);
    BSTR cname = nullptr;
    colors->GetDocumentation(MEMBERID_NIL, &cname, nullptr, nullptr, nullptr);
    EXPECT_EQ(narrow(cname), "Colors");
    SysFreeString(cname);
    auto* two = static_cast<ITypeInfo2*>(nullptr);
    ASSERT_EQ(shape->QueryInterface(IID_ITypeInfo2, reinterpret_cast<void**>(&two)), S_OK);
    VARIANT mark;
    ASSERT_EQ(two->GetFuncCustData(3, PROPGET_MARK, &mark), S_OK);
    EXPECT_EQ(mark.vt, VT_I4);
    // Custom data that was never set is no error: the call succeeds and leaves the variant empty.
    // Function 0, Move, has none.
    ASSERT_EQ(two->GetFuncCustData(0, PROPGET_MARK, &mark), S_OK);
    EXPECT_EQ(mark.vt, VT_EMPTY);
    two->Release();
    shape->ReleaseFuncDesc(fd);

    // enum constants keep their declared types
    VARDESC* vd = nullptr;
    ASSERT_EQ(colors->GetVarDesc(1, &vd), S_OK);
    EXPECT_EQ(vd->varkind, VAR_CONST);
    EXPECT_EQ(vd->lpvarValue->vt, VT_UI2);
    // 65535 needs all 16 bits, so a constant that came back as a signed 16-bit value would show as
    // -1.
    EXPECT_EQ(vd->lpvarValue->uiVal, 65535);
    colors->ReleaseVarDesc(vd);
    colors->Release();

    BSTR names[4] = {};
    uint32_t n = 0;
    // The 2 is a member id, not a position: Move sits at position 0. Its own name comes first,
    // then the two parameters.
    ASSERT_EQ(shape->GetNames(2, names, 4, &n), S_OK);
    ASSERT_EQ(n, 3u);
    EXPECT_EQ(narrow(names[0]) + narrow(names[1]) + narrow(names[2]), "Movexy");
    for (uint32_t i = 0; i < n; i++) SysFreeString(names[i]);
    uint32_t help = 0;
    BSTR fdoc = nullptr;
    // Also by member id, although the text was stored under position 0.
    shape->GetDocumentation(2, nullptr, &fdoc, &help, nullptr);
    EXPECT_EQ(narrow(fdoc), "Moves the shape");
    EXPECT_EQ(help, 42u);
    SysFreeString(fdoc);
    // Capitals on purpose, as names are matched without regard to case. The first answer is the
    // member id, the second the parameter's position counted from 0, so Y gives 1.
    OLECHAR* ask[] = {const_cast<OLECHAR*>(u"MOVE"), const_cast<OLECHAR*>(u"Y")};
    MEMBERID ids[2];
    ASSERT_EQ(shape->GetIDsOfNames(ask, 2, ids), S_OK);
    EXPECT_EQ(ids[0], 2);
    EXPECT_EQ(ids[1], 1);

    // the coclass: its default interface and two sources
    ITypeInfo* coclass = type_of(lib, CLSID_SHAPE);
    int32_t flags = 0;
    // Implemented types keep the order in which they were added: 2 is the second event set, and 3
    // is past the end.
    ASSERT_EQ(coclass->GetImplTypeFlags(2, &flags), S_OK);
    EXPECT_EQ(flags, IMPLTYPEFLAG_FSOURCE);
    HREFTYPE r = 0;
    ASSERT_EQ(coclass->GetRefTypeOfImplType(2, &r), S_OK);
    ITypeInfo* more = nullptr;
    ASSERT_EQ(coclass->GetRefTypeInfo(r, &more), S_OK);
    ASSERT_EQ(more->GetTypeAttr(&ta), S_OK);
    EXPECT_TRUE(IsEqualGUID(ta->guid, IID_MORE));
    more->ReleaseTypeAttr(ta);
    more->Release();
    EXPECT_EQ(coclass->GetImplTypeFlags(3, &flags), TYPE_E_ELEMENTNOTFOUND);
    coclass->Release();
    shape->Release();

    // the file written again from what was read is the same file
    std::string first = file_bytes(narrow(s.file("shape.tlb").c_str()));
    ICreateTypeLib2* again = nullptr;
    ASSERT_EQ(lib->QueryInterface(IID_ICreateTypeLib2, reinterpret_cast<void**>(&again)), S_OK);
    ASSERT_EQ(again->SaveAllChanges(), S_OK);
    again->Release();
    EXPECT_EQ(file_bytes(narrow(s.file("shape.tlb").c_str())), first);
    lib->Release();
}

TEST(TypeLibFile, DamagedOrForeignFilesAreRefusedWhole) {
    scratch s;
    write_library(s.file("shape.tlb"));
    std::string path = narrow(s.file("shape.tlb").c_str());
    std::string good = file_bytes(path);
    std::string bad_version = good;
    // The magic takes six bytes, so this is the first byte of the version.
    bad_version[6] = 9;
    std::string bad_count = good;
    // the library's name length (after magic, version, guid, lcid, syskind, three u16s)
    bad_count[6 + 2 + 16 + 4 + 4 + 6 + 3] = char(0x7F);
    std::string bad_ref = good;
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"foreign", "MZ\x90\x00 this is a program, not a library"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"one byte short", good.substr(0, good.size() - 1)},
        {"trailing bytes", good + "x"},
        {"unknown version", bad_version},
        {"absurd length", bad_count},
    };
    for (const auto& c : cases) {
        put_bytes(path, c.bytes);
        // Starts as a value that is not null, so the check below shows that a refused load sets
        // the pointer to null itself.
        ITypeLib* lib = reinterpret_cast<ITypeLib*>(1);
        EXPECT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &lib), TYPE_E_CANTLOADLIBRARY) << c.what;
        EXPECT_EQ(lib, nullptr) << c.what;
    }
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadTypeLib(s.file("missing.tlb").c_str(), &lib), TYPE_E_CANTLOADLIBRARY);
}

TEST(TypeLibRegistry, RegisteredVersionsAndLocalesAreFound) {
    scratch s;
    write_library(s.file("v1.tlb"), 1, 0);
    // Same library identifier and major version, so the two registrations stand side by side and
    // differ only in the minor number.
    write_library(s.file("v12.tlb"), 1, 2);
    for (const char* f : {"v1.tlb", "v12.tlb"}) {
        ITypeLib* lib = nullptr;
        ASSERT_EQ(LoadTypeLib(s.file(f).c_str(), &lib), S_OK);
        ASSERT_EQ(RegisterTypeLib(lib, s.file(f).c_str(), nullptr), S_OK);
        lib->Release();
    }
    // The highest registered minor of the same major wins if it is at least the one asked for: 1.0
    // gives 1.2 though 1.0 is registered too, 1.3 is refused because 2 is less than 3, and 2.0 has
    // no major to match.
    const struct {
        uint16_t major, minor;
        HRESULT h;
        uint16_t got_minor;
    } cases[] = {{1, 0, S_OK, 2}, {1, 2, S_OK, 2}, {1, 1, S_OK, 2}, {1, 3, TYPE_E_LIBNOTREGISTERED, 0},
                 {2, 0, TYPE_E_LIBNOTREGISTERED, 0}};
    for (const auto& c : cases) {
        ITypeLib* lib = nullptr;
        // The libraries were written with locale 0, so asking for 0x409 succeeds only by falling
        // back to the neutral one.
        EXPECT_EQ(LoadRegTypeLib(LIBID, c.major, c.minor, 0x409, &lib), c.h) << c.major << "." << c.minor;
        if (!lib) continue;
        TLIBATTR* a = nullptr;
        lib->GetLibAttr(&a);
        EXPECT_EQ(a->wMinorVerNum, c.got_minor);
        lib->ReleaseTLibAttr(a);
        lib->Release();
    }
    // the dispatch interface names its library
    HKEY k = 0;
    // The braces hold IID_SHAPE written out as text.
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u"Interface\\{A1B2C3D0-0000-4000-8000-000000000002}\\TypeLib", 0,
                            KEY_READ, &k),
              ERROR_SUCCESS);
    RegCloseKey(k);
    // Only 1.2 goes and 1.0 stays registered, but a lower minor cannot serve a request for 1.1, so
    // the load below fails.
    EXPECT_EQ(UnRegisterTypeLib(LIBID, 1, 2, 0, SYS_WIN64), S_OK);
    ITypeLib* lib = nullptr;
    EXPECT_EQ(LoadRegTypeLib(LIBID, 1, 1, 0, &lib), TYPE_E_LIBNOTREGISTERED);
}

TEST(TypeLibRegistry, TypesOfAnotherLibraryResolveThroughItsRegistration) {
    scratch s;
    write_library(s.file("shape.tlb"));
    ITypeLib* shapes = nullptr;
    ASSERT_EQ(LoadTypeLib(s.file("shape.tlb").c_str(), &shapes), S_OK);
    ASSERT_EQ(RegisterTypeLib(shapes, s.file("shape.tlb").c_str(), nullptr), S_OK);

    ICreateTypeLib2* user = nullptr;
    ASSERT_EQ(CreateTypeLib2(SYS_WIN64, s.file("user.tlb").c_str(), &user), S_OK);
    // Outside the range the fixture uses, so the second library and its type cannot be mistaken
    // for the first.
    user->SetGuid(fixture_guid(0x20));
    ICreateTypeInfo* t = nullptr;
    ASSERT_EQ(user->CreateTypeInfo(u"IUser", TKIND_DISPATCH, &t), S_OK);
    t->SetGuid(fixture_guid(0x21));
    ITypeInfo* colors = type_of(shapes, GUID_COLORS);
    HREFTYPE r = 0;
    // The type belongs to another library, so what user.tlb stores has to name that library as
    // well as the type.
    ASSERT_EQ(t->AddRefTypeInfo(colors, &r), S_OK);
    colors->Release();
    add_func(t, 0, 1, INVOKE_FUNC, {VT_USERDEFINED, 0, VT_EMPTY, r}, {}, {u"Paint"});
    t->Release();
    ASSERT_EQ(user->SaveAllChanges(), S_OK);
    user->Release();
    // Neither library is held by the test from here on, so resolving the reference below has to go
    // through the registration.
    shapes->Release();

    ITypeLib* lib = nullptr;
    ASSERT_EQ(LoadTypeLib(s.file("user.tlb").c_str(), &lib), S_OK);
    ITypeInfo* iu = type_of(lib, fixture_guid(0x21));
    FUNCDESC* fd = nullptr;
    ASSERT_EQ(iu->GetFuncDesc(0, &fd), S_OK);
    ITypeInfo* got = nullptr;
    ASSERT_EQ(iu->GetRefTypeInfo(fd->elemdescFunc.tdesc.hreftype, &got), S_OK);
    ITypeLib* home = nullptr;
    // The type alone could be a copy; the GUID of the library containing it shows that the
    // registered one was loaded.
    got->GetContainingTypeLib(&home, nullptr);
    TLIBATTR* a = nullptr;
    home->GetLibAttr(&a);
    EXPECT_TRUE(IsEqualGUID(a->guid, LIBID));
    home->ReleaseTLibAttr(a);
    home->Release();
    got->Release();
    iu->ReleaseFuncDesc(fd);
    iu->Release();
    lib->Release();
}

TEST(TypeLibRegistry, OleAutomationLibraryIsBuiltIn) {
    scratch s;
    ITypeLib* lib = nullptr;
    // The registry folder is new and nothing was registered in it, so this library can come only
    // from the layer itself.
    ASSERT_EQ(LoadRegTypeLib(LIBID_STDOLE, 2, 0, 0, &lib), S_OK);
    BSTR doc = nullptr;
    lib->GetDocumentation(-1, nullptr, &doc, nullptr, nullptr);
    EXPECT_EQ(narrow(doc), "OLE Automation");
    SysFreeString(doc);
    ITypeInfo* t = nullptr;
    EXPECT_EQ(lib->GetTypeInfoOfGuid(IID_IEnumVARIANT, &t), S_OK);
    // The EXPECT above lets the test go on after a failure, so t may still be null.
    if (t) t->Release();
    lib->Release();
    // The built-in library follows the same rule on major versions: a request for 3 is not met by
    // 2.
    EXPECT_EQ(LoadRegTypeLib(LIBID_STDOLE, 3, 0, 0, &lib), TYPE_E_LIBNOTREGISTERED);
}

}  // namespace typelib_layer_test
