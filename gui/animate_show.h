// Showing and hiding a window the way tooltips appear.
#pragma once
#include "../platform/windows/winapi.h"

// With the system's tooltip animation on, AnimateWindow over 200 ms (a blend
// when tooltips fade, else a slide from the top); otherwise, or when that
// fails, ShowWindow with the command.
void animate_show(HWND w, int show_command);
