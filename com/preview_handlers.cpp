// The two preview handlers' COM side: the handler records and their
// interface objects, one query table for all of them, the shared count that
// revokes the class registration and ends the process, and the methods
// common to both kinds. DoPreview and its kin are in preview_show.cpp.
#include "preview_handlers.h"

#include <cstdlib>
#include <cstring>

#include "config.h"
#include "preview_show.h"

const IID IID_IPreviewHandler = {0x8895b1c6, 0xb41f, 0x4c1c, {0xa5, 0x62, 0x0d, 0x56, 0x42, 0x50, 0x83, 0x6f}};
const IID IID_IPreviewHandlerVisuals = {0x196bf9a5, 0xb346, 0x4ef0, {0xaa, 0x1e, 0x5d, 0xcd, 0xb7, 0x67, 0x68, 0xb1}};
const IID IID_IInitializeWithFile = {0xb7d14566, 0x0509, 0x4cce, {0xa7, 0x1f, 0x0a, 0x55, 0x42, 0x33, 0xbd, 0x9b}};
const IID IID_IInitializeWithStream = {0xb824b49d, 0x22ac, 0x4161, {0xac, 0x8a, 0x99, 0x16, 0xe8, 0xfa, 0x3f, 0x7f}};
const IID IID_IObjectWithSite = {0xfc4801a3, 0x2ba9, 0x11cf, {0xa2, 0x29, 0x00, 0xaa, 0x00, 0x3d, 0x73, 0x52}};
const IID IID_IPreviewHandlerFrame = {0xfec87aaf, 0x35f9, 0x447a, {0xad, 0xb7, 0x20, 0x23, 0x44, 0x91, 0x40, 0x1a}};
const IID IID_IPreviewOleWindow = {0x00000114, 0x0000, 0x0000, {0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
// the program's own classes
const CLSID CLSID_ScriptPreview = {0x3c6f9b12, 0x5a2e, 0x4d71, {0x8e, 0x04, 0x6b, 0x91, 0x2f, 0x0d, 0x7a, 0x31}};
const CLSID CLSID_WorkspacePreview = {0x3c6f9b13, 0x5a2e, 0x4d71, {0x8e, 0x04, 0x6b, 0x91, 0x2f, 0x0d, 0x7a, 0x31}};

void (*preview_process_end)(unsigned code) = leave_interpreter;

namespace {

preview_handler* owner_of(com_iface* p) { return reinterpret_cast<preview_iface*>(p)->owner; }

template <class F> com_method m(F f) { return reinterpret_cast<com_method>(f); }

HRESULT ph_query(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    preview_handler* h = owner_of(p);
    preview_iface* give = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IPreviewHandler)) give = &h->self;
    else if (IsEqualGUID(iid, IID_IPreviewHandlerVisuals)) give = h->visuals;
    else if (IsEqualGUID(iid, IID_IPreviewOleWindow)) give = h->window_object;
    else if (IsEqualGUID(iid, IID_IInitializeWithFile)) give = h->file_init;
    else if (IsEqualGUID(iid, IID_IClassFactory)) give = h->factory;
    else if (IsEqualGUID(iid, IID_IObjectWithSite)) give = h->site_object;
    // IInitializeWithStream is not answered: hosts initialise with a path
    if (!give) return E_NOINTERFACE;
    h->self.head.ref_count++;
    *out = give;
    return S_OK;
}

ULONG ph_add_ref(com_iface* p) { return ULONG(++owner_of(p)->self.head.ref_count); }

void handler_free(preview_handler* h) {
    if (h->frame) h->frame->Release();
    if (h->site) h->site->Release();
    if (h->stream) h->stream->Release();
    if (h->font_handle) DeleteObject(h->font_handle);
    for (preview_iface* i : {h->visuals, h->site_object, h->file_init, h->stream_init, h->window_object, h->factory})
        if (i) com_iface_free(&i->head);
    com_iface_free(&h->self.head);
}

ULONG ph_release(com_iface* p) {
    preview_handler* h = owner_of(p);
    int32_t& count = h->self.head.ref_count;
    if (count > 0) count--;
    if (count == 1 && h->cookie) {
        // the registration's reference is the last: revoking it releases that
        uint32_t cookie = h->cookie;
        h->cookie = 0;
        CoRevokeClassObject(cookie);
        return 0;
    }
    if (count > 0) return ULONG(count);
    handler_free(h);
    preview_process_end(0);
    return 0;
}

HRESULT cf_create_instance(com_iface* p, IUnknown*, const IID& iid, void** out) { return ph_query(p, iid, out); }
HRESULT cf_lock_server(com_iface*, int) { return S_OK; }

HRESULT site_set(com_iface* p, IUnknown* site) {
    preview_handler* h = owner_of(p);
    if (site) site->AddRef();
    if (h->site) h->site->Release();
    h->site = site;
    IUnknown* frame = nullptr;
    if (site) site->QueryInterface(IID_IPreviewHandlerFrame, reinterpret_cast<void**>(&frame));
    if (h->frame) h->frame->Release();
    h->frame = frame;
    return S_OK;
}

HRESULT site_get(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    preview_handler* h = owner_of(p);
    return h->site ? h->site->QueryInterface(iid, out) : E_FAIL;
}

HRESULT file_initialize(com_iface* p, const char16_t* path, uint32_t mode) {
    preview_handler* h = owner_of(p);
    size_t n = 0;
    while (path && path[n]) n++;
    // the path and its terminator must fit the field
    if (!path || n >= PREVIEW_PATH_UNITS) return E_INVALIDARG;
    h->mode = mode;
    memcpy(h->path, path, (n + 1) * sizeof(char16_t));
    return S_OK;
}

HRESULT stream_initialize(com_iface* p, IUnknown* stream, uint32_t mode) {
    preview_handler* h = owner_of(p);
    if (stream) stream->AddRef();
    if (h->stream) h->stream->Release();
    h->stream = stream;
    h->mode = mode;
    return S_OK;
}

HRESULT window_get(com_iface* p, HWND* out) {
    if (!out) return E_POINTER;
    preview_handler* h = owner_of(p);
    *out = h->shown;
    return h->shown ? S_OK : E_FAIL;
}
HRESULT window_help(com_iface*, int) { return E_NOTIMPL; }

HRESULT visuals_colour(com_iface*, uint32_t) { return E_NOTIMPL; }
HRESULT visuals_font(com_iface* p, const LOGFONTW* font) {
    if (!font) return E_INVALIDARG;
    preview_handler* h = owner_of(p);
    h->font = *font;
    h->font_given = 1;
    return S_OK;
}

HRESULT ph_set_window(com_iface* p, HWND parent, const RECT* r) {
    preview_handler* h = owner_of(p);
    h->parent = parent;
    if (r) h->rect = *r;
    return S_OK;
}
HRESULT ph_set_rect(com_iface* p, const RECT* r) {
    preview_handler* h = owner_of(p);
    if (r) h->rect = *r;
    preview_move_shown(h);
    return S_OK;
}
HRESULT ph_do_preview(com_iface* p) { return preview_do(owner_of(p)); }
HRESULT ph_unload(com_iface* p) { return preview_unload(owner_of(p)); }
HRESULT ph_set_focus(com_iface* p) { return preview_set_focus(owner_of(p)); }
HRESULT ph_query_focus(com_iface*, HWND* out) {
    if (!out) return E_POINTER;
    *out = GetFocus();
    return S_OK;
}
HRESULT ph_translate(com_iface* p, MSG* msg) { return preview_translate_accelerator(owner_of(p), msg); }

const com_method handler_methods[PH_METHODS] = {
    m(&ph_query),      m(&ph_add_ref), m(&ph_release),     m(&ph_set_window),   m(&ph_set_rect),
    m(&ph_do_preview), m(&ph_unload),  m(&ph_set_focus), m(&ph_query_focus), m(&ph_translate),
};
const com_method visuals_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release),
                                      m(&visuals_colour), m(&visuals_font), m(&visuals_colour)};
