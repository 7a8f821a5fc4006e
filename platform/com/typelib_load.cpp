// Finding type libraries: loading a file, the registry's TypeLib keys,
// registering and unregistering a library, and the built-in OLE Automation
// library, which no file holds here.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "../registry/registry_walk.h"
#include "bound.h"
#include "typelib_model.h"
#include "utf8form.h"

const GUID LIBID_STDOLE = {0x00020430, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace {

// The loop has no step of its own because utf16_next moves i on. A surrogate pair, for example,
// advances i by two and gives four bytes, the most a scalar needs and the size of b.
std::string utf8(const std::u16string& s) {
    std::string out;
    for (uint64_t i = 0; i < s.size();) {
        char b[4];
        out.append(b, utf8_encode_scalar(utf16_next(s.data(), s.size(), &i), b));
    }
    return out;
}

// Widens byte by byte, so it is right for 7-bit text only; its one use here is the digits from
// hex.
std::u16string ascii(const char* s) {
    std::u16string out;
    for (; *s; s++) out += char16_t(*s);
    return out;
}

std::u16string guid_text(const GUID& g) {
    // A GUID in braces takes 38 characters and a terminator, so 40 is enough.
    OLECHAR t[40];
    StringFromGUID2(g, t, 40);
    return t;
}

bool value_text(HKEY root, const std::u16string& sub, std::u16string& out) { return registry_default_text(root, sub, out); }
std::vector<std::u16string> subkeys(const std::u16string& sub) { return registry_subkeys(HKEY_CLASSES_ROOT, sub); }

// "major.minor" with both parts hexadecimal, as the keys are written.
bool parse_version(const std::u16string& s, unsigned* major, unsigned* minor) {
    // "2.a" gives major 2 and minor 10. The outputs are written only on success.
    unsigned v[2] = {0, 0};
    int part = 0;
    bool digit = false;
    for (char16_t c : s) {
        // A dot counts once, and only after a digit. Clearing digit makes "2." fail at the end,
        // and a second dot falls through to the digit test and is refused.
        if (c == u'.' && part == 0 && digit) {
            part = 1, digit = false;
            continue;
        }
        int d = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        // Checked before multiplying: from 0xFFF one more digit gives at most 0xFFFF, so each part
        // stays within 16 bits. "10000" is refused at its fifth digit.
        if (d < 0 || v[part] > 0xFFF) return false;
        v[part] = v[part] * 16 + unsigned(d), digit = true;
    }
    if (part != 1 || !digit) return false;
    *major = v[0], *minor = v[1];
    return true;
}

// Lower case without padding, the form the version and locale keys are written in: 0x409 becomes
// "409".
std::u16string hex(unsigned v) {
    char t[16];
    snprintf(t, sizeof t, "%x", v);
    return ascii(t);
}

tl_type alias(const char16_t* name, const GUID& g, VARTYPE vt) {
    tl_type t;
    t.kind = TKIND_ALIAS;
    t.guid = g;
    t.name = name;
    // A single link is enough, since the aliases built here stand for basic types and need no
    // href.
    t.alias.vts = {vt};
    return t;
}
tl_type dispinterface(const char16_t* name, const GUID& g) {
    tl_type t;
    t.kind = TKIND_DISPATCH;
    t.guid = g;
    t.name = name;
    t.flags = TYPEFLAG_FDISPATCHABLE;
    return t;
}

}  // namespace

// Builds a fresh model on each call, so the caller may move from it. A plain href is an index into
// types, so adding new entries at the end keeps the existing positions.
tl_library tl_stdole_model() {
    tl_library m;
    m.libid = LIBID_STDOLE;
    m.major = 2, m.minor = 0;
    m.name = u"stdole";
    m.doc = u"OLE Automation";
    // The OLE interface ids used here differ only in their first field: 0x00020400 gives
    // {00020400-0000-0000-C000-000000000046}.
    auto g = [](uint32_t d1) { return GUID{d1, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; };
    m.types.push_back(alias(u"OLE_COLOR", GUID{0x66504301, 0xBE0F, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}, VT_UI4));
    m.types.push_back(alias(u"OLE_XPOS_PIXELS", GUID{0x66504306, 0xBE0F, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}, VT_I4));
    m.types.push_back(alias(u"OLE_YPOS_PIXELS", GUID{0x66504307, 0xBE0F, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}, VT_I4));
    m.types.push_back(alias(u"OLE_HANDLE", GUID{0x66504313, 0xBE0F, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}, VT_INT));
    m.types.push_back(dispinterface(u"IFontDisp", GUID{0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}));
    m.types.push_back(dispinterface(u"IPictureDisp", GUID{0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}}));
    tl_type en = dispinterface(u"IEnumVARIANT", g(0x00020404));
    // The helper marks every type as a dispatch interface, so the kind is replaced before the type
    // is added.
    en.kind = TKIND_INTERFACE;
    m.types.push_back(std::move(en));
    // the interfaces every dispatch interface builds on
    for (auto [name, d1] : {std::pair{u"IUnknown", 0u}, std::pair{u"IDispatch", 0x00020400u}}) {
        tl_type base = dispinterface(name, g(d1));
        base.kind = TKIND_INTERFACE;
        m.types.push_back(std::move(base));
    }
    return m;
}

namespace {

// The type-library item of a bound library's payload.
bool bound_type_library(const std::string& path, std::string& out) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bound_item_place p;
    // The size must be known before the search, and p is filled in only if the search succeeds;
    // the && keeps that order.
    bool found = fstat(fd, &st) == 0 && bound_item_find(fd, uint64_t(st.st_size), BOUND_TYPE_LIBRARY, &p);
    if (found) {
        out.assign(p.length, '\0');
        // A short read counts as not found. out may have been resized by then, so callers must use
        // it only when the result is true.
        found = pread(fd, out.data(), p.length, off_t(p.offset)) == ssize_t(p.length);
    }
    close(fd);
    return found;
}

}  // namespace

