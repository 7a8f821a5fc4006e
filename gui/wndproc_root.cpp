// The root object's hidden window: application-wide messages become events
// of the root object; the request that ends in error 91 is parked here and
// performed by the interpreter's top level, never from inside a window
// procedure (an error must not jump across the layer's frames). Also the
// raising of the procedures' events as queued GUI events, and their
// default processing reached from the event system.
#include "busy_timer.h"
#include "clipboard_viewer.h"
#include "drag_objects.h"
#include "drop_query.h"
#include "menu_font.h"
#include "resource_loaders.h"
#include "../platform/resources/resources.h"
#include "startup.h"
#include "modal_scope.h"
#include "tip_window.h"
#include "owner_draw.h"
#include "wndproc_internal.h"
#include "superclasses.h"
#include "../platform/windows/controls.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "event_viewer_feed.h"
#include "gui_model.h"
#include "heap.h"
#include "field_types.h"
#include "menu_objects.h"
#include "visual_styles.h"
#include "window_classes.h"
#include "../platform/windows/window_extras.h"
#include "../platform/windows/menu.h"

namespace {

bool parked = false;
WPARAM parked_request = 0;
bool going_offscreen = false;  // the root window may move only while this is set
HWND root_window = 0;
HICON root_icon = 0;

constexpr unsigned ROOT_GONE_MESSAGE = 2258;   // to the interrupt window
constexpr unsigned WAKE_MESSAGE = GM_WAKE, WM_WININICHANGE_MESSAGE = 0x001A;
constexpr int ROOT_MENU_ID_LIMIT = 0x4000;   // command ids of menu items stay below this
constexpr unsigned WM_THEMECHANGED_MESSAGE = 0x031A, WM_MENUCHAR_MESSAGE = 0x0120;

int raise_root(int event, std::initializer_list<int64_t> args) {
    gui_raised_event e{1, event, 0, {}, 0};
    for (int64_t a : args)
        if (e.count < 6) e.args[e.count++] = a;
    return gui_raise_event(e);
}

// The event as a queued GUI event: its numbers, then the other object's
// path (empty when none).
int post_as_gui_event(const gui_raised_event& e) {
    if (!gui_record(e.object)) return 0;
    word entry;
    if (!gui_handler(e.object, e.event, &entry) && !event_viewer_wants(e.object, e.event, EVK_NOTED)) return 0;
    int numbers = e.count + e.real_count;
    int extra = numbers + (e.other_object ? 1 : 0);
    temps_node items;
    temps_push(&items, pocket_alloc(ET_NESTED, 1, uint64_t(extra)));
    for (int i = 0; i < extra; i++) gui_items(items.pocket)[i] = as_word(add_ref(shared_zero()));
    int first = e.other_first && e.other_object ? 1 : 0;
    // each item is made before its cell is found: making it may move the list
    for (int i = 0; i < numbers; i++) {
        pocket* v = i < e.count ? int_scalar_from_i64(e.args[i]) : float_scalar(e.reals[i - e.count]);
        word* cell = &gui_items(items.pocket)[first + i];
        release_slot(cell);
        *cell = as_word(v);
    }
    if (e.other_object) {
        word path = e.other_object > 0 && gui_record(e.other_object) ? gui_value(e.other_object, REC_PATH) : 0;
        pocket* v = is_pocket_word(path) ? add_ref(as_pocket(path)) : gui_text_value(u"");
        word* cell = &gui_items(items.pocket)[first ? 0 : numbers];
        release_slot(cell);
        *cell = as_word(v);
    }
    int action = gui_post_event(e.object, e.event, items.pocket);
    temps_pop(&items);
    release_slot(&items.pocket);
    return action;
}

// The default processing of a window event from its message: items 2
// onward as numbers, a one-character item 2 as text.
bool window_default_of_message(int n, int event, uint64_t message) {
    if (!gui_window_default_known(event) || n < 2 || !gui_record(n) || !is_pocket_word(message)) return false;
    if (pocket_kind_of(as_pocket(message)) != KIND_NESTED_ARRAY) return false;
    HWND w = HWND(gui_window_handle(n));
    if (!w) return false;
    gui_window_default_args a{0, {}, 0};
    uint64_t items = pocket_element_count(as_pocket(message));
    for (uint64_t i = 2; i < items && a.count < 6; i++) {
        word item = gui_items(message)[i];
        // a nested item (DropFiles' one file name) is no number
        if (!is_pocket_word(item) || gui_count(item) != 1 || pocket_kind_of(as_pocket(item)) != KIND_SIMPLE_ARRAY) break;
        if (gui_is_text(item)) {
            char32_t c[2] = {0, 0};
            gui_text(item, c, 2);
            if (i == 2 && c[0] < 0x10000) a.text = char16_t(c[0]);
            a.args[a.count++] = 0;
            continue;
        }
        a.args[a.count++] = gui_num_at(item, 0);
    }
    return gui_window_default(n, event, w, a);
}

void close_object(int n) {
    if (gui_record(n)) gui_destroy_object(n, 0);
}

// The root window goes off the screen, keeping its size.
void root_window_offscreen(HWND w) {
    RECT r;
    GetWindowRect(w, &r);
    going_offscreen = true;
    SetWindowPos(w, 0, -GetSystemMetrics(SM_CXSCREEN) - 200, -GetSystemMetrics(SM_CYSCREEN) - 200, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    going_offscreen = false;
}

// The object the root's focus goes to while the workspace has objects: the
// first of the running ⎕DQ's objects that takes input, else the first shown,
// enabled and not minimised Form of the root; never the one that lost the
// focus (a form being hidden hands it here); 0 when none.
int first_focus_object(HWND lost) {
    if (!is_pocket_word(root_slot(RS_GUI_OBJECTS))) return 0;
    auto takes = [lost](int k) {
        HWND f = k > 1 ? HWND(gui_window_handle(k)) : HWND(0);
        if (!f || f == lost || (lost && IsChild(f, lost)) || !IsWindowVisible(f) || !IsWindowEnabled(f)) return false;
        HWND top = GetAncestor(f, GA_ROOT);
        return !IsIconic(top ? top : f) && gui_in_modal_scope(k);
    };
    constexpr int LIST_MAX = 65;   // ⎕DQ takes 64 objects, and the root
    int list[LIST_MAX];
    for (int i = 0, count = gui_innermost_dq(list, LIST_MAX); i < count; i++)
        if (takes(list[i])) return list[i];
    for (int k = 2; k < gui_object_limit(); k++)
        if (gui_class_of(k) == GC_FORM && gui_parent_of(k) == 1 && takes(k)) return k;
    return 0;
}

// The root's focus goes to the first object that wants it; without one to
// the next visible, enabled, not minimised top-level window behind the
// root, unless that is the one that lost it.
void pass_focus_on(HWND w, HWND lost) {
    if (int o = first_focus_object(lost)) {
        SetFocus(HWND(gui_window_handle(o)));
        return;
    }
    for (HWND c = GetWindow(w, GW_HWNDNEXT); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsWindowVisible(c) && IsWindowEnabled(c) && !IsIconic(c)) {
            if (c != lost) SetFocus(c);
            return;
        }
}

// Every object's window hears the message (the common controls among them
// repaint in the new system colours).
void tell_every_object(unsigned msg, WPARAM wp, LPARAM lp) {
    for (int k = 2; k < gui_object_limit(); k++)
        if (HWND c = HWND(gui_window_handle(k)); c && IsWindow(c)) SendMessageW(c, msg, wp, lp);
}

// Back in the application: edits changed while it was away report their
// Change, except the one under the cursor, which the user may go on typing in.
void fire_pending_changes() {
    POINT p{0, 0};
    GetCursorPos(&p);
    HWND under = WindowFromPoint(p);
    for (int k = 2; k < gui_object_limit(); k++) {
        HWND c = HWND(gui_window_handle(k));
        wndproc_tie* t = c ? wndproc_tie_of(c) : nullptr;
        if (!t || !t->change_pending || c == under) continue;
        t->change_pending = false;
        wndproc_raise(k, WE_CHANGE, {});
    }
}

// The root window's making: a fresh drag state, object 1 tied to it, the
// menu font and the program's icon; shown, without taking the activation,
// unless a host program runs the interpreter.
void root_created(HWND w) {
    drag_objects_reset();
    root_window = w;
    gui_wndproc_tie(w, 1, GC_ROOT, nullptr);
    menu_font_refresh();
    root_icon = load_icon_either(u"GuiIcon");
    if (!start_returns_to_host) ShowWindow(w, SW_SHOWNOACTIVATE);
}

void root_destroyed(HWND w) {
    gdi_cache_delete();
    if (root_icon) DestroyIcon(root_icon);
    root_icon = 0;
    if (HWND i = interrupt_window()) PostMessageW(i, ROOT_GONE_MESSAGE, 0, 0);
    menu_font_delete();
    if (gui_wndproc_object(w) == 1) gui_wndproc_untie(w);
    if (root_window == w) root_window = 0;
}

}  // namespace

void (*gui_read_modifier_keys_hook)() = nullptr;

// Filled by the COM code: an ambient call another thread handed over (message 2245).
LRESULT (*gui_ambient_invoke_hook)(WPARAM wp, LPARAM lp) = nullptr;

LRESULT gui_root_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    // while a system error is reported no GUI code runs from here
    if (system_error_in_progress() && msg != WM_DESTROY) return DefWindowProcW(w, msg, wp, lp);
    switch (msg) {
        case WM_CREATE: root_created(w); return 0;
        case WM_DESTROY: root_destroyed(w); return 0;
        case WM_SETFOCUS: pass_focus_on(w, HWND(wp)); return 0;
        case WM_CLOSE: raise_root(WE_EXITAPP, {}); return 0;  // the root window stays
        case WM_WININICHANGE_MESSAGE:
            field_locale_load();   // the fields' separators and names are read again
            menu_font_refresh();
            raise_root(WE_WININICHANGE, {});
            return 0;
        case WM_SYSCOLORCHANGE:
            raise_root(WE_SYSCOLORCHANGE, {});
            gdi_cache_colours_changed();   // the program's own drawing follows the new colours
            tell_every_object(msg, wp, lp);
            return 0;
        case WM_ACTIVATEAPP:
            if (wp) {
                // keys pressed or let go while away are not in the key state
                if (gui_read_modifier_keys_hook) gui_read_modifier_keys_hook();
                fire_pending_changes();
            }
            raise_root(WE_ACTIVATEAPP, {wp ? 1 : 0});
            if (!wp) {
                if (HWND tip = tip_current()) ShowWindow(tip, SW_HIDE);
                PostMessageW(w, WAKE_MESSAGE, 0, 0);
            }
            return 0;
        case WM_DISPLAYCHANGE:
            raise_root(WE_DISPLAYCHANGE, {int64_t((lp >> 16) & 0xFFFF), int64_t(lp & 0xFFFF), int64_t(wp)});
            root_window_offscreen(w);
            return 0;
        case WM_WINDOWPOSCHANGING:
            // The root window moves only off the screen.
            if (lp && !going_offscreen) reinterpret_cast<WINDOWPOS*>(lp)->flags |= SWP_NOMOVE;
            return 0;
        case WM_COMMAND: {
            // a popup menu's choice: the menu item with that id is selected
            int id = int(wp & 0xFFFF);
            if (id > 0 && id < ROOT_MENU_ID_LIMIT && !lp && gui_class_of(id) == GC_MENUITEM)
                wndproc_raise(id, WE_SELECT, {});
            return 0;
        }
        case WM_INITMENUPOPUP: case WM_MENUSELECT: case WM_ENTERIDLE: case WM_MEASUREITEM: case WM_DRAWITEM: {
            bool done = false;
            LRESULT r = gui_menu_message(1, w, msg, wp, lp, &done);
            return done ? r : DefWindowProcW(w, msg, wp, lp);
        }
        case WM_THEMECHANGED_MESSAGE:
            themes_close();   // the visual-style data are opened again as they are needed
            return 0;
        case WM_MENUCHAR_MESSAGE:
            return menu_char_match(1, char16_t(wp & 0xFFFF), unsigned(wp >> 16) & 0xFFFF, HMENU(lp));
        case GM_DROP_QUERY: return object_drop_query(1, w, HGLOBAL(lp));
        case GM_RELEASE_DRAWING: gdi_cache_delete(); return 0;
        case GM_CLIP_CHANGE:
            clipboard_changed_message();
            PostMessageW(w, WAKE_MESSAGE, 0, 0);
            return 0;
        case GUI_ROOT_REQUEST_MESSAGE: gui_root_request_park(wp); return 0;
        case WAKE_MESSAGE: return 0;
        case 2245: return gui_ambient_invoke_hook ? gui_ambient_invoke_hook(wp, lp) : 0;
        default:
            if (gui_wndproc_default_hook) gui_wndproc_default_hook(w, msg);
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

void gui_root_request_park(WPARAM request) {
    parked = true;
    parked_request = request;
}

bool gui_root_request_parked(WPARAM* request) {
    if (parked && request) *request = parked_request;
    return parked;
}

void gui_root_request_drop() {
    parked = false;
    parked_request = 0;
}

void gui_root_request_perform() {
    if (!parked) return;
    WPARAM request = parked_request;
    parked = false;
    parked_request = 0;
    signal_error(91, 0, uint64_t(request), "guiroot", __LINE__);
}

bool (*gui_window_default_hook)(int object, int event, uint64_t message) = nullptr;

// The root object's window, made once with the first object window.
// The procedure of a superclass: controls' or forms'; the other rows'
// procedures belong to classes of their own.
static WNDPROC superclass_procedure(superclass_proc_kind kind, const char16_t*) {
    return kind == SP_CONTROL ? gui_control_wndproc : kind == SP_FORM ? gui_form_wndproc : nullptr;
}

HANDLE gui_root_icon() { return root_icon; }

HWND gui_root_window() {
    if (root_window && IsWindow(root_window)) return root_window;
    WNDCLASSW wc{};
    // named for this interpreter, so that another in the process keeps its
    // own; the shared names' buffer may hold the class of the window a caller
    // is about to make, owned by this one, so the name has a buffer of its own
    static char16_t name[128];
    if (!name[0]) instance_class_name_into(u"TavrelRoot", name, 128);
    if (!GetClassInfoW(0, name, &wc)) {
        wc.lpfnWndProc = gui_root_window_proc;
        wc.lpszClassName = name;
        register_listed_class(&wc);
    }
    root_window = CreateWindowExW(0, name, u"", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (root_window) root_window_offscreen(root_window);
    return root_window;
}

// The procedures raise queued GUI events unless a test put its own in.
void gui_wndproc_install() {
    superclass_proc_hook = superclass_procedure;
    gui_raise_event = post_as_gui_event;
    gui_window_default_hook = window_default_of_message;
    wndproc_close_object = close_object;
}
