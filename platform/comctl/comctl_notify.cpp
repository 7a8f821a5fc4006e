// The notifications of the common-control models to their parents, and the
// registering of their classes.
#include "comctl_notify.h"
#include <cstdlib>
#include "../resources/resources.h"

LRESULT comctl_notify(HWND from, unsigned code, NMHDR* header) {
    header->hwndFrom = from;
    header->idFrom = uintptr_t(GetWindowLongPtrW(from, GWLP_ID));
    header->code = code;
    HWND parent = GetParent(from);
    return parent ? SendMessageW(parent, WM_NOTIFY, WPARAM(header->idFrom), LPARAM(header)) : 0;
}

void comctl_command(HWND from, unsigned code) {
    if (HWND parent = GetParent(from))
        SendMessageW(parent, WM_COMMAND, MAKEWPARAM(unsigned(GetWindowLongPtrW(from, GWLP_ID)), code), LPARAM(from));
}

void comctl_scroll(HWND from, bool vertical, unsigned code, int position) {
    if (HWND parent = GetParent(from))
        SendMessageW(parent, vertical ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, unsigned(position)), LPARAM(from));
}

static char16_t fold(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

static bool same_name(const char16_t* a, const char16_t* b) {
    for (; *a && *b; a++, b++)
        if (fold(*a) != fold(*b)) return false;
    return *a == *b;
}

bool comctl_register_class(const comctl_class* classes, size_t count, const char16_t* name) {
    if (!name || uintptr_t(name) < 0x10000) return false;
    for (size_t i = 0; i < count; i++) {
        const comctl_class& c = classes[i];
        if (!same_name(c.name, name)) continue;
        WNDCLASSW wc{};
        wc.style = c.style;
        wc.lpfnWndProc = c.proc();
        wc.hCursor = LoadCursorW(0, MAKEINTRESOURCEW(c.cursor));
        wc.lpszClassName = c.name;
        return RegisterClassW(&wc) != 0;
    }
    return false;
}

bool comctl_beyond_drag(POINT pressed, LPARAM lp) {
    int x = int16_t(lp & 0xFFFF), y = int16_t((lp >> 16) & 0xFFFF);
    return std::abs(x - pressed.x) > GetSystemMetrics(SM_CXDRAG) / 2 ||
           std::abs(y - pressed.y) > GetSystemMetrics(SM_CYDRAG) / 2;
}