const com_method site_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release), m(&site_set), m(&site_get)};
const com_method file_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release), m(&file_initialize)};
const com_method stream_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release), m(&stream_initialize)};
const com_method window_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release), m(&window_get), m(&window_help)};
const com_method factory_methods[] = {m(&ph_query), m(&ph_add_ref), m(&ph_release), m(&cf_create_instance),
                                      m(&cf_lock_server)};

preview_iface* part_new(preview_handler* h, const com_method* table, const char* name) {
    auto* i = reinterpret_cast<preview_iface*>(com_iface_new(table, name, 0, sizeof(preview_iface)));
    if (i) i->owner = h;
    return i;
}

}  // namespace

preview_handler* preview_handler_new(int kind) {
    auto* h = reinterpret_cast<preview_handler*>(
        com_iface_new(handler_methods, "PREVIEWHANDLER", 0, sizeof(preview_handler)));
    if (!h) return nullptr;
    h->self.owner = h;
    h->kind = kind;
    h->visuals = part_new(h, visuals_methods, "PREVIEWHANDLERVISUALS");
    h->site_object = part_new(h, site_methods, "OBJECTWITHSITE");
    h->file_init = part_new(h, file_methods, "INITIALIZEWITHFILE");
    h->stream_init = part_new(h, stream_methods, "INITIALIZEWITHSTREAM");
    h->window_object = part_new(h, window_methods, "OLEWINDOW");
    h->factory = part_new(h, factory_methods, "PH_CLASSFACTORY");
    if (!h->visuals || !h->site_object || !h->file_init || !h->stream_init || !h->window_object || !h->factory) {
        handler_free(h);
        return nullptr;
    }
    return h;
}

void register_preview_class_objects() {
    if (!preview_mode) return;
    const CLSID* classes[2] = {&CLSID_ScriptPreview, &CLSID_WorkspacePreview};
    for (int kind : {PREVIEW_SCRIPT, PREVIEW_WORKSPACE}) {
        preview_handler* h = preview_handler_new(kind);
        if (!h) continue;
        uint32_t cookie = 0;
        // the registration holds the only reference
        if (CoRegisterClassObject(*classes[kind], reinterpret_cast<IUnknown*>(h), CLSCTX_LOCAL_SERVER,
                                  REGCLS_SINGLEUSE, &cookie) == S_OK)
            h->cookie = cookie;
        else
            handler_free(h);
    }
}

extern "C" HRESULT Tavrel_GetPreviewHandler(const CLSID* clsid, const IID* iid, void** out) {
    preview_mode = 1;
    int kind = !clsid ? -1
               : IsEqualGUID(*clsid, CLSID_ScriptPreview)    ? PREVIEW_SCRIPT
               : IsEqualGUID(*clsid, CLSID_WorkspacePreview) ? PREVIEW_WORKSPACE
                                                             : -1;
    if (out) *out = nullptr;
    // another class is refused whatever the out pointer held before
    if (kind < 0 || !iid || !out) return CLASS_E_CLASSNOTAVAILABLE;
    preview_handler* h = preview_handler_new(kind);
    if (!h) return CLASS_E_CLASSNOTAVAILABLE;
    h->self.head.ref_count = 1;
    ph_query(&h->self.head, *iid, out);
    return *out ? S_OK : CLASS_E_CLASSNOTAVAILABLE;
}
