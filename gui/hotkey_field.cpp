// The hot-key field ("TavrelHotKey"): its code in the window, the name of a
// combination from the layout's key names, the keys pressed in it and its
// pop-up menu of combinations that cannot be typed.
#include "hotkey_field.h"
#include "window_classes.h"
#include "../platform/nls/key_names.h"
#include "../platform/windows/controls.h"
#include "../platform/windows/menu.h"
#include "../platform/windows/window_extras.h"

namespace {

constexpr int VK_PROCESSKEY = 229, VK_CLEAR = 0x0C, VK_NUMLOCK = 0x90, VK_DECIMAL = 0x6E, VK_SUBTRACT = 0x6D,
              VK_OEM_2 = 0xBF, VK_OEM_5 = 0xDC, VK_F24 = 0x87, VK_NEXT_KEY = 0x22, VK_PRIOR_KEY = 0x21;
constexpr int KEY_NAME_MAX = 32;   // characters of a key's name kept

bool plain_key(int vk) {
    return vk == VK_TAB || vk == VK_RETURN || vk == VK_ESCAPE || vk == VK_SPACE || (vk >= VK_F1 && vk <= VK_F24) ||
           vk == VK_OEM_2 || vk == VK_OEM_5;
}

int modifier_state() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) | (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

void paint(HWND w) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(w, &ps);
    std::u16string t = hotkey_text(hotkey_get(w));
    RECT r;
    GetClientRect(w, &r);
    HBRUSH back = CreateSolidBrush(GetSysColor(COLOR_WINDOW));
    FillRect(dc, &r, back);
    DeleteObject(back);
    TextOutW(dc, 2, 0, t.c_str(), int(t.size()));
    if (GetFocus() == w) {
        SIZE s{0, 0}, x{0, 0};
        GetTextExtentPoint32W(dc, t.c_str(), int(t.size()), &s);
        GetTextExtentPoint32W(dc, u"X", 1, &x);
        CreateCaret(w, 0, 1, x.cy - 2);
        SetCaretPos(2 + s.cx + 2, (s.cy - x.cy + 2) / 2 + 1);
        ShowCaret(w);
    }
    EndPaint(w, &ps);
}

void key_pressed(HWND w, WPARAM wp, LPARAM lp) {
    int vk = hotkey_translate_processed(w, int(wp), lp);
    int mods = modifier_state();
    if (vk == VK_BACK && !mods) {
        hotkey_set(w, 0, true);
        return;
    }
    uint32_t scan = uint32_t(lp) & 0xFF0000;
    hotkey_set(w, uint32_t(mods) << 8 | scan | uint32_t(hotkey_key_of(vk)), true);
}

}  // namespace

const char16_t* hotkey_field_class() { return instance_class_name(u"TavrelHotKey"); }

uint16_t hotkey_register_class() {
    WNDCLASSW wc{};
    if (GetClassInfoW(program_instance(), hotkey_field_class(), &wc)) return 1;
    wc.style = 0x4000;   // CS_GLOBALCLASS
    wc.lpfnWndProc = hotkey_window_proc;
    wc.cbWndExtra = 4;
    wc.lpszClassName = u"TavrelHotKey";
    return register_class_from_record(&wc);
}

std::u16string hotkey_text(uint32_t code) {
    std::u16string out;
    if (code & HOTKEY_ALT) out += u"Alt+";
    if (code & HOTKEY_CONTROL) out += u"Control+";
    if (code & HOTKEY_SHIFT) out += u"Shift+";
    int vk = int(code & 0xFF);
    if (vk == VK_BACK) out += u"Back";
    else if (vk == VK_SUBTRACT) out += u"Num -";
    else if (vk) {
        const char16_t* name = nls_key_name(vk, !plain_key(vk));
        std::u16string k = name ? name : u"";
        if (k.size() > KEY_NAME_MAX) k.resize(KEY_NAME_MAX);
        // the first character as it is, the rest in lower case
        for (size_t i = 1; i < k.size(); i++)
            if (k[i] >= u'A' && k[i] <= u'Z') k[i] = char16_t(k[i] + 32);
        out += k;
    }
    return out.empty() ? u"(None)" : out;
}

