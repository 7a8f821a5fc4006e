// The windows of GUI objects: each object of a class with a window owns one
// in the window layer, made with its class, parent, styles, rectangle, text,
// visibility and enabled state, and changed there when those properties
// change. Windows belong to the process: a loaded workspace's objects get
// new ones.
#include <cstdio>
#include <vector>
#include "colour_button.h"
#include "gui_state.h"
#include "gui_shared_answers.h"
#include "command_checks.h"
#include "window_pictures.h"
#include "gui_model.h"
#include "mdi_active.h"
#include "unset_defaults.h"
#include "wndproc_internal.h"
#include "grid_record.h"
#include "gui_docking.h"
#include "gui_class_hooks.h"
#include "names.h"
#include "coords.h"
#include "geometry.h"
#include "gui_texts.h"
#include "gui_fonts.h"
#include "gui_state.h"
#include "hwnd_data.h"
#include "superclasses.h"
#include "win_wrappers.h"
#include "modal_scope.h"
#include "upkeep.h"
#include "child_anchor.h"
#include "deferred_show.h"
#include "window_classes.h"
#include "wndproc.h"
#include "accessibility.h"
#include "justify.h"
#include "gui_splitter.h"
#include "splitter_service.h"
#include "status_bar.h"
#include "tip_window.h"
#include "menu_objects.h"
#include "style_table.h"
#include "field_objects.h"
#include "ctl_lists.h"
#include "ctl_views.h"
#include "item_image_lists.h"
#include "grid_record.h"
#include "bar_objects.h"
#include "sm_object.h"
#include "ctl_more.h"
#include "rebuild_errors.h"
#include "../platform/windows/controls.h"
#include "overflow_arrows.h"
#include "windowless_coord.h"
#include <cstdlib>

// A Static's frame or box by its Style; a black frame when none is given.
uint32_t gui_static_look(int n) {
    static const struct {
        const char* name;
        uint32_t look;
    } looks[] = {{"GrayFrame", SS_GRAYFRAME}, {"GreyFrame", SS_GRAYFRAME}, {"WhiteFrame", SS_WHITEFRAME},
                 {"BlackBox", SS_BLACKRECT},  {"GrayBox", SS_GRAYRECT},    {"GreyBox", SS_GRAYRECT},
                 {"WhiteBox", SS_WHITERECT}};
    for (const auto& l : looks)
        if (gui_given(n, PX_STYLE) && gui_text_equals(gui_value(n, REC_PROPS + PX_STYLE), l.name)) return l.look;
    return SS_BLACKFRAME;
}

