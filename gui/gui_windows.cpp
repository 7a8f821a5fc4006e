// The windows of GUI objects: each object of a class with a window owns one
// in the window layer, made with its class, parent, styles, rectangle, text,
// visibility and enabled state, and changed there when those properties
// change. Windows belong to the process: a loaded workspace's objects get
// new ones.
#include <vector>
#include "gui_model.h"
#include "names.h"
#include "window_classes.h"
#include "wndproc.h"

namespace {

struct object_window {
    int32_t serial;
    HWND handle;
};
std::vector<object_window> windows;   // by object number

// Window styles the classes use.
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_AUTORADIOBUTTON = 9,
                   BS_GROUPBOX = 7, BS_PUSHLIKE = 0x1000, ES_MULTILINE = 4, ES_PASSWORD = 0x20,
                   ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, SS_LEFT = 0;

const char16_t* window_class(int cls) {
    switch (cls) {
        case GC_FORM: return u"TavrelForm";
        case GC_SUBFORM: return u"TavrelSubForm";
        case GC_BUTTON: case GC_GROUP: return u"Button";
        case GC_LABEL: case GC_STATIC: return u"Static";
        case GC_EDIT: return u"Edit";
        default: return nullptr;
    }
}

// The class a window is made with: the system's own controls by their names,
// this interpreter's classes with its suffix (registered on first use).
const char16_t* register_class(int cls, const char16_t* name) {
    WNDCLASSW wc{};
    if (cls != GC_FORM && cls != GC_SUBFORM) {
        // the layer has no system classes of its own: stand them in once
        if (!GetClassInfoW(0, name, &wc)) {
            wc.lpfnWndProc = DefWindowProcW;
            wc.lpszClassName = name;
            RegisterClassW(&wc);
        }
        return name;
    }
    const char16_t* own = instance_class_name(name);
    if (GetClassInfoW(program_instance(), own, &wc)) return own;
    wc.lpfnWndProc = DefWindowProcW;
    wc.lpszClassName = name;
    register_class_from_record(&wc);
    return instance_class_name(name);
}

int64_t int_property(int n, int prop, int64_t otherwise) {
    if (!gui_given(n, prop)) return otherwise;
    bool ok;
    int64_t v = gui_int_of(gui_value(n, REC_PROPS + prop), &ok);
    return ok ? v : otherwise;
}

bool text_property_is(int n, int prop, const char* ascii) {
    return gui_given(n, prop) && gui_text_equals(gui_value(n, REC_PROPS + prop), ascii);
}

uint32_t style_of(int n, int cls, int parent_window) {
    uint32_t s = 0;
    switch (cls) {
        case GC_FORM:
            s = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_CLIPCHILDREN;
            if (int_property(n, PX_SIZEABLE, 1)) s |= WS_THICKFRAME;
            return s;
        case GC_SUBFORM: s = WS_CLIPCHILDREN | WS_CLIPSIBLINGS; break;
        case GC_BUTTON:
            s = WS_TABSTOP | (text_property_is(n, PX_STYLE, "Check")    ? BS_AUTOCHECKBOX
                              : text_property_is(n, PX_STYLE, "Radio")  ? BS_AUTORADIOBUTTON
                              : text_property_is(n, PX_STYLE, "Toggle") ? BS_AUTOCHECKBOX | BS_PUSHLIKE
                              : int_property(n, PX_DEFAULT, 0)          ? BS_DEFPUSHBUTTON
                                                                        : BS_PUSHBUTTON);
            break;
        case GC_GROUP: s = BS_GROUPBOX; break;
        case GC_LABEL: s = SS_LEFT; break;
        case GC_EDIT:
            s = WS_TABSTOP | ES_AUTOHSCROLL;
            if (text_property_is(n, PX_STYLE, "Multi")) s |= ES_MULTILINE;
            if (gui_given(n, PX_PASSWORD) && gui_count(gui_value(n, REC_PROPS + PX_PASSWORD))) s |= ES_PASSWORD;
            if (int_property(n, PX_READONLY, 0)) s |= ES_READONLY;
            break;
        default: break;
    }
    if (gui_class_has_property(cls, PX_BORDER) && int_property(n, PX_BORDER, 0)) s |= WS_BORDER;
    return parent_window ? s | WS_CHILD : s;
}

// The pair of a property (given or the class's default) as whole numbers.
void pair_of(int n, int cls, int prop, double* a, double* b) {
    pocket* v = gui_given(n, prop) ? add_ref(as_pocket(gui_value(n, REC_PROPS + prop))) : gui_default_value(n, cls, prop);
    *a = gui_num_at(as_word(v), 0);
    *b = gui_num_at(as_word(v), 1);
    word w = as_word(v);
    release_word(w);
}

// Whether the object's coordinates are pixels: its Coord, or its owner's
// when it inherits; the root's are proportional.
bool in_pixels(int n) {
    for (int guard = 0; n > 1 && guard < 1 << 20; guard++) {
        int32_t* h = gui_head(n);
        if (!h) return false;
        if (gui_given(n, PX_COORD) && !text_property_is(n, PX_COORD, "Inherit"))
            return !text_property_is(n, PX_COORD, "Prop");
        n = h[H_PARENT];
    }
    return false;
}

RECT rectangle_of(int n, int cls, HWND parent_window) {
    double y, x, h, w;
    pair_of(n, cls, PX_POSN, &y, &x);
    pair_of(n, cls, PX_SIZE, &h, &w);
    if (!in_pixels(n)) {
        // proportional: hundredths of the owner's client area (the screen's for a form)
        double pw = GetSystemMetrics(SM_CXSCREEN), ph = GetSystemMetrics(SM_CYSCREEN);
        RECT c;
        if (parent_window && GetClientRect(parent_window, &c)) pw = c.right - c.left, ph = c.bottom - c.top;
        y *= ph / 100, x *= pw / 100, h *= ph / 100, w *= pw / 100;
    }
    return RECT{int(x + 0.5), int(y + 0.5), int(x + w + 0.5), int(y + h + 0.5)};
}

void text_of(int n, int cls, char16_t* buf, uint64_t cap) {
    buf[0] = 0;
    int prop = gui_class_has_property(cls, PX_CAPTION) ? PX_CAPTION : gui_class_has_property(cls, PX_TEXT) ? PX_TEXT : -1;
    if (prop < 0 || !gui_given(n, prop)) return;
    word v = gui_value(n, REC_PROPS + prop);
    if (!gui_is_text(v) || pocket_rank(as_pocket(v)) > 1) return;
    static char32_t t[4096];
    uint64_t len = pocket_element_count(as_pocket(v)) < 4096 ? gui_text(v, t, 4096) : 0;
    uint64_t k = 0;
    for (; k < len && k + 1 < cap; k++) buf[k] = t[k] > 0xFFFF ? u'?' : char16_t(t[k]);
    buf[k] = 0;
}

object_window* slot(int n) {
    if (n < 1) return nullptr;
    if (windows.size() <= size_t(n)) windows.resize(size_t(n) + 16, object_window{0, 0});
    return &windows[size_t(n)];
}

}  // namespace

