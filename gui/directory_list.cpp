// The directory list control of the Configuration dialog's folder settings.
#include "directory_list.h"

#include <string>

#include "../apl/dudav/src/config.h"
#include "../platform/comctl/lists_bars.h"
#include "../platform/dialogs/questions.h"
#include "../platform/windows/controls.h"
#include "coords.h"
#include "hwnd_data.h"
#include "visual_styles.h"
#include "win_wrappers.h"
#include "window_classes.h"

namespace {

constexpr int32_t EDIT_OLD_PROC_SLOT = 72;
constexpr unsigned LB_SETHORIZONTALEXTENT = 0x194, LB_GETHORIZONTALEXTENT = 0x193;
constexpr int EDIT_UNITS = 260;                          // the field is read up to 259 units
constexpr int BUTTON_H = 23, BUTTON_W = 90, GAP = 6, EDIT_H = 23;   // tuned: layout in unscaled pixels

HWND child(HWND w, int id) {
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (GetWindowLongPtrW(c, GWLP_ID) == id) return c;
    return 0;
}

std::u16string list_text(HWND list, LRESULT i) {
    LRESULT n = SendMessageW(list, LB_GETTEXTLEN, WPARAM(i), 0);
    if (n < 0) return u"";
    std::u16string t(size_t(n) + 1, 0);
    SendMessageW(list, LB_GETTEXT, WPARAM(i), LPARAM(t.data()));
    t.resize(size_t(n));
    return t;
}

std::u16string edit_text(HWND edit) {
    char16_t buf[EDIT_UNITS];
    buf[0] = 0;
    GetWindowTextW(edit, buf, EDIT_UNITS);
    return buf;
}

bool same_folded(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); i++) {
        char16_t x = a[i] >= u'a' && a[i] <= u'z' ? char16_t(a[i] - 32) : a[i];
        char16_t y = b[i] >= u'a' && b[i] <= u'z' ? char16_t(b[i] - 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

// The entries joined by CR LF, and the length the text query answers.
std::u16string joined(HWND list, size_t* counted) {
    std::u16string all;
    size_t n = 0;
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; i++) {
        std::u16string t = list_text(list, i);
        if (i) all += u"\r\n";
        all += t;
        n += t.size() + 2;
    }
    if (counted) *counted = n;
    return all;
}

void notify(HWND w) {
    HWND parent = GetParent(w);
    if (parent && (GetWindowLongPtrW(w, GWL_STYLE) & WS_CHILD))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetWindowLongPtrW(w, GWLP_ID)), DIRLIST_CHANGED),
                     LPARAM(w));
}

void add(HWND w) {
    HWND edit = child(w, DIRLIST_EDIT), list = child(w, DIRLIST_LIST);
    std::u16string t = edit_text(edit);
    LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0), found = -1;
    for (LRESULT i = 0; i < count && found < 0; i++)
        if (same_folded(list_text(list, i), t)) found = i;
    if (found < 0) {
        SendMessageW(list, LB_INSERTSTRING, 0, LPARAM(t.c_str()));
        found = 0;
        HDC dc = GetDC(list);
        HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageW(list, WM_GETFONT, 0, 0)));
        uint32_t width = text_extent(dc, t.c_str(), int(t.size()));
        SelectObject(dc, old);
        ReleaseDC(list, dc);
        if (LRESULT(width) > SendMessageW(list, LB_GETHORIZONTALEXTENT, 0, 0))
            SendMessageW(list, LB_SETHORIZONTALEXTENT, width, 0);
    }
    SendMessageW(list, LB_SETCURSEL, WPARAM(found), 0);
    SetWindowTextW(edit, u"");
}

void remove_selected(HWND w) {
    HWND list = child(w, DIRLIST_LIST);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (i < 0) return;
    SendMessageW(list, LB_DELETESTRING, WPARAM(i), 0);
    SendMessageW(list, LB_SETCURSEL, WPARAM(i < SendMessageW(list, LB_GETCOUNT, 0, 0) ? i : -1), 0);
}

void move(HWND w, int step) {
    HWND list = child(w, DIRLIST_LIST);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0), n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    if (i < 0 || i + step < 0 || i + step >= n) return;
    std::u16string t = list_text(list, i);
    SendMessageW(list, LB_DELETESTRING, WPARAM(i), 0);
    SendMessageW(list, LB_INSERTSTRING, WPARAM(i + step), LPARAM(t.c_str()));
    SendMessageW(list, LB_SETCURSEL, WPARAM(i + step), 0);
}

