// The OLE font object: one description seen through IFont and IFontDisp
// with one count, and the GDI font it stands for, made when first asked.
#include "ole_font.h"

#include <atomic>
#include <cstring>
#include <new>

#include "../windows/winapi.h"

const IID IID_IFont = {0xBEF6E002, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IFontDisp = {0xBEF6E003, 0xA874, 0x101A, {0x8B, 0xBA, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

constexpr uint32_t FACE_UNITS = 255;
constexpr int64_t POINT_UNITS = 10000;   // CY units of a point
std::atomic<long> live{0};

struct font_names {
    const char16_t* name;
    DISPID id;
};
constexpr font_names names[] = {
    {u"Name", DISPID_FONT_NAME},     {u"Size", DISPID_FONT_SIZE},     {u"Bold", DISPID_FONT_BOLD},
    {u"Italic", DISPID_FONT_ITALIC}, {u"Underline", DISPID_FONT_UNDER}, {u"Strikethrough", DISPID_FONT_STRIKE},
    {u"Weight", DISPID_FONT_WEIGHT}, {u"Charset", DISPID_FONT_CHARSET},
};

bool same_name(const OLECHAR* a, const char16_t* b) {
    for (; *a && *b; a++, b++) {
        char16_t x = *a >= u'A' && *a <= u'Z' ? char16_t(*a + 32) : *a;
        char16_t y = *b >= u'A' && *b <= u'Z' ? char16_t(*b + 32) : *b;
        if (x != y) return false;
    }
    return !*a && !*b;
}

struct ole_font final : IFont, IDispatch {
    std::atomic<int32_t> refs{0};
    char16_t face[FACE_UNITS + 1] = {};
    CY size{};
    int16_t weight = FW_NORMAL, charset = DEFAULT_CHARSET;
    bool italic = false, underline = false, strike = false;
    HFONT made = 0;

    ole_font() { live++; }
    ~ole_font() {
        if (made) DeleteObject(made);
        live--;
    }
    // a property changed: the handle no longer stands for the font
    void changed() {
        if (made) DeleteObject(made);
        made = 0;
    }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IFont)) *out = static_cast<IFont*>(this);
        else if (IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IFontDisp)) *out = static_cast<IDispatch*>(this);
        else {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        refs++;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override {
        int32_t left = --refs;
        if (!left) delete this;
        return ULONG(left);
    }

    HRESULT get_Name(BSTR* out) override {
        if (!out) return E_POINTER;
        *out = SysAllocString(face);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT put_Name(BSTR name) override {
        if (!name) return E_POINTER;
        uint32_t k = 0;
        for (; name[k] && k < FACE_UNITS; k++) face[k] = name[k];
        face[k] = 0;
        changed();
        return S_OK;
    }
    HRESULT get_Size(CY* out) override {
        if (!out) return E_POINTER;
        *out = size;
        return S_OK;
    }
    HRESULT put_Size(CY s) override {
        if (s.int64 < 0) return E_INVALIDARG;
        size = s;
        changed();
        return S_OK;
    }
    HRESULT get_Bold(int32_t* out) override {
        if (!out) return E_POINTER;
        *out = weight > FW_NORMAL;
        return S_OK;
    }
    HRESULT put_Bold(int32_t bold) override {
        weight = int16_t(bold ? FW_BOLD : FW_NORMAL);
        changed();
        return S_OK;
    }
    HRESULT flag(int32_t* out, bool v) {
        if (!out) return E_POINTER;
        *out = v;
        return S_OK;
    }
    HRESULT set_flag(bool* at, int32_t v) {
        *at = v != 0;
        changed();
        return S_OK;
    }
    HRESULT get_Italic(int32_t* out) override { return flag(out, italic); }
    HRESULT put_Italic(int32_t v) override { return set_flag(&italic, v); }
    HRESULT get_Underline(int32_t* out) override { return flag(out, underline); }
    HRESULT put_Underline(int32_t v) override { return set_flag(&underline, v); }
    HRESULT get_Strikethrough(int32_t* out) override { return flag(out, strike); }
    HRESULT put_Strikethrough(int32_t v) override { return set_flag(&strike, v); }
    HRESULT get_Weight(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = weight;
        return S_OK;
    }
    HRESULT put_Weight(int16_t w) override {
        weight = w;
        changed();
        return S_OK;
    }
    HRESULT get_Charset(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = charset;
        return S_OK;
    }
    HRESULT put_Charset(int16_t c) override {
        charset = c;
        changed();
        return S_OK;
    }
    HRESULT get_hFont(HFONT* out) override {
        if (!out) return E_POINTER;
        if (!made) {
            // the size in points becomes a height in the screen's pixels
            HDC screen = GetDC(0);
            int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 0;
            if (screen) ReleaseDC(0, screen);
            if (dpi <= 0) dpi = 96;
            LOGFONTW lf;
            memset(&lf, 0, sizeof lf);
            lf.lfHeight = -int((size.int64 * dpi + POINT_UNITS * 36) / (POINT_UNITS * 72));
            lf.lfWeight = weight;
            lf.lfItalic = italic;
            lf.lfUnderline = underline;
            lf.lfStrikeOut = strike;
            lf.lfCharSet = uint8_t(charset);
            for (int i = 0; i < LF_FACESIZE - 1 && face[i]; i++) lf.lfFaceName[i] = face[i];
            made = CreateFontIndirectW(&lf);
        }
        *out = made;
        return made ? S_OK : E_OUTOFMEMORY;
    }

    // IFontDisp: the same properties by DISPID
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** asked, uint32_t count, LCID, DISPID* ids) override {
        if (!asked || !ids) return E_POINTER;
        HRESULT h = S_OK;
        for (uint32_t i = 0; i < count; i++) {
            ids[i] = DISPID_UNKNOWN;
            for (const font_names& e : names)
                if (asked[i] && same_name(asked[i], e.name)) ids[i] = e.id;
            if (ids[i] == DISPID_UNKNOWN) h = DISP_E_UNKNOWNNAME;
        }
        return h;
    }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) return put(id, params);
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (!result) return E_POINTER;
        VariantInit(result);
        switch (id) {
            case DISPID_FONT_NAME:
                result->bstrVal = SysAllocString(face);
                if (!result->bstrVal) return E_OUTOFMEMORY;
                result->vt = VT_BSTR;
                return S_OK;
            case DISPID_FONT_SIZE: result->vt = VT_CY; result->cyVal = size; return S_OK;
            case DISPID_FONT_BOLD: return boolean(result, weight > FW_NORMAL);
            case DISPID_FONT_ITALIC: return boolean(result, italic);
            case DISPID_FONT_UNDER: return boolean(result, underline);
            case DISPID_FONT_STRIKE: return boolean(result, strike);
            case DISPID_FONT_WEIGHT: result->vt = VT_I2; result->iVal = weight; return S_OK;
            case DISPID_FONT_CHARSET: result->vt = VT_I2; result->iVal = charset; return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
    static HRESULT boolean(VARIANT* v, bool b) {
        v->vt = VT_BOOL;
        v->boolVal = b ? VARIANT_TRUE : VARIANT_FALSE;
        return S_OK;
    }
    HRESULT put(DISPID id, DISPPARAMS* params) {
        if (!params || params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
        VARIANT v;
        VariantInit(&v);
        VARTYPE want = id == DISPID_FONT_NAME ? VT_BSTR : id == DISPID_FONT_SIZE ? VT_CY : VT_I4;
        if (id < DISPID_FONT_NAME || id > DISPID_FONT_CHARSET || id == 1) return DISP_E_MEMBERNOTFOUND;
        if (FAILED(VariantChangeType(&v, &params->rgvarg[0], 0, want))) return DISP_E_TYPEMISMATCH;
        int32_t x = want == VT_I4 ? v.lVal : 0;
        HRESULT h;
        switch (id) {
            case DISPID_FONT_NAME: h = put_Name(v.bstrVal); break;
            case DISPID_FONT_SIZE: h = put_Size(v.cyVal); break;
            case DISPID_FONT_BOLD: h = put_Bold(x); break;
            case DISPID_FONT_ITALIC: h = put_Italic(x); break;
            case DISPID_FONT_UNDER: h = put_Underline(x); break;
            case DISPID_FONT_STRIKE: h = put_Strikethrough(x); break;
            case DISPID_FONT_WEIGHT: h = put_Weight(int16_t(x)); break;
            default: h = put_Charset(int16_t(x)); break;
        }
        VariantClear(&v);
        return h;
    }
};

}  // namespace

HRESULT OleCreateFontIndirect(const FONTDESC* desc, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc) return E_POINTER;
    auto* f = new (std::nothrow) ole_font;
    if (!f) return E_OUTOFMEMORY;
    uint32_t k = 0;
    for (; desc->lpstrName && desc->lpstrName[k] && k < FACE_UNITS; k++) f->face[k] = desc->lpstrName[k];
    f->face[k] = 0;
    f->size = desc->cySize;
    f->weight = desc->sWeight;
    f->charset = desc->sCharset;
    f->italic = desc->fItalic != 0;
    f->underline = desc->fUnderline != 0;
    f->strike = desc->fStrikethrough != 0;
    f->AddRef();
    HRESULT h = f->QueryInterface(iid, out);
    f->Release();
    return h;
}

long ole_font_live_count() { return live; }
