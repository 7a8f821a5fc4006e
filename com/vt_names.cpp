// VARIANT type names both ways, the conversion report and interface names.
#include "vt_names.h"

#include <cstring>

#include "../platform/registry/registry.h"
#include "pocket.h"
#include "root.h"
#include "status.h"
#include "structural.h"

const vt_name_row vt_names[] = {
    {VT_EMPTY, u"VT_EMPTY", 0},         {VT_NULL, u"VT_NULL", 0},           {VT_BOOL, u"VT_BOOL", 1},
    {VT_BYTE, u"VT_BYTE", 1},           {VT_I1, u"VT_I1", 1},               {VT_UI1, u"VT_UI1", 1},
    {VT_UI2, u"VT_UI2", 1},             {VT_UI4, u"VT_UI4", 1},             {VT_I8, u"VT_I8", 0},
    {VT_UI8, u"VT_UI8", 0},             {VT_INT, u"VT_INT", 0},             {VT_UINT, u"VT_UINT", 0},
    {VT_I2, u"VT_I2", 1},               {VT_I4, u"VT_I4", 1},               {VT_R4, u"VT_R4", 1},
    {VT_R8, u"VT_R8", 1},               {VT_BSTR, u"VT_BSTR", 1},           {VT_LPSTR, u"VT_LPSTR", 0},
    {VT_LPWSTR, u"VT_LPWSTR", 0},       {VT_CY, u"VT_CY", 1},               {VT_DATE, u"VT_DATE", 1},
    {VT_ERROR, u"VT_ERROR", 0},         {VT_VARIANT, u"VT_VARIANT", 1},     {VT_UNKNOWN, u"VT_UNKNOWN", 0},
    {VT_DECIMAL, u"VT_DECIMAL", 1},     {VT_VOID, u"VT_VOID", 1},           {VT_HRESULT, u"VT_HRESULT", 0},
    {VT_PTR, u"VT_PNTR", 0},            {VT_SAFEARRAY, u"VT_SAFEARRAY", 0}, {VT_CARRAY, u"VT_CARRAY", 0},
    {VT_USERDEFINED, u"VT_USERDEFINED", 0}, {VT_FILETIME, u"VT_FILETIME", 0}, {VT_BLOB, u"VT_BLOB", 0},
    {VT_STREAM, u"VT_STREAM", 0},       {VT_STORAGE, u"VT_STORAGE", 0},
    {VT_STREAMED_OBJECT, u"VT_STREAMED_OBJECT", 0}, {VT_UNSUPPORTED, u"VT_UNSUPPORTED", 0},
    {VT_STORED_OBJECT, u"VT_STORED_OBJECT", 0}, {VT_BLOB_OBJECT, u"VT_BLOB_OBJECT", 0},
    {VT_CF, u"VT_CF", 0},               {VT_CLSID, u"VT_CLSID", 0},         {VT_DISPATCH, u"VT_DISPATCH", 1},
    {VT_COLOR, u"VT_COLOR", 1},         {VT_HANDLE, u"VT_HANDLE", 0},       {VT_COORD, u"VT_COORD", 0},
    {VT_PICTURE, u"VT_PICTURE", 0},     {VT_FONT, u"VT_FONT", 0},           {VT_STRUCTURE, u"VT_STRUCTURE", 0},
    {VT_COCLASS, u"VT_COCLASS", 0},     {VT_ISTR, u"VT_ISTR", 1},           {VT_BYREF, u"VT_PTR", 4},
    {VT_VECTOR, u"VT_VECTOR", 0},       {VT_ARRAY, u"VT_ARRAY", 2},         {0, u"to", 0},
    {0, u"of", 0},
};
const int vt_names_count = int(sizeof vt_names / sizeof vt_names[0]);

int32_t (*vt_library_type_hook)(int32_t, const char16_t*, uint32_t, bool, void**) = nullptr;

