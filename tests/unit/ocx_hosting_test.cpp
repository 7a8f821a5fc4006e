// Hosting controls through OCXClass and OCXControl, driven against a fake
// control registered in this process: resolving the class, the order of the
// client site and initialisation, showing and in-place activation, sizes,
// verbs, properties by name (indexed and pending), ambient values and the
// in-place container interfaces.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <unistd.h>
#include <fcntl.h>
#include <cstring>
#include <string>
#include <vector>

#include "../../com/ocx_font_picture.h"
#include "../../com/ocx_hosting.h"
#include "../../com/ocx_site.h"
#include "../../com/ole_client.h"
#include "../../com/variant_convert.h"
#include "../../gui/gui_class_hooks.h"
#include "../../gui/coords.h"
#include "../../gui/gui_fonts.h"
#include "../../gui/gui_model.h"
#include "../../gui/hwnd_data.h"
#include "../../platform/com/ole_font.h"
#include "../../platform/com/ole_picture.h"
#include "../../platform/gdi/gdi.h"
#include "../../gui/gui_colours.h"
#include "../../platform/windows/winapi.h"
#include "../../platform/registry/registry.h"
#include "root.h"
#include "bound.h"
#include "../../platform/dialogs/questions.h"
#include "test_support.h"
#include "window_test_support.h"

