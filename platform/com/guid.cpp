// GUIDs: their registry text form, random version-4 GUIDs, the interface
// identifiers the layer knows, and class identifiers by ProgID through the
// registry (HKCR\<ProgID>\CLSID, following CurVer).
#include <sys/random.h>

#include <cstdlib>
#include <cstring>

#include "../registry/registry.h"
#include "com_types.h"

// Converts GUIDs to and from text and finds classes by name in the registry. CLSIDFromString sends
// braced text to IIDFromString and other text to CLSIDFromProgID, whose registry value ends up in
// IIDFromString too. ProgIDFromCLSID goes the other way, building a key path from StringFromGUID2.
// Text, random bytes and struct meet in a 16-byte array in printed order, so the integer fields
// are shifted in and out rather than copied, whatever the host's byte order.
const GUID GUID_NULL = {0, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
const IID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IDispatch = {0x00020400, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IClassFactory = {0x00000001, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IEnumVARIANT = {0x00020404, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IBindCtx = {0x0000000E, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const IID IID_IMoniker = {0x0000000F, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

// Comparing raw memory works because the struct is exactly 16 bytes, with no padding.
bool IsEqualGUID(const GUID& a, const GUID& b) { return memcmp(&a, &b, sizeof(GUID)) == 0; }

int StringFromGUID2(const GUID& g, OLECHAR* out, int room) {
    if (!out || room < 39) return 0;
    static const char digits[] = "0123456789ABCDEF";
    uint8_t bytes[16];
    // High byte first: 0x00020400 becomes 00 02 04 00 and prints as 00020400.
    for (int i = 0; i < 4; i++) bytes[i] = uint8_t(g.Data1 >> (24 - 8 * i));
    bytes[4] = uint8_t(g.Data2 >> 8), bytes[5] = uint8_t(g.Data2);
    bytes[6] = uint8_t(g.Data3 >> 8), bytes[7] = uint8_t(g.Data3);
    memcpy(bytes + 8, g.Data4, 8);
    int k = 0;
    out[k++] = u'{';
    for (int i = 0; i < 16; i++) {
        // Dashes before bytes 4, 6, 8 and 10 give the 8-4-4-4-12 grouping of digits.
        if (i == 4 || i == 6 || i == 8 || i == 10) out[k++] = u'-';
        out[k++] = OLECHAR(digits[bytes[i] >> 4]);
        out[k++] = OLECHAR(digits[bytes[i] & 15]);
    }
    out[k++] = u'}';
    out[k++] = 0;
    return k;
}

HRESULT IIDFromString(const OLECHAR* text, IID* out) {
    if (!text || !out) return E_INVALIDARG;
    // {8-4-4-4-12}
    static const int dash_at[] = {9, 14, 19, 24};
    if (text[0] != u'{') return CO_E_CLASSSTRING;
    uint8_t bytes[16];
    int b = 0, half = 0, d = 0;
    // Positions 1 to 36 hold 32 digits and four dashes. A text that ends early fails on its 0,
    // which is neither, so nothing beyond the terminator is read. out is written only after the
    // whole text has passed.
    for (int i = 1; i < 37; i++) {
        OLECHAR c = text[i];
        if (d < 4 && i == dash_at[d]) {
            if (c != u'-') return CO_E_CLASSSTRING;
            d++;
            continue;
        }
        int v = c >= u'0' && c <= u'9' ? c - u'0' : c >= u'a' && c <= u'f' ? c - u'a' + 10
                : c >= u'A' && c <= u'F' ? c - u'A' + 10 : -1;
        if (v < 0) return CO_E_CLASSSTRING;
        // The first digit of a pair sets the whole byte, which clears the uninitialized array; the
        // second is ORed in. "4F" gives 0x40, then 0x4F.
        if (half == 0) bytes[b] = uint8_t(v << 4), half = 1;
        else bytes[b++] |= uint8_t(v), half = 0;
    }
    if (text[37] != u'}' || text[38] != 0) return CO_E_CLASSSTRING;
    out->Data1 = uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3];
    out->Data2 = uint16_t(bytes[4] << 8 | bytes[5]);
    out->Data3 = uint16_t(bytes[6] << 8 | bytes[7]);
    memcpy(out->Data4, bytes + 8, 8);
    return S_OK;
}

namespace {

// The default value of HKCR\<path> as text, into out (room characters).
bool default_value(const char16_t* path, char16_t* out, DWORD room) {
    HKEY key = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    DWORD type = 0, size = room * sizeof(char16_t);
    LONG r = RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<uint8_t*>(out), &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ)) return false;
    size /= sizeof(char16_t);
    // The stored value may lack a terminator, so one slot is kept for it: with room 512, at most
    // 511 units are accepted, counting any stored 0.
    if (size >= room) return false;
    out[size] = 0;
    return true;
}

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

bool joined(char16_t* out, size_t room, const char16_t* a, const char16_t* b) {
    size_t na = length(a), nb = length(b);
    if (na + nb + 1 > room) return false;
    memcpy(out, a, na * 2);
    memcpy(out + na, b, nb * 2);
    out[na + nb] = 0;
    return true;
}

}  // namespace

HRESULT CLSIDFromProgID(const OLECHAR* progid, CLSID* out) {
    if (!progid || !out) return E_INVALIDARG;
    constexpr size_t ROOM = 512;
    char16_t name[ROOM], path[ROOM], value[ROOM];
    if (length(progid) + 1 > ROOM) return CO_E_CLASSSTRING;
    memcpy(name, progid, (length(progid) + 1) * 2);
    // a version-independent ProgID names its current version; a short chain
    // of them is followed, never a loop
    for (int hop = 0; hop < 8; hop++) {
        if (!joined(path, ROOM, name, u"\\CLSID")) return CO_E_CLASSSTRING;
        // A readable CLSID value ends the search even if its text is malformed; the caller then
        // gets the parser's error and CurVer is not tried.
        if (default_value(path, value, ROOM)) return IIDFromString(value, out);
        if (!joined(path, ROOM, name, u"\\CurVer") || !default_value(path, value, ROOM)) break;
        // This fits because default_value terminated the text within the same ROOM.
        memcpy(name, value, (length(value) + 1) * 2);
    }
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const OLECHAR* text, CLSID* out) {
    if (!text || !out) return E_INVALIDARG;
    if (text[0] == u'{') return IIDFromString(text, out);
    return CLSIDFromProgID(text, out);
}

HRESULT ProgIDFromCLSID(const CLSID& clsid, OLECHAR** out) {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    char16_t path[64], value[512];
    memcpy(path, u"CLSID\\", 6 * 2);
    StringFromGUID2(clsid, path + 6, 39);
    // Starts on the terminator StringFromGUID2 left at index 44 and brings its own, so the path
    // takes 52 of the 64 characters.
    memcpy(path + 6 + 38, u"\\ProgID", 8 * 2);
    if (!default_value(path, value, 512)) return REGDB_E_CLASSNOTREG;
    size_t n = length(value) + 1;
    *out = static_cast<OLECHAR*>(CoTaskMemAlloc(n * 2));
    if (!*out) return E_OUTOFMEMORY;
    memcpy(*out, value, n * 2);
    return S_OK;
}

HRESULT UuidCreate(GUID* out) {
    if (!out) return E_INVALIDARG;
    uint8_t b[16];
    size_t got = 0;
    // getrandom may deliver fewer bytes than asked, so the rest is requested until all 16 are
    // there.
    while (got < sizeof b) {
        ssize_t r = getrandom(b + got, sizeof b - got, 0);
        if (r <= 0) return E_FAIL;
        got += size_t(r);
    }
    // 0xAB becomes 0x4B here, so the third text group starts with 4; the next line makes the
    // fourth start with 8, 9, A or B.
    b[6] = uint8_t((b[6] & 0x0F) | 0x40);   // version 4
    b[8] = uint8_t((b[8] & 0x3F) | 0x80);   // variant 10
    out->Data1 = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    out->Data2 = uint16_t(b[4] << 8 | b[5]);
    out->Data3 = uint16_t(b[6] << 8 | b[7]);
    memcpy(out->Data4, b + 8, 8);
    return S_OK;
}

// A request for zero bytes still gets a block, so null means only that memory ran out.
void* CoTaskMemAlloc(size_t bytes) { return malloc(bytes ? bytes : 1); }
void CoTaskMemFree(void* p) { free(p); }
