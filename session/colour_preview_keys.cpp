// The session window's scheme hot keys: a key down previews its scheme
// while it is held, the window's own messages dispatched meanwhile.
#include "colour_preview_keys.h"

#include "colour_sets.h"

namespace {

int modifiers() {
    return (GetKeyState(VK_SHIFT) < 0 ? 1 : 0) | (GetKeyState(VK_CONTROL) < 0 ? 2 : 0) |
           (GetKeyState(VK_MENU) < 0 ? 4 : 0);
}

bool key_down(int vk) { return GetKeyState(vk) < 0; }

// One message: the key's release among them ends the preview. Nothing
// queued means nothing more will come on this layer.
bool dispatch_one() {
    MSG m;
    if (!PeekMessageW(&m, 0, 0, 0, PM_REMOVE)) return false;
    if (m.message == WM_QUIT) {
        PostQuitMessage(int(m.wParam));
        return false;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
    return true;
}

}  // namespace

void colour_preview_install() { scheme_preview_services = preview_services{modifiers, key_down, dispatch_one}; }

bool colour_preview_key(unsigned msg, WPARAM wp, LPARAM lp) {
    if (msg == WM_KEYDOWN || msg == WM_SYSKEYDOWN) {
        if (!scheme_hot_key_preview(int(wp & 0xFF), uint32_t(lp))) return false;
        // the hot key's own character, translated before it was taken, is not typed
        MSG m;
        while (PeekMessageW(&m, 0, WM_CHAR, WM_CHAR, PM_REMOVE) || PeekMessageW(&m, 0, WM_SYSCHAR, WM_SYSCHAR, PM_REMOVE)) {
        }
        return true;
    }
    // characters of the held key are not typed
    if (msg == WM_CHAR || msg == WM_SYSCHAR) return scheme_preview_depth() != 0;
    return false;
}
