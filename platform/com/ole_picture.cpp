// The OLE picture object: a bitmap, icon or metafile handle seen through
// IPicture and IPictureDisp with one count, its size in HIMETRIC.
#include "ole_picture.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <new>
#include <vector>

#include "../gdi/gdi_icons.h"
#include "../resources/resources.h"
#include "../windows/winapi.h"

const IID IID_IPicture = {0x7BF80980, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};
const IID IID_IPictureDisp = {0x7BF80981, 0xBF32, 0x101A, {0x8B, 0xBB, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

namespace {

constexpr int32_t HIMETRIC_INCH = 2540;
std::atomic<long> live{0};
// The layer's own pictures: only these are read through their fields.
std::mutex made_lock;
std::vector<const void*>& made = *new std::vector<const void*>;

int32_t himetric(int pixels, bool vertical) {
    HDC screen = GetDC(0);
    int dpi = screen ? GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX) : 0;
    if (screen) ReleaseDC(0, screen);
    if (dpi <= 0) dpi = 96;
    return int32_t((int64_t(pixels) * HIMETRIC_INCH + dpi / 2) / dpi);
}

struct ole_picture final : IPicture, IDispatch {
    std::atomic<int32_t> refs{0};
    int16_t type = PICTYPE_NONE;
    HANDLE handle = 0;
    HPALETTE palette = 0;
    int32_t width = 0, height = 0;
    bool own = false;

    ole_picture() {
        live++;
        std::lock_guard<std::mutex> l(made_lock);
        made.push_back(static_cast<IPicture*>(this));
    }
    ~ole_picture() {
        {
            std::lock_guard<std::mutex> l(made_lock);
            made.erase(std::find(made.begin(), made.end(), static_cast<IPicture*>(this)));
        }
        if (own && handle) {
            if (type == PICTYPE_BITMAP) DeleteObject(handle);
            else if (type == PICTYPE_ICON) DestroyIcon(handle);
            else if (type == PICTYPE_METAFILE) DeleteMetaFile(handle);
        }
        if (own && palette) DeleteObject(palette);
        live--;
    }

    HRESULT QueryInterface(const IID& iid, void** out) override {
        if (!out) return E_POINTER;
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPicture)) *out = static_cast<IPicture*>(this);
        else if (IsEqualGUID(iid, IID_IDispatch) || IsEqualGUID(iid, IID_IPictureDisp))
            *out = static_cast<IDispatch*>(this);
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

    HRESULT get_Handle(uint32_t* out) override {
        if (!out) return E_POINTER;
        *out = uint32_t(handle);
        return S_OK;
    }
    HRESULT get_hPal(uint32_t* out) override {
        if (!out) return E_POINTER;
        *out = uint32_t(palette);
        return S_OK;
    }
    HRESULT get_Type(int16_t* out) override {
        if (!out) return E_POINTER;
        *out = type;
        return S_OK;
    }
    HRESULT get_Width(int32_t* out) override {
        if (!out) return E_POINTER;
        *out = width;
        return S_OK;
    }
    HRESULT get_Height(int32_t* out) override {
        if (!out) return E_POINTER;
        *out = height;
        return S_OK;
    }

    // IPictureDisp: the same properties, read only
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (count) *count = 0;
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override {
        if (out) *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT GetIDsOfNames(const IID&, OLECHAR**, uint32_t, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override {
        if (!(flags & DISPATCH_PROPERTYGET)) return DISP_E_MEMBERNOTFOUND;
        if (!result) return E_POINTER;
        VariantInit(result);
        switch (id) {
            case DISPID_PICT_HANDLE: result->vt = VT_I4; result->lVal = int32_t(uint32_t(handle)); return S_OK;
            case DISPID_PICT_HPAL: result->vt = VT_I4; result->lVal = int32_t(uint32_t(palette)); return S_OK;
            case DISPID_PICT_TYPE: result->vt = VT_I2; result->iVal = type; return S_OK;
            case DISPID_PICT_WIDTH: result->vt = VT_I4; result->lVal = width; return S_OK;
            case DISPID_PICT_HEIGHT: result->vt = VT_I4; result->lVal = height; return S_OK;
            default: return DISP_E_MEMBERNOTFOUND;
        }
    }
};

// The pixel size of a bitmap, or of an icon's picture.
bool bitmap_size(HBITMAP b, int* w, int* h) {
    BITMAP bm{};
    if (!b || GetObjectW(b, sizeof bm, &bm) <= 0) return false;
    *w = bm.bmWidth;
    *h = bm.bmHeight;
    return true;
}

}  // namespace

HRESULT OleCreatePictureIndirect(const PICTDESC* desc, const IID& iid, int own, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    if (!desc || desc->cbSizeofstruct != sizeof(PICTDESC)) return E_INVALIDARG;
    auto* p = new (std::nothrow) ole_picture;
    if (!p) return E_OUTOFMEMORY;
    p->own = own != 0;
    int w = 0, h = 0;
    switch (desc->picType) {
        case PICTYPE_BITMAP:
            p->type = PICTYPE_BITMAP;
            p->handle = desc->bmp.hbitmap;
            p->palette = desc->bmp.hpal;
            bitmap_size(desc->bmp.hbitmap, &w, &h);
            break;
        case PICTYPE_ICON: {
            p->type = PICTYPE_ICON;
            p->handle = desc->icon.hicon;
            ICONINFO info{};
            if (desc->icon.hicon && GetIconInfo(desc->icon.hicon, &info)) {
                if (!bitmap_size(info.hbmColor, &w, &h) && bitmap_size(info.hbmMask, &w, &h)) h /= 2;
                if (info.hbmColor) DeleteObject(info.hbmColor);
                if (info.hbmMask) DeleteObject(info.hbmMask);
            }
            break;
        }
        case PICTYPE_METAFILE:
            p->type = PICTYPE_METAFILE;
            p->handle = desc->wmf.hmeta;
            p->width = desc->wmf.xExt;
            p->height = desc->wmf.yExt;
            break;
        case 0: p->type = PICTYPE_NONE; break;
        default:
            p->own = false;
            delete p;
            return E_INVALIDARG;
    }
    if (p->type == PICTYPE_BITMAP || p->type == PICTYPE_ICON) {
        p->width = himetric(w, false);
        p->height = himetric(h, true);
    }
    p->AddRef();
    HRESULT r = p->QueryInterface(iid, out);
    if (FAILED(r)) p->own = false;   // a refused picture leaves the handle to its caller
    p->Release();
    return r;
}

HANDLE ole_picture_handle(IUnknown* picture) {
    IPicture* p = nullptr;
    if (!picture || picture->QueryInterface(IID_IPicture, reinterpret_cast<void**>(&p)) != S_OK || !p) return 0;
    HANDLE h = 0;
    {
        std::lock_guard<std::mutex> l(made_lock);
        if (std::find(made.begin(), made.end(), static_cast<const void*>(p)) != made.end())
            h = static_cast<ole_picture*>(p)->handle;
    }
    p->Release();
    return h;
}

long ole_picture_live_count() { return live; }