namespace ocx_hosting_test {

namespace {

// The OLE interface identifiers share one tail and differ only in the first field, so the argument
// alone picks the interface: 0x112 gives 00000112-0000-0000-C000-000000000046.
constexpr IID ole_iid(uint32_t first) { return IID{first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
const IID IID_IOleObject = ole_iid(0x112), IID_IOleInPlaceObject = ole_iid(0x113),
          IID_IOleInPlaceFrame = ole_iid(0x116), IID_IOleInPlaceSite = ole_iid(0x119);
const IID IID_IOleControl = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IViewObject2 = ole_iid(0x127);
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
// This identifier and FAKE_CLSID_TEXT must name the same class. The factory is registered under
// the binary form while the registry keys use the text, so a change to one alone breaks resolving
// by ClassName.
const CLSID FAKE_CLSID = {0x51A0C0DE, 0x75B0, 0x4E11, {0x8A, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07}};
const char16_t* const FAKE_CLSID_TEXT = u"{51A0C0DE-75B0-4E11-8A01-020304050607}";

// Carries an extent in units of 0.01 mm, not pixels; the size test converts with 2540 units to the
// inch.
struct size_l {
    int32_t cx, cy;
};
// One entry from a verb enumerator. The receiver owns the name and frees it with the task
// allocator.
struct ole_verb {
    int32_t verb;
    OLECHAR* name;
    uint32_t flags, attributes;
};

// The control's own interfaces, in their methods' order.
struct IOleObjectLike : IUnknown {
    // Callers reach these methods by their place in the function table, so the declaration order
    // is part of the contract. IUnknown fills slots 0 to 2, which puts SetClientSite at 3 and
    // DoVerb at 11. An inserted, removed or reordered method would send later calls to the wrong
    // one, so methods the tests don't need are still declared.
    virtual HRESULT SetClientSite(IUnknown* site) = 0;
    virtual HRESULT GetClientSite(IUnknown** out) = 0;
    virtual HRESULT SetHostNames(const OLECHAR* app, const OLECHAR* object) = 0;
    virtual HRESULT Close(uint32_t option) = 0;
    virtual HRESULT SetMoniker(uint32_t, void*) = 0;
    virtual HRESULT GetMoniker(uint32_t, uint32_t, void**) = 0;
    virtual HRESULT InitFromData(void*, int32_t, uint32_t) = 0;
    virtual HRESULT GetClipboardData(uint32_t, void**) = 0;
    virtual HRESULT DoVerb(int32_t verb, void* msg, IUnknown* site, int32_t index, uintptr_t parent,
                           const RECT* r) = 0;
    virtual HRESULT EnumVerbs(IUnknown** out) = 0;
    virtual HRESULT Update() = 0;
    virtual HRESULT IsUpToDate() = 0;
    virtual HRESULT GetUserClassID(CLSID*) = 0;
    virtual HRESULT GetUserType(uint32_t, OLECHAR**) = 0;
    virtual HRESULT SetExtent(uint32_t aspect, size_l* size) = 0;
    virtual HRESULT GetExtent(uint32_t aspect, size_l* size) = 0;
    virtual HRESULT Advise(void*, uint32_t*) = 0;
    virtual HRESULT Unadvise(uint32_t) = 0;
    virtual HRESULT EnumAdvise(void**) = 0;
    virtual HRESULT GetMiscStatus(uint32_t aspect, uint32_t* out) = 0;
    virtual HRESULT SetColorScheme(void*) = 0;
};
// GetWindow and ContextSensitiveHelp come first, at slots 3 and 4, because the real interface
// inherits them from IOleWindow. SetObjectRects lands on slot 7.
struct IOleInPlaceObjectLike : IUnknown {
    virtual HRESULT GetWindow(uintptr_t* out) = 0;
    virtual HRESULT ContextSensitiveHelp(int32_t) = 0;
    virtual HRESULT InPlaceDeactivate() = 0;
    virtual HRESULT UIDeactivate() = 0;
    virtual HRESULT SetObjectRects(const RECT* position, const RECT* clip) = 0;
    virtual HRESULT ReactivateAndUndo() = 0;
};
struct IOleControlLike : IUnknown {
    virtual HRESULT GetControlInfo(control_info* out) = 0;
    virtual HRESULT OnMnemonic(void* msg) = 0;
    virtual HRESULT OnAmbientPropertyChange(DISPID id) = 0;
    virtual HRESULT FreezeEvents(int32_t) = 0;
};
// GetClassID leads because it comes from IPersist; InitNew is at slot 8, after the load and save
// methods.
struct IPersistStreamInitLike : IUnknown {
    virtual HRESULT GetClassID(CLSID*) = 0;
    virtual HRESULT IsDirty() = 0;
    virtual HRESULT Load(void*) = 0;
    virtual HRESULT Save(void*, int32_t) = 0;
    virtual HRESULT GetSizeMax(void*) = 0;
    virtual HRESULT InitNew() = 0;
};
// The final GetExtent is what IViewObject2 adds to IViewObject, and FakeControl gives this face
// out under the IViewObject2 identifier only.
struct IViewObjectLike : IUnknown {
    virtual HRESULT Draw(uint32_t aspect, int32_t index, void* aspect_data, void* target, uintptr_t info_dc,
                         uintptr_t dc, const RECT* bounds, const RECT* wbounds, void* go_on, uintptr_t arg) = 0;
    virtual HRESULT GetColorSet(uint32_t, int32_t, void*, void*, uintptr_t, void**) = 0;
    virtual HRESULT Freeze(uint32_t, int32_t, void*, uint32_t*) = 0;
    virtual HRESULT Unfreeze(uint32_t) = 0;
    virtual HRESULT SetAdvise(uint32_t aspects, uint32_t flags, IUnknown* sink) = 0;
    virtual HRESULT GetAdvise(uint32_t*, uint32_t*, IUnknown**) = 0;
    virtual HRESULT GetExtent(uint32_t, int32_t, void*, size_l*) = 0;
};
struct IEnumVerbLike : IUnknown {
    virtual HRESULT Next(uint32_t count, ole_verb* out, uint32_t* fetched) = 0;
    virtual HRESULT Skip(uint32_t) = 0;
    virtual HRESULT Reset() = 0;
    virtual HRESULT Clone(void**) = 0;
};

// The faces hold a pointer to the control before its definition, so methods that use the pointer
// have to be defined after FakeControl.
struct FakeControl;
// Each face forwards its IUnknown to the control.
#define FACE_UNKNOWN                                                                                  \
    FakeControl* owner;                                                                               \
    HRESULT QueryInterface(const IID& iid, void** out) override;                                      \
    ULONG AddRef() override;                                                                          \
    ULONG Release() override;

// The IOleObject side of the control. The calls whose order matters to the tests are written to
// the owner's log; most of the remaining methods refuse with E_NOTIMPL.
struct ObjectFace : IOleObjectLike {
    // Brings in owner, which has no initialiser here. It is set by the FakeControl constructor, so
    // a face is usable only as a member of a control.
    FACE_UNKNOWN
    HRESULT SetClientSite(IUnknown* site) override;
    // The output is cleared even though the call is refused, so a caller that ignores the result
    // doesn't read an unset pointer.
    HRESULT GetClientSite(IUnknown** out) override { *out = nullptr; return E_NOTIMPL; }
    HRESULT SetHostNames(const OLECHAR* app, const OLECHAR* object) override;
    HRESULT Close(uint32_t) override;
    HRESULT SetMoniker(uint32_t, void*) override { return E_NOTIMPL; }
    HRESULT GetMoniker(uint32_t, uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT InitFromData(void*, int32_t, uint32_t) override { return E_NOTIMPL; }
    HRESULT GetClipboardData(uint32_t, void**) override { return E_NOTIMPL; }
    HRESULT DoVerb(int32_t verb, void*, IUnknown* site, int32_t, uintptr_t, const RECT*) override;
    HRESULT EnumVerbs(IUnknown** out) override;
    HRESULT Update() override { return S_OK; }
    HRESULT IsUpToDate() override { return S_OK; }
    HRESULT GetUserClassID(CLSID* c) override { *c = FAKE_CLSID; return S_OK; }
    HRESULT GetUserType(uint32_t, OLECHAR**) override { return E_NOTIMPL; }
    HRESULT SetExtent(uint32_t aspect, size_l* size) override;
    HRESULT GetExtent(uint32_t, size_l*) override { return E_NOTIMPL; }
    HRESULT Advise(void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unadvise(uint32_t) override { return E_NOTIMPL; }
    HRESULT EnumAdvise(void**) override { return E_NOTIMPL; }
    HRESULT GetMiscStatus(uint32_t, uint32_t* out) override;
    HRESULT SetColorScheme(void*) override { return E_NOTIMPL; }
};
struct InPlaceFace : IOleInPlaceObjectLike {
    FACE_UNKNOWN
    HRESULT GetWindow(uintptr_t* out) override;
    HRESULT ContextSensitiveHelp(int32_t) override { return E_NOTIMPL; }
    HRESULT InPlaceDeactivate() override;
    HRESULT UIDeactivate() override;
    HRESULT SetObjectRects(const RECT* position, const RECT* clip) override;
    HRESULT ReactivateAndUndo() override { return E_NOTIMPL; }
};
struct ControlFace : IOleControlLike {
    FACE_UNKNOWN
    HRESULT GetControlInfo(control_info* out) override;
    HRESULT OnMnemonic(void* msg) override;
    HRESULT OnAmbientPropertyChange(DISPID id) override;
    HRESULT FreezeEvents(int32_t) override { return S_OK; }
};
// Only InitNew does work: the control has no saved state to load, so initialising afresh is the
// one way to start it through this interface.
struct PersistFace : IPersistStreamInitLike {
    FACE_UNKNOWN
    HRESULT GetClassID(CLSID* c) override { *c = FAKE_CLSID; return S_OK; }
    HRESULT IsDirty() override { return S_FALSE; }
    HRESULT Load(void*) override { return E_NOTIMPL; }
    HRESULT Save(void*, int32_t) override { return E_NOTIMPL; }
    HRESULT GetSizeMax(void*) override { return E_NOTIMPL; }
    HRESULT InitNew() override;
};
// Offers no type information, so a caller has to turn names into numbers with GetIDsOfNames before
// it can use Invoke.
struct DispatchFace : IDispatch {
    FACE_UNKNOWN
    HRESULT GetTypeInfoCount(uint32_t* count) override { *count = 0; return S_OK; }
    HRESULT GetTypeInfo(uint32_t, LCID, ITypeInfo** out) override { *out = nullptr; return E_NOTIMPL; }
    HRESULT GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result, EXCEPINFO*,
                   uint32_t*) override;
};

struct ViewFace : IViewObjectLike {
    FACE_UNKNOWN
    HRESULT Draw(uint32_t aspect, int32_t index, void*, void*, uintptr_t, uintptr_t dc, const RECT* bounds,
                 const RECT*, void*, uintptr_t) override;
    HRESULT GetColorSet(uint32_t, int32_t, void*, void*, uintptr_t, void**) override { return E_NOTIMPL; }
    HRESULT Freeze(uint32_t, int32_t, void*, uint32_t*) override { return E_NOTIMPL; }
    HRESULT Unfreeze(uint32_t) override { return E_NOTIMPL; }
    HRESULT SetAdvise(uint32_t, uint32_t, IUnknown*) override { return S_OK; }
    HRESULT GetAdvise(uint32_t*, uint32_t*, IUnknown**) override { return E_NOTIMPL; }
    HRESULT GetExtent(uint32_t, int32_t, void*, size_l*) override { return E_NOTIMPL; }
};

// A control made of one object per interface, all sharing one identity and one reference count
// through owner. It lives on the stack or in the fixture and Release doesn't delete it, so the
// count serves as a measurement: back at 1 means the host has returned what it took.
struct FakeControl : IUnknown {
    ViewFace view;
    ObjectFace object;
    InPlaceFace in_place;
    ControlFace control;
    PersistFace persist;
    DispatchFace dispatch;
    // Starts at 1 for the test's own hold on the control, which is not released.
    int refs = 1;
    // The flags GetMiscStatus reports. A test sets them before ocx_control_create, because they
    // steer what happens during creation.
    uint32_t misc = 0;
    // When false, the query for IPersistStreamInit fails and the control looks like one that needs
    // no initialising.
    bool with_persist = true;
    // The answer to SetObjectRects. Any value but S_OK makes the control refuse its new place, and
    // last_rects then keeps the last accepted one.
    HRESULT rects_answer = S_OK;
    // The calls received, oldest first. Tests compare a prefix, the tail or the whole, and clear
    // it before a step when only that step's calls should count.
    std::vector<std::string> log;
    // Borrowed without a reference of its own, so it may be used only between the control's
    // creation and its tear-down, when the host sets it back to null.
    IUnknown* site = nullptr;
    HWND window = 0;   // the control's own window, none when 0
    RECT last_rects{};
    size_l extent{};
    int32_t value = 7;                 // the "Value" property
    std::vector<std::string> item_args;   // what an indexed "Item" put or get was given
    // Clears the output first, so that a refused interface leaves null. The pointer handed out is
    // the address of the matching face, because the caller will use it through that interface's
    // own function table.
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        // A query for IUnknown through any face ends here and yields the control itself. COM
        // requires that one pointer, as clients compare it to tell whether two interfaces belong
        // to the same object.
        if (IsEqualGUID(iid, IID_IUnknown)) *out = static_cast<IUnknown*>(this);
        else if (IsEqualGUID(iid, IID_IOleObject)) *out = &object;
        else if (IsEqualGUID(iid, IID_IOleInPlaceObject)) *out = &in_place;
        else if (IsEqualGUID(iid, IID_IOleControl)) *out = &control;
        else if (IsEqualGUID(iid, IID_IPersistStreamInit) && with_persist) *out = &persist;
        else if (IsEqualGUID(iid, IID_IDispatch)) *out = &dispatch;
        else if (IsEqualGUID(iid, IID_IViewObject2)) *out = &view;
        // Leaves before the count is raised: a refused query must not cost a reference, or the
        // final check for 1 would fail.
        if (!*out) return E_NOINTERFACE;
        refs++;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    // Points each face back at this control. The pointers are plain addresses, so a copied control
    // would have faces that still report to the source; construct controls in place and don't copy
    // or move them.
    FakeControl() {
        object.owner = in_place.owner = control.owner = persist.owner = dispatch.owner = view.owner = this;
    }
};

// Defines a face's three IUnknown methods by forwarding to the control. These stand outside the
// classes because FakeControl was still incomplete where the faces were declared. A new face needs
// a line below as well as a place in the constructor's chain.
#define FACE_DEFS(F)                                                                                         \
    HRESULT F::QueryInterface(const IID& iid, void** out) { return owner->QueryInterface(iid, out); }        \
    ULONG F::AddRef() { return owner->AddRef(); }                                                            \
    ULONG F::Release() { return owner->Release(); }
FACE_DEFS(ObjectFace)
FACE_DEFS(InPlaceFace)
FACE_DEFS(ControlFace)
FACE_DEFS(PersistFace)
FACE_DEFS(DispatchFace)
FACE_DEFS(ViewFace)

// The view paints its whole rectangle red, and says what it was given.
HRESULT ViewFace::Draw(uint32_t aspect, int32_t index, void*, void*, uintptr_t, uintptr_t dc, const RECT* bounds,
                       const RECT*, void*, uintptr_t) {
    // The entry reads aspect, index, then left, top, right and bottom, as in "Draw 1 -1
    // 0,0,40,30". It is written before painting, so the call is recorded whatever the painting
    // does.
    owner->log.push_back("Draw " + std::to_string(aspect) + " " + std::to_string(index) + " " +
                         std::to_string(bounds->left) + "," + std::to_string(bounds->top) + "," +
                         std::to_string(bounds->right) + "," + std::to_string(bounds->bottom));
    // The brush is created for this one fill and has to be deleted again, or each draw would leave
    // a GDI object behind.
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    FillRect(dc, bounds, red);
    DeleteObject(red);
    return S_OK;
}

// Keeps the low byte of each code unit, which is exact for the ASCII text used here and lossy for
// anything else. A null pointer gives the empty string, so a missing name can be logged too.
std::string narrow(const OLECHAR* s) {
    std::string r;
    for (; s && *s; s++) r += char(*s);
    return r;
}

// A null site is logged under a different text, which lets the tests tell the tear-down call from
// the one made during creation. No reference is taken on the site.
HRESULT ObjectFace::SetClientSite(IUnknown* site) {
    owner->log.push_back(site ? "SetClientSite" : "SetClientSite(null)");
    owner->site = site;
    return S_OK;
}
HRESULT ObjectFace::SetHostNames(const OLECHAR*, const OLECHAR* object) {
    owner->log.push_back("SetHostNames " + narrow(object));
    return S_OK;
}
HRESULT ObjectFace::Close(uint32_t) {
    owner->log.push_back("Close");
    return S_OK;
}
// Only the properties verb fails. The property sheet test depends on that exact code: E_NOTIMPL is
// 0x80004001, and those digits are the caption it expects.
HRESULT ObjectFace::DoVerb(int32_t verb, void*, IUnknown*, int32_t, uintptr_t, const RECT*) {
    owner->log.push_back("DoVerb " + std::to_string(verb));
    return verb == OLEIVERB_PROPERTIES ? E_NOTIMPL : S_OK;
}
// Copies the size out, since the pointer belongs to the caller and may not outlast the call.
HRESULT ObjectFace::SetExtent(uint32_t, size_l* size) {
    owner->log.push_back("SetExtent");
    owner->extent = *size;
    return S_OK;
}
HRESULT ObjectFace::GetMiscStatus(uint32_t, uint32_t* out) {
    *out = owner->misc;
    return S_OK;
}

// Two verbs, their names from the task allocator as the caller frees them.
struct VerbEnum : IEnumVerbLike {
    // The count starts at 1 for the global object itself, and at is the index of the next verb to
    // give.
    int refs = 1, at = 0;
    HRESULT QueryInterface(const IID&, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    // Gives one verb per call whatever count was asked for, so a caller has to repeat until it
    // sees S_FALSE. With two names, calls one and two succeed and the third reports the end with
    // fetched at 0.
    HRESULT Next(uint32_t, ole_verb* out, uint32_t* fetched) override {
        static const char16_t* const names[] = {u"&Edit", u"&Properties..."};
        *fetched = 0;
        if (at >= 2) return S_FALSE;
        const char16_t* s = names[at];
        size_t k = std::char_traits<char16_t>::length(s);
        // Room for the text and its terminator at two bytes per unit: "&Edit" has 5 units, so 12
        // bytes. A pointer to the static literal itself could not be given, because the caller
        // frees what it receives.
        auto* copy = static_cast<OLECHAR*>(CoTaskMemAlloc((k + 1) * 2));
        memcpy(copy, s, (k + 1) * 2);
        *out = ole_verb{at == 0 ? 0 : -7, copy, 0, 0};
        *fetched = 1;
        at++;
        return S_OK;
    }
    HRESULT Skip(uint32_t) override { return E_NOTIMPL; }
    HRESULT Reset() override { at = 0; return S_OK; }
    HRESULT Clone(void**) override { return E_NOTIMPL; }
};
// Shared by the tests of this program, so its state outlives each of them. The cursor is rewound
// on each enumeration, and a caller that forgets its Release leaves refs above 1 for the check in
// the verb list test.
VerbEnum verbs;
HRESULT ObjectFace::EnumVerbs(IUnknown** out) {
    // Rewinds the shared enumerator; without this a second listing would start at the end and look
    // empty.
    verbs.at = 0;
    // The reference that goes with the returned pointer, for the caller to release.
    verbs.refs++;
    *out = &verbs;
    return S_OK;
}

// A control without a window answers E_FAIL with a zero handle, which is the default. Tests that
// want subclassing set owner->window before the control is created.
HRESULT InPlaceFace::GetWindow(uintptr_t* out) {
    *out = uintptr_t(owner->window);
    return owner->window ? S_OK : E_FAIL;
}
HRESULT InPlaceFace::InPlaceDeactivate() {
    owner->log.push_back("InPlaceDeactivate");
    return S_OK;
}
HRESULT InPlaceFace::UIDeactivate() {
    owner->log.push_back("UIDeactivate");
    return S_OK;
}
// The call is logged even when it is refused, so a test can see that the host asked. The rectangle
// is copied only on acceptance, which makes last_rects the place the control agreed to.
HRESULT InPlaceFace::SetObjectRects(const RECT* position, const RECT*) {
    owner->log.push_back("SetObjectRects");
    if (owner->rects_answer == S_OK) owner->last_rects = *position;
    return owner->rects_answer;
}
// Succeeds with no accelerators, so the control claims no keys of its own.
HRESULT ControlFace::GetControlInfo(control_info* out) {
    owner->log.push_back("GetControlInfo");
    out->accelerator_count = 0;
    out->flags = 0;
    return S_OK;
}
// Laid over the untyped pointer OnMnemonic receives, so its fields must match the platform's MSG.
// With 8-byte handles message is at offset 8 and wparam at 16, after 4 bytes of padding.
struct key_message {
    uintptr_t window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;
    int32_t x, y;
};
// Logs the message number and the key: 'K' sent as a key-down arrives as "OnMnemonic 256 75".
HRESULT ControlFace::OnMnemonic(void* msg) {
    auto* m = static_cast<key_message*>(msg);
    owner->log.push_back("OnMnemonic " + std::to_string(m->message) + " " + std::to_string(m->wparam));
    return S_OK;
}
HRESULT ControlFace::OnAmbientPropertyChange(DISPID id) {
    owner->log.push_back("OnAmbientPropertyChange " + std::to_string(id));
    return S_OK;
}
HRESULT PersistFace::InitNew() {
    owner->log.push_back("InitNew");
    return S_OK;
}

// The numbers given here are the ones Invoke switches on. "Broken" resolves but then fails in
// Invoke, which lets a test tell a property that can't be set from a name that doesn't exist.
HRESULT DispatchFace::GetIDsOfNames(const IID&, OLECHAR** names, uint32_t count, LCID, DISPID* ids) {
    std::string n = narrow(names[0]);
    // Set before the lookup, so that an unknown name leaves DISPID_UNKNOWN behind and not whatever
    // the caller's array held.
    for (uint32_t i = 0; i < count; i++) ids[i] = DISPID_UNKNOWN;
    if (n == "Value") ids[0] = 1;
    else if (n == "Item") ids[0] = 2;
    else if (n == "Broken") ids[0] = 3;
    else return DISP_E_UNKNOWNNAME;
    return S_OK;
}

// Arguments of an untyped call may come by reference.
int64_t variant_int(const VARIANT& v) {
    // A variant that points to another variant is unwrapped first, by recursion, so the code below
    // deals only with plain values and direct references.
    if (v.vt == (VT_VARIANT | VT_BYREF)) return variant_int(*static_cast<const VARIANT*>(v.byref));
    // The members of the variant's union start at one address, so the address of llVal serves for
    // each by-value type; the switch decides how many bytes are read from it.
    const void* at = (v.vt & VT_BYREF) ? v.byref : &v.llVal;
    // The mask removes the by-reference flag and leaves the base type: 0x4003, an int32 by
    // reference, becomes 3, which is VT_I4.
    switch (v.vt & 0xFFF) {
        case VT_I4: return *static_cast<const int32_t*>(at);
        case VT_I2: return *static_cast<const int16_t*>(at);
        case VT_UI1: return *static_cast<const uint8_t*>(at);
        case VT_I1: return *static_cast<const int8_t*>(at);
        // A true VARIANT_BOOL is stored as -1, so it is turned into 1; otherwise it would look
        // like the -1 used below for an unsupported type.
        case VT_BOOL: return *static_cast<const int16_t*>(at) ? 1 : 0;
        // Means "no integer here", but a genuine -1 gives the same result. variant_text allows for
        // this by handling negative results separately.
        default: return -1;
    }
}

// Turns an argument into text so that mixed indices and values can be compared as one list of
// strings: the integer 2, the string abc and the integer 5 become "2", "abc", "5".
std::string variant_text(const VARIANT& v) {
    if (v.vt == (VT_VARIANT | VT_BYREF)) return variant_text(*static_cast<const VARIANT*>(v.byref));
    // Has to come before the integer test. By reference the variant holds a pointer to the BSTR,
    // which takes one more step to reach the text.
    if ((v.vt & 0xFFF) == VT_BSTR) return narrow((v.vt & VT_BYREF) ? *static_cast<BSTR*>(v.byref) : v.bstrVal);
    // Only results of 0 and up are settled here. A negative one is either a real negative number,
    // which the by-value cases below print, or a type variant_int doesn't read.
    if (variant_int(v) >= 0) return std::to_string(variant_int(v));
    if (v.vt == VT_BSTR) return narrow(v.bstrVal);
    if (v.vt == VT_I4) return std::to_string(v.lVal);
    if (v.vt == VT_I2) return std::to_string(v.iVal);
    if (v.vt == VT_UI1) return std::to_string(v.bVal);
    if (v.vt == VT_R8) return std::to_string(v.dblVal);
    // Names the type number for anything unhandled, so an unexpected argument shows up in the
    // failed comparison: an empty variant reads "vt0".
    return "vt" + std::to_string(v.vt);
}

HRESULT DispatchFace::Invoke(DISPID id, const IID&, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                             EXCEPINFO*, uint32_t*) {
    // Assignment by value and by reference are treated alike.
    bool put = flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF);
    // Fails for reads and writes both; the pending settings test uses it as the entry that stops
    // the list.
    if (id == 3) return E_FAIL;
    if (id == 1) {
        if (put) {
            // A plain property takes exactly the new value. An index passed along by mistake is
            // reported here rather than stored.
            if (params->cArgs != 1) return DISP_E_BADPARAMCOUNT;
            owner->value = int32_t(variant_int(params->rgvarg[0]));
            return S_OK;
        }
        // The result pointer may be null when the caller doesn't want the value.
        if (result) {
            result->vt = VT_I4;
            result->lVal = owner->value;
        }
        return S_OK;
    }
    if (id == 2) {
        // the arguments come last first
        owner->item_args.clear();
        // Walks the array backwards to restore the written order. Setting Item[2;abc] to 5 passes
        // 5, abc, 2 and is recorded as 2, abc, 5. The decrement inside the condition keeps the
        // unsigned index from running below zero, and with no arguments the loop doesn't start.
        for (uint32_t i = params->cArgs; i-- > 0;) owner->item_args.push_back(variant_text(params->rgvarg[i]));
        if (result && !put) {
            result->vt = VT_I4;
            // A read answers with how many arguments it was given, so Item[3;x] yields 2.
            result->lVal = int32_t(owner->item_args.size());
        }
        return S_OK;
    }
    return DISP_E_MEMBERNOTFOUND;
}

// Doesn't create anything: it hands out the control the test put in next, which must stay alive
// until the host has let go of it.
struct Factory : IClassFactory {
    FakeControl* next = nullptr;
    int refs = 1;
    HRESULT QueryInterface(const IID& iid, void** out) override {
        *out = nullptr;
        // Accepts only the two interfaces a class factory has.
        if (!IsEqualGUID(iid, IID_IUnknown) && !IsEqualGUID(iid, IID_IClassFactory)) return E_NOINTERFACE;
        refs++;
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
    HRESULT CreateInstance(IUnknown*, const IID& iid, void** out) override {
        // No control prepared means creation fails, the way a test gets a class that resolves but
        // can't be instantiated.
        if (!next) {
            *out = nullptr;
            return E_OUTOFMEMORY;
        }
        // The query adds the reference the caller receives, so a control at 1 leaves here at 2.
        return next->QueryInterface(iid, out);
    }
    HRESULT LockServer(int) override { return S_OK; }
};

constexpr int PID_CLASSID_ = 319, PID_CLASSNAME_ = 9;

// Gives each test a fresh workspace, a registry in its own temporary folder, a registered factory,
// a form and an OCXClass object. The control itself is made only by make_control, because several
// tests change the fake or the factory first.
struct OcxHosting : ::testing::Test {
    std::string dir;
    Factory factory;
    FakeControl fake;
    uint32_t cookie = 0;
    // Object numbers, with 0 for none. TearDown destroys ctl when it is not 0, so a test that
    // destroys the control itself must set ctl back to 0.
    int form = 0, cls = 0, ctl = 0;
    // The class's record once ocx_class_create has succeeded. A test that creates the class with
    // its own variable assigns it here for TearDown to release.
    ole_client_record* record = nullptr;
    void SetUp() override {
        dir = test_support::make_temp_folder("ocx_hosting_test");
        // Has to precede the registry writes below, so that they go to this test's folder.
        registry_set_folder(dir.c_str());
        test_support::fresh_workspace();
        gui_table_check();
        ole_install();
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, u"Fake.Control.1\\CLSID", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        // The size counts bytes and includes the terminator: 38 characters and one zero make 39
        // units of two bytes.
        RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(FAKE_CLSID_TEXT), 39 * 2);
        RegCloseKey(k);
        // The cookie identifies this registration and is needed again to revoke it in TearDown.
        ASSERT_EQ(CoRegisterClassObject(FAKE_CLSID, &factory, CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &cookie),
                  S_OK);
        // The form is made first because it is the parent of the controls; the class object is
        // independent of it.
        form = gui_new_record(1, 1, nullptr);
        cls = gui_new_record(GC_OCXCLASS_CODE, 1, nullptr);
    }
    void TearDown() override {
        // The control goes before its class, since it was created from the class's record. The
        // destroyed hook runs while the object still exists, and only then is the object dropped.
        if (ctl) {
            gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(ctl);
            gui_drop_record(ctl);
        }
        // a made class's record is its object's: it goes with the object, or a
        // later object of the same number would release it a second time
        if (record && ocx_class_record(cls) == record) ocx_class_release(cls);
        else if (record) ocx_class_record_release(record);
        // Holds after either branch: whoever owned the record, the class must no longer refer to
        // it.
        EXPECT_EQ(ocx_class_record(cls), nullptr);
        CoRevokeClassObject(cookie);
        com_layer_reset();
        // The registry is moved off the folder before the folder is removed.
        registry_set_folder(nullptr);
        (void)test_support::remove_temp_folder(dir);
    }
    // Stores a text under a property number of the object; the new array is handed over and not
    // released here.
    void give(int n, int id, const char16_t* text) { gui_other_store(n, id, wide_string_array(text)); }
    // Reads at most 256 characters and keeps the low byte of each, enough for the short ASCII
    // texts compared here.
    std::string text_of(word v) {
        std::string r;
        char32_t t[256];
        uint64_t k = gui_text(v, t, 256);
        for (uint64_t i = 0; i < k; i++) r += char(t[i]);
        return r;
    }
    // A control of the class, its creation's log.
    int make_control() {
        // The name must be in place before ocx_class_create, which resolves the class from it.
        give(cls, PID_CLASSNAME_, u"Fake.Control.1");
        // Checked with EXPECT because gtest's ASSERT macros return without a value, which a
        // function returning int doesn't allow.
        EXPECT_EQ(ocx_class_create(cls, &record), 0);
        // Set before the creation call, which asks the factory for its instance.
        factory.next = &fake;
        // placed in pixels: 20 across, 10 down, 40 wide and 30 high
        ctl = gui_new_record(GC_OCXCONTROL_CODE, form, nullptr);
        window_test_support::give(ctl, PX_COORD, gui_text_value(u"Pixel"));
        window_test_support::give(ctl, PX_POSN, window_test_support::pair(10, 20));
        // Pairs are down first, then across: position 10, 20 and size 30, 40 give the rectangle
        // left 20, top 10, right 60, bottom 40.
        window_test_support::give(ctl, PX_SIZE, window_test_support::pair(30, 40));
        // Returns the creation code, 0 for success. ctl is already set by then, so TearDown cleans
        // up after a failure as well.
        return ocx_control_create(ctl, record);
    }
};

TEST_F(OcxHosting, TheClassResolvesFromClassIdOrClassNameOrIsRefused) {
    // neither: 373; a ClassID that is no GUID and no name: 372
    ole_client_record* r = nullptr;
    EXPECT_EQ(ocx_class_create(cls, &r), OCX_MSG_NO_CLSID);
    // Each attempt stores into r, so r is released before the next call overwrites it.
    ocx_class_record_release(r);
    give(cls, PID_CLASSID_, u"not a guid");
    EXPECT_EQ(ocx_class_create(cls, &r), OCX_MSG_BAD_CLSID);
    ocx_class_record_release(r);
    // with a ClassName that resolves, ClassID then holds the class's text
    give(cls, PID_CLASSNAME_, u"Fake.Control.1");
    // ClassID still holds "not a guid" at this point, so success shows that ClassName is used when
    // ClassID can't be read as an identifier.
    EXPECT_EQ(ocx_class_create(cls, &r), 0);
    EXPECT_EQ(text_of(gui_other_value(cls, PID_CLASSID_)), narrow(FAKE_CLSID_TEXT));
    CLSID got;
    ASSERT_NE(ocx_class_id_of_object(cls, &got), nullptr);
    EXPECT_TRUE(IsEqualGUID(got, FAKE_CLSID));
    EXPECT_NE(r->interfaces->slots[IS_FACTORY], nullptr);
    // Hands the record to the fixture, which releases it; r is used again below for another class.
    record = r;
    // a valid class with no factory: 374
    int other = gui_new_record(GC_OCXCLASS_CODE, 1, nullptr);
    // Well formed, but nothing is registered under it, so the class passes the identifier checks
    // and fails only when its factory is sought.
    give(other, PID_CLASSID_, u"{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(ocx_class_create(other, &r), OCX_MSG_NO_FACTORY);
    ocx_class_record_release(r);
    gui_drop_record(other);
}

TEST_F(OcxHosting, ClientSiteComesBeforeOrAfterInitialisingAsTheControlAsks) {
    // One case per row: the status flags, whether the control can be initialised, and the calls
    // expected first. The third row shows that a control without IPersistStreamInit still gets its
    // site.
    struct row {
        uint32_t misc;
        bool persist;
        std::vector<std::string> first;
    } rows[] = {
        {0, true, {"InitNew", "SetClientSite"}},
        {OLEMISC_SETCLIENTSITEFIRST, true, {"SetClientSite", "InitNew"}},
        {0, false, {"SetClientSite"}},
    };
    give(cls, PID_CLASSNAME_, u"Fake.Control.1");
    ASSERT_EQ(ocx_class_create(cls, &record), 0);
    for (const row& r : rows) {
        // A new control for each row, so that the log and the count start clean. It is declared
        // inside the loop and therefore has to be torn down before the round ends.
        FakeControl f;
        f.misc = r.misc;
        f.with_persist = r.persist;
        factory.next = &f;
        int n = gui_new_record(GC_OCXCONTROL_CODE, form, nullptr);
        ASSERT_EQ(ocx_control_create(n, record), 0);
        // Compares only as many calls as the row lists. The next check then pins the call right
        // after them, index 2 for the first two rows and 1 for the third, so nothing can slip in
        // between.
        std::vector<std::string> start(f.log.begin(), f.log.begin() + long(r.first.size()));
        EXPECT_EQ(start, r.first) << r.misc;
        EXPECT_EQ(f.log[r.first.size()], "GetControlInfo");
        gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(n);
        gui_drop_record(n);
        // torn down: out of place, without a site, closed; every reference back
        std::vector<std::string> tail(f.log.end() - 4, f.log.end());
        EXPECT_EQ(tail, (std::vector<std::string>{"UIDeactivate", "InPlaceDeactivate", "SetClientSite(null)",
                                                  "Close"}));
        // The one remaining reference is the test's own; a higher count would be a reference the
        // host kept.
        EXPECT_EQ(f.refs, 1);
    }
}

TEST_F(OcxHosting, AVisibleControlIsShownAndActivatedAnInvisibleOneNever) {
    ASSERT_EQ(make_control(), 0);
    // Matches the start of an entry, because entries such as SetHostNames carry more text after
    // the name.
    auto has = [&](const std::string& s) {
        for (auto& l : fake.log)
            if (l.rfind(s, 0) == 0) return true;
        return false;
    };
    EXPECT_TRUE(has("SetHostNames"));
    // Verb -1 is OLEIVERB_SHOW; the -5 checked next is OLEIVERB_INPLACEACTIVATE.
    EXPECT_TRUE(has("DoVerb -1"));
    EXPECT_TRUE(has("DoVerb -5"));
    FakeControl hidden;
    // Set before creation, when the flag decides that the control is neither shown nor given host
    // names.
    hidden.misc = OLEMISC_INVISIBLE_AT_RUN_TIME;
    factory.next = &hidden;
    int n = gui_new_record(GC_OCXCONTROL_CODE, form, nullptr);
    ASSERT_EQ(ocx_control_create(n, record), 0);
    for (auto& l : hidden.log) EXPECT_EQ(l.find("DoVerb"), std::string::npos) << l;
    for (auto& l : hidden.log) EXPECT_EQ(l.find("SetHostNames"), std::string::npos) << l;
    gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(n);
    gui_drop_record(n);
}

TEST_F(OcxHosting, ANoInstanceClassGivesNotCreated) {
    give(cls, PID_CLASSNAME_, u"Fake.Control.1");
    ASSERT_EQ(ocx_class_create(cls, &record), 0);
    // The class itself resolves and has a factory; only the request for an instance fails.
    factory.next = nullptr;
    // Kept out of ctl because creation is going to fail, so only the object is dropped and the
    // destroyed hook isn't run.
    int n = gui_new_record(GC_OCXCONTROL_CODE, form, nullptr);
    EXPECT_EQ(ocx_control_create(n, record), OCX_MSG_NOT_CREATED);
    gui_drop_record(n);
}

TEST_F(OcxHosting, ASizeIsTakenOnlyWhenTheControlTakesItsRectangle) {
    ASSERT_EQ(make_control(), 0);
    // 100 pixels wide and 50 high, different from the 40 by 30 the control was created with, so
    // the new size can't be confused with the old.
    RECT r{10, 20, 110, 70};
    ocx_set_extent(ctl, r, true);
    RECT stored;
    ASSERT_TRUE(ocx_stored_rect(ctl, &stored));
    EXPECT_EQ(stored.left, 10);
    EXPECT_EQ(stored.right, 110);
    HDC screen = GetDC(0);
    int dx = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(0, screen);
    // Pixels become units of 0.01 mm: at 96 pixels to the inch, 2540 * 100 / 96 is 2645 after
    // integer division. A resolution of 0 or less is replaced by 96, which also avoids dividing by
    // zero.
    EXPECT_EQ(fake.extent.cx, 2540 * 100 / (dx > 0 ? dx : 96));
    // refused: neither the stored rectangle nor the extent changes
    fake.rects_answer = E_FAIL;
    size_l before = fake.extent;
    fake.log.clear();
    ocx_set_extent(ctl, RECT{0, 0, 300, 300}, true);
    ASSERT_TRUE(ocx_stored_rect(ctl, &stored));
    EXPECT_EQ(stored.right, 110);
    EXPECT_EQ(fake.extent.cx, before.cx);
    // The rectangle is offered first and the refusal ends the matter, so SetExtent must not
    // appear. Otherwise the control would hold a size that the stored rectangle contradicts.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"SetObjectRects"}));
}

TEST_F(OcxHosting, VerbListNamesTheControlsVerbsInOrder) {
    ASSERT_EQ(make_control(), 0);
    pocket* v = ocx_verb_list(ctl);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(pocket_element_count(v), 2u);
    EXPECT_EQ(text_of(gui_items(as_word(v))[0]), "&Edit");
    EXPECT_EQ(text_of(gui_items(as_word(v))[1]), "&Properties...");
    // release_slot works on the address of a word, so the vector needs a variable of its own.
    word w = as_word(v);
    release_slot(&w);
    // EnumVerbs raised the count to 2; 1 shows that the listing released the enumerator after its
    // last verb.
    EXPECT_EQ(verbs.refs, 1);
}

TEST_F(OcxHosting, PropertiesByNamePlainIndexedAndPending) {
    ASSERT_EQ(make_control(), 0);
    ASSERT_TRUE(ocx_get_property(ctl, u"Value"));
    bool ok;
    // The value read is left in Rslt; 7 is what a new FakeControl holds.
    EXPECT_EQ(gui_int_of(Rslt.pocket, &ok), 7);
    EXPECT_FALSE(ocx_get_property(ctl, u"NoSuchThing"));
    // a put with the value in Rarg
    ocx_parse_indexed_name(u"Value", as_word(int_scalar_from_i64(42)));
    EXPECT_TRUE(ocx_set_property(ctl, u"Value"));
    // Drops the value just assigned, so that Rarg is empty before the next one is put there.
    release_register(Rarg);
    EXPECT_EQ(fake.value, 42);
    // the indices of a name go first, the value last
    ocx_parse_indexed_name(u"Item[2;abc]", as_word(int_scalar_from_i64(5)));
    EXPECT_TRUE(ocx_set_property(ctl, u"Item[2;abc]"));
    release_register(Rarg);
    // The name's own indices precede the assigned value, in the order they were written between
    // the brackets.
    EXPECT_EQ(fake.item_args, (std::vector<std::string>{"2", "abc", "5"}));
    ASSERT_TRUE(ocx_get_property(ctl, u"Item[3;x]"));
    EXPECT_EQ(fake.item_args, (std::vector<std::string>{"3", "x"}));
    // pending settings apply in order and stop at the first that fails
    ocx_pending_add(ctl, as_word(wide_string_array(u"Value")), as_word(int_scalar_from_i64(9)));
    // This entry fails in Invoke and stands between two valid ones, so the third shows whether the
    // list goes on after a failure.
    ocx_pending_add(ctl, as_word(wide_string_array(u"Broken")), as_word(int_scalar_from_i64(1)));
    ocx_pending_add(ctl, as_word(wide_string_array(u"Value")), as_word(int_scalar_from_i64(11)));
    EXPECT_EQ(ocx_apply_pending_properties(ctl), 1);
    // 9 comes from the first entry; 11 would mean the entry after the failure had been applied.
    EXPECT_EQ(fake.value, 9);
    EXPECT_EQ(ocx_apply_pending_properties(ctl), 1);   // the list went with the first application
    EXPECT_EQ(fake.value, 9);
}

TEST_F(OcxHosting, DatesFromTheFirstOfJanuary1600) {
    // Parts are year, month, day and then the time of day. Day 0 is 30 December 1899, so noon on 1
    // January 1900 is 2.5. The first of January 1600 lies 109571 days before day 0, and the day
    // before that is refused.
    struct row {
        int32_t parts[6];
        int ok;
        double date;
    } rows[] = {
        {{1899, 12, 30, 0, 0, 0}, 1, 0.0},
        {{1600, 1, 1, 0, 0, 0}, 1, -109571.0},
        {{1599, 12, 31, 0, 0, 0}, 0, 0.0},
        {{1900, 1, 1, 12, 0, 0}, 1, 2.5},
    };
    for (const row& r : rows) {
        double d = 0;
        EXPECT_EQ(ole_date_from_parts(&d, r.parts), r.ok) << r.parts[0];
        // The date is compared only for accepted rows; for a refused one the result alone counts.
        if (r.ok) EXPECT_DOUBLE_EQ(d, r.date) << r.parts[0];
    }
}

TEST_F(OcxHosting, AnObjectWithoutAFontHasTheSystemFont) {
    ocx_font_desc f;
    ocx_ambient_font(0x7FFF, &f);
    EXPECT_EQ(narrow(f.face), "System");
    // A currency value scaled by 10000, so 140000 is a size of 14.
    EXPECT_EQ(f.size_cy, 140000);
    EXPECT_EQ(f.weight, 400);
    // DEFAULT_CHARSET.
    EXPECT_EQ(f.charset, 1);
    EXPECT_FALSE(f.italic || f.underline || f.strike);
    // 2048 is LOCALE_SYSTEM_DEFAULT, the locale of an object that has none of its own.
    EXPECT_EQ(ocx_object_locale(form), 2048u);
}

TEST_F(OcxHosting, AmbientFontChangeReachesTheControlsBelow) {
    ASSERT_EQ(make_control(), 0);
    // Removes the calls made during creation, so the comparison below can demand exactly one.
    fake.log.clear();
    ocx_ambient_font_changed(form);
    // -703 is DISPID_AMBIENT_FONT, the number a control uses to ask its container for the font.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"OnAmbientPropertyChange -703"}));
    fake.log.clear();
    // A second form with no controls below it: the change must reach only the controls under the
    // object it was made for.
    int other = gui_new_record(1, 1, nullptr);
    ocx_ambient_font_changed(other);
    EXPECT_TRUE(fake.log.empty());
    gui_drop_record(other);
    // a font given to the form reaches the control as its ambient font
    temps_node face, height;
    // Both arrays stay on the temps list while the vector is allocated, and are afterwards read
    // from their nodes, because the heap can move and would leave an earlier pointer stale. The
    // list is popped in reverse order.
    temps_push(&face, wide_string_array(u"Courier New"));
    temps_push(&height, int_scalar_from_i64(16));
    pocket* description = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&height);
    temps_pop(&face);
    // The references pass into the vector, so the two arrays are not released separately.
    gui_items(as_word(description))[0] = face.pocket;
    gui_items(as_word(description))[1] = height.pocket;
    gui_other_store(form, gui_property_id(u"FontObj"), description);
    // Cleared after the property is stored, so only what object_font_applied itself causes is
    // compared.
    fake.log.clear();
    object_font_applied(form);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"OnAmbientPropertyChange -703"}));
    fake.log.clear();
    // a mnemonic goes to the control as a key-down message
    ocx_send_mnemonic(ctl, 'K');
    // 256 is WM_KEYDOWN and 75 the code of K.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"OnMnemonic 256 75"}));
}

// The control reads its container's ambient values through the site's dispatch.
TEST_F(OcxHosting, TheSiteAnswersTheAmbientFontAsAFontObjectKeptUntilTheFontChanges) {
    ASSERT_EQ(make_control(), 0);
    ASSERT_NE(fake.site, nullptr);
    IDispatch* ambient = nullptr;
    // Goes the way a real control would, from the site it was given to that site's dispatch
    // interface. The reference obtained is released near the end of the test.
    ASSERT_EQ(fake.site->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&ambient)), S_OK);
    // Taken before the first read, so the last check shows whether the site's font objects are
    // gone.
    long fonts_before = ole_font_live_count();
    // Reads one ambient value with no arguments. The variant is initialised first because Invoke
    // expects a valid one to write to, and the caller clears it when done.
    auto read = [&](DISPID id, VARIANT* v) {
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VariantInit(v);
        return ambient->Invoke(id, GUID_NULL, 2048, DISPATCH_PROPERTYGET, &none, v, nullptr, nullptr);
    };
    // Gives face and scaled size as one text, such as "System 140000". It takes its own reference
    // through the query and returns it, so the caller's hold on the font is unchanged.
    auto face_and_size = [&](IUnknown* font) {
        IFont* f = nullptr;
        EXPECT_EQ(font->QueryInterface(IID_IFont, reinterpret_cast<void**>(&f)), S_OK);
        if (!f) return std::string();
        BSTR name = nullptr;
        CY size{};
        f->get_Name(&name);
        f->get_Size(&size);
        // The handle belongs to the font object, so it is checked but not deleted.
        HFONT h = 0;
        EXPECT_EQ(f->get_hFont(&h), S_OK);
        EXPECT_NE(h, HFONT(0));
        std::string r = narrow(name) + " " + std::to_string(size.int64);
        SysFreeString(name);
        f->Release();
        return r;
    };
    VARIANT a, b;
    ASSERT_EQ(read(-703, &a), S_OK);
    ASSERT_EQ(a.vt, VT_DISPATCH);
    EXPECT_EQ(face_and_size(a.pdispVal), "System 140000");
    // read again with no change: the same object
    ASSERT_EQ(read(-703, &b), S_OK);
    // Both variants hold references while the pointers are compared, so equal pointers do mean the
    // same object.
    EXPECT_EQ(a.pdispVal, b.pdispVal);
    VariantClear(&b);
    // a font given to the form makes a new one; the old stays the caller's
    temps_node face, height;
    temps_push(&face, wide_string_array(u"Tavrel Mono"));
    temps_push(&height, int_scalar_from_i64(-16));
    pocket* description = pocket_alloc(ET_NESTED, 1, 2);
    temps_pop(&height);
    temps_pop(&face);
    gui_items(as_word(description))[0] = face.pocket;
    gui_items(as_word(description))[1] = height.pocket;
    gui_other_store(form, gui_property_id(u"FontObj"), description);
    object_font_applied(form);
    ASSERT_EQ(read(-703, &b), S_OK);
    ASSERT_EQ(b.vt, VT_DISPATCH);
    // The first font is still held in a, so its address can't have been reused and a different
    // pointer proves a new object.
    EXPECT_NE(a.pdispVal, b.pdispVal);
    // Only the face is compared; the size that follows in the text is left open.
    EXPECT_EQ(face_and_size(b.pdispVal).rfind("Tavrel Mono ", 0), 0u);
    // The earlier font must still answer as before: a control may keep one for as long as it holds
    // a reference.
    EXPECT_EQ(face_and_size(a.pdispVal), "System 140000");
    VariantClear(&a);
    VariantClear(&b);
    // the colours are the form's
    ASSERT_EQ(read(-701, &a), S_OK);
    EXPECT_EQ(a.vt, VT_I4);
    COLORREF form_back;
    // -701 is the ambient background colour. The form's own colour is expected if it has one,
    // otherwise the system's button face; form_back is read only when the lookup succeeds.
    EXPECT_EQ(uint32_t(a.lVal), gui_object_colour(form, true, &form_back) ? form_back : GetSysColor(COLOR_BTNFACE));
    ambient->Release();
    // the site's own font object goes with the control
    gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(ctl);
    gui_drop_record(ctl);
    // Keeps TearDown from destroying the same control again.
    ctl = 0;
    // Both callers' references were cleared above, so any surplus would be a font still held by
    // the site.
    EXPECT_EQ(ole_font_live_count(), fonts_before);
}