void take_selection(HWND w) {
    HWND list = child(w, DIRLIST_LIST);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0);
    if (i >= 0) SetWindowTextW(child(w, DIRLIST_EDIT), list_text(list, i).c_str());
}

// No shell folder browser here: the folder is asked for as a typed path.
void browse(HWND w) {
    HWND edit = child(w, DIRLIST_EDIT);
    std::u16string start = edit_text(edit);
    if (start.empty())
        if (const char16_t* v = config_value(u"TAVREL")) start = v;
    if (ask_text(HWND(uintptr_t(w)), u"Select Directory", u"Folder:", &start) == IDOK)
        SetWindowTextW(edit, start.c_str());
}

void update_buttons(HWND w) {
    bool on = IsWindowEnabled(w);
    HWND list = child(w, DIRLIST_LIST);
    LRESULT i = SendMessageW(list, LB_GETCURSEL, 0, 0), n = SendMessageW(list, LB_GETCOUNT, 0, 0);
    struct state {
        int id;
        bool enabled;
    } states[] = {
        {DIRLIST_BROWSE, on},
        {DIRLIST_EDIT, on},
        {DIRLIST_LIST, on},
        {DIRLIST_ADD, on && GetWindowTextLengthW(child(w, DIRLIST_EDIT)) > 0},
        {DIRLIST_REMOVE, on && i >= 0},
        {DIRLIST_UP, on && i > 0},
        {DIRLIST_DOWN, on && i >= 0 && i < n - 1},
    };
    for (const state& s : states)
        if (HWND c = child(w, s.id)) EnableWindow(c, s.enabled);
}

LRESULT edit_proc(HWND e, unsigned msg, WPARAM wp, LPARAM lp) {
    WNDPROC own = reinterpret_cast<WNDPROC>(hwnd_data_find(e, EDIT_OLD_PROC_SLOT));
    bool plain = GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0;
    if (plain && msg == WM_GETDLGCODE && wp == VK_RETURN) return DLGC_WANTALLKEYS;
    if (plain && msg == WM_KEYDOWN) {
        HWND control = GetParent(e);
        if (wp == VK_RETURN) {
            SendMessageW(control, WM_COMMAND, DIRLIST_ADD, 0);
            return 0;
        }
        if (wp == VK_UP || wp == VK_DOWN) {
            SendMessageW(child(control, DIRLIST_LIST), WM_KEYDOWN, wp, lp);
            return 0;
        }
    }
    return own ? CallWindowProcW(own, e, msg, wp, lp) : DefWindowProcW(e, msg, wp, lp);
}

void create_children(HWND w, uintptr_t instance) {
    struct spec {
        int id;
        const char16_t* cls;
        const char16_t* text;
        uint32_t style, ex;
    } specs[] = {
        {DIRLIST_BROWSE, u"BUTTON", u"&Browse", WS_TABSTOP, 0},
        {DIRLIST_ADD, u"BUTTON", u"&Add", WS_TABSTOP, 0},
        {DIRLIST_REMOVE, u"BUTTON", u"&Remove", WS_TABSTOP, 0},
        {DIRLIST_UP, u"BUTTON", u"Move &Up", WS_TABSTOP, 0},
        {DIRLIST_DOWN, u"BUTTON", u"Move &Down", WS_TABSTOP, 0},
        {DIRLIST_EDIT, u"EDIT", u"", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE},
        {DIRLIST_LIST, u"LISTBOX", u"", WS_VSCROLL | WS_HSCROLL | WS_TABSTOP | LBS_NOTIFY,
         gui_styles_active() ? WS_EX_STATICEDGE : WS_EX_CLIENTEDGE},
    };
    for (const spec& s : specs) {
        system_class_register(s.cls);
        HWND c = CreateWindowExW(s.ex, s.cls, s.text, WS_CHILD | WS_VISIBLE | s.style, 0, 0, 10, 10, w,
                                 uintptr_t(s.id), instance, nullptr);
        if (s.id == DIRLIST_EDIT && c) {
            hwnd_slot_set(c, EDIT_OLD_PROC_SLOT, uintptr_t(GetWindowLongPtrW(c, GWLP_WNDPROC)), nullptr);
            SetWindowLongPtrW(c, GWLP_WNDPROC, reinterpret_cast<intptr_t>(&edit_proc));
        }
    }
}

}  // namespace

