// The development dialogs' shared front procedure and the monitor clamp.
#include "dialog_subclass.h"

#include <cstdlib>
#include <cstring>

#include "../apl/dudav/src/captions.h"
#include "../apl/dudav/src/config.h"
#include "../platform/comctl/comctl_notify.h"
#include "../platform/dialogs/dialog_box.h"
#include "../platform/settings/registry_store.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"
#include "hover.h"
#include "hwnd_data.h"
#include "win_wrappers.h"
#include "window_classes.h"

HWND active_modeless_dialog = 0, active_property_sheet = 0;
bool ui_suppressed = false;
void (*dialog_command_check_hook)(int32_t command, int state) = nullptr;

namespace {

constexpr int PSN_SETACTIVE = -200;
constexpr unsigned WM_INPUTLANGCHANGE = 0x0051;

size_t units(const char16_t* s) {
    size_t n = 0;
    while (s[n]) n++;
    return n;
}

// name followed by suffix, cut to fit.
void joined(char16_t* out, size_t cap, const char16_t* a, const char16_t* b) {
    size_t n = 0;
    for (const char16_t* p = a; *p && n + 1 < cap; p++) out[n++] = *p;
    for (const char16_t* p = b; *p && n + 1 < cap; p++) out[n++] = *p;
    out[n] = 0;
}

LRESULT pass(const dialog_subclass_record* r, HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    return r && r->previous ? CallWindowProcW(r->previous, w, msg, wp, lp) : 0;
}

void check_sync(const dialog_subclass_record* r, int state) {
    if (!(r->flags & DSF_NO_CHECKS) && dialog_command_check_hook) dialog_command_check_hook(r->command, state);
}

void restore_rect(HWND w, const dialog_subclass_record* r) {
    settings_rect s;
    if (!window_rect_load(r->name, &s, false)) return;
    RECT now;
    GetWindowRect(w, &now);
    RECT to{s.left, s.top, s.right, s.bottom};
    if (r->flags & DSF_POSITION_ONLY) {
        to.right = to.left + (now.right - now.left);
        to.bottom = to.top + (now.bottom - now.top);
    }
    rect_clamp_to_monitor(&to);
    MoveWindow(w, to.left, to.top, to.right - to.left, to.bottom - to.top, 0);
}

void init_on_top(HWND w, const dialog_subclass_record* r) {
    char16_t setting[DIALOG_NAME_UNITS + 8];
    joined(setting, sizeof setting / 2, r->name, u"OnTop");
    int on = dialog_on_top_read(setting);
    if (HMENU m = GetSystemMenu(w, 0)) AppendMenuW(m, MF_STRING | (on ? MF_CHECKED : 0), SC_ON_TOP, u"Always on &Top");
    SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void toggle_on_top(HWND w, const dialog_subclass_record* r) {
    HMENU m = GetSystemMenu(w, 0);
    int on = m ? !(GetMenuState(m, SC_ON_TOP, MF_BYCOMMAND) & MF_CHECKED) : 1;
    if (m && GetMenuState(m, SC_ON_TOP, MF_BYCOMMAND) == unsigned(-1)) on = 1;
    SetWindowPos(w, on ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    if (m) CheckMenuItem(m, SC_ON_TOP, MF_BYCOMMAND | (on ? MF_CHECKED : MF_UNCHECKED));
    char16_t setting[DIALOG_NAME_UNITS + 8];
    joined(setting, sizeof setting / 2, r->name, u"OnTop");
    dialog_on_top_write(setting, on);
}

void save_rect(HWND w, const dialog_subclass_record* r) {
    if (r->flags & DSF_NO_RECT) return;
    if (IsIconic(w) || IsZoomed(w) || parent_if_child(w)) return;
    RECT now;
    GetWindowRect(w, &now);
    settings_rect s{now.left, now.top, now.right, now.bottom};
    window_rect_save(&s, r->name);   // the store refuses when it may not be written
}

LRESULT set_caption(HWND w, const dialog_subclass_record* r, WPARAM wp, LPARAM lp) {
    const char16_t* given = reinterpret_cast<const char16_t*>(lp);
    char16_t caption[CAPTION_TEMPLATE_CHARS];
    caption[0] = 0;
    if ((r->flags & DSF_CAPTION_AS_GIVEN) || parent_if_child(w)) {
        joined(caption, 512, given ? given : u"", u"");
    } else {
        caption_text(r->name, u"{TITLE}", given ? given : u"", caption, CAPTION_TEMPLATE_CHARS);
    }
    char16_t now[CAPTION_TEMPLATE_CHARS];
    now[0] = 0;
    GetWindowTextW(w, now, CAPTION_TEMPLATE_CHARS);
    size_t n = units(now);
    if (n == units(caption) && !memcmp(now, caption, n * 2)) return 0;
    LRESULT result = pass(r, w, WM_SETTEXT, wp, LPARAM(caption));
    window_frame_changed(w);
    return result;
}

int colour_control(HDC dc, int text_colour) {
    SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
    SetTextColor(dc, GetSysColor(text_colour));
    return 1;
}

// The session's button-face brush, made once.
HBRUSH face_brush() {
    static HBRUSH brush = 0;
    if (!brush) brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
    return brush;
}

bool is_dropdown_combo(HWND control) {
    char16_t cls[32];
    if (!GetClassNameW(control, cls, 32)) return false;
    const char16_t* want = u"COMBOBOX";
    for (int i = 0;; i++) {
        char16_t c = cls[i];
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        if (c != want[i]) return false;
        if (!c) break;
    }
    return (GetWindowLongPtrW(control, GWL_STYLE) & 3) == 2;
}

}  // namespace

dialog_subclass_record* dialog_subclass_record_of(HWND w) {
    return reinterpret_cast<dialog_subclass_record*>(hwnd_data_find(w, HWD_DIALOG_SUBCLASS));
}

uintptr_t dialog_subclass_record_remove(HWND w) { return hwnd_slot_remove(w, HWD_DIALOG_SUBCLASS); }

void dialog_subclass_record_attach(HWND w, const dialog_subclass_record* record) {
    auto* copy = static_cast<dialog_subclass_record*>(malloc(sizeof *record));
    if (!copy) return;
    *copy = *record;
    hwnd_slot_set_owned(w, HWD_DIALOG_SUBCLASS, copy);
}

void dialog_subclass_install(HWND w, const char16_t* name, uint32_t flags, int32_t command) {
    if (ui_suppressed || !IsWindow(w) || dialog_subclass_record_of(w)) return;
    dialog_subclass_record r{};
    size_t n = 0;
    if (name)
        for (; name[n] && n + 1 < DIALOG_NAME_UNITS; n++) r.name[n] = name[n];
    r.name[n] = 0;
    r.flags = flags;
    r.command = command;
    r.previous = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(w, GWLP_WNDPROC));
    dialog_subclass_record_attach(w, &r);
    SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&dialog_subclass_proc));
    SendMessageW(w, WM_INITDIALOG, 0, 0);
}

