// Help and printing as the default window procedure does them.
#include "default_extra.h"
#include <algorithm>
#include <vector>
#include "help_info.h"
#include "print_messages.h"
#include "window_rec.h"

namespace {

LRESULT help_from_key(HWND w) {
    HELPINFO hi{sizeof(HELPINFO), HELPINFO_WINDOW, int(GetWindowLongPtrW(w, GWLP_ID)), w, 0, {0, 0}};
    GetCursorPos(&hi.MousePos);
    SendMessageW(w, WM_HELP, 0, LPARAM(&hi));
    return 0;
}

// A child's help goes to its parent, a top-level window's to its owner.
LRESULT help_up(HWND w, LPARAM lp) {
    window_rec* r = window_of(w);
    if (!r) return 0;
    HWND up = (r->style & WS_CHILD) ? r->parent : r->owner;
    return up && window_of(up) ? SendMessageW(up, WM_HELP, 0, lp) : 0;
}

}  // namespace

LRESULT window_default_print(HWND w, HDC dc, uint32_t flags) {
    if (!dc || !IsWindow(w)) return 0;
    if ((flags & PRF_CHECKVISIBLE) && !IsWindowVisible(w)) return 0;
    if (flags & PRF_ERASEBKGND) SendMessageW(w, WM_ERASEBKGND, WPARAM(dc), 0);
    if (flags & PRF_CLIENT) SendMessageW(w, WM_PRINTCLIENT, WPARAM(dc), LPARAM(flags));
    if (!(flags & PRF_CHILDREN)) return 1;
    window_rec* r = window_of(w);
    // bottom of the Z order first, so the top child is drawn last
    std::vector<HWND> children = children_of(r);
    std::reverse(children.begin(), children.end());
    POINT origin{0, 0};
    ClientToScreen(w, &origin);
    for (HWND c : children) {
        if (!IsWindow(c) || !IsWindowVisible(c)) continue;
        RECT cr;
        GetWindowRect(c, &cr);
        int width = cr.right - cr.left, height = cr.bottom - cr.top;
        if (width <= 0 || height <= 0) continue;
        // each child prints into a picture of its own, placed where it sits
        HDC mem = CreateCompatibleDC(dc);
        HBITMAP bits = mem ? CreateCompatibleBitmap(dc, width, height) : 0;
        if (bits) {
            HGDIOBJ old = SelectObject(mem, bits);
            SendMessageW(c, WM_PRINT, WPARAM(mem), LPARAM(flags & ~PRF_CHECKVISIBLE));
            BitBlt(dc, cr.left - origin.x, cr.top - origin.y, width, height, mem, 0, 0, SRCCOPY);
            SelectObject(mem, old);
            DeleteObject(bits);
        }
        if (mem) DeleteDC(mem);
    }
    return 1;
}

LRESULT window_default_extra(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_KEYDOWN: return wp == VK_F1 ? help_from_key(w) : 0;
        case WM_HELP: return help_up(w, lp);
        case WM_PRINT: return window_default_print(w, HDC(wp), uint32_t(lp));
        default: return 0;
    }
}
