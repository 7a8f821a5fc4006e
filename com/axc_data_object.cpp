// The data object of an exported control: its picture as an enhanced
// metafile, and the container's data advise sinks in an OLE holder.
#include <cstdlib>

#include "../platform/com/ole_advise.h"
#include "../platform/gdi/gdi_enhmetafile.h"
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "server_objects.h"
#include "../gui/gui_model.h"

using namespace axc;

namespace {

// Hands a container the control's picture and tells its data sinks of changes. get_data has
// activex_metafile record the control through its own view object, at its content extent. The
// sinks live in an OLE advise holder that is made by the first call needing it, kept in the object
// and dropped by let_go at tear-down. control_data_object_changed sends the notices through that
// holder.
constexpr uint16_t CF_ENHMETAFILE_ = 14;
constexpr uint32_t TYMED_ENHMF_ = 64;
constexpr int VIEW_DRAW = 3;

HRESULT not_implemented(com_iface*) { return E_NOTIMPL; }


// On success the metafile belongs to the receiver: with pUnkForRelease null, ReleaseStgMedium
// deletes the handle itself. A failed call leaves the medium untouched.
HRESULT get_data(com_iface* p, const FORMATETC_* format, STGMEDIUM_* medium) {
    if (!format || !medium) return E_POINTER;
    // the picture is served whatever medium was asked for
    if (format->cfFormat != CF_ENHMETAFILE_) return DV_E_TYMED;
    HENHMETAFILE mf = activex_metafile(p->object_number);
    if (!mf) return DV_E_TYMED;
    medium->tymed = TYMED_ENHMF_;
    medium->handle = reinterpret_cast<void*>(mf);
    medium->pUnkForRelease = nullptr;
    return S_OK;
}

// After S_OK the holder is set, and a holder already there is kept. S_OK is 0, so the callers
// return on any non-zero result.
HRESULT holder_of(control_data_object* d) {
    if (d->advise_holder) return S_OK;
    IDataAdviseHolder* h = nullptr;
    if (FAILED(CreateDataAdviseHolder(&h)) || !h) return E_OUTOFMEMORY;
    d->advise_holder = h;
    return S_OK;
}

HRESULT d_advise(com_iface* p, const FORMATETC_* format, uint32_t flags, IUnknown* sink, uint32_t* connection) {
    auto* d = reinterpret_cast<control_data_object*>(p);
    if (HRESULT h = holder_of(d)) return h;
    // The object passes itself as the data source, because the holder may call its GetData to send
    // a sink the first notice.
    return d->advise_holder->Advise(reinterpret_cast<IUnknown*>(p), format, flags, sink, connection);
}

HRESULT d_unadvise(com_iface* p, uint32_t connection) {
    auto* d = reinterpret_cast<control_data_object*>(p);
    // no holder yet: nothing was ever advised
    if (!d->advise_holder) return OLE_E_NOCONNECTION;
    return d->advise_holder->Unadvise(connection);
}

HRESULT enum_d_advise(com_iface* p, IUnknown** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    auto* d = reinterpret_cast<control_data_object*>(p);
    if (HRESULT h = holder_of(d)) return h;
    return d->advise_holder->EnumAdvise(out);
}

void let_go(com_iface* p) {
    auto* d = reinterpret_cast<control_data_object*>(p);
    IDataAdviseHolder* h = d->advise_holder;
    // The field is emptied before Release, so a call arriving during the release finds no holder,
    // and a second let_go does nothing.
    d->advise_holder = nullptr;
    if (h) h->Release();
}

const com_method methods[12] = {
    reinterpret_cast<com_method>(&server_query_interface),
    reinterpret_cast<com_method>(&server_add_ref),
    reinterpret_cast<com_method>(&server_release),
    reinterpret_cast<com_method>(&get_data),
    reinterpret_cast<com_method>(&not_implemented),   // GetDataHere
    reinterpret_cast<com_method>(&not_implemented),   // QueryGetData
    reinterpret_cast<com_method>(&not_implemented),   // GetCanonicalFormatEtc
    reinterpret_cast<com_method>(&not_implemented),   // SetData
    reinterpret_cast<com_method>(&not_implemented),   // EnumFormatEtc
    reinterpret_cast<com_method>(&d_advise),
    reinterpret_cast<com_method>(&d_unadvise),
    reinterpret_cast<com_method>(&enum_d_advise),
};

}  // namespace

HENHMETAFILE activex_metafile(int n) {
    SIZEL_ e{};
    if (FAILED(activex_get_extent(n, 1, &e))) return 0;
    // the frame is the content extent, in the same 0.01 mm
    RECT frame{0, 0, e.cx, e.cy};
    HDC screen = GetDC(0);
    HDC dc = CreateEnhMetaFileW(screen, nullptr, &frame, u"Tavrel APL");
    // The screen DC only serves as the reference for the new metafile, so it goes back before the
    // failure test and neither path leaks it.
    if (screen) ReleaseDC(0, screen);
    if (!dc) return 0;
    server_interface_array* a = server_of_object(n);
    if (a && a->own[SV_VIEW_OBJECT]) {
        // The view draws in pixels, so the HIMETRIC extent is converted: at 96 pixels per inch a
        // width of 2540 gives 96, and the right edge becomes 97.
        RECT bounds{0, 0, activex_himetric_to_pixels(e.cx, false) + 1, activex_himetric_to_pixels(e.cy, true) + 1};
        call_slot(a->own[SV_VIEW_OBJECT], VIEW_DRAW, 1u, -1, (void*)nullptr, (void*)nullptr, HDC(0), dc, &bounds,
                  (const RECT*)nullptr, (void*)nullptr, uintptr_t(0));
    }
    // Closing ends the metafile DC as well and yields a handle that the caller must delete or pass
    // on.
    return CloseEnhMetaFile(dc);
}

control_data_object* control_data_object_new(int32_t n) {
    com_iface* p = com_iface_new(methods, "IDATAOBJECT", n, sizeof(control_data_object));
    // the holder stays with the object until the array goes (activex_interfaces_let_go)
    return reinterpret_cast<control_data_object*>(p);
}

void control_data_object_changed(com_iface* p) {
    // The cast holds only for an object made with this table, so null or another interface object
    // is ignored.
    if (!p || p->impl_table != methods) return;
    auto* d = reinterpret_cast<control_data_object*>(p);
    if (d->advise_holder) d->advise_holder->SendOnDataChange(reinterpret_cast<IUnknown*>(p), 0, 0);
}

void control_data_object_let_go(com_iface* p) {
    if (p && p->impl_table == methods) let_go(p);
}