uint32_t hotkey_set(HWND w, uint32_t code, bool notify) {
    auto old = uint32_t(GetWindowLongPtrW(w, GWLP_USERDATA));
    SetWindowLongPtrW(w, GWLP_USERDATA, intptr_t(code));
    InvalidateRect(w, nullptr, 1);
    if (notify)
        if (HWND parent = GetParent(w))
            SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetWindowLongPtrW(w, GWLP_ID)), EN_CHANGE), LPARAM(w));
    return old;
}

uint32_t hotkey_get(HWND w) { return uint32_t(GetWindowLongPtrW(w, GWLP_USERDATA)); }

int hotkey_key_of(int vk) { return vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU ? 0 : vk & 0xFF; }

int hotkey_modifiers(uint32_t code) { return int(code & 7); }

bool hotkey_is_down(uint32_t code) {
    return code && GetKeyState(int(code & 0xFF)) < 0 && modifier_state() == int((code >> 8) & 7);
}

int hotkey_translate_processed(HWND, int vk, LPARAM key_data) {
    if (vk == VK_PROCESSKEY) {
        // the key the scan code stands for: the pad's keys by their scan codes
        static const int pad[] = {0x47, VK_HOME, 0x48, VK_UP, 0x49, VK_PRIOR_KEY, 0x4B, VK_LEFT, 0x4C, VK_CLEAR,
                                  0x4D, VK_RIGHT, 0x4F, VK_END, 0x50, VK_DOWN, 0x51, VK_NEXT_KEY, 0x52, VK_INSERT,
                                  0x53, VK_DELETE};
        int scan = int((key_data >> 16) & 0xFF);
        for (size_t i = 0; i < sizeof pad / sizeof *pad; i += 2)
            if (pad[i] == scan) vk = pad[i + 1];
    }
    if (!(GetKeyState(VK_NUMLOCK) & 1)) return vk;
    switch (vk) {
        case VK_CLEAR: return '5';
        case VK_PRIOR_KEY: return '9';
        case VK_NEXT_KEY: return '3';
        case VK_END: return '1';
        case VK_HOME: return '7';
        case VK_LEFT: return '4';
        case VK_UP: return '8';
        case VK_RIGHT: return '6';
        case VK_DOWN: return '2';
        case VK_INSERT: return '0';
        case VK_DELETE: return VK_DECIMAL;
        default: return vk;
    }
}

LRESULT hotkey_window_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_CREATE: hotkey_set(w, 0, false); return 0;
        case WM_ENABLE: InvalidateRect(w, nullptr, 1); return 0;
        case WM_SETFOCUS: InvalidateRect(w, nullptr, 0); return 0;
        case WM_KILLFOCUS: HideCaret(w); return 0;
        case WM_PAINT: paint(w); return 0;
        case WM_CONTEXTMENU: {
            HMENU m = CreatePopupMenu();
            AppendMenuW(m, 0, HOTKEY_MENU_SHIFT_CONTROL_TAB, u"Shift+Control+Tab");
            AppendMenuW(m, 0, HOTKEY_MENU_CONTROL_TAB, u"Control+Tab");
            POINT p{0, 0};
            GetCursorPos(&p);
            TrackPopupMenu(m, 0, p.x, p.y, 0, w, nullptr);
            DestroyMenu(m);
            return 0;
        }
        case WM_COMMAND: hotkey_set(w, uint32_t(wp & 0xFFFF), false); return 0;
        case WM_GETDLGCODE: return DLGC_WANTALLKEYS;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: key_pressed(w, wp, lp); return 0;
        case WM_CHAR: case WM_SYSCHAR: return 0;
        case WM_LBUTTONDOWN: SetFocus(w); return 0;
        case HOTKEY_SET: return LRESULT(hotkey_set(w, uint32_t(wp), false));
        case HOTKEY_GET: return LRESULT(hotkey_get(w));
        default: return DefWindowProcW(w, msg, wp, lp);
    }
}
