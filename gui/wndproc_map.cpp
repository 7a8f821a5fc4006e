// The mappings of the window procedures that need no window: shift states,
// mouse messages to mouse events, and mnemonics of captions.
#include "wndproc_internal.h"
#include "../platform/windows/controls.h"

int gui_shift_state(WPARAM keys, bool alt) {
    return ((keys & MK_SHIFT) ? 1 : 0) | ((keys & MK_CONTROL) ? 2 : 0) | (alt ? 4 : 0);
}

int gui_mouse_event(unsigned msg, WPARAM wp, LPARAM lp, bool alt, int64_t out[4]) {
    int event = 0, button = 0;
    switch (msg) {
        case WM_MOUSEMOVE: event = WE_MOUSEMOVE; break;
        case WM_LBUTTONDOWN: event = WE_MOUSEDOWN, button = 1; break;
        case WM_RBUTTONDOWN: event = WE_MOUSEDOWN, button = 2; break;
        case WM_MBUTTONDOWN: event = WE_MOUSEDOWN, button = 4; break;
        case WM_LBUTTONUP: event = WE_MOUSEUP, button = 1; break;
        case WM_RBUTTONUP: event = WE_MOUSEUP, button = 2; break;
        case WM_MBUTTONUP: event = WE_MOUSEUP, button = 4; break;
        case WM_LBUTTONDBLCLK: event = WE_MOUSEDBLCLICK, button = 1; break;
        case WM_RBUTTONDBLCLK: event = WE_MOUSEDBLCLICK, button = 2; break;
        case WM_MBUTTONDBLCLK: event = WE_MOUSEDBLCLICK, button = 4; break;
        default: return 0;
    }
    // A move reports the buttons held down.
    if (event == WE_MOUSEMOVE)
        button = ((wp & MK_LBUTTON) ? 1 : 0) | ((wp & MK_RBUTTON) ? 2 : 0) | ((wp & MK_MBUTTON) ? 4 : 0);
    out[0] = int16_t((lp >> 16) & 0xFFFF);
    out[1] = int16_t(lp & 0xFFFF);
    out[2] = button;
    out[3] = gui_shift_state(wp, alt);
    return event;
}

namespace {

// Mouse messages and the replay messages that stand for them.
struct mouse_replay {
    unsigned msg, replay;
    int event, button;
};
constexpr mouse_replay mouse_replays[] = {
    {WM_MOUSEMOVE, 2137, WE_MOUSEMOVE, -1},      {WM_LBUTTONDOWN, 2138, WE_MOUSEDOWN, 1},
    {WM_LBUTTONUP, 2141, WE_MOUSEUP, 1},         {WM_LBUTTONDBLCLK, 2172, WE_MOUSEDBLCLICK, 1},
    {WM_RBUTTONDOWN, 2139, WE_MOUSEDOWN, 2},     {WM_RBUTTONUP, 2142, WE_MOUSEUP, 2},
    {WM_RBUTTONDBLCLK, 2173, WE_MOUSEDBLCLICK, 2}, {WM_MBUTTONDOWN, 2140, WE_MOUSEDOWN, 4},
    {WM_MBUTTONUP, 2143, WE_MOUSEUP, 4},         {WM_MBUTTONDBLCLK, 2174, WE_MOUSEDBLCLICK, 4},
};

}  // namespace

unsigned wndproc_mouse_of_replay(unsigned msg) {
    for (const mouse_replay& m : mouse_replays)
        if (m.replay == msg) return m.msg;
    return 0;
}

unsigned wndproc_mouse_replay(int event, int button) {
    for (const mouse_replay& m : mouse_replays)
        if (m.event == event && (m.button == -1 || m.button == button)) return m.replay;
    return 0;
}

char16_t gui_mnemonic_of(const char16_t* s) {
    if (!s) return 0;
    for (; *s; s++) {
        if (*s != u'&') continue;
        if (s[1] == u'&') {  // "&&" is an ampersand shown
            s++;
            continue;
        }
        char16_t c = s[1];
        if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
        else if (c >= 0xE0 && c <= 0xFE && c != 0xF7) c = char16_t(c - 32);
        return c;
    }
    return 0;
}
