// The off-screen paint: WM_PAINT draws the client area and the children
// into a memory picture with WM_PRINT and copies the invalid part to the
// window; the background is erased only inside that picture.
#include "offscreen_paint.h"
#include "hwnd_data.h"
#include "../platform/windows/print_messages.h"

namespace {

int offscreen_paint_depth = 0;   // the WM_PRINT sent to the window itself paints normally

LRESULT pass_on(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    auto old = reinterpret_cast<WNDPROC>(hwnd_data_find(w, HWD_OFFSCREEN_PAINT));
    return old ? CallWindowProcW(old, w, msg, wp, lp) : 0;
}

void paint_offscreen(HWND w) {
    RECT update{0, 0, 0, 0}, client;
    GetUpdateRect(w, &update, 0);
    ValidateRect(w, &update);
    GetClientRect(w, &client);
    HDC dc = GetDC(w);
    HDC mem = CreateCompatibleDC(dc);
    // the whole client area is drawn: the layer's DCs have no movable origin
    HBITMAP bits = mem ? CreateCompatibleBitmap(dc, client.right, client.bottom) : 0;
    if (bits) {
        offscreen_paint_depth++;
        HGDIOBJ old = SelectObject(mem, bits);
        SendMessageW(w, WM_PRINT, WPARAM(mem), PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
        BitBlt(dc, update.left, update.top, update.right - update.left, update.bottom - update.top, mem, update.left,
               update.top, SRCCOPY);
        SelectObject(mem, old);
        DeleteObject(bits);
        offscreen_paint_depth--;
    }
    if (mem) DeleteDC(mem);
    ReleaseDC(w, dc);
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
}

}  // namespace

void enable_double_buffering(HWND w) {
    if (hwnd_data_find(w, HWD_OFFSCREEN_PAINT)) return;   // subclassed already
    window_subclass(w, HWD_OFFSCREEN_PAINT, offscreen_paint_proc);
}

LRESULT offscreen_paint_proc(HWND w, unsigned msg, WPARAM wp, LPARAM lp) {
    switch (msg) {
        case WM_DESTROY: {
            WNDPROC old = window_unsubclass(w, HWD_OFFSCREEN_PAINT);
            return old ? CallWindowProcW(old, w, msg, wp, lp) : 0;
        }
        case WM_PAINT:
            if (offscreen_paint_depth) break;
            paint_offscreen(w);
            return 1;
        case WM_ERASEBKGND:
            if (offscreen_paint_depth) break;
            return 1;   // the picture's own erase paints the background
        default: break;
    }
    return pass_on(w, msg, wp, lp);
}
