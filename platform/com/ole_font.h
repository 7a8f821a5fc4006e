// OLE font objects: a font description behind IFont and its automation
// face IFontDisp, with the GDI font it stands for made on first need.
#pragma once
#include "com_types.h"
#include "../gdi/gdi.h"

// The OLE record a font object is made from (40 bytes).
struct FONTDESC {
    uint32_t cbSizeofstruct;
    OLECHAR* lpstrName;
    CY cySize;   // points times 10000
    int16_t sWeight;
    int16_t sCharset;
    int32_t fItalic, fUnderline, fStrikethrough;
};
static_assert(sizeof(FONTDESC) == 40);

extern const IID IID_IFont, IID_IFontDisp;

// The properties in the interface's own order. Bold is a weight above normal.
struct IFont : IUnknown {
    virtual HRESULT get_Name(BSTR* out) = 0;
    virtual HRESULT put_Name(BSTR name) = 0;
    virtual HRESULT get_Size(CY* out) = 0;
    virtual HRESULT put_Size(CY size) = 0;
    virtual HRESULT get_Bold(int32_t* out) = 0;
    virtual HRESULT put_Bold(int32_t bold) = 0;
    virtual HRESULT get_Italic(int32_t* out) = 0;
    virtual HRESULT put_Italic(int32_t italic) = 0;
    virtual HRESULT get_Underline(int32_t* out) = 0;
    virtual HRESULT put_Underline(int32_t underline) = 0;
    virtual HRESULT get_Strikethrough(int32_t* out) = 0;
    virtual HRESULT put_Strikethrough(int32_t strike) = 0;
    virtual HRESULT get_Weight(int16_t* out) = 0;
    virtual HRESULT put_Weight(int16_t weight) = 0;
    virtual HRESULT get_Charset(int16_t* out) = 0;
    virtual HRESULT put_Charset(int16_t charset) = 0;
    // The font object keeps the handle: it goes with the object, or when a
    // property changes.
    virtual HRESULT get_hFont(HFONT* out) = 0;
};

// IFontDisp's properties by DISPID.
constexpr DISPID DISPID_FONT_NAME = 0, DISPID_FONT_SIZE = 2, DISPID_FONT_BOLD = 3, DISPID_FONT_ITALIC = 4,
                 DISPID_FONT_UNDER = 5, DISPID_FONT_STRIKE = 6, DISPID_FONT_WEIGHT = 7, DISPID_FONT_CHARSET = 8;

// A new font object answering the interface asked for with one reference;
// E_POINTER without a description. The face is cut to 255 units.
HRESULT OleCreateFontIndirect(const FONTDESC* desc, const IID& iid, void** out);
// Tests: font objects made and not yet gone.
long ole_font_live_count();
