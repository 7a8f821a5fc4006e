// The msctls_hotkey32 class: a key and its modifiers, set by the program or
// by the key pressed while it has the focus; combinations the rules forbid
// take the default modifiers. The parent hears EN_CHANGE.
#include <map>

#include "hotkey_model.h"

namespace {

// One control's state: mods holds HOTKEYF_* bits, rules holds HKCOMB_* bits, and fallback the
// modifiers that replace a forbidden set. All zero means no hot key and nothing forbidden.
struct hotkey_state {
    unsigned key = 0, mods = 0, rules = 0, fallback = 0;
};
// A record lives from WM_NCCREATE to WM_NCDESTROY; messages outside that span go straight to
// DefWindowProcW.
std::map<HWND, hotkey_state> keys;

// The rule bit that forbids a modifier set.
unsigned rule_of(unsigned mods) {
    // Masking with 7 drops HOTKEYF_EXT, so it has no say in the rules.
    switch (mods & 7) {
        case 0: return HKCOMB_NONE;
        case HOTKEYF_SHIFT: return HKCOMB_S;
        case HOTKEYF_CONTROL: return HKCOMB_C;
        case HOTKEYF_ALT: return HKCOMB_A;
        case HOTKEYF_SHIFT | HOTKEYF_CONTROL: return HKCOMB_SC;
        case HOTKEYF_SHIFT | HOTKEYF_ALT: return HKCOMB_SA;
        case HOTKEYF_CONTROL | HOTKEYF_ALT: return HKCOMB_CA;
        default: return HKCOMB_SCA;
    }
}

LRESULT hotkey_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_NCCREATE) {
        keys[w] = hotkey_state{};
        return DefWindowProcW(w, msg, wp, lp);
    }
    if (msg == WM_NCDESTROY) {
        keys.erase(w);
        return DefWindowProcW(w, msg, wp, lp);
    }
    auto found = keys.find(w);
    if (found == keys.end()) return DefWindowProcW(w, msg, wp, lp);
    hotkey_state& s = found->second;
    switch (msg) {
        case HKM_SETHOTKEY:
            // A hot key set by the program is stored as given: the rules are not applied and no
            // EN_CHANGE is sent.
            s.key = unsigned(wp & 0xFF);
            s.mods = unsigned((wp >> 8) & 0xFF);
            InvalidateRect(w, nullptr, 1);
            return 0;
        case HKM_GETHOTKEY: return LRESULT(s.key | (s.mods << 8));
        case HKM_SETRULES:
            s.rules = unsigned(wp);
            s.fallback = unsigned(lp);
            return 0;
        case WM_GETDLGCODE: return DLGC_WANTCHARS | DLGC_WANTARROWS;
        case WM_KEYDOWN: case WM_SYSKEYDOWN: {
            unsigned vk = unsigned(wp & 0xFF);
            unsigned mods = (GetKeyState(VK_SHIFT) < 0 ? HOTKEYF_SHIFT : 0) |
                            (GetKeyState(VK_CONTROL) < 0 ? HOTKEYF_CONTROL : 0) |
                            (GetKeyState(VK_MENU) < 0 ? HOTKEYF_ALT : 0);
            // A modifier pressed alone is stored as key 0 with its modifiers, until another key
            // replaces it.
            if (vk == VK_SHIFT || vk == VK_CONTROL || vk == VK_MENU) vk = 0;
            if ((vk == VK_BACK || vk == VK_DELETE) && !mods) {
                s.key = s.mods = 0;
            } else {
                // With rules HKCOMB_NONE | HKCOMB_S (3) and fallback Ctrl+Alt (6), a bare P (0x50)
                // has rule bit 1, so it takes modifiers 6 and reads back as 0x0650.
                if (s.rules & rule_of(mods)) mods = s.fallback & 7;
                s.key = vk;
                s.mods = mods;
            }
            InvalidateRect(w, nullptr, 1);
            // Sent last, because the parent's handler may destroy the control and with it the
            // record behind s.
            comctl_command(w, EN_CHANGE);
            return 0;
        }
        case WM_CHAR: case WM_SYSCHAR: return 0;
        case WM_LBUTTONDOWN: SetFocus(w); return 0;
        default: break;
    }
    return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

WNDPROC hotkey_class_proc() { return hotkey_proc; }