// The control's own procedure: what reached it.
std::vector<unsigned> control_messages;
// Records the message before passing it on, so a message is noted even when the default procedure
// ignores it.
LRESULT control_own_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    control_messages.push_back(msg);
    return DefWindowProcW(w, msg, wp, lp);
}

TEST_F(OcxHosting, TheControlsWindowIsSubclassedWhileItsSiteLives) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = control_own_proc;
    wc.lpszClassName = u"FakeControlWindow";
    // Both window tests register this name with the same procedure, so the result isn't checked: a
    // class that is already there serves as well.
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"FakeControlWindow", u"", 0, 0, 0, 40, 30, 0, 0, 0, nullptr);
    ASSERT_NE(w, HWND(0));
    // Read before the control is created, as the value the window must have again afterwards.
    intptr_t own = GetWindowLongPtrW(w, GWLP_WNDPROC);
    // The host learns of the window through GetWindow, so the handle must be set before
    // make_control.
    fake.window = w;
    ASSERT_EQ(make_control(), 0);
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), reinterpret_cast<intptr_t>(&ocx_control_window_proc));
    // The window carries the number of its object, by which the procedure can find the control
    // again.
    EXPECT_EQ(int(hwnd_data_find(w, HWD_OBJECT)), ctl);
    // messages go on to the control's own procedure
    control_messages.clear();
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"abc"));
    SendMessageW(w, 0x201, 1, 0);   // a press on an object that is not draggable
    // Each message arrives once and in order, which shows that the replacing procedure passes them
    // on without repeating or swallowing any.
    EXPECT_EQ(control_messages, (std::vector<unsigned>{WM_SETTEXT, 0x201}));
    // the control goes: its window keeps its own procedure
    gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(ctl);
    gui_drop_record(ctl);
    ctl = 0;
    // The window outlives the control here. If the host's procedure stayed in place, later
    // messages would be handled for an object that no longer exists.
    EXPECT_EQ(GetWindowLongPtrW(w, GWLP_WNDPROC), own);
    EXPECT_EQ(hwnd_data_find(w, HWD_OBJECT), 0u);
    control_messages.clear();
    SendMessageW(w, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"x"));
    EXPECT_EQ(control_messages, (std::vector<unsigned>{WM_SETTEXT}));
    DestroyWindow(w);
}

