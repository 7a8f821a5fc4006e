// A C++ fake container for exported controls: one object answering the
// client site, in-place site, control site, frame, document window and
// advise sink, each call written to its log.
#ifndef TAVREL_COM_ACTIVEX_FAKES_H
#define TAVREL_COM_ACTIVEX_FAKES_H

#include <string>
#include <vector>

#include "../../com/axc_iids.h"
#include "../../com/server_iids.h"
#include "../../platform/com/ole_advise.h"
#include "../../platform/windows/winapi.h"

namespace activex_fakes {

// Plays the container's side of the conversation with an exported control by means of hand-built
// vtables. Each interface is a facet whose first member points to a table of plain functions;
// those functions find the shared fake_container through the facet's owner and write to its log or
// answer from its fields. Tests set the fields first, pass site or advise_sink to the control, and
// then compare joined with the expected calls. The call template goes the other way and invokes
// the control's own interface objects by slot number.
struct fake_container;
// The vtable pointer must stay the first member: a COM caller reads it from the start of the
// object. The name becomes the prefix of the log entry, which is how the frame and the document,
// sharing one table, are told apart.
struct facet {
    const void* const* vtable;
    fake_container* owner;
    const char* name;
};

// Must not be copied or moved, since the facets hold the address of the object they were built in.
// One counter serves the references to all facets, starts at 0 and never destroys anything, so 0
// means that nobody holds any of them.
struct fake_container {
    facet client, inplace, control, frame, document, sink, ambient;
    std::vector<std::string> calls;
    int refs = 0;
    bool answers = true;            // false: only IUnknown is answered
    HRESULT can_activate = S_OK;
    HWND window = 0;                // the in-place site's window
    RECT last_position{};
    bool has_dispatch = false;      // the site offers its ambient properties
    // Wider than the 32-bit colour so that 0x80000005 stays positive and only a real -1 means no
    // answer.
    int64_t fore = -1, back = -1;   // the ambient colours it answers, -1 none
    int ambient_calls = 0;          // ambient reads asked of it
    bool ui_dead = false;
    IUnknown* font = nullptr;       // the ambient font object it answers, none when null
    IUnknown* container = nullptr;  // what GetContainer gives, none when null
    void log(const facet* f, const char* what) { calls.push_back(std::string(f->name) + "." + what); }
    // Separates the entries by one space and adds none at the ends, for example "site.ShowObject
    // inplace.OnUIActivate"; an empty log gives an empty string.
    std::string joined() const {
        std::string s;
        for (const std::string& c : calls) s += (s.empty() ? "" : " ") + c;
        return s;
    }
    IUnknown* site() { return reinterpret_cast<IUnknown*>(&client); }
    IUnknown* advise_sink() { return reinterpret_cast<IUnknown*>(&sink); }
    fake_container();
};

inline facet* self(void* p) { return static_cast<facet*>(p); }

// Any facet asked for IUnknown gives the client facet, which keeps the COM rule that one object
// has one identity. The count rises only on success, and the frame and document cannot be reached
// from here, only through window_context.
inline HRESULT qi(void* p, const IID& iid, void** out) {
    fake_container* c = self(p)->owner;
    *out = nullptr;
    facet* f = nullptr;
    if (IsEqualGUID(iid, IID_IUnknown)) f = &c->client;
    else if (c->answers && IsEqualGUID(iid, axc::IID_ClientSite)) f = &c->client;
    else if (c->answers && IsEqualGUID(iid, axc::IID_InPlaceSite)) f = &c->inplace;
    else if (c->answers && IsEqualGUID(iid, axc::IID_ControlSite)) f = &c->control;
    else if (c->answers && IsEqualGUID(iid, IID_IAdviseSink)) f = &c->sink;
    else if (c->answers && c->has_dispatch && IsEqualGUID(iid, IID_IDispatch)) f = &c->ambient;
    if (!f) return E_NOINTERFACE;
    c->refs++;
    *out = f;
    return S_OK;
}
inline ULONG add_ref(void* p) { return ULONG(++self(p)->owner->refs); }
inline ULONG release(void* p) { return ULONG(--self(p)->owner->refs); }
// Fills slots that no test expects to be used. A call that lands here still shows up in the log as
// "other" and so breaks the comparison with the expected string.
inline HRESULT other(void* p) {
    self(p)->owner->log(self(p), "other");
    return E_NOTIMPL;
}

// IOleClientSite
inline HRESULT get_container(void* p, IUnknown** out) {
    *out = nullptr;
    fake_container* c = self(p)->owner;
    c->log(self(p), "GetContainer");
    if (!c->container) return E_NOINTERFACE;
    // The caller receives its own reference, on the container's count and not on the one in refs.
    c->container->AddRef();
    *out = c->container;
    return S_OK;
}
inline HRESULT show_object(void* p) {
    self(p)->owner->log(self(p), "ShowObject");
    return S_OK;
}
inline HRESULT on_show_window(void* p, int) {
    self(p)->owner->log(self(p), "OnShowWindow");
    return S_OK;
}
// IOleInPlaceSite
inline HRESULT get_window(void* p, HWND* out) {
    *out = self(p)->owner->window;
    return *out ? S_OK : E_FAIL;
}
inline HRESULT can_activate(void* p) {
    self(p)->owner->log(self(p), "CanInPlaceActivate");
    return self(p)->owner->can_activate;
}
inline HRESULT on_activate(void* p) {
    self(p)->owner->log(self(p), "OnInPlaceActivate");
    return S_OK;
}
inline HRESULT on_ui_activate(void* p) {
    self(p)->owner->log(self(p), "OnUIActivate");
    return S_OK;
}
inline HRESULT window_context(void* p, IUnknown** frame, IUnknown** document, RECT*, RECT*, void*) {
    fake_container* c = self(p)->owner;
    c->log(self(p), "GetWindowContext");
    // Two interfaces are handed out, so two references are counted, and the control has to release
    // both before refs can return to 0. The rectangles are left as the caller set them.
    c->refs += 2;
    *frame = reinterpret_cast<IUnknown*>(&c->frame);
    *document = reinterpret_cast<IUnknown*>(&c->document);
    return S_OK;
}
inline HRESULT on_ui_deactivate(void* p, int) {
    self(p)->owner->log(self(p), "OnUIDeactivate");
    return S_OK;
}
inline HRESULT on_deactivate(void* p) {
    self(p)->owner->log(self(p), "OnInPlaceDeactivate");
    return S_OK;
}
inline HRESULT on_pos_rect_change(void* p, const RECT* r) {
    self(p)->owner->log(self(p), "OnPosRectChange");
    self(p)->owner->last_position = *r;
    return S_OK;
}
// IOleInPlaceUIWindow and IOleInPlaceFrame
inline HRESULT set_border_space(void* p, const RECT*) {
    self(p)->owner->log(self(p), "SetBorderSpace");
    return S_OK;
}
inline HRESULT set_active_object(void* p, void* active, const char16_t*) {
    self(p)->owner->log(self(p), active ? "SetActiveObject" : "SetActiveObject(null)");
    return S_OK;
}
// IOleControlSite
inline HRESULT on_focus(void* p, int on) {
    self(p)->owner->log(self(p), on ? "OnFocus(1)" : "OnFocus(0)");
    return S_OK;
}
inline HRESULT translate_accelerator(void* p, const MSG*, unsigned) {
    self(p)->owner->log(self(p), "TranslateAccelerator");
    return S_FALSE;
}
// IAdviseSink
inline void on_data_change(void* p, const FORMATETC_*, STGMEDIUM_*) { self(p)->owner->log(self(p), "OnDataChange"); }
inline void on_view_change(void* p, unsigned aspect, int index) {
    // Aspect 1 with index -1 is the plain content change. Other combinations get a different
    // entry, so a wrong argument fails the test as a wrong call would.
    self(p)->owner->log(self(p), aspect == 1 && index == -1 ? "OnViewChange" : "OnViewChange(?)");
}
inline void on_close(void* p) { self(p)->owner->log(self(p), "OnClose"); }
// IDispatch: the ambient colours
inline HRESULT ambient_invoke(void* p, DISPID id, const IID&, LCID, uint16_t, DISPPARAMS*, VARIANT* v, EXCEPINFO*,
                              uint32_t*) {
    fake_container* c = self(p)->owner;
    // Counted before the identifier is looked at, so refused reads count as well; the cache tests
    // rely on that.
    c->ambient_calls++;
    if (id == -710) {
        v->vt = VT_BOOL;
        v->boolVal = c->ui_dead ? VARIANT_BOOL(-1) : VARIANT_BOOL(0);
        return S_OK;
    }
    if (id == -703) {
        if (!c->font) return DISP_E_MEMBERNOTFOUND;
        // The reference travels inside the variant, and the reader's VariantClear gives it back.
        c->font->AddRef();
        v->vt = VT_DISPATCH;
        // The detour over void* skips the type check, so font has to be a pointer obtained as
        // IFontDisp, which derives from IDispatch.
        v->pdispVal = static_cast<IDispatch*>(static_cast<void*>(c->font));
        return S_OK;
    }
    int64_t x = id == -704 ? c->fore : id == -701 ? c->back : -1;
    if (x < 0) return DISP_E_MEMBERNOTFOUND;
    v->vt = VT_I4;
    // The bits are kept and not the value: 0x80000005 goes out as -2147483643, and the reader has
    // to treat it as unsigned again.
    v->lVal = int32_t(uint32_t(x));
    return S_OK;
}

#define FAKE_SLOT(f) reinterpret_cast<const void*>(&f)
// The position in each of these tables is the method's slot in the interface, so an entry may be
// replaced but not removed or reordered. GetContainer, for example, has to stay at index 5.
inline const void* const client_table[] = {FAKE_SLOT(qi), FAKE_SLOT(add_ref), FAKE_SLOT(release), FAKE_SLOT(other),
                                           FAKE_SLOT(other), FAKE_SLOT(get_container), FAKE_SLOT(show_object),
                                           FAKE_SLOT(on_show_window), FAKE_SLOT(other)};
inline const void* const inplace_table[] = {
    FAKE_SLOT(qi), FAKE_SLOT(add_ref), FAKE_SLOT(release), FAKE_SLOT(get_window), FAKE_SLOT(other),
    FAKE_SLOT(can_activate), FAKE_SLOT(on_activate), FAKE_SLOT(on_ui_activate), FAKE_SLOT(window_context),
    FAKE_SLOT(other), FAKE_SLOT(on_ui_deactivate), FAKE_SLOT(on_deactivate), FAKE_SLOT(other), FAKE_SLOT(other),
    FAKE_SLOT(on_pos_rect_change)};
inline const void* const control_table[] = {FAKE_SLOT(qi), FAKE_SLOT(add_ref), FAKE_SLOT(release), FAKE_SLOT(other),
                                            FAKE_SLOT(other), FAKE_SLOT(other), FAKE_SLOT(other),
                                            FAKE_SLOT(translate_accelerator), FAKE_SLOT(on_focus), FAKE_SLOT(other)};
// Used by both the frame and the document, so it holds just the nine slots that the two interfaces
// have in common.
inline const void* const window_table[] = {FAKE_SLOT(qi), FAKE_SLOT(add_ref), FAKE_SLOT(release), FAKE_SLOT(other),
                                           FAKE_SLOT(other), FAKE_SLOT(other), FAKE_SLOT(other),
                                           FAKE_SLOT(set_border_space), FAKE_SLOT(set_active_object)};
inline const void* const sink_table[] = {FAKE_SLOT(qi), FAKE_SLOT(add_ref), FAKE_SLOT(release),
                                         FAKE_SLOT(on_data_change), FAKE_SLOT(on_view_change), FAKE_SLOT(other),
                                         FAKE_SLOT(other), FAKE_SLOT(on_close)};
inline const void* const ambient_table[] = {FAKE_SLOT(qi),    FAKE_SLOT(add_ref), FAKE_SLOT(release),
                                            FAKE_SLOT(other), FAKE_SLOT(other),   FAKE_SLOT(other),
                                            FAKE_SLOT(ambient_invoke)};
#undef FAKE_SLOT

inline fake_container::fake_container()
    : client{client_table, this, "site"}, inplace{inplace_table, this, "inplace"}, control{control_table, this, "control"},
      frame{window_table, this, "frame"}, document{window_table, this, "document"}, sink{sink_table, this, "sink"},
      ambient{ambient_table, this, "ambient"} {}

// Calls a method of one of the interpreter's interface objects by its slot.
template <class R = HRESULT, class... A> R call(void* p, int slot, A... a) {
    using fn = R (*)(void*, A...);
    // The function type comes from the arguments as passed, not from a declaration. The caller
    // therefore has to give the exact types, such as 1u or a cast null pointer, and name void as R
    // for methods without a result.
    return reinterpret_cast<fn>((*static_cast<void* const* const*>(p))[slot])(p, a...);
}

}  // namespace activex_fakes

#endif