void directory_list_layout(HWND w) {
    RECT r;
    GetClientRect(w, &r);
    int W = r.right - r.left, H = r.bottom - r.top;
    int h = dpi_scale_int(BUTTON_H), bw = dpi_scale_int(BUTTON_W), g = dpi_scale_int(GAP), e = dpi_scale_int(EDIT_H);
    MoveWindow(child(w, DIRLIST_EDIT), 0, 0, W - g - bw, e, 1);
    MoveWindow(child(w, DIRLIST_LIST), 0, g + e, W - g - bw, H - e - g, 1);
    MoveWindow(child(w, DIRLIST_BROWSE), W - bw, 0, bw, h, 1);
    MoveWindow(child(w, DIRLIST_ADD), W - bw, h + g, bw, h, 1);
    for (int k = 2; k <= 4; k++) MoveWindow(child(w, DIRLIST_ADD + k - 1), W - bw, (h + g) * k, bw, h, 1);
}

LRESULT directory_list_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE:
            create_children(w, uintptr_t(GetWindowLongPtrW(w, GWLP_HINSTANCE)));
            update_buttons(w);
            break;
        case WM_SIZE:
            directory_list_layout(w);
            break;
        case WM_SETTEXT: {
            HWND list = child(w, DIRLIST_LIST);
            const char16_t* t = reinterpret_cast<const char16_t*>(lp);
            if (!list || !t) break;
            std::u16string all(t);
            size_t at = 0;
            while (at <= all.size() && !all.empty()) {
                size_t end = all.find(u"\r\n", at);
                std::u16string piece = all.substr(at, end == std::u16string::npos ? std::u16string::npos : end - at);
                SendMessageW(list, LB_ADDSTRING, 0, LPARAM(piece.c_str()));
                if (end == std::u16string::npos) break;
                at = end + 2;
            }
            update_buttons(w);
            return 1;
        }
        case WM_GETTEXT: {
            char16_t* out = reinterpret_cast<char16_t*>(lp);
            if (!out || wp == 0) return 0;
            std::u16string all = joined(child(w, DIRLIST_LIST), nullptr);
            size_t n = all.size() < size_t(wp) - 1 ? all.size() : size_t(wp) - 1;
            all.copy(out, n);
            out[n] = 0;
            return LRESULT(n);   // the units copied
        }
        case WM_GETTEXTLENGTH: {
            size_t n = 0;
            joined(child(w, DIRLIST_LIST), &n);
            return LRESULT(n);
        }
        case WM_COMMAND:
            switch (wp & 0xFFFF) {
                case DIRLIST_BROWSE: browse(w); break;
                case DIRLIST_ADD: add(w); notify(w); break;
                case DIRLIST_REMOVE: remove_selected(w); notify(w); break;
                case DIRLIST_UP: move(w, -1); notify(w); break;
                case DIRLIST_DOWN: move(w, 1); notify(w); break;
                case DIRLIST_EDIT:
                    if ((wp >> 16) == EN_SETFOCUS) SendMessageW(child(w, DIRLIST_EDIT), EM_SETSEL, 0, -1);
                    break;
                case DIRLIST_LIST:
                    if ((wp >> 16) == LBN_SELCHANGE) PostMessageW(w, WM_COMMAND, DIRLIST_TAKE, 0);
                    break;
                case DIRLIST_TAKE: take_selection(w); break;
                default: break;
            }
            update_buttons(w);
            break;
        case WM_ENABLE:
            update_buttons(w);
            break;
        default:
            break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

HWND directory_list_create(HWND parent, int id, uint32_t style, int x, int y, int width, int height) {
    const char16_t* name = instance_class_name(u"TavrelDirectoryList");
    std::u16string cls(name);
    WNDCLASSW have;
    if (!GetClassInfoW(program_instance(), cls.c_str(), &have)) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = directory_list_proc;
        wc.cbWndExtra = 4;
        wc.hInstance = program_instance();
        wc.lpszClassName = cls.c_str();
        register_listed_class(&wc);
    }
    HWND w = CreateWindowExW(WS_EX_CONTROLPARENT, cls.c_str(), u"", style, x, y, width, height, parent,
                             uintptr_t(id), program_instance(), nullptr);
    if (!w) return 0;
    LRESULT font = parent ? SendMessageW(parent, WM_GETFONT, 0, 0) : 0;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) SendMessageW(c, WM_SETFONT, WPARAM(font), 1);
    return w;
}
