// The layer's OLE font and picture objects: one count behind both faces,
// their properties, and the GDI font or handle they stand for.
#include <gtest/gtest.h>

#include <string>

#include "../../platform/com/ole_font.h"
#include "../../platform/com/ole_picture.h"

namespace com_ole_font_test {

namespace {

// Drives the OLE font and picture objects through their interfaces and checks the GDI objects
// behind them. Fonts are made here from a FONTDESC, with the size in ten-thousandths of a point;
// get and put then reach their properties through Invoke, as an automation client would. The tests
// compare the live counts with the values read at their start, which shows when an object is
// really gone. GetObjectW tells what a GDI handle stands for, or returns 0 once the handle has
// been deleted.
IFont* make(const char16_t* face, int64_t cy, int16_t weight, bool italic) {
    FONTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.lpstrName = const_cast<OLECHAR*>(face);
    d.cySize.int64 = cy;
    d.sWeight = weight;
    d.sCharset = 1;
    d.fItalic = italic;
    void* out = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(&d, IID_IFont, &out), S_OK);
    return static_cast<IFont*>(out);
}

// v is initialised, not cleared, so a caller must first clear a string left there by an earlier
// get.
HRESULT get(IDispatch* d, DISPID id, VARIANT* v) {
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    VariantInit(v);
    return d->Invoke(id, GUID_NULL, 2048, DISPATCH_PROPERTYGET, &none, v, nullptr, nullptr);
}

// A property put passes its new value as a named argument with the id DISPID_PROPERTYPUT, hence
// one argument of which one is named. v is a plain copy of the struct, so a string in it remains
// the caller's to clear.
HRESULT put(IDispatch* d, DISPID id, VARIANT v) {
    DISPID named = DISPID_PROPERTYPUT;
    DISPPARAMS one{&v, &named, 1, 1};
    return d->Invoke(id, GUID_NULL, 2048, DISPATCH_PROPERTYPUT, &one, nullptr, nullptr, nullptr);
}

}  // namespace

TEST(OleFont, BothFacesShareOneCountAndTheObjectGoesWithTheLastRelease) {
    long before = ole_font_live_count();
    IFont* f = make(u"Tavrel Sans", 120000, 700, true);
    ASSERT_NE(f, nullptr);
    IDispatch* d = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IFontDisp, reinterpret_cast<void**>(&d)), S_OK);
    IUnknown* u1 = nullptr;
    IUnknown* u2 = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u1)), S_OK);
    ASSERT_EQ(d->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&u2)), S_OK);
    EXPECT_EQ(u1, u2);   // one identity whichever face is asked
    u1->Release();
    u2->Release();
    void* other = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
    f->Release();
    // d still holds the object although the face it was made with has been released.
    EXPECT_EQ(ole_font_live_count(), before + 1);
    EXPECT_EQ(d->Release(), 0u);
    EXPECT_EQ(ole_font_live_count(), before);
    void* none = nullptr;
    EXPECT_EQ(OleCreateFontIndirect(nullptr, IID_IFont, &none), E_POINTER);
    EXPECT_EQ(none, nullptr);
}

