// ActiveXControl objects towards their container: the site interfaces held,
// the verbs, in-place and UI activity, extents and the window they size.
#include "axc_control.h"
#include "axc_ambient_cache.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "../gui/gui_model.h"
#include "../gui/wndproc.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "ole_server.h"
#include "server_iids.h"
#include "server_objects.h"
#include "status.h"

using namespace axc;

namespace {

// Never destroyed: a record may be asked for while the process ends.
std::vector<activex_record*>& records = *new std::vector<activex_record*>;
bool set_extent_running = false;   // the size change a SetExtent causes is not fed back
// Longest host name kept, in UTF-16 units without the terminator.
constexpr uint32_t HOST_NAME_MAX_UNITS = 255;
// The position of an aspect here is its index in a record's extents; content, aspect 1, is index
// 0, which activex_extent_from_size relies on.
constexpr int ASPECTS[4] = {1, 2, 4, 8};

// The slot is emptied before Release, so a container that calls back during it finds no pointer
// that is about to go.
void release_slot_of(activex_record* r, int slot) {
    if (IUnknown* u = r->site[slot]) {
        r->site[slot] = nullptr;
        u->Release();
    }
}

// Gives back the site references and the names. The caller must take the record out of records
// itself.
void free_record(activex_record* r) {
    for (int i = 0; i < SITE_SLOTS; i++) release_slot_of(r, i);
    free(r->application_name);
    free(r->document_name);
    free(r);
}

// Returns a borrowed pointer, null when n is no ActiveXControl or its container did not offer that
// interface.
IUnknown* site_of(int n, int slot) {
    activex_record* r = activex_record_of(n);
    return r ? r->site[slot] : nullptr;
}

// The class is checked first, so callers get null for an object of another class and can treat
// that as nothing to do.
server_part* part_of(int n) { return is_activex_control(n) ? ole_server_part(n) : nullptr; }

HWND window_of(int n) { return HWND(gui_window_handle(n)); }

// The window's rectangle in its parent's client coordinates (the screen's
// for a top-level window or one under the root's).
RECT rect_in_parent(HWND w) {
    RECT r{};
    GetWindowRect(w, &r);
    HWND parent = GetParent(w);
    if (parent && parent != gui_root_window()) {
        // Both corners are mapped from the screen. With the parent's client origin at (100,200), a
        // window at (110,220)-(210,270) becomes (10,20)-(110,70).
        POINT p[2] = {{r.left, r.top}, {r.right, r.bottom}};
        MapWindowPoints(0, parent, p, 2);
        r = RECT{p[0].x, p[0].y, p[1].x, p[1].y};
    }
    return r;
}

int pixels_per_inch(bool vertical) {
    HDC screen = GetDC(0);
    int k = GetDeviceCaps(screen, vertical ? LOGPIXELSY : LOGPIXELSX);
    ReleaseDC(0, screen);
    // Falls back to 96 when the device gives no usable figure, which also keeps a zero divisor out
    // of the pixel conversions.
    return k > 0 ? k : 96;
}

int32_t mul_div(int64_t a, int64_t b, int64_t c) {
    if (!c) return -1;
    int64_t p = a * b;
    // rounded to the nearest, as the system's MulDiv does
    int64_t q = (p >= 0) == (c > 0) ? (llabs(p) + llabs(c) / 2) / llabs(c) : -((llabs(p) + llabs(c) / 2) / llabs(c));
    return int32_t(q);
}

// Makes a copy the record owns. A name of 300 units is cut to 255 and always terminated; null
// stays null, and so does a failed allocation.
char16_t* copy_name(const char16_t* s) {
    if (!s) return nullptr;
    uint32_t k = 0;
    while (s[k] && k < HOST_NAME_MAX_UNITS) k++;
    auto* t = static_cast<char16_t*>(malloc((k + 1) * sizeof(char16_t)));
    if (!t) return nullptr;
    memcpy(t, s, k * sizeof(char16_t));
    t[k] = 0;
    return t;
}

}  // namespace

bool is_activex_control(int n) { return n > 1 && gui_class_of(n) == GC_ACTIVEXCONTROL; }

