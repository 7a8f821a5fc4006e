// What every common-control model shares: the notification header and the
// ways a control tells its parent (WM_NOTIFY, WM_COMMAND, scroll messages).
#pragma once
#include "../windows/controls.h"

struct NMHDR {
    HWND hwndFrom;
    uintptr_t idFrom;
    unsigned code;
};
constexpr unsigned WM_SETREDRAW = 0x000B;
constexpr int I_IMAGECALLBACK = -1;
inline char16_t* const LPSTR_TEXTCALLBACKW = reinterpret_cast<char16_t*>(intptr_t(-1));

// A class of the models, registered the first time its name is asked for.
struct comctl_class {
    const char16_t* name;
    WNDPROC (*proc)();
    uint32_t style;
    unsigned cursor;   // a standard cursor's number
};
// Registers the class of that name (any case) when the table has it.
bool comctl_register_class(const comctl_class* classes, size_t count, const char16_t* name);

// Fills the header from the control and sends WM_NOTIFY to its parent: the parent's answer.
LRESULT comctl_notify(HWND from, unsigned code, NMHDR* header);
// WM_COMMAND with the control's identifier and the code, to its parent.
void comctl_command(HWND from, unsigned code);
// WM_HSCROLL or WM_VSCROLL with the code and position, to the parent.
void comctl_scroll(HWND from, bool vertical, unsigned code, int position);

// Whether the mouse at lp (client coordinates) has left the drag rectangle
// around the press: a held button then begins a drag.
bool comctl_beyond_drag(POINT pressed, LPARAM lp);