TEST_F(OcxHosting, AControlWindowDestroyedFirstGetsItsProcedureBack) {
    WNDCLASSW wc{};
    wc.lpfnWndProc = control_own_proc;
    wc.lpszClassName = u"FakeControlWindow";
    RegisterClassW(&wc);
    HWND w = CreateWindowExW(0, u"FakeControlWindow", u"", 0, 0, 0, 40, 30, 0, 0, 0, nullptr);
    fake.window = w;
    ASSERT_EQ(make_control(), 0);
    control_messages.clear();
    // The reverse order of tear-down: the window goes while the site still lives, and the
    // control's own procedure must still see its WM_DESTROY.
    DestroyWindow(w);
    EXPECT_NE(std::find(control_messages.begin(), control_messages.end(), unsigned(WM_DESTROY)),
              control_messages.end());
    // The handle is dead now; cleared so that the control's tear-down, which follows in TearDown,
    // isn't given it.
    fake.window = 0;
}

TEST_F(OcxHosting, FontsTravelAsOleFontsAndBackAsDescriptions) {
    // Builds a six-item font description: face, height, a 0, italic, underline, weight. All items
    // are held on the temps list during the allocation and popped in the reverse of the order they
    // were pushed.
    auto description = [](const char16_t* face, int64_t height, int64_t italic, int64_t weight) {
        temps_node items[4];
        temps_push(&items[0], wide_string_array(face));
        temps_push(&items[1], int_scalar_from_i64(height));
        temps_push(&items[2], int_scalar_from_i64(0));
        temps_push(&items[3], int_scalar_from_i64(italic));
        temps_node weight_item, underline;
        temps_push(&underline, int_scalar_from_i64(0));
        temps_push(&weight_item, int_scalar_from_i64(weight));
        pocket* v = pocket_alloc(ET_NESTED, 1, 6);
        temps_pop(&weight_item);
        temps_pop(&underline);
        for (int i = 3; i >= 0; i--) temps_pop(&items[i]);
        // Taken after the last allocation, so the address is current while the items are stored.
        word* at = gui_items(as_word(v));
        for (int i = 0; i < 4; i++) at[i] = items[i].pocket;
        at[4] = underline.pocket;
        at[5] = weight_item.pocket;
        return v;
    };
    pocket* v = description(u"Tavrel Mono", -20, 1, 700);
    IDispatch* f = nullptr;
    ASSERT_TRUE(ocx_font_from_value(as_word(v), &f));
    // The font object stands on its own from here; the checks below run after its description is
    // gone.
    release_word(as_word(v));
    IFont* font = nullptr;
    ASSERT_EQ(f->QueryInterface(IID_IFont, reinterpret_cast<void**>(&font)), S_OK);
    BSTR name = nullptr;
    font->get_Name(&name);
    EXPECT_EQ(narrow(name), "Tavrel Mono");
    SysFreeString(name);
    // Starting values are the opposite of the expected ones, so a getter that writes nothing makes
    // the test fail.
    int32_t italic = 0, strike = 1;
    int16_t weight = 0, charset = 0;
    font->get_Italic(&italic);
    font->get_Strikethrough(&strike);
    font->get_Weight(&weight);
    font->get_Charset(&charset);
    EXPECT_EQ(italic, 1);
    EXPECT_EQ(strike, 0);
    EXPECT_EQ(weight, 700);
    EXPECT_EQ(charset, 1);
    font->Release();
    // and back: the 8 items of the font made
    pocket* back = ocx_font_to_value(f);
    // A description of six items went in, but the one made from a font object has eight.
    ASSERT_EQ(pocket_element_count(back), 8u);
    EXPECT_EQ(text_of(gui_items(as_word(back))[0]), "Tavrel Mono");
    bool ok;
    EXPECT_EQ(gui_int_of(gui_items(as_word(back))[3], &ok), 1);   // italic
    EXPECT_EQ(gui_int_of(gui_items(as_word(back))[5], &ok), 700);
    // The height was given as -20 and comes back as 20, so the round trip doesn't keep the sign.
    EXPECT_EQ(gui_int_of(gui_items(as_word(back))[1], &ok), 20);  // the height of the font made
    release_word(as_word(back));
    f->Release();
    // no font object: the empty vector; a value that is no font: refused
    back = ocx_font_to_value(&fake);
    // The fake control has no font interface, and the answer is an empty vector rather than a null
    // pointer.
    EXPECT_EQ(pocket_element_count(back), 0u);
    release_word(as_word(back));
    pocket* five = int_scalar_from_i64(5);
    EXPECT_FALSE(ocx_font_from_value(as_word(five), &f));
    // f still held the address of the font released above, so null shows that a refusal clears the
    // output.
    EXPECT_EQ(f, nullptr);
    release_word(as_word(five));
}