namespace {
char16_t full_name[160];
char16_t interface_name[257];

size_t length(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

void append(char16_t* out, size_t* at, size_t room, const char16_t* s) {
    for (; *s && *at + 1 < room; s++) out[(*at)++] = *s;
    out[*at] = 0;
}

char16_t lower(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; }
}  // namespace

const char16_t* vt_name(uint32_t code) {
    for (int i = 0; i < vt_names_count; i++)
        if (vt_names[i].code == code) return vt_names[i].name;
    return u"VT_UNSUPPORTED";
}

const char16_t* vt_full_name(uint32_t word) {
    size_t at = 0;
    full_name[0] = 0;
    static const struct {
        uint32_t flag;
        const char16_t* joiner;
    } modifiers[] = {{VT_BYREF, u" to "}, {VT_ARRAY, u" of "}, {VT_VECTOR, u" of "}};
    for (const auto& m : modifiers)
        if (word & m.flag) {
            append(full_name, &at, sizeof full_name / 2, vt_name(m.flag));
            append(full_name, &at, sizeof full_name / 2, m.joiner);
        }
    append(full_name, &at, sizeof full_name / 2, vt_name(word & 0xFFF));
    return full_name;
}

int32_t vt_code_of_name(const char16_t* word, uint32_t n) {
    for (int i = 0; i < vt_names_count; i++) {
        const char16_t* name = vt_names[i].name;
        uint32_t k = 0;
        while (k < n && name[k] && lower(name[k]) == lower(word[k])) k++;
        if (k == n && !name[k]) return int32_t(vt_names[i].code);
    }
    return -1;
}

int32_t vt_parse_type_text(int32_t object, const char16_t* text, void** type_info) {
    int32_t code = 0;
    for (size_t i = 0; text[i];) {
        while (text[i] == u' ') i++;
        size_t start = i;
        while (text[i] && text[i] != u' ') i++;
        if (i == start) break;
        int32_t c = vt_code_of_name(text + start, uint32_t(i - start));
        if (c >= 0) {
            code |= c;
            continue;
        }
        bool as_class = (code & 0xFFF) == VT_DISPATCH;
        if (!vt_library_type_hook ||
            !vt_library_type_hook(object, text + start, uint32_t(i - start), as_class, type_info))
            return -1;
        if (!as_class) code |= VT_USERDEFINED;
    }
    return code;
}

pocket* vt_names_vector(uint32_t mask) {
    uint64_t n = (mask & 2) ? 1 : 0;
    for (int i = 0; i < vt_names_count; i++) n += (vt_names[i].offer & mask) != 0;
    temps_node v;
    temps_push(&v, pocket_alloc(ET_NESTED, 1, n));
    memset(pocket_data(as_pocket(v.pocket)), 0, n * sizeof(word));
    uint64_t k = 0;
    if (mask & 2) static_cast<word*>(pocket_data(as_pocket(v.pocket)))[k++] = as_word(add_ref(shared_empty_char()));
    for (int i = 0; i < vt_names_count; i++)
        if (vt_names[i].offer & mask) {
            pocket* name = wide_string_array(vt_names[i].name);
            static_cast<word*>(pocket_data(as_pocket(v.pocket)))[k++] = as_word(name);
        }
    temps_pop(&v);
    return as_pocket(v.pocket);
}

uint32_t vt_real_of_pseudo(uint32_t code) {
    return code == VT_BYTE ? uint32_t(VT_UI1) : code == VT_ISTR ? uint32_t(VT_BSTR) : code;
}

void com_report_variant_type(const char* text, uint32_t word) {
    const char16_t* name = vt_full_name(word);
    char narrow[160];
    size_t k = 0;
    for (; name[k] && k + 1 < sizeof narrow; k++) narrow[k] = char(name[k]);
    narrow[k] = 0;
    status_printf2("%s%s", text, narrow);
}

const char16_t* interface_name_of_iid(const IID& iid) {
    char16_t braced[39], path[64];
    StringFromGUID2(iid, braced, 39);
    size_t at = 0;
    path[0] = 0;
    append(path, &at, 64, u"interface\\");
    append(path, &at, 64, braced);
    HKEY key = 0;
    interface_name[0] = 0;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, path, 0, KEY_READ, &key) == ERROR_SUCCESS) {
        DWORD type = 0, size = 128 * 2;
        char16_t value[129];
        if (RegQueryValueExW(key, u"", nullptr, &type, reinterpret_cast<uint8_t*>(value), &size) ==
                ERROR_SUCCESS &&
            type == REG_SZ && size >= 2) {
            value[size / 2] = 0;
            if (value[0]) memcpy(interface_name, value, (length(value) + 1) * 2);
        }
        RegCloseKey(key);
    }
    if (!interface_name[0]) memcpy(interface_name, braced, sizeof braced);
    return interface_name;
}