TEST(OleFont, PropertiesByDispatchMatchTheDescriptionAndPutsChangeTheFont) {
    IFont* f = make(u"Tavrel Sans", 120000, 700, true);
    IDispatch* d = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)), S_OK);
    VARIANT v;
    ASSERT_EQ(get(d, DISPID_FONT_NAME, &v), S_OK);
    ASSERT_EQ(v.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(v.bstrVal), u"Tavrel Sans");
    VariantClear(&v);
    struct row {
        DISPID id;
        VARTYPE vt;
        int64_t value;
    } rows[] = {{DISPID_FONT_SIZE, VT_CY, 120000}, {DISPID_FONT_BOLD, VT_BOOL, -1}, {DISPID_FONT_ITALIC, VT_BOOL, -1},
                {DISPID_FONT_UNDER, VT_BOOL, 0},   {DISPID_FONT_WEIGHT, VT_I2, 700}, {DISPID_FONT_CHARSET, VT_I2, 1}};
    for (const row& r : rows) {
        ASSERT_EQ(get(d, r.id, &v), S_OK) << r.id;
        EXPECT_EQ(v.vt, r.vt) << r.id;
        // Each type is read from its own member; a true VT_BOOL is -1, as the rows expect.
        int64_t got = r.vt == VT_CY ? v.cyVal.int64 : r.vt == VT_BOOL ? v.boolVal : v.iVal;
        EXPECT_EQ(got, r.value) << r.id;
    }
    EXPECT_EQ(get(d, 1, &v), DISP_E_MEMBERNOTFOUND);
    // names as automation clients give them, in any case
    OLECHAR name[] = u"strikeTHROUGH";
    OLECHAR bad[] = u"Colour";
    OLECHAR* names[] = {name, bad};
    DISPID ids[2];
    // One unknown name fails the call as a whole, yet the other name still gets its id and the
    // unknown one is marked.
    EXPECT_EQ(d->GetIDsOfNames(GUID_NULL, names, 2, 2048, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_FONT_STRIKE);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    // a put makes a new GDI font at the new size
    HFONT before = 0;
    ASSERT_EQ(f->get_hFont(&before), S_OK);
    LOGFONTW lf{};
    ASSERT_GT(GetObjectW(before, sizeof lf, &lf), 0);
    int small = lf.lfHeight;
    EXPECT_LT(small, 0);   // a character height, from points
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, 1);
    VARIANT size;
    VariantInit(&size);
    size.vt = VT_I4;
    // An integer is accepted for a currency property: 24 points become 240000.
    size.lVal = 24;
    ASSERT_EQ(put(d, DISPID_FONT_SIZE, size), S_OK);
    CY cy{};
    f->get_Size(&cy);
    EXPECT_EQ(cy.int64, 240000);
    HFONT after = 0;
    // The handle is asked for again, because the one in before stands for the old size.
    ASSERT_EQ(f->get_hFont(&after), S_OK);
    ASSERT_GT(GetObjectW(after, sizeof lf, &lf), 0);
    // From 12 to 24 points the height doubles; at 96 dots per inch that would be -16 and -32.
    EXPECT_EQ(lf.lfHeight, 2 * small);
    VARIANT no;
    VariantInit(&no);
    no.vt = VT_BOOL;
    no.boolVal = VARIANT_FALSE;
    ASSERT_EQ(put(d, DISPID_FONT_BOLD, no), S_OK);
    // Starts at 1, so the 0 shows that get_Bold wrote it.
    int32_t bold = 1;
    f->get_Bold(&bold);
    EXPECT_EQ(bold, 0);
    VARIANT text;
    VariantInit(&text);
    text.vt = VT_BSTR;
    text.bstrVal = SysAllocString(u"big");
    // The text is not a number, so it cannot become a weight.
    EXPECT_EQ(put(d, DISPID_FONT_WEIGHT, text), DISP_E_TYPEMISMATCH);
    VariantClear(&text);
    d->Release();
    f->Release();
}

TEST(OlePicture, APictureOwnsItsHandleWhenAskedAndTellsItsTypeAndSize) {
    long before = ole_picture_live_count();
    // Twice as wide as it is high, which lets the size be checked below without knowing the
    // resolution.
    HBITMAP b = CreateBitmap(96, 48, 1, 32, nullptr);
    ASSERT_NE(b, HBITMAP(0));
    PICTDESC d{};
    d.cbSizeofstruct = sizeof d;
    d.picType = PICTYPE_BITMAP;
    d.bmp.hbitmap = b;
    IDispatch* p = nullptr;
    // The 1 hands the bitmap over to the picture, so the test must not delete b itself.
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPictureDisp, 1, reinterpret_cast<void**>(&p)), S_OK);
    VARIANT v;
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    ASSERT_EQ(p->Invoke(DISPID_PICT_TYPE, GUID_NULL, 2048, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr), S_OK);
    EXPECT_EQ(v.iVal, PICTYPE_BITMAP);
    IPicture* ip = nullptr;
    ASSERT_EQ(p->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&ip)), S_OK);
    int32_t w = 0, h = 0;
    ip->get_Width(&w);
    ip->get_Height(&h);
    EXPECT_EQ(w, 2 * h);   // HIMETRIC, in the bitmap's proportions
    EXPECT_GT(h, 0);
    // The picture keeps the very handle it was given, not a copy of the bitmap.
    EXPECT_EQ(ole_picture_handle(ip), b);
    ip->Release();
    EXPECT_EQ(ole_picture_live_count(), before + 1);
    p->Release();
    EXPECT_EQ(ole_picture_live_count(), before);
    BITMAP bm{};
    EXPECT_EQ(GetObjectW(b, sizeof bm, &bm), 0);   // the picture deleted it
    // not owned: the handle stays the caller's
    HBITMAP kept = CreateBitmap(4, 4, 1, 32, nullptr);
    d.bmp.hbitmap = kept;
    // With 0 the picture merely borrows the handle, so the test deletes it afterwards.
    ASSERT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, 0, reinterpret_cast<void**>(&ip)), S_OK);
    ip->Release();
    EXPECT_GT(GetObjectW(kept, sizeof bm, &bm), 0);
    DeleteObject(kept);
    // refused descriptions
    d.cbSizeofstruct = 8;
    // A stated size of 8 does not match the structure, and the description is refused.
    EXPECT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, 1, reinterpret_cast<void**>(&ip)), E_INVALIDARG);
    d.cbSizeofstruct = sizeof d;
    // 9 is none of the PICTYPE values, which end at 4.
    d.picType = 9;
    EXPECT_EQ(OleCreatePictureIndirect(&d, IID_IPicture, 1, reinterpret_cast<void**>(&ip)), E_INVALIDARG);
    // The refused calls left no picture behind.
    EXPECT_EQ(ole_picture_live_count(), before);
}

}  // namespace com_ole_font_test