TEST_F(OcxHosting, PicturesAreDescribedFromPictureObjectsOnly) {
    PICTDESC d;
    EXPECT_FALSE(ocx_picture_from_object(form, &d));
    int m = gui_new_record(32, 1, nullptr);   // a Metafile
    ASSERT_TRUE(ocx_picture_from_object(m, &d));
    EXPECT_EQ(d.picType, uint32_t(PICTYPE_METAFILE));
    // The metafile handle in the description is the caller's to delete.
    if (d.wmf.hmeta) DeleteMetaFile(d.wmf.hmeta);
    gui_drop_record(m);
}

TEST_F(OcxHosting, TheToolboxBitmapComesFromTheModuleItsClassRegistrationNames) {
    ASSERT_EQ(make_control(), 0);
    // Writes the shapes of the first two items, rows before columns: a picture 3 wide and 2 high
    // reads "2x3 ".
    auto shape_of = [](pocket* v) {
        std::string s;
        for (int i = 0; i < 2; i++) {
            pocket* m = as_pocket(gui_items(as_word(v))[i]);
            s += std::to_string(pocket_shape(m)[0]) + "x" + std::to_string(pocket_shape(m)[1]) + " ";
        }
        return s;
    };
    // No ToolboxBitmap32 key exists yet, so this fixes what the empty picture looks like for the
    // last check.
    pocket* none = ocx_tool_bitmap(cls);
    EXPECT_EQ(shape_of(none), "0x0 0x3 ");
    release_word(as_word(none));
    // a module whose payload carries a 3 by 2 picture of 24 bits as number 1000
    uint8_t dib[40 + 2 * 12] = {};
    // Header size, width and height. A row of 3 pixels takes 9 bytes and is padded to a multiple
    // of 4, so 12; two rows follow the 40-byte header, 64 bytes in all.
    uint32_t header[] = {40, 3, 2};
    memcpy(dib, header, sizeof header);
    // Only the low byte of each 16-bit field is set; the buffer is zeroed, so the high bytes and
    // the remaining fields stay 0.
    dib[12] = 1, dib[14] = 24;   // planes, bits
    std::string module = dir + "/gauges.so";
    int fd = open(module.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
    ASSERT_GE(fd, 0);
    // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
    // the \x7f escape.
    ASSERT_EQ(write(fd, "\x7f" "ELF", 4), 4);
    bound_item_data item{BOUND_BITMAP_FIRST, dib, sizeof dib, -1};
    ASSERT_EQ(bound_payload_append(fd, &item, 1), 1);
    // Closed before the bitmap is asked for, as the module is then opened by its path.
    close(fd);
    HKEY k = 0;
    std::u16string key = std::u16string(u"CLSID\\") + FAKE_CLSID_TEXT + u"\\ToolboxBitmap32";
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    std::u16string value(module.begin(), module.end());
    // The registered value is the module's path, a comma and the picture's number.
    value += u",1000";
    RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()), DWORD((value.size() + 1) * 2));
    pocket* v = ocx_tool_bitmap(cls);
    EXPECT_EQ(shape_of(v), "2x3 0x3 ");
    release_word(as_word(v));
    v = ocx_tool_bitmap(ctl);   // a control answers for its class
    EXPECT_EQ(shape_of(v), "2x3 0x3 ");
    release_word(as_word(v));
    // a number the module does not carry: the empty picture
    value = std::u16string(module.begin(), module.end()) + u",1001";
    // Overwrites the same value through the key that is still open, changing only the number.
    RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(value.c_str()), DWORD((value.size() + 1) * 2));
    RegCloseKey(k);
    v = ocx_tool_bitmap(cls);
    EXPECT_EQ(shape_of(v), "0x0 0x3 ");
    release_word(as_word(v));
}