void dialog_subclass_tool(HWND w, const char16_t* name) { dialog_subclass_install(w, name, DSF_TOOL, 0); }
void dialog_subclass_plain(HWND w) { dialog_subclass_install(w, nullptr, DSF_PLAIN, 0); }

LRESULT dialog_subclass_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    dialog_subclass_record* r = dialog_subclass_record_of(w);
    if (!r) return DefWindowProcW(w, msg, wp, lp);
    uint32_t f = r->flags;
    switch (msg) {
        case WM_INITDIALOG:
            if (!(f & (DSF_NO_RECT | DSF_PROPERTY_SHEET))) restore_rect(w, r);
            if (!(f & DSF_NO_ON_TOP)) init_on_top(w, r);
            check_sync(r, 1);
            if (!(f & DSF_CAPTION_AS_GIVEN)) {
                char16_t now[1024];
                now[0] = 0;
                GetWindowTextW(w, now, 1024);
                SendMessageW(w, WM_SETTEXT, 0, LPARAM(now));
            }
            return 0;
        case WM_DESTROY: {
            SendMessageW(w, DSM_SAVE_RECT, 0, 0);
            check_sync(r, 0);
            // a window that goes while active is tracked no longer: its
            // handle may come back for another window
            if (active_modeless_dialog == w) active_modeless_dialog = 0;
            if (active_property_sheet == w) active_property_sheet = 0;
            WNDPROC previous = r->previous;
            SetWindowLongPtrW(w, GWLP_WNDPROC, reinterpret_cast<intptr_t>(previous));
            dialog_subclass_record_remove(w);
            return previous ? CallWindowProcW(previous, w, msg, wp, lp) : 0;
        }
        case WM_SETTEXT:
            return set_caption(w, r, wp, lp);
        case WM_SHOWWINDOW: {
            LRESULT res = pass(r, w, msg, wp, lp);
            if (wp && IsWindow(w)) snap_cursor_to_default_button(w);
            return res;
        }
        case WM_ACTIVATE:
            if (!(f & DSF_NOT_TRACKED)) {
                bool gained = (wp & 0xFFFF) != 0;
                active_property_sheet = gained && (f & DSF_PROPERTY_SHEET) ? w : 0;
                set_active_modeless_dialog(gained && !(f & DSF_PROPERTY_SHEET) ? w : 0);
            }
            break;
        case WM_NOTIFY:
            if (lp && (f & DSF_SHEET_PAGE) && reinterpret_cast<NMHDR*>(lp)->code == unsigned(PSN_SETACTIVE))
                set_active_modeless_dialog(w);
            break;
        case DSM_FOCUS_CHANGE:
            if (!(f & DSF_NOT_TRACKED)) {
                if (wp) {
                    set_active_modeless_dialog(w);
                } else {
                    HWND gaining = lp ? *reinterpret_cast<HWND*>(lp) : 0;
                    int rel = window_relation(w, gaining);
                    set_active_modeless_dialog(rel == 6 || rel == 1 || rel == 3 ? w : 0);
                }
            }
            break;
        case WM_NCACTIVATE:
            send_message_recursive(w, DSM_NC_ACTIVATE_OBJECTS, wp, lp);
            break;
        case WM_SYSCOMMAND:
            if (!(f & DSF_NO_ON_TOP) && (wp & ~WPARAM(15)) == SC_ON_TOP) {
                toggle_on_top(w, r);
                return 0;
            }
            break;
        case WM_CTLCOLOREDIT:
            if (!(f & DSF_NO_COLOURS) && !IsWindowEnabled(HWND(lp))) {
                SetBkColor(HDC(wp), GetSysColor(COLOR_BTNFACE));
                SetTextColor(HDC(wp), GetSysColor(COLOR_BTNSHADOW));
                return LRESULT(face_brush());
            }
            break;
        case WM_CTLCOLORLISTBOX:
            if (!is_dropdown_combo(HWND(lp))) break;
            [[fallthrough]];
        case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG:
        case WM_CTLCOLORSTATIC:
            if (!(f & DSF_NO_COLOURS)) {
                colour_control(HDC(wp), COLOR_BTNTEXT);
                return LRESULT(face_brush());
            }
            break;
        case DSM_CLOSE_TOOL:
            DestroyWindow(w);
            return 0;
        case DSM_ENABLE_AFTER_WAIT:
            EnableWindow(w, 1);
            return 0;
        case DSM_CAPTION_FONT:
            if (f & DSF_NO_CAPTION_FONT) return 0;
            break;
        case DSM_LOAD_RECT: {
            settings_rect s;
            size_t got = window_rect_load(r->name, &s, false);
            if (got && lp) {
                RECT* out = reinterpret_cast<RECT*>(lp);
                *out = RECT{s.left, s.top, s.right, s.bottom};
                rect_clamp_to_monitor(out);
            }
            return LRESULT(got);
        }
        case DSM_SAVE_RECT:
            save_rect(w, r);
            break;
        default:
            break;
    }
    return pass(r, w, msg, wp, lp);
}

