// OCXControl objects: a control created from its OCXClass's factory, given
// its client site, initialised, run, shown and activated in place in its
// form; its verbs, its rectangle and extent, and its tear-down.
#include <cstdlib>
#include <cstring>
#include <vector>

#include "../gui/coords.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_defer.h"
#include "../gui/gui_model.h"
#include "../platform/dialogs/questions.h"
#include "../platform/gdi/gdi.h"
#include "client_events.h"
#include "error.h"
#include "ocx_hosting.h"
#include "ocx_site.h"
#include "sysvars.h"
#include "text.h"
#include "tlib_unload.h"

namespace {

constexpr const char* SRC = "ocxclass";
constexpr uint32_t DVASPECT_CONTENT = 1;
constexpr int PID_VERBLIST = 324, PID_HELPFILE = 326, PID_TOOLBOX_BITMAP = 327, EV_SHOW_PROPERTIES = 560;
constexpr int HOST_TEXT_MAX = 255;   // host names are cut to this many characters
constexpr int VERB_NAME_MAX = 1023;
constexpr uint64_t VERBS_MAX = 4096;   // tuned: an enumerator that never ends is cut here
// Method slots of the control's interfaces.
constexpr int OBJECT_SET_CLIENT_SITE = 3, OBJECT_SET_HOST_NAMES = 5, OBJECT_DO_VERB = 11, OBJECT_ENUM_VERBS = 12,
              OBJECT_SET_EXTENT = 17, OBJECT_GET_MISC_STATUS = 22;
constexpr int PERSIST_INIT_NEW = 8, INPLACE_GET_WINDOW = 3, INPLACE_SET_OBJECT_RECTS = 7, CONTROL_GET_INFO = 3,
              CONTROL_ON_MNEMONIC = 4, ENUM_NEXT = 3, ENUM_RESET = 5;
constexpr uint32_t WM_KEYDOWN_ = 0x100;

struct size_l {
    int32_t cx, cy;
};
struct ole_verb {
    int32_t verb;
    OLECHAR* name;
    uint32_t flags, attributes;
};
struct key_message {
    uintptr_t window;
    uint32_t message;
    uintptr_t wparam;
    intptr_t lparam;
    uint32_t time;
    int32_t x, y;
};

// What each control keeps beside its site: its class and the rectangle
// the control last took.
struct control_state {
    ole_client_record* cls;
    int32_t class_object;
    RECT rect;
    bool has_rect;
};
std::vector<control_state>& states = *new std::vector<control_state>;

control_state* state_of(int32_t n) {
    return n > 0 && size_t(n) < states.size() && states[size_t(n)].cls ? &states[size_t(n)] : nullptr;
}

template <class... A> HRESULT call_slot(IUnknown* p, int slot, A... a) {
    using fn = HRESULT (*)(IUnknown*, A...);
    return reinterpret_cast<fn>((*reinterpret_cast<void***>(p))[slot])(p, a...);
}

IUnknown* control_slot(int32_t n, int slot) {
    control_interface_table* t = ocx_site_record(n);
    return t ? t->slots[slot] : nullptr;
}

com_iface* client_site_of(int32_t n) {
    site_interface_set* s = ocx_object_site(n);
    return s ? s->slots[SI_CLIENT_SITE] : nullptr;
}

// The control made when ⎕WC commits its values, handed to the object once
// it exists (let go of when the next ⎕WC starts).
IUnknown* staged_instance = nullptr;
ole_client_record* staged_class = nullptr;
int32_t staged_class_object = 0;

void stage(int id, word value) {
    if (id == PID_LASTERROR) ole_last_error_check(value);
    if (id >= 0) return;
    if (staged_instance) staged_instance->Release(), staged_instance = nullptr;
    staged_class = nullptr;
}

HRESULT create_instance(ole_client_record* cls, IUnknown** out) {
    *out = nullptr;
    IUnknown* f = cls && cls->interfaces ? cls->interfaces->slots[IS_FACTORY] : nullptr;
    if (!f) return E_FAIL;
    HRESULT h = static_cast<IClassFactory*>(static_cast<void*>(f))->CreateInstance(nullptr, IID_IUnknown,
                                                                                   reinterpret_cast<void**>(out));
    if (FAILED(h)) *out = nullptr;
    return h;
}

// The control is made while the values are checked: a control that cannot be
// made, or that has no IDispatch, leaves no object.
void commit(int n) {
    if (n) return;
    staged_class_object = gui_wc_class_object;
    staged_class = ocx_class_record(staged_class_object);
    if (!staged_class) signal_error(ERR_LIMIT, OCX_MSG_NOT_CREATED, 0, SRC, __LINE__);
    HRESULT h = create_instance(staged_class, &staged_instance);
    if (!staged_instance) {
        ole_record_error(1, h, nullptr, true);
        signal_error(ERR_LIMIT, OCX_MSG_NOT_CREATED, 0, SRC, __LINE__);
    }
    void* d = nullptr;
    if (staged_instance->QueryInterface(IID_IDispatch, &d) != S_OK || !d) {
        staged_instance->Release();
        staged_instance = nullptr;
        signal_error(ERR_LIMIT, OCX_MSG_NO_DISPATCH, 0, SRC, __LINE__);
    }
    static_cast<IUnknown*>(d)->Release();
}

// Steps after the instance exists: the site, the client site, the control's
// information, its type information and events, showing and activating.
int host_instance(int32_t n, ole_client_record* cls, int32_t class_object, IUnknown* unknown) {
    auto* s = static_cast<ocx_site*>(calloc(1, sizeof(ocx_site)));
    if (s) {
        s->object_number = n;
        s->interfaces = site_interface_set_new(n);
        s->control = control_interface_table_new(unknown);
    }
    unknown->Release();
    if (!s || !s->interfaces || !s->control) {
        ocx_site_free(s);
        return OCX_MSG_NOT_CREATED;
    }
    ocx_site_attach(n, s);
    if (states.size() <= size_t(n)) states.resize(size_t(n) + 1, control_state{});
    cls->use_count++;
    states[size_t(n)] = control_state{cls, class_object, gui_object_pixels(n), true};
    uint32_t misc = 0;
    if (IUnknown* o = s->control->slots[CT_OLE_OBJECT])
        if (call_slot(o, OBJECT_GET_MISC_STATUS, DVASPECT_CONTENT, &misc) != S_OK) misc = 0;
    s->misc_status = misc;
    ocx_attach_client_site(n, misc);
    ocx_read_control_info(n);
    IUnknown* d = s->control->slots[CT_DISPATCH];
    if (!d) return OCX_MSG_NO_DISPATCH;
    // the member calls, type information and events of OLE objects find it here
    auto* r = static_cast<ole_client_record*>(calloc(1, sizeof(ole_client_record)));
    auto* set = static_cast<ole_interface_set*>(calloc(1, sizeof(ole_interface_set)));
    if (!r || !set) {
        free(r);
        free(set);
        return OCX_MSG_NOT_CREATED;
    }
    r->use_count = 1;
    r->clsid = cls->clsid;
    r->interfaces = set;
    set->slots[IS_UNKNOWN] = s->control->slots[CT_UNKNOWN];
    set->slots[IS_UNKNOWN]->AddRef();
    set->slots[IS_DISPATCH] = d;
    d->AddRef();
    ole_client_put(n, r);
    ole_type_info_attach(n);
    ocx_connect_events(n);
    if (!(misc & OLEMISC_INVISIBLE_AT_RUN_TIME)) {
        ocx_run_and_show(n);
        ocx_do_verb(n, OLEIVERB_INPLACEACTIVATE);
    }
    ocx_subclass_control_window(n);
    ocx_apply_pending_properties(n);
    return 0;
}

// Settings of the control's members given to ⎕WC wait under number 0 until
// the object exists.
bool member_setting(int cls, word name, word value) {
    if (cls < 0) {
        ocx_pending_reset();
        return false;
    }
    if (cls != GC_OCXCONTROL_CODE || !gui_is_text(name)) return false;
    // an "on" name is a handler of an event the control does not have yet: refused as before
    char16_t lead[3] = {0};
    if (copy_chars_from_array(lead, 3, as_pocket(name), false) == 3 && lead[0] == u'o' && lead[1] == u'n')
        return false;
    ocx_pending_add(0, name, value);
    return true;
}

void created(int n) {
    ocx_pending_move(0, n);
    IUnknown* u = staged_instance;
    staged_instance = nullptr;
    if (!u || !staged_class) return;
    host_instance(n, staged_class, staged_class_object, u);
}

// The settings kept with the object go with its record.
void destroyed(int n) {
    ole_member_forget();
    ocx_site* s = ocx_hosted_site(n);
    event_connection* events = s ? s->events : nullptr;
    if (s) s->events = nullptr;
    // which sinks are the control's own is asked while the site's objects stand
    for (event_connection* e = events; e; e = e->next)
        if (!is_client_event_sink(e->sink)) e->sink = nullptr;
    ocx_site_destroy(n);
    for (event_connection* e = events; e;) {
        event_connection* next = e->next;
        if (e->sink) client_event_sink_free(e->sink);
        free(e);
        e = next;
    }
    if (ole_client_record* r = ole_client_take(n)) {
        for (IUnknown*& p : r->interfaces->slots)
            if (p) p->Release(), p = nullptr;
        free(r->interfaces);
        free(r->freed_with_record);
        free(r);
    }
    if (control_state* c = state_of(n)) {
        ole_client_record* cls = c->cls;
        *c = control_state{};
        ocx_class_record_release(cls);
    }
}

pocket* get(int n, int id) {
    switch (id) {
        case PID_LASTERROR: return ole_last_error(n);
        case PID_VERBLIST: return ocx_verb_list(n);
        case PID_HELPFILE: {
            control_state* c = state_of(n);
            const auto* t = static_cast<const char16_t*>(c ? c->cls->freed_with_record : nullptr);
            return t ? wide_string_array(t) : add_ref(shared_empty_char());
        }
        case PID_TOOLBOX_BITMAP: return ocx_tool_bitmap(n);
        // the member lists from the type information; ClassName stays as given
        case 442: case 444: case 445: return ole_type_info_list(n, id);
        default: return nullptr;
    }
}

pocket* method(int n, int event, word message, int* handled) {
    if (event == EV_SHOW_PROPERTIES) {
        *handled = 1;
        ocx_show_property_sheet(n);
        return add_ref(shared_zero());
    }
    return ole_object_method(n, event, message, handled);
}

// The object's stored Posn and Size follow a rectangle in its parent's pixels.
void take_rect(int32_t n, const RECT& r) {
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(g.y, g.x));
    gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(g.height, g.width));
}

}  // namespace