// ---- the in-place container interfaces ----
template <class R, class... A> R call(com_iface* p, int slot, A... a) {
    // Calls a method by its slot, as a control would, without an interface declaration. Slots 0 to
    // 2 are IUnknown's, so an interface's own methods start at 3. Argument types are spelled out
    // at each call because a literal 0 or nullptr would otherwise be deduced as a type the method
    // doesn't take.
    auto* u = reinterpret_cast<IUnknown*>(p);
    using fn = R (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(u))[slot])(u, a...);
}

// Supports no interface and only counts references, so a test can see exactly what the frame takes
// and gives back.
struct Counted : IUnknown {
    int refs = 1;
    HRESULT QueryInterface(const IID&, void** out) override { *out = nullptr; return E_NOINTERFACE; }
    ULONG AddRef() override { return ULONG(++refs); }
    ULONG Release() override { return ULONG(--refs); }
};

TEST_F(OcxHosting, TheFrameRefusesMenusAndStatusButKeepsTheActiveObject) {
    ASSERT_EQ(make_control(), 0);
    // The frame and the UI window are separate objects of one site, and are tested together
    // because they share the active object.
    site_interface_set* s = ocx_object_site(ctl);
    com_iface* frame = s->slots[SI_INPLACE_FRAME];
    com_iface* ui = s->slots[SI_INPLACE_UI_WINDOW];
    EXPECT_STREQ(frame->name, "IOLEINPLACEFRAME");
    EXPECT_STREQ(ui->name, "IOLEINPLACEUIWINDOW");
    RECT r{};
    EXPECT_EQ((call<HRESULT, int32_t>(frame, 4, 0)), E_NOTIMPL);              // ContextSensitiveHelp
    EXPECT_EQ((call<HRESULT, RECT*>(frame, 5, &r)), E_NOTIMPL);               // GetBorder
    EXPECT_EQ((call<HRESULT, const RECT*>(frame, 6, &r)), S_OK);              // RequestBorderSpace
    EXPECT_EQ((call<HRESULT, const RECT*>(ui, 6, &r)), E_NOTIMPL);            // the UI window's
    EXPECT_EQ((call<HRESULT, void*, void*>(frame, 9, nullptr, nullptr)), E_NOTIMPL);   // InsertMenus
    EXPECT_EQ((call<HRESULT, const OLECHAR*>(frame, 12, u"x")), E_NOTIMPL);   // SetStatusText
    EXPECT_EQ((call<HRESULT, void*, uint16_t>(frame, 14, nullptr, 0)), E_NOTIMPL);
    // two in a row: one reference on the second, none left on the first
    Counted a, b;
    EXPECT_EQ((call<HRESULT, IUnknown*, const OLECHAR*>(frame, 8, &a, nullptr)), S_OK);
    // Set through the other interface on purpose: the UI window must release what the frame
    // stored, which works only if both use the control's one slot.
    EXPECT_EQ((call<HRESULT, IUnknown*, const OLECHAR*>(ui, 8, &b, nullptr)), S_OK);
    EXPECT_EQ(a.refs, 1);
    EXPECT_EQ(b.refs, 2);
    EXPECT_EQ(ocx_site_record(ctl)->slots[CT_INPLACE_ACTIVE], &b);
    EXPECT_EQ((call<HRESULT, IUnknown*, const OLECHAR*>(frame, 8, &b, nullptr)), S_OK);
    // Setting the object that is already active leaves the count at 2; a gain or loss here would
    // build up with each repeated activation.
    EXPECT_EQ(b.refs, 2);
    // Null clears the slot and gives the last reference back. It also matters for the test itself,
    // since a and b are locals that the site record must not outlive.
    EXPECT_EQ((call<HRESULT, IUnknown*, const OLECHAR*>(frame, 8, nullptr, nullptr)), S_OK);
    EXPECT_EQ(b.refs, 1);
    EXPECT_EQ(ocx_site_record(ctl)->slots[CT_INPLACE_ACTIVE], nullptr);
}

