// The notifications of the common-control models to their parents.
#include "comctl_notify.h"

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
