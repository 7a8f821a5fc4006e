// OLE picture objects: a bitmap, icon or metafile behind IPicture and its
// automation face IPictureDisp, the handle owned by the picture when asked.
#pragma once
#include "com_types.h"
#include "../gdi/gdi.h"
#include "../gdi/gdi_dib.h"
#include "../gdi/gdi_metafile.h"

constexpr int16_t PICTYPE_UNINITIALIZED = -1, PICTYPE_NONE = 0, PICTYPE_BITMAP = 1, PICTYPE_METAFILE = 2,
                  PICTYPE_ICON = 3;

// The OLE record a picture is made from.
struct PICTDESC {
    uint32_t cbSizeofstruct;
    uint32_t picType;
    union {
        struct {
            HBITMAP hbitmap;
            HPALETTE hpal;
        } bmp;
        struct {
            HMETAFILE hmeta;
            int32_t xExt, yExt;   // HIMETRIC
        } wmf;
        struct {
            HANDLE hicon;
        } icon;
    };
};

extern const IID IID_IPicture, IID_IPictureDisp;

struct IPicture : IUnknown {
    virtual HRESULT get_Handle(uint32_t* out) = 0;   // the handle's low 32 bits, as OLE_HANDLE
    virtual HRESULT get_hPal(uint32_t* out) = 0;
    virtual HRESULT get_Type(int16_t* out) = 0;
    virtual HRESULT get_Width(int32_t* out) = 0;    // HIMETRIC
    virtual HRESULT get_Height(int32_t* out) = 0;
};

// IPictureDisp's properties by DISPID.
constexpr DISPID DISPID_PICT_HANDLE = 0, DISPID_PICT_HPAL = 2, DISPID_PICT_TYPE = 3, DISPID_PICT_WIDTH = 4,
                 DISPID_PICT_HEIGHT = 5;

// A new picture answering the interface asked for with one reference; when
// own is set the picture deletes the handle when it goes. E_INVALIDARG for
// a description of no known type or the wrong size.
HRESULT OleCreatePictureIndirect(const PICTDESC* desc, const IID& iid, int own, void** out);
// The full handle a picture holds (the layer's handles do not fit OLE_HANDLE's 32 bits), 0 when none.
HANDLE ole_picture_handle(IUnknown* picture);
// Tests: pictures made and not yet gone.
long ole_picture_live_count();