// Receives the accelerator information of slot 8, so its layout must match the platform's
// structure. With 8-byte pointers it takes 4 + 4 + 8 + 8 + 4 bytes and 4 of padding, the 32
// expected in cb.
struct frame_info_ {
    uint32_t cb;
    int32_t mdi;
    uintptr_t frame;
    void* accelerators;
    uint32_t count;
};

TEST_F(OcxHosting, TheInPlaceSiteGivesItsContextAndFollowsMoves) {
    ASSERT_EQ(make_control(), 0);
    site_interface_set* s = ocx_object_site(ctl);
    com_iface* site = s->slots[SI_INPLACE_SITE];
    EXPECT_STREQ(site->name, "IOLEINPLACESITE");
    EXPECT_EQ((call<HRESULT>(site, 5)), S_OK);    // CanInPlaceActivate
    EXPECT_EQ((call<HRESULT>(site, 12)), E_NOTIMPL);   // DiscardUndoState
    IUnknown* frame = nullptr;
    // A non-null start value, so the null checked below must have been written by the call.
    IUnknown* doc = reinterpret_cast<IUnknown*>(1);
    RECT pos{}, clip{};
    frame_info_ info{};
    EXPECT_EQ((call<HRESULT, IUnknown**, IUnknown**, RECT*, RECT*, frame_info_*>(site, 8, &frame, &doc, &pos, &clip,
                                                                                   &info)),
              S_OK);
    // The frame returned is the site's own object and comes with a reference, which is given back
    // below.
    EXPECT_EQ(frame, reinterpret_cast<IUnknown*>(s->slots[SI_INPLACE_FRAME]));
    EXPECT_EQ(doc, nullptr);
    EXPECT_EQ(info.cb, 32u);
    EXPECT_EQ(info.mdi, 0);
    EXPECT_EQ(info.count, 1u);
    EXPECT_EQ(pos.right - pos.left, clip.right - clip.left);
    call<ULONG>(reinterpret_cast<com_iface*>(frame), 2);   // our own object: through its table
    // DeactivateAndUndo takes the control out of its UI state
    fake.log.clear();
    EXPECT_EQ((call<HRESULT>(site, 13)), S_OK);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"UIDeactivate"}));
    // a move the control asks for is made
    fake.log.clear();
    RECT moved{5, 6, 55, 66};
    // Slot 14 is OnPosRectChange. The control only proposes the rectangle; it takes effect when
    // the host answers with SetObjectRects.
    EXPECT_EQ((call<HRESULT, const RECT*>(site, 14, &moved)), S_OK);
    EXPECT_EQ(fake.log, (std::vector<std::string>{"SetObjectRects"}));
    EXPECT_EQ(fake.last_rects.left, 5);
    // the simple frame site lets every message through
    com_iface* simple = s->slots[SI_SIMPLE_FRAME_SITE];
    EXPECT_STREQ(simple->name, "ISIMPLEFRAMESITE");
    // Marker values that must come back unchanged, since a message that passes through has no
    // result to report.
    intptr_t result = 99;
    uint32_t cookie_ = 77;
    EXPECT_EQ((call<HRESULT, uintptr_t, uint32_t, uintptr_t, intptr_t, intptr_t*, uint32_t*>(simple, 3, 0, 0, 0, 0,
                                                                                             &result, &cookie_)),
              S_OK);
    EXPECT_EQ(result, 99);
    EXPECT_EQ(cookie_, 77u);
}

