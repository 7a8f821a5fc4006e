// Small pieces of the edit and trace windows: the parts of their status
// bar, the form of the detail text that fits its part, the column ruler
// above the edit control, and the tooltips of their tool-bar commands.
#pragma once
#include <cstdint>

typedef uintptr_t HWND;

// The parts' right edges (-1: to the end): a floating window 400 and the
// rest, a docked one 400, its client width less 400, and the rest. The count.
int status_bar_parts(bool floating, int client_width, int edges[3]);
// The detail part's text form: the first of the family's forms (0: 7, 6, 2,
// 0; 1: 15, 7, 5, 1) whose text is no wider than the part, else the last.
int status_detail_form(int family, int part_width, int (*text_width)(int form, void* data), void* data);

// The ruler: child 9 of the window, "TavrelRuler", one row of the editor's
// font plus 2 pixels high, across the window's client area.
HWND ruler_create(HWND window);
// A press and drag over the ruler gives the column under the mouse (from
// 0, once per cell) for the window's edit control.
extern void (*ruler_column_hook)(HWND window, int column);   // unset: no frame on the terminal has a ruler
constexpr int RULER_ID = 9;
// The procedure of the "TavrelRuler" class.
intptr_t ruler_window_proc(HWND w, unsigned msg, uintptr_t wp, intptr_t lp);

// The tooltip of a tool-bar command for the window (a trace window or an
// edit window), null when no entry of the command shows on it.
const char16_t* toolbar_tip(int command, HWND window);