// Finds the record of a control and makes an empty one on first use, so even a query may allocate.
// Null means n is no ActiveXControl or memory ran out. Records are held by pointer, so growing the
// table does not move them.
activex_record* activex_record_of(int n) {
    if (!is_activex_control(n)) return nullptr;
    int32_t serial = gui_head(n)[H_SERIAL];
    if (records.size() <= size_t(n)) records.resize(size_t(n) + 1, nullptr);
    activex_record*& r = records[size_t(n)];
    // Object numbers are reused; the serial tells whether the record still belongs to the object
    // that has the number now.
    if (r && r->serial != serial) {
        // another object took the number
        free_record(r);
        r = nullptr;
    }
    if (!r) {
        // Zeroed memory is the wanted start: no site interfaces, no names, all extents 0 and
        // server_made false.
        r = static_cast<activex_record*>(calloc(1, sizeof(activex_record)));
        if (!r) return nullptr;
        r->serial = serial;
    }
    return r;
}

// Sets up the server side of a control, returning 1 on success and 0 on failure. A part that is
// already a live instance is left as it is.
int activex_create_server_part(int n) {
    server_part* sp = part_of(n);
    activex_record* r = activex_record_of(n);
    if (!sp || !r) return 0;
    if (sp->server && (sp->server_flags & SERVER_IS_INSTANCE)) return 1;
    char16_t name[130];
    if (!ole_server_class_name(n, name, 130)) {
        status_printf2("An ActiveXControl must have a name");
        return 0;
    }
    sp->run_mode = RUN_MULTI_USE;
    if (!ole_server_setup(n)) return 0;
    sp->run_mode = RUN_MULTI_USE;
    // Must be set before activex_extent_from_size, which measures the window only for a control
    // whose server is made.
    r->server_made = true;
    r->container_window = 0;
    activex_extent_from_size(n);
    return 1;
}

// Hides and deactivates first, while the site interfaces are still held, so the container hears of
// it before the window goes.
void activex_destroy_window(int n) {
    activex_hide(n);
    activex_set_active_object(n, false);
    if (HWND w = window_of(n)) {
        // The windows of direct children are dropped before the control's own.
        for (int k = 2; k < gui_object_limit(); k++)
            if (k != n && gui_parent_of(k) == n) gui_window_drop(k);
        gui_window_drop(n);
        (void)w;
    }
}

// Looks in the table directly, because activex_record_of would make a new record for a control
// that has none. The serial check keeps a newer object with the same number from losing its
// window.
void activex_destroy(int n) {
    if (n < 1 || size_t(n) >= records.size() || !records[size_t(n)]) return;
    activex_record* r = records[size_t(n)];
    if (is_activex_control(n) && gui_head(n)[H_SERIAL] == r->serial) activex_destroy_window(n);
    // Taken out of the table before it is freed, so calls the container makes during the releases
    // cannot find the dying record.
    records[size_t(n)] = nullptr;
    free_record(r);
    ambient_cache_drop(n);
    activex_ambient_font_drop(n);
}

// Drops everything held from the old site, then asks the new one for its interfaces. A null site
// only disconnects. The frame and UI window are not fetched here; activex_set_active_object gets
// them on first use.
void activex_set_client_site(int n, IUnknown* site) {
    activex_record* r = activex_record_of(n);
    if (!r) return;
    static const int release_order[] = {SITE_CLIENT, SITE_SIMPLE_FRAME, SITE_CONTROL, SITE_INPLACE, SITE_DISPATCH,
                                        SITE_CONTAINER, SITE_UNKNOWN, SITE_ITEM_CONTAINER, SITE_UI_WINDOW, SITE_FRAME};
    for (int slot : release_order) release_slot_of(r, slot);
    // The cached ambient answers came from the old container and must not outlive its site.
    ambient_cache_drop(n);
    if (!site) return;
    site->AddRef();
    r->site[SITE_CLIENT] = site;
    const struct {
        const IID* iid;
        int slot;
    } asked[] = {{&IID_SimpleFrameSite, SITE_SIMPLE_FRAME}, {&IID_ControlSite, SITE_CONTROL},
                 {&IID_InPlaceSite, SITE_INPLACE},          {&IID_IDispatch, SITE_DISPATCH},
                 {&IID_IUnknown, SITE_UNKNOWN},             {&IID_ItemContainer, SITE_ITEM_CONTAINER}};
    for (const auto& a : asked) {
        void* got = nullptr;
        // QueryInterface hands over a counted reference, so it is stored without AddRef. An
        // interface the site lacks leaves its slot null, which users of the slot test for.
        if (site->QueryInterface(*a.iid, &got) == S_OK && got) r->site[a.slot] = static_cast<IUnknown*>(got);
    }
    IUnknown* container = nullptr;
    // GetContainer also returns a counted reference, which the slot now owns.
    if (call_slot(site, CLIENT_GET_CONTAINER, &container) == S_OK && container) r->site[SITE_CONTAINER] = container;
}