HWND active_dialog_related(HWND w) {
    if (!active_modeless_dialog) return 0;
    int rel = window_relation(active_modeless_dialog, w);
    return rel == 6 || rel == 1 || rel == 3 ? active_modeless_dialog : 0;
}

int is_active_dialog_related(HWND w) { return active_dialog_related(w) ? 1 : 0; }
void set_active_modeless_dialog(HWND w) { active_modeless_dialog = w; }

int dialog_on_top_read(const char16_t* setting) {
    const char16_t* v = config_value(setting);
    if (!v || !*v) return 0;
    int n = 0;
    for (; *v; v++) {
        if (*v < u'0' || *v > u'9') return 0;   // not a number counts as off
        n = n * 10 + (*v - u'0');
        if (n > 1000000) break;
    }
    return n;
}

int dialog_on_top_write(const char16_t* setting, int value) { return settings_write_int(setting, value); }

int monitor_work_area_at(POINT, RECT* out) {
    *out = RECT{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    return 1;
}

void clamp_rect_to_monitor(POINT p, RECT* r, int offset) {
    RECT work;
    monitor_work_area_at(p, &work);
    int w = r->right - r->left, h = r->bottom - r->top;
    if (r->right > work.right) r->left = work.right - w;
    if (r->bottom > work.bottom) r->top = work.bottom - h;
    if (r->left < work.left) r->left = work.left;
    if (r->top < work.top) r->top = work.top;
    r->right = r->left + w;
    r->bottom = r->top + h;
    if (r->left < p.x) {
        if (p.y - h > work.top) {
            r->bottom = p.y;
            r->top = p.y - h;
        } else {
            r->top = p.y + offset;
            r->bottom = r->top + h;
        }
    }
}

void rect_clamp_to_monitor(RECT* r) { clamp_rect_to_monitor(POINT{r->left, r->top}, r, 0); }

void window_clamp_to_monitor(HWND w) {
    if ((GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD) && GetParent(w)) return;
    RECT now;
    GetWindowRect(w, &now);
    if (now.left == CW_USEDEFAULT) return;
    RECT to = now;
    rect_clamp_to_monitor(&to);
    if (!memcmp(&to, &now, sizeof to)) return;
    MoveWindow(w, to.left, to.top, to.right - to.left, to.bottom - to.top, 1);
}
