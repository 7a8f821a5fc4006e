// Type descriptions of the parameters and results of exported members, the
// standard OLE types among them described by the OLE Automation library's own.
#include "ole_standard_types.h"
#include "vt_names.h"

namespace {

constexpr uint32_t BY_REFERENCE = 0x4000, TOP_BITS = 0xF000, BASE_BITS = 0xFFF;
constexpr VARTYPE USER_DEFINED = 29, SAFE_ARRAY = 27;

constexpr GUID stdole(uint32_t a, uint16_t b, uint8_t c) {
    return GUID{a, b, 0x101A, {0x8B, c, 0, 0xAA, 0, 0x30, 0x0C, 0xAB}};
}

const ole_standard_type standard[] = {
    {u"OLE_COLOR", VT_COLOR, stdole(0x66504301, 0xBE0F, 0xBB)},
    {u"OLE_HANDLE", VT_HANDLE, stdole(0x66504313, 0xBE0F, 0xBB)},
    {u"OLE_XPOS_PIXELS", VT_COORD, stdole(0x66504306, 0xBE0F, 0xBB)},
    {u"OLE_YPOS_PIXELS", VT_COORD, stdole(0x66504307, 0xBE0F, 0xBB)},
    {u"IPictureDisp", VT_PICTURE, stdole(0x7BF80981, 0xBF32, 0xBB)},
    {u"IFontDisp", VT_FONT, stdole(0xBEF6E003, 0xA874, 0xBA)},
};

// The type's reference in ti, the OLE Automation library imported for it.
bool imported(ICreateTypeInfo* ti, const GUID& id, HREFTYPE* ref) {
    if (!ti) return false;
    ITypeLib* lib = nullptr;
    ITypeInfo* t = nullptr;
    HRESULT h = LoadRegTypeLib(LIBID_STDOLE, 2, 0, 0, &lib);
    if (SUCCEEDED(h)) h = lib->GetTypeInfoOfGuid(id, &t);
    if (SUCCEEDED(h)) h = ti->AddRefTypeInfo(t, ref);
    if (t) t->Release();
    if (lib) lib->Release();
    return SUCCEEDED(h);
}

}  // namespace

const ole_standard_type* ole_standard_type_of(uint32_t code) {
    for (const ole_standard_type& e : standard)
        if (e.code == code) return &e;
    return nullptr;
}

void ole_type_describe(uint64_t type, TYPEDESC* out, TYPEDESC inner[2], ICreateTypeInfo* ti) {
    uint32_t t = uint32_t(type & 0xFFFF), base = t & BASE_BITS;
    TYPEDESC* at = out;
    int used = 0;
    if (t & BY_REFERENCE) {
        at->vt = VT_PTR;
        at->lptdesc = &inner[used];
        at = &inner[used++];
    }
    // VT_SAFEARRAY alone names no element type: its elements are VARIANTs
    bool bare_array = base == SAFE_ARRAY && !((t & TOP_BITS) & ~BY_REFERENCE);
    if (((t & TOP_BITS) & ~BY_REFERENCE) || bare_array) {
        at->vt = SAFE_ARRAY;
        at->lptdesc = &inner[used];
        at = &inner[used++];
        if (bare_array) {
            at->vt = VT_VARIANT;
            return;
        }
    }
    HREFTYPE ref = 0;
    if (const ole_standard_type* e = ole_standard_type_of(base); e && imported(ti, e->id, &ref)) {
        at->vt = USER_DEFINED;
        at->hreftype = ref;
        return;
    }
    at->vt = VARTYPE(base >= 0x100 ? vt_real_of_pseudo(base) : base);
}
