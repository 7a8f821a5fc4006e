// OLE drag and drop with no other programs: the drop target a window
// registers is kept here (one reference) for tests to drive with a data
// object of their own; the interfaces are declared in their slot order.
#pragma once
#include <cstdint>
#include "ole_advise.h"
#include "../windows/winapi.h"

constexpr uint32_t DROPEFFECT_NONE = 0, DROPEFFECT_COPY = 1, DROPEFFECT_MOVE = 2;
constexpr uint32_t DVASPECT_CONTENT = 1, TYMED_HGLOBAL = 1;
constexpr uint32_t MK_CONTROL_KEY = 0x0008;   // key state bit of Ctrl in a drag
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = HRESULT(0x80040100), DRAGDROP_E_ALREADYREGISTERED = HRESULT(0x80040101);

struct POINTL {
    int32_t x, y;
};

struct IDataObject : IUnknown {
    virtual HRESULT GetData(const FORMATETC_* format, STGMEDIUM_* medium) = 0;
    virtual HRESULT GetDataHere(const FORMATETC_* format, STGMEDIUM_* medium) = 0;
    virtual HRESULT QueryGetData(const FORMATETC_* format) = 0;
    virtual HRESULT GetCanonicalFormatEtc(const FORMATETC_* in, FORMATETC_* out) = 0;
    virtual HRESULT SetData(const FORMATETC_* format, STGMEDIUM_* medium, int release) = 0;
    virtual HRESULT EnumFormatEtc(uint32_t direction, IUnknown** out) = 0;
    virtual HRESULT DAdvise(const FORMATETC_* format, uint32_t flags, IUnknown* sink, uint32_t* connection) = 0;
    virtual HRESULT DUnadvise(uint32_t connection) = 0;
    virtual HRESULT EnumDAdvise(IUnknown** out) = 0;
};

struct IDropTarget : IUnknown {
    virtual HRESULT DragEnter(IDataObject* data, uint32_t keys, POINTL point, uint32_t* effect) = 0;
    virtual HRESULT DragOver(uint32_t keys, POINTL point, uint32_t* effect) = 0;
    virtual HRESULT DragLeave() = 0;
    virtual HRESULT Drop(IDataObject* data, uint32_t keys, POINTL point, uint32_t* effect) = 0;
};

extern const IID IID_IDropTarget;

// The target is AddRef'd; E_INVALIDARG for no window or target.
HRESULT RegisterDragDrop(HWND w, IDropTarget* target);
// Releases the window's target.
HRESULT RevokeDragDrop(HWND w);
// A global block is freed unless pUnkForRelease owns it (then released).
void ReleaseStgMedium(STGMEDIUM_* medium);

// ---- tests ----
IDropTarget* platform_drop_target(HWND w);