pocket* ole_member_value(pocket* ns, int n, pocket* node);
bool ole_member_assign(pocket* ns, int n, pocket* node);
bool ole_member_known(pocket* ns, int n, pocket* node);
pocket* ole_member_index(pocket* ns, int n, pocket* node, word items);
bool ole_member_index_set(pocket* ns, int n, pocket* node, word items);

namespace {
const gui_class_hook row = {stage,           commit,           created,           get,
                            method,          destroyed,        nullptr,           ole_member_value,
                            ole_member_assign, ole_member_index, ole_member_index_set, ole_call_by_name,
                            ole_member_known};
}

int ocx_control_create(int32_t n, ole_client_record* cls) {
    IUnknown* u = nullptr;
    HRESULT h = create_instance(cls, &u);
    if (!u) {
        ole_record_error(1, h, nullptr, true);
        return OCX_MSG_NOT_CREATED;
    }
    return host_instance(n, cls, 0, u);
}

void ocx_attach_client_site(int32_t n, uint32_t misc) {
    IUnknown* o = control_slot(n, CT_OLE_OBJECT);
    IUnknown* p = control_slot(n, CT_PERSIST_STREAM_INIT);
    void* site = client_site_of(n);
    bool first = misc & OLEMISC_SETCLIENTSITEFIRST;
    if (o && first) call_slot(o, OBJECT_SET_CLIENT_SITE, site);
    if (p) call_slot(p, PERSIST_INIT_NEW);
    if (o && !first) call_slot(o, OBJECT_SET_CLIENT_SITE, site);
    // OleSetContainedObject: in-process objects here have no running state to mark
}