namespace {

// Set while a loaded workspace's objects get their windows again.
bool remaking_after_load = false;

struct object_window {
    int32_t serial;
    HWND handle;
    bool adopted = false;   // another module's window (the session frame): kept when the object goes
};
std::vector<object_window> windows;   // by object number

constexpr unsigned COMBO_FIT_REQUEST = 2215;      // a combo fits its dropped list to its rows
constexpr unsigned MDI_FIRST_CHILD = 0x4000;   // the MDI children's first control identifier
constexpr uint32_t WS_EX_CONTEXTHELP = 0x400;

// Window styles the classes use.
constexpr uint32_t BS_PUSHBUTTON = 0, BS_DEFPUSHBUTTON = 1, BS_AUTOCHECKBOX = 3, BS_AUTORADIOBUTTON = 9,
                   BS_GROUPBOX = 7, BS_PUSHLIKE = 0x1000, ES_MULTILINE = 4, ES_PASSWORD = 0x20,
                   ES_AUTOHSCROLL = 0x80, ES_READONLY = 0x800, SS_LEFT = 0;

const char16_t* window_class(int cls) {
    switch (cls) {
        case GC_FORM: return u"TavrelForm";
        case GC_SUBFORM: return u"TavrelSubForm";
        case GC_ACTIVEXCONTROL: return u"TavrelActiveX";   // an exported control: a form in its container
        case GC_BUTTON: case GC_GROUP: return u"Button";
        case GC_LABEL: case GC_STATIC: return u"Static";
        case GC_EDIT: return u"Edit";
        case CC_MDICLIENT: return u"MDICLIENT";
        case CC_STATUSBAR: return u"TavrelForm";   // a bar that paints its fields itself
        case CC_TOOLBAR: return u"TavrelForm";     // a bar whose children are its tools
        // the tree, list, rich edit and property sheet objects
        case VC_RICHEDIT: case VC_TREEVIEW: case VC_LISTVIEW: case VC_PROPERTYSHEET: case VC_PROPERTYPAGE:
            return view_window_class(cls);
        case GRID_CLASS: return grid_window_class();
        // cool bars, tool controls and button edits
        case 66: case 67: case 89: return bar_objects_window_class(cls);
        // the SM object's container around its character screen
        case 14: return sm_object_window_class();
        case 73: return u"Button";   // a colour button
        default:
            if (const char16_t* more = more_window_class(cls)) return more;
            return ctl_lists_window_class(cls);
    }
}

// The class a window is made with: the system's own controls by their names,
// this interpreter's classes with its suffix (registered on first use).
const char16_t* register_class(int cls, const char16_t* name) {
    WNDCLASSW wc{};
    // the Spinner's, TabControl's and TabBar's own classes
    if (const char16_t* more = more_registered_class(cls)) return more;
    if (cls != GC_FORM && cls != GC_SUBFORM && cls != CC_STATUSBAR && cls != CC_TOOLBAR && cls != GC_ACTIVEXCONTROL) {
        // controls are made from this interpreter's superclasses of the
        // system's; a Scroll is a plain scroll bar, subclassed once made
        if (const char16_t* own = cls != CC_SCROLL ? superclass_name_for(cls) : nullptr) return own;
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

// A Boolean property kept as given; otherwise when not given.
bool other_flag(int n, const char16_t* name, bool otherwise = true) {
    word v = gui_other_value(n, gui_property_id(name));
    if (!v) return otherwise;
    bool ok;
    int64_t x = gui_int_of(v, &ok);
    return ok ? x != 0 : otherwise;
}

bool text_property_is(int n, int prop, const char* ascii) {
    return gui_given(n, prop) && gui_text_equals(gui_value(n, REC_PROPS + prop), ascii);
}

// The password character an Edit shows: the first of its Password, 0 for none.
char16_t password_char(int n) {
    if (!gui_given(n, PX_PASSWORD)) return 0;
    uint64_t len = 0;
    char16_t* t = gui_text16_alloc(gui_value(n, REC_PROPS + PX_PASSWORD), &len);
    char16_t c = t && len ? t[0] : 0;
    free(t);
    return c;
}


uint32_t style_of(int n, int cls, int parent_window) {
    uint32_t s = 0;
    int justify = gui_justify_code(n);
    bool single_right = false;   // an Edit of style Single justified right
    switch (cls) {
        case GC_FORM:
            // the frame: a caption when it moves or has any of the buttons,
            // a plain popup when it has nothing at all
            if (other_flag(n, u"MaxButton")) s |= WS_MAXIMIZEBOX;
            if (other_flag(n, u"MinButton")) s |= WS_MINIMIZEBOX;
            if (other_flag(n, u"SysMenu")) s |= WS_SYSMENU;
            if (int_property(n, PX_MOVEABLE, 1) || s) s |= WS_CAPTION;
            if (!s) s = WS_POPUP;
            if (int_property(n, PX_SIZEABLE, 1)) s |= WS_THICKFRAME | WS_BORDER;
            return s | WS_CLIPCHILDREN;
        case GC_SUBFORM: case GC_ACTIVEXCONTROL: s = WS_CLIPCHILDREN | WS_CLIPSIBLINGS; break;
        case CC_TOOLBAR: s = WS_CLIPSIBLINGS; break;
        case CC_MDICLIENT: s = WS_CLIPCHILDREN | WS_VSCROLL | WS_HSCROLL; break;
        case GC_BUTTON:
            s = WS_TABSTOP | (text_property_is(n, PX_STYLE, "Check")    ? BS_AUTOCHECKBOX
                              : text_property_is(n, PX_STYLE, "Radio")  ? BS_AUTORADIOBUTTON
                              : text_property_is(n, PX_STYLE, "Toggle") ? BS_AUTOCHECKBOX | BS_PUSHLIKE
                              : button_split_look(n)                    ? BS_SPLITBUTTON
                              : button_link_look(n)                     ? BS_COMMANDLINK
                              : int_property(n, PX_DEFAULT, 0) ||
                                        text_property_is(n, PX_STYLE, "DefPush") ? BS_DEFPUSHBUTTON
                                                                        : BS_PUSHBUTTON);
            if (justify == 1) s |= BS_LEFT;
            else if (justify == 2) s |= BS_RIGHT;
            else if (justify >= 3) s |= BS_CENTER;
            break;
        case GC_GROUP: s = BS_GROUPBOX; break;
        case GC_STATIC: s = gui_static_look(n); break;
        case GC_LABEL: s = justify == 2 ? SS_RIGHT : SS_LEFT; break;
        case VC_RICHEDIT: case VC_TREEVIEW: case VC_LISTVIEW: case VC_PROPERTYSHEET: case VC_PROPERTYPAGE:
            s = view_object_style(n, cls);
            break;
        case GC_EDIT: {
            // every Edit can hide its text: the password character (0 when
            // none) is set once the window is made
            s = WS_TABSTOP | ES_AUTOHSCROLL | ES_PASSWORD | ES_NOHIDESEL;
            bool multi = text_property_is(n, PX_STYLE, "Multi");
            single_right = !multi && justify == 2;
            // right justification needs a multi-line control
            if (multi || single_right) s |= ES_MULTILINE;
            if (justify == 2) s |= ES_RIGHT;
            else if (justify >= 3) s |= ES_CENTER;
            if (int_property(n, PX_READONLY, 0)) s |= ES_READONLY;
            break;
        }
        case 66: case 67: case 89: s = bar_objects_style(n, cls); break;
        case 73: s = WS_TABSTOP | WS_CLIPSIBLINGS | BS_OWNERDRAW; break;   // a colour button
        default: s = is_more_class(cls) ? more_object_style(n, cls) : ctl_lists_style(n, cls); break;
    }
    bool unbordered = cls == GC_STATIC || cls == GC_GROUP || cls == GC_SUBFORM || single_right;
    // an edit is framed by default unless visual styles draw its edge
    int64_t framed = cls == GC_EDIT ? gui_default_border(n, cls) : 0;
    if (!unbordered && gui_class_has_property(cls, PX_BORDER) && int_property(n, PX_BORDER, framed)) s |= WS_BORDER;
    if (cls != CC_MDICLIENT && cls != GC_SUBFORM) s |= WS_GROUP;
    return parent_window ? s | WS_CHILD : s;
}

// The rectangle the stored geometry gives (a Form's or SubForm's client area).
RECT rectangle_of(int n, uint32_t style) {
    pixel_box b{0, 0, 0, 0};
    init_object_geometry(n, &b, style);
    return RECT{b.x, b.y, b.x + b.width, b.y + b.height};
}

uint32_t style_now(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_STYLE)); }
uint32_t ex_style_now(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWL_EXSTYLE)); }

