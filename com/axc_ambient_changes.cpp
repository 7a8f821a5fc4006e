// Ambient properties inside an exported control: a change its container
// announces, passed down its objects and up to APL as AmbientChanged; the
// control around an object; and the control window's own message steps.
#include "../platform/com/ole_advise.h"
#include "axc_ambient_cache.h"
#include "axc_control.h"
#include "axc_iids.h"
#include "axc_objects.h"
#include "ocx_font_picture.h"
#include "ole_client.h"
#include "../gui/gui_fonts.h"
#include "../gui/gui_class_hooks.h"
#include "../gui/gui_model.h"
#include "../gui/wndproc.h"

using namespace axc;

extern int (*activex_ambient_change_hook)(int n, int32_t dispid);   // axc_control_ifaces.cpp
extern WNDPROC gui_activex_wndproc;                                 // wndproc_control.cpp

namespace {

constexpr int EV_AMBIENT_CHANGED = 533, EV_OLE_QUERY_INTERFACE = 543, GC_ACTIVEXCONTAINER_ = 74;
constexpr unsigned COLOUR_CHANGE_MESSAGE = 2166;   // wParam 1 fore, 2 back
constexpr DISPID AMBIENT_FORE = -704, AMBIENT_BACK = -701, AMBIENT_FONT = -703, AMBIENT_UI_DEAD = -710;
constexpr unsigned WM_SETCURSOR_ = 0x20;

// The DISPID and its name.
pocket* id_and_name(int32_t id) {
    temps_node v, name;
    temps_push(&name, gui_text_value(ambient_name(id)));
    temps_push(&v, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(v.pocket)[1] = name.pocket;
    gui_items(v.pocket)[0] = 0;
    pocket* number = int_scalar_from_i64(id);
    gui_items(v.pocket)[0] = as_word(number);
    temps_pop(&v);
    temps_pop(&name);
    return as_pocket(v.pocket);
}

int post_ambient_changed(int n, int32_t dispid) {
    temps_node extra;
    temps_push(&extra, id_and_name(dispid));
    int taken = gui_post_event(n, EV_AMBIENT_CHANGED, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return taken;
}

// The children's part of the walk: containers hear of it, controls pass it down.
int notify_children(int n, int32_t dispid) {
    int taken = 0;
    for (int k = 2; k < gui_object_limit(); k++) {
        if (k == n || gui_parent_of(k) != n) continue;
        int c = gui_class_of(k);
        if (c == GC_ACTIVEXCONTROL) taken |= notify_children(k, dispid);
        else if (c == 74 /* ActiveXContainer */) taken |= post_ambient_changed(k, dispid) != 0;
    }
    return taken;
}

// The colours of n's subtree, children first.
void colours_changed(int n, int32_t dispid) {
    for (int k = 2; k < gui_object_limit(); k++)
        if (k != n && gui_parent_of(k) == n) colours_changed(k, dispid);
    HWND w = HWND(gui_window_handle(n));
    if (w) SendMessageW(w, COLOUR_CHANGE_MESSAGE, dispid == AMBIENT_FORE ? 1 : 2, 0);
}

// No handler took the news: what the event's default does is done at once.
int ambient_change(int n, int32_t dispid) {
    ambient_mark_stale(n, dispid);
    if (dispid == AMBIENT_FONT || dispid == -1) activex_ambient_font_stale(n);
    int taken = activex_notify_ambient(n, dispid);
    if (!taken) activex_ambient_changed(n, dispid);
    return taken;
}

int32_t message_dispid(word message) {
    bool ok = false;
    int64_t id = is_pocket_word(message) && gui_count(message) > 2 ? gui_int_of(gui_items(message)[2], &ok) : 0;
    return ok ? int32_t(id) : 0;
}

const gui_class_hook* control_before = nullptr;
gui_class_hook control_row;

// AmbientChanged's default on a control: its objects take the change.
pocket* control_method(int n, int event, word message, int* handled) {
    if (event == EV_AMBIENT_CHANGED) {
        *handled = 1;
        activex_ambient_changed(n, message_dispid(message));
        return nullptr;
    }
    if (control_before && control_before->method) return control_before->method(n, event, message, handled);
    *handled = 0;
    return nullptr;
}

// A container passes AmbientChanged up to its control, and asks its
// container for other interfaces.
pocket* container_method(int n, int event, word message, int* handled) {
    *handled = 0;
    if (event == EV_AMBIENT_CHANGED) {
        *handled = 1;
        int control = gui_parent_of(n);
        int32_t id = message_dispid(message);
        if (control > 1 && !post_ambient_changed(control, id)) activex_ambient_changed(control, id);
        return nullptr;
    }
    if (event == EV_OLE_QUERY_INTERFACE) {
        *handled = 1;
        IUnknown** site = activex_container_site(n);
        return ole_query_interface(site ? site[SITE_CONTAINER] : nullptr, message);
    }
    return nullptr;
}

// Font and FontObj of a container: the description of the font its site gives, asked each time.
pocket* container_get(int n, int id) {
    constexpr int ID_FONT = 151, ID_FONTOBJ = 152;
    if (id != ID_FONT && id != ID_FONTOBJ) return nullptr;
    IUnknown** site = activex_container_site(n);
    IUnknown* u = site ? site[SITE_DISPATCH] : nullptr;
    if (!u) return nullptr;
    auto* d = static_cast<IDispatch*>(static_cast<void*>(u));
    VARIANT v;
    VariantInit(&v);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    HRESULT h = d->Invoke(AMBIENT_FONT, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
    pocket* font = nullptr;
    if (h == S_OK && (v.vt == VT_DISPATCH || v.vt == VT_UNKNOWN)) font = ocx_font_to_value(v.punkVal);
    VariantClear(&v);
    return font;
}

const gui_class_hook container_row = {nullptr, nullptr, nullptr, container_get, container_method, nullptr,
                                      nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

bool ui_dead(int n) {
    if (!activex_is_instance(n)) return false;
    VARIANT v;
    VariantInit(&v);
    bool dead = ambient_property_query(n, AMBIENT_UI_DEAD, &v) == S_OK && v.vt == VT_BOOL && v.boolVal;
    VariantClear(&v);
    return dead;
}

LRESULT window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    int n = gui_wndproc_object(w);
    bool input = msg == WM_NCHITTEST || (msg >= 256 && msg <= 265) || (msg >= 512 && msg <= 526);
    if (n && (input || msg == WM_SETCURSOR_) && ui_dead(n)) {
        // a container that keeps its controls dead takes their input itself
        if (msg != WM_SETCURSOR_) return 0;
        HWND parent = GetParent(w);
        return parent ? SendMessageW(parent, msg, wp, lp) : 0;
    }
    if (n) activex_window_message(n, msg, wp);
    LRESULT r = gui_form_wndproc(w, msg, wp, lp);
    // a size given from APL or the layer becomes the content extent
    if (n && msg == WM_SIZE) activex_extent_from_size(n);
    return r;
}

int control_around(int n, bool live_only) {
    for (int k = n; k > 1; k = gui_parent_of(k)) {
        if (gui_class_of(k) == GC_ACTIVEXCONTROL && (!live_only || activex_is_instance(k))) return k;
        if (gui_parent_of(k) <= 1) break;
    }
    return 0;
}

}  // namespace

int activex_notify_ambient(int n, int32_t dispid) {
    int taken = notify_children(n, dispid);
    if (!taken && gui_class_of(n) == GC_ACTIVEXCONTROL) taken = post_ambient_changed(n, dispid) != 0;
    return taken;
}

int activex_ambient_changed(int n, int32_t dispid) {
    if (dispid == AMBIENT_FORE || dispid == AMBIENT_BACK) colours_changed(n, dispid);
    // the windows inside that have no font of their own take the container's again
    if (dispid == AMBIENT_FONT || dispid == -1) fonts_show_all();
    return 1;
}

int activex_control_of(int n) { return control_around(n, false); }
int activex_live_control_of(int n) { return control_around(n, true); }

void activex_ambient_install() {
    activex_ambient_change_hook = ambient_change;
    gui_activex_wndproc = window_proc;
    if (const gui_class_hook* h = gui_class_hook_of(GC_ACTIVEXCONTROL); h && h != &control_row) {
        control_before = h;
        control_row = *h;
        control_row.method = control_method;
        gui_class_hook_set(GC_ACTIVEXCONTROL, &control_row);
    }
    gui_class_hook_set(GC_ACTIVEXCONTAINER_, &container_row);
    activex_ambient_font_install();
}

namespace {
ambient_colour_record shared_colour;
}  // namespace

ambient_colour_record* ole_ambient_colour(int n, bool fore) {
    // an ActiveXContainer answers with the site of its control
    IUnknown** site = gui_class_of(n) == 74 ? activex_container_site(n) : activex_site_record(activex_live_control_of(n));
    if (!site) return nullptr;
    uint32_t rgb = fore ? 0 : 0xFFFFFF;
    if (IUnknown* u = site[SITE_DISPATCH]) {
        VARIANT v;
        VariantInit(&v);
        uint32_t got = 0;
        HRESULT h;
        DISPID id = fore ? AMBIENT_FORE : AMBIENT_BACK;
        if (gui_class_of(n) == 74) {
            // a container's own site is not the control's: asked each time
            auto* d = static_cast<IDispatch*>(static_cast<void*>(u));
            DISPPARAMS none{nullptr, nullptr, 0, 0};
            h = d->Invoke(id, GUID_NULL, LOCALE_SYSTEM_DEFAULT, DISPATCH_PROPERTYGET, &none, &v, nullptr, nullptr);
        } else {
            h = ambient_property_query(activex_live_control_of(n), id, &v);
        }
        if (h == S_OK && v.vt == VT_I4 && OleTranslateColor(uint32_t(v.lVal), nullptr, &got) == S_OK) rgb = got;
        VariantClear(&v);
    }
    shared_colour = ambient_colour_record{1, uint8_t(rgb), uint8_t(rgb >> 8), uint8_t(rgb >> 16)};
    return &shared_colour;
}
