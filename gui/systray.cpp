// SysTrayItem objects: the hidden "TavrelSysTray" window, the icon, tip and
// balloon in the notification area, and the shell's mouse and balloon
// callbacks raised as the object's events.
#include "systray.h"
#include <cstring>
#include "../platform/shell_notify/shell_notify.h"
#include "error.h"
#include "gui_class_hooks.h"
#include "gui_model.h"
#include "hwnd_data.h"
#include "menu_objects.h"
#include "wndproc.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/window_extras.h"
#include "text_cut.h"
#include "window_classes.h"

int (*systray_post)(int n, int event, word extra) = gui_post_event;

namespace {

constexpr int GC_SYSTRAYITEM = 69, GC_ICON = 26, ID_POPUP = 286, EV_SELECT = 30;
constexpr int EV_MOUSEDOWN = 1, EV_MOUSEUP = 2, EV_MOUSEMOVE = 3, EV_MOUSEDBLCLICK = 5;
constexpr int EV_SHOWBALLOONTIP = 860, EV_BALLOONSHOW = 861, EV_BALLOONHIDE = 862, EV_BALLOONTIMEOUT = 863,
              EV_BALLOONUSERCLICK = 864;
constexpr int32_t MSG_TEXT = 37;   // "%ls": the message as given
constexpr unsigned WM_SETICON = 0x80;
constexpr unsigned WM_LBUTTONDBLCLK_ = 0x203, WM_RBUTTONDBLCLK_ = 0x206, WM_MBUTTONDBLCLK_ = 0x209;
constexpr unsigned CLASS_STYLE = 0x800;   // CS_SAVEBITS: the hidden window is never drawn over
constexpr int BALLOON_ITEMS = 6;           // object, event, title, text, icon, timeout

// in a buffer of its own: the shared names' buffer changes with the next name
char16_t class_name_buffer[128];

int object_of(HWND w) { return int(hwnd_data_find(w, HWD_OBJECT)); }

void base_record(NOTIFYICONDATAW* d, HWND w, int n) {
    memset(d, 0, sizeof *d);
    d->cbSize = sizeof *d;
    d->hWnd = w;
    d->uID = uint32_t(n);
}

void copy_cut(char16_t* to, const char16_t* from, int units) {
    int i = 0;
    for (; from && from[i] && i < units; i++) to[i] = from[i];
    to[i] = 0;
}

// Shift 1, Ctrl 2, Alt 4.
int shift_state() {
    return ((GetKeyState(VK_SHIFT) & 0x8000) ? 1 : 0) | ((GetKeyState(VK_CONTROL) & 0x8000) ? 2 : 0) |
           ((GetKeyState(VK_MENU) & 0x8000) ? 4 : 0);
}

int post_mouse(int event, HWND w, unsigned mouse) {
    temps_node extra;
    temps_push(&extra, pocket_alloc(ET_NESTED, 1, 2));
    gui_items(extra.pocket)[0] = as_word(int_scalar_from_i64(mouse));
    gui_items(extra.pocket)[1] = as_word(int_scalar_from_i64(shift_state()));
    int action = systray_post(object_of(w), event, extra.pocket);
    temps_pop(&extra);
    release_slot(&extra.pocket);
    return action;
}

// The Menu its Popup names, tracked at the cursor; the item chosen is selected.
LRESULT show_popup(HWND w) {
    int n = object_of(w);
    word v = n && gui_record(n) ? gui_other_value(n, ID_POPUP) : 0;
    int m = is_pocket_word(v) ? gui_object_of_value(v) : 0;
    HMENU menu = m && gui_class_of(m) == GC_MENU ? HMENU(gui_menu_handle(m)) : 0;
    if (!menu) return 0;
    POINT p{0, 0};
    GetCursorPos(&p);
    SetForegroundWindow(w);
    HWND owner = gui_root_window();
    unsigned chosen = unsigned(TrackPopupMenu(menu, TPM_LEFTBUTTON | TPM_RETURNCMD, p.x, p.y, 0, owner, nullptr));
    // the menu closes properly only once its owner has had a message
    PostMessageW(owner, WM_NULL, 0, 0);
    if (chosen && int(chosen) < gui_object_limit() && gui_class_of(int(chosen)) == GC_MENUITEM)
        systray_post(int(chosen), EV_SELECT, 0);
    return 0;
}

LRESULT shell_callback(HWND w, LPARAM lp) {
    unsigned m = unsigned(lp & 0xFFFF);
    switch (m) {
        case WM_MOUSEMOVE: post_mouse(EV_MOUSEMOVE, w, m); break;
        case WM_LBUTTONDOWN: case WM_RBUTTONDOWN: case WM_MBUTTONDOWN:
            // an unhandled left click opens the Popup
            if (post_mouse(EV_MOUSEDOWN, w, m) == 0 && m == WM_LBUTTONDOWN) SendMessageW(w, SYSTRAY_POPUP, 0, 0);
            break;
        case WM_LBUTTONUP: case WM_RBUTTONUP: case WM_MBUTTONUP: post_mouse(EV_MOUSEUP, w, m); break;
        case WM_LBUTTONDBLCLK_: case WM_RBUTTONDBLCLK_: case WM_MBUTTONDBLCLK_:
            post_mouse(EV_MOUSEDBLCLICK, w, m);
            break;
        case NIN_BALLOONSHOW: systray_post(object_of(w), EV_BALLOONSHOW, 0); break;
        case NIN_BALLOONHIDE: systray_post(object_of(w), EV_BALLOONHIDE, 0); break;
        case NIN_BALLOONTIMEOUT: systray_post(object_of(w), EV_BALLOONTIMEOUT, 0); break;
        case NIN_BALLOONUSERCLICK: systray_post(object_of(w), EV_BALLOONUSERCLICK, 0); break;
        default: break;
    }
    return 0;
}

LRESULT systray_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_SETICON: return systray_set_icon(w, object_of(w), uintptr_t(lp));
        case SYSTRAY_CALLBACK: return shell_callback(w, lp);
        case SYSTRAY_SET_TIP: return systray_set_tip(w, object_of(w), reinterpret_cast<const char16_t*>(lp));
        case SYSTRAY_POPUP: return show_popup(w);
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}