// The text the window shows, whole; the caller frees it.
char16_t* text_of(int n, int cls) {
    int prop = gui_class_has_property(cls, PX_CAPTION) ? PX_CAPTION : gui_class_has_property(cls, PX_TEXT) ? PX_TEXT : -1;
    // a Label paints its caption itself; as window text it serves accessibility tools only
    if (cls == GC_LABEL && !gui_high_accessibility()) prop = -1;
    uint64_t len = 0;
    char16_t* t = prop >= 0 && gui_given(n, prop) ? gui_text16_alloc(gui_value(n, REC_PROPS + prop), &len) : nullptr;
    if (t) return t;
    t = static_cast<char16_t*>(malloc(sizeof(char16_t)));
    if (t) t[0] = 0;
    return t;
}

// A float of the geometry as the double it was meant to be (33.33, not 33.33000183).
double tidy(float f) {
    char buf[32];
    snprintf(buf, sizeof buf, "%.7g", double(f));
    return strtod(buf, nullptr);
}

// A new Coord keeps the object where it is: its given Posn and Size are
// stated again in the new units.
void restate_in_own_units(int n, HWND w) {
    RECT r;
    object_actual_rect(n, w, &r);
    geometry_block g;
    gui_geometry_of(n, &g);
    gui_pixels_to_object(n, r, &g);
    if (gui_given(n, PX_POSN)) gui_store(n, REC_PROPS + PX_POSN, gui_float_pair(tidy(g.y), tidy(g.x)));
    if (gui_given(n, PX_SIZE)) gui_store(n, REC_PROPS + PX_SIZE, gui_float_pair(tidy(g.height), tidy(g.width)));
}

}  // namespace

void gui_restate_in_own_units(int n) {
    if (HWND w = HWND(gui_window_handle(n))) restate_in_own_units(n, w);
}