HRESULT LoadTypeLib(const OLECHAR* path, ITypeLib** out) {
    if (!out || !path) return E_INVALIDARG;
    *out = nullptr;
    std::ifstream f(utf8(path), std::ios::binary);
    if (!f) return TYPE_E_CANTLOADLIBRARY;
    std::ostringstream all;
    all << f.rdbuf();
    // Read whole, because the format is checked to its last byte and trailing data makes the
    // reader refuse it.
    std::string bytes = all.str();
    // a bound library carries its type library, as a library file its resource
    if (std::string inner; bound_type_library(utf8(path), inner)) bytes = std::move(inner);
    tl_library m;
    // A bound library's item has replaced the outer bytes by now, so if the item is malformed the
    // load fails; the outer file is not tried instead.
    if (!tl_file_read(bytes, m)) return TYPE_E_CANTLOADLIBRARY;
    *out = tl_library_object(std::move(m), path);
    return S_OK;
}

HRESULT LoadRegTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID lcid, ITypeLib** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    std::u16string base = u"TypeLib\\" + guid_text(libid);
    // the highest minor of the major asked, at least the minor asked
    std::u16string version;
    // Minor 0 is a valid match, so found, not best, records whether anything matched.
    unsigned best = 0;
    bool found = false;
    for (const auto& v : subkeys(base)) {
        unsigned a, b;
        // Subkeys that are not versions are passed over. Parts compare as numbers: asked for 1.2
        // with 1.9 and 1.10 present, the loop takes 1.10, whose minor is 16.
        if (!parse_version(v, &a, &b) || a != major || b < minor) continue;
        // Keeps the key's own spelling, so the path built below matches even if the key was
        // written with capitals or leading zeros.
        if (!found || b > best) best = b, version = v, found = true;
    }
    if (!found) {
        // Reached only when no registered version fits, so a registered library takes precedence
        // over the built-in one. The path is empty because no file stands behind it.
        if (IsEqualGUID(libid, LIBID_STDOLE) && major == 2) {
            *out = tl_library_object(tl_stdole_model(), u"");
            return S_OK;
        }
        return TYPE_E_LIBNOTREGISTERED;
    }
    std::u16string at = base + u"\\" + version + u"\\";
    std::u16string path;
    // The first value found wins: the asked locale before the neutral 0, and win64 before win32
    // within each. Locale 0x409 is looked up as "409\win64" first.
    if (!value_text(HKEY_CLASSES_ROOT, at + hex(lcid) + u"\\win64", path) &&
        !value_text(HKEY_CLASSES_ROOT, at + hex(lcid) + u"\\win32", path) &&
        !value_text(HKEY_CLASSES_ROOT, at + u"0\\win64", path) && !value_text(HKEY_CLASSES_ROOT, at + u"0\\win32", path)) {
        bool any = false;
        // The version key also holds FLAGS and HELPDIR; as RegisterTypeLib writes them they have
        // no win32 subkey, so they drop out here.
        for (const auto& l : subkeys(base + u"\\" + version))
            if (value_text(HKEY_CLASSES_ROOT, at + l + u"\\win32", path)) {
                any = true;
                break;
            }
        if (!any) return TYPE_E_LIBNOTREGISTERED;
    }
    // Failures pass through: a registered library whose file is gone gives TYPE_E_CANTLOADLIBRARY,
    // not TYPE_E_LIBNOTREGISTERED.
    return LoadTypeLib(path.c_str(), out);
}