uintptr_t gui_window_handle(int n) {
    int32_t* h = gui_head(n);
    if (!h || n < 1 || size_t(n) >= windows.size()) return 0;
    const object_window& w = windows[size_t(n)];
    return w.serial == h[H_SERIAL] && IsWindow(w.handle) ? w.handle : 0;
}

void gui_window_make(int n) {
    int32_t* h = gui_head(n);
    if (!h || gui_window_handle(n)) return;
    int cls = h[H_CLASS], parent = h[H_PARENT];
    const char16_t* wclass = window_class(cls);
    if (!wclass) return;
    // the owner's window first: a loaded workspace makes them in number order
    HWND owner = 0;
    if (parent > 1) {
        gui_window_make(parent);
        owner = gui_window_handle(parent);
    }
    wclass = register_class(cls, wclass);
    bool child = cls != GC_FORM && owner;
    uint32_t style = style_of(n, cls, child);
    RECT r = rectangle_of(n, cls, child ? owner : 0);
    static char16_t text[4096];
    text_of(n, cls, text, 4096);
    HWND w = CreateWindowExW(0, wclass, text, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner,
                             child ? uintptr_t(n) : 0, 0, nullptr);
    if (!w) return;
    gui_wndproc_attach(w, n, cls);
    if (int_property(n, PX_ACTIVE, 1) == 0) EnableWindow(w, 0);
    if (int_property(n, PX_VISIBLE, 1)) ShowWindow(w, SW_SHOWNA);
    object_window* s = slot(n);
    s->serial = gui_head(n)[H_SERIAL];
    s->handle = w;
}

void gui_window_drop(int n) {
    if (n < 1 || size_t(n) >= windows.size()) return;
    object_window& w = windows[size_t(n)];
    if (w.handle && IsWindow(w.handle)) DestroyWindow(w.handle);
    w = object_window{0, 0};
}

// An object adopted by a new owner: a child window moves to the owner's.
void gui_window_adopted(int n) {
    HWND w = gui_window_handle(n);
    int32_t* h = gui_head(n);
    if (!w || !h) return;
    HWND owner = gui_window_handle(h[H_PARENT]);
    if (owner && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD)) SetParent(w, owner);
}

// A property the window shows has changed in the record.
void gui_window_sync(int n, int prop) {
    HWND w = gui_window_handle(n);
    if (!w) return;
    gui_quiet_change++;  // the program's own change raises no Configure
    int cls = gui_head(n)[H_CLASS];
    switch (prop) {
        case PX_CAPTION: case PX_TEXT: {
            static char16_t text[4096];
            text_of(n, cls, text, 4096);
            SetWindowTextW(w, text);
            break;
        }
        case PX_POSN: case PX_SIZE: case PX_COORD: {
            HWND parent = (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) ? GetParent(w) : 0;
            RECT r = rectangle_of(n, cls, parent);
            MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
            break;
        }
        case PX_VISIBLE: ShowWindow(w, int_property(n, PX_VISIBLE, 1) ? SW_SHOWNA : SW_HIDE); break;
        case PX_ACTIVE: EnableWindow(w, int_property(n, PX_ACTIVE, 1) ? 1 : 0); break;
        default: break;
    }
    gui_quiet_change--;
}

// The workspace went: so do the windows of its objects.
void gui_windows_reset() {
    for (object_window& w : windows)
        if (w.handle && IsWindow(w.handle)) DestroyWindow(w.handle);
    windows.clear();
}

// A workspace came in: its objects get windows, owners first.
void gui_windows_after_load() {
    gui_windows_reset();
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY) return;
    for (int k = 2; k < gui_object_limit(); k++) gui_window_make(k);
}