// Replaces both names with copies, so the caller's strings need not live on; a null argument
// clears that name.
void activex_set_host_names(int n, const char16_t* application, const char16_t* document) {
    activex_record* r = activex_record_of(n);
    if (!r) return;
    free(r->application_name);
    free(r->document_name);
    r->application_name = copy_name(application);
    r->document_name = copy_name(document);
}

HRESULT activex_do_verb(int n, int32_t verb, HWND container, const RECT* position) {
    switch (verb) {
        case OLEIVERB_PROPERTIES: return S_OK;
        case OLEIVERB_HIDE: activex_hide(n); return S_OK;
        // These verbs show the control and also make it UI active; the result returned is that of
        // the showing alone.
        case OLEIVERB_PRIMARY: case OLEIVERB_UIACTIVATE: case OLEIVERB_INPLACEACTIVATE: {
            HRESULT h = activex_show(n, container, position);
            activex_set_ui_active(n, true);
            return h;
        }
        // Any other verb, a plain show or an unknown number alike, shows the control without UI
        // activation.
        default: return activex_show(n, container, position);
    }
}

// Makes the window if there is none, places it, puts a live instance under its container's window
// and shows it. The container is told only after the window is visible.
HRESULT activex_show(int n, HWND container, const RECT* position) {
    activex_record* r = activex_record_of(n);
    if (!r) return E_UNEXPECTED;
    if (IUnknown* inplace = r->site[SITE_INPLACE]) {
        HWND given = 0;
        // The window the in-place site names wins over the one passed in.
        if (call_slot(inplace, INPLACE_GET_WINDOW, &given) == S_OK && given) container = given;
    }
    if (container) r->container_window = container;
    HWND w = window_of(n);
    if (!w) {
        gui_window_make(n);
        w = window_of(n);
        if (!w) return E_FAIL;
        // A new window is placed through activex_set_position, which for a live instance asks the
        // container; an existing window is moved directly below.
        if (position && position->left != NO_POSITION) activex_set_position(n, *position);
    } else if (position && position->left != NO_POSITION) {
        RECT now = rect_in_parent(w);
        if (memcmp(&now, position, sizeof now) != 0)
            MoveWindow(w, position->left, position->top, position->right - position->left,
                       position->bottom - position->top, 1);
    }
    // a live instance lives in the window its container gave
    if (activex_is_instance(n) && r->container_window && GetParent(w) != r->container_window)
        SetParent(w, r->container_window);
    ShowWindow(w, SW_SHOWNORMAL);
    if (IUnknown* client = r->site[SITE_CLIENT]) call_slot(client, CLIENT_SHOW_OBJECT);
    activex_set_active_object(n, true);
    return S_OK;
}

// Without a visible window nothing is done or reported. UI activity ends before in-place activity,
// the order in which OLE nests the two states. The result is 0 in every case.
int activex_hide(int n) {
    HWND w = window_of(n);
    if (!w || !IsWindowVisible(w)) return 0;
    ShowWindow(w, SW_HIDE);
    activex_set_ui_active(n, false);
    activex_set_inplace_active(n, false);
    activex_view_changed(n);
    return 0;
}

// Tells the container's document and frame windows which object is active, or null when on is
// false, then brings the in-place state into line. Does nothing for a control that is not a live
// instance.
void activex_set_active_object(int n, bool on) {
    activex_record* r = activex_record_of(n);
    server_interface_array* a = server_of_object(n);
    if (!r || !activex_is_instance(n)) return;
    // The window context is asked for only while neither window is held; the references it returns
    // stay in the record until the site changes or the record is freed.
    if (!r->site[SITE_FRAME] && !r->site[SITE_UI_WINDOW] && r->site[SITE_INPLACE]) {
        struct {
            uint32_t cb;
            int32_t mdi;
            HWND frame;
            void* accelerators;
            uint32_t entries;
        } info{32, 0, 0, nullptr, 0};
        IUnknown* frame = nullptr;
        IUnknown* document = nullptr;
        RECT position{}, clip{};
        call_slot(r->site[SITE_INPLACE], INPLACE_GET_WINDOW_CONTEXT, &frame, &document, &position, &clip,
                  static_cast<void*>(&info));
        r->site[SITE_FRAME] = frame;
        r->site[SITE_UI_WINDOW] = document;
    }
    void* active = on && a ? static_cast<void*>(a->own[SV_INPLACE_ACTIVE]) : nullptr;
    const char16_t* no_name = nullptr;
    const RECT* no_space = nullptr;
    if (IUnknown* d = r->site[SITE_UI_WINDOW]) call_slot(d, UIWINDOW_SET_ACTIVE_OBJECT, active, no_name);
    if (IUnknown* f = r->site[SITE_FRAME]) {
        call_slot(f, UIWINDOW_SET_ACTIVE_OBJECT, active, no_name);
        // A null border space tells the frame that the control wants no room for tools of its own.
        if (on) call_slot(f, UIWINDOW_SET_BORDER_SPACE, no_space);
    }
    activex_set_inplace_active(n, on);
}