namespace {

void button_look(HWND w, uint32_t type) {
    auto style = uint32_t(GetWindowLongPtrW(w, GWL_STYLE));
    SetWindowLongPtrW(w, GWL_STYLE, intptr_t((style & ~0xFu) | type));
}

// A Form's State reaches its window once it shows.
void apply_state(int n, HWND w) {
    int cls = gui_head(n)[H_CLASS];
    if ((cls != GC_FORM && cls != GC_SUBFORM) || !(GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE)) return;
    switch (int_property(n, PX_STATE, 0)) {
        case 1: ShowWindow(w, SW_SHOWMINNOACTIVE); break;
        case 2: ShowWindow(w, SW_SHOWMAXIMIZED); break;
        default: if (IsIconic(w) || IsZoomed(w)) ShowWindow(w, SW_RESTORE); break;
    }
}

// One default button per container: a push button made the default takes
// the role from the one that had it; a button that loses it reads 0.
void default_button_set(int n, HWND w) {
    int32_t* h = gui_head(n);
    if (h[H_CLASS] != GC_BUTTON) return;
    bool push = !gui_given(n, PX_STYLE) || gui_push_style(gui_value(n, REC_PROPS + PX_STYLE));
    if (!push || !int_property(n, PX_DEFAULT, 0)) {
        if (int_property(n, PX_DEFAULT, 0)) gui_store(n, REC_PROPS + PX_DEFAULT, int_scalar_from_i64(0));
        if (push) button_look(w, text_property_is(n, PX_STYLE, "DefPush") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
        return;
    }
    int parent = h[H_PARENT];
    for (int k = 2; k < gui_object_limit(); k++) {
        int32_t* o = gui_head(k);
        if (k == n || !o || o[H_CLASS] != GC_BUTTON || o[H_PARENT] != parent || !int_property(k, PX_DEFAULT, 0)) continue;
        gui_store(k, REC_PROPS + PX_DEFAULT, int_scalar_from_i64(0));
        if (HWND other = HWND(gui_window_handle(k)))
            button_look(other, text_property_is(k, PX_STYLE, "DefPush") ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    }
    button_look(w, BS_DEFPUSHBUTTON);
}

object_window* slot(int n) {
    if (n < 1) return nullptr;
    if (windows.size() <= size_t(n)) windows.resize(size_t(n) + 16, object_window{0, 0, false});
    return &windows[size_t(n)];
}

// An adopted window outlives its object: it gets its own procedure back.
void release_adopted(HWND w) {
    hwnd_record_remove(w);
    gui_wndproc_tie(w, 0, GC_FORM, nullptr);
    SetWindowLongPtrW(w, GWLP_WNDPROC, GetClassLongPtrW(w, GCLP_WNDPROC));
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
    dpi_setup();   // the screen is measured before the first window
    int cls = h[H_CLASS], parent = h[H_PARENT];
    if (cls == CC_SPLITTER) {
        // a bar in the parent's window, made by the parent's splitter host
        if (parent > 1) gui_window_make(parent);
        HWND bar = gui_splitter_make(n);
        if (!bar) return;
        hwnd_slot_set_value(bar, n);
        object_window* s = slot(n);
        s->serial = h[H_SERIAL];
        s->handle = bar;
        return;
    }
    if (cls == CC_STATUSFIELD) {
        // no window: its bar draws it
        status_field_made(n);
        overflow_window_made(n, 0);
        return;
    }
    if (bar_objects_windowless_made(n)) return;   // a band or tool button: a part of its bar
    const char16_t* wclass = window_class(cls);
    if (!wclass) return;
    // the owner's window first: a loaded workspace makes them in number order
    HWND owner = 0;
    if (parent > 1) {
        gui_window_make(parent);
        owner = gui_window_handle(parent);
        if (!owner) owner = bar_objects_owner_window(parent);   // a band's child lives in its bar
    }
    wclass = register_class(cls, wclass);
    // a Form of the root is owned by the root's window and shows as an application window
    uint32_t ex_style = 0;
    if (cls == GC_FORM && !owner && (owner = gui_root_window())) ex_style = WS_EX_APPWINDOW;
    if (cls == GC_FORM) {
        int64_t border = int_property(n, PX_BORDER, 0);
        if (border == 3) ex_style |= WS_EX_TOOLWINDOW;
        else if (border == 2) ex_style |= WS_EX_DLGMODALFRAME;
        if (other_flag(n, u"HelpButton", false)) ex_style |= WS_EX_CONTEXTHELP;
    }
    // a SubForm in an MDIClient is one of its MDI children, framed as such
    bool mdi_child = cls == GC_SUBFORM && owner && gui_head(parent)[H_CLASS] == CC_MDICLIENT;
    bool child = cls != GC_FORM && owner;
    uint32_t style = style_of(n, cls, child);
    if (mdi_child) style |= WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    RECT r = rectangle_of(n, style);
    settle_open_geometry(n, r, false);
    client_to_window_rect(n, style, ex_style, &r);
    char16_t* text = text_of(n, cls);
    HWND w = 0;
    if (mdi_child) {
        w = CreateMDIWindowW(wclass, text ? text : u"", style & ~WS_CHILD, r.left, r.top, r.right - r.left,
                             r.bottom - r.top, owner, program_instance(), 0);
    } else {
        CLIENTCREATESTRUCT mdi{0, MDI_FIRST_CHILD};
        w = CreateWindowExW(ex_style, wclass, text ? text : u"", style, r.left, r.top, r.right - r.left, r.bottom - r.top,
                            owner, child ? uintptr_t(n) : 0, 0, cls == CC_MDICLIENT ? &mdi : nullptr);
    }
    free(text);
    if (!w) {
        if (remaking_after_load) rebuild_error_add(n, u"Its window could not be created.");
        return;
    }
    hwnd_slot_set_value(w, n);
    if (cls == GC_EDIT) SendMessageW(w, EM_SETPASSWORDCHAR, password_char(n), 0);
    gui_window_made(n, w);
    if (mdi_child || cls == CC_MDICLIENT) {
        // the form procedure, ending in the MDI child's or the client's own
        WNDPROC base = mdi_child ? DefMDIChildProcW : reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
        if (base == gui_form_wndproc) base = superclass_base_of_window(w);   // made from the client's superclass
        gui_wndproc_tie(w, n, cls, base);
        SetWindowLongPtrW(w, GWLP_WNDPROC, intptr_t(gui_form_wndproc));
    } else {
        gui_wndproc_attach(w, n, cls);
    }
    if (int_property(n, PX_ACTIVE, 1) == 0 || !gui_in_modal_scope(n)) EnableWindow(w, 0);
    bool wait = int_property(n, PX_VISIBLE, 1) && gui_show_deferring;
    if (int_property(n, PX_VISIBLE, 1) && !wait) ShowWindow(w, SW_SHOWNA);
    if (gui_given(n, PX_STATE)) apply_state(n, w);
    if (gui_given(n, PX_DEFAULT)) default_button_set(n, w);
    object_window* s = slot(n);
    s->serial = gui_head(n)[H_SERIAL];
    s->handle = w;
    view_object_made(n, w);
    // a ToolBar's record holds the edge it took, so that its member reads it
    if (cls == CC_TOOLBAR && !gui_other_value(n, 350)) gui_other_store(n, 350, gui_unset_default(n, cls, 350));
    item_image_lists_synced(n, -1);
    bar_objects_window_made(n, w);
    more_object_made(n, w);
    overflow_window_made(n, w);
    colour_button_object_made(n, w);
    // made at its size, as resized to it: a combo fits its list to its rows
    if (cls == CC_COMBO || cls == CC_COMBOEX) PostMessageW(w, COMBO_FIT_REQUEST, 0, 0);
    // the docking manager's procedure goes over the object's own
    docking_sync(n, w, true);
    upkeep_window_placed(n);
    object_sync_command_check(n);   // a check button bound to a session command
    if (wait) defer_show_object(n);
}

void gui_window_show_now(int n) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) return;
    ShowWindow(w, SW_SHOWNA);
    if (gui_given(n, PX_STATE)) apply_state(n, w);
}

void gui_window_drop(int n) {
    tip_hide_for(n);   // a tip shown for the window goes with it
    if (n < 1 || size_t(n) >= windows.size()) return;
    object_window& w = windows[size_t(n)];
    int32_t bar_id = 0;
    if (w.adopted && w.handle && IsWindow(w.handle)) {
        release_adopted(w.handle);
    } else if (w.handle && IsWindow(w.handle) && SendMessageW(w.handle, SPM_GET_ID, 0, LPARAM(&bar_id))) {
        // a Splitter's bar goes with the split it makes
        hwnd_slot_remove(w.handle, HWD_OBJECT);
        SendMessageW(w.handle, SPM_FREE, 0, LPARAM(w.handle));
    } else if (w.handle && IsWindow(w.handle)) {
        bar_objects_window_dropping(w.handle);   // a ToolControl's child control leaves its place
        hwnd_record_remove(w.handle);
        HWND client = GetParent(w.handle);
        // an MDI child goes through its client, which activates the next one
        if (client && (GetWindowLongPtrW(w.handle, GWL_EXSTYLE) & WS_EX_MDICHILD))
            SendMessageW(client, WM_MDIDESTROY, WPARAM(w.handle), 0);
        else
            DestroyWindow(w.handle);
    }
    w = object_window{0, 0, false};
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
    if (prop == PX_COORD) windowless_coord_restate(n);   // before a bar places them again
    bar_objects_sync(n, prop);   // bands and tool buttons have no windows of their own
    more_property_synced(n, prop);
    if (gui_hosted_sync_hook) gui_hosted_sync_hook(n, prop);   // hosted controls place their own windows
    if (!w) {
        gui_menu_sync(n, prop);
        return;
    }
    gui_quiet_change++;  // the program's own change raises no Configure
    int cls = gui_head(n)[H_CLASS];
    if (cls == CC_SPLITTER) {
        gui_splitter_sync(n, w, prop);
        gui_quiet_change--;
        return;
    }
    if (prop == PX_VALUE) gui_field_show(n);
    switch (prop) {
        case PX_CAPTION: case PX_TEXT: {
            char16_t* text = text_of(n, cls);
            SetWindowTextW(w, text ? text : u"");
            free(text);
            break;
        }
        case PX_POSN: case PX_SIZE: {
            RECT r = rectangle_of(n, style_now(w)), now;
            // a drop-down combo's given height is not its own: the record takes the computed one
            settle_open_geometry(n, r, false);
            object_actual_rect(n, w, &now);
            // a given box converts by its edges, so abutting objects still abut
            if (gui_given(n, PX_POSN)) r = gui_object_pixels(n);
            // what was never given stays where the window is
            if (!gui_given(n, PX_POSN)) r = RECT{now.left, now.top, now.left + r.right - r.left, now.top + r.bottom - r.top};
            if (!gui_given(n, PX_SIZE)) r.right = r.left + now.right - now.left, r.bottom = r.top + now.bottom - now.top;
            client_to_window_rect(n, style_now(w), ex_style_now(w), &r);
            // a control places itself at the rectangle it is handed
            if (wndproc_tie_of(w) && gui_wndproc_for_class(cls) == gui_control_wndproc)
                SendMessageW(w, GM_MOVE_TO_RECT, 0, LPARAM(&r));
            else
                MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
            upkeep_window_placed(n);
            // anchored edges measure their distances again where the program put them
            reanchor_children(w, 0);
            if (hwnd_data_find(w, HWD_ATTACH)) position_child_window(w, nullptr);
            break;
        }
        case PX_COORD: restate_in_own_units(n, w); break;
        case PX_DEFAULT: default_button_set(n, w); break;
        case PX_PASSWORD:
            if (cls == GC_EDIT) {
                SendMessageW(w, EM_SETPASSWORDCHAR, password_char(n), 0);
                InvalidateRect(w, nullptr, 1);
            }
            break;
        case PX_STATE: apply_state(n, w); break;
        case PX_VISIBLE:
            if (!int_property(n, PX_VISIBLE, 1)) {
                form_hiding(n, w);
                ShowWindow(w, SW_HIDE);
            } else if (gui_show_deferring) defer_show_object(n);
            else ShowWindow(w, SW_SHOWNA);
            break;
        case PX_ACTIVE: EnableWindow(w, int_property(n, PX_ACTIVE, 1) && gui_in_modal_scope(n) ? 1 : 0); break;
        case PX_BCOL: case PX_FCOL:
            // the window takes the new colours its own way
            SendMessageW(w, GM_COLOURS_CHANGED, prop == PX_FCOL ? 1 : 2, 0);
            break;
        default: break;
    }
    gui_quiet_change--;
}

// The workspace went: so do the windows of its objects.
void gui_windows_reset() {
    upkeep_reset();
    deferred_show_reset();
    for (object_window& w : windows)
        if (w.handle && IsWindow(w.handle) && w.adopted) {
            release_adopted(w.handle);
        } else if (w.handle && IsWindow(w.handle)) {
            hwnd_record_remove(w.handle);
            DestroyWindow(w.handle);
        }
    windows.clear();
}

// A workspace came in: its objects get windows, owners first.
void gui_windows_after_load() {
    gui_windows_reset();
    word t = root_slot(RS_GUI_OBJECTS);
    if (!is_pocket_word(t) || pocket_kind_of(as_pocket(t)) != KIND_NESTED_ARRAY) return;
    // a failure stops nothing: they are reported together at the end
    remaking_after_load = true;
    for (int k = 2; k < gui_object_limit(); k++) gui_window_make(k);
    remaking_after_load = false;
    rebuild_error_report();
}

pocket* gui_window_value(int n, int prop) {
    HWND w = HWND(gui_window_handle(n));
    if (!w) {
        if (pocket* v = bar_objects_value(n, prop)) return v;   // a band's or tool button's place
        return gui_menu_value(n, prop);   // menus answer for their entries
    }
    if (prop == PX_VALUE) return gui_field_value(n);   // a typed field reads its text
    switch (prop) {
        case PX_POSN: case PX_SIZE: {
            RECT now, stored = rectangle_of(n, style_now(w));
            object_actual_rect(n, w, &now);
            // a minimised window keeps its stored place and size
            if (IsIconic(w)) now = stored;
            bool posn = prop == PX_POSN;
            auto matches = [&](const RECT& s) {
                return posn ? now.left == s.left && now.top == s.top
                            : now.right - now.left == s.right - s.left && now.bottom - now.top == s.bottom - s.top;
            };
            // created value by value, set by ⎕WS edge by edge: either is where the program put it
            bool same = matches(stored) || (gui_given(n, PX_POSN) && matches(gui_object_pixels(n)));
            // the stored value while the window stands where it puts it, else the window's place
            if (same && gui_given(n, prop)) return nullptr;
            geometry_block g;
            gui_geometry_of(n, &g);
            gui_pixels_to_object(n, now, &g);
            return posn ? gui_float_pair(tidy(g.y), tidy(g.x)) : gui_float_pair(tidy(g.height), tidy(g.width));
        }
        case PX_TEXTSIZE: return text_size_value(n, 0, 0, false);
        case PX_ATTACH: {
            // a bar not given its Attach reads the one its edge gives it
            int code[4];
            if (gui_given(n, prop) || !gui_default_attach_codes(n, code)) return nullptr;
            if (pocket* kept = gui_shared_attach(code)) return kept;
            temps_node v;
            temps_push(&v, pocket_alloc(ET_NESTED, 1, 4));
            for (int k = 0; k < 4; k++) gui_items(v.pocket)[k] = as_word(add_ref(shared_zero()));
            for (int k = 0; k < 4; k++) {
                const char16_t* name = code[k] == 255 ? (k % 2 ? u"Left" : u"Top")
                                       : code[k] == 1 ? (k % 2 ? u"Right" : u"Bottom")
                                                      : u"None";
                pocket* t = gui_text_value(name);
                word* cell = &gui_items(v.pocket)[k];
                release_slot(cell);
                *cell = as_word(t);
            }
            temps_pop(&v);
            return as_pocket(v.pocket);
        }
        case PX_VISIBLE: {
            // one waiting to be shown reads as it was set
            if (gui_show_pending(n)) return nullptr;
            // a Grid's Input moved out of sight over a hidden cell is a shown
            // window that its record calls hidden
            bool ok = false;
            if (gui_given(n, PX_VISIBLE) && !gui_int_of(gui_value(n, REC_PROPS + PX_VISIBLE), &ok) && ok &&
                gui_class_of(n) != GRID_CLASS && grid_of_input_object(n) == gui_parent_of(n) &&
                gui_class_of(gui_parent_of(n)) == GRID_CLASS)
                return nullptr;
            return int_scalar_from_i64((GetWindowLongPtrW(w, GWL_STYLE) & WS_VISIBLE) ? 1 : 0);
        }
        case PX_ACTIVE:
            // a window disabled by another ⎕DQ's scope keeps its own setting
            if (!gui_in_modal_scope(n)) return nullptr;
            return int_scalar_from_i64(IsWindowEnabled(w) ? 1 : 0);
        case PX_STATE: {
            int cls = gui_head(n)[H_CLASS];
            if (cls == GC_BUTTON) return button_state_value(n, w);
            if ((cls != GC_FORM && cls != GC_SUBFORM) || gui_show_pending(n)) return nullptr;
            return int_scalar_from_i64(IsIconic(w) ? 1 : IsZoomed(w) ? 2 : 0);
        }
        case PX_CAPTION: case PX_TEXT: {
            int cls = gui_head(n)[H_CLASS];
            bool edit = (cls == GC_EDIT || cls == VC_RICHEDIT) && prop == PX_TEXT;
            // a combo box's text is what its edit field or selection shows
            if (prop == PX_TEXT && (ctl_lists_window_class(cls) || cls == 89) && gui_class_has_property(cls, PX_TEXT)) {
                int len = GetWindowTextLengthW(w);
                if (len <= 0) return add_ref(shared_empty_char());
                auto* t = static_cast<char16_t*>(malloc((size_t(len) + 1) * sizeof(char16_t)));
                if (!t) return nullptr;
                int got = GetWindowTextW(w, t, len + 1);
                pocket* v = edit_text_value(t, uint64_t(got > 0 ? got : 0), false, false, false);
                free(t);
                return v;
            }
            // a Label paints its caption itself: the record holds it
            if (!edit && (prop != PX_CAPTION || (cls != GC_FORM && cls != GC_BUTTON && cls != GC_GROUP))) return nullptr;
            int len = GetWindowTextLengthW(w);
            if (len <= 0) return add_ref(shared_empty_char());
            auto* t = static_cast<char16_t*>(malloc((size_t(len) + 1) * sizeof(char16_t)));
            if (!t) return nullptr;
            int got = GetWindowTextW(w, t, len + 1);
            bool multi = edit && (cls == VC_RICHEDIT || text_property_is(n, PX_STYLE, "Multi"));
            bool matrix = multi && gui_given(n, PX_TEXT) && pocket_rank(as_pocket(gui_value(n, REC_PROPS + PX_TEXT))) == 2;
            pocket* v = nullptr;
            // a caption reads back as a vector, an Edit's single character as a scalar
            v = edit_text_value(t, uint64_t(got > 0 ? got : 0), multi, matrix, edit);
            free(t);
            return v;
        }
        default: return nullptr;
    }
}

// A property kept as given has changed in the record.
void gui_window_other_sync(int n, int id) {
    static const int x_range = gui_property_id(u"XRange"), y_range = gui_property_id(u"YRange"),
                     justify = gui_property_id(u"Justify");
    // a Label draws its caption by its Justify
    if (HWND w = HWND(gui_window_handle(n)); w && id == justify && gui_head(n)[H_CLASS] == GC_LABEL)
        InvalidateRect(w, nullptr, 1);
    if (gui_window_handle(n) && (id == x_range || id == y_range)) upkeep_ranges_changed(n);
    // a ToolBar given a new edge docks to it, unless it was placed
    if (HWND w = HWND(gui_window_handle(n)); w && id == 350 && gui_head(n)[H_CLASS] == CC_TOOLBAR) {
        RECT r = rectangle_of(n, style_now(w));
        gui_quiet_change++;
        MoveWindow(w, r.left, r.top, r.right - r.left, r.bottom - r.top, 1);
        gui_quiet_change--;
    }
    view_object_synced(n, id);
    gui_mdi_active_set(n, id);
    item_image_lists_synced(n, id);
    more_object_synced(n, id);
    colour_button_object_synced(n, id);
    if (HWND w = HWND(gui_window_handle(n)); w && gui_head(n)[H_CLASS] == CC_SPLITTER && (id == 2 || id == 3))
        gui_splitter_panes_changed(n, w);
    gui_menu_other_sync(n, id);
    if (id == 217 || id == 219) gui_field_show(n);   // FieldType, Decimals
    if (id == 223) gui_field_format_changed(n);   // FormatString
    if (HWND w = HWND(gui_window_handle(n)); w && gui_other_value(n, id))
        gui_style_apply_value(n, gui_head(n)[H_CLASS], id, gui_other_value(n, id));
    ctl_lists_other_set(n, id);
    window_pictures_sync(n, id);
    grid_property_stored(n, id);
    bar_objects_other_sync(n, id);
    if (id == 376 || id == 379) docking_sync(n, HWND(gui_window_handle(n)), false);   // Dockable, DockChildren
}

int gui_object_of_handle(uintptr_t handle) {
    // the object number hangs on the window; a handle is never given again
    if (!handle || !IsWindow(HWND(handle))) return 0;
    int n = int(hwnd_data_find(HWND(handle), HWD_OBJECT));
    return n > 0 && gui_window_handle(n) == handle ? n : 0;
}

// ---- the Session object's window ----
// The session frame exists before ⎕SE is made: the object takes it over
// (it is never made nor destroyed here).
void gui_window_adopt(int n, uintptr_t handle) {
    int32_t* h = gui_head(n);
    if (!h || !IsWindow(HWND(handle))) return;
    HWND w = HWND(handle);
    hwnd_slot_set_value(w, n);
    object_window* s = slot(n);
    s->serial = h[H_SERIAL];
    s->handle = w;
    s->adopted = true;
    // its own procedure under the form's, also when an earlier ⎕SE had it
    SetWindowLongPtrW(w, GWLP_WNDPROC, GetClassLongPtrW(w, GCLP_WNDPROC));
    gui_wndproc_attach(w, n, GC_FORM);
}