// Stops at the first key that can't be written and reports it; keys written before that stay.
HRESULT RegisterTypeLib(ITypeLib* lib, const OLECHAR* path, const OLECHAR* help_dir) {
    if (!lib || !path) return E_INVALIDARG;
    TLIBATTR* a = nullptr;
    HRESULT h = lib->GetLibAttr(&a);
    if (FAILED(h)) return h;
    BSTR doc = nullptr, name = nullptr;
    // The result is not checked: both strings start null, and the description below then falls
    // back from doc to name to empty text.
    lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr);
    std::u16string libtext = guid_text(a->guid);
    std::u16string key = u"TypeLib\\" + libtext + u"\\" + hex(a->wMajorVerNum) + u"." + hex(a->wMinorVerNum);
    std::u16string version = hex(a->wMajorVerNum) + u"." + hex(a->wMinorVerNum);
    std::u16string description = doc && *doc ? doc : name ? name : u"";
    LCID lcid = a->lcid;
    // Everything needed from the attributes has been copied by now; a must not be used after this.
    lib->ReleaseTLibAttr(a);
    SysFreeString(doc), SysFreeString(name);

    // Writes a key's default value, creating the key and any missing parents. The byte count
    // includes the terminator: "0" is stored as 4 bytes.
    auto set = [](const std::u16string& sub, const std::u16string& value) {
        HKEY k = 0;
        LONG r = RegCreateKeyExW(HKEY_CLASSES_ROOT, sub.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &k, nullptr);
        if (r != ERROR_SUCCESS) return false;
        r = RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()),
                           DWORD((value.size() + 1) * 2));
        RegCloseKey(k);
        return r == ERROR_SUCCESS;
    };
    // The chain ends at the first failure, and ok then also keeps the loop below from starting.
    bool ok = set(key, description) && set(key + u"\\" + hex(lcid) + u"\\win32", path) &&
              set(key + u"\\FLAGS", u"0") && set(key + u"\\HELPDIR", help_dir ? help_dir : u"");
    // the dispatch interfaces name their library, so a type's library can be found
    for (uint32_t i = 0; ok && i < lib->GetTypeInfoCount(); i++) {
        TYPEKIND k;
        // Other kinds, and types that can't be read, are skipped without failing the registration.
        if (FAILED(lib->GetTypeInfoType(i, &k)) || (k != TKIND_DISPATCH && k != TKIND_INTERFACE)) continue;
        ITypeInfo* t = nullptr;
        if (FAILED(lib->GetTypeInfo(i, &t))) continue;
        TYPEATTR* ta = nullptr;
        BSTR tname = nullptr;
        if (SUCCEEDED(t->GetTypeAttr(&ta))) {
            t->GetDocumentation(MEMBERID_NIL, &tname, nullptr, nullptr, nullptr);
            std::u16string ik = u"Interface\\" + guid_text(ta->guid);
            // A failure here ends the loop only at its next test, so the releases below still run
            // for this type.
            ok = set(ik, tname ? tname : u"") && set(ik + u"\\TypeLib", libtext);
            if (ok) {
                HKEY k2 = 0;
                // The key is opened again because set writes only the default value, and the
                // version goes into a named value beside it.
                if (RegOpenKeyExW(HKEY_CLASSES_ROOT, (ik + u"\\TypeLib").c_str(), 0, KEY_WRITE, &k2) == ERROR_SUCCESS) {
                    RegSetValueExW(k2, u"Version", 0, REG_SZ, reinterpret_cast<const uint8_t*>(version.c_str()),
                                   DWORD((version.size() + 1) * 2));
                    RegCloseKey(k2);
                }
            }
            // The attributes go back while t is still held; SysFreeString below accepts the null
            // left when no name was fetched.
            t->ReleaseTypeAttr(ta);
        }
        SysFreeString(tname);
        t->Release();
    }
    return ok ? S_OK : hr(0x8002801C);   // TYPE_E_REGISTRYACCESS
}

HRESULT UnRegisterTypeLib(const GUID& libid, uint16_t major, uint16_t minor, LCID, SYSKIND) {
    std::u16string base = u"TypeLib\\" + guid_text(libid);
    std::u16string key = base + u"\\" + hex(major) + u"." + hex(minor);
    // Only this first delete decides the result; a version that isn't registered ends here with
    // nothing else touched.
    if (RegDeleteTreeW(HKEY_CLASSES_ROOT, key.c_str()) != ERROR_SUCCESS) return TYPE_E_LIBNOTREGISTERED;
    RegDeleteKeyW(HKEY_CLASSES_ROOT, key.c_str());
    // The library's own key goes only with its last version: with 1.0 and 2.0 registered, removing
    // 1.0 leaves it in place for 2.0.
    if (subkeys(base).empty()) RegDeleteKeyW(HKEY_CLASSES_ROOT, base.c_str());
    return S_OK;
}