TEST_F(OcxHosting, AMoveAfterTheControlIsGoneDoesNothing) {
    ASSERT_EQ(make_control(), 0);
    // a site object kept by the control past its tear-down
    site_interface_set* s = ocx_object_site(ctl);
    // Made directly and owned by the test, so it stays valid after the control's own site is torn
    // down.
    com_iface* keep = inplace_site_new(ctl);
    (void)s;
    // Only the hook runs here; the object's record is dropped later. The move therefore finds an
    // object that exists but no longer has a control behind it.
    gui_class_hook_of(GC_OCXCONTROL_CODE)->destroyed(ctl);
    fake.log.clear();
    RECT moved{1, 2, 3, 4};
    EXPECT_EQ((call<HRESULT, const RECT*>(keep, 14, &moved)), S_OK);
    EXPECT_TRUE(fake.log.empty());
    com_iface_free(keep);
    gui_drop_record(ctl);
    ctl = 0;
}

TEST_F(OcxHosting, TheViewIsDrawnOverWhatIsThereAtTheObjectsPlace) {
    ASSERT_EQ(make_control(), 0);
    RECT at;
    ocx_object_rect(ctl, &at);
    ASSERT_EQ(at.left, 20);
    ASSERT_EQ(at.top, 10);
    ASSERT_EQ(at.right, 60);
    ASSERT_EQ(at.bottom, 40);
    // A white surface 10 pixels larger than the object's right and bottom edges, 70 by 50, so
    // there is room to check that nothing is painted outside. It must outlive the device context
    // that draws on it.
    std::vector<uint32_t> pixels(size_t(at.right + 10) * size_t(at.bottom + 10), 0x00FFFFFF);
    HDC dc = gdi_dc_on_surface(&pixels, at.right + 10, at.bottom + 10, RECT{0, 0, at.right + 10, at.bottom + 10}, 0, 0);
    fake.log.clear();
    ocx_draw(ctl, dc);
    int w = at.right - at.left, h = at.bottom - at.top;
    // The control is told to draw at 0,0 with size 40 by 30, yet the red appears at 20,10: the
    // shift to the object's place is made by the host, not by the control.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"Draw 1 -1 0,0," + std::to_string(w) + "," + std::to_string(h)}));
    EXPECT_EQ(GetPixel(dc, at.left, at.top), RGB(255, 0, 0));
    // The right and bottom edges are exclusive, so the last painted pixel is one short of each,
    // here 59,39.
    EXPECT_EQ(GetPixel(dc, at.right - 1, at.bottom - 1), RGB(255, 0, 0));
    EXPECT_NE(GetPixel(dc, at.right + 2, at.bottom + 2), RGB(255, 0, 0));
    DeleteDC(dc);
}

TEST_F(OcxHosting, AClassListsItsRegisteredVerbsInNumberOrder) {
    give(cls, PID_CLASSNAME_, u"Fake.Control.1");
    ASSERT_EQ(ocx_class_create(cls, &record), 0);
    // none registered: no value
    EXPECT_EQ(ocx_verb_list(cls), nullptr);
    std::u16string base = std::u16string(u"CLSID\\") + FAKE_CLSID_TEXT + u"\\Verb\\";
    // Registered in the order 1, -7, 0 and expected back as -7, 0, 1, so the listing can't simply
    // follow the order of creation. Each value holds the name, then two numbers that must not show
    // in the list.
    for (auto [number, text] : {std::pair<const char16_t*, const char16_t*>{u"1", u"&Open,0,2"},
                                {u"-7", u"&Properties...,0,0"}, {u"0", u"&Edit,0,2"}}) {
        HKEY k = 0;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, (base + number).c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                  &k, nullptr),
                  ERROR_SUCCESS);
        std::u16string t = text;
        // The size in bytes, terminator included, as a REG_SZ value is stored.
        RegSetValueExW(k, u"", 0, REG_SZ, reinterpret_cast<const uint8_t*>(t.c_str()), DWORD((t.size() + 1) * 2));
        RegCloseKey(k);
    }
    pocket* v = ocx_verb_list(cls);
    ASSERT_NE(v, nullptr);
    ASSERT_EQ(pocket_element_count(v), 3u);
    EXPECT_EQ(text_of(gui_items(as_word(v))[0]), "&Properties...");
    EXPECT_EQ(text_of(gui_items(as_word(v))[1]), "&Edit");
    EXPECT_EQ(text_of(gui_items(as_word(v))[2]), "&Open");
    word w = as_word(v);
    release_slot(&w);
}

TEST_F(OcxHosting, AFailedPropertySheetIsShownInABoxWithItsHresult) {
    ASSERT_EQ(make_control(), 0);
    // Empties the record of questions, so that exactly one can be demanded afterwards.
    questions_reset();
    ocx_show_property_sheet(ctl);
    const auto& asked = questions_transcript();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].text, u"PropSheet err");
    // The hexadecimal form of E_NOTIMPL, which the fake control returns for the properties verb.
    EXPECT_EQ(asked[0].caption, u"80004001");
    EXPECT_EQ(asked[0].flags, MB_OK);
    questions_reset();
}

TEST_F(OcxHosting, TheControlsDispatchIsKnownAsTheObjects) {
    ASSERT_EQ(make_control(), 0);
    // The pointer must be the dispatch the control gives out; neither null nor an object that
    // hosts no control counts as a match.
    EXPECT_TRUE(ocx_is_object_dispatch(ctl, &fake.dispatch));
    EXPECT_FALSE(ocx_is_object_dispatch(ctl, nullptr));
    EXPECT_FALSE(ocx_is_object_dispatch(form, &fake.dispatch));
    // the object moved by the program: the control is offered its new place
    fake.log.clear();
    ocx_reapply_extent(ctl);
    RECT at;
    ocx_object_rect(ctl, &at);
    // The rectangle goes first and the size follows only once it is accepted, the same order as
    // when a size is set directly.
    EXPECT_EQ(fake.log, (std::vector<std::string>{"SetObjectRects", "SetExtent"}));
    EXPECT_EQ(fake.last_rects.left, at.left);
    EXPECT_EQ(fake.last_rects.bottom, at.bottom);
    // ⎕WS of Posn the control refuses: the object stays where the control is
    fake.rects_answer = E_FAIL;
    // 50 down and 70 across. The property is stored first and the window brought in line
    // afterwards, so a refusal has to put the old position back.
    window_test_support::give(ctl, PX_POSN, window_test_support::pair(50, 70));
    gui_window_sync(ctl, PX_POSN);
    RECT now = gui_object_pixels(ctl);
    // Still the position given at creation, 20 across and 10 down, so object and control agree.
    EXPECT_EQ(now.left, 20);
    EXPECT_EQ(now.top, 10);
    // taken: it moves
    fake.rects_answer = S_OK;
    // Given again because the refused attempt ended with the old position restored.
    window_test_support::give(ctl, PX_POSN, window_test_support::pair(50, 70));
    gui_window_sync(ctl, PX_POSN);
    now = gui_object_pixels(ctl);
    EXPECT_EQ(now.left, 70);
    // Object and control both moved: the object's left edge is 70, and the control was told a top
    // of 50.
    EXPECT_EQ(fake.last_rects.top, 50);
}

}  // namespace

}  // namespace ocx_hosting_test