// Reports a change of in-place state to the site and records it in the server flags. Asking for
// the state already held returns early, so the container is not told twice.
void activex_set_inplace_active(int n, bool on) {
    server_part* sp = part_of(n);
    if (!sp) return;
    if (bool(sp->server_flags & SERVER_INPLACE_ACTIVE) == on) return;
    if (IUnknown* s = site_of(n, SITE_INPLACE)) {
        if (!on) call_slot(s, INPLACE_ON_DEACTIVATE);
        else if (call_slot(s, INPLACE_CAN_ACTIVATE) == S_OK) call_slot(s, INPLACE_ON_ACTIVATE);
    }
    // Fetched again, because the container may have called back during the calls above and the
    // part may be gone.
    sp = part_of(n);
    if (!sp) return;
    if (on) sp->server_flags |= SERVER_INPLACE_ACTIVE;
    else sp->server_flags &= ~SERVER_INPLACE_ACTIVE;
}

void activex_set_ui_active(int n, bool on) {
    server_part* sp = part_of(n);
    if (!sp) return;
    if (bool(sp->server_flags & SERVER_UI_ACTIVE) == on) return;
    if (IUnknown* s = site_of(n, SITE_INPLACE)) {
        // Works like the in-place switch, but here the container is not asked for leave first.
        if (on) call_slot(s, INPLACE_ON_UI_ACTIVATE);
        else call_slot(s, INPLACE_ON_UI_DEACTIVATE, 0);
    }
    sp = part_of(n);
    if (!sp) return;
    if (on) sp->server_flags |= SERVER_UI_ACTIVE;
    else sp->server_flags &= ~SERVER_UI_ACTIVE;
}

// Points into the record itself, so writing through it changes the stored extent; null for no
// record or an aspect outside ASPECTS.
SIZEL_* activex_extent_slot(int n, uint32_t aspect) {
    activex_record* r = activex_record_of(n);
    if (!r) return nullptr;
    for (int i = 0; i < 4; i++)
        if (uint32_t(ASPECTS[i]) == aspect) return &r->extents[i];
    return nullptr;
}

HRESULT activex_get_extent(int n, uint32_t aspect, SIZEL_* out) {
    if (!out) return E_POINTER;
    SIZEL_* e = activex_extent_slot(n, aspect);
    if (!e) return DV_E_DVASPECT;
    *out = *e;
    return S_OK;
}

// Stores the size the container wants, in hundredths of a millimetre, and resizes the window to
// it. Before the server is made nothing is stored and E_FAIL is returned.
HRESULT activex_set_extent(int n, uint32_t aspect, const SIZEL_* size) {
    activex_record* r = activex_record_of(n);
    if (!r) return E_UNEXPECTED;
    if (!size) return E_POINTER;
    SIZEL_* e = activex_extent_slot(n, aspect);
    if (!e) return DV_E_DVASPECT;
    bool made = r->server_made;
    if (made && !set_extent_running) {
        *e = *size;
        // Without the flag, measuring the resized window would overwrite the extent with a rounded
        // one: at 96 pixels per inch 1000 becomes 38 pixels, which measures back as 1005.
        set_extent_running = true;
        activex_apply_extent(n, aspect);
        set_extent_running = false;
    }
    activex_view_changed(n);
    return made ? S_OK : E_FAIL;
}

// An inch is 2540 himetric units, so at 96 pixels per inch 2540 gives 96 pixels.
int32_t activex_himetric_to_pixels(int32_t himetric, bool vertical) {
    return mul_div(pixels_per_inch(vertical), himetric, 2540);
}

int32_t activex_pixels_to_himetric(int32_t pixels, bool vertical) {
    return mul_div(2540, pixels, pixels_per_inch(vertical));
}

// Keeps the top left corner and moves only the right and bottom edges. When both already match, no
// move is made, so the container is not asked for nothing.
void activex_apply_extent(int n, uint32_t aspect) {
    HWND w = window_of(n);
    SIZEL_* e = activex_extent_slot(n, aspect);
    if (!w || !e) return;
    int32_t cx = activex_himetric_to_pixels(e->cx, false), cy = activex_himetric_to_pixels(e->cy, true);
    RECT r = rect_in_parent(w);
    RECT next{r.left, r.top, r.left + cx, r.top + cy};
    if (next.right != r.right || next.bottom != r.bottom) activex_set_position(n, next);
}

