// Site records of OLE objects: the container interface objects made for an
// object number (all sharing one IUnknown that answers by interface id and
// never frees), the table of the object's own interfaces, and the lookups
// the rest of the COM code uses instead of keeping pointers of its own.
#include "ocx_site.h"
#include "array_streams.h"
#include "axc_objects.h"
#include "small_objects.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../gui/gui_model.h"
#include "client_site.h"
#include "control_site.h"
#include "ocx_hosting.h"
#include "ole_client.h"

namespace {


// Keeps, for each object number, what the container offers a control and what the control offers
// back. A site pairs a set of container interface objects with a table of the control's own
// interfaces, and the other COM code finds both by object number through the lookups at the end.
// Hosted controls live in a vector indexed by number, while OLE clients keep the same two parts in
// their client record. Building goes from ocx_query_control_interfaces to ocx_site_attach;
// tear-down runs through ocx_site_destroy, which unhooks the site before it calls into the
// control.
constexpr int GC_NETCONTROL = 88;
constexpr uint32_t OLEMISC_INVISIBLEATRUNTIME = 0x400, OLEMISC_ACTSLIKELABEL = 0x2000,
                   OLEMISC_NOUIACTIVATE = 0x4000;
constexpr uint32_t DVASPECT_CONTENT = 1;
// Method slots of the object's interfaces the tear-down calls.
constexpr int VIEW_SET_ADVISE = 7, INPLACE_DEACTIVATE = 5, INPLACE_UI_DEACTIVATE = 6, OBJECT_SET_CLIENT_SITE = 3,
              OBJECT_CLOSE = 6, OBJECT_GET_MISC_STATUS = 22;
constexpr uint32_t OLECLOSE_NOSAVE = 1;

// The standard OLE interfaces share one tail and differ only in the first number, so 0x112 alone
// is enough to spell IOleObject.
constexpr IID ole_iid(uint32_t first) { return IID{first, 0, 0, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}}; }
const IID IID_IOleObject = ole_iid(0x112), IID_IOleInPlaceObject = ole_iid(0x113),
          IID_IOleInPlaceUIWindow = ole_iid(0x115), IID_IOleInPlaceFrame = ole_iid(0x116),
          IID_IOleClientSite = ole_iid(0x118), IID_IOleInPlaceSite = ole_iid(0x119),
          IID_IOleContainer = ole_iid(0x11B), IID_IOleItemContainer = ole_iid(0x11C),
          IID_IAdviseSink = ole_iid(0x10F), IID_IViewObject2 = ole_iid(0x127);
