// Dead keys of the keyboard layout: a dead key types nothing at once
// (WM_DEADCHAR); the next key with a character gives the dead character and
// its own, or the dead character alone after Space. No precomposed
// characters are made.
#include <algorithm>
#include "window_rec.h"

namespace {

char16_t dead_of[256];   // the character of each dead key, 0 when the key is live
char16_t pending = 0;

}  // namespace

unsigned MapVirtualKeyW(unsigned code, unsigned type) {
    if (type != MAPVK_VK_TO_CHAR || code > 255) return 0;
    return dead_of[code] ? 0x80000000u | dead_of[code] : 0;
}

bool translate_dead_key(const MSG* m, char16_t ch) {
    if (m->message != WM_KEYDOWN) return false;
    LPARAM data = m->lParam & 0xFFFFFFFF;
    if (!pending) {
        if (!dead_of[m->wParam & 0xFF]) return false;
        pending = ch;
        PostMessageW(m->hwnd, WM_DEADCHAR, ch, data);
        return true;
    }
    char16_t d = pending;
    pending = 0;
    PostMessageW(m->hwnd, WM_CHAR, d, data);
    if (ch != u' ') PostMessageW(m->hwnd, WM_CHAR, ch, data);
    return true;
}

void platform_set_dead_key(int vk, char16_t ch) { dead_of[vk & 0xFF] = ch; }

void dead_keys_reset() {
    std::fill(std::begin(dead_of), std::end(dead_of), char16_t(0));
    pending = 0;
}