void ocx_read_control_info(int32_t n) {
    ocx_site* s = ocx_hosted_site(n);
    IUnknown* c = control_slot(n, CT_OLE_CONTROL);
    if (!s || !c) return;
    control_info info{};
    info.size = sizeof info;
    if (call_slot(c, CONTROL_GET_INFO, &info) == S_OK) s->info = info;
}

void ocx_set_host_names(int32_t n) {
    IUnknown* o = control_slot(n, CT_OLE_OBJECT);
    if (!o) return;
    OLECHAR app[HOST_TEXT_MAX + 1] = {0}, object[HOST_TEXT_MAX + 1] = {0};
    if (pocket* w = wsid_value()) copy_chars_from_array(app, HOST_TEXT_MAX, w, true);
    if (word path = gui_value(n, REC_PATH); path && gui_is_text(path))
        copy_chars_from_array(object, HOST_TEXT_MAX, as_pocket(path), true);
    call_slot(o, OBJECT_SET_HOST_NAMES, static_cast<const OLECHAR*>(app), static_cast<const OLECHAR*>(object));
}

void ocx_run_and_show(int32_t n) {
    // OleRun: an in-process object is running once it exists
    ocx_set_host_names(n);
    ocx_do_verb(n, OLEIVERB_SHOW);
}