const IID IID_IPersistStreamInit = {0x7FD52380, 0x4E07, 0x101B, {0xAE, 0x2D, 0x08, 0x00, 0x2B, 0x2E, 0xC7, 0x13}};
const IID IID_IProvideClassInfo = {0xB196B283, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IConnectionPointContainer = {0xB196B284, 0xBAB4, 0x101A,
                                           {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IOleControl = {0xB196B288, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_IOleControlSite = {0xB196B289, 0xBAB4, 0x101A, {0xB6, 0x9C, 0x00, 0xAA, 0x00, 0x34, 0x1D, 0x07}};
const IID IID_ISimpleFrameSite = {0x742B0E01, 0x14E6, 0x101B, {0x91, 0x4E, 0x00, 0xAA, 0x00, 0x30, 0x0C, 0xAB}};

bool same(const IID& a, const IID& b) { return memcmp(&a, &b, sizeof a) == 0; }

// The methods of the site interfaces beyond IUnknown are served elsewhere;
// until then each answers E_NOTIMPL.
HRESULT not_served(com_iface*) { return E_NOTIMPL; }

// 3 + 12 = 15 slots, the length of the in-place site and frame tables.
constexpr int SITE_METHODS = 3 + 12;   // IUnknown and the longest site interface
struct site_table {
    com_method m[SITE_METHODS];
    // Each slot is filled, so a call to any method up to the longest interface lands on a real
    // function.
    site_table() {
        m[0] = reinterpret_cast<com_method>(&site_query_interface);
        m[1] = reinterpret_cast<com_method>(&site_add_ref);
        m[2] = reinterpret_cast<com_method>(&site_release);
        for (int i = 3; i < SITE_METHODS; i++) m[i] = reinterpret_cast<com_method>(&not_served);
    }
};
const site_table site_methods;

// Indexed by the SI_ slot number, so the names must stay in the order of those constants.
const char* const site_names[SI_CONTAINER + 1] = {
    "IUNKNOWN",          "IOLECLIENTSITE",  "IADVISESINK",     "IOLEITEMCONTAINER",
    "IOLEINPLACESITE",   "IOLEINPLACEUIWINDOW", "IOLEINPLACEFRAME", "IDISPATCH",
    "IOLECONTROLSITE",   "ISIMPLEFRAMESITE", "IOLECONTAINER"};

// The interface ids the site answers, in the order they are compared.
struct site_answer {
    const IID* iid;
    int slot;
};
// A new interface needs an entry here as well as a slot in the set, or the control's query for it
// is refused.
const site_answer site_answers[] = {
    {&IID_IUnknown, SI_UNKNOWN},           {&IID_IOleClientSite, SI_CLIENT_SITE},
    {&IID_IAdviseSink, SI_ADVISE_SINK},     {&IID_IOleItemContainer, SI_ITEM_CONTAINER},
    {&IID_IOleInPlaceSite, SI_INPLACE_SITE}, {&IID_IOleInPlaceFrame, SI_INPLACE_FRAME},
    {&IID_IDispatch, SI_DISPATCH},          {&IID_IOleControlSite, SI_CONTROL_SITE},
    {&IID_ISimpleFrameSite, SI_SIMPLE_FRAME_SITE}, {&IID_IOleContainer, SI_CONTAINER},
};

// Hosted controls' sites by object number.
std::vector<ocx_site*>& hosted = *new std::vector<ocx_site*>;

// Numbers below 1 or past the end give null, as does a number whose site has gone.
ocx_site* hosted_site(int32_t n) { return n > 0 && size_t(n) < hosted.size() ? hosted[size_t(n)] : nullptr; }

// -1 stands for no object, so the class comparisons below fail without a separate test.
int class_of(int32_t n) {
    int32_t* h = n > 0 ? gui_head(n) : nullptr;
    return h ? h[H_CLASS] : -1;
}

bool hosts_control(int cls) { return cls == GC_OCXCONTROL || cls == GC_NETCONTROL; }

// A method of a foreign interface by its slot.
template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    // The first word of a COM object points to its method table; the slot is counted from
    // QueryInterface at 0. Arguments go through with the types deduced from the call.
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

}  // namespace

// Each object in the set gets the same object number, which is how they find one another. The set
// owns them; null is returned when its memory cannot be had.
site_interface_set* site_interface_set_new(int32_t object_number) {
    auto* s = static_cast<site_interface_set*>(calloc(1, sizeof(site_interface_set)));
    if (!s) return nullptr;
    // Every slot gets an object first, and those with real methods are then replaced one by one.
    // Only SI_UNKNOWN keeps the general table, which is enough since callers use just its three
    // IUnknown methods.
    for (int i = 0; i <= SI_CONTAINER; i++)
        s->slots[i] = i == SI_CONTROL_SITE ? new_control_site(object_number)
                                           : com_iface_new(site_methods.m, site_names[i], object_number);
    // the advise sink and the item container answer their own methods
    com_iface_free(s->slots[SI_ADVISE_SINK]);
    advise_sink_object* sink = com_iface_new_iadvisesink(object_number);
    // The slot holds the address of the leading com_iface, and stays null when no sink was made.
    s->slots[SI_ADVISE_SINK] = sink ? &sink->head : nullptr;
    com_iface_free(s->slots[SI_ITEM_CONTAINER]);
    s->slots[SI_ITEM_CONTAINER] = item_container_new(object_number);
    com_iface_free(s->slots[SI_CLIENT_SITE]);
    s->slots[SI_CLIENT_SITE] = client_site_new(object_number);
    // the in-place container interfaces answer their own methods too
    com_iface_free(s->slots[SI_INPLACE_SITE]);
    s->slots[SI_INPLACE_SITE] = inplace_site_new(object_number);
    com_iface_free(s->slots[SI_INPLACE_FRAME]);
    s->slots[SI_INPLACE_FRAME] = inplace_frame_new(object_number);
    com_iface_free(s->slots[SI_INPLACE_UI_WINDOW]);
    s->slots[SI_INPLACE_UI_WINDOW] = inplace_ui_window_new(object_number);
    com_iface_free(s->slots[SI_SIMPLE_FRAME_SITE]);
    s->slots[SI_SIMPLE_FRAME_SITE] = simple_frame_site_new(object_number);
    // the ambient properties' dispatch and the container answer their own methods
    com_iface_free(s->slots[SI_DISPATCH]);
    ambient_dispatch* ambient = com_iface_new_idispatch(object_number);
    s->slots[SI_DISPATCH] = ambient ? &ambient->head : nullptr;
    com_iface_free(s->slots[SI_CONTAINER]);
    s->slots[SI_CONTAINER] = container_iface_new(object_number);
    return s;
}

// The sink's connections are released first, while the sink still exists. The objects are then
// freed whatever their counts, so no control may still hold one of them.
void site_interface_set_free(site_interface_set* s) {
    if (!s) return;
    if (is_advise_sink_object(s->slots[SI_ADVISE_SINK]))
        sink_connections_release(reinterpret_cast<advise_sink_object*>(s->slots[SI_ADVISE_SINK]));
    for (int i = 0; i <= SI_CONTAINER; i++)
        if (s->slots[i]) com_iface_free(s->slots[i]), s->slots[i] = nullptr;
    free(s);
}

// Asks the control for each wanted interface and keeps the reference QueryInterface hands out. An
// interface the control lacks leaves its slot null, which users of the table must test for.
void ocx_query_control_interfaces(control_interface_table* t) {
    IUnknown* u = t->slots[CT_UNKNOWN];
    if (!u) return;
    const struct {
        const IID* iid;
        int slot;
    } wanted[] = {{&IID_IOleObject, CT_OLE_OBJECT},       {&IID_IOleInPlaceObject, CT_INPLACE_OBJECT},
                  {&IID_IViewObject2, CT_VIEW_OBJECT2},   {&IID_IPersistStreamInit, CT_PERSIST_STREAM_INIT},
                  {&IID_IConnectionPointContainer, CT_CONNECTION_POINTS}, {&IID_IDispatch, CT_DISPATCH},
                  {&IID_IProvideClassInfo, CT_CLASS_INFO}, {&IID_IOleControl, CT_OLE_CONTROL}};
    for (const auto& w : wanted) {
        void* got = nullptr;
        // A filled slot is left alone, so the function can be run again on the same table without
        // leaking references.
        if (t->slots[w.slot]) continue;
        if (u->QueryInterface(*w.iid, &got) == S_OK && got) t->slots[w.slot] = static_cast<IUnknown*>(got);
    }
}

// The table takes its own reference to unknown, and the caller keeps the one it had. With null the
// table is made empty, to be filled later.
control_interface_table* control_interface_table_new(IUnknown* unknown) {
    auto* t = static_cast<control_interface_table*>(calloc(1, sizeof(control_interface_table)));
    if (!t) return nullptr;
    if (unknown) {
        unknown->AddRef();
        t->slots[CT_UNKNOWN] = unknown;
        ocx_query_control_interfaces(t);
    }
    return t;
}

void control_interface_table_release(control_interface_table* t) {
    if (!t) return;
    // the view's advise is withdrawn before anything goes
    if (IUnknown* v = t->slots[CT_VIEW_OBJECT2]) call_slot(v, VIEW_SET_ADVISE, DVASPECT_CONTENT, uint32_t(2), nullptr);
    // The loop covers every slot, including the active object stored by set_active_object. Taking
    // each pointer by reference lets the slot be cleared as well as released.
    for (IUnknown*& p : t->slots)
        if (p) p->Release(), p = nullptr;
    free(t);
}

// The control goes first: as it lets go it may still call Release on the site's interface objects,
// which must be in memory then.
void ocx_site_free(ocx_site* s) {
    if (!s) return;
    control_interface_table_release(s->control);
    site_interface_set_free(s->interfaces);
    free(s);
}

ocx_site* ocx_hosted_site(int32_t n) { return hosted_site(n); }

// The list takes ownership of s. A different site already at n is freed, and passing null
// therefore removes and frees the present one without the polite tear-down of ocx_site_destroy.
void ocx_site_attach(int32_t n, ocx_site* s) {
    if (n <= 0) return;
    // Attaching number 5 to an empty list makes six entries, 0 to 5, with the gaps null. Pointers
    // into the vector do not survive this, but the sites themselves do not move.
    if (hosted.size() <= size_t(n)) hosted.resize(size_t(n) + 1, nullptr);
    if (hosted[size_t(n)] && hosted[size_t(n)] != s) ocx_site_free(hosted[size_t(n)]);
    hosted[size_t(n)] = s;
    if (s) {
        s->object_number = n;
        if (s->control && s->control->slots[CT_OLE_OBJECT]) {
            uint32_t status = 0;
            // Kept so that the focus and visibility tests below need not call the control each
            // time. A refused call leaves the value the site had.
            if (call_slot(s->control->slots[CT_OLE_OBJECT], OBJECT_GET_MISC_STATUS, DVASPECT_CONTENT, &status) == S_OK)
                s->misc_status = status;
        }
    }
}

void ocx_site_destroy(int32_t n) {
    ocx_site* s = hosted_site(n);
    if (!s) return;
    // Cleared before any call into the control. If the control calls back during tear-down,
    // lookups by number find no site, and a nested destroy returns at once.
    hosted[size_t(n)] = nullptr;
    // Takes the site itself, since the number no longer leads to it.
    ocx_unsubclass_control_window(s);
    // the advise list of the site's sink is kept by the event code, which
    // withdraws it; the control leaves its place and its site
    if (control_interface_table* t = s->control) {
        if (IUnknown* ip = t->slots[CT_INPLACE_OBJECT]) {
            // User interface first, then the in-place state: the order in which activation is
            // undone.
            call_slot(ip, INPLACE_UI_DEACTIVATE);
            call_slot(ip, INPLACE_DEACTIVATE);
        }
        if (IUnknown* o = t->slots[CT_OLE_OBJECT]) {
            // The control is parted from its client site before it is closed, and it is closed
            // without saving. The table still holds its references, so the object stays alive
            // through both calls.
            call_slot(o, OBJECT_SET_CLIENT_SITE, static_cast<void*>(nullptr));
            call_slot(o, OBJECT_CLOSE, OLECLOSE_NOSAVE);
        }
    }
    ocx_ambient_font_drop(n);
    ocx_site_free(s);
}

// Whichever of the site's interfaces is asked, the answer comes from the one set for the object
// number. A query for IUnknown thus yields the same pointer from all of them, as COM identity
// requires.
HRESULT site_query_interface(com_iface* p, const IID& iid, void** out) {
    if (!out) return E_POINTER;
    *out = nullptr;
    site_interface_set* s = ocx_object_site(p->object_number);
    if (!s) return E_NOINTERFACE;
    com_iface* found = nullptr;
    bool matched = false;
    for (const site_answer& a : site_answers)
        if (same(iid, *a.iid)) {
            found = s->slots[a.slot];
            matched = true;
            break;
        }
    if (!matched) {
        // an event interface the object connected to: its sink, or the
        // site's dispatch until a sink is made
        event_connection** list = ocx_event_list(p->object_number);
        // Reached only for ids outside the fixed list. Event interfaces are known at run time from
        // the control, so they are compared with each connection's own id.
        for (event_connection* e = list ? *list : nullptr; e; e = e->next)
            if (same(e->iid, iid)) {
                found = e->sink ? e->sink : s->slots[SI_DISPATCH];
                break;
            }
    }
    if (!found) return E_NOINTERFACE;
    // The count goes up on the object found, not on the one that was asked.
    reinterpret_cast<IUnknown*>(found)->AddRef();
    *out = found;
    return S_OK;
}

// The count is what callers expect to see returned; it does not decide when the object is freed.
ULONG site_add_ref(com_iface* p) { return ULONG(++p->ref_count); }

ULONG site_release(com_iface* p) {
    // the objects live as long as their site, whatever the count says
    if (p->ref_count > 0) p->ref_count--;
    return ULONG(p->ref_count);
}

// The release for objects that no site owns: here the count does decide, and the object is freed
// when it reaches zero. The pointer must not be used after a return of 0.
ULONG iface_release_free(com_iface* p) {
    if (p->ref_count > 0) p->ref_count--;
    if (p->ref_count) return ULONG(p->ref_count);
    com_iface_free(p);
    return 0;
}

// The pointer is borrowed: no reference is added, and it is valid only until the site or client
// record goes. Null covers an unknown number, another class and an object without a control yet.
control_interface_table* ocx_site_record(int32_t n) {
    int cls = class_of(n);
    if (hosts_control(cls)) return hosted_site(n) ? hosted_site(n)->control : nullptr;
    if (cls == GC_OLECLIENT) {
        ole_client_record* r = ole_client_of(n);
        return r ? static_cast<control_interface_table*>(r->control) : nullptr;
    }
    return nullptr;
}

// The same choice by class as ocx_site_record, but for the container's side. site_query_interface
// depends on it, so once it gives null the control can get no further interfaces.
site_interface_set* ocx_object_site(int32_t n) {
    int cls = class_of(n);
    if (hosts_control(cls)) return hosted_site(n) ? hosted_site(n)->interfaces : nullptr;
    if (cls == GC_OLECLIENT) {
        ole_client_record* r = ole_client_of(n);
        return r ? static_cast<site_interface_set*>(r->site) : nullptr;
    }
    return nullptr;
}

// Not counted, so a caller that keeps it must add a reference.
IDispatch* ocx_dispatch_record(int32_t n) {
    int cls = class_of(n);
    if (cls == GC_OCXCONTROL) {
        control_interface_table* t = ocx_site_record(n);
        return t ? reinterpret_cast<IDispatch*>(t->slots[CT_DISPATCH]) : nullptr;
    }
    if (cls == GC_OLECLIENT) return ole_dispatch_of_object(n);
    return nullptr;
}

// Gives the address of the list's head, so that a caller can add or remove the first connection in
// place. OCXClass objects have a list too, though they have no site here.
event_connection** ocx_event_list(int32_t n) {
    int cls = class_of(n);
    if (hosts_control(cls)) return hosted_site(n) ? &hosted_site(n)->events : nullptr;
    if (cls == GC_OLECLIENT || cls == GC_OCXCLASS) {
        ole_client_record* r = ole_client_of(n);
        return r ? reinterpret_cast<event_connection**>(&r->events) : nullptr;
    }
    return nullptr;
}

uint32_t ocx_misc_status(int32_t n) {
    control_interface_table* t = ocx_site_record(n);
    IUnknown* o = t ? t->slots[CT_OLE_OBJECT] : nullptr;
    uint32_t status = 0;
    // Asks the control afresh on each call and also works for OLE clients, unlike the cached value
    // in the site. A failed call counts as no bits set.
    if (!o || call_slot(o, OBJECT_GET_MISC_STATUS, DVASPECT_CONTENT, &status) != S_OK) return 0;
    return status;
}

bool ocx_acts_like_label(int32_t n) {
    ocx_site* s = class_of(n) == GC_OCXCONTROL ? hosted_site(n) : nullptr;
    // Without a site the answer is false.
    return s && (s->misc_status & OLEMISC_ACTSLIKELABEL);
}

bool ocx_takes_focus(int32_t n) {
    ocx_site* s = class_of(n) == GC_OCXCONTROL ? hosted_site(n) : nullptr;
    // Any one of the three bits is enough to refuse focus: a status of 0x2000 does, 0x20000 does
    // not. An object without a site takes focus.
    return !s || !(s->misc_status & (OLEMISC_INVISIBLEATRUNTIME | OLEMISC_ACTSLIKELABEL | OLEMISC_NOUIACTIVATE));
}

bool ocx_visible_at_run_time(int32_t n) {
    ocx_site* s = class_of(n) == GC_OCXCONTROL ? hosted_site(n) : nullptr;
    // Tests the one bit alone, so a control acting like a label is still visible. Without a site
    // the answer is true.
    return !s || !(s->misc_status & OLEMISC_INVISIBLEATRUNTIME);
}