// The opposite way of activex_apply_extent: the window's present size becomes the content extent.
// The views are told of a change even when nothing was measured.
void activex_extent_from_size(int n) {
    activex_record* r = activex_record_of(n);
    HWND w = window_of(n);
    if (!r) return;
    if (w && r->server_made && !set_extent_running) {
        RECT box{};
        GetWindowRect(w, &box);
        r->extents[0] = SIZEL_{activex_pixels_to_himetric(box.right - box.left, false),
                               activex_pixels_to_himetric(box.bottom - box.top, true)};
    }
    activex_view_changed(n);
}

// A live instance does not move itself: OnPosRectChange asks the container, which by the OLE rules
// answers by setting the object's rectangles. Without an in-place site the window is moved
// directly.
void activex_set_position(int n, const RECT& r) {
    if (activex_is_live_form(n)) {
        if (IUnknown* s = site_of(n, SITE_INPLACE)) {
            call_slot(s, INPLACE_ON_POS_RECT_CHANGE, &r);
            return;
        }
    }
    if (HWND w = window_of(n)) MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
}

// For a live instance, the window recorded by activex_show, which may still be null; otherwise the
// parent object's window, with the root window standing in for object 1.
HWND activex_container_window(int n) {
    if (activex_is_instance(n)) {
        activex_record* r = activex_record_of(n);
        return r ? r->container_window : 0;
    }
    if (n == 1) return gui_root_window();
    return HWND(gui_window_handle(gui_parent_of(n)));
}

// Gives the record's own slot array, not a copy. The pointers in it are borrowed, and a change of
// site replaces them in place.
IUnknown** activex_site_record(int n) {
    activex_record* r = activex_record_of(n);
    return r ? r->site : nullptr;
}

// Announces a change through both the data object and the view object, as a container may watch
// either. Does nothing for an object without a server.
void activex_view_changed(int n) {
    server_interface_array* a = server_of_object(n);
    if (!a) return;
    control_data_object_changed(a->own[SV_DATA_OBJECT]);
    view_object_changed(a->own[SV_VIEW_OBJECT]);
}

// S_OK means the key was used up here. Keys the focused object does not take go to the container's
// control site; without one the answer is E_FAIL.
HRESULT activex_translate_accelerator(int n, const MSG* m) {
    if (!m) return E_POINTER;
    // a key-down the focused object's own keyboard handling takes
    if (m->message == WM_KEYDOWN) {
        HWND focus = GetFocus();
        int object = focus ? gui_wndproc_object(focus) : 0;
        int vk = int(m->wParam & 0xFF);
        unsigned ch = MapVirtualKeyW(unsigned(vk), MAPVK_VK_TO_CHAR);
        // MapVirtualKeyW marks a dead key with the top bit; left in, its accent would pass for a
        // typed character.
        if (ch & 0x80000000u) ch = 0;   // a dead key types nothing yet
        if (object && gui_dialog_key(focus, object, gui_class_of(object), m->message, vk, int64_t(ch & 0xFFFF)))
            return S_OK;
    }
    if (IUnknown* s = site_of(n, SITE_CONTROL)) return call_slot(s, CONTROL_SITE_TRANSLATE_ACCELERATOR, m, 0u);
    return E_FAIL;
}

bool activex_is_instance(int n) {
    server_part* sp = part_of(n);
    return sp && (sp->server_flags & SERVER_IS_INSTANCE);
}

bool activex_is_live_form(int n) { return activex_is_instance(n); }

// A control without a server part reads as 0, the same as one with no flag set.
uint32_t activex_flags(int n) {
    server_part* sp = part_of(n);
    return sp ? sp->server_flags : 0;
}

// Passes focus and visibility changes of the control's window on to the container; messages for an
// interface it did not offer are dropped.
void activex_window_message(int n, unsigned message, WPARAM w) {
    switch (message) {
        case WM_SETFOCUS:
            if (IUnknown* s = site_of(n, SITE_CONTROL)) call_slot(s, CONTROL_SITE_ON_FOCUS, 1);
            break;
        case WM_KILLFOCUS:
            if (IUnknown* s = site_of(n, SITE_CONTROL)) call_slot(s, CONTROL_SITE_ON_FOCUS, 0);
            break;
        case WM_SHOWWINDOW:
            if (IUnknown* s = site_of(n, SITE_CLIENT)) call_slot(s, CLIENT_ON_SHOW_WINDOW, int(w != 0));
            break;
        default: break;
    }
}