namespace {
HRESULT do_verb(int32_t n, int32_t verb) {
    IUnknown* o = control_slot(n, CT_OLE_OBJECT);
    if (!o) return S_OK;
    RECT r;
    ocx_object_rect(n, &r);
    return call_slot(o, OBJECT_DO_VERB, verb, static_cast<void*>(nullptr), static_cast<void*>(client_site_of(n)),
                     int32_t(0), ocx_container_window(n), static_cast<const RECT*>(&r));
}
}  // namespace

void ocx_do_verb(int32_t n, int32_t verb) { do_verb(n, verb); }

void ocx_ui_activate(int32_t n) {
    constexpr int32_t OLEIVERB_UIACTIVATE_VERB = -4;
    do_verb(n, OLEIVERB_UIACTIVATE_VERB);
}

void ocx_show_property_sheet(int32_t n) {
    HRESULT h = do_verb(n, OLEIVERB_PROPERTIES);
    if (!h) return;
    char16_t caption[16];
    const char16_t* digits = u"0123456789abcdef";
    char16_t rev[9];
    int k = 0;
    uint32_t v = uint32_t(h);
    do rev[k++] = digits[v & 15], v >>= 4;
    while (v);
    for (int i = 0; i < k; i++) caption[i] = rev[k - 1 - i];
    caption[k] = 0;
    MessageBoxW(0, u"PropSheet err", caption, 0);
}

pocket* ocx_verb_list(int32_t n) {
    IUnknown* e = nullptr;
    if (gui_class_of(n) == GC_OCXCONTROL_CODE) {
        IUnknown* o = control_slot(n, CT_OLE_OBJECT);
        if (!o || call_slot(o, OBJECT_ENUM_VERBS, &e) != S_OK) e = nullptr;
    }
    if (gui_class_of(n) == GC_OCXCLASS_CODE || gui_class_of(n) == GC_OLECLIENT) {
        // a class's verbs are its registered ones
        ole_client_record* r = gui_class_of(n) == GC_OCXCLASS_CODE ? ocx_class_record(n) : ole_client_of(n);
        return r ? ocx_class_verb_list(r->clsid) : nullptr;
    }
    if (!e) return nullptr;
    uint64_t count = 0;
    while (count < VERBS_MAX) {
        ole_verb v{};
        uint32_t got = 0;
        if (call_slot(e, ENUM_NEXT, uint32_t(1), &v, &got) != S_OK || got != 1) break;
        CoTaskMemFree(v.name);
        count++;
    }
    call_slot(e, ENUM_RESET);
    temps_node h;
    temps_push(&h, pocket_alloc(ET_NESTED, 1, count));
    for (uint64_t i = 0; i < count; i++) gui_items(h.pocket)[i] = as_word(add_ref(shared_empty_char()));
    // the empty vector's prototype is the empty character vector
    if (!count) gui_items(h.pocket)[0] = as_word(add_ref(shared_empty_char()));
    for (uint64_t i = 0; i < count; i++) {
        ole_verb v{};
        uint32_t got = 0;
        if (call_slot(e, ENUM_NEXT, uint32_t(1), &v, &got) != S_OK || got != 1) break;
        OLECHAR name[VERB_NAME_MAX + 1];
        uint64_t k = 0;
        while (v.name && v.name[k] && k < VERB_NAME_MAX) name[k] = v.name[k], k++;
        name[k] = 0;
        CoTaskMemFree(v.name);
        word* cell = &gui_items(h.pocket)[i];
        pocket* t = wide_string_array(name);
        release_slot(cell);
        *cell = as_word(t);
    }
    e->Release();
    temps_pop(&h);
    return as_pocket(h.pocket);
}