// The Tip as 16-bit text, at most units long.
void tip_text(int n, char16_t* out, int units) {
    text16_cut(gui_given(n, PX_TIP) ? gui_value(n, REC_PROPS + PX_TIP) : 0, out, units);
}

// A message item as text; DOMAIN ERROR for one that is not.
void item_text(word message, uint64_t i, char16_t* out, int units) {
    out[0] = 0;
    if (gui_count(message) <= i) return;
    word v = gui_items(message)[i];
    if (!gui_is_text(v)) signal_error(ERR_DOMAIN, 0, 0, "systray", __LINE__);
    text16_cut(v, out, units);
}

pocket* show_balloon_method(int n, word message) {
    if (gui_count(message) > uint64_t(BALLOON_ITEMS)) signal_error(ERR_LENGTH, 0, 0, "systray", __LINE__);
    static char16_t title[SYSTRAY_TITLE_UNITS], text[SYSTRAY_BALLOON_UNITS + 1];
    item_text(message, 2, title, SYSTRAY_TITLE_UNITS - 1);
    item_text(message, 3, text, SYSTRAY_BALLOON_UNITS);
    int code = 0;
    uintptr_t icon = 0;
    if (gui_count(message) > 4) {
        word v = gui_items(message)[4];
        int k = gui_object_of_value(v);
        int32_t* h = k ? gui_head(k) : nullptr;
        bool ok = false;
        if (h && h[H_CLASS] == GC_ICON) {
            icon = gui_window_handle(k);
        } else {
            int64_t c = gui_is_text(v) ? 0 : gui_int_of(v, &ok);
            if (!ok) {
                static char16_t said[] = u"Invalid argument passed at position 3: numeric value or ICON object expected";
                signal_error(ERR_DOMAIN, MSG_TEXT, 0, "systray", __LINE__, said);
            }
            code = int(c);
        }
    }
    uint32_t timeout = 0;
    if (gui_count(message) > 5) {
        bool ok;
        timeout = uint32_t(gui_int_of(gui_items(message)[5], &ok));
    }
    int r = systray_show_balloon(systray_window(n), n, text, title, code, icon, 0, timeout);
    return int_scalar_from_i64(r & 0xFF);
}

pocket* systray_method(int n, int event, word message, int* handled) {
    if (event != EV_SHOWBALLOONTIP) return nullptr;
    *handled = 1;
    return show_balloon_method(n, message);
}

void systray_created(int n) { systray_create(n); }

const gui_class_hook systray_row = {nullptr, nullptr, systray_created, nullptr, systray_method,
                                    systray_destroy, nullptr, nullptr, nullptr};