uintptr_t ocx_container_window(int32_t n) {
    for (int k = gui_parent_of(n); k > 0; k = gui_parent_of(k)) {
        if (gui_class_of(k) == GC_OCXCONTROL_CODE) {
            if (uintptr_t w = ocx_control_window(k)) return w;
            continue;
        }
        if (uintptr_t w = gui_window_handle(k)) return w;
    }
    return 0;
}

uintptr_t ocx_control_window(int32_t n) {
    uintptr_t w = 0, active = 0;
    if (!ocx_hosted_site(n)) return 0;
    if (IUnknown* ip = control_slot(n, CT_INPLACE_OBJECT)) call_slot(ip, INPLACE_GET_WINDOW, &w);
    if (IUnknown* a = control_slot(n, CT_INPLACE_ACTIVE); a && call_slot(a, INPLACE_GET_WINDOW, &active) == S_OK &&
                                                              active)
        w = active;
    return w;
}

void ocx_object_rect(int32_t n, RECT* out) {
    RECT r = gui_object_pixels(n);
    *out = r;
}

bool ocx_stored_rect(int32_t n, RECT* out) {
    control_state* c = state_of(n);
    if (!c || !c->has_rect) return false;
    *out = c->rect;
    return true;
}

ole_client_record* ocx_control_class_record(int32_t n) {
    control_state* c = state_of(n);
    return c ? c->cls : nullptr;
}

int32_t ocx_class_object(int32_t n) {
    control_state* c = state_of(n);
    return c ? c->class_object : 0;
}

void ocx_set_extent(int32_t n, const RECT& r, bool store) {
    IUnknown* ip = ocx_hosted_site(n) ? control_slot(n, CT_INPLACE_OBJECT) : nullptr;
    if (!ip) return;
    RECT box = r;
    HRESULT h = call_slot(ip, INPLACE_SET_OBJECT_RECTS, static_cast<const RECT*>(&box), static_cast<const RECT*>(&box));
    control_state* c = state_of(n);
    if (h == S_OK && store && c) {
        c->rect = box;
        c->has_rect = true;
        HDC screen = GetDC(0);
        int dx = GetDeviceCaps(screen, LOGPIXELSX), dy = GetDeviceCaps(screen, LOGPIXELSY);
        ReleaseDC(0, screen);
        if (dx <= 0) dx = 96;
        if (dy <= 0) dy = 96;
        size_l size{int32_t(int64_t(2540) * (box.right - box.left) / dx),
                    int32_t(int64_t(2540) * (box.bottom - box.top) / dy)};
        if (IUnknown* o = control_slot(n, CT_OLE_OBJECT)) call_slot(o, OBJECT_SET_EXTENT, DVASPECT_CONTENT, &size);
    }
    // the object stands where the control is, whether or not it moved
    if (c && c->has_rect) take_rect(n, c->rect);
}

void ocx_rect_taken(int32_t n, const RECT& r) {
    control_state* c = state_of(n);
    if (!c) return;
    c->rect = r;
    c->has_rect = true;
    take_rect(n, r);
}

void ocx_reapply_extent(int32_t n) {
    RECT r;
    ocx_object_rect(n, &r);
    ocx_set_extent(n, r, true);
}

void ocx_send_mnemonic(int32_t n, uint32_t key) {
    IUnknown* c = control_slot(n, CT_OLE_CONTROL);
    if (!c) return;
    key_message m{ocx_control_window(n), WM_KEYDOWN_, key, 0, 0, 0, 0};
    call_slot(c, CONTROL_ON_MNEMONIC, &m);
}

void ocx_control_install() {
    gui_class_hook_set(GC_OCXCONTROL_CODE, &row);
    gui_member_setting_hook = member_setting;
    gui_made_from_class_object_hook = ocx_class_object;
}

void ocx_controls_forget() {
    for (size_t n = 0; n < states.size(); n++)
        if (states[n].cls) destroyed(int(n));
}