// Hidden windows by object number and serial.
struct tray_window {
    int n;
    int32_t serial;
    HWND w;
};
tray_window windows[64];   // tuned: icons one process shows at once

tray_window* entry_of(int n, bool make) {
    int32_t* h = gui_head(n);
    for (tray_window& t : windows)
        if (t.w && t.n == n && h && t.serial == h[H_SERIAL]) return &t;
    if (!make) return nullptr;
    for (tray_window& t : windows)
        if (!t.w || !IsWindow(t.w)) return &t;
    return nullptr;
}

}  // namespace

void systray_install() { gui_class_hook_set(GC_SYSTRAYITEM, &systray_row); }

HWND systray_window(int n) {
    tray_window* t = entry_of(n, false);
    return t ? t->w : 0;
}

int systray_create(int n) {
    tray_window* t = entry_of(n, true);
    if (!t) return 0;
    // asked each time: the class goes when the classes are unregistered
    instance_class_name_into(u"TavrelSysTray", class_name_buffer, 128);
    WNDCLASSW wc{};
    if (!GetClassInfoW(program_instance(), class_name_buffer, &wc)) {
        wc.style = CLASS_STYLE;
        wc.lpfnWndProc = systray_window_proc;
        wc.lpszClassName = u"TavrelSysTray";
        register_class_from_record(&wc);
    }
    HWND w = CreateWindowExW(0, class_name_buffer, u"", 0, 0, 0, 0, 0, 0, 0, 0, nullptr);
    if (!w) return 0;
    hwnd_slot_set_value(w, n);
    *t = tray_window{n, gui_head(n)[H_SERIAL], w};
    NOTIFYICONDATAW d;
    base_record(&d, w, n);
    d.uFlags = NIF_MESSAGE;
    d.uCallbackMessage = SYSTRAY_CALLBACK;
    Shell_NotifyIconW(NIM_ADD, &d);
    systray_tip_changed(n);
    return n;
}

void systray_destroy(int n) {
    tray_window* t = entry_of(n, false);
    if (!t) return;
    NOTIFYICONDATAW d;
    base_record(&d, t->w, n);
    Shell_NotifyIconW(NIM_DELETE, &d);
    DestroyWindow(t->w);
    *t = tray_window{0, 0, 0};
}

int systray_set_icon(HWND w, int n, uintptr_t icon) {
    NOTIFYICONDATAW d;
    base_record(&d, w, n);
    d.uFlags = NIF_ICON;
    d.hIcon = icon;
    Shell_NotifyIconW(NIM_MODIFY, &d);
    return 1;
}

int systray_set_tip(HWND w, int n, const char16_t* text) {
    NOTIFYICONDATAW d;
    base_record(&d, w, n);
    d.uFlags = NIF_TIP;
    copy_cut(d.szTip, text, SYSTRAY_TIP_UNITS);
    Shell_NotifyIconW(NIM_MODIFY, &d);
    return 1;
}

// A balloon with an icon of its own is NIIF_USER whatever code came with it.
int systray_show_balloon(HWND w, int n, const char16_t* text, const char16_t* title, int icon_code,
                         uintptr_t icon, uint32_t flags, uint32_t timeout) {
    NOTIFYICONDATAW d;
    base_record(&d, w, n);
    d.uTimeout = timeout;
    d.uFlags = NIF_MESSAGE | NIF_INFO;
    d.uCallbackMessage = SYSTRAY_CALLBACK;
    copy_cut(d.szInfo, text, SYSTRAY_BALLOON_UNITS - 1);
    copy_cut(d.szInfoTitle, title, SYSTRAY_TITLE_UNITS - 1);
    d.dwInfoFlags = flags & ~0xFu;
    if (icon) {
        d.dwInfoFlags |= NIIF_USER;
        d.hBalloonIcon = icon;
    } else {
        d.dwInfoFlags |= uint32_t(icon_code) & 0xF;
    }
    return Shell_NotifyIconW(NIM_MODIFY, &d);
}

void systray_tip_changed(int n) {
    HWND w = systray_window(n);
    if (!w) return;
    char16_t tip[SYSTRAY_TIP_UNITS + 1];
    tip_text(n, tip, SYSTRAY_TIP_UNITS);
    SendMessageW(w, SYSTRAY_SET_TIP, 0, LPARAM(tip));
}
